/*
 * Checks where the program keeps its data and how saved preferences move from an old folder to a
 * new one. The path test feeds the lookups from a map in place of the environment, so the expected
 * paths do not depend on the machine. The carry-over tests use real stores under a temporary root
 * and reopen them to check values, so they read what was saved and not what an object still holds.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/UserFolders.h"
#include "engine/platform/Prefs.h"

namespace fs = std::filesystem;

namespace {
std::map<std::string, std::string> fakeEnv;
std::string FakeEnv(const char* name) {
  const auto it = fakeEnv.find(name);
  // An unset name gives the same empty string as one set to nothing, so the path cases can write
  // "" for both.
  return it == fakeEnv.end() ? std::string() : it->second;
}

struct TempHome {
  // The process id keeps test processes running side by side out of each other's folders; clearing
  // first drops what an earlier run with the same id may have left.
  TempHome() : root(fs::temp_directory_path() / ("hordeway-folders-" + std::to_string(getpid()))) {
    fs::remove_all(root);
    fs::create_directories(root);
  }
  ~TempHome() { fs::remove_all(root); }
  fs::path root;
};

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

TEST(UserFolders, TheDataFolderFollowsXdgDataHomeAndFallsBackToTheHomeFolder) {
  struct Case {
    std::string xdg, home, data, legacy;
  };
  // With both variables empty the two functions return an empty path, not one relative to the
  // working directory.
  const Case cases[] = {
      {"/x/data", "/home/p", "/x/data/hordeway", "/x/data/Hordeway/Hordeway"},
      {"", "/home/p", "/home/p/.local/share/hordeway", "/home/p/.local/share/Hordeway/Hordeway"},
      // The XDG rules ignore a relative XDG_DATA_HOME; the old location took it as it was.
      {"rel/data", "/home/p", "/home/p/.local/share/hordeway", "rel/data/Hordeway/Hordeway"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    fakeEnv = {{"XDG_DATA_HOME", c.xdg}, {"HOME", c.home}};
    EXPECT_EQ(app::UserDataDir(FakeEnv), c.data) << "XDG_DATA_HOME=" << c.xdg << " HOME=" << c.home;
    EXPECT_EQ(app::LegacyPrefsDir(FakeEnv), c.legacy) << "XDG_DATA_HOME=" << c.xdg << " HOME=" << c.home;
  }
}

TEST(UserFolders, AnOldStoreIsCarriedOverOnceWithItsCommitsAndLeftInPlace) {
  TempHome home;
  const std::string oldDir = (home.root / "old").string(), newDir = (home.root / "new").string();
  {
    // Saved but never checkpointed: the latest values are still in the journal.
    engine::Prefs old(oldDir);
    old.SetInt("LevelsCompleted", 7);
    old.SetInt("Money", 1234);
    ASSERT_TRUE(old.Save());
    std::string message;
    // Called while `old` is still open, so the copy has to include the journal and not just the
    // main file.
    ASSERT_TRUE(app::CarryOverPrefs(oldDir, newDir, message)) << message;
    EXPECT_NE(message.find(oldDir), std::string::npos) << message;
  }
  {
    engine::Prefs carried(newDir);
    EXPECT_EQ(carried.GetInt("LevelsCompleted"), 7);
    EXPECT_EQ(carried.GetInt("Money"), 1234);
    carried.SetInt("Money", 5);
    ASSERT_TRUE(carried.Save());
  }
  engine::Prefs old(oldDir);
  // The new store was changed to 5 in between, so 1234 here shows that the two folders share no
  // file.
  EXPECT_EQ(old.GetInt("Money"), 1234) << "the old store is left as it was";

  std::string message;
  EXPECT_FALSE(app::CarryOverPrefs(oldDir, newDir, message)) << "the new folder has its own store now";
  EXPECT_EQ(engine::Prefs(newDir).GetInt("Money"), 5);
  fs::remove(fs::path(newDir) / engine::Prefs::kFileName);
  // Removing a file that does not exist is no error, so this also holds when the journal is
  // already gone.
  fs::remove(fs::path(newDir) / (std::string(engine::Prefs::kFileName) + "-wal"));
  EXPECT_FALSE(app::CarryOverPrefs(oldDir, newDir, message)) << "a store the player deleted does not come back";
  // This marker outlives the deleted store and names the folder the values came from.
  EXPECT_NE(Read(fs::path(newDir) / "prefs-carried-over-from").find(oldDir), std::string::npos);
}

TEST(UserFolders, NothingIsCarriedWithoutAnOldStoreOrOverAStoreAlreadyThere) {
  TempHome home;
  const std::string oldDir = (home.root / "old").string(), newDir = (home.root / "new").string();
  std::string message;
  EXPECT_FALSE(app::CarryOverPrefs(oldDir, newDir, message)) << "no old store";
  // A refused call must not create the target folder either.
  EXPECT_FALSE(fs::exists(newDir)) << "nothing is made for nothing";
  {
    engine::Prefs fresh(newDir);
    fresh.SetInt("Money", 1);
    ASSERT_TRUE(fresh.Save());
    engine::Prefs old(oldDir);
    old.SetInt("Money", 99);
    ASSERT_TRUE(old.Save());
  }
  EXPECT_FALSE(app::CarryOverPrefs(oldDir, newDir, message));
  EXPECT_EQ(engine::Prefs(newDir).GetInt("Money"), 1) << "the newer store is never overwritten";
  EXPECT_FALSE(app::CarryOverPrefs(newDir, newDir, message)) << "one folder named twice";
}
