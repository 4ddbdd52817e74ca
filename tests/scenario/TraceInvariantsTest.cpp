// The trace checker the chaos-player test and scripts/monkey share: each invariant on the
// smallest trace that breaks it, and a clean level that breaks none.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "TraceInvariants.h"

using nlohmann::json;

namespace {

// A trace written a frame at a time; each step may change the game's keys and raise events.
struct Trace {
  std::vector<json> records;
  json now = {{"state", "menu"}, {"levels", 0}, {"node", 0}, {"balance", 0}, {"enemy", 0}};

  Trace& Frame(json changes = json::object(), json events = json::array()) {
    for (auto it = changes.begin(); it != changes.end(); ++it) now[it.key()] = it.value();
    json r = now;
    r["frame"] = static_cast<int>(records.size()) + 1;
    r["t"] = 0.02 * static_cast<double>(records.size() + 1);
    r["events"] = events;
    records.push_back(r);
    return *this;
  }
  Trace& Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
    return *this;
  }
  Trace& State(const std::string& s) { return Frame({{"state", s}}, json::array({{{"type", "state"}, {"state", s}}})); }
  static json Progression(const std::string& p, const std::string& status) {
    return {{"type", "analytics"}, {"progression", p}, {"status", status}};
  }
  // The last stage of level 1 won, up to its victory screen and the count.
  Trace& WinLevel() {
    State("gameplay").Frames(5).State("celebrate").Frames(5).State("victory");
    Frame({}, json::array({Progression("Level1", "complete")})).Frames(50);
    return Frame({{"levels", now["levels"].get<int>() + 1}});
  }
  // The player continues: the road moves on and the next level starts.
  Trace& Continue() {
    Frame({}, json::array({Progression("Level2", "start"), Progression("Level2 Stage1", "start")})).Frames(5);
    Frame({{"node", now["node"].get<int>() + 1}});
    return State("gameplay");
  }
};

std::vector<std::string> Broken(const Trace& t, int exitStatus = 0, bool bot = false) {
  trace_check::Options options;
  options.botPlaying = bot;
  std::vector<std::string> names;
  // Each broken invariant once, however many times the trace breaks it.
  for (const auto& v : trace_check::Check(t.records, exitStatus, options))
    if (std::find(names.begin(), names.end(), v.invariant) == names.end()) names.push_back(v.invariant);
  return names;
}

using List = std::vector<std::string>;

}  // namespace

TEST(TraceInvariants, AWonLevelPaidAndContinuedOnceBreaksNothing) {
  Trace t;
  t.Frames(3).State("freeze").Frames(3).WinLevel();
  for (int coin = 0; coin < 5; ++coin) t.Frame({{"balance", 20 * (coin + 1)}});  // one payout, coin by coin
  t.Frames(10).Continue().Frames(10);
  // A defeat goes back to the menu through a "freeze" in the same frame.
  t.State("defeat").Frames(5).Frame({}, json::array({{{"type", "state"}, {"state", "freeze"}}, {{"type", "state"}, {"state", "menu"}}}));
  EXPECT_EQ(Broken(t, 0, true), List{});
}

TEST(TraceInvariants, EachFaultIsNamed) {
  struct Case {
    const char* what;
    std::function<void(Trace&)> play;
    const char* broken;
    bool bot = false;
    int exitStatus = 0;
  };
  const Case cases[] = {
      {"the menu pressed during the level's end: counted in freeze",
       [](Trace& t) {
         t.State("gameplay").State("celebrate").State("victory").Frame({}, json::array({Trace::Progression("Level1", "complete")}));
         t.State("menu").State("freeze").Frame({{"levels", 1}});
       },
       trace_check::kLevelCounted},
      {"a level counted with none completed", [](Trace& t) { t.State("victory").Frame({{"levels", 1}}); }, trace_check::kLevelCounted},
      {"a completed level never counted",
       [](Trace& t) {
         t.State("victory").Frame({}, json::array({Trace::Progression("Level1", "complete")})).State("menu");
       },
       trace_check::kLevelCounted},
      {"defeat then victory", [](Trace& t) { t.State("gameplay").State("defeat").State("victory"); }, trace_check::kDefeatGoesToMenu},
      {"enemies spawning on the defeat screen",
       [](Trace& t) { t.State("gameplay").Frame({{"enemy", 13}}).State("defeat").Frame({{"enemy", 22}}); },
       trace_check::kSpawnOnlyInGameplay},
      {"multiplier then continue: the next level started twice",
       [](Trace& t) {
         t.WinLevel().Frame({}, json::array({Trace::Progression("Level2", "start")}));
         t.Continue();
       },
       trace_check::kOneContinuation},
      {"the road moved on twice for one stage",
       [](Trace& t) { t.WinLevel().Continue().Frame({{"node", 2}}); },
       trace_check::kOneContinuation},
      {"two payouts for one victory",
       [](Trace& t) { t.WinLevel().Frame({{"balance", 100}}).Frames(30).Frame({{"balance", 250}}); },
       trace_check::kOnePayout},
      {"the victory screen waits more than a minute with the bot playing",
       [](Trace& t) { t.WinLevel().Frames(3100); }, trace_check::kNoLongState, true},
      {"a negative balance", [](Trace& t) { t.Frame({{"balance", -5}}); }, trace_check::kBalance},
      {"a failed run", [](Trace& t) { t.Frames(2); }, trace_check::kExitStatus, false, 1},
  };
  for (const Case& c : cases) {
    Trace t;
    c.play(t);
    EXPECT_EQ(Broken(t, c.exitStatus, c.bot), List{c.broken}) << c.what;
  }
  // Without the bot nobody is bound to press on: a long wait on a screen is no fault.
  Trace idle;
  idle.WinLevel().Frames(3100);
  EXPECT_EQ(Broken(idle), List{});
}
