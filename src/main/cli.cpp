/*
 * Turns the argument list into typed options and tells, as text, why an argument or a path cannot
 * be used. In parseOptions CLI11 fills the fields and a few plain strings and runs a check on each
 * value as it parses; once that has passed, numbers and names are converted with the same lookups
 * the checks used. A refusal is either a CLI11 exception, which messageOf rewords, or an argument
 * left over at the end. The path functions are a second stage that touches the file system, and
 * programPathProblem runs them in turn.
 */
#include "main/cli.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>

namespace rt {

namespace {

// Player ids travel in every frame: letters, digits, '-', '_' and '.' only.
bool validPlayerId(const std::string& v) {
  if (v.empty() || v.size() > 64) return false;
  // isalnum is undefined for most negative values, which a plain char above 0x7f can be, hence the
  // cast to unsigned char.
  for (char c : v)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) return false;
  return true;
}

// Whole UTF-8 (the JSON writer refuses anything else, so the hub would too).
bool isUtf8(const std::string& v) {
  // dump() in its default mode throws on broken UTF-8, such as a lone byte 0xC3; its text is
  // dropped, as only the throw matters.
  try {
    (void)nlohmann::json(v).dump();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool validAlias(const std::string& v) {
  if (v.empty() || v.size() > 64 || !isUtf8(v)) return false;
  // Looking at single bytes is enough, since in valid UTF-8 the bytes of a longer character are
  // all 0x80 or above.
  for (char c : v)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

// Each check gives why a value is refused, "" when it is fine; CLI11 puts
// the option's name before it.
using Check = std::function<std::string(const std::string&)>;

std::string nonEmpty(const std::string& v) { return v.empty() ? "needs a non-empty value" : ""; }

// Takes the text only when from_chars reads it to its end. "12x" stops at the x, " 5" and "+5"
// fail at once, and a number too large for N sets ec, so 18446744073709551616 gives nothing for
// uint64_t.
template <class N>
std::optional<N> wholeNumber(const std::string& v) {
  N n{};
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (v.empty() || ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  return n;
}

std::string seedCheck(const std::string& v) {
  return wholeNumber<uint64_t>(v) ? "" : "'" + v + "' is not a whole number from 0 to 18446744073709551615";
}

// Port 0 is refused, which leaves 0 in ProgramOptions::hubPort free to mean that no port was
// given.
std::string portCheck(const std::string& v) {
  auto port = wholeNumber<int>(v);
  return port && *port >= 1 && *port <= 65535 ? "" : "'" + v + "' is not a port from 1 to 65535";
}

std::string storeCheck(const std::string& v) {
  return tz::storeBuildNamed(v) ? "" : "'" + v + "' is not one of apple, google, kindle";
}

std::string editionCheck(const std::string& v) {
  return tz::editionNamed(v) ? "" : "'" + v + "' is not one of standard, pro, deluxe";
}

std::string playerIdCheck(const std::string& v) {
  return validPlayerId(v) ? "" : "'" + v + "' must be 1 to 64 letters, digits, '-', '_' or '.'";
}

// The message leaves the value out, unlike playerIdCheck's, because a refused alias can hold
// control characters or broken UTF-8.
std::string aliasCheck(const std::string& v) {
  return validAlias(v) ? "" : "must be 1 to 64 bytes of UTF-8 text without control characters";
}

// The option a CLI11 message names: its text up to the first colon.
std::string optionNamed(const std::string& what) { return what.substr(0, what.find(':')); }

// Rewords what CLI11 throws for a missing or unwanted value and passes other messages on
// unchanged. A bare --seed at the end gives "--seed needs a value"; for --seed= the search through
// args finds the form with the equals sign and asks for a non-empty value.
std::string messageOf(const CLI::ParseError& e, const std::vector<std::string>& args) {
  const std::string what = e.what();
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
    // CLI11 names a switch given a value by its bare name: "hub was given...".
    if (what.find("flag override") != std::string::npos) return "--" + what.substr(0, what.find(' ')) + " takes no value";
    const std::string name = optionNamed(what);
    // "--flag=" gives a value, an empty one.
    for (const std::string& a : args)
      if (a == name + "=") return name + " needs a non-empty value";
    return name + " needs a value";
  }
  return what;
}

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args) {
  ParsedOptions r;
  ProgramOptions& o = r.options;
  CLI::App app;
  app.set_help_flag();  // --help is a switch of ours: the program prints usageText
  app.allow_extras();   // named below, with the first one
  const std::pair<const char*, bool*> switches[] = {
      {"-h,--help", &o.help},        {"--version", &o.version}, {"--no-purchases", &o.noPurchases},
      {"--no-adverts", &o.noAdverts}, {"--debug-log", &o.debugLog}, {"--mute", &o.mute},
      {"--headless", &o.headless},    {"--hub", &o.hub}};
  // Without disable_flag_override, --mute=false would be accepted; with it CLI11 throws, and
  // messageOf says "--mute takes no value".
  for (const auto& [name, on] : switches) app.add_flag(name, *on)->disable_flag_override();

  std::string seed, store, edition, port, script;
  // Registers one option that takes a value. CLI11 keeps a reference to the target string and runs
  // the check inside parse(), so the string must live until then and the check is captured by
  // copy. With TakeLast, --seed 1 --seed 2 gives 2.
  auto value = [&](const char* name, std::string& into, Check check) {
    app.add_option(name, into)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->check(CLI::Validator([check](std::string& v) { return check(v); }, ""));
  };
  value("--documents", o.documentsDir, nonEmpty);
  value("--resources", o.resourceDir, nonEmpty);
  value("--settings", o.settingsFile, nonEmpty);
  value("--script", script, nonEmpty);
  value("--player-id", o.playerId, playerIdCheck);
  value("--player-alias", o.playerAlias, aliasCheck);
  value("--hub-port", port, portCheck);
  value("--hub-file", o.hubFile, nonEmpty);
  value("--seed", seed, seedCheck);
  value("--store", store, storeCheck);
  value("--edition", edition, editionCheck);

  // CLI11 takes its arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    r.ok = false;
    r.error = messageOf(e, args);
    return r;
  }
  // No positional argument is registered, so a stray word such as foo ends up here as well as a
  // misspelt option.
  if (const std::vector<std::string> extra = app.remaining(); !extra.empty()) {
    r.ok = false;
    r.error = "unknown option '" + extra.front() + "' (see --help)";
    return r;
  }
  // The texts below passed their checks in parse(), so the conversions cannot come back empty and
  // the one for hubPort can be dereferenced. count() tells a given option from an absent one.
  if (app.count("--script")) o.script = script;
  if (app.count("--seed")) o.seed = wholeNumber<uint64_t>(seed);
  if (app.count("--hub-port")) o.hubPort = *wholeNumber<int>(port);
  if (app.count("--store")) o.store = tz::storeBuildNamed(store);
  if (app.count("--edition")) o.edition = tz::editionNamed(edition);
  return r;
}

std::string inputFileProblem(const std::string& what, const std::string& path) {
  const std::string head = "cannot read " + what + " '" + path + "': ";
  // stat follows links, so a link to a regular file is accepted here, unlike in hubFileProblem.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return head + std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return head + "it is a folder, not a file";
  if (!S_ISREG(st.st_mode)) return head + "not a regular file";
  // Opening the file tests the read permission. The path may have changed since stat, and
  // O_NONBLOCK keeps the open from waiting on a FIFO that took its place.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return head + std::strerror(errno);
  ::close(fd);
  return "";
}

std::string resourceDirProblem(const std::string& dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) return "resource folder '" + dir + "' not found";
  return "";
}

std::string documentsDirProblem(const std::string& dir) {
  const std::string head = "cannot use documents folder '" + dir + "': ";
  std::error_code ec;
  // The error is not looked at, since the stat that follows finds out whether a folder is there,
  // new or old.
  std::filesystem::create_directories(dir, ec);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return head + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return head + "it is not a folder";
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return head + std::strerror(errno);
  return "";
}

std::string programPathProblem(const ProgramOptions& o, const std::string& resourceDir,
                               const std::string& documentsDir) {
  // The first problem found is returned. The documents check makes its folder, so a hub file
  // directly inside it can pass on a first run, and the folder stays even when a later check
  // fails.
  if (auto why = resourceDirProblem(resourceDir); !why.empty()) return why;
  if (auto why = documentsDirProblem(documentsDir); !why.empty()) return why;
  if (!o.settingsFile.empty())
    if (auto why = inputFileProblem("settings", o.settingsFile); !why.empty()) return why;
  if (o.script && *o.script != "-")
    if (auto why = inputFileProblem("script", *o.script); !why.empty()) return why;
  if (!o.hubFile.empty())
    if (auto why = hubFileProblem(o.hubFile); !why.empty()) return why;
  return "";
}

std::string hubFileProblem(const std::string& path) {
  const std::string head = "cannot use hub file '" + path + "': ";
  struct stat st {};
  // lstat looks at the link itself, so a symbolic link fails the regular-file test wherever it
  // points.
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return head + "it is a folder, not a file";
    if (!S_ISREG(st.st_mode)) return head + "not a regular file";
    if (::access(path.c_str(), R_OK | W_OK) != 0) return head + std::strerror(errno);
    return "";
  }
  if (errno != ENOENT) return head + std::strerror(errno);
  // A missing file is made by the hub, in a folder that must exist.
  std::filesystem::path p(path);
  // A bare name such as hub.sqlite has no parent path, so the current folder is checked.
  const std::string dir = p.has_parent_path() ? p.parent_path().string() : ".";
  if (p.filename().empty() || p.filename() == "." || p.filename() == "..") return head + "not a file name";
  if (::stat(dir.c_str(), &st) != 0) return head + "folder '" + dir + "': " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return head + "'" + dir + "' is not a folder";
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return head + "folder '" + dir + "': " + std::strerror(errno);
  return "";
}

// This text is written by hand, apart from parseOptions, so an option added there has to be added
// here too.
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
         "  --player-id ID         the local player's id on the game network\n"
         "  --player-alias NAME    the local player's name on the game network\n"
         "  --hub-port N           port of the game network's hub on 127.0.0.1\n"
         "  --hub-file PATH        the hub's database of players and turn-based matches\n"
         "                         (NAME.json stands for NAME.sqlite beside it, where an\n"
         "                         old hub file NAME.json is imported once)\n"
         "  --hub                  run the game network's hub only (no window); it ends\n"
         "                         by itself after 10 minutes without players\n"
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
         "  key NAME PHASE | alert N | texts | screenshot FILE | echo TEXT | quit |\n"
         "  push-token TOKEN | push-message TEXT... | signin signedIn|signedOut|error |\n"
         "  store product ID [PRICE] | store clear-products | store list after MS|never |\n"
         "  store outcome ID approve|cancel|fail|none [at MS] | store owned ID |\n"
         "  store refund|revoke ID [at MS] | store sheet buy|cancel | store calls |\n"
         "  ad-available yes|no ... | ad-script TYPE[/PROVIDER][@MS][!] ... |\n"
         "  ad-event TYPE[/PROVIDER][!]\n";
}

}  // namespace rt
