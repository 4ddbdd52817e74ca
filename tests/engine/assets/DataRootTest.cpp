/*
 * Checks how the data folder is chosen: HORDEWAY_DATA when it holds text, else share/hordeway
 * beside the program's bin folder, else the source path passed in. The test builds a small install
 * layout in the temporary folder and asks FindDataRoot about it. The variable belongs to the whole
 * process, so a guard in each block sets it and restores it when the block ends.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/assets/DataRoot.h"

namespace fs = std::filesystem;

namespace {
/// Sets or clears HORDEWAY_DATA for one test and puts the old value back.
struct DataEnv {
  explicit DataEnv(const char* value) {
    // Copied into a string at once, because the setenv below may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv("HORDEWAY_DATA")) previous = old;
    if (value) setenv("HORDEWAY_DATA", value, 1);
    else unsetenv("HORDEWAY_DATA");
  }
  ~DataEnv() {
    if (previous) setenv("HORDEWAY_DATA", previous->c_str(), 1);
    else unsetenv("HORDEWAY_DATA");
  }
  // Empty when the variable was not set at all, which differs from set to an empty string.
  std::optional<std::string> previous;
};
}  // namespace

TEST(DataRoot, AnInstalledProgramReadsShareBesideItsBinFolderElseTheSourceTree) {
  const fs::path root = fs::temp_directory_path() / ("hordeway-dataroot-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "usr" / "bin");
  fs::create_directories(root / "usr" / "share" / "hordeway");
  fs::create_directories(root / "build");
  const std::string source = "/src/hordeway/data";
  {
    DataEnv env(nullptr);
    EXPECT_EQ(engine::FindDataRoot((root / "usr" / "bin").string(), source), (root / "usr" / "share" / "hordeway").string());
    EXPECT_EQ(engine::FindDataRoot((root / "build").string(), source), source) << "a build folder: the source tree's data";
    EXPECT_EQ(engine::FindDataRoot("", source), source) << "the program's folder unknown";
  }
  {
    DataEnv env("/elsewhere/data");
    EXPECT_EQ(engine::FindDataRoot((root / "usr" / "bin").string(), source), "/elsewhere/data") << "HORDEWAY_DATA wins";
  }
  {
    DataEnv env("");
    EXPECT_EQ(engine::FindDataRoot((root / "build").string(), source), source) << "an empty HORDEWAY_DATA is unset";
  }
  EXPECT_TRUE(fs::exists(fs::path(engine::ExecutableDir()) / "engine_tests")) << "the folder of the test program itself";
  fs::remove_all(root);
}
