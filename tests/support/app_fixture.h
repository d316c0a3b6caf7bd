// Headless apps in a test's own temp documents folder: the shared base (the
// folder, a runtime and app on it, documents, stage texts, named objects and
// taps) and the shell's fixture that starts the app as the program does.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/game_scene.h"
#include "platform/desktop.h"
#include "platform/backends/headless.h"
#include "platform/core/runtime.h"
#include "main/main.h"
#include "shell/app.h"
#include "support/stage_helpers.h"

namespace tztest {

inline tz::BuildFlags flagsFor(tz::StoreBuild s, tz::Edition e = tz::Edition::Standard,
                               bool purchases = true) {
  return tz::BuildFlags::make(s, e, purchases, false);
}

class HeadlessAppFixture : public ::testing::Test {
 protected:
  // Drops the app and runtime, then the folder; the next use makes a new one.
  void TearDown() override {
    failOnHandlerErrors();
    app.reset();
    rt.reset();
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    dir.clear();
  }

  // The documents folder of this test (made on first use, kept across apps).
  const std::string& docs() {
    if (dir.empty()) {
      std::random_device rd;
      dir = (std::filesystem::temp_directory_path() /
             ("tz_test_" + std::to_string(rd()) + "_" + std::to_string(rd())))
                .string();
      std::filesystem::create_directories(dir);
    }
    return dir;
  }

  // A fresh runtime and app on the folder (an earlier one is dropped; the
  // folder stays). `tweak` may change the runtime's config first.
  tz::App& newApp(uint64_t seed, tz::BuildFlags flags, tz::Settings settings = {},
                  const std::function<void(rt::RuntimeConfig&)>& tweak = nullptr) {
    app.reset();
    rt.reset();
    rt::RuntimeConfig cfg;
    cfg.documentsDir = docs();
    cfg.resourceDir = TZ_TEST_RESOURCES;
    cfg.seed = seed;
    cfg.logEcho = false;
    if (tweak) tweak(cfg);
    failOnHandlerErrors();
    handlerErrorsExpected = false;
    rt = std::make_unique<rt::Runtime>(cfg, rt::desktopParts());
    app = std::make_unique<tz::App>(*rt, flags, std::move(settings));
    return *app;
  }

  // The visit of the game scene on screen; the test fails without one.
  tz::GameVisit& game() {
    tz::GameVisit* v = app ? tz::currentGameVisit(*app) : nullptr;
    if (!v) throw std::runtime_error("the game scene is not on screen");
    return *v;
  }

  // A test that provokes a handler's exception says so; any other exception
  // a handler threw fails the test.
  void expectHandlerError() { handlerErrorsExpected = true; }
  void failOnHandlerErrors() {
    if (!rt || handlerErrorsExpected) return;
    for (const auto& e : rt->errors()) ADD_FAILURE() << "a handler threw: " << e;
  }

  void advance(int64_t ms) {
    rt->advance(ms);
    rt->runPosted();
  }

  std::vector<std::string> texts() const { return stageTexts(*rt); }
  bool showsText(const std::string& s) const { return stageShows(*rt, s); }
  // Finds a named object anywhere on the stage.
  rt::ObjectPtr find(const std::string& name) const { return findOnStage(*rt, name); }
  // A tap (began + ended) at a content point.
  bool tapAt(float x, float y) { return tapStageAt(*rt, x, y); }
  // A tap on the centre of an object (buttons are centred on their position).
  bool tap(const rt::ObjectPtr& o) {
    if (!o) return false;
    rt::Point p = o->localToContent({0, 0});
    if (o->kind() != rt::ObjectKind::Button) p = o->localToContent({o->width() / 2, o->height() / 2});
    return tapAt(p.x, p.y);
  }
  bool key(const std::string& name, const std::string& phase = "down") {
    bool r = rt->key(name, phase);
    rt->runPosted();
    return r;
  }

  // The files as on disk: what the app saved is written first (saves are
  // written behind the loop).
  void flushSaves() const {
    if (rt) rt->storage().flush();
  }
  nlohmann::json readDoc(const std::string& name) const {
    flushSaves();
    std::ifstream in(std::filesystem::path(dir) / name);
    if (!in) return nullptr;
    return nlohmann::json::parse(in, nullptr, false);
  }
  // Put on disk under the app: a save still waiting would write over it.
  void writeDoc(const std::string& name, const std::string& text) {
    flushSaves();
    std::ofstream out(std::filesystem::path(docs()) / name, std::ios::binary);
    out << text;
  }
  void writeTileSet(const nlohmann::json& j) { writeDoc("tileSet.json", j.dump()); }
  bool docExists(const std::string& name) const {
    flushSaves();
    return std::filesystem::exists(std::filesystem::path(dir) / name);
  }

  std::string dir;
  bool handlerErrorsExpected = false;
  std::unique_ptr<rt::Runtime> rt;
  std::unique_ptr<tz::App> app;
};

// The shell's app: the connectivity probe answers `online`, and start() runs
// the program's start-up.
class AppFixture : public HeadlessAppFixture {
 protected:
  // A fresh runtime and app (an earlier one is dropped; the folder stays).
  tz::App& makeApp(tz::BuildFlags flags, tz::Settings settings = {},
                   const std::function<void(rt::RuntimeConfig&)>& tweak = nullptr) {
    newApp(11, flags, std::move(settings), tweak);
    rt->probeOverride = [this] { return online; };
    return *app;
  }

  // Start-up as the program runs it, then time enough for the first scene.
  void start(int64_t settleMs = 1000) {
    tz::registerScenes(*app);
    tz::runMain(*app);
    rt->runPosted();
    rt->systemEvent("applicationStart");
    rt->runPosted();
    rt->probeOverride = [this] { return online; };
    advance(settleMs);
  }

  bool online = true;  // what the connectivity probe answers
};

}  // namespace tztest
