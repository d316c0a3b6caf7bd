/*
 * Runs a small game network: a hub that keeps players, rooms, matches and scores, and a client
 * that talks to it in one-line JSON frames. HubCore::handle() takes one frame and the asking
 * link's player id, and appends replies and events to an Out list of (player id, frame) pairs for
 * a transport to deliver. Matches and player bindings go through commitRows() to a HubStore before
 * they are answered; rooms, scores and achievements live in memory. NetClient numbers each request
 * with a "rid", keeps its listener in waiting_ and matches it to the reply whose "re" carries that
 * number. LocalHub joins both ends in one process and can lose, double or reorder messages on the
 * way.
 */
#include "platform/standins/game_network.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <limits>
#include <random>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include "platform/core/runtime.h"
#include "platform/core/storage.h"
#include "platform/standins/hub_store.h"

namespace rt {

using json = nlohmann::json;

namespace {

// The limit counts bytes, not characters. On a value that is no object, find() gives end(), so the
// test fails without an exception.
bool isText(const json& j, const char* k, size_t maxLen = 256) {
  const auto it = j.find(k);  // one lookup: every frame passes here several times
  return it != j.end() && it->is_string() && it->get_ref<const std::string&>().size() <= maxLen;
}
// A number written as 1.0 parses as a float and fails here. One above int64's range is held
// unsigned and comes out of get<int64_t>() negative, so the "< 0" tests that callers make
// afterwards refuse it too.
bool isWhole(const json& j, const char* k) {
  return j.contains(k) && (j[k].is_number_integer() || j[k].is_number_unsigned());
}
// At most 8 entries of at most 256 bytes. An empty list passes, and has to: the "waitRoom" reply
// of a room that starts without an opponent carries an empty "playerIDs".
bool isIdList(const json& j, const char* k) {
  if (!j.contains(k) || !j[k].is_array() || j[k].size() > 8) return false;
  for (const auto& v : j[k])
    if (!v.is_string() || v.get_ref<const std::string&>().size() > 256) return false;
  return true;
}
// A missing, non-string or oversized field comes back as "", so a caller that must tell "missing"
// from "empty" has to test with isText() first.
std::string text(const json& j, const char* k) {
  return isText(j, k, kMaxFrameBytes) ? j[k].get<std::string>() : std::string();
}

}  // namespace

const char* const kUnreachable = "The game network is not reachable.";

// Failure is a JSON null, which callers test with is_null(); a good frame is an object, so the two
// cannot be confused. The length is checked before parsing, so an oversized line costs no parse.
// The false argument turns parse exceptions off and yields a discarded value instead.
json parseFrame(const std::string& line) {
  if (line.size() > kMaxFrameBytes) return nullptr;
  json j = json::parse(line, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return nullptr;
  return j;
}

// =============================================================== HubCore

namespace {

// A match id "M<n>": n, or -1 for any other text.
int64_t matchNumber(const std::string& id) {
  // Twenty characters are the M and the 19 digits of the largest int64_t. from_chars must consume
  // all of the text: "M12" gives 12, "M12x" stops at the x and gives -1, "M-5" parses but fails n
  // < 1.
  if (id.size() < 2 || id.size() > 20 || id[0] != 'M') return -1;
  int64_t n = 0;
  auto [p, ec] = std::from_chars(id.data() + 1, id.data() + id.size(), n);
  if (ec != std::errc() || p != id.data() + id.size() || n < 1) return -1;
  return n;
}

// Gives two lowercase digits per byte: randomHex(16) makes the 32 digits that readPlayer() expects
// of a salt, randomHex(8) the 16 digits of a hub id.
std::string randomHex(size_t bytes) {
  // OpenSSL's generator: a new random_device per call cost the hub most of
  // a new player's hello.
  std::vector<unsigned char> raw(bytes);
  // RAND_bytes reports success with 1 alone; on anything else the bytes are drawn again from
  // random_device.
  if (RAND_bytes(raw.data(), int(raw.size())) != 1) {
    std::random_device rd;
    for (auto& b : raw) b = static_cast<unsigned char>(rd() & 0xffu);
  }
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (unsigned char v : raw) {
    s += digits[v >> 4];
    s += digits[v & 15];
  }
  return s;
}

// The stored form of a secret: SHA-256 over the salt and the secret, in hex.
std::string secretHash(const std::string& salt, const std::string& secret) {
  // The result has 64 lowercase digits, the form isHex(hash, 64) accepts when the row is read
  // back. Changing the separator, the order or the digit case would make every stored hash stop
  // matching its player.
  unsigned char md[SHA256_DIGEST_LENGTH];
  const std::string in = salt + ":" + secret;
  SHA256(reinterpret_cast<const unsigned char*>(in.data()), in.size(), md);
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (unsigned char b : md) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// Compares in time that does not depend on where the texts differ.
bool sameSecret(const std::string& salt, const std::string& hash, const std::string& secret) {
  // CRYPTO_memcmp reads the same number of bytes from both buffers, so the lengths must be known
  // equal before it is called.
  const std::string h = secretHash(salt, secret);
  return h.size() == hash.size() && CRYPTO_memcmp(h.data(), hash.data(), h.size()) == 0;
}

// Uppercase digits fail: the check accepts exactly what randomHex() and secretHash() write.
bool isHex(const std::string& s, size_t len) {
  return s.size() == len && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// A seat moves from "invited" to "active" (tbLoad) or "declined" (tbDecline), and from "active" to
// "done" when the match ends. "matching" marks the empty second seat of an auto-match. readMatch()
// drops a row with any other word, so a new status must be added here before it is stored.
bool knownSeatStatus(const std::string& s) {
  return s == "active" || s == "invited" || s == "declined" || s == "matching" || s == "done";
}
// "open" has both seats named, "matching" still waits for a second player, "ended" takes no more
// turns.
bool knownMatchStatus(const std::string& s) { return s == "open" || s == "matching" || s == "ended"; }

// The leaderboards and achievements the game's builds post, as the
// network's console lists them: under the Apple builds' prefix, and under
// the example prefix a Google build without ids of its own posts with.
const char* const kHubBoards[] = {"MostWords",   "Longest",     "BestPayout", "BestPayoutD",
                                  "BestPayoutP", "BestPayoutW", "Wins"};
const char* const kHubAchievements[] = {"Wealth25", "Wealth50", "3Gem",     "4Gem",     "2x3Gem",  "1000",
                                        "10Letter", "12Letter", "Level20",  "Level30",  "Level40", "Level50",
                                        "3Stars",   "4Stars",   "5Stars",   "Skill3",   "Skill4",  "Skill5"};

// Every name is joined to both prefixes, so the 7 boards give 14 ids and the 18 achievements 36.
// Ids outside these sets are refused by postScore() and postAchievement().
template <size_t N>
std::set<std::string> knownIds(const char* const (&names)[N]) {
  std::set<std::string> ids;
  for (const char* prefix : {"grp.com.tazzerin.", "example.tazzerin."})
    for (const char* name : names) ids.insert(std::string(prefix) + name);
  return ids;
}

}  // namespace

// The default clock is wall time in whole seconds since the epoch; the "seen" times in player rows
// and the 60-second windows for new ids are in this unit, so a replacement must count seconds too.
HubCore::HubCore(std::string hubFile, std::function<void(const std::string&)> log)
    : clock([] {
        return int64_t(std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count());
      }),
      knownBoards(knownIds(kHubBoards)),
      knownAchievements(knownIds(kHubAchievements)),
      log_(std::move(log)) {
  // An empty hubFile opens no store: the hub then lives in memory and commitRows() succeeds
  // without writing.
  if (!hubFile.empty()) openStore(hubFile);
  // Another hub holds the database, so this one must not draw an identity or write to it.
  if (served_) return;
  if (hubID_.empty()) {
    // The hub's identity: a new database is a new hub, so ids restarting at
    // M1 are never mistaken for another hub's.
    hubID_ = "H" + randomHex(8);
    commitRows([&](HubStore& s) { return s.setMeta("hub", hubID_); });
  }
}

// Defaulted here, where hub_store.h is included and HubStore is a complete type for destroying or
// moving store_.
HubCore::~HubCore() = default;
HubCore::HubCore(HubCore&&) noexcept = default;
HubCore& HubCore::operator=(HubCore&&) noexcept = default;

void HubCore::note(const std::string& line) const {
  if (log_) log_(line);
}

// Does nothing for a hub that keeps its matches in memory.
void HubCore::setPort(int port) {
  if (store_) store_->setPort(port);
}

// A negative rid means the frame asked for no answer, so nothing is sent. "re" and "ok" are
// written last and replace any such keys in the body.
void HubCore::reply(Out& out, const std::string& to, int64_t rid, json body) {
  if (rid < 0) return;
  body["re"] = rid;
  body["ok"] = true;
  out.emplace_back(to, std::move(body));
}

// It only queues the refusal; the caller has to stop by itself, which is why callers write "return
// fail(...)". Nothing in the hub's state may have changed by then, or it must have been undone.
void HubCore::fail(Out& out, const std::string& to, int64_t rid, const std::string& why) {
  if (rid < 0) return;
  out.emplace_back(to, json{{"re", rid}, {"ok", false}, {"error", why}});
}

// An unknown id gives an empty alias, so rows can still be built for a player whose record is
// gone.
std::string HubCore::alias(const std::string& id) const {
  auto it = players_.find(id);
  return it == players_.end() ? std::string() : it->second.alias;
}

// Goes through a's indexed matches and looks for b in either seat. Ended matches count for as long
// as they are kept.
bool HubCore::sharesMatch(const std::string& a, const std::string& b) const {
  auto it = playerMatches_.find(a);
  if (it == playerMatches_.end()) return false;
  for (const auto& id : it->second) {
    auto m = matches_.find(id);
    if (m != matches_.end() && (m->second.seats[0].playerID == b || m->second.seats[1].playerID == b)) return true;
  }
  return false;
}

// Counts matches that have not ended, whichever seat the player has. Invitations not yet taken up
// count, and so do matches the player has removed from its own list.
size_t HubCore::openMatchesOf(const std::string& who) const {
  auto it = playerMatches_.find(who);
  if (it == playerMatches_.end()) return 0;
  size_t n = 0;
  for (const auto& id : it->second)
    if (auto m = matches_.find(id); m != matches_.end() && m->second.status != "ended") ++n;
  return n;
}

// Must run after each saved change to a match's seats, status or turn; running it twice does no
// harm. An auto-match enters openSeats_ once its first player has passed the turn (current 1) with
// seat 1 empty, and leaves it when someone sits down or it ends. It adds players to playerMatches_
// but takes none out; that is unindexMatch()'s part.
void HubCore::indexMatch(const std::string& id, const Match& m) {
  for (const auto& s : m.seats)
    if (!s.playerID.empty()) playerMatches_[s.playerID].insert(id);
  if (m.autoMatch && m.status != "ended" && m.current == 1 && m.seats[1].playerID.empty()) openSeats_.insert(id);
  else openSeats_.erase(id);
}

// An empty seat has the id "", which indexMatch() does not enter, so find() misses it and the loop
// goes on.
void HubCore::unindexMatch(const std::string& id, const Match& m) {
  for (const auto& s : m.seats) {
    auto it = playerMatches_.find(s.playerID);
    if (it == playerMatches_.end()) continue;
    it->second.erase(id);
    // Empty sets are removed because stalestBinding() takes a mere entry in playerMatches_ to mean
    // that the player is in a match.
    if (it->second.empty()) playerMatches_.erase(it);
  }
  openSeats_.erase(id);
}

// The caller has already checked the room limits. The maker becomes members[0], which
// listInvitations() reports as the sender.
std::string HubCore::newRoom(const std::string& who, bool autoMatch) {
  const std::string id = "R" + std::to_string(nextRoom_++);
  Room& r = rooms_[id];
  r.members = {who};
  r.autoMatch = autoMatch;
  // This count goes up with each membership and comes down in leave(); a new way into or out of a
  // room must keep the pair, or the limit per player drifts.
  ++players_[who].rooms;
  if (autoMatch) autoQueue_.push_back(id);
  return id;
}

// Answers the "waitRoom" requests held back until the room could start. It is called after a join,
// a decline and a wait, so whichever comes last starts the room; calling it too early does
// nothing.
void HubCore::checkStart(const std::string& roomID, Out& out) {
  auto it = rooms_.find(roomID);
  if (it == rooms_.end()) return;
  Room& r = it->second;
  // A room whose invitations were all declined, with nobody in it but its
  // maker, can fill no more: its waiting room starts without an opponent.
  const bool deadEnd = r.members.size() < 2 && !r.autoMatch && r.invited.empty();
  // An auto-match room with one member keeps waiting, since a stranger may still come from the
  // queue. With an invitation open it waits as well.
  if (r.members.size() < 2 && !deadEnd) return;
  // Each waiter is told of the others, not of itself: with members A and B, A gets ["B"] and B
  // gets ["A"].
  for (auto& [who, rid] : r.waiters) {
    json others = json::array();
    for (const auto& m : r.members)
      if (m != who) others.push_back(m);
    reply(out, who, rid, {{"phase", "start"}, {"roomID", roomID}, {"playerIDs", others}});
  }
  // Cleared so that no held request is answered twice.
  r.waiters.clear();
}

// Does nothing when the room is gone or the player is not in it, so it may be called twice. The
// member is erased first, so that the "peerLeft" events below go to those who remain.
void HubCore::leave(const std::string& who, const std::string& roomID, Out& out) {
  auto it = rooms_.find(roomID);
  if (it == rooms_.end()) return;
  Room& r = it->second;
  auto m = std::find(r.members.begin(), r.members.end(), who);
  if (m == r.members.end()) return;
  r.members.erase(m);
  if (auto p = players_.find(who); p != players_.end() && p->second.rooms > 0) --p->second.rooms;
  // A wait still held for the player goes with it; no reply is sent for it.
  r.waiters.erase(std::remove_if(r.waiters.begin(), r.waiters.end(),
                                 [&](const auto& w) { return w.first == who; }),
                  r.waiters.end());
  for (const auto& o : r.members)
    out.emplace_back(o, json{{"ev", "room"}, {"type", "peerLeft"}, {"roomID", roomID}, {"playerID", who}});
  // The last one out takes the room and its open invitations along. Its id must leave autoQueue_
  // too, which holds ids rather than the rooms themselves.
  if (r.members.empty()) {
    autoQueue_.erase(std::remove(autoQueue_.begin(), autoQueue_.end(), roomID), autoQueue_.end());
    rooms_.erase(it);
  }
}

// Serves both a lost link and the "bye" request. The player's record stays, so its secret and
// matches are there at the next sign-in.
void HubCore::disconnected(const std::string& who, Out& out) {
  if (who.empty()) return;
  auto p = players_.find(who);
  if (p != players_.end()) p->second.online = false;
  online_.erase(who);
  // The ids are collected first, because leave() may erase from rooms_ and would break a loop
  // running over it.
  std::vector<std::string> held;
  for (const auto& [id, r] : rooms_) {
    if (std::find(r.members.begin(), r.members.end(), who) != r.members.end()) held.push_back(id);
  }
  for (const auto& id : held) leave(who, id, out);
  // Invitations to a player who went away stay: it may come back.
}

// ---- rows

json HubCore::matchRow(const Match& m) {
  // This is the stored form of a match, and readMatch() is its reader: a field added here must be
  // read there, with a default for rows that lack it.
  json seats = json::array();
  for (const auto& s : m.seats)
    seats.push_back({{"playerID", s.playerID}, {"status", s.status}, {"outcome", s.outcome}, {"played", s.played}});
  return {{"seats", seats},
          {"current", m.current},
          {"status", m.status},
          {"data", m.data},
          {"auto", m.autoMatch},
          {"removedBy", json(std::vector<std::string>(m.removedBy.begin(), m.removedBy.end()))}};
}

// "online" and the room count are left out, as they belong to the running hub. Salt and hash are
// written together or not at all, because readPlayer() refuses one without the other.
json HubCore::playerRow(const Player& p) {
  json pj = {{"alias", p.alias}};
  if (!p.hash.empty()) {
    pj["salt"] = p.salt;
    pj["hash"] = p.hash;
  }
  if (p.seen > 0) pj["seen"] = p.seen;
  return pj;
}

// Builds the whole state as one document with the keys "hub", "nextMatch", "matches" and
// "players", the same shape importFile() reads.
json HubCore::matchesJson() const {
  json ms = json::object();
  for (const auto& [id, m] : matches_) ms[id] = matchRow(m);
  json players = json::object();
  for (const auto& [id, p] : players_) players[id] = playerRow(p);
  return {{"hub", hubID_}, {"nextMatch", nextMatch_}, {"matches", ms}, {"players", players}};
}

namespace {
// The replace handler swaps invalid UTF-8 for a replacement character; the default handler would
// throw, and a name sent by a client can contain such bytes.
std::string rowText(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }
// Same bounds as the "id" check in hello(): 1 to 64 bytes.
bool sanePlayerId(const std::string& id) { return !id.empty() && id.size() <= 64; }
}  // namespace

// Runs the callback's writes as one transaction: all of them are committed or the call returns
// false. The callback must return false at the first write that fails, as that is what triggers
// the rollback. The failure is logged here, so callers need only answer or undo.
bool HubCore::commitRows(const std::function<bool(HubStore&)>& rows) {
  // Without a store, "saved" means kept in memory, and requests go on as usual.
  if (!store_) return true;
  std::string err;
  bool ok = store_->begin();
  if (!ok) err = store_->lastError();
  if (ok && !rows(*store_)) {
    ok = false;
    err = store_->lastError();
    store_->rollback();
  }
  if (ok && !store_->commit(&err, writer)) ok = false;
  if (!ok) note("hub database: write failed (" + err + "); the request is refused");
  return ok;
}

// Writes the match as it stands in memory, or erases its row if memory no longer has it. With
// withNext the id counter goes into the same transaction, so a match cannot be stored without the
// counter that lies past it.
bool HubCore::saveMatchRow(const std::string& id, bool withNext) {
  auto it = matches_.find(id);
  return commitRows([&](HubStore& s) {
    if (withNext && !s.setMeta("nextMatch", std::to_string(nextMatch_))) return false;
    return it == matches_.end() ? s.erase(HubStore::Table::Matches, id)
                                : s.put(HubStore::Table::Matches, id, rowText(matchRow(it->second)));
  });
}

// One match of a row or an imported file, every field checked; false drops it.
bool HubCore::readMatch(const json& mj, Match& m) {
  // Every field is checked before it is converted, because nlohmann's conversions throw on a wrong
  // type. m must come in fresh, since seats are appended to it, and it may be half filled when the
  // result is false.
  if (!mj.is_object() || !mj.contains("seats") || !mj["seats"].is_array() || mj["seats"].size() != 2 ||
      !isWhole(mj, "current") || !isText(mj, "status", 32) || !isText(mj, "data", kMaxMessageText) ||
      !knownMatchStatus(mj["status"]))
    return false;
  for (const auto& sj : mj["seats"]) {
    if (!sj.is_object() || !isText(sj, "playerID", 64) || !isText(sj, "status", 32) ||
        !knownSeatStatus(sj["status"]) || (sj.contains("outcome") && !isText(sj, "outcome", 32)) ||
        (sj.contains("played") && !sj["played"].is_boolean()))
      return false;
    m.seats.push_back({sj["playerID"], sj["status"], text(sj, "outcome"),
                       sj.contains("played") && sj["played"].get<bool>()});
  }
  const json& cur = mj["current"];
  // The range is tested on the JSON number itself, before it is narrowed to int: current is later
  // used as a seat index and must be 0 or 1. Seat 0 is the maker's and needs a player; seat 1 may
  // be empty while an auto-match waits.
  if (!(cur == 0 || cur == 1) || m.seats[0].playerID.empty()) return false;
  m.current = cur.get<int>();
  m.status = mj["status"];
  m.data = mj["data"];
  m.autoMatch = mj.contains("auto") && mj["auto"].is_boolean() && mj["auto"].get<bool>();
  // A file from before seats kept "played": the first seat has played
  // once the turn moved on.
  if (!mj["seats"][0].contains("played") && (m.current == 1 || m.status == "ended")) m.seats[0].played = true;
  // An entry of the wrong kind or size is skipped alone; it does not cost the match.
  if (mj.contains("removedBy") && mj["removedBy"].is_array())
    for (const auto& r : mj["removedBy"])
      if (r.is_string() && r.get_ref<const std::string&>().size() <= 64) m.removedBy.insert(r.get<std::string>());
  return true;
}

// Accepts three kinds of row: salt with hash, a secret in clear, or neither. A half pair, such as
// a hash without its salt, matches none of them and is refused. clear may be null; it is set to
// true in the second case and otherwise left as it was.
bool HubCore::readPlayer(const json& pj, Player& p, bool* clear) {
  if (!pj.is_object() || !isText(pj, "alias", 64)) return false;
  p.alias = pj["alias"];
  if (pj.contains("seen")) {
    if (!isWhole(pj, "seen") || !pj["seen"].is_number_integer() || pj["seen"].get<int64_t>() < 0) return false;
    p.seen = pj["seen"].get<int64_t>();
  }
  // 64 hex digits are a SHA-256 digest, 32 are the 16 salt bytes of randomHex(16).
  if (isText(pj, "hash", 64) && isText(pj, "salt", 64) && isHex(pj["hash"], 64) && isHex(pj["salt"], 32)) {
    p.salt = pj["salt"];
    p.hash = pj["hash"];
    return true;
  }
  if (isText(pj, "secret", 128) && !pj.contains("hash")) {
    // A file of an older hub kept the secret itself: hashed now, so the
    // player keeps its id.
    p.salt = randomHex(16);
    p.hash = secretHash(p.salt, pj["secret"]);
    if (clear) *clear = true;
    return true;
  }
  // Bound by no hello yet: the first hello binds a secret.
  return !pj.contains("hash") && !pj.contains("salt") && !pj.contains("secret");
}

// The row is read into a Match and written out again, so unknown fields fall away and missing
// optional ones get their defaults. A discarded value means failure, with the reason in *why if
// why is given.
json HubCore::readMatchRow(const std::string& text, std::string* why) {
  json j = parseHubRow(text, why);
  Match m;
  if (j.is_discarded()) return j;
  if (!readMatch(j, m)) {
    if (why) *why = "a field is missing or of the wrong kind";
    return json(json::value_t::discarded);
  }
  return matchRow(m);
}

// A secret in clear comes back as salt and hash. The salt is drawn anew on each call, so two calls
// on the same text give different rows.
json HubCore::readPlayerRow(const std::string& text, std::string* why) {
  json j = parseHubRow(text, why);
  Player p;
  if (j.is_discarded()) return j;
  if (!readPlayer(j, p)) {
    if (why) *why = "a field is missing or of the wrong kind";
    return json(json::value_t::discarded);
  }
  return playerRow(p);
}

// Ends in one of three states: a store is open, the hub runs in memory, or served_ is set because
// another hub has the database. Files to import are written to the database first and loadRows()
// runs last, so imported and older rows reach memory by the same checks.
void HubCore::openStore(const std::string& hubFile) {
  const std::string db = hubDatabasePath(hubFile);
  const std::string dir = std::filesystem::path(db).parent_path().string();
  std::error_code ec;
  // An error here is left to the open below, which reports why the database cannot be used.
  if (!dir.empty()) std::filesystem::create_directories(dir, ec);
  struct stat st {};
  if (::stat(db.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    note("hub database: " + db + " is not a regular file; matches are kept in memory only");
    return;
  }
  // A file there that is no database (an older hub's file under another
  // name, or damage) is kept aside, and imported when it can be read. Only
  // while no hub holds the file: a hub that serves it never sees it moved.
  std::string aside;
  if (st.st_size > 0 && hubServingPort(hubFile) == 0) {
    char head[16] = {};
    std::ifstream in(db, std::ios::binary);
    in.read(head, sizeof head);
    // SQLite's header is 16 bytes with its closing NUL, hence the explicit length: without it the
    // string would end at 15. A file shorter than that gives a smaller gcount() and so differs as
    // well.
    if (std::string(head, size_t(in.gcount())) != std::string("SQLite format 3\0", 16)) {
      aside = setAsideFile(db);
      note("hub database: " + db + " is not a database; kept aside as " +
           (aside.empty() ? std::string("(not renamed)") : aside));
      // The file could not be moved, so no database is opened over it.
      if (aside.empty()) return;
    }
  }
  HubStore::OpenResult result;
  std::string err;
  store_ = HubStore::open(db, result, &servedBy_, &err);
  // The other hub's details are in servedBy_; no rows are loaded here, and the constructor stops
  // too.
  if (result == HubStore::OpenResult::Served) {
    served_ = true;
    return;
  }
  if (!store_) {
    note("hub database: cannot open " + db + " (" + err + "); matches are kept in memory only");
    return;
  }
  if (!aside.empty()) importFile(aside, true);
  // lstat looks at the name itself, so a symbolic link is not taken for a regular file and is not
  // imported.
  if (db != hubFile && ::lstat(hubFile.c_str(), &st) == 0) {
    if (S_ISREG(st.st_mode)) importFile(hubFile, false);
    else note("hub file: " + hubFile + " is not a regular file; not imported");
  }
  loadRows();
}

namespace {

// The file a set-aside import goes to: "NAME.imported", or "-N" after it.
std::string importedName(const std::string& path) {
  // For "a.json" it tries "a.json.imported", then "a.json.imported-1" up to "-999", and gives ""
  // if none is free. Only ENOENT counts as free: a dangling link is taken, and a name that cannot
  // be examined is passed over.
  for (int n = 0; n < 1000; ++n) {
    const std::string to = path + (n == 0 ? ".imported" : ".imported-" + std::to_string(n));
    struct stat st {};
    if (::lstat(to.c_str(), &st) != 0 && errno == ENOENT) return to;
  }
  return "";
}

}  // namespace

// An old hub's JSON file: each match and player a row of its own, checked
// as rows are; a bad one is kept aside alone, and so is every copy of a key
// the file names twice (which of them was meant is not known).
void HubCore::importFile(const std::string& jsonFile, bool keptAside) {
  // Needs an open store_. keptAside says that the file has already been renamed, so an unreadable
  // one is not moved a second time.
  std::string textIn;
  {
    std::ifstream in(jsonFile, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    textIn = ss.str();
  }
  using Members = std::vector<std::pair<std::string, std::string_view>>;
  // The members' values are views of the raw text, so textIn has to stay alive and unchanged until
  // the end. A list rather than a map keeps repeated keys visible.
  Members top;
  std::string why;
  std::map<std::string, Members> sections;  // "matches", "players", "aliases": their members
  bool readable = splitJsonObject(textIn, top, &why);
  std::map<std::string, int> topSeen;
  for (const auto& [k, v] : top) ++topSeen[k];
  for (const auto& [k, v] : top) {
    if (!readable || (k != "matches" && k != "players" && k != "aliases")) continue;
    Members inner;
    std::string innerWhy;
    if (splitJsonObject(v, inner, &innerWhy)) {
      // A section named twice in the file has the members of both put together, so an id present
      // in both is later counted as a repeated key. An unreadable "players" or "aliases" section
      // is passed over; an unreadable "matches" stops the import.
      auto& all = sections[k];
      all.insert(all.end(), inner.begin(), inner.end());
    } else if (k == "matches") {
      readable = false;  // its matches cannot be told apart
      why = "matches: " + innerWhy;
    }
  }
  if (!readable) {
    // Nothing of it can be read: kept aside, never overwritten.
    const std::string aside = keptAside ? jsonFile : setAsideFile(jsonFile);
    note("hub file: unreadable (" + why + "); kept aside as " + (aside.empty() ? std::string("(not renamed)") : aside));
    return;
  }
  auto countKeys = [](const Members& ms) {
    std::map<std::string, int> n;
    for (const auto& [k, v] : ms) ++n[k];
    return n;
  };
  size_t added = 0, dropped = 0, clear = 0;
  std::vector<std::pair<std::string, std::string>> hashedPlayers;  // for the set-aside copy
  // The whole import is one transaction, together with the entries put aside: when any write
  // fails, the database has none of it.
  const bool ok = commitRows([&](HubStore& st) {
    // Counts, logs and stores one rejected entry. Its result must be passed on, since false means
    // that even the rejected copy could not be written.
    auto aside = [&](const char* kind, const std::string& key, std::string_view body, const std::string& w) {
      ++dropped;
      note(std::string("hub file: ") + kind + " " + key.substr(0, 64) + " dropped (" + w + "), kept aside");
      return st.keepAside(kind, key, std::string(body), w);
    };
    for (const auto& [k, n] : topSeen)
      if (n > 1) note("hub file: \"" + k.substr(0, 64) + "\" appears " + std::to_string(n) + " times");
    const auto matchCounts = countKeys(sections["matches"]);
    for (const auto& [id, raw] : sections["matches"]) {
      std::string w;
      const int64_t n = matchNumber(id);
      json row;
      // The first reason found wins. The branch with the empty body is the failed read, where
      // readMatchRow() has already filled w. A row that the database has already is kept, and the
      // file's version goes aside.
      if (matchCounts.at(id) > 1) w = "the key appears twice";
      else if (n < 1 || n > kMaxMatchNumber) w = "not a match id";
      else if ((row = readMatchRow(std::string(raw), &w)).is_discarded()) {
      } else if (st.has(HubStore::Table::Matches, id)) w = "already in the database";
      if (!w.empty()) {
        if (!aside("match", id, raw, w)) return false;
        continue;
      }
      if (!st.put(HubStore::Table::Matches, id, rowText(row))) return false;
      ++added;
    }
    const auto playerCounts = countKeys(sections["players"]);
    std::set<std::string> imported;
    for (const auto& [id, raw] : sections["players"]) {
      std::string w;
      json pj = parseHubRow(std::string(raw), &w);
      Player p;
      bool wasClear = false;
      // The same order as for matches; in the empty branch parseHubRow() has given the reason.
      if (playerCounts.at(id) > 1) w = "the key appears twice";
      else if (!sanePlayerId(id)) w = "not a player id";
      else if (pj.is_discarded()) {
      } else if (!readPlayer(pj, p, &wasClear)) w = "a field is missing or of the wrong kind";
      else if (st.has(HubStore::Table::Players, id)) w = "already in the database";
      if (!w.empty()) {
        if (!aside("player", id, raw, w)) return false;
        continue;
      }
      if (wasClear) ++clear;
      const std::string body = rowText(playerRow(p));
      // Remembered as stored, for the copy written below: hashing again would draw another salt
      // and no longer agree with the database.
      hashedPlayers.emplace_back(id, body);
      if (!st.put(HubStore::Table::Players, id, body)) return false;
      imported.insert(id);
      ++added;
    }
    // Files of an older hub kept aliases only: the first hello binds a secret.
    const auto aliasCounts = countKeys(sections["aliases"]);
    for (const auto& [id, raw] : sections["aliases"]) {
      // The "players" section knew this id, with more than an alias; its row stands.
      if (imported.count(id)) continue;
      const json a = parseJson(std::string(raw));
      std::string w;
      if (aliasCounts.at(id) > 1) w = "the key appears twice";
      else if (!sanePlayerId(id) || !a.is_string() || a.get_ref<const std::string&>().size() > 64) w = "not an alias";
      else if (st.has(HubStore::Table::Players, id)) w = "already in the database";
      if (!w.empty()) {
        if (!aside("player", id, raw, w)) return false;
        continue;
      }
      Player p;
      p.alias = a.get<std::string>();
      if (!st.put(HubStore::Table::Players, id, rowText(playerRow(p)))) return false;
      imported.insert(id);
      ++added;
    }
    for (const auto& [k, raw] : top) {
      // Of two "hub" or "nextMatch" values neither is taken.
      if (topSeen[k] > 1) continue;
      const json v = parseJson(std::string(raw));
      // The file's hub id is used when the database has none yet, so a hub with an identity keeps
      // it.
      if (k == "hub" && v.is_string() && !v.get_ref<const std::string&>().empty() &&
          v.get_ref<const std::string&>().size() <= 64 && st.meta("hub").empty()) {
        if (!st.setMeta("hub", v.get<std::string>())) return false;
      } else if (k == "nextMatch") {
        if (!v.is_number_integer() || v.get<int64_t>() < 1 || v.get<int64_t>() > kMaxMatchNumber) {
          note("hub file: nextMatch " + std::string(raw.substr(0, 32)) + " dropped (out of range)");
          ++dropped;
          continue;
        }
        // The counter is raised, not lowered: with 12 stored, a file saying 9 changes nothing and
        // one saying 20 sets 20. Lowering it could hand out the id of an existing match again. A
        // missing or unreadable stored value counts as 0.
        int64_t had = 0;
        const std::string m = st.meta("nextMatch");
        std::from_chars(m.data(), m.data() + m.size(), had);
        if (v.get<int64_t>() > had && !st.setMeta("nextMatch", std::to_string(v.get<int64_t>()))) return false;
      }
    }
    return st.setMeta("imported", jsonFile);
  });
  // Nothing was committed, so the file must stay in place to be imported at a later start.
  if (!ok) {
    note("hub file: not imported; it stays where it is");
    return;
  }
  // Set aside as imported. Secrets it held in clear are not kept on disk:
  // the copy holds their hashes instead.
  const std::string to = importedName(jsonFile);
  bool moved = false;
  // The other members are copied as raw text, so they stay byte for byte as they were; "players"
  // is built anew from the rows that were imported.
  if (!to.empty() && clear > 0) {
    std::string rebuilt = "{";
    bool first = true;
    for (const auto& [k, raw] : top) {
      if (!first) rebuilt += ",";
      first = false;
      rebuilt += json(k).dump() + ":";
      if (k != "players") {
        rebuilt += raw;
        continue;
      }
      json players = json::object();
      for (const auto& [id, body] : hashedPlayers) players[id] = json::parse(body);
      rebuilt += players.dump();
    }
    rebuilt += "}";
    // The copy must be written in full before the original is unlinked, or a failure between the
    // two would lose the file.
    moved = writeFileAtomic(to, rebuilt) && ::unlink(jsonFile.c_str()) == 0;
  } else if (!to.empty()) {
    // No secret in clear was imported, so the file itself can take the new name.
    moved = ::rename(jsonFile.c_str(), to.c_str()) == 0;
  }
  note("hub file: " + jsonFile + " imported, " + std::to_string(added) + " rows" +
       (dropped ? ", " + std::to_string(dropped) + " bad entries dropped and kept aside" : std::string()) +
       (moved ? "; the file is set aside as " + to : "; the file could not be set aside"));
}

// Every row of the database, each checked alone: a bad one is moved aside
// and logged, the rest kept.
void HubCore::loadRows() {
  // Bad rows are gathered during the walk and moved afterwards, so the tables are not changed
  // while forEach() is reading them.
  std::vector<std::tuple<std::string, std::string, std::string>> badMatches, badPlayers;  // id, body, why
  store_->forEach(HubStore::Table::Matches, [&](const std::string& id, const std::string& body) {
    const int64_t n = matchNumber(id);
    std::string why;
    Match m;
    json j;
    if (n < 1 || n > kMaxMatchNumber) why = "not a match id";
    else if (matches_.size() >= kMaxMatches) why = "beyond the hub's matches";
    else if ((j = parseHubRow(body, &why)).is_discarded()) {
    } else if (!readMatch(j, m)) why = "a field is missing or of the wrong kind";
    if (!why.empty()) {
      badMatches.emplace_back(id, body, why);
      return;
    }
    // With M1 and M7 kept, the next id is at least 8, even if the stored counter says 3.
    nextMatch_ = std::max(nextMatch_, n + 1);
    // The index is built from m, so it has to come before m is moved away.
    indexMatch(id, m);
    matches_[id] = std::move(m);
  });
  store_->forEach(HubStore::Table::Players, [&](const std::string& id, const std::string& body) {
    std::string why;
    Player p;
    json j;
    if (!sanePlayerId(id)) why = "not a player id";
    else if (players_.size() >= kMaxHubPlayers) why = "beyond the hub's players";
    else if ((j = parseHubRow(body, &why)).is_discarded()) {
    } else if (!readPlayer(j, p)) why = "a field is missing or of the wrong kind";
    if (!why.empty()) {
      badPlayers.emplace_back(id, body, why);
      return;
    }
    players_[id] = std::move(p);
  });
  hubID_ = store_->meta("hub");
  // A cleared id makes the constructor draw and store a new one.
  if (hubID_.size() > 64) hubID_.clear();
  const std::string next = store_->meta("nextMatch");
  int64_t said = 0;
  auto [p, ec] = std::from_chars(next.data(), next.data() + next.size(), said);
  // The whole text must be a number from 1 to kMaxMatchNumber; "12x" or an empty text does not
  // count.
  const bool nextOk = ec == std::errc() && p == next.data() + next.size() && said >= 1 && said <= kMaxMatchNumber;
  // The next id lies above every id kept, whatever "nextMatch" says.
  if (nextOk) nextMatch_ = std::max(nextMatch_, said);
  else if (!next.empty()) note("hub database: nextMatch " + next.substr(0, 32) + " out of range; ids go on above the kept ones");
  if (badMatches.empty() && badPlayers.empty()) return;
  for (const auto& [id, body, why] : badMatches) note("hub database: match " + id.substr(0, 64) + " dropped (" + why + ")");
  for (const auto& [id, body, why] : badPlayers) note("hub database: player " + id.substr(0, 64) + " dropped (" + why + ")");
  // Copying a row aside and erasing it happen in the same transaction, so a bad row cannot vanish
  // without its copy.
  commitRows([&](HubStore& s) {
    for (const auto& [id, body, why] : badMatches)
      if (!s.keepAside("match", id, body, why) || !s.erase(HubStore::Table::Matches, id)) return false;
    for (const auto& [id, body, why] : badPlayers)
      if (!s.keepAside("player", id, body, why) || !s.erase(HubStore::Table::Players, id)) return false;
    return true;
  });
  note("hub database: " + std::to_string(badMatches.size() + badPlayers.size()) +
       " bad entries dropped, the rest kept (see the table aside)");
}

// ---- sign-in

// A new id from this link: within its own and the hub's rate.
bool HubCore::mayBindNewId(LinkState* link, int64_t now) {
  // Both queues are sliding windows of 60 seconds: a sign-in at second 100 stops counting at 160.
  // The times are pushed in hello() after a new player is accepted, so refused attempts use up
  // nothing. Without a link, the hub's own limit applies alone.
  for (auto* q : {link ? &link->newIdTimes : nullptr, &newIdTimes_})
    while (q && !q->empty() && now - q->front() >= 60) q->pop_front();
  return (!link || link->newIdTimes.size() < kNewIdsPerLinkMinute) && newIdTimes_.size() < kNewIdsPerMinute;
}

// The binding that gives way to a new player on a full hub: offline, in no
// match, and not signed in for the longest time beyond kStaleBindingSeconds.
std::string HubCore::stalestBinding(int64_t now) const {
  std::string pick;
  // Starts at the newest time that may be given up, and each pick lowers it, so the scan ends with
  // the smallest "seen". A time equal to the limit is not old enough.
  int64_t oldest = now - kStaleBindingSeconds;
  for (const auto& [id, p] : players_) {
    if (p.online || p.seen >= oldest || playerMatches_.count(id)) continue;
    oldest = p.seen;
    pick = id;
    // Zero, a player with no sign-in time, is the lowest a row can hold, so no later one can beat
    // it.
    if (oldest == 0) break;
  }
  return pick;
}

void HubCore::hello(std::string& who, const json& f, int64_t rid, Out& out, LinkState* link) {
  // Replies go to the asking connection, which has no id yet: the transport
  // routes frames addressed to "" to it.
  const std::string to = who;
  if (!who.empty()) return fail(out, to, rid, "already signed in");
  if (!isText(f, "id", 64) || !isText(f, "alias", 64) || f["id"].get_ref<const std::string&>().empty() ||
      !isText(f, "secret", 128) || f["secret"].get_ref<const std::string&>().size() < 16)
    return fail(out, to, rid, "bad hello");
  // From here on the order matters: check the secret, find room on the hub, write the row, and
  // only then change players_. Each refusal above the write therefore leaves the hub as it was.
  const std::string id = f["id"], secret = f["secret"];
  const int64_t now = clock ? clock() : 0;
  auto it = players_.find(id);
  std::string evicted;
  if (it != players_.end()) {
    // A player without a hash passes with any secret of valid length, and that secret is bound to
    // it below. The secret is tested before "online", so a wrong one is not told whether the
    // player is here.
    if (!it->second.hash.empty() && !sameSecret(it->second.salt, it->second.hash, secret))
      return fail(out, to, rid, "This player's secret does not match.");
    if (it->second.online) return fail(out, to, rid, "This player is already signed in in another window.");
  } else {
    // The rate is checked before the search for a stale binding, which goes through all players.
    if (!mayBindNewId(link, now)) return fail(out, to, rid, "Too many new players at once; try again in a minute.");
    if (players_.size() >= kMaxHubPlayers) {
      evicted = stalestBinding(now);
      if (evicted.empty()) return fail(out, to, rid, "The game network is full.");
    }
  }
  const bool isNew = it == players_.end();
  // The work is done on a copy, so a failed write leaves nothing to undo in memory.
  Player p = isNew ? Player{} : it->second;
  const bool bind = p.hash.empty();
  // The sign-in time is kept to the hour: a known player's hello writes
  // nothing more often.
  const bool changed = bind || p.alias != f["alias"].get_ref<const std::string&>() || now - p.seen >= 3600;
  p.alias = f["alias"];
  p.seen = now;
  if (bind) {
    p.salt = randomHex(16);
    p.hash = secretHash(p.salt, secret);
  }
  // The old binding is erased and the new one stored in one transaction, so the stored players do
  // not grow past the limit.
  if (changed && !commitRows([&](HubStore& s) {
        if (!evicted.empty() && !s.erase(HubStore::Table::Players, evicted)) return false;
        return s.put(HubStore::Table::Players, id, rowText(playerRow(p)));
      })) {
    // Only the hour's sign-in time was to be written: the player signs in.
    if (isNew || bind || p.alias != it->second.alias) return fail(out, to, rid, "The game network could not save.");
    // The old time is put back, so the next hello sees the hour as passed and tries the write
    // again.
    p.seen = it->second.seen;
  }
  if (!evicted.empty()) {
    note("hub: the binding of " + evicted.substr(0, 64) + " (no match, long unseen) gave way to a new player");
    players_.erase(evicted);
  }
  if (isNew) {
    // Counted here, past every refusal, as mayBindNewId() relies on.
    if (link) link->newIdTimes.push_back(now);
    newIdTimes_.push_back(now);
  }
  p.online = true;
  Player& kept = players_[id];
  const size_t rooms = kept.rooms;
  kept = std::move(p);
  kept.rooms = rooms;
  online_.insert(id);
  who = id;
  // This reply is addressed to the new id, not to "". A transport must take over who before it
  // delivers out, as LocalHub::fromClient() does, or the answer finds no link.
  reply(out, who, rid, {{"playerID", who}, {"alias", kept.alias}, {"hub", hubID_}});
}

// Entry point for every frame. who belongs to the link: empty until hello() sets it, empty again
// after "bye". The rid is read first, so that all later refusals can be answered; -1 stands for a
// frame that wants no reply.
void HubCore::handle(std::string& who, const json& f, Out& out, LinkState* link) {
  if (!f.is_object()) return;
  int64_t rid = -1;
  if (f.contains("rid")) {
    // A reply asked with an id no reply can carry: said at once, with no
    // "re", rather than run unanswered.
    if (!isWhole(f, "rid") || !f["rid"].is_number_integer() || f["rid"].get<int64_t>() < 0) {
      out.emplace_back(who, json{{"ok", false}, {"error", "bad rid"}});
      return;
    }
    rid = f["rid"].get<int64_t>();
  }
  if (!isText(f, "op", 32)) return fail(out, who, rid, "bad op");
  const std::string op = f["op"];

  if (op == "hello") return hello(who, f, rid, out, link);
  if (who.empty()) return fail(out, who, rid, "Not signed in.");
  // disconnected() needs the id, so who is cleared after it. The reply is then addressed to "",
  // which the transport routes to the asking link.
  if (op == "bye") {
    // Signed out: the link stays, free for the next sign-in.
    disconnected(who, out);
    who.clear();
    reply(out, who, rid, json::object());
    return;
  }
  using Op = void (HubCore::*)(const Req&);
  // Ops that need no existing match are listed here, including "tb.create" and "tb.list". Other
  // names that begin with "tb." go to turnBased(), which first finds the match and the asker's
  // seat.
  static const std::map<std::string, Op> ops = {
      {"players", &HubCore::listPlayers},       {"createRoom", &HubCore::createRoom},
      {"invitations", &HubCore::listInvitations}, {"joinRoom", &HubCore::joinRoom},
      {"declineRoom", &HubCore::declineRoom},   {"waitRoom", &HubCore::waitRoom},
      {"leaveRoom", &HubCore::leaveRoomOp},     {"msg", &HubCore::relayMessage},
      {"score", &HubCore::postScore},           {"achieve", &HubCore::postAchievement},
      {"boards", &HubCore::listBoards},         {"achievements", &HubCore::listAchievements},
      {"tb.create", &HubCore::tbCreate},        {"tb.list", &HubCore::tbList},
  };
  const Req q{who, f, rid, out};
  if (auto o = ops.find(op); o != ops.end()) return (this->*(o->second))(q);
  if (op.rfind("tb.", 0) == 0) return turnBased(q, op);
  fail(out, who, rid, "unknown op");
}

// ---- players and real-time rooms

void HubCore::listPlayers(const Req& q) {
  // Players that are here, or share a match with the asker; bounded so
  // the reply stays far inside a frame.
  std::set<std::string> ids;
  // One id more than the limit is taken, because the asker may be among them and is skipped below.
  // The set keeps a player who is both online and an opponent from appearing twice.
  for (const auto& id : online_) {
    if (ids.size() >= kMaxPlayerRows + 1) break;
    ids.insert(id);
  }
  if (auto mine = playerMatches_.find(q.who); mine != playerMatches_.end())
    for (const auto& mid : mine->second)
      if (auto m = matches_.find(mid); m != matches_.end())
        for (const auto& s : m->second.seats)
          if (!s.playerID.empty() && players_.count(s.playerID)) ids.insert(s.playerID);
  json list = json::array();
  for (const auto& id : ids) {
    if (list.size() >= kMaxPlayerRows) break;
    if (id == q.who) continue;
    const Player& p = players_.at(id);
    list.push_back({{"playerID", id}, {"alias", p.alias}, {"online", p.online}});
  }
  reply(q.out, q.who, q.rid, {{"players", list}});
}

// With an invitation it makes a private room for two; without one it joins the first waiting
// auto-match room or opens a new one. In both cases the reply carries just the room's id, and the
// start is told through "waitRoom".
void HubCore::createRoom(const Req& q) {
  const std::string& who = q.who;
  const json& f = q.f;
  if (f.contains("invite") && !isIdList(f, "invite")) return fail(q.out, who, q.rid, "bad invite");
  if (players_[who].rooms >= kMaxRoomsPerPlayer) return fail(q.out, who, q.rid, "too many rooms");
  if (rooms_.size() >= kMaxRooms) return fail(q.out, who, q.rid, "The game network is full.");
  const bool inviting = f.contains("invite") && !f["invite"].empty();
  if (inviting) {
    // "invite" is a list in the frame, but exactly one player can be invited.
    if (f["invite"].size() != 1) return fail(q.out, who, q.rid, "bad invite");
    const std::string to = f["invite"][0];
    if (!players_.count(to) || to == who) return fail(q.out, who, q.rid, "unknown player");
    const std::string id = newRoom(who, false);
    // The invited player need not be online: the invitation stays in the room, and
    // listInvitations() shows it after the next sign-in.
    rooms_[id].invited = {to};
    q.out.emplace_back(to, json{{"ev", "invitation"}, {"roomID", id}, {"from", who}, {"alias", alias(who)}});
    return reply(q.out, who, q.rid, {{"roomID", id}, {"type", "createRoom"}});
  }
  // Auto-match: the first room waiting for a player, or a new one in the queue.
  for (auto it = autoQueue_.begin(); it != autoQueue_.end(); ++it) {
    auto r = rooms_.find(*it);
    if (r == rooms_.end() || r->second.members.size() != 1 || r->second.members[0] == who) continue;
    // The id is copied because erasing the queue's entry ends the life of *it. The room leaves the
    // queue as it now has its two players.
    const std::string id = *it;
    autoQueue_.erase(it);
    r->second.members.push_back(who);
    ++players_[who].rooms;
    // Queued before checkStart(), so the joining player gets the room's id ahead of any start
    // frame.
    reply(q.out, who, q.rid, {{"roomID", id}, {"type", "createRoom"}});
    checkStart(id, q.out);
    return;
  }
  const std::string id = newRoom(who, true);
  reply(q.out, who, q.rid, {{"roomID", id}, {"type", "createRoom"}});
}

void HubCore::listInvitations(const Req& q) {
  json list = json::array();
  // Invitations have no index of their own, so this goes through all rooms. The maker is
  // members[0] for as long as it stays.
  for (const auto& [id, r] : rooms_)
    if (r.invited.count(q.who) && !r.members.empty() && list.size() < kMaxPlayerRows)
      list.push_back({{"roomID", id}, {"from", r.members[0]}, {"alias", alias(r.members[0])}});
  reply(q.out, q.who, q.rid, {{"invitations", list}});
}

// The room of an invitation to the asker, or rooms_.end().
std::map<std::string, HubCore::Room>::iterator HubCore::invitedRoom(const Req& q) {
  // A room that does not exist and one the asker was not invited to look the same to the caller,
  // and so to the client.
  if (!isText(q.f, "roomID", 64)) return rooms_.end();
  auto it = rooms_.find(q.f["roomID"]);
  return it != rooms_.end() && it->second.invited.count(q.who) ? it : rooms_.end();
}

void HubCore::joinRoom(const Req& q) {
  if (!isText(q.f, "roomID", 64)) return fail(q.out, q.who, q.rid, "bad room");
  auto it = invitedRoom(q);
  if (it == rooms_.end()) return fail(q.out, q.who, q.rid, "no such invitation");
  if (players_[q.who].rooms >= kMaxRoomsPerPlayer) return fail(q.out, q.who, q.rid, "too many rooms");
  // The invitation is used up by joining, so a second "joinRoom" for the same room is refused.
  it->second.invited.erase(q.who);
  it->second.members.push_back(q.who);
  ++players_[q.who].rooms;
  reply(q.out, q.who, q.rid, {{"roomID", it->first}, {"type", "joinRoom"}});
  checkStart(it->first, q.out);
}

void HubCore::declineRoom(const Req& q) {
  if (!isText(q.f, "roomID", 64)) return fail(q.out, q.who, q.rid, "bad room");
  auto it = invitedRoom(q);
  if (it == rooms_.end()) return fail(q.out, q.who, q.rid, "no such invitation");
  // The inviter hears it through its waiting room.
  it->second.invited.erase(q.who);
  reply(q.out, q.who, q.rid, json::object());
  // With the last invitation gone, a maker alone in the room gets its held wait answered with an
  // empty "playerIDs". If it is not waiting yet, its later "waitRoom" brings the same answer at
  // once.
  checkStart(it->first, q.out);
}

// The reply is held back: the request is kept in the room with its rid, and checkStart() answers
// it when the room can start, which may be within this very call.
void HubCore::waitRoom(const Req& q) {
  if (!isText(q.f, "roomID", 64)) return fail(q.out, q.who, q.rid, "bad room");
  // Without a rid there would be no way to answer, so nothing is kept.
  if (q.rid < 0) return;
  auto it = rooms_.find(q.f["roomID"]);
  if (it == rooms_.end() ||
      std::find(it->second.members.begin(), it->second.members.end(), q.who) == it->second.members.end())
    return fail(q.out, q.who, q.rid, "not in the room");
  if (it->second.waiters.size() >= 2) return fail(q.out, q.who, q.rid, "already waiting");
  it->second.waiters.emplace_back(q.who, q.rid);
  checkStart(it->first, q.out);
}

// Leaving a room the player is not in is answered as a success, because leave() does nothing then.
void HubCore::leaveRoomOp(const Req& q) {
  if (!isText(q.f, "roomID", 64)) return fail(q.out, q.who, q.rid, "bad room");
  leave(q.who, q.f["roomID"], q.out);
  reply(q.out, q.who, q.rid, json::object());
}

// Passes a text to the named members of a room. Ids that are not in the room, and the sender's
// own, are skipped without an error, so a success does not mean that anyone received it.
void HubCore::relayMessage(const Req& q) {
  const json& f = q.f;
  if (!isText(f, "roomID", 64) || !isIdList(f, "to") || !isText(f, "text", kMaxMessageText))
    return fail(q.out, q.who, q.rid, "bad message");
  auto it = rooms_.find(f["roomID"].get_ref<const std::string&>());
  if (it == rooms_.end()) return fail(q.out, q.who, q.rid, "not in the room");
  const auto& mem = it->second.members;
  if (std::find(mem.begin(), mem.end(), q.who) == mem.end()) return fail(q.out, q.who, q.rid, "not in the room");
  // The sender is the hub's own stamp: the link's player, never a field of the frame.
  for (const auto& t : f["to"]) {
    const std::string& to = t.get_ref<const std::string&>();
    if (to != q.who && std::find(mem.begin(), mem.end(), to) != mem.end())
      q.out.emplace_back(to, json{{"ev", "message"}, {"roomID", it->first}, {"from", q.who}, {"text", f["text"]}});
  }
  reply(q.out, q.who, q.rid, json::object());
}

// ---- scores and achievements

void HubCore::postScore(const Req& q) {
  const json& f = q.f;
  if (!isText(f, "board", 128) || f["board"].get_ref<const std::string&>().empty() || !isWhole(f, "value") ||
      !f["value"].is_number_integer())
    return fail(q.out, q.who, q.rid, "bad score");
  const int64_t v = f["value"].get<int64_t>();
  // This also catches values above int64's range, which arrive here as negative numbers.
  // listBoards() negates the stored values and relies on the range.
  if (v < 0 || v > kMaxScore) return fail(q.out, q.who, q.rid, "score out of range");
  if (!knownBoards.count(f["board"]) || (!scores_.count(f["board"]) && scores_.size() >= kMaxBoards))
    return fail(q.out, q.who, q.rid, "unknown board");
  // A first score starts from 0. After posts of 40 and then 25 the best stays 40, while the reply
  // echoes the 25 just posted.
  int64_t& best = scores_[f["board"]][q.who];
  best = std::max(best, v);
  reply(q.out, q.who, q.rid, {{"board", f["board"]}, {"value", f["value"]}});
}

void HubCore::postAchievement(const Req& q) {
  const json& f = q.f;
  if (!isText(f, "id", 128) || f["id"].get_ref<const std::string&>().empty())
    return fail(q.out, q.who, q.rid, "bad achievement");
  if (!knownAchievements.count(f["id"])) return fail(q.out, q.who, q.rid, "unknown achievement");
  auto& mine = achievements_[q.who];
  // An achievement the player has already may be posted again even at the limit, since the set
  // does not grow.
  if (!mine.count(f["id"]) && mine.size() >= kMaxAchievements)
    return fail(q.out, q.who, q.rid, "too many achievements");
  mine.insert(f["id"].get<std::string>());
  reply(q.out, q.who, q.rid, {{"id", f["id"]}});
}

void HubCore::listBoards(const Req& q) {
  // The best of each board first, as many as fit in a frame.
  json list = json::array();
  size_t bytes = 0;
  for (const auto& [b, byPlayer] : scores_) {
    std::vector<std::pair<int64_t, std::string>> rows;
    // Values are negated so that an ascending sort puts the highest first: 90 and 40 become -90
    // and -40. Equal scores are ordered by player id.
    for (const auto& [p, v] : byPlayer) rows.emplace_back(-v, p);
    std::sort(rows.begin(), rows.end());
    for (size_t i = 0; i < rows.size() && i < 25; ++i) {
      json row = {{"board", b}, {"playerID", rows[i].second}, {"alias", alias(rows[i].second)}, {"value", -rows[i].first}};
      // The extra byte is the comma between rows. The break leaves this board alone, but bytes
      // only grows, so once half a frame is passed each later board stops at its first row.
      bytes += row.dump().size() + 1;
      if (bytes > kMaxFrameBytes / 2 || list.size() >= 1000) break;
      list.push_back(std::move(row));
    }
  }
  reply(q.out, q.who, q.rid, {{"scores", list}});
}

void HubCore::listAchievements(const Req& q) {
  const auto& a = achievements_[q.who];
  reply(q.out, q.who, q.rid, {{"ids", std::vector<std::string>(a.begin(), a.end())}});
}

// ---- turn-based matches

// Every change is written before it is answered: a failed write puts back
// what the match was (or takes a new one away again).
bool HubCore::saved(const Req& q, const std::function<bool(HubStore&)>& rows, const std::function<void()>& undo) {
  // The callers have changed memory already, so undo must restore all they touched. On false the
  // refusal has been queued and the caller must return without a reply of its own.
  if (commitRows(rows)) return true;
  undo();
  fail(q.out, q.who, q.rid, "The game network could not save.");
  return false;
}

void HubCore::openNewMatch(const Req& q, std::vector<Seat> seats, const std::string& status, bool autoMatch) {
  if (matches_.size() >= kMaxMatches || nextMatch_ > kMaxMatchNumber)
    return fail(q.out, q.who, q.rid, "The game network is full.");
  const std::string id = "M" + std::to_string(nextMatch_);
  Match& m = matches_[id];
  m.seats = std::move(seats);
  m.status = status;
  m.autoMatch = autoMatch;
  // Raised before the row is written, so the stored counter lies past the new id: creating M5
  // stores 6. The undo step takes it back along with the match.
  ++nextMatch_;
  const std::string row = rowText(matchRow(m));
  if (!saved(
          q,
          [&](HubStore& s) {
            return s.setMeta("nextMatch", std::to_string(nextMatch_)) && s.put(HubStore::Table::Matches, id, row);
          },
          [&] {
            matches_.erase(id);
            --nextMatch_;
          }))
    return;
  // Indexed once the row is saved, so the undo above has no index entries to remove.
  indexMatch(id, matches_[id]);
  reply(q.out, q.who, q.rid, {{"matchID", id}, {"status", status}});
}

void HubCore::tbCreate(const Req& q) {
  const std::string& who = q.who;
  const json& f = q.f;
  if (f.contains("invite") && !isText(f, "invite", 64)) return fail(q.out, who, q.rid, "bad invite");
  // Checked ahead of both ways, so taking an open seat counts against the limit just as opening a
  // match does.
  if (openMatchesOf(who) >= kMaxOpenMatchesPerPlayer) return fail(q.out, who, q.rid, "too many matches");
  const bool inviting = f.contains("invite") && !f["invite"].get_ref<const std::string&>().empty();
  if (inviting) {
    const std::string to = f["invite"];
    if (!players_.count(to) || to == who) return fail(q.out, who, q.rid, "unknown player");
    return openNewMatch(q, {{who, "active", "", false}, {to, "invited", "", false}}, "open", false);
  }
  // Auto-match: a seat left open by another player who has played a turn.
  for (const std::string& seatOf : openSeats_) {
    // A copy is needed: seatOf refers into openSeats_, and indexMatch() below erases that very
    // entry.
    const std::string id = seatOf;
    auto it = matches_.find(id);
    if (it == matches_.end()) continue;
    Match& m = it->second;  // named, not bound: the undo step captures it
    if (!m.autoMatch || m.status == "ended" || m.current != 1 || !m.seats[1].playerID.empty() ||
        m.seats[0].playerID == who)
      continue;
    const Match before = m;
    m.seats[1] = {who, "active", "", false};
    m.status = "open";
    if (!saved(q, [&](HubStore& s) { return s.put(HubStore::Table::Matches, id, rowText(matchRow(m))); },
               [&] { m = before; }))
      return;
    indexMatch(id, m);
    return reply(q.out, who, q.rid, {{"matchID", id}, {"status", m.status}});
  }
  // Nobody can take the second seat yet: the match enters openSeats_ when its maker has ended a
  // turn.
  openNewMatch(q, {{who, "active", "", false}, {"", "matching", "", false}}, "matching", true);
}

void HubCore::tbList(const Req& q) {
  // As many as fit far inside a frame.
  json list = json::array();
  size_t bytes = 0;
  static const std::set<std::string> none;
  auto mine = playerMatches_.find(q.who);
  for (const auto& id : mine == playerMatches_.end() ? none : mine->second) {
    // at() relies on playerMatches_ naming only matches that exist, which holds as long as a match
    // is unindexed before it is erased.
    const Match& m = matches_.at(id);
    // me is the asker's seat, 0 or 1, so 1 - me is the opponent's.
    int me = m.seats[0].playerID == q.who ? 0 : m.seats[1].playerID == q.who ? 1 : -1;
    if (me < 0 || m.removedBy.count(q.who)) continue;
    const Seat& other = m.seats[size_t(1 - me)];
    list.push_back({{"matchID", id},
                    {"status", m.status},
                    {"opponent", other.playerID.empty() ? std::string() : alias(other.playerID)},
                    {"myTurn", m.status != "ended" && m.current == me},
                    {"invited", m.seats[size_t(me)].status == "invited"}});
    bytes += list.back().dump().size() + 1;
    if (list.size() >= 1000 || bytes > kMaxFrameBytes / 2) break;
  }
  reply(q.out, q.who, q.rid, {{"matches", list}});
}

// Common gate of the ops on an existing match: the handlers can rely on m existing and on me being
// a valid seat. Whose turn it is, and whether the match has ended, they check themselves.
void HubCore::turnBased(const Req& q, const std::string& op) {
  if (!isText(q.f, "matchID", 64)) return fail(q.out, q.who, q.rid, "bad match");
  auto it = matches_.find(q.f["matchID"]);
  if (it == matches_.end()) return fail(q.out, q.who, q.rid, "no such match");
  Match& m = it->second;
  const int me = m.seats[0].playerID == q.who ? 0 : m.seats[1].playerID == q.who ? 1 : -1;
  if (me < 0) return fail(q.out, q.who, q.rid, "not a participant");
  using Op = void (HubCore::*)(const Req&, const std::string&, Match&, int);
  static const std::map<std::string, Op> ops = {
      {"tb.load", &HubCore::tbLoad},       {"tb.endTurn", &HubCore::tbEndTurn},
      {"tb.endMatch", &HubCore::tbEndMatch}, {"tb.decline", &HubCore::tbDecline},
      {"tb.remove", &HubCore::tbRemove},
  };
  auto o = ops.find(op);
  if (o == ops.end()) return fail(q.out, q.who, q.rid, "unknown op");
  // Copied because tbRemove() erases the match, and the key in the map would die with it.
  const std::string id = it->first;
  (this->*(o->second))(q, id, m, me);
}

// The change made to a match is written, or undone, before its answer.
void HubCore::commitMatch(const Req& q, const std::string& id, Match& m, const Match& before, json body) {
  // m already has the change, and before is the copy taken ahead of it. The index follows after
  // the write, so a failed write needs no index repair.
  if (!saved(q, [&](HubStore& s) { return s.put(HubStore::Table::Matches, id, rowText(matchRow(m))); },
             [&] { m = before; }))
    return;
  indexMatch(id, m);
  reply(q.out, q.who, q.rid, std::move(body));
}

// Mostly a read, but it writes once: when an invited player opens the match for the first time.
// The body is built after the seat is taken, so the reply shows "active" already.
void HubCore::tbLoad(const Req& q, const std::string& id, Match& m, int me) {
  const Match before = m;
  // An invited player who opens the match takes its seat.
  const bool seated = m.seats[size_t(me)].status == "invited";
  if (seated) m.seats[size_t(me)].status = "active";
  json parts = json::array();
  for (size_t i = 0; i < m.seats.size(); ++i) {
    json p = {{"index", int(i)}, {"status", m.seats[i].status}};
    if (!m.seats[i].playerID.empty()) p["playerID"] = m.seats[i].playerID;
    parts.push_back(p);
  }
  json body = {{"matchID", id}, {"status", m.status}, {"data", m.data}, {"participants", parts}};
  // If the write fails, the seat goes back to "invited" and the player gets the refusal instead of
  // the match.
  if (seated) return commitMatch(q, id, m, before, std::move(body));
  reply(q.out, q.who, q.rid, std::move(body));
}

void HubCore::tbEndTurn(const Req& q, const std::string& id, Match& m, int me) {
  const json& f = q.f;
  // Only the participant whose turn it is may pass it on.
  if (m.status == "ended" || m.current != me) return fail(q.out, q.who, q.rid, "not your turn");
  if (!isText(f, "data", kMaxMessageText) || !f.contains("next") || !f["next"].is_array() || f["next"].size() != 1 ||
      !f["next"][0].is_number_integer())
    return fail(q.out, q.who, q.rid, "bad turn");
  const int64_t next = f["next"][0].get<int64_t>();
  // With two seats the turn can only go to the other one. In a fresh auto-match that is the empty
  // seat 1, and passing the turn to it is what opens the match to other players.
  if (next != 1 - me) return fail(q.out, q.who, q.rid, "bad participant");
  const Match before = m;
  m.current = int(next);
  m.data = f["data"];
  // tbEndMatch() asks for this mark: a match cannot end before the other seat has it.
  m.seats[size_t(me)].played = true;
  commitMatch(q, id, m, before, json::object());
}

void HubCore::tbEndMatch(const Req& q, const std::string& id, Match& m, int me) {
  const json& f = q.f;
  if (m.status == "ended" || m.current != me) return fail(q.out, q.who, q.rid, "not your turn");
  if (!isText(f, "data", kMaxMessageText)) return fail(q.out, q.who, q.rid, "bad data");
  // A match ends only when the other seat has taken its turn, and by a
  // player who has taken its seat.
  const Seat& other = m.seats[size_t(1 - me)];
  if (m.seats[size_t(me)].status != "active" || other.playerID.empty() || !other.played || other.status != "active")
    return fail(q.out, q.who, q.rid, "the other player has not played");
  // "outcome" maps a seat, "0" or "1", to a word of at most 32 bytes, the most readMatch() accepts
  // on loading. All of it is checked before the match changes; a seat left out keeps the outcome
  // it had.
  if (f.contains("outcome")) {
    if (!f["outcome"].is_object() || f["outcome"].size() > 2) return fail(q.out, q.who, q.rid, "bad outcome");
    for (const auto& [k, v] : f["outcome"].items())
      if ((k != "0" && k != "1") || !v.is_string() || v.get_ref<const std::string&>().size() > 32)
        return fail(q.out, q.who, q.rid, "bad outcome");
  }
  const Match before = m;
  m.status = "ended";
  m.data = f["data"];
  m.seats[size_t(me)].played = true;
  if (f.contains("outcome"))
    for (const auto& [k, v] : f["outcome"].items()) m.seats[k == "0" ? 0 : 1].outcome = v;
  // Both seats are "active" by the check above, so both become "done".
  for (auto& s : m.seats)
    if (s.status == "active") s.status = "done";
  commitMatch(q, id, m, before, json::object());
}

// Declining ends the match for both, whoever's turn it was. It then no longer counts in the
// inviter's open matches.
void HubCore::tbDecline(const Req& q, const std::string& id, Match& m, int me) {
  if (m.seats[size_t(me)].status != "invited") return fail(q.out, q.who, q.rid, "not invited");
  const Match before = m;
  m.seats[size_t(me)].status = "declined";
  m.status = "ended";
  commitMatch(q, id, m, before, json::object());
}

void HubCore::tbRemove(const Req& q, const std::string& id, Match& m, int) {
  if (m.removedBy.count(q.who)) return fail(q.out, q.who, q.rid, "already removed");
  const Match before = m;
  // A removal takes the match off this player's list only.
  m.removedBy.insert(q.who);
  // Empty seats do not hold a match back: the maker of an auto-match that nobody joined deletes it
  // with its own removal.
  bool all = true;
  for (const auto& s : m.seats)
    if (!s.playerID.empty() && !m.removedBy.count(s.playerID)) all = false;
  if (!all) return commitMatch(q, id, m, before, json::object());
  // m refers into matches_, so the index has to be cleared before the erase; after it m must not
  // be used. The undo step puts back the copy taken before the removal was noted, so the match
  // also returns to the player's list.
  unindexMatch(id, m);
  matches_.erase(id);
  if (!saved(q, [&](HubStore& s) { return s.erase(HubStore::Table::Matches, id); },
             [&] {
               matches_[id] = before;
               indexMatch(id, before);
             }))
    return;
  reply(q.out, q.who, q.rid, json::object());
}

// ========================================================= frame checks

namespace {

// An empty seat has no "playerID" in the "tb.load" reply, so the field is optional, but it must be
// a short text when present.
bool validParticipants(const json& j) {
  if (!j.is_array() || j.size() > 8) return false;
  for (const auto& p : j) {
    if (!p.is_object() || !isWhole(p, "index") || !isText(p, "status", 32)) return false;
    if (p.contains("playerID") && !isText(p, "playerID", 64)) return false;
  }
  return true;
}

// The limit of 1000 entries agrees with the cut that listBoards() and tbList() make on the hub's
// side.
bool listOf(const json& j, const char* k, const std::function<bool(const json&)>& ok) {
  if (!j.contains(k) || !j[k].is_array() || j[k].size() > 1000) return false;
  return std::all_of(j[k].begin(), j[k].end(), ok);
}

}  // namespace

// op is the one the client asked with, taken from waiting_, not from the reply. What passes here
// is handed to listeners, so a field they read without testing needs its check here.
bool validReply(const std::string& op, const json& r) {
  if (!r.is_object()) return false;
  if (!r.contains("ok") || !r["ok"].is_boolean()) return false;
  // A refusal needs none of the op's own fields.
  if (!r["ok"].get<bool>()) return !r.contains("error") || isText(r, "error", 512);
  if (op == "hello")
    return isText(r, "playerID", 64) && isText(r, "alias", 64) && (!r.contains("hub") || isText(r, "hub", 64));
  if (op == "players")
    return listOf(r, "players", [](const json& p) {
      return p.is_object() && isText(p, "playerID", 64) && isText(p, "alias", 64);
    });
  if (op == "createRoom" || op == "joinRoom") return isText(r, "roomID", 64);
  if (op == "waitRoom") return isText(r, "phase", 16) && isText(r, "roomID", 64) && isIdList(r, "playerIDs");
  if (op == "invitations")
    return listOf(r, "invitations", [](const json& i) {
      return i.is_object() && isText(i, "roomID", 64) && isText(i, "from", 64) && isText(i, "alias", 64);
    });
  if (op == "tb.create") return isText(r, "matchID", 64) && isText(r, "status", 32);
  if (op == "tb.list")
    return listOf(r, "matches", [](const json& m) {
      return m.is_object() && isText(m, "matchID", 64) && isText(m, "status", 32) && isText(m, "opponent", 64) &&
             m.contains("myTurn") && m["myTurn"].is_boolean();
    });
  if (op == "tb.load")
    return isText(r, "matchID", 64) && isText(r, "status", 32) && isText(r, "data", kMaxMessageText) &&
           r.contains("participants") && validParticipants(r["participants"]);
  if (op == "boards")
    return listOf(r, "scores", [](const json& s) {
      return s.is_object() && isText(s, "board", 128) && isText(s, "alias", 64) && isWhole(s, "value");
    });
  if (op == "achievements")
    return listOf(r, "ids", [](const json& s) { return s.is_string() && s.get_ref<const std::string&>().size() <= 128; });
  return true;  // replies that carry nothing the client reads
}

// An event name not listed here is refused, so a new kind needs its checks in this function and
// its listener in NetClient::receive().
bool validEvent(const json& e) {
  if (!e.is_object() || !isText(e, "ev", 16)) return false;
  const std::string ev = e["ev"];
  if (ev == "message") return isText(e, "roomID", 64) && isText(e, "from", 64) && isText(e, "text", kMaxMessageText);
  if (ev == "room") return isText(e, "type", 32) && isText(e, "roomID", 64) && isText(e, "playerID", 64);
  if (ev == "invitation") return isText(e, "roomID", 64) && isText(e, "from", 64) && isText(e, "alias", 64);
  return false;
}

// ============================================================== NetClient

NetClient::NetClient(Runtime& rt, std::shared_ptr<HubLink> link, std::string playerID, std::string alias,
                     std::string secret)
    : rt_(rt), link_(std::move(link)), id_(std::move(playerID)), alias_(std::move(alias)),
      secret_(secret.empty() ? randomHex(16) : std::move(secret)), alive_(std::make_shared<bool>(true)) {
  // alive_ lives as long as the client. Callbacks that may run later hold a weak pointer to it and
  // check it before they touch this, since the link and the runtime can outlive the client.
  std::weak_ptr<bool> alive = alive_;
  link_->onLine = [this, alive](const std::string& line) {
    if (!alive.expired()) receive(line);
  };
  link_->onDown = [this, alive] {
    if (!alive.expired()) linkDown();
  };
  link_->onUp = [this, alive] {
    if (!alive.expired()) linkUp();
  };
  // The link's thread hands its lines over; nothing polls on a timer.
  std::weak_ptr<HubLink> weakLink = link_;
  Runtime* r = &rt_;
  // Called from the link's thread, so it touches nothing of the client and only posts to the
  // runtime, where poll() then runs. The link is held weakly: a strong pointer in its own callback
  // would keep it alive for good.
  link_->wakeClient = [r, weakLink, alive] {
    r->postFromThread([weakLink, alive] {
      auto l = weakLink.lock();
      if (l && !alive.expired()) l->poll();
    });
  };
  // Started last, when every callback is in place.
  link_->start();
}

NetClient::~NetClient() {
  // Waking is stopped before the callbacks are cleared, because wakeClient is called from another
  // thread. The callbacks are emptied because others may still hold the link, as LocalHub does in
  // links_.
  link_->stopWaking();
  link_->close();
  link_->onLine = nullptr;
  link_->onDown = nullptr;
  link_->onUp = nullptr;
  link_->wakeClient = nullptr;
}

// The listener runs in a later step of the runtime, not inside the call that caused the event, so
// it may call back into the client freely. Events still pending when the client is destroyed are
// not delivered.
void NetClient::deliver(const ServiceListener& l, ServiceEvent e) {
  if (!l) return;
  std::weak_ptr<bool> alive = alive_;
  rt_.after(0, [l, e = std::move(e), alive] {
    if (!alive.expired()) l(e);
  });
}

// For frames without a rid: no reply comes back, and a failed send is not reported.
void NetClient::sendFrame(json f) { link_->send(f.dump()); }

// Both are tested, because the link may be down before linkDown() has cleared signedIn_:
// LocalHub::Link reports a loss one step late.
bool NetClient::connected() const { return signedIn_ && link_->up(); }

// The status listener hears changes only, and gets the value of that change even if the state has
// moved on by the time it runs.
void NetClient::setSignedIn(bool on) {
  if (signedIn_ == on) return;
  signedIn_ = on;
  if (statusListener_) {
    auto l = statusListener_;
    std::weak_ptr<bool> alive = alive_;
    rt_.after(0, [l, on, alive] {
      if (!alive.expired()) l(on);
    });
  }
}

void NetClient::sendHello(ServiceListener l) {
  // One sign-in at a time: a second asker hears the answer of the one sent.
  if (hello_) {
    hello_->listeners.push_back(std::move(l));
    return;
  }
  auto mine = std::make_shared<HelloInFlight>();
  mine->listeners.push_back(std::move(l));
  hello_ = mine;
  auto done = [this, mine](const ServiceEvent& e) {
    // linkDown() may have dropped this hello and a newer one may be under way; the comparison
    // keeps the late answer from clearing the newer one.
    if (hello_ == mine) hello_.reset();
    if (mine->timer) rt_.timers().cancel(mine->timer);
    mine->timer = 0;
    ServiceEvent out = e;
    out.name = "login";
    if (!e.isError) {
      hubID_ = text(e.data, "hub");
      // Remembered past a loss of the link: linkUp() signs in again on the strength of it, until
      // logout() takes it back.
      wantSignIn_ = true;
      out.data = localPlayer();
    } else if (e.errorMessage != kUnreachable && refusedListener_) {
      refusedListener_(e.errorMessage);
    }
    setSignedIn(!e.isError);
    for (auto& w : mine->listeners)
      if (w) w(out);
  };
  // Read before request(), which takes this same number for the hello and moves the counter on.
  const int64_t rid = nextRid_;
  request("hello", {{"id", id_}, {"alias", alias_}, {"secret", secret_}}, done);
  if (!waiting_.count(rid)) return;  // refused at once; the answer is on its way
  // A hub that takes the link and never answers: give up on the link.
  std::weak_ptr<bool> alive = alive_;
  std::weak_ptr<HelloInFlight> weakMine = mine;
  mine->timer = rt_.after(kHelloTimeoutMs, [this, alive, weakMine, rid] {
    if (alive.expired()) return;
    if (auto m = weakMine.lock()) m->timer = 0;  // this one has run
    // No entry means that the answer or the loss of the link came first. Taking the entry out ends
    // the hello here, so a reply that still arrives is counted as dropped.
    auto it = waiting_.find(rid);
    if (it == waiting_.end()) return;
    auto l = std::move(it->second.second);
    waiting_.erase(it);
    rt_.log().line("game network: the hub did not answer the sign-in; connecting again");
    ServiceEvent e;
    e.name = "hello";
    e.isError = true;
    e.errorMessage = kUnreachable;
    // The listener runs before the drop: it is the done step above, which clears hello_, so that
    // the next link can start a new sign-in.
    if (l) l(e);
    link_->drop();
  });
}

// Three cases: already signed in, answered from what is known; link up, a hello is sent; link
// still down, the listener waits for linkUp() or for the timer.
void NetClient::login(ServiceListener l) {
  if (signedIn_ && link_->up()) {
    ServiceEvent e;
    e.name = "login";
    e.data = localPlayer();
    deliver(l, std::move(e));
    return;
  }
  if (link_->up()) return sendHello(std::move(l));
  // The link is still coming up: the sign-in waits for it, a while.
  loginWaiting_.push_back(std::move(l));
  // One timer serves all who wait, so a later asker gets what is left of the first one's time.
  if (loginTimer_) return;
  std::weak_ptr<bool> alive = alive_;
  loginTimer_ = rt_.after(kLoginWaitMs, [this, alive] {
    if (alive.expired()) return;
    loginTimer_ = 0;
    if (loginWaiting_.empty()) return;
    // The list is moved out before the calls, since a listener may call login() again and add to
    // it.
    auto waiting = std::move(loginWaiting_);
    loginWaiting_.clear();
    for (auto& w : waiting) {
      ServiceEvent e;
      e.name = "login";
      e.isError = true;
      e.errorMessage = kUnreachable;
      if (w) w(e);
    }
  });
}

// Clearing wantSignIn_ keeps linkUp() from signing in again. Logins still waiting for the link are
// dropped without an answer. "bye" carries no rid, so the client counts as signed out at once.
void NetClient::logout() {
  wantSignIn_ = false;
  loginWaiting_.clear();
  if (signedIn_) sendFrame({{"op", "bye"}});
  setSignedIn(false);
}

void NetClient::linkUp() {
  // Nothing is left to time out: an idle game keeps no timer for it.
  if (loginTimer_) rt_.timers().cancel(loginTimer_);
  loginTimer_ = 0;
  // All waiting logins share a single hello and hear the same answer.
  if (!loginWaiting_.empty()) {
    auto waiting = std::move(loginWaiting_);
    loginWaiting_.clear();
    sendHello([waiting](const ServiceEvent& e) {
      for (auto& w : waiting)
        if (w) w(e);
    });
    return;
  }
  // Back after a loss: the player stays signed in.
  if (wantSignIn_ && !signedIn_) sendHello(nullptr);
}

// Each request ends in one answer to its listener: the reply, or an error for a failed send, a bad
// reply or a lost link. Even an immediate error goes through deliver(), so the listener does not
// run before request() returns.
void NetClient::request(const std::string& op, json params, ServiceListener l) {
  if (!params.is_object()) params = json::object();
  const int64_t rid = nextRid_++;
  params["op"] = op;
  params["rid"] = rid;
  // Everything but the sign-in waits for it.
  const bool allowed = op == "hello" || signedIn_;
  if (!allowed || !link_->send(params.dump())) {
    ServiceEvent e;
    e.name = op;
    e.isError = true;
    e.errorMessage = allowed ? kUnreachable : "Not signed in.";
    deliver(l, std::move(e));
    return;
  }
  // Entered after the send, so a link must not call onLine from inside send(): the reply would
  // find no entry and be dropped. LocalHub keeps to this by landing every line through the
  // runtime.
  waiting_[rid] = {op, std::move(l)};
}

// Sent without a rid, so the hub's refusal, for instance after the room has closed, goes unheard.
void NetClient::sendMessage(const std::string& roomID, const std::vector<std::string>& to,
                            const std::string& text) {
  if (!signedIn_) return;
  sendFrame({{"op", "msg"}, {"roomID", roomID}, {"to", to}, {"text", text}});
}

void NetClient::leaveRoom(const std::string& roomID) {
  if (!signedIn_ || roomID.empty()) return;
  sendFrame({{"op", "leaveRoom"}, {"roomID", roomID}});
}

// Each line is either a reply, known by "re", or an event. Lines that are neither are counted in
// dropped_ and change nothing else.
void NetClient::receive(const std::string& line) {
  json f = parseFrame(line);
  if (f.is_null()) {
    ++dropped_;
    return;
  }
  if (f.contains("re")) {
    if (!isWhole(f, "re")) {
      ++dropped_;
      return;
    }
    auto it = waiting_.find(f["re"].get<int64_t>());
    // The request was answered already or given up, such as a hello that timed out.
    if (it == waiting_.end()) {
      ++dropped_;
      return;
    }
    if (!validReply(it->second.first, f)) {
      // A reply that fails its checks still ends the request, as an error.
      ++dropped_;
      f = json{{"ok", false}, {"error", "bad reply"}};
    }
    // The entry leaves waiting_ before the delivery, so a second reply with the same number finds
    // nothing.
    auto [op, l] = std::move(it->second);
    waiting_.erase(it);
    ServiceEvent e;
    e.name = op;
    e.isError = !f["ok"].get<bool>();
    if (e.isError) e.errorMessage = text(f, "error");
    // These two serve the protocol; listeners get the fields of the op alone.
    f.erase("re");
    f.erase("ok");
    e.data = f;
    // The answer to "waitRoom" has its "phase", for example "start", as the event's type.
    if (e.data.contains("phase")) e.type = text(e.data, "phase");
    deliver(l, std::move(e));
    return;
  }
  if (!validEvent(f)) {
    ++dropped_;
    return;
  }
  ServiceEvent e;
  e.name = f["ev"];
  e.type = text(f, "type");
  e.data = f;
  if (e.name == "message") deliver(messageListener_, std::move(e));
  else if (e.name == "room") deliver(roomListener_, std::move(e));
  else deliver(invitationListener_, std::move(e));
}

void NetClient::linkDown() {
  // Read before setSignedIn(false) changes it; it decides whether the room listener hears of the
  // loss.
  const bool was = signedIn_;
  // The hello in flight, if any, fails with what waits below; a sign-in
  // after this is a new one.
  hello_.reset();
  setSignedIn(false);
  // Every open request ends here with an error. The hub drops its side of the link as well, so no
  // reply to these numbers would come over a new one.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& [rid, w] : waiting) {
    ServiceEvent e;
    e.name = w.first;
    e.isError = true;
    e.errorMessage = kUnreachable;
    deliver(w.second, std::move(e));
  }
  // A client that was not signed in could be in no room, so it gets no such event.
  if (was) {
    ServiceEvent e;
    e.name = "room";
    e.type = "disconnected";
    e.data = {{"roomID", ""}, {"playerID", id_}};
    deliver(roomListener_, std::move(e));
  }
}

// =============================================================== LocalHub

class LocalHub::Link : public HubLink {
 public:
  // A link within the process: send() runs the hub inside the call, while everything the hub sends
  // back comes through land() in a later step.
  Link(LocalHub& hub, Runtime& rt) : hub_(hub), rt_(rt) {}
  bool send(const std::string& line) override {
    if (!up_) return false;
    hub_.fromClient(*this, line);
    return true;
  }
  bool up() const override { return up_; }
  // The client's way out. up_ goes false first, so the hub finds this link down when it sends the
  // others their events; a second call does nothing.
  void close() override {
    if (!up_) return;
    up_ = false;
    hub_.closed(*this);
  }
  // up_ is tested again on arrival, so a line still on its way when the link goes down is lost.
  void land(const std::string& line, int64_t delay) {
    std::weak_ptr<bool> alive = alive_;
    rt_.after(delay, [this, line, alive] {
      if (!alive.expired() && up_ && onLine) onLine(line);
    });
  }
  // Loss seen from the hub's side: the client is told, one step later. The hub is not told here;
  // LocalHub::disconnect() does that.
  void down() {
    up_ = false;
    if (onDown) {
      std::weak_ptr<bool> alive = alive_;
      rt_.after(0, [this, alive] {
        if (!alive.expired() && onDown) onDown();
      });
    }
  }
  std::string who;
  bool up_ = true;
  HubCore::LinkState state;

 private:
  LocalHub& hub_;
  Runtime& rt_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// links_ keeps a share of the link, so it outlives its client. Without a secret one is made from
// the player's id, so the same player can connect again and match the hash the hub has bound.
std::shared_ptr<NetClient> LocalHub::connect(Runtime& rt, const std::string& playerID,
                                             const std::string& alias, const std::string& secret) {
  auto link = std::make_shared<Link>(*this, rt);
  links_.push_back(link);
  return std::make_shared<NetClient>(rt, link, playerID, alias,
                                     secret.empty() ? "local-secret-of-" + playerID : secret);
}

// Counts frames as they came in, including those the hub refused.
size_t LocalHub::countOp(const std::string& op) const {
  return size_t(std::count_if(log_.begin(), log_.end(), [&](const auto& e) { return e.second.value("op", "") == op; }));
}

void LocalHub::fromClient(Link& l, const std::string& line) {
  json f = parseFrame(line);
  if (f.is_null()) return;
  // Logged with the id the link had before the frame was handled, so a hello is logged under "".
  log_.emplace_back(l.who, f);
  HubCore::Out out;
  const std::string op = f.value("op", "");
  // A failure ordered for an op is used once and then forgotten. It applies to signed-in links, so
  // a hello passes through, and the hub does not see the refused frame.
  if (fail_.count(op) && !l.who.empty()) {
    fail_.erase(op);
    if (isWhole(f, "rid")) out.emplace_back(l.who, json{{"re", f["rid"]}, {"ok", false}, {"error", "refused"}});
  } else {
    std::string who = l.who;
    core_.handle(who, f, out, &l.state);
    l.who = who;  // the hub refuses a second live link, so ids stay unique
  }
  // who has been taken over above, so replies to a fresh sign-in find the link by its id; "" means
  // this link itself.
  for (auto& [to, frame] : out) toClient(to.empty() ? &l : nullptr, to, frame);
}

void LocalHub::closed(Link& l) {
  if (l.who.empty()) return;
  // Copied and cleared before the hub is told, so this link no longer counts as the player's.
  const std::string who = l.who;
  l.who.clear();
  HubCore::Out out;
  core_.disconnected(who, out);
  for (auto& [to, frame] : out) toClient(nullptr, to, frame);
}

// Sends a frame to the given link, or else to the player's live one; a frame for a player without
// a link is dropped. The faults below touch "message" events alone, so replies and room events get
// through whatever is set.
void LocalHub::toClient(Link* direct, const std::string& player, const json& frame) {
  Link* target = direct;
  if (!target)
    for (auto& l : links_)
      if (l->up_ && l->who == player) target = l.get();
  if (!target) return;
  const std::string line = frame.dump();
  if (frame.value("ev", "") == "message") {
    // The order is fixed: drop first, then hold back, then double. A dropped message neither
    // triggers the reordering nor frees a held one.
    if (drop_ > 0) {
      --drop_;
      return;
    }
    // One message is held until the next goes out: with A held, B is landed first and A after it.
    // If no further message follows, A stays held.
    if (reorder_) {
      reorder_ = false;
      held_ = std::make_shared<std::pair<Link*, std::string>>(target, line);
      return;
    }
    int copies = 1;
    if (dup_ > 0) {
      --dup_;
      copies = 2;
    }
    for (int i = 0; i < copies; ++i) target->land(line, latencyMs);
    if (held_) {
      auto h = std::move(held_);
      held_.reset();
      h->first->land(h->second, latencyMs);
    }
    return;
  }
  target->land(line, latencyMs);
}

void LocalHub::disconnect(const std::string& playerID) {
  HubCore::Out out;
  // The links go down first, so nothing sent from here on reaches them. Their who is cleared after
  // the hub has made the player leave its rooms, and the events for the others go out last.
  for (auto& l : links_)
    if (l->up_ && l->who == playerID) l->down();
  core_.disconnected(playerID, out);
  for (auto& l : links_)
    if (l->who == playerID) l->who.clear();
  for (auto& [to, frame] : out) toClient(nullptr, to, frame);
}

// The line reaches the client as it is, past the hub and past the message faults, and so meets the
// checks in NetClient::receive() directly.
void LocalHub::injectRaw(const std::string& playerID, const std::string& line) {
  for (auto& l : links_)
    if (l->up_ && l->who == playerID) l->land(line, latencyMs);
}

}  // namespace rt
