#pragma once
// The game's persistent key/value store: every setting and every bit of progress lives here.
// One value per key, of one of three types: int32, float32 or text. Keys are case-sensitive
// byte strings and are stored literally, whatever they contain.
//
// Backed by an SQLite file "prefs.sqlite3" in the data folder the caller names. All values are
// loaded into memory when the store opens, so reads never touch the disk and are cheap enough for
// every frame. Each Set*/Delete* is its own transaction: once the call returns, the value survives
// the process being killed at any moment (and, with powerLossDurable, a power loss as well).
// Setting a key to the value and type it already holds does no disk work.
//
// Nothing here fails loudly. A damaged database is moved aside and a fresh one started; a data
// folder that cannot be used gives an in-memory store (IsPersistent() false) so the game still
// runs; a failed write logs one error line and the new value stays in memory for the session. A
// failed write or delete is tried again at the next Flush, and a failed delete also after the
// next write that succeeds and when the store closes, so a deleted key does not come back.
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
#include <memory>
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
};

class PrefStore {
 public:
  // Opens <folder>/prefs.sqlite3, creating the folder and the file if needed. Never fails; see the
  // top of this file for what happens with a damaged file or an unusable folder.
  static std::unique_ptr<PrefStore> Open(const std::string& folder, PrefStoreOptions options = {});
  // A store that keeps everything in memory only (tools and throw-away runs).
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

  // Moves everything written so far into the main database file and syncs it to the device, and
  // retries any write that failed earlier in the session. For values that must not be lost even
  // to a power cut right after they are written (the daily-gift time).
  void Flush();

  bool IsPersistent() const { return db_ != nullptr; }
  // The database file; empty for an in-memory store.
  const std::string& Path() const { return path_; }

 private:
  using Value = std::variant<int32_t, float, std::string>;
  struct Entry {
    Value value;
    bool stored = true;  // false while the disk copy is missing or stale after a failed write
  };
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Map = std::unordered_map<std::string, Entry, KeyHash, std::equal_to<>>;

  PrefStore() = default;
  enum class OpenResult { Ok, Damaged, Unusable };
  OpenResult OpenFile(const std::string& path, PrefStoreOptions options, std::string* why);
  void CloseDb();
  void Set(std::string_view key, Value value);
  bool Write(std::string_view key, const Value& value);
  bool Erase(std::string_view key);
  void RetryDeletes();
  const Entry* Find(std::string_view key) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* deleteAll_ = nullptr;
  std::string path_;
  Map cache_;
  // Keys gone from the cache whose disk rows a failed delete left behind.
  std::unordered_set<std::string, KeyHash, std::equal_to<>> undeleted_;
};

}  // namespace fl
