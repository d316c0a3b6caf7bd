// The headless script driver: one command a line, run against a Runtime.
//   advance MS | touch PHASE X Y | tap X Y | drag X1 Y1 X2 Y2 ... |
//   key NAME PHASE | alert N | texts | screenshot FILE | echo TEXT | quit |
//   push-token TOKEN | push-message TEXT... | signin signedIn|signedOut|error |
//   store ... (the store stand-in: products, outcomes, take-backs, the sheet)
//   ad-available yes|no ... | ad-script TYPE[/PROVIDER][@MS][!] ... | ad-event TYPE[/PROVIDER][!]
// Blank lines and lines starting with '#' are skipped. Later code adds its
// own commands (store, advert and match events) through addCommand.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace rt {

class Runtime;
class FontCache;

// Thrown by a command for bad arguments; the driver names the line and stops.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ScriptLine {
  int number = 0;
  std::string command;
  std::vector<std::string> args;
  std::string rest;  // the raw text after the command word
};

class ScriptDriver {
 public:
  using Command = std::function<void(ScriptDriver&, const ScriptLine&)>;

  // Screenshots draw with the runtime's own fonts.
  ScriptDriver(Runtime& rt, std::ostream& out, std::ostream& err);
  ~ScriptDriver();

  void addCommand(const std::string& name, Command c);
  bool hasCommand(const std::string& name) const { return commands_.count(name) > 0; }

  // Runs every line; returns the exit status (0, or 2 for a bad line).
  int run(std::istream& in);
  // Runs one line; false when the script is over (quit, exit request or error).
  bool runLine(const std::string& text, int number);
  int status() const { return status_; }

  Runtime& runtime() { return rt_; }
  std::ostream& out() { return out_; }
  FontCache& fonts();

  // Bounds of the built-in commands: each advance and drag runs frame by
  // frame, so a huge one would run for minutes (or overflow the clock).
  static constexpr long long kMaxAdvanceMs = 24LL * 60 * 60 * 1000;  // a day
  static constexpr double kMaxCoordinate = 4096;   // |X| and |Y|, in content pixels
  static constexpr double kMaxDragLength = 20000;  // the whole path of one drag

  // Argument helpers for commands: throw ScriptError with a clear message.
  // Numbers are decimal (no "0x", no blanks); number() also takes "1.5e2".
  static double number(const ScriptLine& l, size_t i, const char* what);
  // A number from -kMaxCoordinate to kMaxCoordinate.
  static float coordinate(const ScriptLine& l, size_t i, const char* what);
  static long long whole(const ScriptLine& l, size_t i, const char* what);
  // A time span in ms, 0 to kMaxAdvanceMs (advance, the store's "at MS").
  static long long delay(const ScriptLine& l, size_t i, const char* what);
  static void expectArgs(const ScriptLine& l, size_t n, const char* usage);

  // Real-time budget for HTTP replies after each command.
  long httpWaitMs = 1500;
  // Pixels between moved events of a drag, and ms between them.
  float dragStep = 4;
  int dragFrameMs = 16;

  // "TEXT x y \"...\"" with quotes, backslashes and newlines escaped.
  static std::string formatText(const std::string& text, float x, float y);

 private:
  void settle();
  void addBuiltins();
  void addInputCommands();
  void addOutputCommands();
  void addServiceCommands();
  void addAdvertCommands();
  Runtime& rt_;
  std::ostream& out_;
  std::ostream& err_;
  std::map<std::string, Command> commands_;
  bool quit_ = false;
  int status_ = 0;
};

}  // namespace rt
