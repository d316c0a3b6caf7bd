// The commit journal "tazzerin.journal" as opening the documents folder
// reads it, beside two records and their temp files. Whatever the bytes,
// the folder opens, each record is the old or the new whole value, and no
// journal or temp file is left.
#include <filesystem>

#include "fuzz_support.h"
#include "platform/core/storage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  const fs::path docs = fs::path(tzfuzz::scratchDir()) / "journal";
  std::error_code ec;
  fs::remove_all(docs, ec);
  fs::create_directories(docs);
  const std::string oldText = R"({"CN": 1})", newText = R"({"CN": 2})";
  for (const char* name : {"data.json", "tileSet.json"}) {
    std::ofstream(docs / name) << oldText;
    std::ofstream(docs / ("." + std::string(name) + ".tmp-aaaaaa")) << newText;
  }
  tzfuzz::writeFile((docs / rt::Storage::kJournalName).string(), data, size);
  {
    rt::Storage s(docs.string(), "");
    for (const char* name : {"data.json", "tileSet.json"}) {
      const rt::LoadResult r = s.load(name);
      tzfuzz::require(r.ok() && (r.value == nlohmann::json::parse(oldText) ||
                                 r.value == nlohmann::json::parse(newText)));
    }
  }
  for (const auto& e : fs::directory_iterator(docs)) {
    const std::string name = e.path().filename().string();
    tzfuzz::require(name == "data.json" || name == "tileSet.json");
  }
  return 0;
}
