#include "engine/platform/Prefs.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/platform/PackedReminders.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// Small pages: a commit writes one page per key it touches, so this is most of what a coin costs.
constexpr int kPageSize = 1024;
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) STRICT, WITHOUT ROWID";
// Only ever made in this one form, so any other text is a table this game did not make.
constexpr const char* kRemindersTable =
    "reminders (id INTEGER PRIMARY KEY NOT NULL, fire_time INTEGER NOT NULL, channel TEXT NOT NULL, "
    "title TEXT NOT NULL, body TEXT NOT NULL) STRICT";
constexpr const char* kInsertReminder =
    "INSERT INTO reminders (id, fire_time, channel, title, body) VALUES (?1, ?2, ?3, ?4, ?5)";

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

constexpr const char* kUpsert =
    "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = excluded.value";

/// One row written as Save writes it: the same statement, the key bound as text.
bool WriteRow(sqlite3* db, const std::string& key, int value, std::string& error) {
  sqlite3_stmt* stmt = nullptr;
  bool ok = sqlite3_prepare_v2(db, kUpsert, -1, &stmt, nullptr) == SQLITE_OK;
  if (ok) {
    sqlite3_bind_text(stmt, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt, 2, value);
    ok = sqlite3_step(stmt) == SQLITE_DONE;
  }
  if (!ok) error = sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  return ok;
}

/// Inserts one reminder with a statement prepared from kInsertReminder.
bool InsertReminder(sqlite3_stmt* stmt, const Prefs::Reminder& r) {
  sqlite3_reset(stmt);
  sqlite3_bind_int64(stmt, 1, r.id);
  sqlite3_bind_int64(stmt, 2, r.fireTime);
  sqlite3_bind_text(stmt, 3, r.channel.data(), static_cast<int>(r.channel.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 4, r.title.data(), static_cast<int>(r.title.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(stmt, 5, r.body.data(), static_cast<int>(r.body.size()), SQLITE_TRANSIENT);
  return sqlite3_step(stmt) == SQLITE_DONE;
}

/// The text of a column, whatever a foreign file holds there ("" for none).
std::string ColumnText(sqlite3_stmt* stmt, int column) {
  const unsigned char* text = sqlite3_column_text(stmt, column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt, column)))
              : std::string();
}

/// Replaces every stored reminder, inside the caller's transaction.
bool WriteReminders(sqlite3* db, const std::vector<Prefs::Reminder>& reminders, std::string& error) {
  if (!Exec(db, "DELETE FROM reminders", &error)) return false;
  sqlite3_stmt* insert = nullptr;
  bool ok = sqlite3_prepare_v2(db, kInsertReminder, -1, &insert, nullptr) == SQLITE_OK;
  for (size_t i = 0; ok && i < reminders.size(); ++i) ok = InsertReminder(insert, reminders[i]);
  if (!ok) error = sqlite3_errmsg(db);
  sqlite3_finalize(insert);
  return ok;
}

/// A file URI for sqlite3_open_v2, with the characters URIs reserve escaped.
std::string FileUri(const std::string& path, const char* query = "") {
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20) {
      static const char* hex = "0123456789ABCDEF";
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri + query;
}

/// Errors that say the file is out of reach for now (no permission, a lock, a failing disk)
/// rather than bad in itself: such a file is left where it is.
bool IsOutOfReach(int rc) {
  switch (rc & 0xff) {
    case SQLITE_CANTOPEN: case SQLITE_PERM: case SQLITE_BUSY: case SQLITE_LOCKED: case SQLITE_READONLY:
    case SQLITE_AUTH: case SQLITE_IOERR: case SQLITE_NOMEM: case SQLITE_FULL: return true;
    default: return false;
  }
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
  // Open() has moved a bad file aside; a fresh store is tried once, with whatever could still be
  // read from the old one.
  if (!movedAside_.empty() && Open()) {
    if (hasUnsavedChanges()) CommitPending();
    return;
  }
  if (readOnly_) return;
  Log::Error("preferences: cannot use '" + path_ + "'; progress will not be kept this run");
  path_.clear();
}

Prefs::~Prefs() {
  if (hasUnsavedChanges() && db_) CommitPending();
  Close();
}

void Prefs::ForgetLoaded() {
  values_.clear();
  if (!remindersPending_) reminders_.clear();
}

void Prefs::Close() {
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool Prefs::Open() {
  // An existing file is checked read-only first, so a bad one is moved aside byte for byte as
  // it was found.
  std::map<std::string, int> stored;
  std::vector<Reminder> storedReminders;
  bool readable = false;
  if (fs::exists(path_)) {
    std::string error;
    bool damaged = false;
    const bool ok = Check(FileUri(path_), SQLITE_OPEN_READONLY, error, damaged);
    Close();
    if (!ok && damaged) {
      ForgetLoaded();
      MoveAside("is damaged or cannot be read (" + error + ")");
      return false;
    }
    if (!ok) {
      // Out of reach rather than bad (no permission, a lock): left alone for a later run.
      ForgetLoaded();
      std::string why;
      if (OpenReadOnly(why)) return false;
      Log::Error("preferences: cannot read '" + path_ + "' (" + error + "); it is left as it is");
      return false;
    }
    stored.swap(values_);
    if (!remindersPending_) storedReminders.swap(reminders_);
    readable = true;
  }
  std::string error, mode;
  bool damaged = false;
  bool ok = Check(FileUri(path_), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error, damaged);
  bool refusesWrites = false;  // the disk would take writes, the file's own header does not
  if (ok && sqlite3_db_readonly(db_, "main") == 1) {
    ok = false, error = "the file is read-only";
    refusesWrites = access(path_.c_str(), W_OK) == 0 && access(directory_.c_str(), W_OK) == 0;
  }
  // Pages are sized before the file's first write; WAL without waiting on the disk (see the
  // header for what that keeps).
  ok = ok && Exec(db_, ("PRAGMA page_size=" + std::to_string(kPageSize)).c_str(), &error) &&
       QueryText(db_, "PRAGMA journal_mode=WAL", mode, error) && Exec(db_, "PRAGMA synchronous=NORMAL", &error) &&
       Exec(db_, kCreateTable, &error) &&
       Exec(db_, ("CREATE TABLE IF NOT EXISTS " + std::string(kRemindersTable)).c_str(), &error);
  if (ok && mode != "wal") ok = false, error = "the file cannot keep a write-ahead log";
  if (ok && !upgradeTried_ && !Upgrade()) {
    // A failed rebuild can leave the connection unable to write; a fresh one works on the old layout.
    Close();
    ForgetLoaded();
    return Open();
  }
  // A file can pass every check and still refuse the statements Save runs (a header naming a text
  // encoding that does not exist, say); one write, rolled back, tells before the game relies on it.
  if (ok && !(Exec(db_, "BEGIN IMMEDIATE", &error) && WriteRow(db_, "", 0, error) &&
              Exec(db_, "DELETE FROM prefs WHERE key = ''", &error) && WriteReminders(db_, {Reminder{}}, error))) {
    ok = false;
    refusesWrites = !IsOutOfReach(sqlite3_extended_errcode(db_)) && access(path_.c_str(), W_OK) == 0;
  }
  if (db_ && !sqlite3_get_autocommit(db_)) Exec(db_, "ROLLBACK");
  if (!ok) {
    Close();
    ForgetLoaded();
    if (readable && refusesWrites) {
      // The file itself refuses writes (a newer format, say). It is moved aside like a damaged
      // one, and what it held goes into the fresh store.
      MoveAside("cannot be written by this game (" + error + ")", true);
      for (const auto& [key, value] : stored) SetInt(key, value);
      if (!remindersPending_) SetReminders(std::move(storedReminders));
      std::string why;
      if (!TakePackedReminders(why)) Log::Warning("preferences: reminders that do not read back whole are left behind (" + why + ")");
      return false;
    }
    if (readable) {
      values_ = std::move(stored);
      if (!remindersPending_) reminders_ = std::move(storedReminders);
      readOnly_ = true;
      Log::Error("preferences: '" + path_ + "' cannot be written (" + error +
                 "); the stored progress is used, but changes made this run will not be kept");
      std::string why;
      if (!TakePackedReminders(why)) Log::Warning("preferences: reminders that do not read back whole are left out (" + why + ")");
      return false;
    }
    Log::Error("preferences: cannot open '" + path_ + "' for writing: " + error);
    return false;
  }
  // Reminders an older build packed into integers move into their table in one commit. Entries
  // that do not read back whole make the file a bad one: it is kept aside with all it held, and
  // the rest goes on in a fresh store.
  if (HasPackedReminders(values_)) {
    std::string why;
    if (!TakePackedReminders(why)) {
      Close();
      std::map<std::string, int> kept;
      kept.swap(values_);
      std::vector<Reminder> keptReminders = reminders_;
      ClearPending();
      clearPending_ = remindersPending_ = false;
      reminders_.clear();
      MoveAside("holds reminders in the older form that do not read back whole (" + why + ")", true);
      for (const auto& [key, value] : kept) SetInt(key, value);
      SetReminders(std::move(keptReminders));
      return false;
    }
    CommitPending();
  }
  return true;
}

bool Prefs::OpenReadOnly(std::string& error) {
  // Without a journal beside it, the file alone is the whole store and can be read as a fixed
  // image even where the lock files cannot be made.
  std::error_code ec;
  if (fs::exists(path_ + "-wal", ec)) return error = "a journal is waiting to be folded in", false;
  bool damaged = false;
  const bool ok = Check(FileUri(path_, "?immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, error, damaged);
  Close();
  if (!ok) {
    ForgetLoaded();
    return false;
  }
  readOnly_ = true;
  Log::Error("preferences: '" + path_ + "' cannot be written; the stored progress is used, but changes made this run "
             "will not be kept");
  std::string why;
  if (!TakePackedReminders(why)) Log::Warning("preferences: reminders that do not read back whole are left out (" + why + ")");
  return true;
}

bool Prefs::Check(const std::string& uri, int openFlags, std::string& error, bool& damaged) {
  damaged = false;
  const int rc = sqlite3_open_v2(uri.c_str(), &db_, openFlags | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  auto fail = [&](bool bad) {
    error = db_ ? sqlite3_errmsg(db_) : "out of memory";
    damaged = bad || !IsOutOfReach(db_ ? sqlite3_extended_errcode(db_) : SQLITE_NOMEM);
    return false;
  };
  if (rc != SQLITE_OK) return fail(!IsOutOfReach(rc));
  // The file comes from outside: its schema may not run code or change what our statements do.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_busy_timeout(db_, 2000);
  std::string check, table, foreign, badRow;
  // The full check, not the quick one: a tree whose keys are out of order passes the quick check,
  // and there a delete can miss its row, so a removed key would come back at the next start. The
  // store is small enough for the difference not to show.
  if (!QueryText(db_, "PRAGMA integrity_check", check, error)) return fail(false);
  if (check != "ok") return error = check, damaged = true, false;
  if (!QueryText(db_, "SELECT type FROM sqlite_schema WHERE name = 'prefs'", table, error)) return fail(false);
  // SQLite goes by the schema's text, so an entry whose type says otherwise would hide the table.
  if (!table.empty() && table != "table") return error = "its prefs entry is a " + table + ", not a table", damaged = true, false;
  // Triggers, views or other tables are not ours: a trigger could undo what Save writes.
  if (!QueryText(db_, "SELECT type || ' ' || name FROM sqlite_schema WHERE NOT ((name = 'prefs' AND type = 'table') OR "
                 "(name = 'sqlite_autoindex_prefs_1' AND type = 'index') OR (name = 'reminders' AND type = 'table'))",
                 foreign, error))
    return fail(false);
  if (!foreign.empty()) return error = "it holds a " + foreign + " this game did not make", damaged = true, false;
  std::string reminders;
  if (!QueryText(db_, "SELECT sql FROM sqlite_schema WHERE name = 'reminders'", reminders, error)) return fail(false);
  if (!reminders.empty() && reminders != "CREATE TABLE " + std::string(kRemindersTable))
    return error = "its reminders table is not the one this game makes", damaged = true, false;
  if (table.empty() && reminders.empty()) return true;  // a new store
  // A table made by something else may hold text where numbers belong.
  if (!table.empty() &&
      !QueryText(db_, "SELECT key FROM prefs WHERE typeof(value) != 'integer' OR typeof(key) != 'text' LIMIT 1",
                 badRow, error))
    return fail(false);
  if (!badRow.empty()) return error = "a value that is not an integer", damaged = true, false;
  return LoadAll(error, !table.empty(), !reminders.empty()) || fail(false);
}

bool Prefs::LoadAll(std::string& error, bool values, bool reminders) {
  if (values && !LoadValues(error)) return false;
  std::vector<Reminder> loaded;
  if (reminders && !LoadReminders(loaded, error)) return false;
  // A fresh store opened to take over a bad one's reminders keeps those.
  if (!remindersPending_) reminders_ = std::move(loaded);
  return true;
}

bool Prefs::LoadReminders(std::vector<Reminder>& out, std::string& error) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT id, fire_time, channel, title, body FROM reminders ORDER BY id", -1, &stmt,
                         nullptr) != SQLITE_OK) {
    error = sqlite3_errmsg(db_);
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const sqlite3_int64 id = sqlite3_column_int64(stmt, 0);
    if (id < std::numeric_limits<int>::min() || id > std::numeric_limits<int>::max()) {
      Log::Warning("preferences: a stored reminder's id " + std::to_string(id) + " is outside the integer range; it is ignored");
      continue;
    }
    out.push_back({static_cast<int>(id), sqlite3_column_int64(stmt, 1), ColumnText(stmt, 2), ColumnText(stmt, 3),
                   ColumnText(stmt, 4)});
  }
  const bool ok = rc == SQLITE_DONE;
  if (!ok) error = sqlite3_errmsg(db_);
  sqlite3_finalize(stmt);
  return ok;
}

bool Prefs::LoadValues(std::string& error) {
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

bool Prefs::TakePackedReminders(std::string& error) {
  if (!HasPackedReminders(values_)) return true;
  const PackedReminders packed = ReadPackedReminders(values_);
  for (const std::string& key : packed.keys) DeleteKey(key);
  // Should a store hold both forms, the table's entry wins for an id.
  std::vector<Reminder> merged = reminders_;
  for (const Reminder& r : packed.whole)
    if (std::none_of(merged.begin(), merged.end(), [&](const Reminder& m) { return m.id == r.id; })) merged.push_back(r);
  SetReminders(std::move(merged));
  error = packed.problem;
  return packed.problem.empty();
}

bool Prefs::Upgrade() {
  upgradeTried_ = true;
  // Older stores: a table with row ids (two trees to touch per key) and 4 KiB pages.
  std::string sql, pageSize, error;
  if (!QueryText(db_, "SELECT sql FROM sqlite_schema WHERE name = 'prefs'", sql, error) ||
      !QueryText(db_, "PRAGMA page_size", pageSize, error))
    return true;
  const bool rowTable = sql.find("WITHOUT ROWID") == std::string::npos;
  if (!rowTable && pageSize == std::to_string(kPageSize)) return true;
  bool ok = true;
  if (rowTable) {
    ok = Exec(db_, "BEGIN IMMEDIATE", &error) && Exec(db_, "ALTER TABLE prefs RENAME TO prefs_old", &error) &&
         Exec(db_, kCreateTable, &error) &&
         Exec(db_, "INSERT INTO prefs (key, value) SELECT key, value FROM prefs_old", &error) &&
         Exec(db_, "DROP TABLE prefs_old", &error) && Exec(db_, "COMMIT", &error);
    if (!ok) Exec(db_, "ROLLBACK");
  }
  if (ok && pageSize != std::to_string(kPageSize)) {
    // The page size only changes through a rebuild outside WAL; VACUUM is itself atomic.
    std::string mode;
    ok = QueryText(db_, "PRAGMA journal_mode=DELETE", mode, error) &&
         Exec(db_, ("PRAGMA page_size=" + std::to_string(kPageSize)).c_str(), &error) && Exec(db_, "VACUUM", &error);
    QueryText(db_, "PRAGMA journal_mode=WAL", mode, error);
  }
  if (!ok) Log::Warning("preferences: '" + path_ + "' keeps its older layout (" + error + "); it works, only writing more");
  return ok;
}

void Prefs::MoveAside(const std::string& reason, bool valuesKept) {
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
             (valuesKept ? "' and what it held goes on in a new store" : "' and the game starts with default progress"));
}

int Prefs::GetInt(const std::string& key, int defaultValue) const {
  auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

bool Prefs::HasKey(const std::string& key) const { return values_.count(key) != 0; }

void Prefs::SetInt(const std::string& key, int value) {
  values_[key] = value;
  SetPending(key, value);
}

void Prefs::DeleteKey(const std::string& key) {
  values_.erase(key);
  SetPending(key, std::nullopt);
}

void Prefs::DeleteAll() {
  values_.clear();
  ClearPending();
  clearPending_ = true;
}

void Prefs::SetReminders(std::vector<Reminder> reminders) {
  // By id, one entry per id: the table's key, so no commit can fail on a repeated one.
  std::stable_sort(reminders.begin(), reminders.end(), [](const Reminder& a, const Reminder& b) { return a.id < b.id; });
  reminders.erase(std::unique(reminders.begin(), reminders.end(), [](const Reminder& a, const Reminder& b) { return a.id == b.id; }),
                  reminders.end());
  if (reminders == reminders_ && !remindersPending_) return;
  reminders_ = std::move(reminders);
  remindersPending_ = true;
}

void Prefs::SetPending(const std::string& key, std::optional<int> value) {
  // The game writes the same few keys after every coin: a key's entry is reused from the last
  // commit's instead of being allocated again.
  if (auto it = pending_.find(key); it != pending_.end()) {
    it->second = value;
    return;
  }
  if (spareEntries_.empty()) {
    pending_.emplace(key, value);
    return;
  }
  auto entry = std::move(spareEntries_.back());
  spareEntries_.pop_back();
  entry.key() = key;
  entry.mapped() = value;
  pending_.insert(std::move(entry));
}

void Prefs::ClearPending() {
  while (!pending_.empty()) spareEntries_.push_back(pending_.extract(pending_.begin()));
}

bool Prefs::Save() {
  if (interval_ <= 0.0) return CommitPending();
  if (hasUnsavedChanges()) requested_ = true;
  return lastOk_;
}

void Prefs::SetCoalescing(double interval) { interval_ = interval; }

bool Prefs::CommitIsDue(double now) const {
  return interval_ > 0.0 && requested_ && hasUnsavedChanges() && (!lastCommitTime_ || now - *lastCommitTime_ >= interval_);
}

bool Prefs::CommitDue(double now) {
  now_ = now;
  if (!CommitIsDue(now)) return lastOk_;
  return CommitPending();
}

bool Prefs::Flush() {
  const bool ok = CommitPending();
  // Fold the journal into the file and wait for the disk: what is stored now survives even a
  // power cut. A checkpoint that cannot finish (a reader in the way) is simply done later.
  if (ok && db_) sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return ok;
}

bool Prefs::CommitPending() {
  requested_ = false;
  lastCommitTime_ = now_;
  if (!hasUnsavedChanges()) return true;
  if (!db_) {
    ClearPending();
    clearPending_ = remindersPending_ = false;
    return true;
  }
  std::string error;
  bool ok = Exec(db_, "BEGIN IMMEDIATE", &error);
  if (ok && clearPending_) ok = Exec(db_, "DELETE FROM prefs", &error);
  if (ok && remindersPending_) ok = WriteReminders(db_, reminders_, error);
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;
  if (ok) {
    ok = sqlite3_prepare_v2(db_,
                            kUpsert,
                            -1, &upsert, nullptr) == SQLITE_OK &&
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
    // A full or read-only disk fails every commit until it is fixed; once is enough to say so.
    if (!failing_)
      Log::Error("preferences: saving to '" + path_ + "' failed (" + error +
                 "); the game plays on, and the changes are kept and tried again");
    failing_ = true;
    lastOk_ = false;
    return false;
  }
  if (failing_) Log::Warning("preferences: saving to '" + path_ + "' works again; nothing was lost");
  failing_ = false;
  lastOk_ = true;
  ++serial_;
  if (listener_) listener_(Commit{serial_, clearPending_, &pending_, remindersPending_ ? &reminders_ : nullptr});
  ClearPending();
  clearPending_ = false;
  remindersPending_ = false;
  return true;
}

}  // namespace engine
