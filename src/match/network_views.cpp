#include "match/network_views.h"

#include "match/posting.h"

#include <algorithm>

#include "shell/format_commas.h"
#include "shell/records.h"
#include "shell/app.h"
#include "match/match_net.h"
#include "match/panel_buttons.h"

namespace tz {

namespace {

constexpr float kRowStep = 34;

rt::ServiceEvent event(const std::string& name, const std::string& type = "", json data = nullptr) {
  rt::ServiceEvent e;
  e.name = name;
  e.type = type;
  e.data = std::move(data);
  return e;
}

}  // namespace

NetworkView::NetworkView(App& app) : app_(app) {}

// The runtime may already be gone (a scene's views die with the runtime's
// scenes): nothing of it is touched here, and a left entry does nothing.
NetworkView::~NetworkView() { *alive_ = false; }

void NetworkView::close() {
  token_.reset();
  app_.rt.stage().overlayStack().pop(entry_);
  entry_ = 0;
  if (keyListener_) app_.rt.removeKeyListener(keyListener_);
  keyListener_ = 0;
  if (group_) {
    app_.rt.post([keep = group_] {});  // may be closed from its own button
    group_->removeSelf();
  }
  group_.reset();
  list_.reset();
  sheet_.reset();
  circleSheet_.reset();
  rows_.clear();
  footer_.clear();
  first_ = 0;
  view_.clear();
}

void NetworkView::answerNow(rt::ServiceEvent e) {
  Answer a = std::move(answer_);
  answer_ = nullptr;
  close();
  if (a) app_.rt.after(0, [a, e = std::move(e)] { a(e); });
}

void NetworkView::backKey() {
  if (onBack) {
    auto b = onBack;  // a copy: it closes the view
    b();
    return;
  }
  // As the footer's last button, its cancel or close.
  if (!footer_.empty() && footer_.back().action) {
    auto a = footer_.back().action;
    a();
    return;
  }
  answerNow(event(view_, "cancelled"));
}

void NetworkView::build(const std::string& title, std::vector<Row> rows, std::vector<Row> footer,
                        const std::string& note) {
  rt::Stage& st = app_.rt.stage();
  const float cx = st.contentWidth() / 2, cy = st.contentHeight() / 2;
  if (!group_) {
    group_ = rt::newGroup(&st.overlays());
    group_->name = "networkView:" + view_;
    // The view takes every tap on the screen below it.
    auto blocker = rt::newHitRect(group_.get(), cx, cy, std::max(568.f, st.contentWidth()), 360);
    blocker->setTouchListener([](rt::TouchEvent&) { return true; });
    // The screen below is dimmed so the view reads on its own.
    auto dim = rt::newRect(group_.get(), cx, cy, std::max(568.f, st.contentWidth()), 360);
    dim->fill = {0, 0, 0, 0.6f};
    // A solid backing inside the panel's rounded frame: the see-through
    // panel alone let the screen's texts ghost behind the view's.
    auto solid = rt::newRect(group_.get(), cx, cy, 400 - 8, 290 - 8);
    solid->fill = {0.03f, 0.08f, 0.24f, 1};
    solid->name = "viewBacking";
    auto back = rt::newImageRect(group_.get(), "PNG/darkblue400x290.png", 400, 290);
    back->x = cx;
    back->y = cy;
    back->alpha = 0.9f;
    sheet_ = rt::newImageSheet("PNG/btnBlue200x40.png", 200, 40, 2, 200, 80);
    circleSheet_ = rt::newImageSheet("PNG/btnCircle.png", 50, 50, 8, 150, 150);
    rt::OverlayEntry e;
    e.name = group_->name;
    e.back = [this, alive = alive_] {
      if (*alive) backKey();
    };
    e.view = group_;
    entry_ = st.overlayStack().push(std::move(e));
    // The phone's own views have their Cancel and Done: here Escape is that
    // way out on every build, also where the screen below has no back key.
    keyListener_ = app_.rt.addKeyListener([this, alive = alive_](const rt::KeyEvent& k) {
      if (!*alive || k.keyName != rt::KeyName::Back || !entry_) return false;
      rt::OverlayStack& stack = app_.rt.stage().overlayStack();
      if (stack.topId() != entry_) return false;  // a box over the view answers first
      if (k.phase == rt::KeyPhase::Down) stack.back();
      return true;
    });
  }
  if (list_) {
    app_.rt.post([keep = list_] {});  // may be drawn again from its own button
    list_->removeSelf();
  }
  list_ = rt::newGroup(group_.get());
  auto t = rt::newText(list_.get(), title, cx, cy - 120, app_.myFont.name[1], float(app_.myFont.size + 8));
  t->name = "viewTitle";
  rows_ = std::move(rows);
  footer_ = std::move(footer);
  const size_t most = rows_.size() > kRowsShown ? rows_.size() - kRowsShown : 0;
  first_ = std::min(first_, most);
  if (rows_.empty() && !note.empty()) {
    auto n = rt::newText(list_.get(), note, cx, cy - 30, app_.myFont.name[3], float(app_.myFont.size + 4));
    n->name = "viewNote";
    n->align = rt::TextAlign::Center;
  }
  drawRows();
}

void NetworkView::scroll(int rows) {
  if (!group_ || rows_.size() <= kRowsShown) return;
  const int most = int(rows_.size() - kRowsShown);
  const int next = std::clamp(int(first_) + rows, 0, most);
  if (size_t(next) == first_) return;
  first_ = size_t(next);
  drawRows();
}

void NetworkView::drawRows() {
  rt::Stage& st = app_.rt.stage();
  const float cx = st.contentWidth() / 2, cy = st.contentHeight() / 2;
  // The rows and their arrows are drawn again on every scroll.
  for (auto& c : std::vector<rt::ObjectPtr>(list_->children()))
    if (c->name == "viewRows") {
      app_.rt.post([keep = c] {});  // the arrow that scrolled is in it
      c->removeSelf();
    }
  auto rowsGroup = rt::newGroup(list_.get());
  rowsGroup->name = "viewRows";
  auto button = [&](rt::Group* parent, float x, float y, float w, const std::function<void()>& act,
                    const std::string& label, const std::string& name) {
    const LabelLook look{sheet_, w, 30, app_.myFont.name[3], float(app_.myFont.size + 4), false};
    auto b = labelButton(*parent, look, label, x, y, act);
    b->name = name;
    return b;
  };
  const size_t end = std::min(rows_.size(), first_ + kRowsShown);
  for (size_t i = first_; i < end; ++i) {
    const Row& r = rows_[i];
    const float y = cy - 82 + kRowStep * float(i - first_);
    if (r.decline) {
      button(rowsGroup.get(), cx - 38, y, 224, r.action, r.label, "view:" + r.label);
      button(rowsGroup.get(), cx + 112, y, 72, r.decline, "DECLINE", "view:DECLINE");
    } else {
      button(rowsGroup.get(), cx, y, 300, r.action, r.label, "view:" + r.label);
    }
  }
  if (rows_.size() > kRowsShown) {
    // Arrows at the list's right edge; a spent one is dimmed and does nothing.
    auto arrow = [&](float y, float turn, int rows, const std::string& name, bool live) {
      rt::ButtonLook l;
      l.sheet = circleSheet_;
      l.upFrame = 2;
      l.overFrame = 5;
      l.width = l.height = 36;
      auto b = rt::newButton(rowsGroup.get(), l, cx + 176, y, [this, rows](rt::Button&) { scroll(rows); });
      b->rotation = turn;
      b->alpha = live ? 0.9f : 0.3f;
      b->name = name;
    };
    const int page = int(kRowsShown);
    arrow(cy - 76, -90, -page, "view:up", first_ > 0);
    arrow(cy + 42, 90, page, "view:down", first_ + kRowsShown < rows_.size());
    auto where = rt::newText(rowsGroup.get(),
                             std::to_string(first_ + 1) + "-" + std::to_string(end) + " of " +
                                 std::to_string(rows_.size()),
                             cx, cy + 80, app_.myFont.name[3], float(app_.myFont.size));
    where->name = "viewWhere";
  }
  const float fw = footer_.size() > 1 ? 150 : 200;
  for (size_t i = 0; i < footer_.size(); ++i) {
    const float x = footer_.size() > 1 ? cx - 85 + 170 * float(i) : cx;
    button(rowsGroup.get(), x, cy + 110, fw, footer_[i].action, footer_[i].label,
           "view:" + footer_[i].label);
  }
}

void NetworkView::show(const std::string& view, const json& params, Answer answer) {
  close();
  view_ = view;
  params_ = params;
  answer_ = std::move(answer);
  token_ = std::make_shared<bool>(true);
  std::weak_ptr<bool> tok = token_;
  rt::NetClient* c = matchnet::client(app_);
  auto cancelRow = Row{"CANCEL", [this, view] { answerNow(event(view, "cancelled")); }, nullptr};
  // The view is up at once; what the network holds fills it when it comes.
  build("Loading...", {}, {cancelRow}, "Just a moment...");
  if (!c) {
    rt::ServiceEvent e = event(view);
    e.isError = true;
    e.errorMessage = "The game network is not reachable.";
    answerNow(std::move(e));
    return;
  }
  std::string op = view == "playerPicker" || view == "matchmaker" ? "players"
                   : view == "invitations"                        ? "invitations"
                   : view == "waitingRoom"                        ? "waitRoom"
                   : view == "matchList"                          ? "tb.list"
                   : view == "leaderboards"                       ? "boards"
                                                                  : "achievements";
  json p = json::object();
  if (view == "waitingRoom") p["roomID"] = params.value("roomID", std::string());
  c->request(op, p, [this, tok](const rt::ServiceEvent& reply) {
    if (tok.expired()) return;
    fill(reply);
  });
  if (view == "waitingRoom") build("Waiting Room", {}, {cancelRow}, "Waiting for your opponent...");
}

void NetworkView::declineThenList(const std::string& op, const json& params, const std::string& listOp) {
  std::weak_ptr<bool> tok = token_;
  rt::NetClient* c = matchnet::client(app_);
  if (!c) return;
  c->request(op, params, [this, tok, listOp](const rt::ServiceEvent&) {
    if (tok.expired()) return;
    // The list again, as the network now holds it.
    std::weak_ptr<bool> t2 = token_;
    rt::NetClient* c2 = matchnet::client(app_);
    if (!c2) return;
    c2->request(listOp, json::object(), [this, t2](const rt::ServiceEvent& again) {
      if (!t2.expired()) fill(again);
    });
  });
}

void NetworkView::fill(const rt::ServiceEvent& reply) {
  const std::string view = view_;
  if (reply.isError) {
    rt::ServiceEvent e = event(view);
    e.isError = true;
    e.errorMessage = reply.errorMessage;
    answerNow(std::move(e));
    return;
  }
  if (view == "playerPicker" || view == "matchmaker")
    fillPlayers(reply.data);
  else if (view == "invitations")
    fillInvitations(reply.data);
  else if (view == "waitingRoom")
    answerNow(event(view, reply.data.value("phase", std::string()), reply.data));
  else if (view == "matchList")
    fillMatches(reply.data);
  else
    fillPosted(reply.data);
}

// Game Center's matchmaker makes the match itself; its answer is the view's.
void NetworkView::createMatch(const std::string& view, const json& params) {
  std::weak_ptr<bool> tok = token_;
  matchnet::client(app_)->request("tb.create", params, [this, tok, view](const rt::ServiceEvent& r) {
    if (tok.expired()) return;
    answerNow(r.isError ? event(view) : event(view, "", r.data));
  });
}

// A row a player; the picker answers with the player, the matchmaker makes
// a match with them.
void NetworkView::fillPlayers(const json& data) {
  const std::string view = view_;
  const bool gc = view == "matchmaker";
  std::vector<Row> rows;
  for (const auto& p : data.value("players", json::array())) {
    const std::string id = p.value("playerID", std::string()), alias = p.value("alias", std::string());
    rows.push_back({alias + (p.value("online", false) ? "" : " (away)"),
                    [this, id, gc, view] {
                      if (!gc) return answerNow(event(view, "", {{"playerIDs", json::array({id})}}));
                      createMatch(view, {{"invite", id}});
                    },
                    nullptr});
  }
  Row autoRow{gc ? "AUTO-MATCH" : "AUTO PICK",
              [this, gc, view] {
                if (!gc) return answerNow(event(view, "", {{"playerIDs", json::array()}}));
                createMatch(view, json::object());
              },
              nullptr};
  Row close{"CANCEL", [this, view, gc] { answerNow(gc ? event(view) : event(view, "cancelled")); }, nullptr};
  build(gc ? "New Match" : "Choose a Player", std::move(rows), {autoRow, close}, "No other players yet.");
}

void NetworkView::fillInvitations(const json& data) {
  const std::string view = view_;
  std::vector<Row> rows;
  for (const auto& i : data.value("invitations", json::array())) {
    const std::string room = i.value("roomID", std::string());
    // Turned down, the invitation goes; the inviter's waiting room ends
    // without an opponent.
    rows.push_back({"From " + i.value("alias", std::string()),
                    [this, room, view] { answerNow(event(view, "", {{"roomID", room}})); },
                    [this, room] { declineThenList("declineRoom", {{"roomID", room}}, "invitations"); }});
  }
  auto cancelRow = Row{"CANCEL", [this, view] { answerNow(event(view, "cancelled")); }, nullptr};
  build("Invitations", std::move(rows), {cancelRow}, "No invitations.");
}

// The player's turn-based matches, each with whose turn it is.
void NetworkView::fillMatches(const json& data) {
  const std::string view = view_;
  std::vector<Row> rows;
  for (const auto& m : data.value("matches", json::array())) {
    const std::string id = m.value("matchID", std::string()), status = m.value("status", std::string());
    const std::string op = m.value("opponent", std::string());
    const std::string state = status == "ended" ? "Ended" : m.value("myTurn", false) ? "Your turn" : "Their turn";
    Row r{(op.empty() ? std::string("Auto-match") : "vs " + op) + " - " + state,
          [this, id, status, view] { answerNow(event(view, "", {{"matchID", id}, {"status", status}})); }, nullptr};
    // An invitation comes with the first player's turn; until it is taken
    // up it can be turned down, and the inviter finds the match declined.
    if (m.value("invited", false) && m.value("myTurn", false))
      r.decline = [this, id] { declineThenList("tb.decline", {{"matchID", id}}, "tb.list"); };
    rows.push_back(std::move(r));
  }
  build("Your Matches", std::move(rows), {Row{"CLOSE", [this, view] { answerNow(event(view)); }, nullptr}},
        "No matches.");
}

// The leaderboards' scores or the achievements, as lines with no action.
void NetworkView::fillPosted(const json& data) {
  const std::string view = view_;
  std::vector<Row> lines;
  if (view == "leaderboards") {
    for (const auto& s : data.value("scores", json::array()))
      if (!params_.contains("leaderboard") || s.value("board", std::string()) == params_["leaderboard"])
        lines.push_back(
            {s.value("alias", std::string()) + ":  " + formatCommas(s.value("value", int64_t(0))), nullptr, nullptr});
  } else {
    for (const auto& id : data.value("ids", json::array())) {
      std::string s = id.is_string() ? id.get<std::string>() : std::string();
      for (const std::string pre : {"grp.com.tazzerin.", kExampleGooglePrefix})
        if (s.rfind(pre, 0) == 0) s = s.substr(pre.size());
      lines.push_back({s, nullptr, nullptr});
    }
  }
  build(view == "leaderboards" ? "Leaderboards" : "Achievements", std::move(lines),
        {Row{"CLOSE", [this, view] { answerNow(event(view)); }, nullptr}}, "Nothing posted yet.");
}

}  // namespace tz
