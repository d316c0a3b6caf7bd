// The first-run record, the first-run solo board and the repair pass run at
// every start. The record's shape itself is the table in player_record.cpp.
#pragma once

#include <string>
#include <vector>

#include "shell/app.h"

namespace tz {

struct RecordKey {
  std::string key;
  json value;  // the default, as saved
};

// The 45 keys of "data.json" in their table order, with defaults.
const std::vector<RecordKey>& playerRecordKeys();
// The 18 posted and 15 earned achievement flags of data.GCA, in order.
const std::vector<std::string>& achievementFlags();

namespace QEX_init {

// A new record with every key at its default; writes no file.
json userData();
// The first-run "tileSet.json" (12 fields).
json soloTilesRecord();
// Writes the first-run "tileSet.json", unless the one on disk holds a sound
// board: that one is kept. One that cannot be read is first kept aside as
// "tileSet.json.corrupt".
void soloTiles(App& app);
// Puts back every missing key (present and unknown keys stay as they are),
// then saves "data.json".
void validate(App& app);

// Loads "data.json" into app.data. Returns false on a first run (missing
// file, or an unreadable one, which is first kept aside as
// "data.json.corrupt").
bool loadData(App& app);

// Moves a documents file aside as name + ".corrupt" (an older one there
// moves on to ".corrupt.1", ".corrupt.2", ...). True when it was moved.
bool keepAside(App& app, const std::string& name);

}  // namespace QEX_init
}  // namespace tz
