/*
 * Supplies first-run records and decides at start whether the saved files can be used. A saved
 * file is accepted only when it loads, is an object and passes the depth check; the board file
 * must also pass validBoard. A file that fails is renamed through keepAside before a new one is
 * written, so its content stays on disk. loadData has to run before validate, because validate
 * repairs and saves whatever app.data holds at that moment.
 */
#include "shell/qex_init.h"

#include "shell/records.h"
#include "shell/app.h"

namespace tz {

const std::vector<RecordKey>& playerRecordKeys() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const std::vector<RecordKey> keys = [] {
    std::vector<RecordKey> k;
    for (const auto& name : playerRecordKeyNames()) k.push_back({name, playerDefaultValue(name)});
    return k;
  }();
  return keys;
}

const std::vector<std::string>& achievementFlags() { return achievementKeyNames(); }

namespace QEX_init {

json userData() { return PlayerRecord().toJson(); }

json soloTilesRecord() {
  // Twenty letters of 1 and twenty gems of 2 pass validBoard, so soloTiles keeps this board on the
  // next start.
  json ones = json::array(), twos = json::array();
  for (int i = 0; i < 20; ++i) {
    ones.push_back(1);
    twos.push_back(2);
  }
  return json{{"MMT", 120}, {"MT", 0},      {"CPO", 0},       {"CMSG", " "},
              {"CWC", 0},   {"CLTT", ones}, {"CCB", twos},    {"CLTTN", ones},
              {"CCBN", twos}, {"MPO", 0},   {"CWT", json::array()}, {"CGS", false}};
}

bool keepAside(App& app, const std::string& name) {
  rt::Storage& st = app.rt.storage();
  const std::string aside = name + ".corrupt";
  if (st.exists(aside)) {
    // The older copy takes the lowest free number: with .corrupt and .corrupt.1 present, .corrupt
    // becomes .corrupt.2 and its name is free for the new one.
    int n = 1;
    while (st.exists(aside + "." + std::to_string(n))) ++n;
    st.rename(aside, aside + "." + std::to_string(n));
  }
  return st.rename(name, aside);
}

void soloTiles(App& app) {
  rt::Storage& st = app.rt.storage();
  rt::LoadResult r = st.load("tileSet.json");
  // The object test must come before value(), which throws on other types. A missing list reads as
  // null, which validBoard rejects.
  if (r.ok() && r.value.is_object() && withinDepth(r.value) &&
      validBoard(r.value.value("CLTT", json()), r.value.value("CCB", json()))) {
    // A new record must not cost the player a board in play.
    app.log("tileSet.json: a sound board is kept");
    return;
  }
  if (r.status != rt::LoadStatus::Missing) {
    const bool moved = keepAside(app, "tileSet.json");
    app.rt.log().line(std::string("tileSet.json holds no sound board") +
                      (moved ? "; kept as tileSet.json.corrupt" : "; could not move it aside"));
    if (!moved) return;  // never overwrite what could not be kept
  }
  if (!st.save("tileSet.json", soloTilesRecord()))
    app.log("tileSet.json: the first-run board could not be saved");
}

void validate(App& app) {
  app.data.repair();
  for (const auto& name : playerRecordKeyNames())
    if (app.data.extra.contains(name))
      app.log("data.json: " + name + " holds a value that cannot be read; its default is used");
  app.saveData();
}

bool loadData(App& app) {
  rt::Storage& st = app.rt.storage();
  rt::LoadResult r = st.load("data.json");
  if (r.ok() && r.value.is_object() && withinDepth(r.value)) {
    app.data.fromJson(r.value);
    return true;
  }
  // app.data is left untouched here, and no file is written until validate saves.
  if (r.status == rt::LoadStatus::Missing) {
    app.log("data.json: none found, first run");
    return false;
  }
  // Unreadable (or not a record): keep it aside rather than lose progress.
  std::string why = !r.ok()                ? r.error
                    : !r.value.is_object() ? "not a JSON object"
                                           : "nested too deep";
  const bool moved = keepAside(app, "data.json");
  app.rt.log().line("data.json is unreadable (" + why + ")" +
                    (moved ? "; kept as data.json.corrupt" : "; could not move it aside") +
                    "; starting a new record");
  return false;
}

}  // namespace QEX_init
}  // namespace tz
