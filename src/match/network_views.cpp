#include "match/network_views.h"

#include "board/format_commas.h"
#include "board/records.h"
#include "shell/app.h"
#include "match/match_net.h"

namespace tz {

namespace {

constexpr size_t kRowsShown = 5;

rt::ServiceEvent event(const std::string& name, const std::string& type = "", json data = nullptr) {
  rt::ServiceEvent e;
  e.name = name;
  e.type = type;
  e.data = std::move(data);
  return e;
}

}  // namespace

NetworkView::NetworkView(App& app) : app_(app) {}

NetworkView::~NetworkView() { close(); }

void NetworkView::close() {
  token_.reset();
  if (group_) group_->removeSelf();
  group_.reset();
  sheet_.reset();
  view_.clear();
}

void NetworkView::answerNow(rt::ServiceEvent e) {
  Answer a = std::move(answer_);
  answer_ = nullptr;
  close();
  if (a) app_.rt.after(0, [a, e = std::move(e)] { a(e); });
}

void NetworkView::build(const std::string& title, const std::vector<Row>& rows, const std::vector<Row>& footer,
                        const std::string& note) {
  if (group_) group_->removeSelf();
  rt::Stage& st = app_.rt.stage();
  const float cx = st.contentWidth() / 2, cy = st.contentHeight() / 2;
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
  auto t = rt::newText(group_.get(), title, cx, cy - 120, app_.myFont.name[1], float(app_.myFont.size + 8));
  t->name = "viewTitle";
  sheet_ = rt::newImageSheet("PNG/btnBlue200x40.png", 200, 40, 2, 200, 80);
  auto button = [&](const Row& r, float x, float y, float w) {
    rt::ButtonLook look;
    look.sheet = sheet_;
    look.width = w;
    look.height = 30;
    look.label = r.label;
    look.font = app_.myFont.name[3];
    look.fontSize = float(app_.myFont.size + 4);
    auto action = r.action;
    auto b = rt::newButton(group_.get(), look, x, y, [action](rt::Button&) {
      if (action) action();
    });
    b->name = "view:" + r.label;
  };
  for (size_t i = 0; i < rows.size() && i < kRowsShown; ++i)
    button(rows[i], cx, cy - 82 + 34 * float(i), 300);
  if (rows.empty() && !note.empty()) {
    auto n = rt::newText(group_.get(), note, cx, cy - 30, app_.myFont.name[3], float(app_.myFont.size + 4));
    n->name = "viewNote";
    n->align = rt::TextAlign::Center;
  }
  const float fw = footer.size() > 1 ? 150 : 200;
  for (size_t i = 0; i < footer.size(); ++i) {
    const float x = footer.size() > 1 ? cx - 85 + 170 * float(i) : cx;
    button(footer[i], x, cy + 110, fw);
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
  auto cancelRow = Row{"CANCEL", [this, view] { answerNow(event(view, "cancelled")); }};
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
  if (view == "waitingRoom")
    build("Waiting Room", {}, {cancelRow}, "Waiting for your opponent...");
}

void NetworkView::fill(const rt::ServiceEvent& reply) {
  const std::string view = view_;
  auto cancelRow = Row{"CANCEL", [this, view] { answerNow(event(view, "cancelled")); }};
  if (reply.isError) {
    rt::ServiceEvent e = event(view);
    e.isError = true;
    e.errorMessage = reply.errorMessage;
    answerNow(std::move(e));
    return;
  }
  std::vector<Row> rows;
  if (view == "playerPicker" || view == "matchmaker") {
    const bool gc = view == "matchmaker";
    for (const auto& p : reply.data.value("players", json::array())) {
      const std::string id = p.value("playerID", std::string()), alias = p.value("alias", std::string());
      rows.push_back({alias + (p.value("online", false) ? "" : " (away)"), [this, id, gc, view] {
                        if (!gc) return answerNow(event(view, "", {{"playerIDs", json::array({id})}}));
                        // Game Center's matchmaker makes the match itself.
                        std::weak_ptr<bool> tok = token_;
                        matchnet::client(app_)->request("tb.create", {{"invite", id}}, [this, tok, view](const rt::ServiceEvent& r) {
                          if (tok.expired()) return;
                          answerNow(r.isError ? event(view) : event(view, "", r.data));
                        });
                      }});
    }
    Row autoRow{gc ? "AUTO-MATCH" : "AUTO PICK", [this, gc, view] {
                  if (!gc) return answerNow(event(view, "", {{"playerIDs", json::array()}}));
                  std::weak_ptr<bool> tok = token_;
                  matchnet::client(app_)->request("tb.create", json::object(), [this, tok, view](const rt::ServiceEvent& r) {
                    if (tok.expired()) return;
                    answerNow(r.isError ? event(view) : event(view, "", r.data));
                  });
                }};
    Row close{"CANCEL", [this, view, gc] { answerNow(gc ? event(view) : event(view, "cancelled")); }};
    build(gc ? "New Match" : "Choose a Player", rows, {autoRow, close}, "No other players yet.");
    return;
  }
  if (view == "invitations") {
    for (const auto& i : reply.data.value("invitations", json::array())) {
      const std::string room = i.value("roomID", std::string());
      rows.push_back({"From " + i.value("alias", std::string()),
                      [this, room, view] { answerNow(event(view, "", {{"roomID", room}})); }});
    }
    build("Invitations", rows, {cancelRow}, "No invitations.");
    return;
  }
  if (view == "waitingRoom") {
    answerNow(event(view, reply.data.value("phase", std::string()), reply.data));
    return;
  }
  if (view == "matchList") {
    for (const auto& m : reply.data.value("matches", json::array())) {
      const std::string id = m.value("matchID", std::string()), status = m.value("status", std::string());
      const std::string op = m.value("opponent", std::string());
      const std::string state = status == "ended" ? "Ended" : m.value("myTurn", false) ? "Your turn" : "Their turn";
      rows.push_back({(op.empty() ? std::string("Auto-match") : "vs " + op) + " - " + state,
                      [this, id, status, view] { answerNow(event(view, "", {{"matchID", id}, {"status", status}})); }});
    }
    build("Your Matches", rows, {Row{"CLOSE", [this, view] { answerNow(event(view)); }}}, "No matches.");
    return;
  }
  std::vector<Row> lines;
  if (view == "leaderboards") {
    for (const auto& s : reply.data.value("scores", json::array()))
      if (!params_.contains("leaderboard") || s.value("board", std::string()) == params_["leaderboard"])
        lines.push_back({s.value("alias", std::string()) + ":  " + formatCommas(s.value("value", int64_t(0))), nullptr});
  } else {
    for (const auto& id : reply.data.value("ids", json::array())) {
      std::string s = id.get<std::string>();
      const std::string pre = "grp.com.tazzerin.";
      if (s.rfind(pre, 0) == 0) s = s.substr(pre.size());
      lines.push_back({s, nullptr});
    }
  }
  build(view == "leaderboards" ? "Leaderboards" : "Achievements", lines,
        {Row{"CLOSE", [this, view] { answerNow(event(view)); }}}, "Nothing posted yet.");
}

}  // namespace tz
