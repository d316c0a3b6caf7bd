// The facts the parts of a visit tell each other. A part emits a fact and
// does not know who listens; the others react. The hub is the visit's, so
// every reaction goes with the visit; a reaction from outside the visit
// keeps a Subscription, which ends it early and is harmless once the visit
// has gone.
//
// Reactions run in their step's order (the enum beside each event), then in
// the order they were added, so a fact whose reactions depend on each other
// (the line before the save that writes it) says so in one place.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tz {

// Ends its reaction when it goes (or on reset), unless the event went first.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::weak_ptr<bool> on) : on_(std::move(on)) {}
  Subscription(Subscription&&) noexcept = default;
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      reset();
      on_ = std::move(o.on_);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { reset(); }
  void reset() {
    if (auto on = on_.lock()) *on = false;
    on_.reset();
  }
  bool active() const {
    auto on = on_.lock();
    return on && *on;
  }

 private:
  std::weak_ptr<bool> on_;
};

template <class Order, class... Args>
class Event {
 public:
  using Reaction = std::function<void(Args...)>;

  // A part's reaction, for as long as the visit lives.
  void on(Order step, Reaction r) { add(step, std::move(r)); }
  // A reaction that ends with the returned subscription.
  [[nodiscard]] Subscription subscribe(Order step, Reaction r) {
    return Subscription(add(step, std::move(r)));
  }

  // Every reaction in order; one added meanwhile waits for the next fact,
  // one ended meanwhile does not run.
  void emit(Args... args) const {
    const std::vector<Slot> now = slots_;
    for (const Slot& s : now)
      if (*s.on) (*s.react)(args...);
  }
  size_t reactions() const {
    return size_t(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return *s.on; }));
  }

 private:
  struct Slot {
    Order step;
    std::shared_ptr<bool> on;
    std::shared_ptr<const Reaction> react;
  };
  std::weak_ptr<bool> add(Order step, Reaction r) {
    std::erase_if(slots_, [](const Slot& s) { return !*s.on; });
    auto on = std::make_shared<bool>(true);
    auto at = std::upper_bound(slots_.begin(), slots_.end(), step,
                               [](Order a, const Slot& s) { return int(a) < int(s.step); });
    slots_.insert(at, Slot{step, on, std::make_shared<const Reaction>(std::move(r))});
    return on;
  }
  std::vector<Slot> slots_;
};

// ---------------------------------------------------------------- the facts

// A traced word was judged valid and paid for, and its gems have begun to
// turn or to pay: its text, the coins it earned, the coins of its gems and
// letter bonus, the board's count of valid words after it, whether it was a
// match's, and whether the gems turn before they pay. The line comes before
// the save, which writes it.
struct WordAccepted {
  std::string word;
  int64_t coins = 0;
  int64_t gemCoins = 0;
  int64_t count = 0;
  bool inMatch = false;
  bool gemsTurning = false;
};
enum class OnWordAccepted { Line, Save, ScoreFx, Sparkle, Offers };

// The next board is wanted (the end screen's way on, past its notices and
// adverts): the deal follows.
enum class OnBoardWanted { Deal };

// The stats panel opens over the board with the payout so far: the board
// hides and takes no touch, the panel opens, the scores go where the build
// posts them on opening, and the clock stops (a solo one is saved).
struct StatsShown {
  int64_t payout = 0;
  bool inMatch = false;
};
enum class OnStatsShown { Board, Panel, Post, Clock };

// The stats panel closed: the board shows again, then the match clock's
// text, then touches and the clock return once nothing else holds them.
struct StatsClosed {
  bool inMatch = false;
};
enum class OnStatsClosed { Board, Clock, Touch };

// A gem award's animation begins: it holds touches and shows as an award.
enum class OnGemAwardStarted { Input, Award };

// A step of the gems' cascade paid its coins: the balance and the word's
// winnings take them, the counters show them, they are saved, and the
// award no longer holds touches.
struct GemsPaid {
  int64_t coins = 0;
};
enum class OnGemsPaid { Coins, Word, Line, Save, Input, Award };

// The gems' cascade ended with nothing more to pay.
enum class OnGemAwardsEnded { Input, Award };

// A new board is being dealt: what waited for the old one (an award, steps
// parked behind the extend screen) goes, touches stop, the board counts as
// dealt in this visit and the line clears.
enum class OnBoardDealing { Awards, Parked, Input, Word, Line };

// The new board is on the tiles: it is saved once it has settled.
enum class OnBoardDealt { Save };

// A saved board was put back on the tiles (a solo board resumed, a match's
// board): it counts as ready, and the line and counters show its state.
enum class OnBoardPutBack { Stats, Line };

// This device's game of the match has ended: the board hides.
enum class OnMatchEnded { Board };

struct GameEvents {
  Event<OnWordAccepted, const WordAccepted&> wordAccepted;
  Event<OnBoardWanted> boardWanted;
  Event<OnStatsShown, const StatsShown&> statsShown;
  Event<OnStatsClosed, const StatsClosed&> statsClosed;
  Event<OnGemAwardStarted> gemAwardStarted;
  Event<OnGemsPaid, const GemsPaid&> gemsPaid;
  Event<OnGemAwardsEnded> gemAwardsEnded;
  Event<OnBoardDealing> boardDealing;
  Event<OnBoardDealt> boardDealt;
  Event<OnBoardPutBack> boardPutBack;
  Event<OnMatchEnded> matchEnded;
};

}  // namespace tz
