// The real game killed with SIGKILL in the middle of bot play, at seeded instants and right as it
// commits a purchase, a victory payout and a settings change, then started again: the store must
// open, and hold exactly what the trace showed as committed (or, for the one commit the kill may
// have cut short, all of it or none).

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using Values = std::map<std::string, int>;

/// What the trace says the store must hold: the values of the last completed commit, and those
/// of a commit announced but not yet confirmed.
struct Expected {
  Values committed;
  std::optional<Values> inFlight;
  int commits = 0;
};

Values Apply(Values values, const json& flushing) {
  if (flushing.value("clear", false)) values.clear();
  for (const auto& [key, value] : flushing.at("changes").items()) {
    if (value.is_null()) values.erase(key);
    else values[key] = value.get<int>();
  }
  return values;
}

/// Complete lines only: the kill may cut the last one short.
std::vector<json> ReadTrace(const fs::path& file) {
  std::vector<json> records;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (in.eof()) break;  // no newline: cut short
    json r = json::parse(line, nullptr, false);
    if (!r.is_discarded()) records.push_back(std::move(r));
  }
  return records;
}

Expected FromTrace(const std::vector<json>& records, Values start) {
  Expected e;
  e.committed = std::move(start);
  uint64_t announced = 0;
  for (const json& r : records)
    for (const json& ev : r.value("events", json::array())) {
      if (ev.value("type", "") != "prefs") continue;
      if (ev.value("event", "") == "flushing") {
        e.inFlight = Apply(e.committed, ev);
        announced = ev.value("serial", uint64_t{0});
      } else if (ev.value("event", "") == "flushed" && e.inFlight && ev.value("serial", uint64_t{0}) == announced) {
        e.committed = *e.inFlight;
        e.inFlight.reset();
        ++e.commits;
      }
    }
  return e;
}

bool Changes(const json& flushing, std::initializer_list<const char*> keys) {
  for (const char* k : keys)
    if (flushing.at("changes").contains(k)) return true;
  return false;
}

struct KillPoint {
  const char* what;
  /// True at the trace record (and its announced commit, or null) where the kill is due.
  std::function<bool(const json& record, const json* flushing)> due;
};

class Game {
 public:
  Game(const fs::path& dir, const std::vector<std::string>& extra) : trace_(dir / "trace.jsonl") {
    std::vector<std::string> args = {HORDEWAY_BINARY, "--headless", "--autoplay", "--fixed-dt", "0.02",
                                     "--seconds",     "3600",       "--prefs",    (dir / "prefs").string(),
                                     "--trace",       trace_.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    fs::remove(trace_);
    pid_ = fork();
    if (pid_ == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1), dup2(null, 2);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~Game() {
    if (pid_ > 0) Kill();
  }

  /// Reads the trace as it grows until `due` holds; false (with `why`) when the game ends first.
  bool RunUntil(const KillPoint& point, std::string& why) {
    std::string pending;
    FILE* file = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!file) file = std::fopen(trace_.c_str(), "r");
      char buffer[1 << 16];
      if (file) std::clearerr(file);  // the end of a file that is still growing
      size_t n = file ? std::fread(buffer, 1, sizeof buffer, file) : 0;
      pending.append(buffer, n);
      for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1)) {
        const json r = json::parse(pending.substr(0, nl), nullptr, false);
        if (r.is_discarded()) continue;
        bool hit = point.due(r, nullptr);
        for (const json& ev : r.value("events", json::array()))
          if (ev.value("type", "") == "prefs" && ev.value("event", "") == "flushing") hit = hit || point.due(r, &ev);
        if (hit) {
          if (file) std::fclose(file);
          return true;
        }
      }
      if (n == 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
          pid_ = -1;
          why = "the game ended before that point";
          if (file) std::fclose(file);
          return false;
        }
        usleep(200);  // the game writes on; wait for more of its trace
      }
    }
    why = "that point did not come within four minutes";
    if (file) std::fclose(file);
    return false;
  }

  void Kill() {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  fs::path trace_;
  pid_t pid_ = -1;
};

}  // namespace

TEST(CrashHarness, AKilledGameLosesNoCommittedValueAndItsStoreOpens) {
  const fs::path dir = fs::path(SCENARIO_WORK_DIR) / "crash-harness";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::mt19937 rng(20261225);
  auto randomFrame = [&](int lo, int hi) {
    const int frame = std::uniform_int_distribution<int>(lo, hi)(rng);
    return KillPoint{"a random frame", [frame](const json& r, const json*) { return r.value("frame", 0) >= frame; }};
  };
  // Progress carries over from kill to kill, as it would for a player whose game keeps crashing.
  const std::vector<KillPoint> points = {
      randomFrame(2, 60),
      {"a purchase", [](const json&, const json* f) { return f && Changes(*f, {"fireRateLevel", "giantPowerLevel", "rewardLevel"}); }},
      {"a settings change", [](const json&, const json* f) { return f && Changes(*f, {"SFX"}); }},
      randomFrame(300, 3000),
      {"a victory payout",
       [](const json& r, const json* f) { return f && r.value("state", "") == "victory" && Changes(*f, {"currencyBalance"}); }},
      randomFrame(100, 6000),
      {"a level's completion", [](const json&, const json* f) { return f && Changes(*f, {"totalLevelCompleted"}); }},
      randomFrame(1000, 8000),
  };
  // The settings are opened and the sound switched off while the bot waits in the menu.
  const fs::path script = dir / "settings.jsonl";
  std::ofstream(script) << R"({"frame": 5, "event": "press", "button": "SettingsButton"})" "\n"
                        << R"({"frame": 40, "event": "press", "button": "SoundButton"})" "\n"
                        << R"({"frame": 70, "event": "press", "button": "SettingsCloseButton"})" "\n";
  int seed = 1, checkedCommits = 0;
  for (const KillPoint& point : points) {
    Values start;
    {
      engine::LogCapture quiet;
      engine::Prefs store((dir / "prefs").string());
      // Coins to spend, so the bot buys upgrades in its first visit to the menu.
      if (std::string(point.what) == "a purchase") store.SetInt("currencyBalance", store.GetInt("currencyBalance") + 5000);
      store.Flush();
      start = store.values();
    }
    std::vector<std::string> extra = {"--seed", std::to_string(seed++)};
    if (std::string(point.what) == "a settings change") extra.insert(extra.end(), {"--input", script.string()});
    Game game(dir, extra);
    std::string why;
    ASSERT_TRUE(game.RunUntil(point, why)) << point.what << ": " << why;
    usleep(std::uniform_int_distribution<int>(0, 2000)(rng));  // somewhere inside or just after the commit
    game.Kill();

    const std::vector<json> records = ReadTrace(dir / "trace.jsonl");
    const Expected expected = FromTrace(records, start);
    engine::LogCapture capture;
    engine::Prefs store((dir / "prefs").string());
    ASSERT_TRUE(store.persistent()) << point.what;
    EXPECT_TRUE(store.movedAsidePath().empty()) << point.what << ": the store opened as it was";
    EXPECT_EQ(capture.CountAtLeast(engine::LogLevel::Error), 0) << point.what;
    const bool whole = store.values() == expected.committed || (expected.inFlight && store.values() == *expected.inFlight);
    EXPECT_TRUE(whole) << point.what << ": the store holds neither the last committed values nor the commit in flight";
    checkedCommits += expected.commits;
    std::printf("killed at %s: frame %d, %d commits traced%s\n", point.what,
                records.empty() ? 0 : records.back().value("frame", 0), expected.commits,
                expected.inFlight ? ", one in flight" : "");
  }
  EXPECT_GT(checkedCommits, 20) << "the kills came after real play";
}
