#include "engine/platform/ReminderStore.h"

#include <chrono>
#include <cstdint>
#include <cstring>

#include "engine/core/Log.h"

namespace engine {
namespace {
constexpr const char* kCount = "reminders.count";
constexpr const char* kNextId = "reminders.nextId";
constexpr int kMaxTextBytes = 4096;

std::string EntryKey(int index, const char* field) { return "reminders." + std::to_string(index) + "." + field; }

void WriteText(Prefs& prefs, const std::string& key, const std::string& text) {
  const int bytes = static_cast<int>(std::min<size_t>(text.size(), kMaxTextBytes));
  prefs.SetInt(key + ".bytes", bytes);
  for (int chunk = 0; chunk * 4 < bytes; ++chunk) {
    uint32_t packed = 0;
    for (int b = 0; b < 4 && chunk * 4 + b < bytes; ++b)
      packed |= uint32_t(static_cast<unsigned char>(text[chunk * 4 + b])) << (8 * b);
    int32_t value;
    std::memcpy(&value, &packed, sizeof value);
    prefs.SetInt(key + "." + std::to_string(chunk), value);
  }
}

bool ReadText(const Prefs& prefs, const std::string& key, std::string& out) {
  const int bytes = prefs.GetInt(key + ".bytes", -1);
  if (bytes < 0 || bytes > kMaxTextBytes) return false;
  out.clear();
  for (int chunk = 0; chunk * 4 < bytes; ++chunk) {
    const std::string chunkKey = key + "." + std::to_string(chunk);
    if (!prefs.HasKey(chunkKey)) return false;
    const int32_t value = prefs.GetInt(chunkKey, 0);
    uint32_t packed;
    std::memcpy(&packed, &value, sizeof packed);
    for (int b = 0; b < 4 && chunk * 4 + b < bytes; ++b) out += static_cast<char>((packed >> (8 * b)) & 0xffu);
  }
  return true;
}

void DeleteText(Prefs& prefs, const std::string& key) {
  const int bytes = std::min(prefs.GetInt(key + ".bytes", 0), kMaxTextBytes);
  for (int chunk = 0; chunk * 4 < bytes; ++chunk) prefs.DeleteKey(key + "." + std::to_string(chunk));
  prefs.DeleteKey(key + ".bytes");
}
}  // namespace

std::vector<StoredReminder> ReminderStore::Load() const {
  std::vector<StoredReminder> out;
  const int count = prefs_.GetInt(kCount, 0);
  for (int i = 0; i < count; ++i) {
    StoredReminder r;
    const bool whole = prefs_.HasKey(EntryKey(i, "id")) && prefs_.HasKey(EntryKey(i, "day")) &&
                       prefs_.HasKey(EntryKey(i, "second")) && ReadText(prefs_, EntryKey(i, "channel"), r.channel) &&
                       ReadText(prefs_, EntryKey(i, "title"), r.notification.title) &&
                       ReadText(prefs_, EntryKey(i, "body"), r.notification.text);
    if (!whole) {
      Log::Warning("reminders: stored entry " + std::to_string(i) + " is incomplete and is dropped");
      continue;
    }
    r.id = prefs_.GetInt(EntryKey(i, "id"), 0);
    r.notification.fireTime = LocalDateTime(std::chrono::local_days(std::chrono::days(prefs_.GetInt(EntryKey(i, "day"), 0)))) +
                              std::chrono::seconds(prefs_.GetInt(EntryKey(i, "second"), 0));
    out.push_back(std::move(r));
  }
  return out;
}

int ReminderStore::NextId() const { return std::max(1, prefs_.GetInt(kNextId, 1)); }

void ReminderStore::Append(const StoredReminder& reminder, int nextId) {
  const int i = std::max(0, prefs_.GetInt(kCount, 0));
  const auto day = std::chrono::floor<std::chrono::days>(reminder.notification.fireTime);
  prefs_.SetInt(EntryKey(i, "id"), reminder.id);
  prefs_.SetInt(EntryKey(i, "day"), static_cast<int>(day.time_since_epoch().count()));
  prefs_.SetInt(EntryKey(i, "second"), static_cast<int>((reminder.notification.fireTime - day).count()));
  WriteText(prefs_, EntryKey(i, "channel"), reminder.channel);
  WriteText(prefs_, EntryKey(i, "title"), reminder.notification.title);
  WriteText(prefs_, EntryKey(i, "body"), reminder.notification.text);
  prefs_.SetInt(kCount, i + 1);
  prefs_.SetInt(kNextId, nextId);
}

void ReminderStore::Clear() {
  const int count = prefs_.GetInt(kCount, 0);
  for (int i = 0; i < count; ++i) {
    for (const char* field : {"id", "day", "second"}) prefs_.DeleteKey(EntryKey(i, field));
    for (const char* text : {"channel", "title", "body"}) DeleteText(prefs_, EntryKey(i, text));
  }
  prefs_.DeleteKey(kCount);
}

}  // namespace engine
