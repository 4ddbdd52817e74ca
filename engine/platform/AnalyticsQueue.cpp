/*
 * Stores events in a SQLite table through one connection, which is null whenever the queue is
 * unusable. The constructor opens and checks the file, moving a bad one aside and trying once
 * more; Push then inserts and trims inside a single transaction, and Events reads the rows back in
 * order. The connection is opened without SQLite's own mutex, so callers must not use one queue
 * from two threads at once.
 */
#include "engine/platform/AnalyticsQueue.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {
// Writes `error` only on failure. SQLite allocates the message, so it is freed here; freeing null
// is harmless.
bool Exec(sqlite3* db, const char* sql, std::string& error) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return true;
  error = message ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  return false;
}

// Copies the text at once, because SQLite's pointer dies with the next step or finalize; a NULL
// column becomes an empty string.
std::string Column(sqlite3_stmt* stmt, int i) {
  const unsigned char* text = sqlite3_column_text(stmt, i);
  return text ? reinterpret_cast<const char*>(text) : "";
}

/// Statements finalized on every path.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  ~Statement() { sqlite3_finalize(stmt); }
};
}  // namespace

AnalyticsQueue::AnalyticsQueue(const std::string& directory, int capacity) : capacity_(std::max(1, capacity)) {
  std::error_code ec;
  fs::create_directories(directory, ec);
  path_ = (fs::path(directory) / kFileName).string();
  std::string error;
  if (!ec && Open(error)) return;
  if (!ec && fs::exists(path_)) {
    // Keep the bad file for whoever wants to look at it; start a fresh queue beside it.
    std::string aside;
    // Takes the first free suffix: with .bad-1 already there, this file becomes .bad-2.
    for (int n = 1; n < 1000; ++n) {
      aside = path_ + ".bad-" + std::to_string(n);
      if (!fs::exists(aside)) break;
    }
    fs::rename(path_, aside, ec);
    // These side files belong to the database just moved; left here, the fresh one would find a
    // foreign log at its path.
    for (const char* suffix : {"-wal", "-shm"}) fs::remove(path_ + suffix, ec);
    Log::Error("analytics: '" + path_ + "' cannot be used (" + error + "); moved to '" + aside + "'");
    if (Open(error)) return;
  }
  Log::Error("analytics: cannot open '" + path_ + "' (" + (ec ? ec.message() : error) + "); events of this run are not kept");
}

AnalyticsQueue::~AnalyticsQueue() { Close(); }

void AnalyticsQueue::Close() {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool AnalyticsQueue::Open(std::string& error) {
  // A failed open can still leave a handle, which holds the message and must be closed afterwards.
  if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    error = db_ ? sqlite3_errmsg(db_) : "out of memory";
    Close();
    return false;
  }
  sqlite3_busy_timeout(db_, 2000);
  bool ok;
  {
    Statement check;  // finished before the journal mode changes
    ok = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check.stmt, nullptr) == SQLITE_OK &&
         sqlite3_step(check.stmt) == SQLITE_ROW;
    if (ok && Column(check.stmt, 0) != "ok") {
      error = Column(check.stmt, 0);
      ok = false;
    } else if (!ok) {
      error = sqlite3_errmsg(db_);
    }
  }
  // WAL with full sync: an event is on disk once Push returns.
  ok = ok && Exec(db_, "PRAGMA journal_mode=WAL", error) && Exec(db_, "PRAGMA synchronous=FULL", error) &&
       Exec(db_,
            "CREATE TABLE IF NOT EXISTS events (seq INTEGER PRIMARY KEY AUTOINCREMENT, session TEXT NOT NULL, "
            "time TEXT NOT NULL, service TEXT NOT NULL, kind TEXT NOT NULL, name TEXT NOT NULL, status TEXT NOT NULL) STRICT",
            error);
  // Closing resets db_, so a half-prepared database is never taken for an open one.
  if (!ok) Close();
  return ok;
}

bool AnalyticsQueue::Push(const QueuedEvent& event) {
  if (!db_) {
    if (!reportedFailure_) Log::Error("analytics: the event queue is not open; events are dropped");
    reportedFailure_ = true;
    return false;
  }
  std::string error;
  // Takes the write lock up front, waiting up to the two-second busy timeout for another
  // connection.
  if (!Exec(db_, "BEGIN IMMEDIATE", error)) {
    Log::Error("analytics: cannot store an event: " + error);
    return false;
  }
  // With a capacity of 1000 and a newest seq of 1005, the trim removes seq 5 and below, leaving 6
  // to 1005.
  Statement insert, trim;
  bool ok = sqlite3_prepare_v2(db_, "INSERT INTO events (session, time, service, kind, name, status) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                               -1, &insert.stmt, nullptr) == SQLITE_OK;
  const std::string* values[] = {&event.session, &event.time, &event.service, &event.kind, &event.name, &event.status};
  for (int i = 0; ok && i < 6; ++i)
    ok = sqlite3_bind_text(insert.stmt, i + 1, values[i]->c_str(), static_cast<int>(values[i]->size()), SQLITE_TRANSIENT) == SQLITE_OK;
  ok = ok && sqlite3_step(insert.stmt) == SQLITE_DONE;
  // Oldest first out: seq only grows, so everything more than `capacity` behind the newest goes.
  ok = ok && sqlite3_prepare_v2(db_, "DELETE FROM events WHERE seq <= (SELECT MAX(seq) FROM events) - ?1", -1, &trim.stmt, nullptr) ==
                 SQLITE_OK &&
       sqlite3_bind_int(trim.stmt, 1, capacity_) == SQLITE_OK && sqlite3_step(trim.stmt) == SQLITE_DONE;
  // Read now, since the ROLLBACK below would replace the connection's last message.
  if (!ok) error = sqlite3_errmsg(db_);
  ok = ok && Exec(db_, "COMMIT", error);
  if (!ok) {
    std::string ignored;
    Exec(db_, "ROLLBACK", ignored);
    Log::Error("analytics: cannot store an event: " + error);
  }
  return ok;
}

// A closed queue or failed query gives an empty list; an error while stepping ends it with the
// rows read so far.
std::vector<QueuedEvent> AnalyticsQueue::Events() const {
  std::vector<QueuedEvent> out;
  if (!db_) return out;
  Statement select;
  if (sqlite3_prepare_v2(db_, "SELECT seq, session, time, service, kind, name, status FROM events ORDER BY seq", -1, &select.stmt,
                         nullptr) != SQLITE_OK)
    return out;
  while (sqlite3_step(select.stmt) == SQLITE_ROW) {
    out.push_back({sqlite3_column_int64(select.stmt, 0), Column(select.stmt, 1), Column(select.stmt, 2), Column(select.stmt, 3),
                   Column(select.stmt, 4), Column(select.stmt, 5), Column(select.stmt, 6)});
  }
  return out;
}

}  // namespace engine
