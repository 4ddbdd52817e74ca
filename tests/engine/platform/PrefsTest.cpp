#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/hordeway-prefs-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string str() const { return path.string(); }
  fs::path file() const { return path / Prefs::kFileName; }
  std::vector<fs::path> MovedAside() const {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(path))
      if (e.path().filename().string().find(".bad-") != std::string::npos &&
          e.path().extension() != ".sqlite3-wal" && e.path().string().find("-wal") == std::string::npos &&
          e.path().string().find("-shm") == std::string::npos)
        out.push_back(e.path());
    return out;
  }
};

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(Prefs, ValuesLiveInMemoryUntilSavedAndSurviveReopening) {
  TempDir dir;
  {
    Prefs p(dir.str());
    EXPECT_TRUE(p.persistent());
    EXPECT_EQ(p.GetInt("currencyBalance", 5), 5);
    p.SetInt("currencyBalance", 120);
    p.SetInt("fireRateLevel", 3);
    EXPECT_EQ(p.GetInt("currencyBalance"), 120) << "reads see unsaved writes";
    EXPECT_TRUE(p.hasUnsavedChanges());
    EXPECT_TRUE(p.Save());
    EXPECT_FALSE(p.hasUnsavedChanges());
    p.DeleteKey("fireRateLevel");
    p.Save();
  }
  Prefs again(dir.str());
  EXPECT_EQ(again.GetInt("currencyBalance"), 120);
  EXPECT_FALSE(again.HasKey("fireRateLevel"));
  again.DeleteAll();
  again.SetInt("SFX", 0);
  again.Save();
  Prefs third(dir.str());
  EXPECT_FALSE(third.HasKey("currencyBalance"));
  EXPECT_EQ(third.GetInt("SFX", 1), 0);
}

TEST(Prefs, UnsavedWritesAreLostWhenTheProcessDies) {
  TempDir dir;
  {
    Prefs p(dir.str());
    p.SetInt("kept", 1);
    p.Save();
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Prefs p(dir.str());
    p.SetInt("kept", 2);  // never saved
    _exit(0);             // no destructors: as if killed
  }
  int status = 0;
  waitpid(child, &status, 0);
  Prefs p(dir.str());
  EXPECT_EQ(p.GetInt("kept"), 1);
}

TEST(Prefs, ADamagedStoreIsMovedAsideLoggedAndReplacedByDefaults) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> damage;
  };
  const std::vector<Case> cases = {
      {"not a database", [](const fs::path& f) { WriteFile(f, std::string(4096, 'x')); }},
      {"truncated database",
       [](const fs::path& f) {
         std::string bytes = ReadFile(f);
         WriteFile(f, bytes.substr(0, 100));
       }},
      {"foreign schema",
       [](const fs::path& f) {
         fs::remove(f);
         sqlite3* db = nullptr;
         sqlite3_open(f.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE prefs (key, value); INSERT INTO prefs VALUES ('coins', 'lots');", nullptr,
                      nullptr, nullptr);
         sqlite3_close(db);
       }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    {
      Prefs p(dir.str());
      p.SetInt("currencyBalance", 77);
      p.Save();
    }
    // Fold the journal into the file so the damage hits real data.
    {
      sqlite3* db = nullptr;
      sqlite3_open(dir.file().c_str(), &db);
      sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
      sqlite3_close(db);
    }
    c.damage(dir.file());
    const std::string damaged = ReadFile(dir.file());
    LogCapture capture;
    Prefs p(dir.str());
    EXPECT_EQ(capture.CountAtLeast(LogLevel::Error), 1) << c.what;
    EXPECT_EQ(p.GetInt("currencyBalance", -1), -1) << c.what;
    ASSERT_FALSE(p.movedAsidePath().empty()) << c.what;
    EXPECT_EQ(ReadFile(p.movedAsidePath()), damaged) << c.what << ": the bad file is kept as it was";
    p.SetInt("currencyBalance", 5);
    EXPECT_TRUE(p.Save()) << c.what;
    Prefs reopened(dir.str());
    EXPECT_EQ(reopened.GetInt("currencyBalance"), 5) << c.what;
    EXPECT_TRUE(reopened.movedAsidePath().empty()) << c.what;
  }
}

TEST(Prefs, AnUnwritableFolderFallsBackToMemoryWithAnError) {
  LogCapture capture;
  Prefs p("/proc/hordeway-cannot-exist");
  EXPECT_FALSE(p.persistent());
  EXPECT_GE(capture.CountAtLeast(LogLevel::Error), 1);
  p.SetInt("a", 1);
  EXPECT_TRUE(p.Save());
  EXPECT_EQ(p.GetInt("a"), 1);
}

// A writer killed at random moments never loses a value whose Save returned, and never leaves a
// store that cannot be opened.
TEST(Prefs, AKilledWriterLosesNothingSavedAndLeavesAStoreThatOpens) {
  TempDir dir;
  std::mt19937 rng(12345);
  int lastConfirmed = 0;
  for (int round = 0; round < 12; ++round) {
    int pipeFd[2];
    ASSERT_EQ(pipe(pipeFd), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeFd[0]);
      Log::SetConsoleLevel(LogLevel::Error);
      Prefs p(dir.str());
      int counter = p.GetInt("counter", 0);
      for (;;) {
        ++counter;
        p.SetInt("counter", counter);
        p.SetInt("slot" + std::to_string(counter % 7), counter);
        if (!p.Save()) _exit(3);
        // Only now is the value promised.
        if (write(pipeFd[1], &counter, sizeof counter) != sizeof counter) _exit(4);
      }
    }
    close(pipeFd[1]);
    const int confirmations = std::uniform_int_distribution<int>(1, 40)(rng);
    int value = 0;
    for (int i = 0; i < confirmations; ++i) {
      if (read(pipeFd[0], &value, sizeof value) != sizeof value) break;
      lastConfirmed = value;
    }
    usleep(std::uniform_int_distribution<int>(0, 3000)(rng));  // land somewhere inside a commit
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // Drain what the child confirmed before it died.
    fcntl(pipeFd[0], F_SETFL, O_NONBLOCK);
    while (read(pipeFd[0], &value, sizeof value) == sizeof value) lastConfirmed = value;
    close(pipeFd[0]);

    LogCapture capture;
    Prefs p(dir.str());
    ASSERT_TRUE(p.persistent()) << "round " << round;
    EXPECT_TRUE(p.movedAsidePath().empty()) << "round " << round << ": the store opened cleanly";
    EXPECT_EQ(capture.CountAtLeast(LogLevel::Error), 0) << "round " << round;
    const int stored = p.GetInt("counter", 0);
    EXPECT_GE(stored, lastConfirmed) << "round " << round;
    EXPECT_LE(stored, lastConfirmed + 1) << "round " << round << ": at most the commit in flight";
    EXPECT_EQ(p.GetInt("slot" + std::to_string(stored % 7)), stored) << "a commit is whole";
  }
}
