// Known boards for the game tests: the letter table's indexes, a sound saved
// board record, and fingers traced through tile centres.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/game_visit.h"
#include "platform/core/runtime.h"

namespace tztest {

// Letter indexes of the shared letter table.
inline int letterIndex(char c) {
  const std::string order = "AEIOUBCDFGHJKLMNPQRSTVWXYZ";
  return int(order.find(c)) + 1;
}

// A sound "tileSet.json": row 1 reads C A T S E, the rest a fixed mix; gems
// cycle 1..5. `mt` seconds are left; with `cpo` paid, CAT is used already.
inline nlohmann::json knownTileSet(int64_t mt = 120, int64_t cpo = 60) {
  const std::string letters = "CATSEDOGRINLMPAUBHKE";
  nlohmann::json l = nlohmann::json::array(), c = nlohmann::json::array();
  for (int i = 0; i < 20; ++i) {
    l.push_back(letterIndex(letters[size_t(i)]));
    c.push_back(i % 5 + 1);
  }
  return {{"MMT", 120}, {"MT", mt},     {"CPO", cpo},  {"CMSG", cpo > 0 ? "CAT (60 coins)" : " "},
          {"CWC", cpo > 0 ? 1 : 0},     {"CLTT", l},   {"CCB", c},
          {"CLTTN", l}, {"CCBN", c},    {"MPO", 0},
          {"CWT", cpo > 0 ? nlohmann::json::array({"CAT"}) : nlohmann::json::array()},
          {"CGS", true}};
}

// Writes a sound, untouched "tileSet.json" (120 s left, nothing paid) of
// the given letters and gems into a documents folder.
inline void writeBoardRecord(const std::string& docs, const std::string& letters,
                             const std::vector<int>& gems) {
  nlohmann::json l = nlohmann::json::array();
  for (char c : letters) l.push_back(letterIndex(c));
  nlohmann::json j = knownTileSet(120, 0);
  j["CLTT"] = j["CLTTN"] = l;
  j["CCB"] = j["CCBN"] = gems;
  std::ofstream(std::filesystem::path(docs) / "tileSet.json") << j.dump();
}

// Content point of a tile's centre on the game board.
inline rt::Point tileCentre(tz::GameVisit& g, int tile) {
  return {g.screen.W / 2 - 234 + tz::tileCenterX(tile), g.screen.H / 2 - 95 + tz::tileCenterY(tile)};
}

// A finger put down on the first tile, slid in small steps through the
// centres of the others, and (with `lift`) lifted on the last.
inline void dragThrough(rt::Runtime& rt, tz::GameVisit& g, const std::vector<int>& tiles,
                        bool lift = true) {
  rt::Point p = tileCentre(g, tiles.front());
  rt.touch("began", p.x, p.y);
  for (size_t k = 1; k < tiles.size(); ++k) {
    rt::Point q = tileCentre(g, tiles[k]);
    const int steps = 16;
    for (int s = 1; s <= steps; ++s)
      rt.touch("moved", p.x + (q.x - p.x) * float(s) / steps, p.y + (q.y - p.y) * float(s) / steps);
    p = q;
  }
  if (lift) rt.touch("ended", p.x, p.y);
  rt.runPosted();
}

}  // namespace tztest
