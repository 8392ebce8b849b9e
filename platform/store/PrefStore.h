#pragma once
// The game's persistent key/value store: every setting and every bit of progress lives here.
// One value per key, of one of three types: int32, float32 or text. Keys are case-sensitive
// byte strings and are stored literally, whatever they contain.
//
// Backed by an SQLite file "prefs.sqlite3" in the data folder the caller names. All values are
// loaded into memory when the store opens, so reads never touch the disk and are cheap enough for
// every frame. Each Set*/Delete* is its own transaction, and a Transaction makes several writes
// one: once the call (or the Transaction) ends, what it wrote survives the process being killed
// at any moment (and, with powerLossDurable, a power loss as well). Setting a key to the value
// and type it already holds does no disk work.
//
// Nothing here fails loudly, and nothing is reported as saved that is not. A damaged database is
// moved aside and a fresh one started. A write the disk refuses (full, read-only, locked by
// another program) stays in memory and is owed: Owed() counts it, one error line says so, and
// every owed write goes to the disk in one transaction with the next one that succeeds
// (RetryOwed, which the engine calls once a second while anything is owed, Flush, or closing the
// store), so the file only ever holds a state the game really passed through: a purchase is
// never half saved. A file that can be read but not written is read, so the game never shows less
// than it holds; a folder that cannot be used at all starts empty. Either way the store goes on
// trying to save.
//
// Reading a key with a type other than the one it holds:
//   stored float, read as int   -> the float truncated toward zero, saturated to the int32 range;
//                                  NaN reads as the fallback
//   stored int,   read as float -> the int converted (rounded to the nearest float)
//   stored text,  read as number, or stored number, read as text -> the reader's fallback
// (The ad pause writes integer 0/1 under a key that normally holds a float slider position.)
// Writing a number over text, or text over a number, replaces a value its readers could not
// read, and logs one warning naming the key, what it held and what replaces it; an int and a
// float replace each other quietly, since either reads as the other.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace fl {

struct PrefStoreOptions {
  bool powerLossDurable = false;  // true: also survive power loss (synchronous=FULL; slower writes)
  // For tests that kill the game between two writes: the process stops itself (SIGSTOP) just
  // before the n-th transaction it sends to the disk. 0: never.
  int stopBeforeWrite = 0;
  // Called after every transaction the file has taken, for a file system that keeps what is
  // written in memory until told to save it (a browser's persistent storage). Empty: none.
  std::function<void()> written;
};

class PrefStore {
 public:
  // Opens <folder>/prefs.sqlite3, creating the folder and the file if needed. Never fails; see the
  // top of this file for what happens with a damaged file or an unusable folder.
  static std::unique_ptr<PrefStore> Open(const std::string& folder, PrefStoreOptions options = {});
  // A store that keeps everything in memory only (tools and throw-away runs); it never owes.
  static std::unique_ptr<PrefStore> OpenInMemory();
  ~PrefStore();
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
  float GetFloat(std::string_view key, float fallback = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view fallback = "") const;
  bool HasKey(std::string_view key) const;

  void SetInt(std::string_view key, int32_t value);
  void SetFloat(std::string_view key, float value);  // stored bit-exactly (NaN, -0.0 included)
  void SetString(std::string_view key, std::string_view value);
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // While one lives, writes are read back at once but go to the disk only when the outermost
  // Transaction ends, all in one SQLite transaction: both or neither.
  class Transaction {
   public:
    explicit Transaction(PrefStore& store);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

   private:
    PrefStore& store_;
  };

  // Moves everything written so far into the main database file and syncs it to the device, and
  // tries again to save what is owed. For values that must not be lost even to a power cut right
  // after they are written (the daily-gift time).
  void Flush();

  // How many keys hold a value (or a deletion) that the disk does not have yet.
  size_t Owed() const { return owed_.size() + (wipeOwed_ ? 1 : 0); }
  // Tries to save what is owed; true when nothing is owed afterwards. Cheap when nothing is.
  bool RetryOwed();

  // Every value as it reads now, to be put back with Scratch.
  using Value = std::variant<int32_t, float, std::string>;
  using Values = std::map<std::string, Value, std::less<>>;
  Values Snapshot() const;
  // Makes the store read as `values` for a while, without touching the file: until
  // EndScratch, writes are read back but never saved (nor owed), and EndScratch puts back
  // what was read before, and saves what was owed then. A replayed turn plays its writes
  // through this way and keeps none. Not nested.
  void Scratch(const Values& values);
  void EndScratch();
  bool InScratch() const { return saved_.has_value(); }

  // Whether the file is open for writing now (an in-memory store, or one whose file cannot be
  // written yet, is not).
  bool IsPersistent() const { return db_ != nullptr; }
  // The database file, whether or not it could be opened; empty for an in-memory store.
  const std::string& Path() const { return path_; }

 private:
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Map = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;
  using KeySet = std::unordered_set<std::string, KeyHash, std::equal_to<>>;

  PrefStore() = default;
  enum class OpenResult { Ok, Damaged, Unusable };
  OpenResult OpenFile(int waitMs, std::string* why);
  bool LoadRows(sqlite3* db, std::string* why);
  void ReadWhatItHolds(const std::string& whyNotWritable);
  void CloseDb();
  void Set(std::string_view key, Value value);
  void Owe(std::string_view key);
  // Sends everything owed to the disk in one transaction, unless a Transaction is open or an
  // earlier try failed (then it waits for RetryOwed). False when something is still owed.
  bool Save();
  bool Commit();
  bool CommitRows(std::string* why);
  const Value* Find(std::string_view key) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
  std::string folder_;
  std::string path_;
  PrefStoreOptions options_;
  Map cache_;
  KeySet owed_;            // keys whose disk row is missing, stale, or should be gone
  bool wipeOwed_ = false;  // DeleteAll has not reached the disk yet
  bool failing_ = false;   // the last try failed: the next one waits for RetryOwed
  // The values in memory began from what the file held (or there was no file): only then may
  // owed writes go to it, as they would otherwise replace what the game never read.
  bool knowsDisk_ = false;
  int transactions_ = 0;      // Transactions open
  int writesSent_ = 0;        // transactions sent to the disk (stopBeforeWrite)
  std::optional<Map> saved_;  // the real values, while the store reads as scratch ones
};

}  // namespace fl
