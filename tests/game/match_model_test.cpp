// The match models: the record and its checks, the real-time protocol and
// the turn-based data and result rules.
#include <gtest/gtest.h>

#include <deque>

#include "match/match_record.h"
#include "match/realtime_protocol.h"
#include "match/turn_based.h"
#include "support/app_fixture.h"

namespace {

using json = nlohmann::json;
using tz::MatchSetRecord;
using tz::RealtimeProtocol;

// Twenty different codes, 1 to 20, all inside the accepted letter range. Since no code repeats, a
// changed or shifted entry shows up in a comparison with the whole list.
std::vector<int> letters() {
  std::vector<int> v;
  for (int i = 1; i <= 20; ++i) v.push_back(i);
  return v;
}
// Runs 1, 2, 3, 4, 5, 1, 2 and so on, so each ordinary gem code appears four times. Code 6, the
// wild gem, is left out because a dealt board that holds it is refused.
std::vector<int> gems() {
  std::vector<int> v;
  for (int i = 0; i < 20; ++i) v.push_back(1 + i % 5);
  return v;
}
// A message that parseBoardMessage accepts: the current lists (CLTT, CCB) equal the dealt ones
// (CLTTN, CCBN), as they must before play. The tests copy it and spoil single fields, so a refusal
// has one cause.
json boardJson() {
  return {{"MMT", 180}, {"MT", 180},       {"CPO", 0},         {"CMSG", " "},      {"CMX", 0},
          {"CMN", 1},   {"CWC", 0},        {"CWT", json::array()}, {"CLTT", letters()}, {"CLTTN", letters()},
          {"CCB", gems()}, {"CCBN", gems()}};
}

// ---------------------------------------------------------------- record

TEST(MatchBoardMessage, TakesOnlyTheBoardAndResetsTheRest) {
  // Each field set here is well formed but is not part of the board. The message must still be
  // accepted, with these values replaced by the starting ones: MT goes from 5 back to 180, CPO
  // from 999999 to 0, and both words in CWT go.
  json j = boardJson();
  j["MT"] = 5;  // a peer that would shorten this player's clock
  j["CPO"] = 999999;
  j["CWC"] = 2;
  j["CWT"] = {"CAT", "DOG"};
  j["CMX"] = 7;
  auto r = tz::parseBoardMessage(j.dump());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->MT, 180);
  EXPECT_EQ(r->MMT, 180);
  EXPECT_EQ(r->CPO, 0);
  EXPECT_EQ(r->CWC, 0);
  EXPECT_TRUE(r->CWT.empty());
  EXPECT_EQ(r->CMX, 0);
  EXPECT_EQ(r->CMN, 1);
  EXPECT_EQ(r->CLTT, letters());
  EXPECT_EQ(r->CCBN, gems());
  // The message a host sends is taken back whole.
  MatchSetRecord dealt;
  // Only the four lists are filled; the other fields keep the record's defaults. The round trip
  // therefore shows that boardMessage output passes the same strict parser, and that the
  // opponent's id does not travel with the board.
  dealt.CLTT = dealt.CLTTN = letters();
  dealt.CCB = dealt.CCBN = gems();
  auto back = tz::parseBoardMessage(tz::boardMessage(dealt));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->CLTT, dealt.CLTT);
  EXPECT_FALSE(json::parse(tz::boardMessage(dealt)).contains("OPID"));
}

TEST(MatchBoardMessage, MalformedBoardsAreDropped) {
  // The length, range and type cases spoil a current list and its dealt twin in the same way, so
  // the refusal cannot come from the two merely differing. The two "differs" cases do the reverse:
  // they change one list to a value that is valid in itself. For the gems, entry 5 is 1, and 1 % 5
  // + 1 gives 2, still an ordinary gem.
  struct Case {
    const char* why;
    std::function<void(json&)> spoil;
  } cases[] = {
      {"19 letters", [](json& j) { j["CLTT"].erase(0); j["CLTTN"].erase(0); }},
      {"letter 27", [](json& j) { j["CLTT"][3] = 27; j["CLTTN"][3] = 27; }},
      {"letter 0", [](json& j) { j["CLTT"][0] = 0; j["CLTTN"][0] = 0; }},
      {"a fraction", [](json& j) { j["CLTT"][1] = 2.5; j["CLTTN"][1] = 2.5; }},
      {"a text", [](json& j) { j["CCB"][1] = "2"; j["CCBN"][1] = "2"; }},
      {"the wild gem", [](json& j) { j["CCB"][1] = 6; j["CCBN"][1] = 6; }},
      {"board now differs from the deal", [](json& j) { j["CLTT"][5] = 1; }},
      {"gems now differ from the deal", [](json& j) { j["CCBN"][5] = j["CCB"][5].get<int>() % 5 + 1; }},
      {"no CCBN", [](json& j) { j.erase("CCBN"); }},
      {"CLTT not a list", [](json& j) { j["CLTT"] = "CLTT"; }},
  };
  for (const auto& c : cases) {
    json j = boardJson();
    c.spoil(j);
    EXPECT_FALSE(tz::parseBoardMessage(j.dump())) << c.why;
  }
  // Texts that are broken JSON, JSON without the board, or another message's word must give an
  // empty result. The caller can hand over whatever text arrives without sorting it first.
  for (const char* t : {"", "CLTT", "[1,2]", "{\"CLTT\":", "opbegan", " {}"})
    EXPECT_FALSE(tz::parseBoardMessage(t)) << t;
}

TEST(MatchNames, CutTo24CharactersWithoutControls) {
  EXPECT_EQ(tz::cleanName("Ann"), "Ann");
  // Tab, newline and the delete character are removed, not replaced by blanks, so the letters
  // close up.
  EXPECT_EQ(tz::cleanName("A\tn\nn\x7f"), "Ann");
  EXPECT_EQ(tz::cleanName(std::string(40, 'x')), std::string(24, 'x'));
  // The limit counts characters, not bytes. The accented letter takes two bytes but counts once,
  // so 23 more letters fit and the result is 25 bytes long. Bytes that are not valid UTF-8 are
  // dropped, as the next check shows.
  EXPECT_EQ(tz::cleanName("\xc3\xa9" + std::string(30, 'e')), "\xc3\xa9" + std::string(23, 'e'));
  EXPECT_EQ(tz::cleanName("bad\xff\xfe byte"), "bad byte");
  EXPECT_EQ(tz::plainNumber("1200"), 1200);
  // Ten digits are the most that is accepted, and this value needs more than 32 bits. Eleven
  // digits, signs, blanks, exponents and hex forms are all refused; the whole text must be digits.
  EXPECT_EQ(tz::plainNumber("9999999999"), 9999999999);
  for (const char* bad : {"", "12345678901", "-5", "+5", "5 ", " 5", "1e3", "0x10", "12a"})
    EXPECT_FALSE(tz::plainNumber(bad)) << bad;
}

class MatchFileTest : public tztest::HeadlessAppFixture {};

TEST_F(MatchFileTest, SavedRecordComesBackAndABadOneCountsAsMissing) {
  tz::App& app = newApp(1, tztest::flagsFor(tz::StoreBuild::Apple));
  EXPECT_FALSE(tz::loadMatchSet(app));
  MatchSetRecord r;
  r.ID = "M7";
  r.OPID = "B-2";
  r.OPA = "Bob Roy";
  r.MT = 95;
  r.CPO = 3000;
  r.CWC = 1;
  r.CWT = {"CAT"};
  r.CLTT = r.CLTTN = letters();
  r.CCB = r.CCBN = gems();
  // A saved record is a game in progress, so CLTT may differ from the dealt CLTTN here, while a
  // board message with such a difference is refused. Both lists must come back separately.
  r.CLTT[0] = 20;  // an S placed after the deal
  ASSERT_TRUE(tz::saveMatchSet(app, r));
  auto back = tz::loadMatchSet(app);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->MT, 95);
  EXPECT_EQ(back->CLTT[0], 20);
  EXPECT_EQ(back->CLTTN[0], 1);
  EXPECT_EQ(back->CWT, std::vector<std::string>{"CAT"});
  EXPECT_EQ(back->OPA, "Bob Roy");
  // A record whose words fall short of its count, or with a clock of 500, is
  // refused and kept aside, never over the one kept before.
  int refused = 0;
  // Each edit starts again from the good record, which holds one word and a count of 1. The third
  // puts letter 30 on the board, beyond the accepted range.
  for (auto spoil : {std::function<void(json&)>([](json& j) { j["CWC"] = 3; }),
                     std::function<void(json&)>([](json& j) { j["MT"] = 500; }),
                     std::function<void(json&)>([](json& j) { j["CLTT"][0] = 30; })}) {
    json j = r;
    spoil(j);
    writeDoc("matchSet.json", j.dump());
    EXPECT_FALSE(tz::loadMatchSet(app));
    EXPECT_FALSE(docExists("matchSet.json"));
    EXPECT_TRUE(docExists("matchSet.json.corrupt"));
    // The first refused file becomes matchSet.json.corrupt and later ones get a number: the second
    // refusal leaves .corrupt.1 and the third .corrupt.2. The plain name exists from the first
    // round on, so only the numbered name proves that a later file was kept too.
    if (refused > 0) {
      EXPECT_TRUE(docExists("matchSet.json.corrupt." + std::to_string(refused)));
    }
    ++refused;
  }
  tz::removeMatchSet(app);  // nothing there: nothing happens
}

// ---------------------------------------------------------- real-time

// Two protocol models joined by a wire that holds each text until the
// receiver's clock reaches it; each side ticks on its own clock.
struct Device {
  RealtimeProtocol p;
  int64_t offset;  // ms this device started after the first
  // Each text this side put on the wire, in order, kept after delivery so a test can look at the
  // wording.
  std::vector<std::string> sent = {};
  bool electionRunning = false;
  // A count and not a flag, so that a decision reported twice fails the test.
  int decidedCount = 0;
};

struct Wire {
  // Each queue is named after its receiver and pairs a delivery time on the shared clock with the
  // text. Entries are added in time order, so looking at the front is enough to find what is due.
  std::deque<std::pair<int64_t, std::string>> toA, toB;
};

// Steps a shared clock by 10 ms and gives each side a tick at every full second of its own clock.
// With an offset of 900, Bob ticks at 1900, 2900 and so on while Ann ticks at 1000, 2000. The 10
// ms step divides the offsets, the second and the 30 ms delay, so no tick is stepped over.
void runElection(Device& a, Device& b, int64_t untilMs) {
  Wire w;
  auto sendAll = [](Device& s, std::deque<std::pair<int64_t, std::string>>& q, const tz::RealtimeEffects& fx,
                    int64_t now) {
    for (const auto& t : fx.send) {
      s.sent.push_back(t);
      q.emplace_back(now + 30, t);
    }
  };
  // Takes only the flags from an effect. Texts go on the wire solely through sendAll, which is
  // called for ticks.
  auto apply = [](Device& s, const tz::RealtimeEffects& fx) {
    if (fx.electionStarts) s.electionRunning = true;
    if (fx.decided) ++s.decidedCount;
  };
  for (int64_t now = 0; now <= untilMs; now += 10) {
    for (Device* s : {&a, &b}) {
      auto& out = s == &a ? w.toB : w.toA;
      const int64_t local = now - s->offset;
      if (local > 0 && local % 1000 == 0) {
        // The two phases have separate ticks, and the phase is read anew each second because a
        // handshake tick can start the election. Ticks go on after the decision, which lets
        // decidedCount catch a repeat.
        auto fx = s->p.phase() == RealtimeProtocol::Phase::Handshake ? s->p.handshakeTick() : s->p.electionTick();
        sendAll(*s, out, fx, now);
        apply(*s, fx);
      }
    }
    for (auto* q : {&w.toA, &w.toB}) {
      Device& to = q == &w.toA ? a : b;
      while (!q->empty() && q->front().first <= now) {
        // A text that arrives before the receiver has started is taken off the queue and lost, as
        // with a device not yet listening. The late-joiner cases thus need the sender to repeat
        // its words.
        if (now >= to.offset) apply(to, to.p.onMessage(q->front().second));
        q->pop_front();
      }
    }
  }
}

TEST(RealtimeElection, EndsWithExactlyOneHost) {
  // aCreates and bCreates tell who made the room; the numbers are what the sides exchange as
  // "opnum". Two creators with 50 each cannot be separated by number alone, yet must still end
  // with one host.
  struct Case {
    const char* what;
    bool aCreates, bCreates;
    int aNum, bNum;
    int64_t skew;
  } cases[] = {{"a tie in an auto-match", true, true, 50, 50, 0},
               {"a tie with 900 ms skew", true, true, 50, 50, 900},
               {"the higher number hosts", true, true, 30, 71, 0},
               {"skewed, different numbers", true, true, 71, 30, 900},
               {"an invitation", true, false, 12, 0, 0},
               {"an invitation, joiner late", true, false, 99, 0, 900}};
  for (const auto& c : cases) {
    Device a{RealtimeProtocol({}, c.aCreates, "Ann", "A-1", "B-2", c.aNum), 0};
    Device b{RealtimeProtocol({}, c.bCreates, "Bob", "B-2", "A-1", c.bNum), c.skew};
    // 15 seconds give Ann 15 ticks and a Bob who starts 900 ms late 14.
    runElection(a, b, 15000);
    EXPECT_TRUE(a.p.decided()) << c.what;
    EXPECT_TRUE(b.p.decided()) << c.what;
    EXPECT_EQ(a.decidedCount, 1) << c.what;
    EXPECT_EQ(b.decidedCount, 1) << c.what;
    // Between two creators the check is that exactly one side hosts. When Bob only joins, the
    // check below also says which one: Ann, whatever the numbers.
    EXPECT_NE(a.p.isHost(), b.p.isHost()) << c.what;
    EXPECT_EQ(a.p.opName(), "Bob") << c.what;
    EXPECT_EQ(b.p.opName(), "Ann") << c.what;
    if (!c.bCreates) {
      EXPECT_TRUE(a.p.isHost()) << "the inviter hosts: " << c.what;
    }
  }
  // The first words on the wire are the handshake's, with the first name.
  Device a{RealtimeProtocol({}, true, "Ann", "A-1", "B-2", 71), 0};
  Device b{RealtimeProtocol({}, false, "Bob", "B-2", "A-1", 0), 0};
  runElection(a, b, 8000);
  ASSERT_GE(a.sent.size(), 3u);
  EXPECT_EQ(a.sent[0], "alias Ann");
  EXPECT_NE(std::find(a.sent.begin(), a.sent.end(), "opnum 71"), a.sent.end());
  EXPECT_NE(std::find(b.sent.begin(), b.sent.end(), "opnum 0"), b.sent.end());
}

TEST(RealtimeElection, GivesUpWhenThePeerNeverAnswers) {
  tz::RealtimeTiming t;
  t.giveUpTicks = 5;
  RealtimeProtocol p(t, true, "Ann", "A-1", "B-2", 40);
  int timedOut = 0;
  // The ticks run well past the limit of 5, so a sum of 1 shows both that the give-up comes and
  // that it is not reported again.
  for (int i = 0; i < 20; ++i) timedOut += p.handshakeTick().timedOut ? 1 : 0;
  EXPECT_EQ(timedOut, 1);
  EXPECT_FALSE(p.decided());
}

// A start that gave up is over: the opponent's late words decide nothing,
// so no vs screen comes under the box and nothing is dealt.
TEST(RealtimeElection, LateMessagesAfterTheGiveUpDecideNothing) {
  tz::RealtimeTiming t;
  t.giveUpTicks = 3;
  RealtimeProtocol p(t, true, "Ann", "A-1", "B-2", 40);
  bool gaveUp = false;
  for (int i = 0; i < 5; ++i) gaveUp = p.handshakeTick().timedOut || gaveUp;
  ASSERT_TRUE(gaveUp);
  EXPECT_EQ(p.phase(), RealtimeProtocol::Phase::Left);
  // These are the same words, in the same counts, that bring a live model to a decision in the
  // Decided helper below: two aliases, then three numbers. Only the earlier give-up keeps them
  // from working.
  for (const char* late : {"alias Bob", "alias Bob", "opnum 0", "opnum 0", "opnum 0"}) {
    auto fx = p.onMessage(late);
    EXPECT_TRUE(fx.send.empty() && !fx.electionStarts && !fx.decided) << late;
  }
  for (int i = 0; i < 5; ++i) {
    // Both kinds of tick are tried, because a caller's timer may still fire for either phase after
    // the give-up.
    auto h = p.handshakeTick();
    auto e = p.electionTick();
    EXPECT_TRUE(h.send.empty() && e.send.empty());
    EXPECT_FALSE(h.electionStarts || e.decided || h.timedOut || e.timedOut);
  }
  EXPECT_FALSE(p.decided());
  EXPECT_FALSE(p.onPeerLeft().timedOut) << "given up once";
}

// The opponent leaving before both hold the board fails the start at once;
// after that it counts as done with its last score.
TEST(RealtimeElection, APeerThatLeavesBeforeTheDecisionEndsTheStartAtOnce) {
  RealtimeProtocol handshake({}, true, "Ann", "A-1", "B-2", 40);
  // One alias and no tick leave the model in the handshake. The election model further down gets
  // two aliases and a tick, which is what moves it on.
  handshake.onMessage("alias Bob");
  auto fx = handshake.onPeerLeft();
  EXPECT_TRUE(fx.timedOut) << "in the handshake";
  EXPECT_FALSE(fx.opDone);
  EXPECT_EQ(handshake.phase(), RealtimeProtocol::Phase::Left);
  EXPECT_FALSE(handshake.handshakeTick().electionStarts);

  RealtimeProtocol election({}, false, "Bob", "B-2", "A-1", 0);
  election.onMessage("alias Ann");
  election.onMessage("alias Ann");
  ASSERT_TRUE(election.handshakeTick().electionStarts);
  EXPECT_TRUE(election.onPeerLeft().timedOut) << "in the election";
  EXPECT_FALSE(election.electionTick().decided);
}

// A decided pair: host Ann (dealt), non-host Bob.
struct Decided {
  RealtimeProtocol ann{{}, true, "Ann", "A-1", "B-2", 80};
  RealtimeProtocol bob{{}, false, "Bob", "B-2", "A-1", 0};
  // Feeds each model its opponent's words directly, without a wire or clock. The order matters:
  // two aliases let the handshake tick start the election, and three numbers let the election tick
  // decide it. Dealing the board is left to the test, through hostDeal.
  Decided() {
    for (auto* p : {&ann, &bob}) {
      p->onMessage(p == &ann ? "alias Bob" : "alias Ann");
      p->onMessage(p == &ann ? "alias Bob" : "alias Ann");
      p->handshakeTick();
      for (int i = 0; i < 3; ++i) p->onMessage(p == &ann ? "opnum 0" : "opnum 80");
      p->electionTick();
    }
  }
};

TEST(RealtimeMessages, BoardOnlyAfterTheElectionAndAnyLaterMessageStartsTheHost) {
  RealtimeProtocol early({}, false, "Bob", "B-2", "A-1", 0);
  MatchSetRecord dealt;
  dealt.CLTT = dealt.CLTTN = letters();
  dealt.CCB = dealt.CCBN = gems();
  EXPECT_FALSE(early.onMessage(tz::boardMessage(dealt)).boardArrived);  // before the election
  Decided d;
  ASSERT_TRUE(d.ann.isHost());
  ASSERT_FALSE(d.bob.isHost());
  // hostDeal returns the text to send and makes a resend due. It stays due until the host hears
  // from the peer, since the board itself may be lost.
  const std::string board = d.ann.hostDeal(dealt);
  EXPECT_TRUE(d.ann.resendDue());
  EXPECT_FALSE(d.bob.onMessage("opscore 500").scoreChanged);  // nothing before the board
  auto fx = d.bob.onMessage(board);
  EXPECT_TRUE(fx.boardArrived);
  EXPECT_EQ(d.bob.board().CLTT, letters());
  // The host repeats the board until it is answered, so copies are normal. Taking one again would
  // reset a game already under way.
  EXPECT_FALSE(d.bob.onMessage(board).boardArrived);  // a second copy changes nothing
  // The host's "opbegan" may be lost: the peer's first score starts it too.
  auto h = d.ann.onMessage("opscore 1200");
  EXPECT_TRUE(h.opBegan);
  EXPECT_TRUE(h.scoreChanged);
  EXPECT_EQ(d.ann.opScore(), 1200);
  EXPECT_FALSE(d.ann.resendDue());
  // Once this side has left, even a well-formed final score has no effect.
  d.ann.leave();
  EXPECT_FALSE(d.ann.onMessage("gameover 5").opDone);
}

TEST(RealtimeMessages, APeerThatLeavesBeforeBothHoldTheBoardEndsTheStart) {
  MatchSetRecord dealt;
  dealt.CLTT = dealt.CLTTN = letters();
  dealt.CCB = dealt.CCBN = gems();
  struct Case {
    const char* what;
    // What counts is what the side itself knows. In the second and fifth rows Bob holds the board
    // and has not spoken: Ann cannot know that, so her start fails, while Bob knows both hold it,
    // so for him the game stands.
    bool host;         // whose opponent leaves: Ann's (the host) or Bob's
    bool dealt;        // the host dealt
    bool bobHasBoard;  // it reached Bob
    bool bobSpoke;     // the host heard from Bob after the deal
    bool gaveUp;
  } cases[] = {
      {"host, nothing dealt", true, false, false, false, true},
      {"host, dealt, the opponent not started", true, true, true, false, true},
      {"host, the opponent playing", true, true, true, true, false},
      {"joiner waiting for the board", false, true, false, false, true},
      {"joiner with the board", false, true, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Decided d;
    if (c.dealt) {
      // The host deals even when bobHasBoard is false; the text is then simply not passed on, like
      // a message lost on the way.
      const std::string board = d.ann.hostDeal(dealt);
      if (c.bobHasBoard) {
        ASSERT_TRUE(d.bob.onMessage(board).boardArrived);
      }
    }
    if (c.bobSpoke) {
      ASSERT_TRUE(d.ann.onMessage("opbegan").opBegan);
    }
    RealtimeProtocol& p = c.host ? d.ann : d.bob;
    auto fx = p.onPeerLeft();
    // The two outcomes exclude each other: either the start failed and the model is in Left, or
    // the opponent is done and the model stays usable for finishing the game.
    EXPECT_EQ(fx.timedOut, c.gaveUp);
    EXPECT_EQ(fx.opDone, !c.gaveUp);
    EXPECT_EQ(p.phase() == RealtimeProtocol::Phase::Left, c.gaveUp);
  }
}

TEST(RealtimeMessages, MalformedTextsAreDropped) {
  Decided d;
  MatchSetRecord dealt;
  dealt.CLTT = dealt.CLTTN = letters();
  dealt.CCB = dealt.CCBN = gems();
  // Both sides are brought into a running game first. Otherwise the texts below could be ignored
  // because of the phase and not because of their form.
  d.bob.onMessage(d.ann.hostDeal(dealt));
  d.ann.onMessage("opbegan");
  // A valid text is the lower-case word at the very start, one blank, then one to ten digits up to
  // the end. Each entry breaks one part of that.
  const char* bad[] = {"opscore",         "opscore ",         "opscore 12345678901", "opscore -5",
                       "opscore 5 ",      "opscore 1e9",      "xopscore 50",         "OPSCORE 50",
                       " opscore 50",     "opscore\t50",      "gameover",            "gameover abc",
                       "gameover 99999999999", "game over 50", "please gameover 50", "opscore 0x10"};
  for (const char* t : bad) {
    for (auto* p : {&d.ann, &d.bob}) {
      auto fx = p->onMessage(t);
      EXPECT_FALSE(fx.scoreChanged || fx.opDone) << t;
    }
  }
  EXPECT_EQ(d.ann.opScore(), 0);
  EXPECT_FALSE(d.ann.opFinished());
  // Names are cleaned and cut.
  RealtimeProtocol p({}, true, "Ann", "A-1", "B-2", 10);
  p.onMessage("alias " + std::string(50, 'Z') + "\n");
  EXPECT_EQ(p.opName(), std::string(24, 'Z'));
  p.onMessage("aliasBob");  // no blank after the word: not an alias
  // gotMsg was raised to 1 by the good alias. A malformed alias must not raise it, nor must "opnum
  // 101" while this model is still in the handshake.
  EXPECT_EQ(p.gotMsg(), 1);
  EXPECT_FALSE(p.onMessage("opnum 101").scoreChanged);
  EXPECT_EQ(p.gotMsg(), 1);
}

TEST(RealtimeMessages, FinalScoreIsNeverLoweredAndDoneIsReportedOnce) {
  Decided d;
  MatchSetRecord dealt;
  dealt.CLTT = dealt.CLTTN = letters();
  dealt.CCB = dealt.CCBN = gems();
  d.bob.onMessage(d.ann.hostDeal(dealt));
  d.ann.onMessage("opbegan");
  EXPECT_TRUE(d.ann.onMessage("gameover 6000").opDone);
  EXPECT_FALSE(d.ann.onMessage("gameover 6000").opDone);
  // A score sent before the final one can arrive after it. Taking it would lower 6000 to 5000 and
  // could turn a tie into a win.
  d.ann.onMessage("opscore 5000");
  EXPECT_EQ(d.ann.opScore(), 6000);
  // The argument is this player's own score, compared with the opponent's 6000: equal ties, one
  // point more wins.
  EXPECT_EQ(d.ann.result(6000), RealtimeProtocol::Result::Tied);
  EXPECT_EQ(d.ann.result(6001), RealtimeProtocol::Result::Won);
  EXPECT_EQ(d.ann.result(0), RealtimeProtocol::Result::Lost);
  // Leaving counts as done with the last score, once.
  EXPECT_TRUE(d.bob.onPeerLeft().opDone);
  EXPECT_FALSE(d.bob.onPeerLeft().opDone);
  // One local end per game.
  EXPECT_TRUE(d.bob.endLocal());
  EXPECT_FALSE(d.bob.endLocal());
}

// ---------------------------------------------------------- turn-based

TEST(TurnBasedData, FirstTurnRoundTripAndStrictChecks) {
  MatchSetRecord r;
  r.CLTT = r.CLTTN = letters();
  r.CCB = r.CCBN = gems();
  // CLTT[4] was 5 and becomes 20, while the text is built from CLTTN and still carries 5. The
  // second player so starts from the same deal as the first.
  r.CLTT[4] = 20;  // a powerup after the deal does not travel
  const std::string text = tz::turnbased::firstTurnData(r, 3000, "A-1", "Ann Lee");
  json j = json::parse(text);
  EXPECT_EQ(j["opScore"], 3000);
  EXPECT_EQ(j["hostID"], "A-1");
  EXPECT_EQ(j["tileData"]["CLTTN"], json(letters()));
  auto g = tz::turnbased::parseGameData(text);
  ASSERT_EQ(g.kind, tz::turnbased::GameData::Kind::FirstTurn);
  EXPECT_EQ(g.first.CLTTN, letters());
  EXPECT_EQ(g.first.opAlias, "Ann Lee");
  // Empty text is a kind of its own, apart from Bad, so a match without data is not mistaken for
  // one with damaged data.
  EXPECT_EQ(tz::turnbased::parseGameData("").kind, tz::turnbased::GameData::Kind::Empty);
  struct Case {
    const char* why;
    std::function<void(json&)> spoil;
  } cases[] = {{"a short board", [](json& x) { x["tileData"]["CLTTN"].erase(0); }},
               {"a wild gem", [](json& x) { x["tileData"]["CCBN"][0] = 6; }},
               {"a negative score", [](json& x) { x["opScore"] = -1; }},
               {"an 11-digit score", [](json& x) { x["opScore"] = 12345678901; }},
               {"a text score", [](json& x) { x["opScore"] = "3000"; }},
               {"no sender", [](json& x) { x.erase("opID"); }}};
  for (const auto& c : cases) {
    // Starts from a fresh copy of the good data, so the spoiled parts do not add up from case to
    // case.
    json x = j;
    c.spoil(x);
    EXPECT_EQ(tz::turnbased::parseGameData(x.dump()).kind, tz::turnbased::GameData::Kind::Bad) << c.why;
  }
  EXPECT_EQ(tz::turnbased::parseGameData("{oops").kind, tz::turnbased::GameData::Kind::Bad);
  EXPECT_EQ(tz::turnbased::parseGameData("{\"winnerScore\": \"x\"}").kind, tz::turnbased::GameData::Kind::Bad);
}

TEST(TurnBasedResult, TieBeforeWinAndPlayersToldApartById) {
  using namespace tz::turnbased;
  // The arguments are this player's score, the opponent's score, then their seats in the same
  // order. The result is keyed by the seat number as text, so a tie marks both "0" and "1" as
  // tied.
  auto tie = checkWinner(3000, 3000, 1, 0);
  EXPECT_TRUE(tie.tied);
  EXPECT_FALSE(tie.won);
  EXPECT_EQ(tie.byIndex, (std::map<std::string, std::string>{{"0", "tied"}, {"1", "tied"}}));
  auto win = checkWinner(4000, 3000, 1, 0);
  EXPECT_TRUE(win.won);
  EXPECT_EQ(win.byIndex["1"], "won");
  EXPECT_EQ(win.byIndex["0"], "lost");

  // Bob ends the match; both players share one alias.
  tz::turnbased::Side bob{"B-2", "Sam", 4000}, ann{"A-1", "Sam", 3000};
  auto fin = parseGameData(finishedData(win, bob, ann));
  ASSERT_EQ(fin.kind, GameData::Kind::Finished);
  // The data keeps the id of the player who ended the match, and readFinished compares it with the
  // reader's id to set checkedByMe.
  EXPECT_EQ(fin.finished.checked, "B-2");
  auto annSees = readFinished(fin.finished, "A-1", "Sam");
  EXPECT_FALSE(annSees.won);
  EXPECT_EQ(annSees.userScore, 3000);
  EXPECT_EQ(annSees.opScore, 4000);
  EXPECT_FALSE(annSees.checkedByMe);
  auto bobSees = readFinished(fin.finished, "B-2", "Sam");
  EXPECT_TRUE(bobSees.won);
  EXPECT_TRUE(bobSees.checkedByMe);

  // A tie read by the first player: its own score, the other named, no win.
  tz::turnbased::Side b2{"B-2", "Bob Roy", 3000}, a2{"A-1", "Ann Lee", 3000};
  auto tied = parseGameData(finishedData(tie, b2, a2));
  auto v = readFinished(tied.finished, "A-1", "Ann Lee");
  EXPECT_TRUE(v.tied);
  EXPECT_FALSE(v.won);
  EXPECT_EQ(v.userScore, 3000);
  EXPECT_EQ(v.opAlias, "Bob Roy");
  // Older data without ids: a tie whose winner is this player's alias is no win.
  Finished old;
  // The id fields stay unset, so the reader has to be matched by alias. Ann's alias stands as
  // winner, but 3000 equals 3000, and the tie takes precedence over the name.
  old.winner = "Ann Lee";
  old.loser = "Bob Roy";
  old.winnerScore = old.loserScore = 3000;
  old.checked = "B-2";
  auto o = readFinished(old, "A-1", "Ann Lee");
  EXPECT_TRUE(o.tied);
  EXPECT_FALSE(o.won);
  EXPECT_EQ(o.opAlias, "Bob Roy");
}

TEST(TurnBasedParticipants, EmptySeatLeavesTheOpponentUnknown) {
  MatchSetRecord r;
  // Values left from an earlier opponent. The open seat must replace them all, or the match would
  // show a person who is not in it.
  r.OPID = "X";
  r.OPA = "Someone";
  r.OPS = 5;
  auto p = tz::turnbased::applyParticipants(
      r, json::array({{{"index", 0}, {"playerID", "A-1"}, {"status", "active"}}, {{"index", 1}, {"status", "matching"}}}),
      "A-1");
  EXPECT_TRUE(p.meFound);
  EXPECT_EQ(r.ME, 0);
  EXPECT_EQ(r.OP, 1);
  EXPECT_EQ(r.OPID, "TBD");
  EXPECT_EQ(r.OPA, "TBD");
  EXPECT_EQ(r.OPS, 0);
  EXPECT_EQ(p.opStatus, "matching");
  // An invited friend: the id is known, the alias stays as it was.
  MatchSetRecord s;
  // The seat comes from the "index" field and not from the place in the list: this player's entry
  // is first here but has index 1.
  tz::turnbased::applyParticipants(
      s, json::array({{{"index", 1}, {"playerID", "A-1"}, {"status", "active"}}, {{"index", 0}, {"playerID", "B-2"}, {"status", "invited"}}}),
      "A-1");
  EXPECT_EQ(s.ME, 1);
  EXPECT_EQ(s.OPID, "B-2");
  EXPECT_EQ(s.OPA, "TBD");
}

TEST_F(MatchFileTest, CountedWinsSurviveARestart) {
  tz::App& app = newApp(1, tztest::flagsFor(tz::StoreBuild::Apple));
  {
    // The inner scope ends this object before a second app is made, so the later answer can come
    // only from what was stored. add returns false for an id already held, which lets a caller
    // count each win once.
    tz::turnbased::CountedWins w(app);
    EXPECT_TRUE(w.add("M1"));
    EXPECT_FALSE(w.add("M1"));
  }
  tz::App& again = newApp(2, tztest::flagsFor(tz::StoreBuild::Apple));
  tz::turnbased::CountedWins w(again);
  EXPECT_TRUE(w.has("M1"));
  EXPECT_FALSE(w.has("M2"));
}

}  // namespace
