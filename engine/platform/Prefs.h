#pragma once
// Persistent preferences: integers under string keys, kept in a SQLite file, and beside them the
// reminders the notification service has scheduled, in a table of their own.
//
// Reads come from memory. Writes stay in memory until they are committed, in one transaction
// each time: a crash at any moment keeps every value of the last completed commit and never
// leaves a file that cannot be opened. A file that cannot be opened or fails its integrity check
// is moved aside (never overwritten or deleted), the problem is logged, and the store starts
// empty so the game runs on its defaults; one that passes the checks but refuses the first write
// tried at open is moved aside too, and its values go on in a fresh store. A store that can be
// read but not written (a read-only folder) keeps its values for the run and says once that
// changes will not be kept.
//
// Durability: commits go to the write-ahead log without waiting for the disk, which survives any
// crash or kill of the program (the operating system holds the bytes); only a power cut can undo
// the last commits before the next Flush(), which also waits until the disk has everything.
//
// Two ways to commit:
// - Immediate (the default): Save() commits at once.
// - Coalesced (SetCoalescing): Save() only asks for a commit; the owner's frame loop calls
//   CommitDue() once per frame, which commits what was asked for once `interval` seconds have
//   passed since the previous commit. The game saves after nearly every coin, so this turns a
//   burst of coins into one small commit. Flush() commits at once in either way.
//
// Reminders: the schedule is read at open and replaced as a whole by SetReminders; it is written
// by the same commits as the values, in the same transaction. Stores from older builds kept it as
// integers under "reminders.*" keys (texts four bytes per integer); the first open moves those into
// the table and removes the keys in one commit. A store whose old entries do not read back whole
// is moved aside like any bad file, and its values and the entries that did read go on in a fresh
// store.
//
// Disk trouble (a full disk, a folder turned read-only): a failed commit keeps every change in
// memory and is tried again at the next commit; the failure is logged once, and once more when
// commits work again, however often the game saves meanwhile.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace engine {

class Prefs {
 public:
  /// A scheduled reminder as the store keeps it.
  struct Reminder {
    int id = 0;
    int64_t fireTime = 0;  ///< local wall-clock seconds since 1970-01-01T00:00
    std::string channel;
    std::string title;
    std::string body;
    bool operator==(const Reminder&) const = default;
  };

  /// One completed commit, for whoever reports on the store (the headless trace).
  struct Commit {
    uint64_t serial = 0;                                 ///< 1 for the run's first commit
    bool cleared = false;                                ///< every key was deleted first
    const std::map<std::string, std::optional<int>>* changes = nullptr;  ///< nullopt: deleted
    /// Set only when the commit wrote the reminders: the schedule now stored.
    const std::vector<Reminder>* reminders = nullptr;
  };
  using CommitListener = std::function<void(const Commit&)>;

  /// An in-memory store with nothing on disk (tests, tools).
  Prefs();
  /// The store in `directory` (created when missing); see the class comment for bad files.
  explicit Prefs(const std::string& directory);
  ~Prefs();
  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  int GetInt(const std::string& key, int defaultValue = 0) const;
  void SetInt(const std::string& key, int value);
  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  /// Deletes every value; the reminders stay (they are the notification service's, not progress).
  void DeleteAll();

  /// The stored reminders, by id.
  const std::vector<Reminder>& reminders() const { return reminders_; }
  /// Replaces the stored reminders (kept by id); written by the next commit.
  void SetReminders(std::vector<Reminder> reminders);
  /// Immediate: commits every change since the last commit. Coalesced: asks for that commit.
  /// Returns false when the last commit tried failed (the changes are kept and tried again).
  bool Save();
  /// Commits every change now, asked for or not. False when the disk refused.
  bool CommitNow() { return CommitPending(); }
  /// CommitNow, then makes the file whole on the disk; for pause, quit and the end of a level.
  bool Flush();

  /// Switches to coalesced commits at most every `interval` seconds (of the clock the owner
  /// passes to CommitDue); 0 or less switches back to immediate commits.
  void SetCoalescing(double interval);
  /// True when CommitDue(now) would commit.
  bool CommitIsDue(double now) const;
  /// Commits what Save() asked for when it is due; call once per frame. False when it failed.
  bool CommitDue(double now);
  /// Called after each successful commit.
  void SetCommitListener(CommitListener listener) { listener_ = std::move(listener); }

  /// True when the store is backed by a file.
  bool persistent() const { return db_ != nullptr; }
  /// True when the file could be read but not written: changes last only this run.
  bool readOnly() const { return readOnly_; }
  /// The file, or empty for an in-memory store.
  const std::string& path() const { return path_; }
  /// Where a bad file was moved at open, or empty.
  const std::string& movedAsidePath() const { return movedAside_; }
  bool hasUnsavedChanges() const { return clearPending_ || remindersPending_ || !pending_.empty(); }
  /// Changes the next commit will write (nullopt: deleted), and whether it deletes every key first.
  const std::map<std::string, std::optional<int>>& pending() const { return pending_; }
  bool clearsAll() const { return clearPending_; }
  /// Every value, as reads see it.
  const std::map<std::string, int>& values() const { return values_; }
  /// Commits completed since the store was opened.
  uint64_t commits() const { return serial_; }

  static constexpr const char* kFileName = "prefs.sqlite3";

 private:
  bool Open();
  /// Opens `uri` with `openFlags`, checks integrity and shape, and loads the values. `damaged`
  /// tells a bad file from one that could not be reached (locked, no permission).
  bool Check(const std::string& uri, int openFlags, std::string& error, bool& damaged);
  /// The stored values of a file that cannot be written, for this run only.
  bool OpenReadOnly(std::string& error);
  /// Loads the tables the file has.
  bool LoadAll(std::string& error, bool values, bool reminders);
  bool LoadValues(std::string& error);
  bool LoadReminders(std::vector<Reminder>& out, std::string& error);
  /// Moves reminders kept in the older packed form into the table (in memory; the caller commits).
  /// False, with `error`, when an entry does not read back whole: every entry that did is kept.
  bool TakePackedReminders(std::string& error);
  /// Brings a store written by older builds to the current layout, once per store; false when
  /// that failed (it only costs bytes, but the connection is best opened again).
  bool Upgrade();
  bool CommitPending();
  void SetPending(const std::string& key, std::optional<int> value);
  /// Empties the uncommitted writes, keeping their entries for the next ones.
  void ClearPending();
  void Close();
  /// Drops what a file that is not used after all has loaded (reminders carried over from a bad
  /// file stay).
  void ForgetLoaded();
  /// Renames the file (and its journal) out of the way; `valuesKept` when they go on in a new one.
  void MoveAside(const std::string& reason, bool valuesKept = false);

  std::string directory_;
  std::string path_;
  std::string movedAside_;
  sqlite3* db_ = nullptr;
  bool readOnly_ = false;
  bool upgradeTried_ = false;
  std::map<std::string, int> values_;                    ///< what reads see
  std::map<std::string, std::optional<int>> pending_;   ///< uncommitted writes; nullopt deletes
  std::vector<std::map<std::string, std::optional<int>>::node_type> spareEntries_;  ///< reused by SetPending
  bool clearPending_ = false;                            ///< DeleteAll since the last commit
  std::vector<Reminder> reminders_;                      ///< what reads see, by id
  bool remindersPending_ = false;                        ///< reminders_ differs from the file
  double interval_ = 0.0;                                ///< > 0: coalesced commits
  bool requested_ = false;                               ///< Save() asked for a commit
  std::optional<double> lastCommitTime_;                 ///< CommitDue's clock at the last commit
  double now_ = 0.0;                                     ///< the clock CommitDue last saw
  bool failing_ = false;                                 ///< the last commit failed (and was logged)
  bool lastOk_ = true;
  uint64_t serial_ = 0;
  CommitListener listener_;
};

}  // namespace engine
