/*
 * A recorded game run is replayed here, one JSON object per line, to find places where it broke
 * the game's rules. ReadTrace loads the lines, Check feeds them in order to one Checker, and
 * Describe turns a violation into text. For each record the Checker first runs the events, which
 * set flags about defeat, victory and payouts, and then compares the counters with those of the
 * previous record in the light of these flags. Breaking a rule adds to the list and the replay
 * goes on.
 */
#include "TraceInvariants.h"

#include <cstdio>
#include <fstream>

namespace trace_check {
namespace {

// An absent field reads as an empty string and so doesn't match; value() throws if the field is
// there with another type.
bool IsLevelProgression(const nlohmann::json& e, const char* status) {
  // Level events name the level alone ("Level3"); stage events add the stage ("Level3 Stage2").
  if (e.value("type", "") != "analytics" || e.value("status", "") != status) return false;
  const std::string progression = e.value("progression", "");
  return !progression.empty() && progression.find(' ') == std::string::npos;
}

// Keeps references to the options and the output list, so both must outlive it. Records must
// arrive in frame order, because each is judged against the one before.
class Checker {
 public:
  Checker(const Options& options, std::vector<Violation>& out) : options_(options), out_(out) {}

  void Record(const nlohmann::json& r) {
    // Set before the early return, so that a bad exit status is stamped with the last record even
    // if that one had no state.
    frame_ = r.value("frame", int64_t{0});
    t_ = r.value("t", 0.0);
    if (!r.contains("state")) return;  // before the game has a manager
    const std::string state = r.value("state", "");
    const int levels = r.value("levels", 0), node = r.value("node", 0), balance = r.value("balance", 0);
    const int enemies = r.value("enemy", 0);

    // Events first: they happened during the frame this record closes. Going back to the menu
    // passes through "freeze" in the same frame; that is still the return to the menu.
    const nlohmann::json events = r.value("events", nlohmann::json::array());
    // Walks backwards so each event learns whether a menu event follows it in this record:
    // "freeze", "menu" gives true, false.
    bool menuLater = false;
    std::vector<bool> beforeMenu(events.size(), false);
    for (size_t i = events.size(); i-- > 0;) {
      beforeMenu[i] = menuLater;
      if (events[i].value("type", "") == "state" && events[i].value("state", "") == "menu") menuLater = true;
    }
    for (size_t i = 0; i < events.size(); ++i) Event(events[i], beforeMenu[i]);

    // The first record with a state has nothing to be compared with and only sets the starting
    // values.
    if (started_) {
      // Comes before the balance test below, because it opens the payout: coins landing in the
      // same frame as the counted level then belong to it.
      if (levels > levels_) CountedLevels(levels - levels_, state);
      if (levels < levels_) Fail(kLevelCounted, "levels went down from " + std::to_string(levels_) + " to " + std::to_string(levels));
      // A jump over several nodes within one record is one advance; a "celebrate" event sets the
      // tally back to zero.
      if (node > node_) {
        ++advancesSinceStage_;
        if (advancesSinceStage_ > 1)
          Fail(kOneContinuation, "the road moved on to node " + std::to_string(node) + " twice for one completed stage");
      }
      // Both ends of the frame are tested, so enemies may appear in the frame that enters or
      // leaves gameplay.
      if (enemies > enemies_ && state != "gameplay" && state_ != "gameplay")
        Fail(kSpawnOnlyInGameplay, std::to_string(enemies - enemies_) + " more enemies (" + std::to_string(enemies) + ") in " + state);
      if (inDefeat_ && levels != levels_) Fail(kDefeatGoesToMenu, "levels changed on the defeat screen");
      if (balance > balance_ && payoutOpen_) Credit(balance - balance_);
    }
    // Outside the block above, so the first record is checked too.
    if (balance < 0) Fail(kBalance, "balance " + std::to_string(balance));
    if (state != state_) {
      stateSince_ = t_;
      // A new state gets a new clock and may be reported again. The menu and gameplay may last any
      // time.
      stalled_ = false;
    } else if (options_.botPlaying && !stalled_ && state != "menu" && state != "gameplay" &&
               t_ - stateSince_ > options_.longestState) {
      stalled_ = true;  // once per stay
      Fail(kNoLongState, "'" + state + "' since t=" + Seconds(stateSince_));
    }
    started_ = true;
    state_ = state;
    levels_ = levels;
    node_ = node;
    balance_ = balance;
    enemies_ = enemies;
  }

  void Finish(int exitStatus) {
    if (exitStatus != 0) Fail(kExitStatus, "exit status " + std::to_string(exitStatus));
  }

 private:
  void Event(const nlohmann::json& e, bool menuFollows) {
    const std::string type = e.value("type", "");
    if (type == "state") {
      const std::string next = e.value("state", "");
      // Tested before the flag is set below, so entering defeat passes, while a second "defeat"
      // before the menu fails.
      if (inDefeat_ && next != "menu" && !(next == "freeze" && menuFollows))
        Fail(kDefeatGoesToMenu, "'" + next + "' after defeat");
      if (next == "defeat") inDefeat_ = true;
      else if (next == "menu") inDefeat_ = false;
      if (next == "celebrate") advancesSinceStage_ = 0;
      // A completion logged after the switch to victory must be counted before the next state.
      // CountedLevels clears it; if it is still pending here, the count never rose.
      if (pendingCompletions_ > 0 && enteredVictory_ && next != "victory")
        Fail(kLevelCounted, "a completed level was never counted: '" + next + "' came first");
      enteredVictory_ = next == "victory";
      if (enteredVictory_) pendingCompletions_ = 0;
      if (next == "gameplay" || next == "menu") {
        levelWon_ = false;  // the continuation is over
        ClosePayout();
      }
      return;
    }
    if (IsLevelProgression(e, "complete")) {
      if (inDefeat_) Fail(kDefeatGoesToMenu, "a level completed after defeat");
      // Stays pending until a record shows a higher level count or a "victory" event resets it.
      ++pendingCompletions_;
      return;
    }
    if (IsLevelProgression(e, "start") && levelWon_) {
      // Starts are tallied only between a counted level and the next "gameplay" or "menu" event.
      if (++continuations_ > 1) Fail(kOneContinuation, "the next level started twice after one victory");
    }
  }

  // Checks a rise in the level count against the pending completion, then starts fresh tallies of
  // continuations and payouts for this victory.
  void CountedLevels(int added, const std::string& state) {
    if (added > 1) Fail(kLevelCounted, std::to_string(added) + " levels counted at once");
    if (pendingCompletions_ == 0) Fail(kLevelCounted, "a level counted with no level completed");
    else if (state != "victory") Fail(kLevelCounted, "a level counted in '" + state + "', not on its victory");
    pendingCompletions_ = 0;
    levelWon_ = true;
    continuations_ = 0;
    payoutOpen_ = true;
    payouts_ = 0;
    lastCredit_ = -1.0;
  }

  // A payout arrives as a stream of coins landing a few frames apart; a pause of more than
  // 0.4 s between credits starts another payout.
  void Credit(int /*amount*/) {
    // Each credit moves the mark, so a long stream stays one payout: credits at 5.0, 5.3 and 5.6 s
    // are one, and another at 6.1 s is a second.
    if (lastCredit_ < 0.0 || t_ - lastCredit_ > kPayoutGap) {
      if (++payouts_ > 1) Fail(kOnePayout, "a second payout for one victory");
    }
    lastCredit_ = t_;
  }
  void ClosePayout() { payoutOpen_ = false; }

  void Fail(const char* invariant, const std::string& detail) { out_.push_back({frame_, t_, invariant, detail}); }
  static std::string Seconds(double s) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", s);
    return b;
  }

  static constexpr double kPayoutGap = 0.4;
  const Options& options_;
  std::vector<Violation>& out_;
  int64_t frame_ = 0;
  double t_ = 0.0;
  bool started_ = false;
  std::string state_;
  double stateSince_ = 0.0;
  bool stalled_ = false;
  int levels_ = 0, node_ = 0, balance_ = 0, enemies_ = 0;
  int pendingCompletions_ = 0;
  bool enteredVictory_ = false;
  bool inDefeat_ = false;
  int advancesSinceStage_ = 0;
  bool levelWon_ = false;
  int continuations_ = 0;
  bool payoutOpen_ = false;
  int payouts_ = 0;
  // Negative means no credit since the last counted level.
  double lastCredit_ = -1.0;
};

}  // namespace

std::vector<Violation> Check(const std::vector<nlohmann::json>& records, int exitStatus, const Options& options) {
  std::vector<Violation> out;
  Checker checker(options, out);
  for (const auto& r : records)
    if (r.is_object()) checker.Record(r);
  // Runs even with no records, so a bad exit status is still reported, at frame 0.
  checker.Finish(exitStatus);
  return out;
}

// Appends to `records` without clearing it; after a failure the lines before the bad one remain
// there.
bool ReadTrace(const std::string& path, std::vector<nlohmann::json>& records, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read '" + path + "'";
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Blank lines are counted too, so the number in the error matches the file.
    ++number;
    if (line.empty()) continue;
    // With exceptions turned off, a syntax error comes back as a discarded value, tested next.
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
      error = path + ":" + std::to_string(number) + ": not a JSON object";
      return false;
    }
    records.push_back(std::move(j));
  }
  return true;
}

std::string Describe(const Violation& v) {
  char head[64];
  // The cast makes the argument fit %lld whichever type int64_t stands for.
  std::snprintf(head, sizeof head, "frame %lld (t=%.2f s): ", static_cast<long long>(v.frame), v.t);
  return head + v.invariant + ": " + v.detail;
}

}  // namespace trace_check
