/*
 * Checks that a window's rectangle and fullscreen flag survive a save and a load, and that a
 * damaged file counts as no saved placement. Both tests work on a file that PlacementFile removes
 * before and after. The first also applies the loaded placement to window options, where a flag
 * decides whether the size already set there stays.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/WindowPlacement.h"

namespace fs = std::filesystem;

namespace {
struct PlacementFile {
  PlacementFile() : path(fs::temp_directory_path() / ("hordeway-window-" + std::to_string(getpid()) + ".json")) {
    fs::remove(path);
  }
  ~PlacementFile() { fs::remove(path); }
  // The stream is a temporary, closed at the end of the statement, so the text is in the file
  // before a load follows.
  void Write(const std::string& text) const { std::ofstream(path, std::ios::trunc) << text; }
  fs::path path;
};
}  // namespace

TEST(WindowPlacement, SizePlaceAndFullscreenComeBackAsTheyWereSaved) {
  PlacementFile file;
  EXPECT_FALSE(app::LoadWindowPlacement(file.path.string())) << "a first run has nothing to remember";
  // A negative x is a real place, as on a monitor left of the main one, and must not be read as
  // unset.
  const app::WindowPlacement saved{{-1200, 40, 810, 1440}, true};
  ASSERT_TRUE(app::SaveWindowPlacement(file.path.string(), saved));
  const auto loaded = app::LoadWindowPlacement(file.path.string());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->rect, saved.rect);
  EXPECT_TRUE(loaded->fullscreen);
  EXPECT_FALSE(fs::exists(file.path.string() + ".new")) << "the temporary file is renamed into place";

  engine::WindowOptions options;
  app::ApplyWindowPlacement(*loaded, false, options);
  EXPECT_TRUE(options.placed);
  EXPECT_EQ(options.x, -1200);
  EXPECT_EQ(options.width, 810);
  EXPECT_TRUE(options.fullscreen);
  engine::WindowOptions sized;
  sized.width = 540, sized.height = 960;
  app::ApplyWindowPlacement(*loaded, true, sized);
  EXPECT_EQ(sized.width, 540) << "--size wins over the remembered size";
  EXPECT_EQ(sized.height, 960);
}

TEST(WindowPlacement, AFileThatIsTornOrNonsenseIsIgnored) {
  PlacementFile file;
  // One bad field refuses the whole file: 540.5 is not a whole number, 1e12 does not fit a 32-bit
  // int, and "yes" is not a boolean.
  for (const char* text : {"", "{\"x\": 10, \"y\": 10, \"width\": 54", "[1, 2, 3, 4]",
                           "{\"x\": 1, \"y\": 2, \"width\": 540}",
                           "{\"x\": 1, \"y\": 2, \"width\": 540.5, \"height\": 960}",
                           "{\"x\": 1, \"y\": 2, \"width\": 20, \"height\": 20}",
                           "{\"x\": 1e12, \"y\": 2, \"width\": 540, \"height\": 960}",
                           "{\"x\": 1, \"y\": 2, \"width\": 99999999999, \"height\": 960}",
                           "{\"x\": 1, \"y\": 2, \"width\": 540, \"height\": 960, \"fullscreen\": \"yes\"}"}) {
    file.Write(text);
    EXPECT_FALSE(app::LoadWindowPlacement(file.path.string())) << text;
  }
  file.Write("{\"x\": 1, \"y\": 2, \"width\": 540, \"height\": 960}");
  const auto loaded = app::LoadWindowPlacement(file.path.string());
  ASSERT_TRUE(loaded) << "fullscreen may be left out";
  EXPECT_FALSE(loaded->fullscreen);
}
