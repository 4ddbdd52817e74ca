// The real game drawn in a landscape window (offscreen GL): upright, at the window's full height,
// between plain bars, with nothing of it drawn over them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/render/PlayArea.h"
#include "engine/render/Texture.h"

namespace fs = std::filesystem;

// Runs the built game as its own process through the shell, lets it save a screenshot, and judges
// the pixels read back from that file.
TEST(WindowShape, ALandscapeWindowShowsThePortraitGameBetweenPlainBars) {
  const fs::path dir = fs::path(SCENARIO_WORK_DIR) / "window-shape";
  // A screenshot left by an earlier run would otherwise pass for this run's picture in the checks
  // below.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path shot = dir / "shot.png";
  const std::string command = std::string("'") + HORDEWAY_BINARY + "' --size 640x360 --frames 20 --fixed-dt 0.02 --seed 1" +
                              " --no-vsync --prefs '" + (dir / "prefs").string() + "' --screenshot '" + shot.string() +
                              "' > '" + (dir / "out.txt").string() + "' 2>&1";
  const int status = std::system(command.c_str());
  // Skips only when the run failed and left no screenshot; a failing run that did write one goes
  // on to the next assertion and fails there.
  if (status != 0 && !fs::exists(shot)) GTEST_SKIP() << "no window could be opened here (status " << status << ")";
  ASSERT_EQ(status, 0);
  std::string error;
  const auto image = engine::Texture::LoadFile(shot.string(), error);
  ASSERT_TRUE(image) << error;
  ASSERT_EQ(image->width(), 640);
  ASSERT_EQ(image->height(), 360);

  const engine::PlayArea area = engine::FitPlayArea(640, 360);
  ASSERT_EQ(area.width, 203);
  const engine::Color bar = image->GetPixel(0, 0);
  // The tolerance lets an 8-bit channel differ by two steps (2/255 is about 0.008) but not by
  // three (about 0.012).
  auto same = [](engine::Color a, engine::Color b) {
    return std::abs(a.r - b.r) < 0.01f && std::abs(a.g - b.g) < 0.01f && std::abs(a.b - b.b) < 0.01f;
  };
  int barMismatches = 0, insideLikeBar = 0, inside = 0;
  for (int y = 0; y < 360; y += 3) {
    for (int x = 0; x < 640; x += 3) {
      const bool inArea = x >= area.x && x < area.x + area.width;
      const bool likeBar = same(image->GetPixel(x, y), bar);
      if (!inArea) barMismatches += !likeBar;
      else inside++, insideLikeBar += likeBar;
    }
  }
  EXPECT_EQ(barMismatches, 0) << "the bars are one plain colour: nothing of the game is drawn on them";
  // Sampling every third pixel gives 67 or 68 columns by 120 rows inside the area, so roughly 400
  // samples may match the bar colour.
  EXPECT_LT(insideLikeBar, inside / 20) << "the play area is the game, not bars";
  EXPECT_LT(bar.r + bar.g + bar.b, 1.2f) << "the bars are a dark shade";
  EXPECT_FALSE(fs::exists(dir / "prefs" / "window.json")) << "a screenshot run leaves the player's window place alone";
}
