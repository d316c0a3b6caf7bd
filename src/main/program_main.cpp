// The tazzerin program: options, the runtime and its backend, the app, and
// then the window loop or the headless script.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <thread>

#include <pthread.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "main/cli.h"
#include "platform/desktop.h"
#include "platform/standins/game_network.h"
#include "platform/standins/hub_store.h"
#include "platform/core/main_loop.h"
#include "platform/backends/render.h"
#include "platform/core/runtime.h"
#include "platform/backends/script.h"
#include "store/transactions.h"
#include "platform/backends/sdl_window.h"
#include "shell/app.h"
#include "main/build_options.h"
#include "shell/game_fonts.h"
#include "main/main.h"

namespace {

// A stop signal only writes to a pipe (all a handler may safely do); a
// thread of ours reads it and stops the loop, which wakes its wait.
int g_stopPipe[2] = {-1, -1};
void onSignal(int) {
  const char c = 's';
  if (g_stopPipe[1] >= 0) (void)!::write(g_stopPipe[1], &c, 1);
}

// The local player when no flag names one: the user and the documents
// folder, so two windows on two folders are two players.
std::string defaultPlayerId(const std::string& documentsDir) {
  const char* user = std::getenv("USER");
  std::string u = user && *user ? user : "player";
  std::string id;
  for (char c : u)
    if (std::isalnum(static_cast<unsigned char>(c))) id += c;
  if (id.empty()) id = "player";
  return id.substr(0, 32) + "-" + std::to_string(std::hash<std::string>{}(documentsDir) % 1000000);
}

// The player's secret for the hub: made on first use, kept in the
// documents folder with owner-only permissions, never logged.
std::string playerSecret(rt::Storage& st, rt::Log& log) {
  const std::string name = "playerSecret.json";
  rt::LoadResult r = st.load(name);
  if (r.ok() && r.value.is_object() && r.value.contains("secret") && r.value["secret"].is_string()) {
    const std::string s = r.value["secret"];
    if (s.size() >= 32 && s.size() <= 128) {
      ::chmod(st.documentPath(name).c_str(), 0600);
      return s;
    }
  }
  if (r.status != rt::LoadStatus::Missing) {
    const std::string aside = st.setAside(name);
    log.line(name + ": unreadable; kept aside" + (aside.empty() ? std::string() : " as " + aside) +
             ", a new one is made");
  }
  std::random_device rd;
  std::string s;
  static const char* digits = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) s += digits[rd() & 15u];
  // Storage writes through mkstemp, so the file is 0600 from the start.
  if (!st.save(name, {{"secret", s}})) log.line(name + ": could not be written; this run's secret is not kept");
  return s;
}

// The hub as a program of its own: serves until stopped or idle.
int runHub(const rt::ProgramOptions& opts, const std::string& program) {
  const int port = opts.hubPort ? opts.hubPort : rt::kDefaultHubPort;
  const std::string file = opts.hubFile.empty() ? rt::defaultHubFile() : opts.hubFile;
  if (auto why = rt::hubFileProblem(file); !why.empty()) {
    // The default file's folder is made on first use.
    std::error_code ec;
    if (!opts.hubFile.empty() || !std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec) ||
        !rt::hubFileProblem(file).empty()) {
      std::cerr << program << ": " << why << "\n";
      return 2;
    }
  }
  // Room for every link it may hold (a window's start leaves it 1024).
  if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0) {
    const rlim_t want = rlim_t(rt::kMaxHubConnections + rt::kMaxUnsignedLinks + 64);
    if (files.rlim_cur < want) {
      files.rlim_cur = std::min(want, files.rlim_max);
      ::setrlimit(RLIMIT_NOFILE, &files);
    }
  }
  // SIGINT and SIGTERM are taken by sigtimedwait below, on every thread.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  auto say = [](const std::string& line) { std::cerr << "tazzerin hub: " << line << std::endl; };
  int servedBy = 0;
  auto server = rt::TcpHubServer::start(port, file, rt::kHubIdleExitMs, say, &servedBy);
  if (!server && servedBy != 0) {
    // One hub per database: a second would hand out the same ids.
    std::cerr << program << ": " << file << " is already served by the hub"
              << (servedBy > 0 ? " on 127.0.0.1:" + std::to_string(servedBy) : std::string()) << "\n";
    return 2;
  }
  if (!server) {
    std::cerr << program << ": cannot listen on 127.0.0.1:" << port << " (is a hub already running?)\n";
    return 1;
  }
  say("listening on 127.0.0.1:" + std::to_string(server->port()) + ", database " + rt::hubDatabasePath(file));
  // Its process id beside the file, for stopping it by hand.
  const std::string pidFile = file + ".pid";
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (!rt::writeFileAtomic(pidFile, pid)) say("cannot write " + pidFile);
  while (!server->finished()) {
    timespec second{1, 0};
    int sig = sigtimedwait(&stopSignals, nullptr, &second);
    if (sig == SIGINT || sig == SIGTERM) {
      say("stopping");
      break;
    }
  }
  server->stop();
  std::ifstream mine(pidFile);
  std::string held((std::istreambuf_iterator<char>(mine)), std::istreambuf_iterator<char>());
  if (held == pid) std::filesystem::remove(pidFile);
  return 0;
}

std::string selfExe() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

// --help and --version answer and end the program; nullopt goes on.
std::optional<int> answerInfo(const rt::ProgramOptions& opts, const std::string& program) {
  if (opts.help) {
    std::cout << rt::usageText(program);
    return 0;
  }
  if (opts.version) {
    std::cout << program << " " << TZ_VERSION << "\n";
    return 0;
  }
  return std::nullopt;
}

// A script implies headless: it drives the clock itself.
bool headlessRun(const rt::ProgramOptions& opts) { return opts.headless || opts.script.has_value(); }

rt::RuntimeConfig runtimeConfigFor(const rt::ProgramOptions& opts) {
  rt::RuntimeConfig cfg;
  cfg.resourceDir = opts.resourceDir.empty() ? std::string(TZ_RESOURCE_DIR) : opts.resourceDir;
  cfg.documentsDir = opts.documentsDir.empty() ? rt::defaultDocumentsDir() : opts.documentsDir;
  cfg.seed = opts.seed.value_or(0);
  return cfg;
}

// The script to run, opened before anything starts so a bad path fails
// cleanly: null when none is named, false when it cannot be read.
bool openScript(const rt::ProgramOptions& opts, std::ifstream& file, std::istream*& script,
                const std::string& program) {
  script = nullptr;
  if (!opts.script) return true;
  if (*opts.script == "-") {
    script = &std::cin;
    return true;
  }
  file.open(*opts.script);
  if (!file) {
    std::cerr << program << ": cannot read script '" << *opts.script << "'\n";
    return false;
  }
  script = &file;
  return true;
}

// The SDL window; false (said on stderr) when none can be opened.
bool openWindow(const rt::RuntimeConfig& cfg, bool mute, std::unique_ptr<rt::Backend>& backend,
                const std::string& program) {
  try {
    backend = std::make_unique<rt::SdlWindowBackend>(static_cast<int>(cfg.contentWidth),
                                                     static_cast<int>(cfg.contentHeight), mute);
    return true;
  } catch (const std::exception& e) {
    std::cerr << program << ": " << e.what() << " (try --headless)\n";
    return false;
  }
}

// The connection check: always up for the desktop's own stand-ins, else the
// settings' target.
void pointProbe(rt::Runtime& rt, const tz::Settings& settings) {
  if (tz::ProbeTarget probe = tz::probeTargetFor(settings); probe.always) {
    rt.probeOverride = [] { return true; };
  } else {
    rt.probeHost = probe.host;
    rt.probePort = probe.port;
  }
}

// The game network as a client of the hub on 127.0.0.1; the first program
// that finds none starts it as a program of its own.
std::shared_ptr<rt::NetClient> attachHub(rt::Runtime& rt, const rt::ProgramOptions& opts,
                                         const std::string& documentsDir) {
  int port = opts.hubPort ? opts.hubPort : rt::kDefaultHubPort;
  const std::string hubFile = opts.hubFile;  // "": the hub's default
  // The file is served already, on another port: that hub is the one.
  const std::string file = hubFile.empty() ? rt::defaultHubFile() : hubFile;
  if (const int serving = rt::hubPortFor(file, port); serving != port) {
    rt.log().line("game network: " + file + " is served on port " + std::to_string(serving) + "; using that hub");
    port = serving;
  }
  const std::string exe = selfExe();
  std::function<void()> startHub;
  if (!exe.empty()) startHub = [exe, port, hubFile] { rt::startHubProcess(exe, port, hubFile); };
  auto hubLink = std::make_shared<rt::TcpLink>(port, startHub);
  auto net = std::make_shared<rt::NetClient>(
      rt, hubLink, opts.playerId.empty() ? defaultPlayerId(documentsDir) : opts.playerId,
      opts.playerAlias.empty() ? std::string("Player") : opts.playerAlias,
      playerSecret(rt.storage(), rt.log()));
  rt.gameNetwork().attach(net);
  // The hub's own refusal (this player is signed in in another window)
  // is said in the window, not left as a sign-in that never comes.
  rt::Runtime* r = &rt;
  net->setRefusedListener([r](const std::string& why) {
    if (r->native().openAlerts().empty()) r->native().showAlert("Game Network", why, {"OK"}, nullptr);
  });
  return net;
}

// The window, or headless in real time, until the app asks to exit or the
// process is told to stop.
void runLoop(rt::Runtime& rt) {
  rt::MainLoop loop(rt);
  std::thread stopper;
  if (::pipe(g_stopPipe) == 0) {
    stopper = std::thread([&loop] {
      char c = 0;
      while (::read(g_stopPipe[0], &c, 1) < 0 && errno == EINTR) {
      }
      if (c == 's') loop.stop();
    });
  }
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  loop.run();
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  if (stopper.joinable()) {
    const char done = 'd';
    (void)!::write(g_stopPipe[1], &done, 1);
    stopper.join();
    ::close(g_stopPipe[0]);
    ::close(g_stopPipe[1]);
    g_stopPipe[0] = g_stopPipe[1] = -1;
  }
}

// One run of the game on its runtime: the app started, the script or the
// loop, and the exit. Returns the program's status.
int runGame(const rt::ProgramOptions& opts, const rt::RuntimeConfig& cfg,
            std::unique_ptr<rt::Backend> backend, std::istream* script) {
  const bool headless = headlessRun(opts);
  rt::Runtime rt(cfg, rt::desktopParts(std::move(backend)));
  tz::mapGameFonts(rt.fonts(), cfg.resourceDir);
  rt::installTextMeasurer(rt);
  tz::Settings settings = opts.settingsFile.empty()
                              ? tz::Settings{}
                              : tz::Settings::load(opts.settingsFile, &rt.log());
  pointProbe(rt, settings);
  // Headless runs keep the scripted stand-in unless a hub port is named.
  std::shared_ptr<rt::NetClient> net;
  if (!headless || opts.hubPort != 0) net = attachHub(rt, opts, cfg.documentsDir);

  tz::App app(rt, tz::buildFlagsFrom(opts), settings);
  // The desktop store sells the game's products at its own prices.
  rt.store().catalogue = tz::desktopCatalogue();
  tz::registerScenes(app);
  tz::runMain(app);
  rt.runPosted();
  rt.systemEvent("applicationStart");
  rt.runPosted();

  int status = 0;
  if (script) {
    rt::ScriptDriver driver(rt, std::cout, std::cerr);
    status = driver.run(*script);
  } else {
    runLoop(rt);
  }
  rt.systemEvent("applicationExit");
  rt.runPosted();
  if (net) net->logout();
  rt.gameNetwork().attach(nullptr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = "tazzerin";
  std::vector<std::string> args(argv + 1, argv + argc);
  rt::ParsedOptions parsed = rt::parseOptions(args);
  if (!parsed.ok) {
    std::cerr << program << ": " << parsed.error << "\nTry '" << program << " --help'.\n";
    return 2;
  }
  const rt::ProgramOptions& opts = parsed.options;
  if (auto done = answerInfo(opts, program)) return *done;
  if (opts.hub) return runHub(opts, program);

  const rt::RuntimeConfig cfg = runtimeConfigFor(opts);
  if (std::string why = rt::programPathProblem(opts, cfg.resourceDir, cfg.documentsDir); !why.empty()) {
    std::cerr << program << ": " << why << "\n";
    return 2;
  }
  // Before anything reads or sweeps the folder: a second program on it stops here.
  std::string lockProblem;
  auto docsLock = tz::DocumentsLock::take(cfg.documentsDir, lockProblem);
  if (!docsLock) {
    std::cerr << program << ": " << lockProblem << "\n";
    return 2;
  }
  std::ifstream scriptFile;
  std::istream* script = nullptr;
  if (!openScript(opts, scriptFile, script, program)) return 2;
  std::unique_ptr<rt::Backend> backend;
  if (!headlessRun(opts) && !openWindow(cfg, opts.mute, backend, program)) return 1;
  return runGame(opts, cfg, std::move(backend), script);
}
