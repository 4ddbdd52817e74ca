/*
 * Runs Prefs against real SQLite files in temporary folders and checks what survives reopening, a
 * killed process, a damaged file, a full disk and a read-only one. Writes change memory first;
 * Save then commits them, or, with coalescing on, only asks for a commit that CommitDue makes once
 * the interval has passed and Flush makes at once. What reached the store is judged by opening
 * another Prefs or a plain SQLite connection on the same folder, since the writing instance
 * answers from memory.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>

#include "engine/core/Log.h"
#include "engine/platform/Prefs.h"
#include "support/TempFolder.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A temporary folder holding one store. The database path is exposed so that tests can open,
// damage or compare the file behind the back of Prefs.
struct TempDir : TempFolder {
  TempDir() : TempFolder("hordeway-prefs") {}
  fs::path file() const { return path / Prefs::kFileName; }
  std::vector<fs::path> MovedAside() const {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(path))
      if (e.path().filename().string().find(".bad-") != std::string::npos &&
          e.path().extension() != ".sqlite3-wal" && e.path().string().find("-wal") == std::string::npos &&
          e.path().string().find("-shm") == std::string::npos)
        out.push_back(e.path());
    return out;
  }
};

// Replaces the whole file; binary mode keeps the bytes exactly as given.
void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file that cannot be opened reads as an empty string rather than as an error.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(Prefs, ValuesLiveInMemoryUntilSavedAndSurviveReopening) {
  TempDir dir;
  {
    Prefs p(dir.str());
    EXPECT_TRUE(p.persistent());
    EXPECT_EQ(p.GetInt("currencyBalance", 5), 5);
    p.SetInt("currencyBalance", 120);
    p.SetInt("fireRateLevel", 3);
    EXPECT_EQ(p.GetInt("currencyBalance"), 120) << "reads see unsaved writes";
    EXPECT_TRUE(p.hasUnsavedChanges());
    EXPECT_TRUE(p.Save());
    EXPECT_FALSE(p.hasUnsavedChanges());
    // The deletion goes into a second commit, so the reopened store must have lost a key that it
    // once held.
    p.DeleteKey("fireRateLevel");
    p.Save();
  }
  Prefs again(dir.str());
  EXPECT_EQ(again.GetInt("currencyBalance"), 120);
  EXPECT_FALSE(again.HasKey("fireRateLevel"));
  // The wipe and the write after it share one Save: the old balance must go while SFX stays.
  // Reading SFX with a default of 1 tells the stored 0 from a missing key.
  again.DeleteAll();
  again.SetInt("SFX", 0);
  again.Save();
  Prefs third(dir.str());
  EXPECT_FALSE(third.HasKey("currencyBalance"));
  EXPECT_EQ(third.GetInt("SFX", 1), 0);
}

TEST(Prefs, UnsavedWritesAreLostWhenTheProcessDies) {
  TempDir dir;
  {
    Prefs p(dir.str());
    p.SetInt("kept", 1);
    p.Save();
  }
  // No Prefs is open at the fork, because a SQLite connection must not be carried into a child
  // process. The child opens its own.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Prefs p(dir.str());
    p.SetInt("kept", 2);  // never saved
    _exit(0);             // no destructors: as if killed
  }
  int status = 0;
  waitpid(child, &status, 0);
  Prefs p(dir.str());
  EXPECT_EQ(p.GetInt("kept"), 1);
}

TEST(Prefs, ADamagedStoreIsMovedAsideLoggedAndReplacedByDefaults) {
  // A kind of damage, applied to the path of a closed database that already holds a balance of 77.
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> damage;
  };
  const std::vector<Case> cases = {
      {"not a database", [](const fs::path& f) { WriteFile(f, std::string(4096, 'x')); }},
      {"truncated database",
       [](const fs::path& f) {
         // The first 100 bytes are SQLite's file header, so the file still begins like a database
         // but does not hold even one whole page.
         std::string bytes = ReadFile(f);
         WriteFile(f, bytes.substr(0, 100));
       }},
      {"foreign schema",
       [](const fs::path& f) {
         fs::remove(f);
         sqlite3* db = nullptr;
         sqlite3_open(f.c_str(), &db);
         // This is a valid database with a table of the right name, but its columns have no types
         // and the value is text where Prefs keeps integers.
         sqlite3_exec(db, "CREATE TABLE prefs (key, value); INSERT INTO prefs VALUES ('coins', 'lots');", nullptr,
                      nullptr, nullptr);
         sqlite3_close(db);
       }},
      {"a reminders table this game did not make",
       [](const fs::path& f) {
         sqlite3* db = nullptr;
         sqlite3_open(f.c_str(), &db);
         // The prefs table stays intact here. Only reminders is swapped, for a table whose CHECK
         // refuses any id of zero or above, so looking at prefs alone would not find the damage.
         sqlite3_exec(db, "DROP TABLE reminders; CREATE TABLE reminders (id INTEGER PRIMARY KEY, fire_time, channel, "
                      "title, body, CHECK (id < 0))", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       }},
      {"a trigger that would undo every save",
       [](const fs::path& f) {
         sqlite3* db = nullptr;
         sqlite3_open(f.c_str(), &db);
         // The tables and the stored 77 are unharmed, but any row inserted later would set off the
         // trigger and empty prefs, so a save could appear to succeed and keep nothing.
         sqlite3_exec(db, "CREATE TRIGGER undo AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END;", nullptr, nullptr,
                      nullptr);
         sqlite3_close(db);
       }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    {
      Prefs p(dir.str());
      p.SetInt("currencyBalance", 77);
      p.Save();
    }
    // Fold the journal into the file so the damage hits real data.
    {
      sqlite3* db = nullptr;
      sqlite3_open(dir.file().c_str(), &db);
      // TRUNCATE also cuts the write-ahead log to zero bytes, so no intact pages are left there to
      // hide the damage.
      sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
      sqlite3_close(db);
    }
    c.damage(dir.file());
    // Taken after the damage and before Prefs opens the file, so the moved file can be compared
    // with it byte for byte.
    const std::string damaged = ReadFile(dir.file());
    LogCapture capture;
    Prefs p(dir.str());
    EXPECT_EQ(capture.CountAtLeast(LogLevel::Error), 1) << c.what;
    EXPECT_EQ(p.GetInt("currencyBalance", -1), -1) << c.what;
    ASSERT_FALSE(p.movedAsidePath().empty()) << c.what;
    EXPECT_EQ(ReadFile(p.movedAsidePath()), damaged) << c.what << ": the bad file is kept as it was";
    p.SetInt("currencyBalance", 5);
    EXPECT_TRUE(p.Save()) << c.what;
    // Opening once more shows that the replacement is a sound store: it keeps the new value and is
    // not moved aside in its turn.
    Prefs reopened(dir.str());
    EXPECT_EQ(reopened.GetInt("currencyBalance"), 5) << c.what;
    EXPECT_TRUE(reopened.movedAsidePath().empty()) << c.what;
  }
}

TEST(Prefs, AnUnwritableFolderFallsBackToMemoryWithAnError) {
  LogCapture capture;
  // Folders cannot be created under /proc even by root, so this fails for every user, where plain
  // file modes would not stop root.
  Prefs p("/proc/hordeway-cannot-exist");
  EXPECT_FALSE(p.persistent());
  EXPECT_GE(capture.CountAtLeast(LogLevel::Error), 1);
  p.SetInt("a", 1);
  // Without a store behind it Save still returns true, so a caller sees no failure on each save;
  // the error was logged at opening.
  EXPECT_TRUE(p.Save());
  EXPECT_EQ(p.GetInt("a"), 1);
}

// A writer killed at random moments never loses a value whose commit completed, and never leaves a
// store that cannot be opened: with a commit per Save, and with coalesced commits, where the
// writer says which values it is about to commit and which commits completed.
TEST(Prefs, AKilledWriterLosesNothingCommittedAndLeavesAStoreThatOpens) {
  for (const bool coalesced : {false, true}) {
    TempDir dir;
    // Fixed seeds repeat the message counts and sleeps from run to run, though where the kill
    // lands still depends on scheduling.
    std::mt19937 rng(coalesced ? 777 : 12345);
    // Carried from round to round, since each child goes on counting from the value it finds in
    // the store.
    int lastConfirmed = 0;
    for (int round = 0; round < 12; ++round) {
      int pipeFd[2];
      ASSERT_EQ(pipe(pipeFd), 0);
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        close(pipeFd[0]);
        Log::SetConsoleLevel(LogLevel::Error);
        Prefs p(dir.str());
        if (coalesced) p.SetCoalescing(0.01);
        int counter = p.GetInt("counter", 0);
        double now = 0;
        // Messages: {0, value} a commit of `value` completed; {1, value} one is about to start.
        auto say = [&](int kind, int value) {
          // A message this small is written to a pipe in one piece, so a kill cannot leave half of
          // one for the parent to read.
          const int message[2] = {kind, value};
          if (write(pipeFd[1], message, sizeof message) != sizeof message) _exit(4);
        };
        for (;;) {
          ++counter;
          p.SetInt("counter", counter);
          // Goes into the same commit as the counter and so exposes a torn one. If the store holds
          // counter 15, then slot1 (15 % 7) must hold 15 too.
          p.SetInt("slot" + std::to_string(counter % 7), counter);
          if (!coalesced) {
            if (!p.Save()) _exit(3);
            say(0, counter);  // only now is the value promised
            continue;
          }
          p.Save();
          // A made-up clock: 4 ms per write against an interval of 10 ms, so a commit comes due
          // about every third write, besides the forced Flush at each multiple of 11.
          now += 0.004;
          const bool flush = counter % 11 == 0;
          if (!flush && !p.CommitIsDue(now)) continue;
          // Said before the commit because the kill may fall after the data is stored but before
          // the confirmation is sent. The parent must then accept this value as well.
          say(1, counter);
          if (!(flush ? p.Flush() : p.CommitDue(now))) _exit(3);
          say(0, counter);
        }
      }
      // The parent must drop its own copy of the write end. Otherwise, if the child exits early,
      // read would wait for ever instead of seeing the end of the pipe.
      close(pipeFd[1]);
      const int messages = std::uniform_int_distribution<int>(1, 40)(rng);
      int message[2] = {0, 0};
      // Starts at the confirmed value, so a coalescing child killed before it announces anything
      // is expected to leave the store unchanged.
      int announced = lastConfirmed;
      auto take = [&] {
        if (message[0] == 0) lastConfirmed = message[1];
        else announced = message[1];
      };
      for (int i = 0; i < messages; ++i) {
        if (read(pipeFd[0], message, sizeof message) != sizeof message) break;
        take();
      }
      usleep(std::uniform_int_distribution<int>(0, 3000)(rng));  // land somewhere inside a commit
      kill(child, SIGKILL);
      int status = 0;
      waitpid(child, &status, 0);
      // Drain what the child said before it died.
      fcntl(pipeFd[0], F_SETFL, O_NONBLOCK);
      while (read(pipeFd[0], message, sizeof message) == sizeof message) take();
      close(pipeFd[0]);
      // Without coalescing nothing is announced, but every number is committed in turn: with 41
      // confirmed, the store may hold 41 or 42. Coalesced commits skip numbers, so there the
      // announced value is the only other one allowed.
      const int inFlight = coalesced ? std::max(announced, lastConfirmed) : lastConfirmed + 1;

      LogCapture capture;
      Prefs p(dir.str());
      const std::string where = std::string(coalesced ? "coalesced" : "immediate") + " round " + std::to_string(round);
      ASSERT_TRUE(p.persistent()) << where;
      EXPECT_TRUE(p.movedAsidePath().empty()) << where << ": the store opened cleanly";
      EXPECT_EQ(capture.CountAtLeast(LogLevel::Error), 0) << where;
      const int stored = p.GetInt("counter", 0);
      EXPECT_TRUE(stored == lastConfirmed || stored == inFlight)
          << where << ": stored " << stored << ", last completed " << lastConfirmed << ", in flight " << inFlight;
      EXPECT_EQ(p.GetInt("slot" + std::to_string(stored % 7)), stored) << where << ": a commit is whole";
      // The last commit may have landed without being confirmed, so the next round starts from
      // what is really stored, as the next child will.
      lastConfirmed = stored;
    }
  }
}

TEST(Prefs, EachCommitCarriesExactlyTheWritesMadeSinceTheLast) {
  // Entries of one commit are reused for the next one's writes: none may keep an old key or value.
  TempDir dir;
  Prefs p(dir.str());
  std::vector<std::map<std::string, std::optional<int>>> commits;
  // Copies the map instead of keeping the pointer, because the entries behind it are reused for
  // later commits.
  p.SetCommitListener([&](const Prefs::Commit& c) { commits.push_back(*c.changes); });
  p.SetInt("currencyBalance", 1);
  p.SetInt("totalPlayerKills", 1);
  p.Save();
  p.SetInt("totalPlayerKills", 2);
  p.DeleteKey("currencyBalance");
  p.SetInt("fireRateLevel", 3);
  p.Save();
  p.SetInt("fireRateLevel", 4);
  p.Save();
  using Changes = std::map<std::string, std::optional<int>>;
  ASSERT_EQ(commits.size(), 3u);
  EXPECT_EQ(commits[0], (Changes{{"currencyBalance", 1}, {"totalPlayerKills", 1}}));
  // A deleted key is carried as nullopt rather than left out, so a listener can tell it from a key
  // that was not touched.
  EXPECT_EQ(commits[1], (Changes{{"currencyBalance", std::nullopt}, {"fireRateLevel", 3}, {"totalPlayerKills", 2}}));
  EXPECT_EQ(commits[2], (Changes{{"fireRateLevel", 4}}));
  Prefs reopened(dir.str());
  EXPECT_FALSE(reopened.HasKey("currencyBalance"));
  EXPECT_EQ(reopened.GetInt("totalPlayerKills"), 2);
  EXPECT_EQ(reopened.GetInt("fireRateLevel"), 4);
}

TEST(Prefs, CoalescedSavesCommitOncePerIntervalAndFlushCommitsAtOnce) {
  TempDir dir;
  Prefs p(dir.str());
  p.SetCoalescing(2.0);
  std::vector<uint64_t> serials;
  p.SetCommitListener([&](const Prefs::Commit& c) {
    serials.push_back(c.serial);
    EXPECT_TRUE(c.changes && !c.changes->empty());
  });
  // Opens a fresh Prefs on each call, so it sees committed data only; -1 means that no balance is
  // stored.
  auto storedBalance = [&] { return Prefs(dir.str()).GetInt("currencyBalance", -1); };

  p.SetInt("currencyBalance", 1);
  p.Save();
  EXPECT_EQ(storedBalance(), -1) << "Save only asks for a commit";
  EXPECT_TRUE(p.CommitDue(0.0));
  EXPECT_EQ(storedBalance(), 1) << "the first commit is due at once";
  // A burst of coins: one commit when the interval has passed, with the latest value.
  for (int coin = 2; coin <= 30; ++coin) {
    p.SetInt("currencyBalance", coin);
    p.Save();
    // Coin n is saved at n * 0.1 s. After the commit at 0 s the next is due at 2.0 s, which is
    // coin 20; the one after that is due at 4.0 s, past the last coin at 3.0 s.
    p.CommitDue(coin * 0.1);
  }
  EXPECT_EQ(serials.size(), 2u) << "one commit at 2 s";
  EXPECT_EQ(storedBalance(), 20);
  EXPECT_FALSE(p.CommitIsDue(3.9));
  EXPECT_TRUE(p.CommitDue(4.0));
  EXPECT_EQ(storedBalance(), 30) << "and the rest of the burst at 4 s";
  p.SetInt("unsaved", 5);
  EXPECT_FALSE(p.CommitIsDue(100.0)) << "nothing Save did not ask for is committed on time";
  p.SetInt("currencyBalance", 31);
  p.Save();
  EXPECT_TRUE(p.Flush());
  EXPECT_EQ(storedBalance(), 31) << "Flush does not wait for the interval";
  EXPECT_EQ(Prefs(dir.str()).GetInt("unsaved", -1), 5) << "and commits every change";
  // Serials count the commits from 1 without a gap: at 0 s, 2 s and 4 s, and then the Flush.
  EXPECT_EQ(serials, (std::vector<uint64_t>{1, 2, 3, 4}));
}

namespace {

// A disk whose writes can be made to fail: the default VFS with every write refused while `full`
// is set, as a full disk refuses them.
struct FailingDisk {
  // All state is static because SQLite calls plain function pointers: the lambdas below capture
  // nothing and can reach only statics. So only one FailingDisk may exist at a time.
  static inline bool full = false;
  static inline sqlite3_vfs* real = nullptr;
  static inline sqlite3_vfs vfs{};
  static inline sqlite3_io_methods methods{};
  // The handle SQLite sees. base must stay the first member, since SQLite treats the pointer as a
  // sqlite3_file; real points to the default VFS's own handle, which lies right behind this
  // struct.
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
  };
  // Finds the wrapped handle. It is valid only for files opened through the xOpen below, which
  // sets real.
  static sqlite3_file* R(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  FailingDisk() {
    real = sqlite3_vfs_find(nullptr);
    // Copying the default VFS keeps its other functions, such as those that delete files or tell
    // the time; only xOpen is replaced.
    vfs = *real;
    vfs.zName = "failing-disk";
    // SQLite allocates this many bytes for each handle, so the size must cover the wrapper and the
    // real handle behind it.
    vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    vfs.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
      File* file = reinterpret_cast<File*>(f);
      file->real = reinterpret_cast<sqlite3_file*>(file + 1);
      const int rc = real->xOpen(real, name, file->real, flags, outFlags);
      // SQLite calls xClose whenever pMethods is set, even after a failed open. It is therefore
      // set only if the real handle has methods to forward to.
      file->base.pMethods = file->real->pMethods ? &methods : nullptr;
      return rc;
    };
    methods = sqlite3_io_methods{};
    // Version 3 tells SQLite that the shared-memory methods, which WAL mode uses, and the xFetch
    // pair are filled in.
    methods.iVersion = 3;
    methods.xClose = [](sqlite3_file* f) { return R(f)->pMethods->xClose(R(f)); };
    methods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return R(f)->pMethods->xRead(R(f), b, n, o); };
    methods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
      // Only writes are refused. Reads, locks, syncs and truncation still go through, so stored
      // data stays readable while the disk is full.
      return full ? SQLITE_FULL : R(f)->pMethods->xWrite(R(f), b, n, o);
    };
    methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) { return R(f)->pMethods->xTruncate(R(f), n); };
    methods.xSync = [](sqlite3_file* f, int flags) { return R(f)->pMethods->xSync(R(f), flags); };
    methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) { return R(f)->pMethods->xFileSize(R(f), n); };
    methods.xLock = [](sqlite3_file* f, int l) { return R(f)->pMethods->xLock(R(f), l); };
    methods.xUnlock = [](sqlite3_file* f, int l) { return R(f)->pMethods->xUnlock(R(f), l); };
    methods.xCheckReservedLock = [](sqlite3_file* f, int* r) { return R(f)->pMethods->xCheckReservedLock(R(f), r); };
    methods.xFileControl = [](sqlite3_file* f, int op, void* a) { return R(f)->pMethods->xFileControl(R(f), op, a); };
    methods.xSectorSize = [](sqlite3_file* f) { return R(f)->pMethods->xSectorSize(R(f)); };
    methods.xDeviceCharacteristics = [](sqlite3_file* f) { return R(f)->pMethods->xDeviceCharacteristics(R(f)); };
    methods.xShmMap = [](sqlite3_file* f, int i, int s, int e, void volatile** p) { return R(f)->pMethods->xShmMap(R(f), i, s, e, p); };
    methods.xShmLock = [](sqlite3_file* f, int o, int n, int fl) { return R(f)->pMethods->xShmLock(R(f), o, n, fl); };
    methods.xShmBarrier = [](sqlite3_file* f) { R(f)->pMethods->xShmBarrier(R(f)); };
    methods.xShmUnmap = [](sqlite3_file* f, int d) { return R(f)->pMethods->xShmUnmap(R(f), d); };
    methods.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return R(f)->pMethods->xFetch(R(f), o, n, p); };
    methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) { return R(f)->pMethods->xUnfetch(R(f), o, p); };
    // The 1 makes this the default VFS, so connections opened without naming one go through it.
    sqlite3_vfs_register(&vfs, 1);
  }
  // Clears the flag, which as a static would outlive the object. Connections opened through this
  // VFS must be closed before it goes.
  ~FailingDisk() {
    full = false;
    sqlite3_vfs_unregister(&vfs);
  }
};

// A small tmpfs of our own, when this process may mount one (root on Linux).
struct SmallTmpfs {
  TempDir dir;
  bool mounted = false;
  explicit SmallTmpfs(const char* size) {
    // A refused mount is not an error here: mounted stays false, the folder remains an ordinary
    // one, and each test decides what to do.
    mounted = mount("tmpfs", dir.str().c_str(), "tmpfs", 0, size) == 0;
  }
  bool SetReadOnly(bool readOnly) {
    return mount(nullptr, dir.str().c_str(), nullptr, MS_REMOUNT | (readOnly ? MS_RDONLY : 0), nullptr) == 0;
  }
  ~SmallTmpfs() {
    // Runs before the dir member is destroyed, so the mount is gone when the folder is cleaned up.
    // MNT_DETACH lets it succeed even if something on it is still open.
    if (mounted) umount2(dir.str().c_str(), MNT_DETACH);
  }
};

}  // namespace

// A full disk: the first failed commit is reported, the game keeps its values in memory and the
// store keeps what it held, and the changes land once the disk has room again.
TEST(Prefs, AFullDiskIsReportedOnceAndLosesNothing) {
  struct Disk {
    const char* what;
    std::function<bool(const fs::path& dir, bool full)> fill;  ///< false: this disk cannot be used here
  };
  std::unique_ptr<SmallTmpfs> tmpfs;
  const std::vector<Disk> disks = {
      {"injected write failures", [](const fs::path&, bool full) { return FailingDisk::full = full, true; }},
      {"a full tmpfs",
       [](const fs::path& dir, bool full) {
         const fs::path filler = dir / "filler";
         if (!full) return fs::remove(filler), true;
         std::ofstream out(filler, std::ios::binary);
         const std::string block(4096, 'x');
         // Writes until the stream fails, which is when the tmpfs has no room left.
         while (out.write(block.data(), block.size())) {}
         return true;
       }},
  };
  // Stays registered for both disks, but its flag is false again when the tmpfs takes its turn, so
  // the failures there come from the real file system.
  FailingDisk failingDisk;
  for (const Disk& disk : disks) {
    TempDir plain;
    fs::path dir = plain.path;
    if (std::string(disk.what) == "a full tmpfs") {
      tmpfs = std::make_unique<SmallTmpfs>("size=256k");
      if (!tmpfs->mounted) continue;  // not allowed to mount here; the injected failures cover it
      dir = tmpfs->dir.path;
    }
    {
      Prefs p(dir.string());
      p.SetCoalescing(1.0);
      p.SetInt("currencyBalance", 40);
      // Puts 40 in the store before the disk fills, so there is a known value for the failed
      // commits to leave alone.
      ASSERT_TRUE(p.Flush()) << disk.what;
      ASSERT_TRUE(disk.fill(dir, true)) << disk.what;
      LogCapture capture;
      // A minute of play on a full disk: coins land, and every key grows the store. (A real disk
      // may take a few commits into the journal's old room before it refuses.)
      int stored = 40;
      for (int second = 1; second <= 60; ++second) {
        p.SetInt("currencyBalance", 40 + second);
        for (int k = 0; k < 8; ++k) p.SetInt("filler." + std::to_string(second) + "." + std::to_string(k) + std::string(60, 'k'), k);
        p.Save();
        const uint64_t commits = p.commits();
        p.CommitDue(second);
        // The commit count tells whether this second's balance got through. If the journal still
        // takes seconds 1 and 2 and then refuses, stored ends at 42 while memory goes on to 100.
        if (p.commits() > commits) stored = 40 + second;
      }
      EXPECT_FALSE(p.Flush()) << disk.what;
      EXPECT_EQ(capture.CountAtLeast(LogLevel::Error), 1) << disk.what << ": reported once";
      EXPECT_EQ(capture.Count("failed", LogLevel::Error), 1) << disk.what;
      EXPECT_EQ(p.GetInt("currencyBalance"), 100) << disk.what << ": the game goes on with its values";
      EXPECT_TRUE(p.hasUnsavedChanges()) << disk.what;
      {
        Prefs meanwhile(dir.string());
        EXPECT_EQ(meanwhile.GetInt("currencyBalance"), stored) << disk.what << ": what was stored is still there";
      }
      ASSERT_TRUE(disk.fill(dir, false)) << disk.what;
      // One Flush writes everything still pending, and the recovery is logged as a single warning
      // to match the single error.
      EXPECT_TRUE(p.Flush()) << disk.what;
      EXPECT_EQ(capture.Count("works again", LogLevel::Warning), 1) << disk.what;
      EXPECT_FALSE(p.hasUnsavedChanges()) << disk.what;
    }
    Prefs after(dir.string());
    EXPECT_EQ(after.GetInt("currencyBalance"), 100) << disk.what << ": nothing was lost";
    // The last key of the last second, so it was among the writes made while the disk was full.
    EXPECT_EQ(after.GetInt("filler.60.7" + std::string(60, 'k')), 7) << disk.what;
  }
}

// A store on a read-only file system: the stored progress is played with and never touched, the
// problem is said once, and the store is whole when the disk is writable again.
TEST(Prefs, AReadOnlyStoreIsUsedForTheRunAndLeftWhole) {
  SmallTmpfs tmpfs("size=1m");
  const bool root = geteuid() == 0;
  if (root && !tmpfs.mounted) GTEST_SKIP() << "cannot mount a tmpfs, and root ignores file modes";
  const fs::path dir = tmpfs.dir.path / "prefs";
  {
    Prefs p(dir.string());
    p.SetInt("currencyBalance", 250);
    p.SetInt("SFX", 0);
    ASSERT_TRUE(p.Flush());
  }
  // Remounts if the tmpfs is there. Otherwise it changes the modes of both folder and file,
  // because SQLite also creates its journal files in the folder.
  auto setReadOnly = [&](bool readOnly) {
    if (tmpfs.mounted) return tmpfs.SetReadOnly(readOnly);
    const auto mode = readOnly ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all;
    fs::permissions(dir, mode);
    fs::permissions(dir / Prefs::kFileName, readOnly ? fs::perms::owner_read : fs::perms::owner_read | fs::perms::owner_write);
    return true;
  };
  // The Prefs above had to be closed first: a file system cannot be remounted read-only while a
  // file on it is open for writing.
  ASSERT_TRUE(setReadOnly(true));
  const std::string before = ReadFile(dir / Prefs::kFileName);
  {
    LogCapture capture;
    Prefs p(dir.string());
    EXPECT_TRUE(p.readOnly());
    EXPECT_TRUE(p.movedAsidePath().empty()) << "a file out of reach is not a damaged one";
    EXPECT_EQ(capture.CountAtLeast(LogLevel::Error), 1);
    EXPECT_EQ(p.GetInt("currencyBalance"), 250) << "the stored progress plays on";
    p.SetCoalescing(1.0);
    // The saves take the balance in memory from 250 to 260, while the file must keep 250 for the
    // next opening.
    for (int i = 0; i < 10; ++i) {
      p.SetInt("currencyBalance", 251 + i);
      p.Save();
      p.CommitDue(i);
    }
    p.Flush();
    EXPECT_EQ(capture.CountAtLeast(LogLevel::Error), 1) << "said once";
    EXPECT_EQ(p.GetInt("currencyBalance"), 260);
  }
  EXPECT_EQ(ReadFile(dir / Prefs::kFileName), before);
  ASSERT_TRUE(setReadOnly(false));
  Prefs again(dir.string());
  EXPECT_FALSE(again.readOnly());
  EXPECT_EQ(again.GetInt("currencyBalance"), 250);
  EXPECT_EQ(again.GetInt("SFX", 1), 0);
}

// Stores written by older builds (a table with row ids, 4 KiB pages) are brought to the current
// layout with every value.
TEST(Prefs, AnOlderStoreKeepsItsValuesInTheCurrentLayout) {
  TempDir dir;
  {
    sqlite3* db = nullptr;
    sqlite3_open(dir.file().c_str(), &db);
    // The page size is set first because it cannot be changed once the database is in WAL mode.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA page_size=4096; PRAGMA journal_mode=WAL;"
                           "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) STRICT;"
                           "INSERT INTO prefs VALUES ('currencyBalance', 77), ('fireRateLevel', 4);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  {
    LogCapture capture;
    Prefs p(dir.str());
    // Bringing over an older layout is ordinary work, not damage, so it must log no warning.
    EXPECT_EQ(capture.CountAtLeast(LogLevel::Warning), 0);
    EXPECT_EQ(p.GetInt("currencyBalance"), 77);
    p.SetInt("currencyBalance", 78);
    EXPECT_TRUE(p.Flush());
  }
  sqlite3* db = nullptr;
  sqlite3_open(dir.file().c_str(), &db);
  std::string sql, pageSize, error;
  // Gives the first column of the first row as text, or an empty string when there is no row, so a
  // missing value shows up as a failed comparison.
  auto text = [&](const char* q) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, q, -1, &st, nullptr);
    std::string out = sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
    sqlite3_finalize(st);
    return out;
  };
  // Asks SQLite directly, since reading through Prefs would show the values but not how the table
  // is laid out.
  EXPECT_NE(text("SELECT sql FROM sqlite_schema WHERE name = 'prefs'").find("WITHOUT ROWID"), std::string::npos);
  // A page size cannot be changed in place, so 1024 shows that the file itself was rebuilt and not
  // just the table.
  EXPECT_EQ(text("PRAGMA page_size"), "1024");
  EXPECT_EQ(text("SELECT value FROM prefs WHERE key = 'currencyBalance'"), "78");
  // Never written through Prefs in this test, so it can only have been carried over from the old
  // table.
  EXPECT_EQ(text("SELECT value FROM prefs WHERE key = 'fireRateLevel'"), "4");
  sqlite3_close(db);
}
