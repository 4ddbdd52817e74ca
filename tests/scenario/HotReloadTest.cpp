// A designer's edit to a template while the game runs in a window is picked up without a restart.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

TEST(HotReload, AnEditedTemplateIsLoadedAgainWhileTheWindowRuns) {
  const fs::path dir = fs::path(SCENARIO_WORK_DIR) / "hot-reload";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path data = dir / "data";
  fs::copy(HORDEWAY_SOURCE_DATA, data, fs::copy_options::recursive);
  const fs::path unit = data / "units" / "npc_blue.json";

  const std::string command = std::string("'") + HORDEWAY_BINARY + "' --verbose --no-vsync --size 90x160 --seconds 5 --data '" +
                              data.string() + "' --prefs '" + (dir / "prefs").string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  bool edited = false;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    output += line;
    // The first road node's name is logged once the level is built, long after the soldiers'
    // template was loaded: change a value the designer would tune.
    if (!edited && std::string(line).find("Tutorial 1") != std::string::npos) {
      std::ifstream in(unit);
      std::stringstream text;
      text << in.rdbuf();
      std::string s = text.str();
      const size_t at = s.find("[1.4, 1.8]");
      ASSERT_NE(at, std::string::npos);
      s.replace(at, 10, "[1.5, 1.9]");
      std::ofstream(unit) << s;
      edited = true;
    }
  }
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << output;
  ASSERT_TRUE(edited) << output;
  EXPECT_NE(output.find("reloaded units/npc_blue.json"), std::string::npos) << output;
}
