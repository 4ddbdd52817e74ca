#pragma once
// Persistent preferences: integers under string keys, kept in a SQLite file.
//
// Reads come from memory. Writes stay in memory until Save(), which commits them in one
// transaction: a crash at any moment keeps every value of the last completed Save() and never
// leaves a file that cannot be opened. A file that cannot be opened or fails its integrity check
// is moved aside (never overwritten or deleted), the problem is logged, and the store starts
// empty so the game runs on its defaults.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

struct sqlite3;

namespace engine {

class Prefs {
 public:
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
  void DeleteAll();
  /// Commits every change since the last Save. Returns false (and logs) when the disk refused;
  /// the changes are then kept in memory and tried again by the next Save.
  bool Save();

  /// True when the store is backed by a file.
  bool persistent() const { return db_ != nullptr; }
  /// The file, or empty for an in-memory store.
  const std::string& path() const { return path_; }
  /// Where a bad file was moved at open, or empty.
  const std::string& movedAsidePath() const { return movedAside_; }
  bool hasUnsavedChanges() const { return clearPending_ || !pending_.empty(); }

  static constexpr const char* kFileName = "prefs.sqlite3";

 private:
  bool Open();
  /// Opens with `openFlags`, checks integrity and shape, and loads the values.
  bool Check(int openFlags, std::string& error);
  bool LoadAll(std::string& error);
  void Close();
  void MoveAside(const std::string& reason);

  std::string directory_;
  std::string path_;
  std::string movedAside_;
  sqlite3* db_ = nullptr;
  std::map<std::string, int> values_;                    ///< what reads see
  std::map<std::string, std::optional<int>> pending_;   ///< unsaved writes; nullopt deletes
  bool clearPending_ = false;                            ///< DeleteAll since the last Save
};

}  // namespace engine
