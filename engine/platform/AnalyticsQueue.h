#pragma once
// The offline store of analytics events, as analytics SDKs keep one until they can send: a
// SQLite file of its own ("analytics.sqlite3" in the preferences folder; never the preferences
// store), one committed transaction per event, so a crash loses at most the event being written.
// It is bounded: past `capacity` events the oldest are dropped. Nothing sends them on the desktop;
// they stay for a person or a test to read.

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace engine {

struct QueuedEvent {
  int64_t seq = 0;        ///< order of arrival, across runs
  std::string session;    ///< the run that raised it
  std::string time;       ///< when, as the device's clock said ("2024-01-01T08:00:00.000Z")
  std::string service;    ///< "progression" or "app"
  std::string kind;       ///< "progression", "design" or "named"
  std::string name;       ///< progression string or event name
  std::string status;     ///< "start", "complete", "fail" for progression events, else ""
};

class AnalyticsQueue {
 public:
  static constexpr const char* kFileName = "analytics.sqlite3";
  static constexpr int kDefaultCapacity = 1000;

  /// The queue in `directory` (created when missing). A file that cannot be opened or fails its
  /// check is moved aside (kept, never deleted) and a fresh one started; when even that fails the
  /// queue is closed and events are dropped with one logged error.
  explicit AnalyticsQueue(const std::string& directory, int capacity = kDefaultCapacity);
  ~AnalyticsQueue();
  AnalyticsQueue(const AnalyticsQueue&) = delete;
  AnalyticsQueue& operator=(const AnalyticsQueue&) = delete;

  /// Appends and commits one event (its seq is assigned here), dropping the oldest past the cap.
  /// False when the event could not be stored.
  bool Push(const QueuedEvent& event);
  /// Every stored event, oldest first.
  std::vector<QueuedEvent> Events() const;
  bool open() const { return db_ != nullptr; }
  const std::string& path() const { return path_; }
  int capacity() const { return capacity_; }

 private:
  bool Open(std::string& error);
  void Close();

  std::string path_;
  int capacity_;
  sqlite3* db_ = nullptr;
  bool reportedFailure_ = false;
};

}  // namespace engine
