#include "engine/platform/Prefs.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

bool Exec(sqlite3* db, const char* sql, std::string* error = nullptr) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    if (error) *error = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return false;
  }
  return true;
}

/// First column of the first row of a query, as text ("" when none).
bool QueryText(sqlite3* db, const char* sql, std::string& out, std::string& error) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db);
    return false;
  }
  const int rc = sqlite3_step(stmt);
  bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
  if (rc == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(stmt, 0);
    out = text ? reinterpret_cast<const char*>(text) : "";
  } else if (!ok) {
    error = sqlite3_errmsg(db);
  }
  sqlite3_finalize(stmt);
  return ok;
}

}  // namespace

Prefs::Prefs() = default;

Prefs::Prefs(const std::string& directory) : directory_(directory) {
  std::error_code ec;
  fs::create_directories(directory_, ec);
  path_ = (fs::path(directory_) / kFileName).string();
  if (ec) {
    Log::Error("preferences: cannot create folder '" + directory_ + "': " + ec.message() +
               "; progress will not be kept this run");
    path_.clear();
    return;
  }
  if (Open()) return;
  // Open() has moved a bad file aside; a fresh store is tried once.
  if (!movedAside_.empty() && Open()) return;
  Log::Error("preferences: cannot use '" + path_ + "'; progress will not be kept this run");
  path_.clear();
}

Prefs::~Prefs() {
  if (hasUnsavedChanges() && db_) Save();
  Close();
}

void Prefs::Close() {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool Prefs::Open() {
  // An existing file is checked read-only first, so a bad one is moved aside byte for byte as
  // it was found.
  if (fs::exists(path_)) {
    std::string error;
    if (!Check(SQLITE_OPEN_READONLY, error)) {
      Close();
      values_.clear();
      MoveAside("is damaged or cannot be read (" + error + ")");
      return false;
    }
    Close();
    values_.clear();
  }
  std::string error, mode;
  // WAL with full sync: a commit is on disk when Save returns, and a torn write only ever loses
  // the transaction that was in flight.
  const bool ok = Check(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error) &&
                  QueryText(db_, "PRAGMA journal_mode=WAL", mode, error) &&
                  Exec(db_, "PRAGMA synchronous=FULL", &error) &&
                  Exec(db_,
                       "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) STRICT",
                       &error);
  if (!ok) {
    Close();
    values_.clear();
    Log::Error("preferences: cannot open '" + path_ + "' for writing: " + error);
    return false;
  }
  return true;
}

bool Prefs::Check(int openFlags, std::string& error) {
  if (sqlite3_open_v2(path_.c_str(), &db_, openFlags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    error = db_ ? sqlite3_errmsg(db_) : "out of memory";
    return false;
  }
  sqlite3_busy_timeout(db_, 2000);
  std::string check, table, badRow;
  if (!QueryText(db_, "PRAGMA quick_check", check, error)) return false;
  if (check != "ok") return error = check, false;
  if (!QueryText(db_, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'", table, error))
    return false;
  if (table.empty()) return true;  // a new store
  // A table made by something else may hold text where numbers belong.
  if (!QueryText(db_, "SELECT key FROM prefs WHERE typeof(value) != 'integer' OR typeof(key) != 'text' LIMIT 1",
                 badRow, error))
    return false;
  if (!badRow.empty()) return error = "a value that is not an integer", false;
  return LoadAll(error);
}

bool Prefs::LoadAll(std::string& error) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs", -1, &stmt, nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const char* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    const sqlite3_int64 value = sqlite3_column_int64(stmt, 1);
    if (!key) continue;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
      // Not something this game wrote; the key reads as its default rather than as a wrapped number.
      Log::Warning(std::string("preferences: '") + key + "' holds " + std::to_string(value) +
                   ", outside the integer range; it is ignored");
      continue;
    }
    values_[key] = static_cast<int>(value);
  }
  const bool ok = rc == SQLITE_DONE;
  if (!ok) error = sqlite3_errmsg(db_);
  sqlite3_finalize(stmt);
  return ok;
}

void Prefs::MoveAside(const std::string& reason) {
  const auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
  std::string target;
  for (int n = 0;; ++n) {
    target = path_ + ".bad-" + std::to_string(stamp) + (n ? "-" + std::to_string(n) : "");
    if (!fs::exists(target)) break;
  }
  std::error_code ec;
  fs::rename(path_, target, ec);
  if (ec) {
    Log::Error("preferences: '" + path_ + "' " + reason + " and cannot be moved aside: " + ec.message());
    movedAside_.clear();
    return;
  }
  // The journal belongs with its database: it may hold the last commits.
  for (const char* suffix : {"-wal", "-shm"}) {
    std::error_code ignored;
    if (fs::exists(path_ + suffix)) fs::rename(path_ + suffix, target + suffix, ignored);
  }
  movedAside_ = target;
  Log::Error("preferences: '" + path_ + "' " + reason + "; it was moved to '" + target +
             "' and the game starts with default progress");
}

int Prefs::GetInt(const std::string& key, int defaultValue) const {
  auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

bool Prefs::HasKey(const std::string& key) const { return values_.count(key) != 0; }

void Prefs::SetInt(const std::string& key, int value) {
  values_[key] = value;
  pending_[key] = value;
}

void Prefs::DeleteKey(const std::string& key) {
  values_.erase(key);
  pending_[key] = std::nullopt;
}

void Prefs::DeleteAll() {
  values_.clear();
  pending_.clear();
  clearPending_ = true;
}

bool Prefs::Save() {
  if (!hasUnsavedChanges()) return true;
  if (!db_) {
    pending_.clear();
    clearPending_ = false;
    return true;
  }
  std::string error;
  bool ok = Exec(db_, "BEGIN IMMEDIATE", &error);
  if (ok && clearPending_) ok = Exec(db_, "DELETE FROM prefs", &error);
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;
  if (ok) {
    ok = sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2)", -1, &upsert, nullptr) ==
             SQLITE_OK &&
         sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &remove, nullptr) == SQLITE_OK;
    if (!ok) error = sqlite3_errmsg(db_);
  }
  for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) {
    sqlite3_stmt* stmt = it->second ? upsert : remove;
    sqlite3_reset(stmt);
    sqlite3_bind_text(stmt, 1, it->first.c_str(), static_cast<int>(it->first.size()), SQLITE_TRANSIENT);
    if (it->second) sqlite3_bind_int64(stmt, 2, *it->second);
    if (sqlite3_step(stmt) != SQLITE_DONE) {
      ok = false;
      error = sqlite3_errmsg(db_);
    }
  }
  sqlite3_finalize(upsert);
  sqlite3_finalize(remove);
  if (ok) ok = Exec(db_, "COMMIT", &error);
  if (!ok) {
    std::string ignored;
    Exec(db_, "ROLLBACK", &ignored);
    Log::Error("preferences: saving to '" + path_ + "' failed (" + error + "); changes are kept and tried again");
    return false;
  }
  pending_.clear();
  clearPending_ = false;
  return true;
}

}  // namespace engine
