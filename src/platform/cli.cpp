/*
 * Turns the argument list into a ProgramOptions record and supplies the help text. parseOptions
 * walks the arguments once from left to right, splits "--flag=value" into its two halves, and
 * checks each value before storing it. The first bad argument ends the walk with ok false and a
 * message in error. Nothing is printed and no option is acted on here: that is left to the caller,
 * which should look at ok before using the options. When a flag is repeated, the later value
 * replaces the earlier one.
 */
#include "cli.h"

#include <charconv>

namespace rt {

namespace {

// The comparison is exact and case-sensitive, so "Apple" does not match "apple".
bool oneOf(const std::string& v, std::initializer_list<const char*> allowed) {
  for (const char* a : allowed)
    if (v == a) return true;
  return false;
}

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args) {
  ParsedOptions r;
  ProgramOptions& o = r.options;
  // Returns a copy of r, so a failed result still carries the options stored before the bad
  // argument.
  auto fail = [&](std::string msg) {
    r.ok = false;
    r.error = std::move(msg);
    return r;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i];
    std::optional<std::string> inlineValue;
    // Only the first '=' splits, so a value may itself contain one: "--script=a=b" gives the flag
    // "--script" and the value "a=b". "-h=x" is not split and ends up as an unknown option.
    if (flag.rfind("--", 0) == 0) {
      size_t eq = flag.find('=');
      if (eq != std::string::npos) {
        inlineValue = flag.substr(eq + 1);
        flag = flag.substr(0, eq);
      }
    }
    // Without an inline value this consumes the next argument by moving the loop's own index, so
    // the loop does not see it again as a flag. That argument is taken as it is, even with a
    // leading dash, which is how "--script -" works.
    auto takesValue = [&](std::string& out) -> bool {
      if (inlineValue) {
        out = *inlineValue;
      } else {
        if (i + 1 >= args.size()) return false;
        out = args[++i];
      }
      return true;
    };
    // Makes the plain switches refuse "--mute=1" instead of silently ignoring the value.
    auto noValue = [&]() { return !inlineValue.has_value(); };

    std::string v;
    if (flag == "--help" || flag == "-h") {
      if (!noValue()) return fail(flag + " takes no value");
      // Parsing goes on after this, so a bad argument later in the list still makes the result
      // fail.
      o.help = true;
    } else if (flag == "--version") {
      if (!noValue()) return fail(flag + " takes no value");
      o.version = true;
    } else if (flag == "--no-purchases") {
      if (!noValue()) return fail(flag + " takes no value");
      o.noPurchases = true;
    } else if (flag == "--no-adverts") {
      if (!noValue()) return fail(flag + " takes no value");
      o.noAdverts = true;
    } else if (flag == "--debug-log") {
      if (!noValue()) return fail(flag + " takes no value");
      o.debugLog = true;
    } else if (flag == "--mute") {
      if (!noValue()) return fail(flag + " takes no value");
      o.mute = true;
    } else if (flag == "--headless") {
      if (!noValue()) return fail(flag + " takes no value");
      o.headless = true;
    } else if (flag == "--documents" || flag == "--resources" || flag == "--settings" ||
               flag == "--script") {
      if (!takesValue(v)) return fail(flag + " needs a value");
      // Catches "--documents=" and an empty next argument; an empty documentsDir or resourceDir
      // already means the default.
      if (v.empty()) return fail(flag + " needs a non-empty value");
      if (flag == "--documents") o.documentsDir = v;
      if (flag == "--resources") o.resourceDir = v;
      if (flag == "--settings") o.settingsFile = v;
      if (flag == "--script") o.script = v;
    } else if (flag == "--seed") {
      if (!takesValue(v)) return fail("--seed needs a value");
      uint64_t n = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      // from_chars stops at the first character it cannot use, so the end check is what rejects
      // "12x". For an unsigned type it accepts neither a sign nor leading blanks, and a number
      // above the 64-bit range comes back as an error in ec.
      if (v.empty() || ec != std::errc() || p != v.data() + v.size())
        return fail("--seed: '" + v + "' is not a whole number from 0 to 18446744073709551615");
      o.seed = n;
    } else if (flag == "--store") {
      if (!takesValue(v)) return fail("--store needs a value");
      if (!oneOf(v, {"apple", "google", "kindle"}))
        return fail("--store: '" + v + "' is not one of apple, google, kindle");
      o.store = v;
    } else if (flag == "--edition") {
      if (!takesValue(v)) return fail("--edition needs a value");
      if (!oneOf(v, {"standard", "pro", "deluxe"}))
        return fail("--edition: '" + v + "' is not one of standard, pro, deluxe");
      o.edition = v;
    } else {
      // Quotes args[i] rather than flag, so the message shows the argument as typed, with any
      // "=value" part.
      return fail("unknown option '" + args[i] + "' (see --help)");
    }
  }
  return r;
}

// The option names and the values listed here are written by hand, so a change to parseOptions
// needs the same change here.
std::string usageText(const std::string& program) {
  return "Usage: " + program + " [options]\n"
         "\n"
         "Tazzerin, a word game: trace letter tiles into words.\n"
         "\n"
         "Options:\n"
         "  --help                 show this help and exit\n"
         "  --version              show the version and exit\n"
         "  --documents DIR        folder for saved games and records\n"
         "  --resources DIR        folder with the images, sounds, fonts and word list\n"
         "  --seed N               seed of the random generator (0 or none: the clock)\n"
         "  --store NAME           store build: apple, google or kindle\n"
         "  --edition NAME         edition: standard, pro or deluxe\n"
         "  --no-purchases         build without in-app purchases\n"
         "  --no-adverts           build without adverts\n"
         "  --debug-log            debug log lines, also in a release build\n"
         "  --mute                 no sound output\n"
         "  --settings FILE        build-time settings (JSON), such as the web service address\n"
         "  --headless             run without a window\n"
         "  --script FILE          drive the headless game from a script ('-': standard input)\n"
         "\n"
         "Script lines: advance MS | touch PHASE X Y | tap X Y | drag X1 Y1 X2 Y2 ... |\n"
         "  key NAME PHASE | alert N | texts | screenshot FILE | quit |\n"
         "  push-token TOKEN | push-message TEXT... | signin signedIn|signedOut|error\n";
}

}  // namespace rt
