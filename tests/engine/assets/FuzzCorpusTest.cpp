#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "TemplateFuzzInput.h"

// The fuzzer's seed corpus, replayed under the normal build so it keeps passing: every input
// is handled without harm, and those named "bad-*" are refused while the others load.
TEST(TemplateFuzzCorpus, EverySeedReplaysAsExpected) {
  const std::filesystem::path dir = std::filesystem::path(HORDEWAY_SOURCE_DIR) / "tests/fuzz/corpus/templates";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 10u) << dir;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    const bool bad = file.filename().string().starts_with("bad-");
    const FuzzOutcome outcome = RunTemplateFuzzInput(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    EXPECT_EQ(outcome, bad ? FuzzOutcome::Refused : FuzzOutcome::Loaded) << file.filename();
  }
}
