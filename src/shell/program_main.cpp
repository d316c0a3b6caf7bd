// The tazzerin program: options, the runtime and its backend, the app, and
// then the window loop or the headless script.
#include <cctype>
#include <cstdlib>
#include <functional>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/core/cli.h"
#include "platform/standins/game_network.h"
#include "platform/core/main_loop.h"
#include "platform/backends/render.h"
#include "platform/core/runtime.h"
#include "platform/backends/script.h"
#include "store/store.h"
#include "platform/backends/sdl_window.h"
#include "shell/app.h"
#include "shell/build_options.h"
#include "shell/game_fonts.h"
#include "shell/main.h"

namespace {

rt::MainLoop* g_loop = nullptr;
void onSignal(int) {
  if (g_loop) g_loop->stop();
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
  if (opts.help) {
    std::cout << rt::usageText(program);
    return 0;
  }
  if (opts.version) {
    std::cout << program << " " << TZ_VERSION << "\n";
    return 0;
  }

  rt::RuntimeConfig cfg;
  cfg.resourceDir = opts.resourceDir.empty() ? std::string(TZ_RESOURCE_DIR) : opts.resourceDir;
  cfg.documentsDir = opts.documentsDir.empty() ? rt::defaultDocumentsDir() : opts.documentsDir;
  cfg.seed = opts.seed.value_or(0);
  const bool headless = opts.headless || opts.script.has_value();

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

  // Open the script before anything starts, so a bad path fails cleanly.
  std::ifstream scriptFile;
  std::istream* script = nullptr;
  if (opts.script) {
    if (*opts.script == "-") {
      script = &std::cin;
    } else {
      scriptFile.open(*opts.script);
      if (!scriptFile) {
        std::cerr << program << ": cannot read script '" << *opts.script << "'\n";
        return 2;
      }
      script = &scriptFile;
    }
  }

  std::unique_ptr<rt::Backend> backend;
  if (!headless) {
    try {
      auto w = std::make_unique<rt::SdlWindowBackend>(static_cast<int>(cfg.contentWidth),
                                                      static_cast<int>(cfg.contentHeight), opts.mute);
      backend = std::move(w);
    } catch (const std::exception& e) {
      std::cerr << program << ": " << e.what() << " (try --headless)\n";
      return 1;
    }
  }

  int status = 0;
  {
    rt::Runtime rt(cfg, std::move(backend));
    tz::mapGameFonts(rt.fonts(), cfg.resourceDir);
    rt::installTextMeasurer(rt);
    tz::Settings settings = opts.settingsFile.empty()
                                ? tz::Settings{}
                                : tz::Settings::load(opts.settingsFile, &rt.log());
    rt.probeHost = settings.probeHost;
    rt.probePort = settings.probePort;

    // The game network: in the window a client of the hub on 127.0.0.1 (the
    // first program that finds none runs one); headless runs keep the
    // scripted stand-in unless a hub port is named.
    std::shared_ptr<rt::NetClient> net;
    if (!headless || opts.hubPort != 0) {
      auto hubLink = std::make_shared<rt::TcpLink>(opts.hubPort ? opts.hubPort : rt::kDefaultHubPort,
                                                   opts.hubFile.empty() ? rt::defaultHubFile() : opts.hubFile);
      net = std::make_shared<rt::NetClient>(
          rt, hubLink, opts.playerId.empty() ? defaultPlayerId(cfg.documentsDir) : opts.playerId,
          opts.playerAlias.empty() ? std::string("Player") : opts.playerAlias);
      rt.gameNetwork().attach(net);
      // Joins the hub now, or becomes it, so a second program finds one.
      hubLink->ensure();
    }

    tz::App app(rt, tz::buildFlagsFrom(opts), settings);
    // The desktop store sells the game's products at its own prices.
    rt.store().catalogue = tz::desktopCatalogue();
    tz::registerScenes(app);
    tz::runMain(app);
    rt.runPosted();
    rt.systemEvent("applicationStart");
    rt.runPosted();

    if (script) {
      rt::ScriptDriver driver(rt, std::cout, std::cerr);
      status = driver.run(*script);
    } else {
      // The window, or headless in real time until the app asks to exit or
      // the process is told to stop.
      rt::MainLoop loop(rt);
      g_loop = &loop;
      std::signal(SIGINT, onSignal);
      std::signal(SIGTERM, onSignal);
      loop.run();
      std::signal(SIGINT, SIG_DFL);
      std::signal(SIGTERM, SIG_DFL);
      g_loop = nullptr;
    }
    rt.systemEvent("applicationExit");
    rt.runPosted();
    if (net) net->logout();
    rt.gameNetwork().attach(nullptr);
  }
  return status;
}
