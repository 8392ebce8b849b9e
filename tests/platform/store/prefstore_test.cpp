#include "platform/store/PrefStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "platform/base/Log.h"
#include "platform/core/Engine.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestWorld.h"

namespace {

namespace fs = std::filesystem;
using fl::PrefStore;
using fl::PrefStoreOptions;

using fltest::LogCapture;
using fltest::ReadAll;
using fltest::Say;
using fltest::Spawn;

class PrefStoreTest : public ::testing::Test {
 protected:
  // Each call makes a separate handle on the same folder, and some tests hold two at once to see
  // what has already been committed.
  std::unique_ptr<PrefStore> Open(PrefStoreOptions options = {}) {
    return PrefStore::Open(dir_.string(), options);
  }
  fs::path DbPath() const { return dir_ / "prefs.sqlite3"; }
  // Searching with rfind from position 0 can match only at the start of the name, which makes it a
  // prefix test.
  std::vector<fs::path> FilesStartingWith(const std::string& prefix) const {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path());
    }
    // Directory order is unspecified. Sorted, a database comes before its own -shm and -wal files,
    // because its name is a prefix of theirs; the damage test relies on that when it takes the
    // front entry.
    std::sort(found.begin(), found.end());
    return found;
  }

  // Has to stay above dir_, whose initializer reads it: members are built in declaration order.
  fltest::TempDir temp_;
  fs::path dir_ = temp_.Path();
};

using Value = std::variant<int32_t, float, std::string>;

// Exactly one get_if returns non-null, so one setter runs and the key takes the type held by the
// variant.
void Put(PrefStore& s, const std::string& key, const Value& v) {
  if (auto* i = std::get_if<int32_t>(&v)) s.SetInt(key, *i);
  if (auto* f = std::get_if<float>(&v)) s.SetFloat(key, *f);
  if (auto* t = std::get_if<std::string>(&v)) s.SetString(key, *t);
}

// Reads the key back with its own type and compares bit-exactly.
::testing::AssertionResult Holds(const PrefStore& s, const std::string& key, const Value& v) {
  // Checked first so that a missing key is reported as such and not as a wrong value.
  if (!s.HasKey(key)) return ::testing::AssertionFailure() << "missing key " << key;
  if (auto* i = std::get_if<int32_t>(&v)) {
    // The complement differs from the expected value whatever that is (for 5 it is -6), so a
    // returned fallback cannot pass for the stored number.
    int32_t got = s.GetInt(key, ~*i);
    if (got != *i) return ::testing::AssertionFailure() << key << ": " << got << " != " << *i;
  }
  if (auto* f = std::get_if<float>(&v)) {
    float got = s.GetFloat(key, 12345.0f);
    // Comparing with == would reject a NaN that was kept correctly and accept 0.0 in place of
    // -0.0.
    if (std::bit_cast<uint32_t>(got) != std::bit_cast<uint32_t>(*f)) {
      return ::testing::AssertionFailure()
             << key << ": bits " << std::hex << std::bit_cast<uint32_t>(got)
             << " != " << std::bit_cast<uint32_t>(*f);
    }
  }
  if (auto* t = std::get_if<std::string>(&v)) {
    std::string got = s.GetString(key, "<fallback>");
    if (got != *t) return ::testing::AssertionFailure() << key << ": \"" << got << "\"";
  }
  return ::testing::AssertionSuccess();
}

struct KeyValue {
  std::string key;
  Value value;
};

const std::vector<KeyValue>& Samples() {
  // Mostly edge values for each type. EmbeddedNul needs its explicit length of 3, since the
  // literal alone would end at the "a"; it fails if text is stored or read back as a C string.
  static const std::vector<KeyValue> samples = {
      {"Rupees", int32_t{100000}},
      {"IntMax", std::numeric_limits<int32_t>::max()},
      {"IntMin", std::numeric_limits<int32_t>::min()},
      {"MusicPrefValue", 0.2f},
      {"NegZero", -0.0f},
      {"Nan", std::bit_cast<float>(0x7fc01234u)},  // payload must survive too
      {"Denormal", std::numeric_limits<float>::denorm_min()},
      {"FloatMax", std::numeric_limits<float>::max()},
      {"Inf", -std::numeric_limits<float>::infinity()},
      {"CurrentLighter", std::string("Lighter1")},
      {"NEXT_DAILY_REWARD_TIME", std::string("-8589379928547758808")},
      {"Long", std::string(20000, 'x')},
      {"EmbeddedNul", std::string("a\0b", 3)},
  };
  return samples;
}

TEST_F(PrefStoreTest, EveryTypeRoundTripsAcrossAReopen) {
  {
    auto s = Open();
    ASSERT_TRUE(s->IsPersistent());
    EXPECT_EQ(s->Path(), DbPath().string());
    for (const auto& kv : Samples()) Put(*s, kv.key, kv.value);
    // A separate loop, so each key is read after all the others have been written.
    for (const auto& kv : Samples()) EXPECT_TRUE(Holds(*s, kv.key, kv.value)) << "before reopen";
  }
  // The first handle is gone, so these values can come only from disk.
  auto s = Open();
  for (const auto& kv : Samples()) EXPECT_TRUE(Holds(*s, kv.key, kv.value)) << "after reopen";
}

TEST_F(PrefStoreTest, AbsentKeysReadAsTheFallback) {
  auto s = Open();
  EXPECT_FALSE(s->HasKey("Abc"));
  // Without an explicit fallback, an absent key reads as zero or as empty text.
  EXPECT_EQ(s->GetInt("Abc"), 0);
  EXPECT_EQ(s->GetFloat("SoundPref"), 0.0f);
  EXPECT_EQ(s->GetString("CurrentBg"), "");
  EXPECT_EQ(s->GetInt("Abc", -7), -7);
  EXPECT_EQ(s->GetFloat("SoundPref", 320.0f), 320.0f);
  EXPECT_EQ(s->GetString("CurrentBg", "1"), "1");
}

TEST_F(PrefStoreTest, OverwritesAndDeletesPersist) {
  {
    auto s = Open();
    s->SetString("k", "text");
    s->SetInt("k", 5);  // a key changes type with the value
    s->SetInt("gone", 1);
    s->DeleteKey("gone");
    // Deleting a key that does not exist must pass quietly and leave the others alone.
    s->DeleteKey("never-there");
    s->SetInt("kept", 3);
  }
  {
    auto s = Open();
    EXPECT_EQ(s->GetInt("k"), 5);
    // The integer replaced the text under the same key, so a text read finds the wrong type and
    // gives the fallback.
    EXPECT_EQ(s->GetString("k", "fb"), "fb");
    EXPECT_FALSE(s->HasKey("gone"));
    EXPECT_EQ(s->GetInt("kept"), 3);
    s->DeleteAll();
    EXPECT_FALSE(s->HasKey("kept"));
    // Written after DeleteAll through the same handle: the clearing must reach the disk without
    // taking later writes with it.
    s->SetInt("after", 9);
  }
  auto s = Open();
  EXPECT_FALSE(s->HasKey("k"));
  EXPECT_FALSE(s->HasKey("kept"));
  EXPECT_EQ(s->GetInt("after"), 9);
}

// A read whose type differs from the stored one. The ad pause really does this: integer 0/1
// under "MusicPref", which the slider reads as a float.
TEST_F(PrefStoreTest, CrossTypeReadsFollowTheDocumentedRule) {
  enum class Read { Int, Float, Text };
  struct Case {
    const char* name;
    Value stored;
    Read read;
    // Must hold the alternative that matches read, because std::get throws on any other.
    Value expected;  // with fallbacks 77 / 7.5f / "fb"
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Truncation goes toward zero, so -2.9 gives -2 where rounding down would give -3. 1e10 is
  // outside the int32_t range, where a plain cast is undefined, hence the clamp. 16777217 is 2^24
  // + 1, the first positive integer a float cannot hold; it lies midway between two floats and
  // goes to the even one, 16777216. Text is not parsed: "5" read as an integer gives the fallback
  // 77.
  const std::vector<Case> cases = {
      {"float_to_int_truncates", 2.9f, Read::Int, int32_t{2}},
      {"negative_float_truncates_toward_zero", -2.9f, Read::Int, int32_t{-2}},
      {"float_below_one", 0.2f, Read::Int, int32_t{0}},
      {"huge_float_saturates", 1e10f, Read::Int, std::numeric_limits<int32_t>::max()},
      {"huge_negative_float_saturates", -1e10f, Read::Int, std::numeric_limits<int32_t>::min()},
      {"nan_reads_as_fallback", nan, Read::Int, int32_t{77}},
      {"int_zero_to_float", int32_t{0}, Read::Float, 0.0f},
      {"int_one_to_float", int32_t{1}, Read::Float, 1.0f},
      {"int_rounds_to_nearest_float", int32_t{16777217}, Read::Float, 16777216.0f},
      {"text_to_int", std::string("5"), Read::Int, int32_t{77}},
      {"text_to_float", std::string("0.5"), Read::Float, 7.5f},
      {"int_to_text", int32_t{5}, Read::Text, std::string("fb")},
      {"float_to_text", 0.5f, Read::Text, std::string("fb")},
  };
  // Run on the live store and again after a reopen, so values just set and values loaded from the
  // file must follow one rule.
  auto check = [&](const PrefStore& s, const char* when) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + when);
      switch (c.read) {
        case Read::Int:
          EXPECT_EQ(s.GetInt(c.name, 77), std::get<int32_t>(c.expected));
          break;
        case Read::Float:
          EXPECT_EQ(s.GetFloat(c.name, 7.5f), std::get<float>(c.expected));
          break;
        case Read::Text:
          EXPECT_EQ(s.GetString(c.name, "fb"), std::get<std::string>(c.expected));
          break;
      }
    }
  };
  {
    auto s = Open();
    for (const auto& c : cases) Put(*s, c.name, c.stored);
    check(*s, "live");
  }
  // The temporary store lives until the end of this full expression, long enough for check to use
  // the reference.
  check(*Open(), "reopened");
}

TEST_F(PrefStoreTest, AdPauseIntegerReplacesTheSliderFloat) {
  auto s = Open();
  s->SetFloat("MusicPref", 80.0f);
  s->SetInt("MusicPref", 0);
  EXPECT_EQ(s->GetFloat("MusicPref", 80.0f), 0.0f);
  s->SetInt("MusicPref", 1);
  // The first handle is still open here, so the 1 must have been committed by SetInt itself and
  // not on closing.
  EXPECT_EQ(Open()->GetFloat("MusicPref"), 1.0f);
}

TEST_F(PrefStoreTest, ReplacingAValueOfAnotherKindSaysWhatWasLost) {
  struct Case {
    const char* key;
    Value stored, written;
    const char* warning;  // "" for none
  };
  // A warning is due when text replaces a number or a number replaces text. The first two rows
  // spell out the whole message, the next two just the part that names the lost value.
  const std::vector<Case> cases = {
      {"Rupees", std::string("1200"), int32_t{4},
       "the preference \"Rupees\" held the text \"1200\", not the type it is read as; "
       "replaced by the integer 4"},
      {"CurrentBg", int32_t{2}, std::string("1"),
       "the preference \"CurrentBg\" held the integer 2, not the type it is read as; "
       "replaced by the text \"1\""},
      {"SoundPrefValue", std::string("loud"), 0.5f, "held the text \"loud\""},
      {"CurrentLighter", 0.25f, std::string("Lighter1"), "held the float 0.25"},
      // Numbers of either kind read as each other: nothing is lost.
      {"MusicPref", 80.0f, int32_t{0}, ""},
      {"vibro", int32_t{1}, 1.0f, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    auto s = Open();
    Put(*s, c.key, c.stored);
    // Starts after the first Put, so the setup write cannot add to the count.
    LogCapture log;
    Put(*s, c.key, c.written);
    Put(*s, c.key, c.written);  // the second write of the same kind is quiet
    EXPECT_TRUE(Holds(*s, c.key, c.written));
    // Tests the first character: an empty string marks a row that must stay silent.
    if (*c.warning) {
      EXPECT_EQ(log.Count(fl::LogLevel::Warning), 1u);
      EXPECT_TRUE(log.Has(fl::LogLevel::Warning, c.warning));
    } else {
      EXPECT_EQ(log.Count(fl::LogLevel::Warning), 0u);
    }
  }
}

TEST_F(PrefStoreTest, KeysAreCaseSensitive) {
  {
    auto s = Open();
    s->SetInt("RATIngPref", 1);
    s->SetInt("RatingPref", 2);
    s->SetInt("ratingpref", 3);
  }
  auto s = Open();
  EXPECT_EQ(s->GetInt("RATIngPref"), 1);
  EXPECT_EQ(s->GetInt("RatingPref"), 2);
  EXPECT_EQ(s->GetInt("ratingpref"), 3);
  // A fourth spelling that was never written must not match any of the three.
  EXPECT_FALSE(s->HasKey("RATINGPREF"));
}

TEST_F(PrefStoreTest, OddKeysAndValuesAreStoredLiterally) {
  // Quotes, statement fragments and placeholder marks would change or break an SQL statement if
  // they were pasted into its text; as bound values they are plain data. The empty key and the
  // empty value are valid entries too, distinct from absent ones.
  const std::vector<KeyValue> odd = {
      {"it's", std::string("\"quoted\" 'single'")},
      {"'; DROP TABLE prefs; --", std::string("'); DELETE FROM prefs; --")},
      {"?1", std::string("%s %n ?2 :key @v $x")},
      {"₹", std::string("<color=#FFF500><b>₹</b></color> 100")},
      {"", std::string("empty key")},
      {"empty value", std::string()},
      {" padded ", std::string(" padded ")},
      {"line\nbreak", std::string("tab\there")},
  };
  {
    auto s = Open();
    // Sits in the same store as the odd keys, so it would be lost if a DELETE or DROP in their
    // text were ever executed.
    s->SetInt("canary", 42);
    for (const auto& kv : odd) Put(*s, kv.key, kv.value);
  }
  auto s = Open();
  EXPECT_EQ(s->GetInt("canary"), 42);
  for (const auto& kv : odd) EXPECT_TRUE(Holds(*s, kv.key, kv.value)) << "[" << kv.key << "]";
  // Spaces are part of a key: " padded " must not be found under its trimmed form.
  EXPECT_FALSE(s->HasKey("padded"));
}

// Every commit appends to the WAL, so its size shows whether a Set reached the disk.
TEST_F(PrefStoreTest, RewritingTheSameValueDoesNoDiskWork) {
  auto s = Open();
  const fs::path wal = DbPath().string() + "-wal";
  s->SetInt("vibro", 1);
  s->SetFloat("SoundPref", 0.0f);
  s->SetString("CurrentBg", "1");
  // Taken after all three values have been written once, as the baseline for the repeats.
  auto size = fs::file_size(wal);
  s->SetInt("vibro", 1);
  s->SetFloat("SoundPref", 0.0f);
  s->SetString("CurrentBg", "1");
  EXPECT_EQ(fs::file_size(wal), size);

  // Same bits or it is a change: -0.0 == 0.0 as numbers, but they are different values to keep,
  // and an int 1 is not the float 1.
  s->SetFloat("SoundPref", -0.0f);
  s->SetFloat("vibro", 1.0f);
  // Growth shows that at least one of the two writes was committed; the reads through a second
  // handle below show that both were.
  EXPECT_GT(fs::file_size(wal), size);
  auto again = Open();
  EXPECT_TRUE(std::signbit(again->GetFloat("SoundPref", 1.0f)));
  EXPECT_TRUE(Holds(*again, "vibro", 1.0f));
}

TEST_F(PrefStoreTest, FlushLeavesEverythingInTheMainFile) {
  auto s = Open();
  s->SetString("NEXT_DAILY_REWARD_TIME", "-8589379928547758808");
  s->Flush();
  // An empty WAL means its pages have been moved into the main file and the log cut to zero
  // length.
  EXPECT_EQ(fs::file_size(DbPath().string() + "-wal"), 0u);
  // The main file alone, without its WAL, must already hold the value.
  fs::path copy = dir_ / "copy";
  fs::create_directory(copy);
  fs::copy_file(DbPath(), copy / "prefs.sqlite3");
  // The new folder has no WAL to read from, so the value must come out of the copied file.
  auto c = PrefStore::Open(copy.string());
  EXPECT_EQ(c->GetString("NEXT_DAILY_REWARD_TIME"), "-8589379928547758808");
}

// The parameter is the powerLossDurable option; a killed process must lose nothing with either
// setting.
class PrefStoreKillTest : public PrefStoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PrefStoreKillTest, WritesSurviveSigkillRightAfterTheSetReturns) {
  PrefStoreOptions options{.powerLossDurable = GetParam()};
  {
    // Closed before the fork, because an SQLite connection must not be carried into a child
    // process. The child opens its own.
    auto s = Open(options);
    s->SetInt("Rupees", 100);
    s->SetString("doomed", "x");
  }
  const std::string folder = dir_.string();
  auto [pid, fd] = Spawn([&](int out) {
    auto s = PrefStore::Open(folder, options);
    s->SetInt("Rupees", 104);
    s->SetFloat("MusicPref", 0.25f);
    s->SetString("NEXT_DAILY_REWARD_TIME", "-8589379928547758808");
    s->DeleteKey("doomed");
    Say(out, "written");
    // Keeps the store open until the kill, so no destructor or close can finish the writes on the
    // child's behalf.
    for (;;) pause();
  });
  ASSERT_GT(pid, 0);
  char buf[8] = {};
  // Waits for the seven letters of "written", which arrive after the last write has returned. The
  // eighth byte of buf stays zero and ends the string.
  ASSERT_EQ(read(fd, buf, 7), 7);
  EXPECT_STREQ(buf, "written");
  close(fd);
  kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Confirms that the kill ended the child; had it exited by itself, the store might have been
  // closed normally.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  auto s = Open(options);
  EXPECT_EQ(s->GetInt("Rupees"), 104);
  EXPECT_TRUE(Holds(*s, "MusicPref", 0.25f));
  EXPECT_EQ(s->GetString("NEXT_DAILY_REWARD_TIME"), "-8589379928547758808");
  EXPECT_FALSE(s->HasKey("doomed"));
}

INSTANTIATE_TEST_SUITE_P(Sync, PrefStoreKillTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Full" : "Normal"; });

// A real write failure: the child caps its own file size (as a full disk would stop it), so the
// next commit cannot grow the WAL.
TEST_F(PrefStoreTest, FailedWriteLogsKeepsTheValueAndFlushRetriesIt) {
  const std::string folder = dir_.string();
  const std::string wal = DbPath().string() + "-wal";
  auto [pid, fd] = Spawn([&](int out) {
    // By default this signal kills a process that exceeds its file size limit. Ignored, it lets
    // the write fail with an error the store can handle.
    signal(SIGXFSZ, SIG_IGN);
    LogCapture log;
    auto s = PrefStore::Open(folder);
    // Commits once under the normal limit, so the WAL exists and has a size to use as the cap.
    s->SetInt("Rupees", 100);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit capped = old;
    // Just the soft limit is lowered, to the WAL's present size: appending fails, and the limit
    // can be raised again later. Pipes are not subject to it, so Say still gets through.
    capped.rlim_cur = fs::file_size(wal);
    setrlimit(RLIMIT_FSIZE, &capped);
    s->SetInt("Rupees", 200);
    // The failed write must leave the new value readable: 200, not the 100 on disk.
    Say(out, "read " + std::to_string(s->GetInt("Rupees")));
    // Sent before Flush, so the count checked by the parent covers the failed Set alone.
    for (const auto& e : log.Errors()) Say(out, "error " + e);
    setrlimit(RLIMIT_FSIZE, &old);
    s->Flush();  // the disk has room again: the value that only lived in memory is written now
    Say(out, "flushed");
  });
  ASSERT_GT(pid, 0);
  // Read before waiting: a child blocked on a full pipe would never exit, and waitpid would never
  // return.
  std::string report = ReadAll(fd);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << report;

  EXPECT_NE(report.find("read 200\n"), std::string::npos) << report;
  size_t errors = 0;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    // Other report lines, such as "read 200" and "flushed", are not errors.
    if (line.rfind("error ", 0) != 0) continue;
    ++errors;
    EXPECT_NE(line.find("\"Rupees\""), std::string::npos) << line;
  }
  EXPECT_EQ(errors, 1u) << report;
  EXPECT_NE(report.find("flushed"), std::string::npos) << report;
  // The child is gone, so 200 must have reached the file once the limit was lifted.
  EXPECT_EQ(Open()->GetInt("Rupees"), 200);
}

// A delete the disk refuses (full, as above): the key is gone at once, and once the disk has
// room again it must be gone from the file too, whatever comes next, so that it does not
// return at the next start.
TEST_F(PrefStoreTest, FailedDeleteIsRetriedSoTheKeyDoesNotComeBack) {
  struct Case {
    const char* label;
    std::function<void(PrefStore&)> next;
  };
  const Case cases[] = {
      {"flush", [](PrefStore& s) { s.Flush(); }},
      {"a later write", [](PrefStore& s) { s.SetInt("Stars", 3); }},
      {"closing", [](PrefStore&) {}},
  };
  for (const Case& c : cases) {
    const std::string folder = (dir_ / c.label).string();
    const std::string wal = folder + "/prefs.sqlite3-wal";
    auto [pid, fd] = Spawn([&](int out) {
      signal(SIGXFSZ, SIG_IGN);
      LogCapture log;
      auto s = PrefStore::Open(folder);
      s->SetInt("Rupees", 100);
      s->SetString("doomed", "yesterday's gift");
      rlimit old{};
      getrlimit(RLIMIT_FSIZE, &old);
      rlimit capped = old;
      capped.rlim_cur = fs::file_size(wal);
      setrlimit(RLIMIT_FSIZE, &capped);
      s->DeleteKey("doomed");
      Say(out, s->HasKey("doomed") ? "still there" : "gone");
      for (const auto& e : log.Errors()) Say(out, "error " + e);
      setrlimit(RLIMIT_FSIZE, &old);
      c.next(*s);
      s.reset();
      Say(out, "closed");
    });
    ASSERT_GT(pid, 0);
    std::string report = ReadAll(fd);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << report;
    EXPECT_EQ(report.rfind("gone\n", 0), 0u) << c.label << ": " << report;
    size_t errors = 0;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("error ", 0) != 0) continue;
      ++errors;
      EXPECT_NE(line.find("\"doomed\""), std::string::npos) << line;
    }
    EXPECT_EQ(errors, 1u) << c.label << ": " << report;
    EXPECT_NE(report.find("closed"), std::string::npos) << c.label << ": " << report;
    auto reopened = PrefStore::Open(folder);
    EXPECT_FALSE(reopened->HasKey("doomed")) << c.label;
    EXPECT_EQ(reopened->GetInt("Rupees"), 100) << c.label;
  }
}

struct Damage {
  const char* name;
  std::function<void(const fs::path& db)> apply;
  bool leavesSidecars;  // also drop garbage -wal and -shm files next to it
};

void Scribble(const fs::path& file, std::streamoff at, size_t count) {
  // Opening for both reading and writing keeps the existing contents; output mode alone would
  // truncate the file.
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(at);
  // A fixed pattern, so each run does the same damage: the first bytes are 7, 158 and 53.
  for (size_t i = 0; i < count; ++i) f.put(static_cast<char>((i * 151 + 7) & 0xff));
}

class PrefStoreDamageTest : public PrefStoreTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(PrefStoreDamageTest, DamagedFileIsMovedAsideAndAFreshStoreStarts) {
  {
    auto s = Open();
    // 300 values of 100 bytes make 30000 bytes of text, enough to reach well past the first 4096
    // bytes, which one kind of damage leaves intact. The block closes the store before the file is
    // touched.
    for (int i = 0; i < 300; ++i) s->SetString("key" + std::to_string(i), std::string(100, 'v'));
  }
  GetParam().apply(DbPath());
  if (GetParam().leavesSidecars) {
    std::ofstream(DbPath().string() + "-wal") << "not a wal";
    std::ofstream(DbPath().string() + "-shm") << "not a shm";
  }

  LogCapture log;
  auto s = Open();
  ASSERT_TRUE(s->IsPersistent());
  EXPECT_FALSE(s->HasKey("key0"));

  auto aside = FilesStartingWith("prefs.sqlite3.damaged-");
  ASSERT_FALSE(aside.empty());
  // The front entry is the database itself, and the other names must extend it. The 15 characters
  // checked next are eight date digits, a hyphen and six time digits.
  const std::string main = aside.front().string();
  // prefs.sqlite3.damaged-YYYYMMDD-HHMMSS
  EXPECT_EQ(aside.front().filename().string().size(),
            std::string("prefs.sqlite3.damaged-").size() + 15);
  for (const auto& p : aside) {
    EXPECT_TRUE(p == main || p == main + "-shm" || p == main + "-wal") << p;
  }
  if (GetParam().leavesSidecars) {
    // Database, -shm and -wal have to move together: a stale WAL left behind would carry the very
    // name SQLite looks for beside the fresh database.
    ASSERT_EQ(aside.size(), 3u);
    std::ifstream wal(main + "-wal");
    std::string content((std::istreambuf_iterator<char>(wal)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "not a wal");  // the old WAL, not one the fresh store made
  }
  // One message has to name both the original path and the place the damaged file went to.
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors()[0].find(DbPath().string()), std::string::npos) << log.Errors()[0];
  EXPECT_NE(log.Errors()[0].find(main), std::string::npos) << log.Errors()[0];

  s->SetInt("Rupees", 4);
  s.reset();
  EXPECT_EQ(Open()->GetInt("Rupees"), 4);
  // Still the single error from the first Open: the replacement is a sound store that opens
  // without another move.
  EXPECT_EQ(log.Errors().size(), 1u);
}

// The rows run from an unreadable header to a valid database of the wrong shape. Each name becomes
// part of a test name, so it may hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PrefStoreDamageTest,
    ::testing::Values(
        Damage{"GarbageOverTheWholeFile",
               [](const fs::path& db) { Scribble(db, 0, fs::file_size(db)); }, false},
        Damage{"GarbageWithStaleSidecars", [](const fs::path& db) { Scribble(db, 0, 4096); }, true},
        // The header survives, so the file opens; only the integrity check sees the damage.
        Damage{"ScrambledTablePages",
               [](const fs::path& db) { Scribble(db, 4096, fs::file_size(db) - 4096); }, false},
        Damage{"SomeoneElsesDatabase",
               [](const fs::path& db) {
                 // Without the removal, sqlite3_open would open the existing store file, and
                 // CREATE TABLE would fail on the name already in use.
                 fs::remove(db);
                 // An SQLite file with a table of the same name but another shape.
                 sqlite3* other = nullptr;
                 ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
                 EXPECT_EQ(
                     sqlite3_exec(other, "CREATE TABLE prefs(a, b); INSERT INTO prefs VALUES(1, 2)",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
                 sqlite3_close(other);
               },
               false}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing can be saved, and the store says so instead of pretending; once the folder can be
// used, what was owed is saved.
TEST_F(PrefStoreTest, AnUnusableFolderOwesEveryWriteUntilItCanBeUsed) {
  std::ofstream(dir_ / "plain") << "a regular file";
  const std::string folder = (dir_ / "plain" / "data").string();
  LogCapture log;
  auto s = PrefStore::Open(folder);
  EXPECT_FALSE(s->IsPersistent());
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors()[0].find(folder), std::string::npos) << log.Errors()[0];

  s->SetInt("Rupees", 8);
  s->SetFloat("MusicPref", 0.5f);
  s->Flush();
  EXPECT_EQ(s->GetInt("Rupees"), 8);
  EXPECT_EQ(s->Owed(), 2u);
  EXPECT_FALSE(s->RetryOwed());
  EXPECT_EQ(log.Errors().size(), 2u) << "one line for the first write it could not save";

  fs::remove(dir_ / "plain");
  EXPECT_TRUE(s->RetryOwed());
  EXPECT_EQ(s->Owed(), 0u);
  EXPECT_EQ(PrefStore::Open(folder)->GetInt("Rupees"), 8);
}

// The browser saves its copy of the data folder when told that the file has changed: it must
// be told after every write the file took, once the file holds it, and never for a write
// that is only owed, or the copy it keeps is older than what the game paid.
TEST_F(PrefStoreTest, TheWrittenCallHearsEveryWriteTheFileTookOnceItHoldsIt) {
  std::ofstream(dir_ / "plain") << "a regular file";
  const std::string folder = (dir_ / "plain" / "data").string();
  std::vector<int32_t> seen;  // the rupees the file held at each call
  PrefStoreOptions options;
  options.written = [&] { seen.push_back(PrefStore::Open(folder)->GetInt("Rupees", -1)); };
  LogCapture log;
  auto s = PrefStore::Open(folder, options);

  s->SetInt("Rupees", 100);  // the folder cannot be made yet: owed
  EXPECT_TRUE(seen.empty());
  fs::remove(dir_ / "plain");
  EXPECT_TRUE(s->RetryOwed());
  EXPECT_EQ(seen, std::vector<int32_t>{100});

  s->SetInt("Rupees", 200);
  s->SetInt("Rupees", 200);  // the same value: nothing reaches the file
  EXPECT_EQ(seen, (std::vector<int32_t>{100, 200}));
  {
    PrefStore::Transaction purchase(*s);
    s->SetInt("Rupees", 150);
    s->SetString("LighterName2", "IsAvailable");
    EXPECT_EQ(seen.size(), 2u);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{100, 200, 150}));
}

TEST_F(PrefStoreTest, AStoreInMemoryNeverOwes) {
  auto s = PrefStore::OpenInMemory();
  s->SetInt("Rupees", 8);
  s->DeleteAll();
  s->SetString("CurrentBg", "2");
  EXPECT_EQ(s->Owed(), 0u);
  EXPECT_TRUE(s->RetryOwed());
}

// Every commit appends to the WAL, so its size shows when the writes reach the disk.
TEST_F(PrefStoreTest, ATransactionReachesTheDiskWhenTheOutermostEnds) {
  auto s = Open();
  s->SetInt("Rupees", 1000);
  s->SetString("Gone", "soon");
  const fs::path wal = DbPath().string() + "-wal";
  const auto size = fs::file_size(wal);
  {
    PrefStore::Transaction outer(*s);
    s->SetInt("Rupees", 700);
    EXPECT_EQ(s->GetInt("Rupees"), 700);  // read back at once
    {
      PrefStore::Transaction inner(*s);
      s->SetString("LighterName6", "IsAvailable");
      s->DeleteKey("Gone");
    }
    EXPECT_EQ(fs::file_size(wal), size);
    auto meanwhile = Open();
    EXPECT_EQ(meanwhile->GetInt("Rupees"), 1000);
    EXPECT_FALSE(meanwhile->HasKey("LighterName6"));
    EXPECT_TRUE(meanwhile->HasKey("Gone"));
  }
  EXPECT_GT(fs::file_size(wal), size);
  auto after = Open();
  EXPECT_EQ(after->GetInt("Rupees"), 700);
  EXPECT_EQ(after->GetString("LighterName6"), "IsAvailable");
  EXPECT_FALSE(after->HasKey("Gone"));
}

// The process stops itself before its n-th write to the disk and is killed there: whatever n
// is, the file holds everything of a transaction or nothing of it.
TEST_F(PrefStoreTest, AKillBetweenWritesNeverLeavesHalfATransaction) {
  struct Case {
    int stopBefore;
    int rupees;  // what the file holds afterwards; 0: not stored
    bool lighter;
  };
  const Case cases[] = {{1, 0, false}, {2, 1000, false}, {3, 700, true}};
  for (const Case& c : cases) {
    const std::string folder = (dir_ / std::to_string(c.stopBefore)).string();
    fltest::Child child = Spawn([&](int) {
      auto s = PrefStore::Open(folder, {.stopBeforeWrite = c.stopBefore});
      s->SetInt("Rupees", 1000);
      {
        PrefStore::Transaction purchase(*s);
        s->SetInt("Rupees", 700);
        s->SetString("LighterName6", "IsAvailable");
        s->SetString("CurrentLighter", "Lighter6");
      }
      s->SetInt("Rupees", 704);
    });
    ASSERT_GT(child.pid, 0);
    close(child.fd);
    int status = 0;
    ASSERT_EQ(waitpid(child.pid, &status, WUNTRACED), child.pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << "stop before write " << c.stopBefore;
    kill(child.pid, SIGKILL);
    ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);

    auto s = PrefStore::Open(folder);
    EXPECT_EQ(s->GetInt("Rupees"), c.rupees) << "stop before write " << c.stopBefore;
    EXPECT_EQ(s->HasKey("LighterName6"), c.lighter) << "stop before write " << c.stopBefore;
    EXPECT_EQ(s->HasKey("CurrentLighter"), c.lighter) << "stop before write " << c.stopBefore;
  }
}

// Trouble with the disk from outside the game, each for real: a disk that fills up, one that
// turns read-only, and another program holding the file's write lock.
struct DiskTrouble {
  const char* name;
  bool needsSmallDisk;
  // Starts the trouble for the store in `folder` and returns what ends it.
  std::function<std::function<void()>(const std::string& folder)> begin;
};

void PrintTo(const DiskTrouble& t, std::ostream* os) {
  *os << t.name;
}

const DiskTrouble kFull = {"Full", true, [](const std::string& folder) -> std::function<void()> {
                             fltest::FillDisk(folder);
                             return [folder] { fltest::EmptyDisk(folder); };
                           }};
// A disk with a file open for writing cannot be made read-only: only a start meets one.
const DiskTrouble kReadOnly = {"ReadOnly", true,
                               [](const std::string& folder) -> std::function<void()> {
                                 if (!fltest::SetDiskReadOnly(folder, true))
                                   ADD_FAILURE() << "cannot remount read-only";
                                 return [folder] { fltest::SetDiskReadOnly(folder, false); };
                               }};
const DiskTrouble kLocked = {"LockedByAnotherProgram", false, [](const std::string& folder) {
                               return fltest::HoldPreferenceFile(folder, false);
                             }};

class PrefStoreTroubleTest : public PrefStoreTest,
                             public ::testing::WithParamInterface<DiskTrouble> {
 protected:
  // Runs `body` in a child, on a small disk of its own where the trouble needs one; the lines
  // the body said, or a skip where the machine cannot make the disk.
  std::string InChild(const std::function<void(const std::string& folder, int out)>& body) {
    const std::string folder = (dir_ / "disk").string();
    const bool smallDisk = GetParam().needsSmallDisk;
    bool exited = false;
    std::string said = fltest::RunInChild(
        [&](int out) {
          std::string why;
          if (smallDisk && !fltest::MountSmallDisk(folder, 256 * 1024, why)) {
            Say(out, "skip " + why);
            return;
          }
          LogCapture quiet;
          body(folder, out);
        },
        &exited);
    EXPECT_TRUE(exited) << said;
    return said;
  }
};

#define SKIP_WITHOUT_A_SMALL_DISK(said) \
  if ((said).rfind("skip ", 0) == 0) GTEST_SKIP() << (said).substr(5)

// The trouble starts while the game runs: a turn's count and a purchase are kept in memory,
// owed and said once, and saved, purchase whole, once the trouble is over.
TEST_P(PrefStoreTroubleTest, WritesTheDiskRefusesAreKeptAndSavedOnceItTakesThem) {
  std::string said = InChild([&](const std::string& folder, int out) {
    LogCapture log;
    auto s = PrefStore::Open(folder);
    s->SetInt("Rupees", 1000);
    std::function<void()> end = GetParam().begin(folder);
    {
      PrefStore::Transaction purchase(*s);
      s->SetInt("Rupees", 700);
      s->SetString("LighterName6", "IsAvailable");
    }
    for (int step = 0; step < 25; ++step) s->SetInt("Rupees", s->GetInt("Rupees") + 4);
    Say(out, "reads " + std::to_string(s->GetInt("Rupees")));
    Say(out, "owes " + std::to_string(s->Owed()));
    Say(out, "retried " + std::to_string(s->RetryOwed()));
    Say(out, "errors " + std::to_string(log.Errors().size()));
    for (const auto& e : log.Errors()) Say(out, "error " + e);
    end();
    bool retried = s->RetryOwed();
    Say(out, "then retried " + std::to_string(retried) + " owes " + std::to_string(s->Owed()));
    s.reset();
    auto again = PrefStore::Open(folder);
    Say(out, "stored " + std::to_string(again->GetInt("Rupees")) + " " +
                 again->GetString("LighterName6"));
  });
  SKIP_WITHOUT_A_SMALL_DISK(said);
  EXPECT_NE(said.find("reads 800\n"), std::string::npos) << said;
  EXPECT_NE(said.find("owes 2\n"), std::string::npos) << said;
  EXPECT_NE(said.find("retried 0\n"), std::string::npos) << said;
  EXPECT_NE(said.find("errors 1\n"), std::string::npos) << said;
  EXPECT_NE(said.find("\"Rupees\""), std::string::npos) << said;
  EXPECT_NE(said.find("\"LighterName6\""), std::string::npos) << said;
  EXPECT_NE(said.find("then retried 1 owes 0\n"), std::string::npos) << said;
  EXPECT_NE(said.find("stored 800 IsAvailable\n"), std::string::npos) << said;
}

// The trouble is there when the game starts: it shows what is stored, never less.
class PrefStoreStartTroubleTest : public PrefStoreTroubleTest {};

TEST_P(PrefStoreStartTroubleTest, AStartShowsWhatIsStoredAndSavesOnceItCan) {
  std::string said = InChild([&](const std::string& folder, int out) {
    PrefStore::Open(folder)->SetInt("Rupees", 1000);
    std::function<void()> end = GetParam().begin(folder);
    auto s = PrefStore::Open(folder);
    Say(out, "reads " + std::to_string(s->GetInt("Rupees")));
    s->SetInt("Rupees", s->GetInt("Rupees") + 100);
    end();
    Say(out, "retried " + std::to_string(s->RetryOwed()));
    s.reset();
    Say(out, "stored " + std::to_string(PrefStore::Open(folder)->GetInt("Rupees")));
  });
  SKIP_WITHOUT_A_SMALL_DISK(said);
  EXPECT_NE(said.find("reads 1000\n"), std::string::npos) << said;
  EXPECT_NE(said.find("retried 1\n"), std::string::npos) << said;
  EXPECT_NE(said.find("stored 1100\n"), std::string::npos) << said;
}

// The trouble outlasts the game: closing says what is lost, and the file keeps what it held.
TEST_P(PrefStoreTroubleTest, ClosingWhileTheDiskRefusesSaysWhatIsLost) {
  std::string said = InChild([&](const std::string& folder, int out) {
    auto s = PrefStore::Open(folder);
    s->SetInt("Rupees", 1000);
    std::function<void()> end = GetParam().begin(folder);
    s->SetInt("Rupees", 1100);
    LogCapture log;
    s.reset();
    for (const auto& e : log.Errors()) Say(out, "error " + e);
    end();
    Say(out, "stored " + std::to_string(PrefStore::Open(folder)->GetInt("Rupees")));
  });
  SKIP_WITHOUT_A_SMALL_DISK(said);
  EXPECT_NE(said.find("error 1 change to the preferences could not be saved"), std::string::npos)
      << said;
  EXPECT_NE(said.find("stored 1000\n"), std::string::npos) << said;
}

auto TroubleName = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Kinds, PrefStoreTroubleTest, ::testing::Values(kFull, kLocked),
                         TroubleName);
INSTANTIATE_TEST_SUITE_P(Kinds, PrefStoreStartTroubleTest,
                         ::testing::Values(kFull, kReadOnly, kLocked), TroubleName);

// Another program keeps even readers out: the game starts with nothing, and must then never write
// its own totals over what the file holds.
TEST_F(PrefStoreTest, AFileThatCannotBeReadIsNeverWrittenOver) {
  PrefStore::Open(dir_.string())->SetInt("Rupees", 1000);
  std::function<void()> release = fltest::HoldPreferenceFile(dir_.string(), /*exclusive=*/true);
  LogCapture log;
  auto s = Open();
  EXPECT_EQ(s->GetInt("Rupees"), 0);
  ASSERT_FALSE(log.Errors().empty());
  EXPECT_NE(log.Errors().back().find("left as it is"), std::string::npos) << log.Errors().back();
  s->SetInt("Rupees", 100);
  release();
  EXPECT_FALSE(s->RetryOwed());
  EXPECT_EQ(s->Owed(), 1u);
  s.reset();
  EXPECT_EQ(Open()->GetInt("Rupees"), 1000);
}

// A game that runs on while another program holds the file saves what it owes by itself, once
// a second: not on every frame, which would make each wait for the lock.
TEST_F(PrefStoreTest, TheEngineTriesOwedWritesAgainOnceASecond) {
  PrefStore::Open(dir_.string())->SetInt("Rupees", 1000);
  fl::EngineOptions options;
  options.dataDir = dir_.string();
  fl::Engine engine(options);
  std::function<void()> release = fltest::HoldPreferenceFile(dir_.string(), /*exclusive=*/false);
  LogCapture log;
  engine.Prefs().SetInt("Rupees", 1100);
  release();
  for (int frame = 0; frame < 30; ++frame) engine.Frame(1.0f / 60.0f);
  EXPECT_EQ(engine.Prefs().Owed(), 1u);
  for (int frame = 0; frame < 31; ++frame) engine.Frame(1.0f / 60.0f);
  EXPECT_EQ(engine.Prefs().Owed(), 0u);
  EXPECT_EQ(Open()->GetInt("Rupees"), 1100);
  EXPECT_TRUE(log.Has(fl::LogLevel::Info, "saved again"));
}

TEST_F(PrefStoreTest, MissingFoldersAreCreated) {
  const std::string folder = (dir_ / "a" / "b").string();
  // The temporary store is destroyed at the end of the statement, so the next line reads from
  // disk. Neither "a" nor "b" exists beforehand.
  PrefStore::Open(folder)->SetInt("Abc", 123);
  EXPECT_EQ(PrefStore::Open(folder)->GetInt("Abc"), 123);
}

}  // namespace

// A replayed turn plays its writes against scratch values: they read back while it lasts,
// never reach the file, and the real values (and writes owed from before) come back after.
TEST_F(PrefStoreTest, ScratchValuesReadBackButNeverReachTheFile) {
  auto store = Open();
  store->SetInt("Rupees", 500);
  store->SetString("CurrentLighter", "Lighter2");
  const PrefStore::Values before = store->Snapshot();
  PrefStore::Values scratch = before;
  scratch["Rupees"] = int32_t{400};
  store->Scratch(scratch);
  EXPECT_TRUE(store->InScratch());
  EXPECT_EQ(store->GetInt("Rupees"), 400);
  store->SetInt("Rupees", 404);
  store->SetInt("GroundShotExplodInt", 1);
  store->DeleteKey("CurrentLighter");
  EXPECT_EQ(store->GetInt("Rupees"), 404);
  EXPECT_FALSE(store->HasKey("CurrentLighter"));
  EXPECT_EQ(store->Owed(), 0u);
  EXPECT_TRUE(store->RetryOwed());
  store->Flush();
  {
    auto other = Open();  // what the file holds meanwhile
    EXPECT_EQ(other->GetInt("Rupees"), 500);
    EXPECT_FALSE(other->HasKey("GroundShotExplodInt"));
    EXPECT_EQ(other->GetString("CurrentLighter"), "Lighter2");
  }
  store->EndScratch();
  EXPECT_FALSE(store->InScratch());
  EXPECT_EQ(store->Snapshot(), before);
  store.reset();
  auto reopened = Open();
  EXPECT_EQ(reopened->Snapshot(), before);
}

// Ending the game in the middle of a replay keeps the real values, not the scratch ones.
TEST_F(PrefStoreTest, AStoreClosedInScratchSavesItsRealValues) {
  {
    auto store = Open();
    store->SetInt("Rupees", 500);
    store->Scratch({{"Rupees", int32_t{9}}});
    store->SetInt("Rupees", 10);
  }
  EXPECT_EQ(Open()->GetInt("Rupees"), 500);
}
