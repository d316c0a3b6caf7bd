// Command-line options of the tazzerin program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/app.h"  // StoreBuild, Edition and their names

namespace rt {

struct ProgramOptions {
  bool help = false, version = false;
  std::string documentsDir;  // empty: the default documents folder
  std::string resourceDir;   // empty: the built resources
  std::optional<uint64_t> seed;
  std::optional<tz::StoreBuild> store;  // "apple", "google" or "kindle"
  std::optional<tz::Edition> edition;   // "standard", "pro" or "deluxe"
  bool noPurchases = false;
  bool noAdverts = false;  // a build without adverts
  bool debugLog = false;   // debug log lines even in a release build
  bool mute = false;
  std::string settingsFile;
  bool headless = false;
  std::optional<std::string> script;  // a file, or "-" for standard input
  // The local player on the game network (two windows: two players).
  std::string playerId;     // empty: made from the user and the documents folder
  std::string playerAlias;  // empty: "Player"
  bool hub = false;         // run the hub program only
  int hubPort = 0;          // 0: the default port
  std::string hubFile;      // empty: the default match file
};

struct ParsedOptions {
  bool ok = true;
  std::string error;  // why parsing failed (exit status 2)
  ProgramOptions options;
};

// Parses the arguments after the program name (CLI11). Accepts "--flag
// value" and "--flag=value"; a flag given twice keeps its later value.
ParsedOptions parseOptions(const std::vector<std::string>& args);
std::string usageText(const std::string& program);

// Path checks run before anything starts. Each gives "" when the path can be
// used, else the message to print before exiting with status 2.
// A file the program reads (settings, script) must be a regular file: a
// folder, FIFO or device is refused without opening it, so start-up never
// blocks on one.
std::string inputFileProblem(const std::string& what, const std::string& path);
std::string resourceDirProblem(const std::string& dir);
// Made when missing; must then be a folder the program can write in.
std::string documentsDirProblem(const std::string& dir);
// The hub's match file: a regular file, or a missing one in an existing
// folder the program can write in. Never a folder, device, FIFO or link.
std::string hubFileProblem(const std::string& path);
// Every path of a run, in the order the program uses them (script "-" is
// standard input and is not checked).
std::string programPathProblem(const ProgramOptions& o, const std::string& resourceDir,
                               const std::string& documentsDir);

}  // namespace rt
