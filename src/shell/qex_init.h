// The player record's shape: the 45 keys with their defaults, the first-run
// record, the first-run solo board and the repair pass run at every start.
#pragma once

#include <string>
#include <vector>

#include "shell/app.h"

namespace tz {

struct RecordKey {
  const char* key;
  json value;  // the default
};

// The 45 keys of "data.json" in their table order, with defaults.
const std::vector<RecordKey>& playerRecordKeys();
// The default of a key (null for a key the record does not define).
const json& playerDefault(const std::string& key);
// The 18 posted and 15 earned achievement flags of data.GCA, in order.
const std::vector<std::string>& achievementFlags();
// True when v has the JSON type of the key's default (any type for unknown keys).
bool hasDefaultType(const std::string& key, const json& v);

namespace QEX_init {

// A new record with every key at its default; writes no file.
json userData();
// The first-run "tileSet.json" (12 fields).
json soloTilesRecord();
// Writes the first-run "tileSet.json", replacing any file of that name.
void soloTiles(App& app);
// Puts back every missing key (present and unknown keys stay as they are),
// then saves "data.json".
void validate(App& app);

// Loads "data.json" into app.data. Returns false on a first run (missing
// file, or an unreadable one, which is first moved aside).
bool loadData(App& app);

}  // namespace QEX_init
}  // namespace tz
