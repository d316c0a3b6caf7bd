#include "main/cli.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <utility>

namespace rt {

namespace {

// Player ids travel in every frame: letters, digits, '-', '_' and '.' only.
bool validPlayerId(const std::string& v) {
  if (v.empty() || v.size() > 64) return false;
  for (char c : v)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) return false;
  return true;
}

// Whole UTF-8 (the JSON writer refuses anything else, so the hub would too).
bool isUtf8(const std::string& v) {
  try {
    (void)nlohmann::json(v).dump();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool validAlias(const std::string& v) {
  if (v.empty() || v.size() > 64 || !isUtf8(v)) return false;
  for (char c : v)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  return true;
}

bool oneOf(const std::string& v, std::initializer_list<const char*> allowed) {
  for (const char* a : allowed)
    if (v == a) return true;
  return false;
}


// The flags that take no value, each the switch it turns on.
bool* switchOf(ProgramOptions& o, const std::string& flag) {
  static const std::pair<const char*, bool ProgramOptions::*> switches[] = {
      {"--help", &ProgramOptions::help},          {"-h", &ProgramOptions::help},
      {"--version", &ProgramOptions::version},    {"--no-purchases", &ProgramOptions::noPurchases},
      {"--no-adverts", &ProgramOptions::noAdverts}, {"--debug-log", &ProgramOptions::debugLog},
      {"--mute", &ProgramOptions::mute},          {"--headless", &ProgramOptions::headless},
      {"--hub", &ProgramOptions::hub}};
  for (const auto& [name, member] : switches)
    if (flag == name) return &(o.*member);
  return nullptr;
}

bool takesAValue(const std::string& flag) {
  return oneOf(flag, {"--documents", "--resources", "--settings", "--script", "--player-id",
                      "--player-alias", "--hub-port", "--hub-file", "--seed", "--store", "--edition"});
}

// Sets a flag's value; the message when the value is refused.
std::optional<std::string> setValue(ProgramOptions& o, const std::string& flag, const std::string& v) {
  if (flag == "--documents" || flag == "--resources" || flag == "--settings" || flag == "--script") {
    if (v.empty()) return flag + " needs a non-empty value";
    if (flag == "--documents") o.documentsDir = v;
    if (flag == "--resources") o.resourceDir = v;
    if (flag == "--settings") o.settingsFile = v;
    if (flag == "--script") o.script = v;
  } else if (flag == "--player-id") {
    if (!validPlayerId(v)) return "--player-id: '" + v + "' must be 1 to 64 letters, digits, '-', '_' or '.'";
    o.playerId = v;
  } else if (flag == "--player-alias") {
    if (!validAlias(v)) return "--player-alias: must be 1 to 64 bytes of UTF-8 text without control characters";
    o.playerAlias = v;
  } else if (flag == "--hub-port") {
    int port = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), port);
    if (ec != std::errc() || end != v.data() + v.size() || port < 1 || port > 65535)
      return "--hub-port: '" + v + "' is not a port from 1 to 65535";
    o.hubPort = port;
  } else if (flag == "--hub-file") {
    if (v.empty()) return "--hub-file needs a value";
    o.hubFile = v;
  } else if (flag == "--seed") {
    uint64_t n = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || ec != std::errc() || p != v.data() + v.size())
      return "--seed: '" + v + "' is not a whole number from 0 to 18446744073709551615";
    o.seed = n;
  } else if (flag == "--store") {
    if (!oneOf(v, {"apple", "google", "kindle"})) return "--store: '" + v + "' is not one of apple, google, kindle";
    o.store = v;
  } else if (flag == "--edition") {
    if (!oneOf(v, {"standard", "pro", "deluxe"}))
      return "--edition: '" + v + "' is not one of standard, pro, deluxe";
    o.edition = v;
  }
  return std::nullopt;
}

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args) {
  ParsedOptions r;
  ProgramOptions& o = r.options;
  auto fail = [&](std::string msg) {
    r.ok = false;
    r.error = std::move(msg);
    return r;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i];
    std::optional<std::string> inlineValue;
    if (flag.rfind("--", 0) == 0) {
      size_t eq = flag.find('=');
      if (eq != std::string::npos) {
        inlineValue = flag.substr(eq + 1);
        flag = flag.substr(0, eq);
      }
    }
    if (bool* on = switchOf(o, flag)) {
      if (inlineValue) return fail(flag + " takes no value");
      *on = true;
      continue;
    }
    if (!takesAValue(flag)) return fail("unknown option '" + args[i] + "' (see --help)");
    // "--flag=value", else the next argument.
    std::string v;
    if (inlineValue)
      v = *inlineValue;
    else if (i + 1 < args.size())
      v = args[++i];
    else
      return fail(flag + " needs a value");
    if (auto why = setValue(o, flag, v)) return fail(*why);
  }
  return r;
}

std::string inputFileProblem(const std::string& what, const std::string& path) {
  const std::string head = "cannot read " + what + " '" + path + "': ";
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return head + std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return head + "it is a folder, not a file";
  if (!S_ISREG(st.st_mode)) return head + "not a regular file";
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
  std::filesystem::create_directories(dir, ec);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return head + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return head + "it is not a folder";
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return head + std::strerror(errno);
  return "";
}

std::string programPathProblem(const ProgramOptions& o, const std::string& resourceDir,
                               const std::string& documentsDir) {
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
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return head + "it is a folder, not a file";
    if (!S_ISREG(st.st_mode)) return head + "not a regular file";
    if (::access(path.c_str(), R_OK | W_OK) != 0) return head + std::strerror(errno);
    return "";
  }
  if (errno != ENOENT) return head + std::strerror(errno);
  // A missing file is made by the hub, in a folder that must exist.
  std::filesystem::path p(path);
  const std::string dir = p.has_parent_path() ? p.parent_path().string() : ".";
  if (p.filename().empty() || p.filename() == "." || p.filename() == "..") return head + "not a file name";
  if (::stat(dir.c_str(), &st) != 0) return head + "folder '" + dir + "': " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return head + "'" + dir + "' is not a folder";
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return head + "folder '" + dir + "': " + std::strerror(errno);
  return "";
}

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
         "  --hub-file PATH        where the hub keeps turn-based matches and players\n"
         "                         (a regular file, or a new one in an existing folder)\n"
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
