// `stats`: the stats panel, the Google Play panel and the posting of
// achievements and leaderboards, one object of the app (app.module<Stats>()) made
// of the three parts, each in its own files.
#pragma once

#include "match/play_panel.h"
#include "match/posting.h"
#include "match/stats_panel.h"

namespace tz {

class Stats : public Posting, public StatsPanel, public PlayPanel {
 public:
  explicit Stats(App& app) : Posting(app), StatsPanel(app), PlayPanel(app, *this) {}
};

}  // namespace tz
