#include "platform/standins/game_network.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/runtime.h"
#include "platform/core/storage.h"

namespace rt {

using json = nlohmann::json;

namespace {

bool isText(const json& j, const char* k, size_t maxLen = 256) {
  return j.contains(k) && j[k].is_string() && j[k].get_ref<const std::string&>().size() <= maxLen;
}
bool isWhole(const json& j, const char* k) {
  return j.contains(k) && (j[k].is_number_integer() || j[k].is_number_unsigned());
}
bool isIdList(const json& j, const char* k) {
  if (!j.contains(k) || !j[k].is_array() || j[k].size() > 8) return false;
  for (const auto& v : j[k])
    if (!v.is_string() || v.get_ref<const std::string&>().size() > 256) return false;
  return true;
}
std::string text(const json& j, const char* k) {
  return isText(j, k, kMaxFrameBytes) ? j[k].get<std::string>() : std::string();
}

}  // namespace

json parseFrame(const std::string& line) {
  if (line.size() > kMaxFrameBytes) return nullptr;
  json j = json::parse(line, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return nullptr;
  return j;
}

// =============================================================== HubCore

HubCore::HubCore(std::string matchFile) : matchFile_(std::move(matchFile)) { loadMatches(); }

void HubCore::reply(Out& out, const std::string& to, int64_t rid, json body) {
  if (rid < 0) return;
  body["re"] = rid;
  body["ok"] = true;
  out.emplace_back(to, std::move(body));
}

void HubCore::fail(Out& out, const std::string& to, int64_t rid, const std::string& why) {
  if (rid < 0) return;
  out.emplace_back(to, json{{"re", rid}, {"ok", false}, {"error", why}});
}

std::string HubCore::alias(const std::string& id) const {
  auto it = players_.find(id);
  return it == players_.end() ? std::string() : it->second.first;
}

void HubCore::checkStart(const std::string& roomID, Out& out) {
  auto it = rooms_.find(roomID);
  if (it == rooms_.end() || it->second.members.size() < 2) return;
  Room& r = it->second;
  for (auto& [who, rid] : r.waiters) {
    json others = json::array();
    for (const auto& m : r.members)
      if (m != who) others.push_back(m);
    reply(out, who, rid, {{"phase", "start"}, {"roomID", roomID}, {"playerIDs", others}});
  }
  r.waiters.clear();
}

void HubCore::leave(const std::string& who, const std::string& roomID, Out& out) {
  auto it = rooms_.find(roomID);
  if (it == rooms_.end()) return;
  Room& r = it->second;
  auto m = std::find(r.members.begin(), r.members.end(), who);
  if (m == r.members.end()) return;
  r.members.erase(m);
  r.waiters.erase(std::remove_if(r.waiters.begin(), r.waiters.end(),
                                 [&](const auto& w) { return w.first == who; }),
                  r.waiters.end());
  for (const auto& o : r.members)
    out.emplace_back(o, json{{"ev", "room"}, {"type", "peerLeft"}, {"roomID", roomID}, {"playerID", who}});
  if (r.members.empty()) {
    autoQueue_.erase(std::remove(autoQueue_.begin(), autoQueue_.end(), roomID), autoQueue_.end());
    rooms_.erase(it);
  }
}

void HubCore::disconnected(const std::string& who, Out& out) {
  if (who.empty()) return;
  auto p = players_.find(who);
  if (p != players_.end()) p->second.second = false;
  std::vector<std::string> held;
  for (const auto& [id, r] : rooms_)
    if (std::find(r.members.begin(), r.members.end(), who) != r.members.end()) held.push_back(id);
  for (const auto& id : held) leave(who, id, out);
}

json HubCore::matchesJson() const {
  json ms = json::object();
  for (const auto& [id, m] : matches_) {
    json seats = json::array();
    for (const auto& s : m.seats)
      seats.push_back({{"playerID", s.playerID}, {"status", s.status}, {"outcome", s.outcome}});
    ms[id] = {{"seats", seats},           {"current", m.current}, {"status", m.status},
              {"data", m.data},           {"auto", m.autoMatch},
              {"removedBy", json(std::vector<std::string>(m.removedBy.begin(), m.removedBy.end()))}};
  }
  json aliases = json::object();
  for (const auto& [id, p] : players_) aliases[id] = p.first;
  return {{"nextMatch", nextMatch_}, {"matches", ms}, {"aliases", aliases}};
}

void HubCore::saveMatches() const {
  if (matchFile_.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(matchFile_).parent_path(), ec);
  const std::string tmp = matchFile_ + ".tmp";
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    if (!o) return;
    o << matchesJson().dump();
    if (!o) return;
  }
  std::filesystem::rename(tmp, matchFile_, ec);
}

void HubCore::loadMatches() {
  if (matchFile_.empty()) return;
  std::ifstream in(matchFile_, std::ios::binary);
  if (!in) return;
  std::stringstream ss;
  ss << in.rdbuf();
  json j = json::parse(ss.str(), nullptr, false);
  // A damaged file is set aside rather than overwritten.
  auto setAside = [&] {
    std::error_code ec;
    std::filesystem::rename(matchFile_, matchFile_ + ".bad", ec);
    matches_.clear();
  };
  if (!j.is_object() || !isWhole(j, "nextMatch") || !j.contains("matches") || !j["matches"].is_object())
    return setAside();
  nextMatch_ = std::max<int64_t>(1, j["nextMatch"].get<int64_t>());
  for (const auto& [id, mj] : j["matches"].items()) {
    if (!mj.is_object() || !mj.contains("seats") || !mj["seats"].is_array() || mj["seats"].size() != 2 ||
        !isWhole(mj, "current") || !isText(mj, "status") || !isText(mj, "data", kMaxFrameBytes))
      return setAside();
    Match m;
    for (const auto& s : mj["seats"]) {
      if (!s.is_object() || !isText(s, "playerID") || !isText(s, "status")) return setAside();
      m.seats.push_back({s["playerID"], s["status"], text(s, "outcome")});
    }
    m.current = std::clamp<int>(mj["current"].get<int>(), 0, 1);
    m.status = mj["status"];
    m.data = mj["data"];
    m.autoMatch = mj.value("auto", false);
    if (mj.contains("removedBy") && mj["removedBy"].is_array())
      for (const auto& r : mj["removedBy"])
        if (r.is_string()) m.removedBy.insert(r.get<std::string>());
    matches_[id] = std::move(m);
  }
  if (j.contains("aliases") && j["aliases"].is_object())
    for (const auto& [id, a] : j["aliases"].items())
      if (a.is_string()) players_[id] = {a.get<std::string>(), false};
}

void HubCore::handle(std::string& who, const json& f, Out& out) {
  if (!f.is_object() || !isText(f, "op", 32)) return;
  const std::string op = f["op"];
  const int64_t rid = isWhole(f, "rid") ? f["rid"].get<int64_t>() : -1;

  if (op == "hello") {
    if (!isText(f, "id", 64) || !isText(f, "alias", 64) || f["id"].get_ref<const std::string&>().empty())
      return fail(out, who, rid, "bad hello");
    if (!who.empty() && who != f["id"]) disconnected(who, out);
    who = f["id"];
    players_[who] = {f["alias"], true};
    return reply(out, who, rid, {{"playerID", who}, {"alias", f["alias"]}});
  }
  if (who.empty()) return;  // nothing before a hello
  if (op == "bye") {
    disconnected(who, out);
    return reply(out, who, rid, json::object());
  }

  // ---- players and real-time rooms
  if (op == "players") {
    json list = json::array();
    for (const auto& [id, p] : players_)
      if (id != who) list.push_back({{"playerID", id}, {"alias", p.first}, {"online", p.second}});
    return reply(out, who, rid, {{"players", list}});
  }
  if (op == "createRoom") {
    const bool inviting = isIdList(f, "invite") && !f["invite"].empty();
    if (inviting) {
      const std::string to = f["invite"][0];
      if (!players_.count(to) || to == who) return fail(out, who, rid, "unknown player");
      const std::string id = "R" + std::to_string(nextRoom_++);
      Room& r = rooms_[id];
      r.members = {who};
      r.invited = {to};
      out.emplace_back(to, json{{"ev", "invitation"}, {"roomID", id}, {"from", who}, {"alias", alias(who)}});
      return reply(out, who, rid, {{"roomID", id}, {"type", "createRoom"}});
    }
    // Auto-match: the first room waiting for a player, or a new one in the queue.
    for (auto q = autoQueue_.begin(); q != autoQueue_.end(); ++q) {
      auto it = rooms_.find(*q);
      if (it == rooms_.end() || it->second.members.size() != 1 || it->second.members[0] == who) continue;
      const std::string id = *q;
      autoQueue_.erase(q);
      it->second.members.push_back(who);
      reply(out, who, rid, {{"roomID", id}, {"type", "createRoom"}});
      checkStart(id, out);
      return;
    }
    const std::string id = "R" + std::to_string(nextRoom_++);
    rooms_[id].members = {who};
    rooms_[id].autoMatch = true;
    autoQueue_.push_back(id);
    return reply(out, who, rid, {{"roomID", id}, {"type", "createRoom"}});
  }
  if (op == "invitations") {
    json list = json::array();
    for (const auto& [id, r] : rooms_)
      if (r.invited.count(who) && !r.members.empty())
        list.push_back({{"roomID", id}, {"from", r.members[0]}, {"alias", alias(r.members[0])}});
    return reply(out, who, rid, {{"invitations", list}});
  }
  if (op == "joinRoom") {
    if (!isText(f, "roomID", 64)) return fail(out, who, rid, "bad room");
    const std::string id = f["roomID"];
    auto it = rooms_.find(id);
    if (it == rooms_.end() || !it->second.invited.count(who)) return fail(out, who, rid, "no such invitation");
    it->second.invited.erase(who);
    it->second.members.push_back(who);
    reply(out, who, rid, {{"roomID", id}, {"type", "joinRoom"}});
    checkStart(id, out);
    return;
  }
  if (op == "waitRoom") {
    if (!isText(f, "roomID", 64)) return fail(out, who, rid, "bad room");
    auto it = rooms_.find(f["roomID"]);
    if (it == rooms_.end() ||
        std::find(it->second.members.begin(), it->second.members.end(), who) == it->second.members.end())
      return fail(out, who, rid, "not in the room");
    it->second.waiters.emplace_back(who, rid);
    checkStart(it->first, out);
    return;
  }
  if (op == "leaveRoom") {
    if (isText(f, "roomID", 64)) leave(who, f["roomID"], out);
    return reply(out, who, rid, json::object());
  }
  if (op == "msg") {
    if (!isText(f, "roomID", 64) || !isIdList(f, "to") || !isText(f, "text", kMaxMessageText)) return;
    auto it = rooms_.find(f["roomID"]);
    if (it == rooms_.end()) return;
    const auto& mem = it->second.members;
    if (std::find(mem.begin(), mem.end(), who) == mem.end()) return;
    for (const auto& t : f["to"]) {
      const std::string to = t;
      if (to != who && std::find(mem.begin(), mem.end(), to) != mem.end())
        out.emplace_back(to, json{{"ev", "message"}, {"roomID", it->first}, {"from", who}, {"text", f["text"]}});
    }
    return;
  }

  // ---- turn-based matches
  if (op.rfind("tb.", 0) == 0) {
    if (op == "tb.create") {
      const bool inviting = isText(f, "invite", 64) && !f["invite"].get_ref<const std::string&>().empty();
      if (inviting) {
        const std::string to = f["invite"];
        if (!players_.count(to) || to == who) return fail(out, who, rid, "unknown player");
        const std::string id = "M" + std::to_string(nextMatch_++);
        Match& m = matches_[id];
        m.seats = {{who, "active", ""}, {to, "invited", ""}};
        m.status = "open";
        saveMatches();
        return reply(out, who, rid, {{"matchID", id}, {"status", m.status}});
      }
      // Auto-match: a seat left open by another player who has played a turn.
      for (auto& [id, m] : matches_) {
        if (!m.autoMatch || m.status == "ended" || m.current != 1 || !m.seats[1].playerID.empty() ||
            m.seats[0].playerID == who)
          continue;
        m.seats[1] = {who, "active", ""};
        m.status = "open";
        saveMatches();
        return reply(out, who, rid, {{"matchID", id}, {"status", m.status}});
      }
      const std::string id = "M" + std::to_string(nextMatch_++);
      Match& m = matches_[id];
      m.seats = {{who, "active", ""}, {"", "matching", ""}};
      m.status = "matching";
      m.autoMatch = true;
      saveMatches();
      return reply(out, who, rid, {{"matchID", id}, {"status", m.status}});
    }
    if (op == "tb.list") {
      json list = json::array();
      for (const auto& [id, m] : matches_) {
        int me = m.seats[0].playerID == who ? 0 : m.seats[1].playerID == who ? 1 : -1;
        if (me < 0 || m.removedBy.count(who)) continue;
        const Seat& op2 = m.seats[size_t(1 - me)];
        list.push_back({{"matchID", id},
                        {"status", m.status},
                        {"opponent", op2.playerID.empty() ? std::string() : alias(op2.playerID)},
                        {"myTurn", m.status != "ended" && m.current == me},
                        {"invited", m.seats[size_t(me)].status == "invited"}});
      }
      return reply(out, who, rid, {{"matches", list}});
    }
    if (!isText(f, "matchID", 64)) return fail(out, who, rid, "bad match");
    auto it = matches_.find(f["matchID"]);
    if (it == matches_.end()) return fail(out, who, rid, "no such match");
    Match& m = it->second;
    const int me = m.seats[0].playerID == who ? 0 : m.seats[1].playerID == who ? 1 : -1;
    if (me < 0) return fail(out, who, rid, "not a participant");
    const bool myTurn = m.status != "ended" && m.current == me;

    if (op == "tb.load") {
      if (m.seats[size_t(me)].status == "invited") {
        m.seats[size_t(me)].status = "active";
        saveMatches();
      }
      json parts = json::array();
      for (size_t i = 0; i < m.seats.size(); ++i) {
        json p = {{"index", int(i)}, {"status", m.seats[i].status}};
        if (!m.seats[i].playerID.empty()) p["playerID"] = m.seats[i].playerID;
        parts.push_back(p);
      }
      return reply(out, who, rid, {{"matchID", it->first}, {"status", m.status}, {"data", m.data}, {"participants", parts}});
    }
    if (op == "tb.endTurn") {
      // Only the participant whose turn it is may pass it on.
      if (!myTurn) return fail(out, who, rid, "not your turn");
      if (!isText(f, "data", kMaxMessageText) || !f.contains("next") || !f["next"].is_array() ||
          f["next"].size() != 1 || !f["next"][0].is_number_integer())
        return fail(out, who, rid, "bad turn");
      const int next = f["next"][0].get<int>();
      if (next != 1 - me) return fail(out, who, rid, "bad participant");
      m.current = next;
      m.data = f["data"];
      saveMatches();
      return reply(out, who, rid, json::object());
    }
    if (op == "tb.endMatch") {
      if (!myTurn) return fail(out, who, rid, "not your turn");
      if (!isText(f, "data", kMaxMessageText)) return fail(out, who, rid, "bad data");
      m.status = "ended";
      m.data = f["data"];
      if (f.contains("outcome") && f["outcome"].is_object())
        for (const auto& [k, v] : f["outcome"].items()) {
          if (!v.is_string()) continue;
          if (k == "0") m.seats[0].outcome = v;
          if (k == "1") m.seats[1].outcome = v;
        }
      for (auto& s : m.seats)
        if (s.status == "active") s.status = "done";
      saveMatches();
      return reply(out, who, rid, json::object());
    }
    if (op == "tb.decline") {
      if (m.seats[size_t(me)].status != "invited") return fail(out, who, rid, "not invited");
      m.seats[size_t(me)].status = "declined";
      m.status = "ended";
      saveMatches();
      return reply(out, who, rid, json::object());
    }
    if (op == "tb.remove") {
      // A removal takes the match off this player's list only.
      m.removedBy.insert(who);
      bool all = true;
      for (const auto& s : m.seats)
        if (!s.playerID.empty() && !m.removedBy.count(s.playerID)) all = false;
      if (all) matches_.erase(it);
      saveMatches();
      return reply(out, who, rid, json::object());
    }
    return fail(out, who, rid, "unknown op");
  }

  // ---- scores and achievements
  if (op == "score") {
    if (!isText(f, "board", 128) || !isWhole(f, "value")) return fail(out, who, rid, "bad score");
    int64_t& best = scores_[f["board"]][who];
    best = std::max(best, f["value"].get<int64_t>());
    return reply(out, who, rid, {{"board", f["board"]}, {"value", f["value"]}});
  }
  if (op == "achieve") {
    if (!isText(f, "id", 128)) return fail(out, who, rid, "bad achievement");
    achievements_[who].insert(f["id"].get<std::string>());
    return reply(out, who, rid, {{"id", f["id"]}});
  }
  if (op == "boards") {
    json list = json::array();
    for (const auto& [b, byPlayer] : scores_)
      for (const auto& [p, v] : byPlayer) list.push_back({{"board", b}, {"playerID", p}, {"alias", alias(p)}, {"value", v}});
    return reply(out, who, rid, {{"scores", list}});
  }
  if (op == "achievements") {
    const auto& a = achievements_[who];
    return reply(out, who, rid, {{"ids", std::vector<std::string>(a.begin(), a.end())}});
  }
  fail(out, who, rid, "unknown op");
}

// ========================================================= frame checks

namespace {

bool validParticipants(const json& j) {
  if (!j.is_array() || j.size() > 8) return false;
  for (const auto& p : j) {
    if (!p.is_object() || !isWhole(p, "index") || !isText(p, "status", 32)) return false;
    if (p.contains("playerID") && !isText(p, "playerID", 64)) return false;
  }
  return true;
}

bool listOf(const json& j, const char* k, const std::function<bool(const json&)>& ok) {
  if (!j.contains(k) || !j[k].is_array() || j[k].size() > 1000) return false;
  return std::all_of(j[k].begin(), j[k].end(), ok);
}

}  // namespace

bool validReply(const std::string& op, const json& r) {
  if (!r.is_object()) return false;
  if (!r.contains("ok") || !r["ok"].is_boolean()) return false;
  if (!r["ok"].get<bool>()) return !r.contains("error") || isText(r, "error", 512);
  if (op == "hello") return isText(r, "playerID", 64) && isText(r, "alias", 64);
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

bool validEvent(const json& e) {
  if (!e.is_object() || !isText(e, "ev", 16)) return false;
  const std::string ev = e["ev"];
  if (ev == "message") return isText(e, "roomID", 64) && isText(e, "from", 64) && isText(e, "text", kMaxMessageText);
  if (ev == "room") return isText(e, "type", 32) && isText(e, "roomID", 64) && isText(e, "playerID", 64);
  if (ev == "invitation") return isText(e, "roomID", 64) && isText(e, "from", 64) && isText(e, "alias", 64);
  return false;
}

// ============================================================== NetClient

NetClient::NetClient(Runtime& rt, std::shared_ptr<HubLink> link, std::string playerID, std::string alias)
    : rt_(rt), link_(std::move(link)), id_(std::move(playerID)), alias_(std::move(alias)),
      alive_(std::make_shared<bool>(true)) {
  std::weak_ptr<bool> alive = alive_;
  link_->onLine = [this, alive](const std::string& line) {
    if (!alive.expired()) receive(line);
  };
  link_->onDown = [this, alive] {
    if (!alive.expired()) linkDown();
  };
  HubLink* l = link_.get();
  frameListener_ = rt_.addPollListener([l](int64_t) { l->poll(); });
}

NetClient::~NetClient() {
  rt_.removeFrameListener(frameListener_);
  link_->onLine = nullptr;
  link_->onDown = nullptr;
}

void NetClient::deliver(const ServiceListener& l, ServiceEvent e) {
  if (!l) return;
  std::weak_ptr<bool> alive = alive_;
  rt_.after(0, [l, e = std::move(e), alive] {
    if (!alive.expired()) l(e);
  });
}

void NetClient::sendFrame(json f) { link_->send(f.dump()); }

bool NetClient::connected() const { return signedIn_ && link_->up(); }

void NetClient::login(ServiceListener l) {
  auto done = [this, l](const ServiceEvent& e) {
    ServiceEvent out = e;
    out.name = "login";
    signedIn_ = !e.isError;
    if (!e.isError) out.data = localPlayer();
    if (l) l(out);
  };
  request("hello", {{"id", id_}, {"alias", alias_}}, done);
}

void NetClient::logout() {
  if (signedIn_) sendFrame({{"op", "bye"}});
  signedIn_ = false;
}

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
    e.errorMessage = allowed ? "The game network is not reachable." : "Not signed in.";
    deliver(l, std::move(e));
    return;
  }
  waiting_[rid] = {op, std::move(l)};
}

void NetClient::sendMessage(const std::string& roomID, const std::vector<std::string>& to,
                            const std::string& text) {
  if (!signedIn_) return;
  sendFrame({{"op", "msg"}, {"roomID", roomID}, {"to", to}, {"text", text}});
}

void NetClient::leaveRoom(const std::string& roomID) {
  if (!signedIn_ || roomID.empty()) return;
  sendFrame({{"op", "leaveRoom"}, {"roomID", roomID}});
}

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
    if (it == waiting_.end()) {
      ++dropped_;
      return;
    }
    if (!validReply(it->second.first, f)) {
      // A reply that fails its checks still ends the request, as an error.
      ++dropped_;
      f = json{{"ok", false}, {"error", "bad reply"}};
    }
    auto [op, l] = std::move(it->second);
    waiting_.erase(it);
    ServiceEvent e;
    e.name = op;
    e.isError = !f["ok"].get<bool>();
    if (e.isError) e.errorMessage = text(f, "error");
    f.erase("re");
    f.erase("ok");
    e.data = f;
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
  const bool was = signedIn_;
  signedIn_ = false;
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& [rid, w] : waiting) {
    ServiceEvent e;
    e.name = w.first;
    e.isError = true;
    e.errorMessage = "The game network is not reachable.";
    deliver(w.second, std::move(e));
  }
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
  Link(LocalHub& hub, Runtime& rt) : hub_(hub), rt_(rt) {}
  bool send(const std::string& line) override {
    if (!up_) return false;
    hub_.fromClient(*this, line);
    return true;
  }
  bool up() const override { return up_; }
  void land(const std::string& line, int64_t delay) {
    std::weak_ptr<bool> alive = alive_;
    rt_.after(delay, [this, line, alive] {
      if (!alive.expired() && up_ && onLine) onLine(line);
    });
  }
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

 private:
  LocalHub& hub_;
  Runtime& rt_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

std::shared_ptr<NetClient> LocalHub::connect(Runtime& rt, const std::string& playerID,
                                             const std::string& alias) {
  auto link = std::make_shared<Link>(*this, rt);
  links_.push_back(link);
  return std::make_shared<NetClient>(rt, link, playerID, alias);
}

size_t LocalHub::countOp(const std::string& op) const {
  return size_t(std::count_if(log_.begin(), log_.end(), [&](const auto& e) { return e.second.value("op", "") == op; }));
}

void LocalHub::fromClient(Link& l, const std::string& line) {
  json f = parseFrame(line);
  if (f.is_null()) return;
  log_.emplace_back(l.who, f);
  HubCore::Out out;
  const std::string op = f.value("op", "");
  if (fail_.count(op) && !l.who.empty()) {
    fail_.erase(op);
    if (isWhole(f, "rid")) out.emplace_back(l.who, json{{"re", f["rid"]}, {"ok", false}, {"error", "refused"}});
  } else {
    std::string who = l.who;
    core_.handle(who, f, out);
    if (who != l.who) {
      // One live link per player: a second sign-in takes over.
      for (auto& o : links_)
        if (o.get() != &l && o->who == who) o->who.clear();
      l.who = who;
    }
  }
  for (auto& [to, frame] : out) toClient(to, frame);
}

void LocalHub::toClient(const std::string& player, const json& frame) {
  Link* target = nullptr;
  for (auto& l : links_)
    if (l->up_ && l->who == player) target = l.get();
  if (!target) return;
  const std::string line = frame.dump();
  if (frame.value("ev", "") == "message") {
    if (drop_ > 0) {
      --drop_;
      return;
    }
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
  for (auto& l : links_)
    if (l->up_ && l->who == playerID) l->down();
  core_.disconnected(playerID, out);
  for (auto& [to, frame] : out) toClient(to, frame);
}

void LocalHub::injectRaw(const std::string& playerID, const std::string& line) {
  for (auto& l : links_)
    if (l->up_ && l->who == playerID) l->land(line, latencyMs);
}

}  // namespace rt
