// Command-line options of the tazzerin program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rt {

struct ProgramOptions {
  bool help = false, version = false;
  std::string documentsDir;  // empty: the default documents folder
  std::string resourceDir;   // empty: the built resources
  std::optional<uint64_t> seed;
  std::optional<std::string> store;    // "apple", "google" or "kindle"
  std::optional<std::string> edition;  // "standard", "pro" or "deluxe"
  bool noPurchases = false;
  bool noAdverts = false;  // a build without adverts
  bool debugLog = false;   // debug log lines even in a release build
  bool mute = false;
  std::string settingsFile;
  bool headless = false;
  std::optional<std::string> script;  // a file, or "-" for standard input
};

struct ParsedOptions {
  bool ok = true;
  std::string error;  // why parsing failed (exit status 2)
  ProgramOptions options;
};

// Parses the arguments after the program name. Accepts "--flag value" and
// "--flag=value".
ParsedOptions parseOptions(const std::vector<std::string>& args);
std::string usageText(const std::string& program);

}  // namespace rt
