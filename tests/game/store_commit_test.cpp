// The hour and its kept transaction id, a take-back of the hour and its
// mark: each pair is changed in one step, so a kill at any step of its
// commit leaves both or neither on disk. Checked as the next start reads
// them, through the kept transactions and the board record.
#include <gtest/gtest.h>

#include "platform/core/storage.h"
#include "store/purchase_requests.h"
#include "store_fixture.h"

namespace {

using tz::StoreBuild;

class StoreCommit : public tztest::StoreFixture, public ::testing::WithParamInterface<int> {};

TEST_P(StoreCommit, AKillAtAnyStepKeepsTheHourAndItsIdTogether) {
  const int killAt = GetParam();
  struct Case {
    const char* state;
    const char* key;   // the id kept once the step is on disk
    int64_t mtAfter;   // the board's seconds once it is
  } cases[] = {{"purchased", "H-2", 1200 + 3600}, {"refunded", "R:H-1", 4000 - 3600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    TearDown();
    // The hour of the take-back was granted in an earlier run.
    startStore(StoreBuild::Google, R"({"SP": 3, "GLD": 100000, "TXID": ["H-1"]})");
    const bool buying = std::string(c.state) == "purchased";
    writeDoc("tileSet.json", buying ? R"({"MT": 1200, "MMT": 1200})" : R"({"MT": 4000, "MMT": 4200})");
    int asked = 0;
    rt->storage().setCommitHook([&](rt::CommitStep, const std::string&) {
      return rt::Storage::HookAnswer{++asked == killAt ? rt::Storage::HookAnswer::Kill
                                                       : rt::Storage::HookAnswer::Go};
    });
    if (buying) inFlight(11);
    transaction(c.state, 11, {{"identifier", buying ? "H-2" : "H-1"}});
    rt->storage().setCommitHook(nullptr);
    handlerErrorsExpected = true;  // what the killed run still did is not this test's
    app.reset();
    rt.reset();

    // The next start.
    startStore(StoreBuild::Google, nullptr);
    const bool kept = app->module<tz::Purchases>().kept().has(c.key);
    const int64_t mt = readDoc("tileSet.json")["MT"].get<int64_t>();
    EXPECT_EQ(mt, kept ? c.mtAfter : (buying ? 1200 : 4000)) << "the id " << (kept ? "kept" : "not kept");
    if (killAt > 8) {
      EXPECT_TRUE(kept) << "no kill: the step is on disk";
    }
  }
}

// Every step of the commit, and none.
INSTANTIATE_TEST_SUITE_P(EachStep, StoreCommit, ::testing::Range(1, 10));

}  // namespace
