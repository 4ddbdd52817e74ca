/*
 * Writes the bytes as a preferences file, opens a store on it, adds a reminder and a value, saves,
 * and opens the folder a second time to compare. A file the store moves aside counts as Refused,
 * yet the store must still be writable, so both outcomes go through the same save and reopen. Log
 * lines are captured while the first store is open, both to count errors and to explain a failure.
 */
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/platform/PackedReminders.h"
#include "engine/platform/Prefs.h"
#include "fuzz/inputs/FuzzInputs.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

FuzzOutcome RunPrefsFuzzInput(const uint8_t* data, size_t size) {
  const fs::path dir = fs::path(FuzzScratchDir()) / "prefs";
  std::error_code ec;
  // The scratch folder is shared by all inputs of the process, so what the previous one left must
  // go first.
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    // The inner scope closes the stream, so the bytes are on file before the store opens it.
    std::ofstream out(dir / Prefs::kFileName, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  FuzzOutcome outcome;
  std::map<std::string, int> seen;
  std::vector<Prefs::Reminder> reminders;
  // Awkward on purpose: a negative number, a text beyond ASCII and a string with a NUL inside. The
  // explicit length 3 keeps the part after the NUL, which a plain literal would lose.
  const Prefs::Reminder added{1 << 30, -86400, "fuzz", "t\xc3\xa9", std::string("a\0b", 3)};
  {
    LogCapture capture;
    Prefs prefs(dir.string());
    auto said = [&] {
      std::string text;
      for (const auto& line : capture.lines()) text += "\n  " + line.text;
      return text;
    };
    if (!prefs.persistent()) FuzzBroken("prefs", "a bad file left the game without a store it can write:" + said());
    if (!prefs.movedAsidePath().empty()) {
      outcome = FuzzOutcome::Refused;
      if (capture.CountAtLeast(LogLevel::Error) != 1) FuzzBroken("prefs", "a refused file was not reported exactly once:" + said());
      // A file that only refused the first write has been written to by then; its values go on.
      const bool carried = capture.Count("what it held goes on", LogLevel::Error) == 1;
      if (!carried && Read(prefs.movedAsidePath()) != bytes) FuzzBroken("prefs", "the refused file was not kept as it was");
    } else {
      outcome = FuzzOutcome::Loaded;
    }
    seen = prefs.values();
    if (HasPackedReminders(seen)) FuzzBroken("prefs", "reminders in the older form were left among the values");
    reminders = prefs.reminders();
    // Strictly rising ids prove order and uniqueness together: 5, 4 fails, and so does 3, 3.
    for (size_t i = 1; i < reminders.size(); ++i)
      if (reminders[i - 1].id >= reminders[i].id) FuzzBroken("prefs", "the reminders do not read back one per id, by id");
    // Whatever the file held, a new reminder is stored with the values in the same commit.
    std::erase_if(reminders, [&](const Prefs::Reminder& r) { return r.id == added.id; });
    reminders.push_back(added);
    prefs.SetReminders(reminders);
    prefs.SetInt("fuzzWrote", 7);
    if (!prefs.Save()) FuzzBroken("prefs", "a store it opened refuses a write:" + said());
  }
  // Whatever was kept reads the same after a restart, beside what was written.
  Prefs again(dir.string());
  if (!again.movedAsidePath().empty()) FuzzBroken("prefs", "the store it wrote is refused on the next start");
  if (again.GetInt("fuzzWrote") != 7) FuzzBroken("prefs", "a saved value was lost across a restart");
  for (const auto& [key, value] : seen)
    if (again.GetInt(key, value + 1) != value) FuzzBroken("prefs", "'" + key + "' changed across a restart");
  if (again.reminders() != reminders) FuzzBroken("prefs", "the reminders changed across a restart");
  return outcome;
}
