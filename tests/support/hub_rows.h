// A hub's database as it is on disk, read with SQLite itself (read-only,
// beside a hub that may be serving it).
#pragma once

#include <sqlite3.h>

#include <string>

#include <nlohmann/json.hpp>

#include "platform/standins/hub_store.h"

namespace tztest {

// {"matches": {id: row}, "players": {id: row}, "meta": {key: value},
//  "aside": [{"kind", "key", "body", "why"}]}; null when it cannot be read.
inline nlohmann::json hubRows(const std::string& hubFile) {
  using nlohmann::json;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(rt::hubDatabasePath(hubFile).c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return nullptr;
  }
  json out = {{"matches", json::object()}, {"players", json::object()}, {"meta", json::object()},
              {"aside", json::array()}};
  auto each = [&](const char* sql, auto fn) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return;
    while (sqlite3_step(s) == SQLITE_ROW) {
      std::vector<std::string> cols;
      for (int i = 0; i < sqlite3_column_count(s); ++i) {
        const unsigned char* t = sqlite3_column_text(s, i);
        cols.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
      }
      fn(cols);
    }
    sqlite3_finalize(s);
  };
  each("SELECT id, body FROM matches", [&](auto& c) { out["matches"][c[0]] = json::parse(c[1], nullptr, false); });
  each("SELECT id, body FROM players", [&](auto& c) { out["players"][c[0]] = json::parse(c[1], nullptr, false); });
  each("SELECT key, value FROM meta", [&](auto& c) { out["meta"][c[0]] = c[1]; });
  each("SELECT kind, key, body, why FROM aside ORDER BY n",
       [&](auto& c) { out["aside"].push_back({{"kind", c[0]}, {"key", c[1]}, {"body", c[2]}, {"why", c[3]}}); });
  sqlite3_close(db);
  return out;
}

}  // namespace tztest
