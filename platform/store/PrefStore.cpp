#include "platform/store/PrefStore.h"

#include <sqlite3.h>

#include <bit>
#include <cmath>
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

constexpr int kSchemaVersion = 1;

bool IsDamageCode(int rc) {
  int base = rc & 0xff;
  return base == SQLITE_NOTADB || base == SQLITE_CORRUPT;
}

std::string Message(sqlite3* db, int rc) {
  std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return text + " (code " + std::to_string(rc) + ")";
}

// Runs one statement to completion; the first column of the first row, if any, goes to *first.
int Run(sqlite3* db, const char* sql, std::string* first = nullptr) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  bool gotFirst = false;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (first && !gotFirst) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      *first = text ? reinterpret_cast<const char*>(text) : "";
      gotFirst = true;
    }
  }
  sqlite3_finalize(stmt);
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
  for (int n = 2; fs::exists(*aside, ec) || fs::exists(*aside + "-wal", ec); ++n) {
    *aside = base + "-" + std::to_string(n);
  }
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
  auto inMemory = [&](const std::string& why) {
    Log::Error("cannot keep preferences in the data folder " + folder + " (" + why +
               "); keeping them in memory only, nothing will be saved this session");
    store->CloseDb();
    store->cache_.clear();
    store->path_.clear();
    return std::move(store);
  };

  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return inMemory(ec.message());
  if (!fs::is_directory(folder, ec)) return inMemory("not a folder");

  std::string path = (fs::path(folder) / "prefs.sqlite3").string();
  std::string why;
  OpenResult result = store->OpenFile(path, options, &why);
  if (result == OpenResult::Damaged) {
    // Moved while still open: closing the last connection deletes the WAL and shared-memory
    // files, and they belong with the damaged file for whoever looks into it.
    std::string aside, moveWhy;
    bool moved = MoveAside(path, &aside, &moveWhy);
    store->CloseDb();
    store->cache_.clear();
    if (!moved) {
      return inMemory("the preference file " + path + " is damaged (" + why +
                      ") and could not be moved aside to " + aside + ": " + moveWhy);
    }
    Log::Error("the preference file " + path + " is damaged (" + why + "); moved it aside to " +
               aside + " and started with fresh preferences");
    result = store->OpenFile(path, options, &why);
  }
  if (result != OpenResult::Ok) return inMemory(why);
  store->path_ = path;
  return store;
}

PrefStore::~PrefStore() {
  if (db_) RetryDeletes();
  CloseDb();
}

void PrefStore::CloseDb() {
  for (sqlite3_stmt** stmt : {&upsert_, &delete_, &deleteAll_}) {
    sqlite3_finalize(*stmt);
    *stmt = nullptr;
  }
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

PrefStore::OpenResult PrefStore::OpenFile(const std::string& path, PrefStoreOptions options,
                                          std::string* why) {
  cache_.clear();
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(
      path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    *why = Message(db, rc);
    if (db) sqlite3_close_v2(db);
    return OpenResult::Unusable;
  }
  db_ = db;
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, 2000);  // a second copy of the game starting up at the same moment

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
    Log::Warning("preferences in " + path + " use journal mode \"" + mode +
                 "\" because this file system cannot do WAL; writes will be slower");
  }
  const char* sync =
      options.powerLossDurable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL";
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

  sqlite3_stmt* select = nullptr;
  rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &select, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
    std::string key(reinterpret_cast<const char*>(sqlite3_column_blob(select, 0)),
                    static_cast<size_t>(sqlite3_column_bytes(select, 0)));
    int type = sqlite3_column_int(select, 1);
    int valueType = sqlite3_column_type(select, 2);
    sqlite3_int64 number = valueType == SQLITE_INTEGER ? sqlite3_column_int64(select, 2) : 0;
    if (type == kInt && valueType == SQLITE_INTEGER && number >= INT32_MIN && number <= INT32_MAX) {
      cache_[key].value = static_cast<int32_t>(number);
    } else if (type == kFloat && valueType == SQLITE_INTEGER && number >= 0 &&
               number <= UINT32_MAX) {
      cache_[key].value = std::bit_cast<float>(static_cast<uint32_t>(number));
    } else if (type == kText && (valueType == SQLITE_TEXT || valueType == SQLITE_BLOB)) {
      const void* bytes = sqlite3_column_blob(select, 2);
      int size = sqlite3_column_bytes(select, 2);
      cache_[key].value = std::string(static_cast<const char*>(bytes), static_cast<size_t>(size));
    } else {
      Log::Warning("ignoring the unreadable preference " + Quoted(key) + " in " + path);
    }
  }
  sqlite3_finalize(select);
  if (rc != SQLITE_DONE) {
    cache_.clear();
    return fail(rc);
  }
  return OpenResult::Ok;
}

const PrefStore::Entry* PrefStore::Find(std::string_view key) const {
  auto it = cache_.find(key);
  return it == cache_.end() ? nullptr : &it->second;
}

int32_t PrefStore::GetInt(std::string_view key, int32_t fallback) const {
  const Entry* e = Find(key);
  if (!e) return fallback;
  if (const int32_t* i = std::get_if<int32_t>(&e->value)) return *i;
  if (const float* f = std::get_if<float>(&e->value)) {
    if (std::isnan(*f)) return fallback;
    // Saturate before converting: a float outside the int32 range is undefined to cast.
    if (*f >= 2147483648.0f) return INT32_MAX;
    if (*f <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(*f);
  }
  return fallback;
}

float PrefStore::GetFloat(std::string_view key, float fallback) const {
  const Entry* e = Find(key);
  if (!e) return fallback;
  if (const float* f = std::get_if<float>(&e->value)) return *f;
  if (const int32_t* i = std::get_if<int32_t>(&e->value)) return static_cast<float>(*i);
  return fallback;
}

std::string PrefStore::GetString(std::string_view key, std::string_view fallback) const {
  const Entry* e = Find(key);
  if (e) {
    if (const std::string* s = std::get_if<std::string>(&e->value)) return *s;
  }
  return std::string(fallback);
}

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
  Set(key, std::string(value));
}

void PrefStore::Set(std::string_view key, Value value) {
  auto it = cache_.find(key);
  if (it != cache_.end() && it->second.stored && SameValue(it->second.value, value)) return;
  if (it != cache_.end() && IsText(it->second.value) != IsText(value))
    Log::Warning("the preference " + Quoted(key) + " held " + Describe(it->second.value) +
                 ", not the type it is read as; replaced by " + Describe(value));
  bool stored = !db_ || Write(key, value);
  if (it == cache_.end()) it = cache_.try_emplace(std::string(key)).first;
  it->second.value = std::move(value);
  it->second.stored = stored;
  if (auto gone = undeleted_.find(key); gone != undeleted_.end()) undeleted_.erase(gone);
  // The disk takes writes again: a delete it refused earlier goes through now.
  if (db_ && stored && !undeleted_.empty()) RetryDeletes();
}

bool PrefStore::Write(std::string_view key, const Value& value) {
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
  int rc = sqlite3_step(upsert_);
  bool ok = rc == SQLITE_DONE;
  if (!ok) {
    Log::Error("cannot save the preference " + Quoted(key) + ": " + Message(db_, rc) +
               "; it is kept for this session only");
  }
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);  // the bound views die when this call returns
  return ok;
}

bool PrefStore::Erase(std::string_view key) {
  sqlite3_bind_text(delete_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  int rc = sqlite3_step(delete_);
  bool ok = rc == SQLITE_DONE;
  if (!ok) {
    Log::Error("cannot delete the preference " + Quoted(key) + ": " + Message(db_, rc) +
               "; it is gone for this session and deleted again later");
  }
  sqlite3_reset(delete_);
  sqlite3_clear_bindings(delete_);
  return ok;
}

void PrefStore::RetryDeletes() {
  for (auto it = undeleted_.begin(); it != undeleted_.end();)
    it = Erase(*it) ? undeleted_.erase(it) : std::next(it);
}

void PrefStore::DeleteKey(std::string_view key) {
  auto it = cache_.find(key);
  if (it == cache_.end()) return;
  if (db_ && !Erase(key)) undeleted_.emplace(key);
  cache_.erase(it);
}

void PrefStore::DeleteAll() {
  if (db_) {
    int rc = sqlite3_step(deleteAll_);
    if (rc == SQLITE_DONE) {
      undeleted_.clear();
    } else {
      Log::Error("cannot delete the preferences in " + path_ + ": " + Message(db_, rc) +
                 "; they are gone for this session and deleted again later");
      for (const auto& [key, entry] : cache_) undeleted_.insert(key);
    }
    sqlite3_reset(deleteAll_);
  }
  cache_.clear();
}

void PrefStore::Flush() {
  if (!db_) return;
  for (auto& [key, entry] : cache_) {
    if (!entry.stored) entry.stored = Write(key, entry.value);
  }
  RetryDeletes();
  // In WAL mode a completed checkpoint syncs the main file even at synchronous=NORMAL.
  int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    Log::Warning("cannot flush the preferences in " + path_ + ": " + Message(db_, rc));
  }
}

}  // namespace fl
