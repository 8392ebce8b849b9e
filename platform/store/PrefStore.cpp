#include "platform/store/PrefStore.h"

#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <limits>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/base/Log.h"

namespace fl {
namespace {

namespace fs = std::filesystem;

// Type tags in the "type" column. The float's value column holds its 32 bit pattern as an
// integer: an SQLite REAL would turn NaN into NULL and may store -0.0 as the integer 0.
enum StoredType : int { kInt = 0, kFloat = 1, kText = 2 };

// Written to user_version in a database that still has 0 there; any other number is left as it is.
constexpr int kSchemaVersion = 1;

// How long a write waits for another program's lock on the file before it is owed instead: the
// frame it happens in must not stall. Opening and closing may wait longer.
constexpr int kWriteWaitMs = 50;
constexpr int kOpenAndCloseWaitMs = 2000;

// Extended result codes keep the primary code in their low byte, so the mask is needed to
// recognise variants: SQLITE_CORRUPT_VTAB is 267, and 267 & 0xff is 11, SQLITE_CORRUPT.
bool IsDamageCode(int rc) {
  int base = rc & 0xff;
  return base == SQLITE_NOTADB || base == SQLITE_CORRUPT;
}

// SQLite's message describes the latest call on the connection, so take it before resetting a
// statement or closing. Without a connection only the generic text for the code is available.
std::string Message(sqlite3* db, int rc) {
  std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return text + " (code " + std::to_string(rc) + ")";
}

// Runs one statement to completion; the first column of the first row, if any, goes to *first.
int Run(sqlite3* db, const char* sql, std::string* first = nullptr) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  // A failed prepare leaves the statement null, so there is nothing to finalize.
  if (rc != SQLITE_OK) return rc;
  bool gotFirst = false;
  // Steps on past the first row, because the statement has to reach SQLITE_DONE to count as
  // complete; later rows are dropped.
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (first && !gotFirst) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      *first = text ? reinterpret_cast<const char*>(text) : "";
      gotFirst = true;
    }
  }
  sqlite3_finalize(stmt);
  // SQLITE_DONE is folded into SQLITE_OK, so callers have a single success code to test.
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string LocalStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Renames the database and its WAL/shared-memory files aside. A WAL left behind next to a fresh
// database would be replayed into it, so one that cannot be moved is deleted instead.
bool MoveAside(const std::string& path, std::string* aside, std::string* why) {
  std::string base = path + ".damaged-" + LocalStamp();
  *aside = base;
  std::error_code ec;
  // Two moves within the same second would share a stamp, so a taken name gets "-2", then "-3".
  // The "-wal" name is tested as well, so that an earlier set's log is not overwritten.
  for (int n = 2; fs::exists(*aside, ec) || fs::exists(*aside + "-wal", ec); ++n) {
    *aside = base + "-" + std::to_string(n);
  }
  // The main file goes first: if it cannot be moved, its side files are still in place beside it.
  fs::rename(path, *aside, ec);
  if (ec) {
    *why = ec.message();
    return false;
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    std::string from = path + suffix;
    if (!fs::exists(from, ec)) continue;
    fs::rename(from, *aside + suffix, ec);
    if (ec && !fs::remove(from, ec)) {
      *why = "cannot move or delete " + from + ": " + ec.message();
      return false;
    }
  }
  return true;
}

bool SameValue(const std::variant<int32_t, float, std::string>& a,
               const std::variant<int32_t, float, std::string>& b) {
  // Integer 1 and float 1.0 are different values here, so changing only the type still causes a
  // write. Equal indexes also guarantee that the std::get below finds a float.
  if (a.index() != b.index()) return false;
  // Bitwise for floats: 0.0 and -0.0 are different values to store, and NaN equals itself.
  if (const float* fa = std::get_if<float>(&a)) {
    return std::bit_cast<uint32_t>(*fa) == std::bit_cast<uint32_t>(std::get<float>(b));
  }
  return a == b;
}

std::string Quoted(std::string_view key) {
  return "\"" + std::string(key) + "\"";
}

// "file:" URI of a path, for opening options that only a URI can carry.
std::string FileUri(const std::string& path) {
  std::string uri = "file:";
  for (char c : path) {
    if (c == '%' || c == '?' || c == '#') {
      constexpr char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[(static_cast<unsigned char>(c) >> 4) & 0xf];
      uri += kHex[static_cast<unsigned char>(c) & 0xf];
    } else {
      uri += c;
    }
  }
  return uri;
}

bool IsText(const std::variant<int32_t, float, std::string>& v) {
  return std::holds_alternative<std::string>(v);
}

// "the integer 4", "the float 0.5", "the text \"abc\"", for log lines.
std::string Describe(const std::variant<int32_t, float, std::string>& v) {
  if (const int32_t* i = std::get_if<int32_t>(&v)) return "the integer " + std::to_string(*i);
  if (const float* f = std::get_if<float>(&v)) {
    std::ostringstream out;
    out << "the float " << *f;
    return out.str();
  }
  return "the text " + Quoted(std::get<std::string>(v));
}

}  // namespace

std::unique_ptr<PrefStore> PrefStore::OpenInMemory() {
  return std::unique_ptr<PrefStore>(new PrefStore());
}

std::unique_ptr<PrefStore> PrefStore::Open(const std::string& folder, PrefStoreOptions options) {
  std::unique_ptr<PrefStore> store(new PrefStore());
  store->folder_ = folder;
  store->path_ = (fs::path(folder) / "prefs.sqlite3").string();
  store->options_ = options;
  const std::string& path = store->path_;

  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder, ec)) {
    Log::Error("cannot keep preferences in the data folder " + folder + " (" +
               (ec ? ec.message() : std::string("not a folder")) +
               "); keeping them in memory and trying again to save them");
    store->knowsDisk_ = true;  // nothing can be stored there yet
    return store;
  }
  store->knowsDisk_ = !fs::exists(path, ec);

  std::string why;
  OpenResult result = store->OpenFile(kOpenAndCloseWaitMs, &why);
  if (result == OpenResult::Damaged) {
    // Moved while still open: closing the last connection deletes the WAL and shared-memory
    // files, and they belong with the damaged file for whoever looks into it.
    std::string aside, moveWhy;
    bool moved = MoveAside(path, &aside, &moveWhy);
    store->CloseDb();
    store->cache_.clear();
    if (!moved) {
      Log::Error("the preference file " + path + " is damaged (" + why +
                 ") and could not be moved aside to " + aside + ": " + moveWhy +
                 "; keeping preferences in memory only, nothing will be saved this session");
      store->knowsDisk_ = false;  // never written over: someone may yet rescue it
      return store;
    }
    Log::Error("the preference file " + path + " is damaged (" + why + "); moved it aside to " +
               aside + " and started with fresh preferences");
    store->knowsDisk_ = true;
    result = store->OpenFile(kOpenAndCloseWaitMs, &why);
  }
  if (result == OpenResult::Ok) {
    store->knowsDisk_ = true;
  } else {
    store->ReadWhatItHolds(why);
  }
  return store;
}

PrefStore::~PrefStore() {
  if (InScratch()) EndScratch();
  if (Owed() > 0) {
    // The last chance: a lock held by another program may have gone by now.
    if (db_) sqlite3_busy_timeout(db_, kOpenAndCloseWaitMs);
    transactions_ = 0;
    if (!Commit()) {
      size_t n = Owed();
      Log::Error(std::to_string(n) + (n == 1 ? " change" : " changes") +
                 " to the preferences could not be saved in " + path_ + " and " +
                 (n == 1 ? "is" : "are") + " lost");
    }
  }
  CloseDb();
}

// Statements are finalized before their connection is closed. Finalizing null does nothing and
// every pointer is cleared, so calling this again, as the destructor does after a failed open, is
// harmless.
void PrefStore::CloseDb() {
  for (sqlite3_stmt** stmt : {&upsert_, &delete_, &deleteAll_}) {
    sqlite3_finalize(*stmt);
    *stmt = nullptr;
  }
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

PrefStore::OpenResult PrefStore::OpenFile(int waitMs, std::string* why) {
  sqlite3* db = nullptr;
  int rc =
      sqlite3_open_v2(path_.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    *why = Message(db, rc);
    if (db) sqlite3_close_v2(db);
    return OpenResult::Unusable;
  }
  db_ = db;
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, waitMs);

  // A damaged file is left open for the caller to move aside.
  auto fail = [&](int code) {
    *why = Message(db_, code);
    if (IsDamageCode(code)) return OpenResult::Damaged;
    CloseDb();
    return OpenResult::Unusable;
  };

  // The first statement is the first to read the file, so a file that is not a database fails
  // here rather than at open.
  std::string mode;
  if ((rc = Run(db_, "PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK) return fail(rc);
  if (mode != "wal") {
    Log::Warning("preferences in " + path_ + " use journal mode \"" + mode +
                 "\" because this file system cannot do WAL; writes will be slower");
  }
  const char* sync =
      options_.powerLossDurable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL";
  if ((rc = Run(db_, sync)) != SQLITE_OK) return fail(rc);

  std::string check;
  if ((rc = Run(db_, "PRAGMA quick_check", &check)) != SQLITE_OK) return fail(rc);
  if (check != "ok") {
    *why = "integrity check: " + check;
    return OpenResult::Damaged;
  }

  rc = Run(db_,
           "CREATE TABLE IF NOT EXISTS prefs("
           "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID");
  if (rc != SQLITE_OK) return fail(rc);

  // A "prefs" table of some other shape makes these fail to prepare: the file is not ours.
  struct {
    sqlite3_stmt** stmt;
    const char* sql;
  } statements[] = {
      {&upsert_,
       "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
       "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"},
      {&delete_, "DELETE FROM prefs WHERE key = ?1"},
      {&deleteAll_, "DELETE FROM prefs"},
  };
  for (auto& s : statements) {
    rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
    if (rc != SQLITE_OK) {
      *why = "not a preference store: " + Message(db_, rc);
      CloseDb();
      return (rc & 0xff) == SQLITE_ERROR || IsDamageCode(rc) ? OpenResult::Damaged
                                                             : OpenResult::Unusable;
    }
  }

  // Stamped only once the file is known to be ours, for later changes of the layout.
  std::string version;
  if ((rc = Run(db_, "PRAGMA user_version", &version)) != SQLITE_OK) return fail(rc);
  if (version == "0") {
    std::string set = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
    if ((rc = Run(db_, set.c_str())) != SQLITE_OK) return fail(rc);
  }

  if (!LoadRows(db_, why)) {
    // LoadRows left the reason; a damaged page deep in the table shows only now.
    int code = sqlite3_extended_errcode(db_);
    if (IsDamageCode(code)) return OpenResult::Damaged;
    CloseDb();
    return OpenResult::Unusable;
  }
  sqlite3_busy_timeout(db_, kWriteWaitMs);
  return OpenResult::Ok;
}

// Rows for keys the game has not written or deleted since: at the first open that is every row,
// and a file opened again later adds back only what the game never knew.
bool PrefStore::LoadRows(sqlite3* db, std::string* why) {
  if (wipeOwed_) return true;
  sqlite3_stmt* select = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &select, nullptr);
  if (rc != SQLITE_OK) {
    *why = Message(db, rc);
    return false;
  }
  while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
    std::string key(reinterpret_cast<const char*>(sqlite3_column_blob(select, 0)),
                    static_cast<size_t>(sqlite3_column_bytes(select, 0)));
    if (cache_.count(key) || owed_.count(key)) continue;
    int type = sqlite3_column_int(select, 1);
    int valueType = sqlite3_column_type(select, 2);
    sqlite3_int64 number = valueType == SQLITE_INTEGER ? sqlite3_column_int64(select, 2) : 0;
    if (type == kInt && valueType == SQLITE_INTEGER && number >= INT32_MIN && number <= INT32_MAX) {
      cache_[key] = static_cast<int32_t>(number);
    } else if (type == kFloat && valueType == SQLITE_INTEGER && number >= 0 &&
               number <= UINT32_MAX) {
      cache_[key] = std::bit_cast<float>(static_cast<uint32_t>(number));
    } else if (type == kText && (valueType == SQLITE_TEXT || valueType == SQLITE_BLOB)) {
      const void* bytes = sqlite3_column_blob(select, 2);
      int size = sqlite3_column_bytes(select, 2);
      cache_[key] = std::string(static_cast<const char*>(bytes), static_cast<size_t>(size));
    } else {
      Log::Warning("ignoring the unreadable preference " + Quoted(key) + " in " + path_);
    }
  }
  sqlite3_finalize(select);
  if (rc != SQLITE_DONE) {
    *why = Message(db, rc);
    return false;
  }
  return true;
}

// A file that cannot be written (a full disk, a read-only one) can mostly still be read: the
// wallet then shows what is stored instead of nothing, and what the game writes is owed.
void PrefStore::ReadWhatItHolds(const std::string& whyNotWritable) {
  std::error_code ec;
  if (!fs::exists(path_, ec)) {
    Log::Error("cannot make the preference file " + path_ + " (" + whyNotWritable +
               "); keeping preferences in memory and trying again to save them");
    return;
  }
  std::string why;
  // Plainly read-only first, which sees what the WAL holds. A file whose shared memory cannot be
  // made (a full disk) can still be read as the main file stands, immutable, but only when no
  // WAL holds anything beyond it, and never past another program's lock.
  auto read = [&](const std::string& name, int flags) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    bool done = false;
    if (rc == SQLITE_OK) {
      sqlite3_busy_timeout(db, kOpenAndCloseWaitMs);
      done = LoadRows(db, &why);
      rc = done ? SQLITE_OK : sqlite3_extended_errcode(db);
    } else {
      why = Message(db, rc);
    }
    if (db) sqlite3_close_v2(db);
    if (!done) cache_.clear();
    return rc;
  };
  int rc = read(path_, SQLITE_OPEN_READONLY);
  const bool locked = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
  const std::string wal = path_ + "-wal";
  const bool walEmpty = !fs::exists(wal, ec) || fs::file_size(wal, ec) == 0;
  if (rc != SQLITE_OK && !locked && walEmpty)
    rc = read(FileUri(path_) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
  if (rc == SQLITE_OK) {
    knowsDisk_ = true;
    Log::Error("cannot write to the preference file " + path_ + " (" + whyNotWritable +
               "); showing what it holds, keeping changes in memory and trying again to save "
               "them");
    return;
  }
  Log::Error("cannot write to the preference file " + path_ + " (" + whyNotWritable +
             ") nor read it (" + why +
             "); this session's progress is kept in memory only, and the file is left as it is");
}

const PrefStore::Value* PrefStore::Find(std::string_view key) const {
  auto it = cache_.find(key);
  return it == cache_.end() ? nullptr : &it->second;
}

int32_t PrefStore::GetInt(std::string_view key, int32_t fallback) const {
  const Value* v = Find(key);
  if (!v) return fallback;
  if (const int32_t* i = std::get_if<int32_t>(v)) return *i;
  if (const float* f = std::get_if<float>(v)) {
    if (std::isnan(*f)) return fallback;
    // Saturate before converting: a float outside the int32 range is undefined to cast.
    if (*f >= 2147483648.0f) return INT32_MAX;
    if (*f <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(*f);
  }
  return fallback;
}

float PrefStore::GetFloat(std::string_view key, float fallback) const {
  const Value* v = Find(key);
  if (!v) return fallback;
  if (const float* f = std::get_if<float>(v)) return *f;
  if (const int32_t* i = std::get_if<int32_t>(v)) return static_cast<float>(*i);
  return fallback;
}

std::string PrefStore::GetString(std::string_view key, std::string_view fallback) const {
  if (const Value* v = Find(key))
    if (const std::string* s = std::get_if<std::string>(v)) return *s;
  return std::string(fallback);
}

// True for a value of any type, even one that the caller's getter would answer with its fallback.
bool PrefStore::HasKey(std::string_view key) const {
  return Find(key) != nullptr;
}

void PrefStore::SetInt(std::string_view key, int32_t value) {
  Set(key, value);
}
void PrefStore::SetFloat(std::string_view key, float value) {
  Set(key, value);
}
void PrefStore::SetString(std::string_view key, std::string_view value) {
  // The explicit string selects the text alternative and copies the bytes, so the caller's view
  // need not outlive the call.
  Set(key, std::string(value));
}

void PrefStore::Set(std::string_view key, Value value) {
  auto it = cache_.find(key);
  if (it != cache_.end() && SameValue(it->second, value)) return;
  if (it != cache_.end() && IsText(it->second) != IsText(value))
    Log::Warning("the preference " + Quoted(key) + " held " + Describe(it->second) +
                 ", not the type it is read as; replaced by " + Describe(value));
  if (it == cache_.end()) it = cache_.try_emplace(std::string(key)).first;
  it->second = std::move(value);
  if (InScratch()) return;
  Owe(key);
  Save();
}

void PrefStore::DeleteKey(std::string_view key) {
  auto it = cache_.find(key);
  if (it == cache_.end()) return;
  cache_.erase(it);
  if (InScratch()) return;
  Owe(key);
  Save();
}

void PrefStore::DeleteAll() {
  cache_.clear();
  if (InScratch()) return;
  owed_.clear();
  if (!path_.empty()) wipeOwed_ = true;
  Save();
}

void PrefStore::Owe(std::string_view key) {
  if (!path_.empty() && !owed_.count(key)) owed_.emplace(key);
}

PrefStore::Transaction::Transaction(PrefStore& store) : store_(store) {
  ++store_.transactions_;
}

PrefStore::Transaction::~Transaction() {
  if (--store_.transactions_ == 0) store_.Save();
}

bool PrefStore::Save() {
  if (Owed() == 0) return true;
  if (transactions_ > 0 || failing_) return false;
  return Commit();
}

bool PrefStore::RetryOwed() {
  if (Owed() == 0) return true;
  if (transactions_ > 0) return false;
  return Commit();
}

PrefStore::Values PrefStore::Snapshot() const {
  return Values(cache_.begin(), cache_.end());
}

void PrefStore::Scratch(const Values& values) {
  if (!InScratch()) saved_ = cache_;
  cache_ = Map(values.begin(), values.end());
}

void PrefStore::EndScratch() {
  if (!InScratch()) return;
  cache_ = std::move(*saved_);
  saved_.reset();
  Save();
}

bool PrefStore::Commit() {
  // What is owed belongs to the real values, which are put away while scratch ones read.
  if (InScratch()) return Owed() == 0;
  std::string why;
  if (!db_) {
    // Never over a file this session could not read: what it holds would be lost.
    std::error_code ec;
    if (path_.empty() || (!knowsDisk_ && fs::exists(path_, ec))) return false;
    fs::create_directories(folder_, ec);
    // Tried again once a second on the main thread: it must not wait long for a lock.
    if (OpenFile(kWriteWaitMs, &why) != OpenResult::Ok) {
      CloseDb();
      why = "cannot open it: " + why;
    }
    knowsDisk_ = knowsDisk_ || db_ != nullptr;
  }
  if (db_) {
    if (options_.stopBeforeWrite > 0 && ++writesSent_ == options_.stopBeforeWrite) raise(SIGSTOP);
    if (CommitRows(&why)) {
      if (failing_) Log::Info("the preferences are saved again in " + path_);
      failing_ = false;
      owed_.clear();
      wipeOwed_ = false;
      if (options_.written) options_.written();
      return true;
    }
  }
  if (!failing_) {
    std::string what;
    size_t listed = 0;
    for (const std::string& key : owed_) {
      if (listed++ == 4) {
        what += " and " + std::to_string(owed_.size() - 4) + " more";
        break;
      }
      what += (what.empty() ? "" : ", ") + Quoted(key);
    }
    if (wipeOwed_) what += what.empty() ? "the deletion of all" : " and the deletion of all";
    Log::Error("cannot save the preferences " + what + " in " + path_ + ": " + why +
               "; the game keeps them and saves them as soon as the disk takes them");
  }
  failing_ = true;
  return false;
}

// Everything owed, in one SQLite transaction; a single row needs none of its own.
bool PrefStore::CommitRows(std::string* why) {
  const bool single = owed_.size() + (wipeOwed_ ? 1 : 0) == 1;
  int rc = single ? SQLITE_OK : Run(db_, "BEGIN IMMEDIATE");
  auto step = [&](sqlite3_stmt* stmt) {
    int r = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);  // the bound views die when this call returns
    return r == SQLITE_DONE ? SQLITE_OK : r;
  };
  if (rc == SQLITE_OK && wipeOwed_) rc = step(deleteAll_);
  for (auto it = owed_.begin(); rc == SQLITE_OK && it != owed_.end(); ++it) {
    const std::string& key = *it;
    auto found = cache_.find(key);
    if (found == cache_.end()) {
      sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      rc = step(delete_);
      continue;
    }
    const Value& value = found->second;
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (const int32_t* i = std::get_if<int32_t>(&value)) {
      sqlite3_bind_int(upsert_, 2, kInt);
      sqlite3_bind_int(upsert_, 3, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
      sqlite3_bind_int(upsert_, 2, kFloat);
      sqlite3_bind_int64(upsert_, 3, std::bit_cast<uint32_t>(*f));
    } else {
      const std::string& s = std::get<std::string>(value);
      sqlite3_bind_int(upsert_, 2, kText);
      sqlite3_bind_text(upsert_, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
    }
    rc = step(upsert_);
  }
  if (rc == SQLITE_OK && !single) rc = Run(db_, "COMMIT");
  if (rc == SQLITE_OK) return true;
  *why = Message(db_, rc);
  if (!sqlite3_get_autocommit(db_)) Run(db_, "ROLLBACK");
  return false;
}

void PrefStore::Flush() {
  RetryOwed();
  if (!db_) return;
  // In WAL mode a completed checkpoint syncs the main file even at synchronous=NORMAL.
  int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    Log::Warning("cannot flush the preferences in " + path_ + ": " + Message(db_, rc));
  }
}

}  // namespace fl
