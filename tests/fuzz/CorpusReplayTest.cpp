#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "fuzz/inputs/FuzzInputs.h"

namespace fs = std::filesystem;

// Every fuzz target's seed corpus, replayed under the normal build so it keeps passing: each input
// is handled without harm, and those named "bad-*" are refused while the others are accepted.
// Inputs the fuzzers found faults with are added here once fixed.
class FuzzCorpus : public testing::TestWithParam<FuzzEntry> {};

void PrintTo(const FuzzEntry& entry, std::ostream* out) { *out << entry.name; }

TEST_P(FuzzCorpus, EverySeedReplaysAsExpected) {
  const FuzzEntry& entry = GetParam();
  const fs::path dir = fs::path(HORDEWAY_SOURCE_DIR) / "tests/fuzz/corpus" / entry.name;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << dir;
  bool someGood = false, someBad = false;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    const bool bad = file.filename().string().starts_with("bad-");
    (bad ? someBad : someGood) = true;
    engine::LogCapture quiet;
    const FuzzOutcome outcome = entry.run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(outcome, bad ? FuzzOutcome::Refused : FuzzOutcome::Loaded) << file.filename();
  }
  EXPECT_TRUE(someGood && someBad) << entry.name << ": the corpus needs seeds that load and seeds that are refused";
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, testing::ValuesIn(FuzzEntries()),
                         [](const testing::TestParamInfo<FuzzEntry>& info) { return std::string(info.param.name); });
