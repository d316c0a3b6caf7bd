// The board's size and a value per tile. Tiles are numbered 1..kTileCount
// as the game counts them, row by row from the top left.
#pragma once

#include <array>
#include <cstddef>

namespace tz {

inline constexpr int kBoardColumns = 5;
inline constexpr int kBoardRows = 4;
inline constexpr int kTileCount = kBoardColumns * kBoardRows;

// One T per tile, indexed by tile number (1..kTileCount).
template <typename T>
class ByTile {
 public:
  T& operator[](int tile) { return v_[std::size_t(tile - 1)]; }
  const T& operator[](int tile) const { return v_[std::size_t(tile - 1)]; }
  void fill(const T& x) { v_.fill(x); }
  auto begin() { return v_.begin(); }
  auto end() { return v_.end(); }
  auto begin() const { return v_.begin(); }
  auto end() const { return v_.end(); }
  bool operator==(const ByTile&) const = default;

 private:
  std::array<T, kTileCount> v_{};
};

// True for a number that names a tile.
constexpr bool isTile(int n) { return n >= 1 && n <= kTileCount; }

// A trace: the tiles crossed, in order, from slot 1; 0 after the last.
using TilePath = ByTile<int>;

}  // namespace tz
