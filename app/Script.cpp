#include "app/Script.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <thread>
#include <utility>

#include "app/Autoplay.h"
#include "app/OnlineRuns.h"
#include "platform/base/Log.h"
#include "platform/dates/DateTime.h"
#include "platform/device/Screenshot.h"
#include "state/SceneNames.h"

namespace {

// The most frames one autoplay step may take: at 1/60 second each, about 67 seconds of game time.
constexpr int64_t kAutoplayFrames = 4000;

// Words are parted by spaces and tabs and nothing else: the parser and every check on a
// line agree on this one set.
constexpr std::string_view kBlanks = " \t";
// A step waits, or drags, for at most this long in game time: longer is surely a slip of the
// pen, and far longer would be more frames than the loop can count.
constexpr float kMaxStepSeconds = 3600.0f;
// A drag moves at most this far, a few screens' worth, so the pointer stays a number.
constexpr float kMaxDragUnits = 10000.0f;

// The words of `line`, as views into it (so a word's place in the line is known).
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  for (size_t b = line.find_first_not_of(kBlanks); b != std::string_view::npos;) {
    size_t e = std::min(line.find_first_of(kBlanks, b), line.size());
    words.push_back(line.substr(b, e - b));
    b = line.find_first_not_of(kBlanks, e);
  }
  return words;
}

bool ParseFloat(std::string_view text, float& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

bool ParseSeconds(std::string_view text, float& out) {
  return ParseFloat(text, out) && out >= 0.0f && out <= kMaxStepSeconds;
}

std::string_view Trim(std::string_view s) {
  size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(kBlanks) - b + 1);
}

bool IsControl(char c) {
  return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == '\x7f';
}

// `text` with its control characters written out, fit for a message.
std::string Printable(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (!IsControl(c)) {
      out += c;
      continue;
    }
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
    out += hex;
  }
  return out;
}

// Why a line is not a step; empty when it is one.
std::string ParseLine(std::string_view text, ScriptStep& step) {
  for (char c : text)
    if (IsControl(c)) return "words are parted by spaces and tabs, not by " + Printable({&c, 1});
  std::vector<std::string_view> w = Words(text);
  if (w.empty()) return "nothing to do";
  const std::string verb(w[0]);
  auto count = [&](size_t n, const char* usage) {
    return w.size() == n ? std::string() : std::string("expected '") + usage + "'";
  };
  using K = ScriptStep::Kind;
  if (verb == "tap" || verb == "scene" || verb == "screenshot") {
    step.kind = verb == "tap" ? K::Tap : verb == "scene" ? K::Scene : K::Screenshot;
    std::string why = count(2, (verb + (verb == "screenshot" ? " FILE" : " NAME")).c_str());
    if (why.empty()) step.name = std::string(w[1]);
    return why;
  }
  if (verb == "drag") {
    step.kind = K::Drag;
    std::string why = count(5, "drag NAME DX DY SECONDS");
    if (!why.empty()) return why;
    step.name = std::string(w[1]);
    if (!ParseFloat(w[2], step.delta.x) || !ParseFloat(w[3], step.delta.y) ||
        std::abs(step.delta.x) > kMaxDragUnits || std::abs(step.delta.y) > kMaxDragUnits)
      return "DX and DY must be numbers of canvas units from -10000 to 10000";
    if (!ParseSeconds(w[4], step.seconds))
      return "SECONDS must be a number of seconds from 0 to 3600 (an hour)";
    return "";
  }
  if (verb == "wait") {
    step.kind = K::Wait;
    std::string why = count(2, "wait SECONDS");
    if (!why.empty()) return why;
    if (!ParseSeconds(w[1], step.seconds))
      return "SECONDS must be a number of seconds from 0 to 3600 (an hour)";
    return "";
  }
  if (verb == "pref") {
    step.kind = K::Pref;
    if (w.size() < 3) return "expected 'pref KEY VALUE'";
    step.name = std::string(w[1]);
    // The value is the rest of the line after the key: stored texts may hold spaces (a date
    // and a time).
    size_t at = static_cast<size_t>(w[1].data() - text.data()) + w[1].size();
    step.value = Trim(text.substr(at));
    return "";
  }
  if (verb == "autoplay" || verb == "restart" || verb == "back") {
    step.kind = verb == "autoplay" ? K::Autoplay : verb == "restart" ? K::Restart : K::Back;
    return count(1, verb.c_str());
  }
  return "unknown step '" + verb + "'";
}

// A stored value as the script sees it: text as text, numbers as numbers, absent as null.
nlohmann::json StoredValue(const fl::PrefStore& prefs, const std::string& key) {
  if (!prefs.HasKey(key)) return nullptr;
  static constexpr std::string_view kNotText = "\x01not text";
  // The fallback is a text no script would expect to find stored, so getting it back means that
  // the key holds something other than text.
  std::string text = prefs.GetString(key, kNotText);
  if (text != kNotText) return text;
  float f = prefs.GetFloat(key);
  int32_t i = prefs.GetInt(key);
  // The number is read both ways: when the two agree it is reported as an integer, otherwise as a
  // float.
  if (static_cast<float>(i) == f) return i;
  return f;
}

// "Locked" names any object called Locked; "2/Locked" only one whose parent is called 2.
bool EndsWithPath(const fl::Object& object, std::string_view path) {
  // Compares from the end of the path upwards: for "2/Locked" the object itself must be called
  // Locked, then the path shrinks to "2" and the parent is tested. Running out of parents before
  // the path is used up is a mismatch.
  const fl::Object* o = &object;
  while (o) {
    size_t slash = path.rfind('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (o->Name() != last) return false;
    if (slash == std::string_view::npos) return true;
    path = path.substr(0, slash);
    o = o->Parent();
  }
  return false;
}

}  // namespace

ParsedScript ParseScript(std::string_view text) {
  ParsedScript parsed;
  std::istringstream in{std::string(text)};
  int number = 0;
  for (std::string raw; std::getline(in, raw);) {
    ++number;
    // A file written with CRLF line ends reads as one without.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string line(Trim(std::string_view(raw).substr(0, raw.find('#'))));
    if (line.empty()) continue;
    ScriptStep step;
    step.line = number;
    step.text = line;
    std::string why = ParseLine(line, step);
    if (!why.empty()) {
      parsed.errorLine = number;
      parsed.error = "line " + std::to_string(number) + ": " + why + ": " + Printable(line);
      parsed.steps.clear();
      return parsed;
    }
    parsed.steps.push_back(std::move(step));
  }
  return parsed;
}

ScriptRunner::ScriptRunner(ScriptSetup setup) : setup_(std::move(setup)) {
  startTicks_ = fl::DateTime::UtcNow().Ticks();
  // Ticks are 100 ns, so half a second of game time adds 5,000,000. The start is read once and the
  // rest comes from elapsedSeconds_. The lambda holds `this`, so the runner must stay where it is
  // while an engine uses the clock.
  setup_.engine.clock = [this] { return startTicks_ + std::llround(elapsedSeconds_ * 1e7); };
}

ScriptRunner::~ScriptRunner() {
  // The engine goes first, while the members its clock reads are still alive.
  engine_.reset();
}

bool ScriptRunner::Start() {
  engine_ = std::make_unique<fl::Engine>(setup_.engine);
  if (auto first = std::exchange(setup_.beforeFirstScene, nullptr)) first(*engine_);
  if (engine_->LoadSceneNow(setup_.firstScene)) return true;
  fl::Log::Error("script: the first scene '" + setup_.firstScene + "' could not be loaded");
  return false;
}

bool ScriptRunner::Restart() {
  // What the ending game could not save is lost with it, as when a player's game ends.
  if (!engine_->Prefs().RetryOwed()) lostAtRestart_ = true;
  engine_.reset();  // and with it the running game: a new engine is a new run
  return Start();
}

bool ScriptRunner::Saved() {
  return !lostAtRestart_ && engine_ && engine_->Prefs().RetryOwed();
}

void ScriptRunner::Frame() {
  // A fetch or an ad's load answers in real time; meanwhile the frames keep to it.
  const bool pace = OnlineWorkPending(*engine_);
  const auto start = std::chrono::steady_clock::now();
  engine_->Frame(setup_.dt);
  elapsedSeconds_ += setup_.dt;
  if (pace) std::this_thread::sleep_until(start + std::chrono::duration<float>(setup_.dt));
}

void ScriptRunner::Frames(int64_t n) {
  // Stops early once the game asks to quit.
  for (int64_t i = 0; i < n && !engine_->QuitRequested(); ++i) Frame();
}

int64_t ScriptRunner::FramesFor(float seconds) const {
  // Rounds to the nearest frame: at 1/60 second, 0.1 s is 6 frames and 0.005 s is none.
  return std::llround(static_cast<double>(seconds) / setup_.dt);
}

// Picks the topmost active object of that name that a press would reach. `screen` is set only on
// success, while `error` may be filled in even when a lower object is then found, so callers must
// go by the returned pointer.
fl::Object* FindPressTarget(fl::Engine& engine, const std::string& name, fl::Vec2& screen,
                            std::string& error) {
  std::vector<fl::Object*> named;
  engine.ForEachObject(
      [&](fl::Object& o) {
        if (!o.IsDestroyed() && EndsWithPath(o, name)) named.push_back(&o);
      },
      /*activeOnly=*/true);
  if (named.empty()) {
    error = "no active object named '" + name + "'";
    return nullptr;
  }
  const fl::Camera& camera = engine.MainCamera();
  // Later in tree order is drawn on top; one that a finger cannot reach (covered, or off
  // the screen, like a card at the far end of a carousel) gives way to the next.
  for (auto it = named.rbegin(); it != named.rend(); ++it) {
    fl::Object* target = *it;
    const fl::Transform& t = target->transform;
    fl::Vec2 centre = t.LocalToWorld((t.RectMin() + t.RectMax()) * 0.5f);
    fl::Vec2 at = camera.WorldToScreen(centre);
    // World coordinates have their origin in the middle of the canvas, so half its size is the
    // limit on either side.
    bool onScreen =
        std::abs(centre.x) <= fl::kCanvasSize.x / 2 && std::abs(centre.y) <= fl::kCanvasSize.y / 2;
    fl::Object* hit = onScreen ? engine.HitTest(at) : nullptr;
    // A hit on a child or a parent counts too: a button may be pressed through its label, and
    // naming the label works when the button takes the press.
    bool reaches =
        hit && (hit == target || hit->IsDescendantOf(*target) || target->IsDescendantOf(*hit));
    if (reaches) {
      screen = at;
      return target;
    }
    // Only the topmost candidate's reason is kept.
    if (it == named.rbegin())
      error = "'" + target->PathName() + "' is " +
              (!onScreen ? std::string("off the screen")
                         : "covered by " + (hit ? "'" + hit->PathName() + "'"
                                                : std::string("nothing that takes a press")));
  }
  return nullptr;
}

bool TapObject(fl::Engine& engine, const std::string& name, const std::function<void()>& frame,
               std::string& found, std::string& error) {
  fl::Vec2 screen;
  fl::Object* target = FindPressTarget(engine, name, screen, error);
  if (!target) return false;
  // The path is copied before any frame runs, since the tap may destroy the object.
  found = target->PathName();
  engine.PostPointer(fl::PointerAction::Down, screen);
  // Down and Up go into separate frames, so the game sees the finger resting before it lifts.
  frame();
  engine.PostPointer(fl::PointerAction::Up, screen);
  frame();
  return true;
}

bool DragObject(fl::Engine& engine, const std::string& name, fl::Vec2 delta, int64_t moves,
                const std::function<void()>& frame, std::string& found, std::string& error) {
  fl::Vec2 screen;
  fl::Object* target = FindPressTarget(engine, name, screen, error);
  if (!target) return false;
  found = target->PathName();
  fl::Camera& camera = engine.MainCamera();
  fl::Vec2 from = camera.ScreenToWorld(screen);
  // A drag of 0 seconds still makes one move, which also keeps the division below from dividing by
  // zero.
  moves = std::max<int64_t>(1, moves);
  engine.PostPointer(fl::PointerAction::Down, screen);
  frame();
  for (int64_t i = 1; i <= moves; ++i) {
    // Each position is worked out from the start, so rounding does not pile up: 100 units in 4
    // moves visits 25, 50, 75 and 100. With Down and Up the drag takes moves + 2 frames.
    float f = static_cast<float>(i) / static_cast<float>(moves);
    engine.PostPointer(fl::PointerAction::Move, camera.WorldToScreen(from + delta * f));
    frame();
  }
  engine.PostPointer(fl::PointerAction::Up, camera.WorldToScreen(from + delta));
  frame();
  return true;
}

nlohmann::json ScriptRunner::Press(const ScriptStep& step) {
  std::string found, error;
  auto frame = [this] { Frame(); };
  bool ok = step.kind == ScriptStep::Kind::Drag
                ? DragObject(*engine_, step.name, step.delta, FramesFor(step.seconds), frame, found,
                             error)
                : TapObject(*engine_, step.name, frame, found, error);
  if (!ok) return {{"ok", false}, {"found", nullptr}, {"error", error}};
  return {{"ok", true}, {"found", found}};
}

nlohmann::json ScriptRunner::Pref(const ScriptStep& step) {
  nlohmann::json found = StoredValue(engine_->Prefs(), step.name);
  bool ok = false;
  // Text must match exactly; a number is compared as a float, so "5" and "5.0" both match a stored
  // 5. An absent key is neither, and the step fails.
  if (found.is_string()) {
    ok = found.get<std::string>() == step.value;
  } else if (found.is_number()) {
    float expected = 0;
    ok = ParseFloat(step.value, expected) && found.get<float>() == expected;
  }
  nlohmann::json r = {{"ok", ok}, {"found", found}};
  if (!ok)
    r["error"] = found.is_null() ? "'" + step.name + "' is not stored"
                                 : "'" + step.name + "' reads " + found.dump();
  return r;
}

nlohmann::json ScriptRunner::Screenshot(const ScriptStep& step) {
  fl::Screenshot shot(setup_.shotWidth, setup_.shotHeight);
  // Holds the set-up error, if there is one; otherwise SavePng fills it in when saving fails.
  std::string error = shot.Error();
  if (shot.Ok()) {
    shot.Render(*engine_);
    if (shot.SavePng(step.name, error)) return {{"ok", true}, {"found", step.name}};
  }
  return {{"ok", false}, {"found", nullptr}, {"error", error}};
}

nlohmann::ordered_json ScriptRunner::Run(const ScriptStep& step) {
  using K = ScriptStep::Kind;
  nlohmann::json r;
  if (engine_->QuitRequested() && step.kind != K::Restart) {
    r = {{"ok", false}, {"found", nullptr}, {"error", "the game has quit"}};
  } else {
    switch (step.kind) {
      case K::Tap:
      case K::Drag:
        r = Press(step);
        break;
      case K::Wait:
        Frames(FramesFor(step.seconds));
        r = {{"ok", true}, {"found", engine_->SceneName()}};
        break;
      case K::Autoplay: {
        if (engine_->SceneName() != scenes::kPlayArea) {
          r = {{"ok", false},
               {"found", engine_->SceneName()},
               {"error", "autoplay needs the play area"}};
          break;
        }
        AutoplayResult turn = AutoplayTurn(*engine_, kAutoplayFrames, setup_.dt,
                                           [this](int64_t) { elapsedSeconds_ += setup_.dt; });
        r = {{"ok", turn.finished}, {"found", turn.report}};
        if (!turn.finished) r["error"] = "the turn did not finish";
        break;
      }
      case K::Scene: {
        bool ok = engine_->SceneName() == step.name;
        r = {{"ok", ok}, {"found", engine_->SceneName()}};
        if (!ok) r["error"] = "the active scene is '" + engine_->SceneName() + "'";
        break;
      }
      case K::Pref:
        r = Pref(step);
        break;
      case K::Screenshot:
        r = Screenshot(step);
        break;
      case K::Back:
        engine_->PostBackKey();
        Frame();
        r = {{"ok", true}, {"found", {{"quit", engine_->QuitRequested()}}}};
        break;
      case K::Restart: {
        bool ok = Restart();
        r = {{"ok", ok}, {"found", engine_->SceneName()}};
        if (!ok) r["error"] = "the game could not start again";
        break;
      }
    }
  }
  // Read by people too: the step first, then what came of it.
  nlohmann::ordered_json line = {{"line", step.line}, {"step", step.text}};
  for (const char* key : {"ok", "found", "error"})
    if (r.contains(key)) line[key] = r[key];
  line["saved"] = !lostAtRestart_ && engine_->Prefs().Owed() == 0;
  return line;
}

bool ScriptRunner::RunAll(const std::vector<ScriptStep>& steps,
                          const std::function<void(const nlohmann::ordered_json&)>& report) {
  bool all = true;
  for (const ScriptStep& step : steps) {
    nlohmann::ordered_json r = Run(step);
    all = all && r["ok"].get<bool>();
    if (report) report(r);
  }
  if (!Saved()) {
    fl::Log::Error("script: what the session wrote is not all saved in " + engine_->Prefs().Path());
    return false;
  }
  return all;
}
