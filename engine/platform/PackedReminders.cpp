/*
 * Rebuilds reminders from integers in the preference map. ReadPackedReminders lists the packed
 * keys, lets an EntryReader decode each entry while recording the keys it used, then looks for
 * leftover keys and repeated ids. The map is left unchanged; the caller deletes the listed keys.
 */
#include "engine/platform/PackedReminders.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>

namespace engine {
namespace {
constexpr const char* kPrefix = "reminders.";
constexpr size_t kPrefixLength = 10;
constexpr int kMaxTextBytes = 4096;
constexpr int kSecondsPerDay = 86400;

bool IsPackedKey(const std::string& key) {
  if (key.compare(0, kPrefixLength, kPrefix) != 0) return false;
  const std::string rest = key.substr(kPrefixLength);
  // Requiring "count" or a leading digit keeps "reminders.nextId" out of the keys to remove.
  return rest == "count" || (!rest.empty() && rest[0] >= '0' && rest[0] <= '9');
}

/// Reads the keys of one entry, noting each it used in `used`.
class EntryReader {
 public:
  EntryReader(const std::map<std::string, int>& values, int index, std::set<std::string>& used)
      : values_(values), base_(kPrefix + std::to_string(index) + "."), used_(used) {}

  std::optional<int> Int(const std::string& field) {
    auto it = values_.find(base_ + field);
    if (it == values_.end()) return std::nullopt;
    used_.insert(it->first);
    return it->second;
  }

  std::optional<std::string> Text(const std::string& field) {
    const std::optional<int> bytes = Int(field + ".bytes");
    if (!bytes || *bytes < 0 || *bytes > kMaxTextBytes) return std::nullopt;
    std::string out;
    // A length of 6 reads chunks 0 and 1 and takes only two bytes from the second.
    for (int chunk = 0; chunk * 4 < *bytes; ++chunk) {
      const std::optional<int> value = Int(field + "." + std::to_string(chunk));
      if (!value) return std::nullopt;
      uint32_t packed;
      // Copying the bits keeps negative integers intact, and the shifts give the same order on any
      // machine: 26952 (0x6948) with length 2 reads as "Hi".
      std::memcpy(&packed, &*value, sizeof packed);
      for (int b = 0; b < 4 && chunk * 4 + b < *bytes; ++b) out += static_cast<char>((packed >> (8 * b)) & 0xffu);
    }
    return out;
  }

 private:
  const std::map<std::string, int>& values_;
  std::string base_;
  std::set<std::string>& used_;
};
}  // namespace

bool HasPackedReminders(const std::map<std::string, int>& values) {
  // The map is sorted, so keys sharing the prefix sit together and the walk stops at the first one
  // without it.
  for (auto it = values.lower_bound(kPrefix); it != values.end() && it->first.compare(0, kPrefixLength, kPrefix) == 0; ++it)
    if (IsPackedKey(it->first)) return true;
  return false;
}

PackedReminders ReadPackedReminders(const std::map<std::string, int>& values) {
  PackedReminders out;
  std::set<std::string> used;
  for (auto it = values.lower_bound(kPrefix); it != values.end() && it->first.compare(0, kPrefixLength, kPrefix) == 0; ++it)
    if (IsPackedKey(it->first)) out.keys.push_back(it->first);
  auto note = [&](const std::string& problem) {
    if (out.problem.empty()) out.problem = problem;
  };
  auto countIt = values.find(std::string(kPrefix) + "count");
  const int count = countIt == values.end() ? 0 : countIt->second;
  if (countIt != values.end()) used.insert(countIt->first);
  if (count < 0) note("reminders.count is " + std::to_string(count));
  // Every entry has at least its three numbers, so a count beyond that cannot be read in full
  // (and is not walked through one missing entry at a time).
  const int readable = static_cast<int>(std::min<size_t>(std::max(count, 0), out.keys.size() / 3));
  // With 12 packed keys and a count of 1000, only 4 entries are tried.
  if (count > readable) note("reminders.count is " + std::to_string(count) + " but far fewer entries are stored");
  for (int i = 0; i < readable; ++i) {
    EntryReader entry(values, i, used);
    const std::optional<int> id = entry.Int("id"), day = entry.Int("day"), second = entry.Int("second");
    std::optional<std::string> channel = entry.Text("channel"), title = entry.Text("title"), body = entry.Text("body");
    if (!id || !day || !second || !channel || !title || !body) {
      note("entry " + std::to_string(i) + " is incomplete");
      // Later entries are still read, so one broken entry does not cost the others.
      continue;
    }
    // Day 2, second 3600 gives 176400. Widening comes before the multiplication because days past
    // 24855 would overflow 32 bits.
    out.whole.push_back({*id, int64_t(*day) * kSecondsPerDay + *second, std::move(*channel), std::move(*title), std::move(*body)});
  }
  // Catches entries beyond the count and surplus text chunks.
  for (const std::string& key : out.keys)
    if (!used.count(key)) {
      note("'" + key + "' belongs to no entry");
      break;
    }
  std::set<int> ids;
  // Entries sharing an id all stay in the result; only the problem text tells of it.
  for (const Prefs::Reminder& r : out.whole)
    if (!ids.insert(r.id).second) note("two entries have the id " + std::to_string(r.id));
  return out;
}

}  // namespace engine
