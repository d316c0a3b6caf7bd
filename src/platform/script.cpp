/*
 * Runs a line-based text script against a Runtime: a line is split into a command word and
 * arguments, its handler is looked up by name and called, and posted work is drained before the
 * next line. A handler reports bad input by throwing ScriptError, which runLine turns into a
 * numbered message, status 2 and a stop. The constructor fills the command table with the
 * built-ins and then the shared standard commands; addCommand may replace entries later, the last
 * one under a name winning.
 */
#include "script.h"

#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

#include "headless.h"
#include "render.h"
#include "runtime.h"

namespace rt {

namespace {
// A function-local static is built on first use, so a command can be registered from another
// file's static initialiser whatever order the files are initialised in.
std::map<std::string, ScriptDriver::Command>& standardCommands() {
  static std::map<std::string, ScriptDriver::Command> commands;
  return commands;
}
}  // namespace

ScriptDriver::ScriptDriver(Runtime& rt, std::ostream& out, std::ostream& err)
    : rt_(rt), out_(out), err_(err) {
  addBuiltins();
  // Copied after the built-ins, so a standard command of the same name replaces one. The copy is
  // made once: commands registered later reach only drivers built later.
  for (const auto& [name, c] : standardCommands()) commands_[name] = c;
}

void ScriptDriver::addStandardCommand(const std::string& name, Command c) {
  standardCommands()[name] = std::move(c);
}

ScriptDriver::~ScriptDriver() = default;

FontCache& ScriptDriver::fonts() { return installTextMeasurer(rt_); }

void ScriptDriver::addCommand(const std::string& name, Command c) { commands_[name] = std::move(c); }

double ScriptDriver::number(const ScriptLine& l, size_t i, const char* what) {
  if (i >= l.args.size()) throw ScriptError(std::string("missing ") + what);
  const std::string& s = l.args[i];
  size_t used = 0;
  double v = 0;
  // stod throws when there is no number or it is out of range, but stops quietly at the first
  // character that does not belong. For "12px" used is 2 and the size 4, so the comparison below
  // refuses it.
  try {
    v = std::stod(s, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // An empty argument would pass the size comparison (0 against 0) and so has its own test. stod
  // also reads "inf" and "nan", which isfinite keeps out.
  if (used != s.size() || s.empty() || !std::isfinite(v))
    throw ScriptError(std::string(what) + " '" + s + "' is not a number");
  return v;
}

long long ScriptDriver::whole(const ScriptLine& l, size_t i, const char* what) {
  if (i >= l.args.size()) throw ScriptError(std::string("missing ") + what);
  const std::string& s = l.args[i];
  size_t used = 0;
  long long v = 0;
  try {
    v = std::stoll(s, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // "1.5" stops at the point with used at 1 of 3 and is refused; a number too large for long long
  // throws above and ends here with used at 0.
  if (used != s.size() || s.empty())
    throw ScriptError(std::string(what) + " '" + s + "' is not a whole number");
  return v;
}

void ScriptDriver::expectArgs(const ScriptLine& l, size_t n, const char* usage) {
  if (l.args.size() != n) throw ScriptError(std::string("usage: ") + usage);
}

std::string ScriptDriver::formatText(const std::string& text, float x, float y) {
  std::string s = "TEXT " + std::to_string(std::lround(x)) + " " + std::to_string(std::lround(y)) +
                  " \"";
  // Escaping keeps a text with line breaks on one output line, and its quotes apart from the
  // closing one: a text holding a"b is written as "a\"b".
  for (char c : text) {
    switch (c) {
      case '"': s += "\\\""; break;
      case '\\': s += "\\\\"; break;
      case '\n': s += "\\n"; break;
      case '\r': s += "\\r"; break;
      case '\t': s += "\\t"; break;
      default: s += c;
    }
  }
  s += '"';
  return s;
}

void ScriptDriver::settle() {
  // Posted work and zero-delay answers (service events) run now, without
  // moving the clock; HTTP replies get a little real time.
  auto deliver = [this](const std::function<void()>& fn) { rt_.guard(fn); };
  rt_.runPosted();
  rt_.advance(0);
  if (rt_.http().pending() > 0) {
    rt_.http().waitIdle(httpWaitMs, deliver);
    // A reply's callback may itself post work or start zero-delay timers, so both are run again
    // after the wait.
    rt_.runPosted();
    rt_.advance(0);
  }
}

bool ScriptDriver::runLine(const std::string& text, int number) {
  if (quit_) return false;
  std::string line = text;
  // getline leaves the CR of a CRLF file in place; it would otherwise become part of the last
  // word.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos || line[first] == '#') return true;

  ScriptLine l;
  l.number = number;
  std::istringstream words(line.substr(first));
  words >> l.command;
  for (std::string w; words >> w;) l.args.push_back(w);
  // rest is the raw text after the command, with its inner spacing kept, for handlers that take a
  // file name or a message. With "push-message a  b" args holds two words while rest is "a  b".
  size_t restAt = line.find_first_not_of(" \t", first + l.command.size());
  if (restAt != std::string::npos) l.rest = line.substr(restAt);

  auto it = commands_.find(l.command);
  if (it == commands_.end()) {
    err_ << "script line " << number << ": unknown command '" << l.command << "'\n";
    status_ = 2;
    quit_ = true;
    return false;
  }
  try {
    it->second(*this, l);
  } catch (const ScriptError& e) {
    err_ << "script line " << number << ": " << l.command << ": " << e.what() << "\n";
    status_ = 2;
    quit_ = true;
    return false;
  }
  // Settled after the handler and before the next line, so that line sees what this command set
  // off. A failed command returns above without settling.
  settle();
  if (rt_.quitRequested()) quit_ = true;
  return !quit_;
}

int ScriptDriver::run(std::istream& in) {
  std::string line;
  int n = 0;
  while (!quit_ && std::getline(in, line)) runLine(line, ++n);
  out_.flush();
  return status_;
}

void ScriptDriver::addBuiltins() {
  addCommand("advance", [](ScriptDriver& d, const ScriptLine& l) {
    expectArgs(l, 1, "advance MS");
    long long ms = whole(l, 0, "MS");
    if (ms < 0) throw ScriptError("MS must not be negative");
    d.runtime().advance(ms);
  });
  addCommand("touch", [](ScriptDriver& d, const ScriptLine& l) {
    expectArgs(l, 3, "touch PHASE X Y");
    const std::string& phase = l.args[0];
    if (phase != "began" && phase != "moved" && phase != "ended" && phase != "cancelled")
      throw ScriptError("PHASE '" + phase + "' is not one of began, moved, ended, cancelled");
    float x = float(number(l, 1, "X")), y = float(number(l, 2, "Y"));
    d.runtime().touch(phase, x, y);
  });
  addCommand("tap", [](ScriptDriver& d, const ScriptLine& l) {
    expectArgs(l, 2, "tap X Y");
    float x = float(number(l, 0, "X")), y = float(number(l, 1, "Y"));
    d.runtime().touch("began", x, y);
    // Work posted by the press runs before the release, without the clock moving between the two.
    d.runtime().runPosted();
    d.runtime().touch("ended", x, y);
  });
  addCommand("drag", [](ScriptDriver& d, const ScriptLine& l) {
    // Coordinates come in pairs and a drag needs a start and an end, hence at least four and an
    // even number.
    if (l.args.size() < 4 || l.args.size() % 2 != 0)
      throw ScriptError("usage: drag X1 Y1 X2 Y2 ... (two or more points)");
    std::vector<Point> pts;
    for (size_t i = 0; i < l.args.size(); i += 2)
      pts.push_back({float(number(l, i, "X")), float(number(l, i + 1, "Y"))});
    Runtime& rt = d.runtime();
    rt.touch("began", pts[0].x, pts[0].y);
    for (size_t s = 1; s < pts.size(); ++s) {
      Point a = pts[s - 1], b = pts[s];
      float len = std::hypot(b.x - a.x, b.y - a.y);
      // A segment is cut into moves no longer than dragStep: 100 units at a step of 8 give
      // ceil(12.5) = 13 moves. The floor of 0.5 prevents a division by zero, and the minimum of 1
      // gives a move even when two points coincide.
      int steps = std::max(1, int(std::ceil(len / std::max(0.5f, d.dragStep))));
      for (int k = 1; k <= steps; ++k) {
        // t reaches exactly 1 at the last step, so the segment ends on its given point and the
        // next one starts there.
        float t = float(k) / float(steps);
        rt.advance(d.dragFrameMs);
        rt.touch("moved", a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
      }
    }
    rt.advance(d.dragFrameMs);
    rt.touch("ended", pts.back().x, pts.back().y);
  });
  addCommand("key", [](ScriptDriver& d, const ScriptLine& l) {
    expectArgs(l, 2, "key NAME PHASE");
    if (l.args[1] != "down" && l.args[1] != "up")
      throw ScriptError("PHASE '" + l.args[1] + "' is not one of down, up");
    d.runtime().key(l.args[0], l.args[1]);
  });
  addCommand("alert", [](ScriptDriver& d, const ScriptLine& l) {
    expectArgs(l, 1, "alert N");
    long long n = whole(l, 0, "N");
    auto open = d.runtime().native().openAlerts();
    if (open.empty()) throw ScriptError("no alert is open");
    const AlertInfo& top = open.back();
    // Buttons count from 1. The range test comes before the cast to int below, so a huge number is
    // refused instead of being cut down to a valid one.
    if (n < 1 || n > static_cast<long long>(top.buttons.size()))
      throw ScriptError("the open alert has buttons 1 to " + std::to_string(top.buttons.size()) +
                        ", not " + l.args[0]);
    if (!d.runtime().native().pressAlert(static_cast<int>(n)))
      throw ScriptError("could not press button " + l.args[0]);
  });
  addCommand("texts", [](ScriptDriver& d, const ScriptLine& l) {
    expectArgs(l, 0, "texts");
    for (const VisibleText& t : visibleTexts(d.runtime().stage()))
      d.out() << formatText(t.text, t.x, t.y) << "\n";
    d.out().flush();
  });
  addCommand("screenshot", [](ScriptDriver& d, const ScriptLine& l) {
    if (l.rest.empty()) throw ScriptError("usage: screenshot FILE");
    Runtime& rt = d.runtime();
    if (!saveScreenshot(rt.stage(), rt.config().resourceDir, d.fonts(), l.rest, &rt.log()))
      throw ScriptError("could not write '" + l.rest + "'");
  });
  addCommand("quit", [](ScriptDriver& d, const ScriptLine& l) {
    expectArgs(l, 0, "quit");
    d.quit_ = true;
  });
  addCommand("push-token", [](ScriptDriver& d, const ScriptLine& l) {
    expectArgs(l, 1, "push-token TOKEN");
    d.runtime().push().injectToken(l.args[0]);
  });
  addCommand("push-message", [](ScriptDriver& d, const ScriptLine& l) {
    if (l.rest.empty()) throw ScriptError("usage: push-message TEXT...");
    d.runtime().push().injectMessage(l.rest);
  });
  addCommand("signin", [](ScriptDriver& d, const ScriptLine& l) {
    expectArgs(l, 1, "signin signedIn|signedOut|error");
    const std::string& o = l.args[0];
    if (o != "signedIn" && o != "signedOut" && o != "error")
      throw ScriptError("'" + o + "' is not one of signedIn, signedOut, error");
    d.runtime().gameNetwork().injectSignIn(o);
  });
}

}  // namespace rt
