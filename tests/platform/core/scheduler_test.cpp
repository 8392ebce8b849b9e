// Delayed calls by name and timed sequences, against the real frame loop at 60 fps.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/AsyncTask.h"
#include "platform/core/Engine.h"
#include "platform/documents/Describe.h"
#include "tests/support/TestWorld.h"

namespace {

// Records what ran and on which frame, as text such as "Explode@36", so a test can compare order
// and timing in one step.
class Timer : public fl::Component {
  FL_COMPONENT(Timer)
 public:
  std::vector<std::string> log;
  std::vector<int64_t> stepFrames;
  void Explode() { Mark("Explode"); }
  void Clear() { Mark("Clear"); }
  // Left out of the operations registered below, which the test of unknown operations relies on.
  void Unlisted() { Mark("Unlisted"); }
  void Again() {
    Mark("Again");
    Invoke("Again", 0.0f);  // re-arming itself with no delay must not spin within a frame
  }
  void Mark(const std::string& what) {
    log.push_back(what + "@" + std::to_string(GetEngine().GetTime().frameCount));
  }
  // The task is taken by value, so the coroutine keeps its own copy while it is suspended and the
  // caller's variable need not live on.
  fl::Sequence AwaitTask(fl::AsyncTask<int> task) {
    co_await fl::WaitFor(task);
    log.push_back("task " + std::to_string(task.Result()) + "@" +
                  std::to_string(GetEngine().GetTime().frameCount));
  }
  // The wait comes before the record, so the first entry is the frame on which the first wait
  // ended, not the frame the sequence was started on.
  fl::Sequence Count(int steps, float wait) {
    for (int i = 0; i < steps; ++i) {
      co_await fl::WaitSeconds(wait);
      stepFrames.push_back(GetEngine().GetTime().frameCount);
    }
  }
};

FL_COMPONENT_TYPE(Timer) {
  type.Op("Explode", &Timer::Explode).Op("Clear", &Timer::Clear).Op("Again", &Timer::Again);
}

// A kind that takes its operations from a base class, as crackers do.
class Fuse : public Timer {
  FL_COMPONENT(Fuse)
};

// The inherited method is registered under a second name. Its log entry still reads "Explode",
// because that text is written in the method's body.
FL_COMPONENT_TYPE(Fuse) {
  type.Op("Burst", &Timer::Explode);
}

class Scheduling : public fltest::TestWorld {
 protected:
  void SetUp() override {
    TestWorld::SetUp();
    // Created before any frame has run, so a delay counts from frame 0 and the first Frames(1) is
    // frame 1.
    timer = engine->CreateObject("T")->AddComponent<Timer>();
  }
  Timer* timer = nullptr;
};

TEST_F(Scheduling, DelayedCallRunsOnTheFirstFrameItIsDue) {
  struct Case {
    float delay;
    int64_t frame;  // at 60 fps, scheduled before frame 1
  };
  // A delay is rounded up to whole frames: 0.6 s is 36 frames, while 0.02 s is 1.2 frames and so
  // runs on frame 2. Zero delay still waits for the next frame instead of running inside Invoke.
  for (Case c : {Case{0.0f, 1}, Case{0.6f, 36}, Case{1.5f, 90}, Case{0.001f, 1}, Case{0.02f, 2}}) {
    // A new engine starts its frame count again for each row; the timer must be fetched anew
    // because the old one belonged to the engine just replaced.
    MakeEngine();
    timer = engine->CreateObject("T")->AddComponent<Timer>();
    timer->Invoke("Explode", c.delay);
    Frames(100);
    EXPECT_EQ(timer->log, std::vector<std::string>{"Explode@" + std::to_string(c.frame)})
        << "delay " << c.delay;
  }
}

TEST_F(Scheduling, CallsDueTogetherRunInSchedulingOrderAndCancelByName) {
  timer->Invoke("Clear", 0.5f);
  timer->Invoke("Explode", 0.5f);
  timer->Invoke("Explode", 0.2f);
  timer->Invoke("Clear", 0.1f);
  EXPECT_TRUE(timer->IsInvoking("Clear"));
  // Cancelling by name drops both pending calls, the one at 0.5 s and the one at 0.1 s. The Clear
  // scheduled next therefore stands behind the Explode also due on frame 30.
  timer->CancelInvoke("Clear");
  EXPECT_FALSE(timer->IsInvoking("Clear"));
  timer->Invoke("Clear", 0.5f);
  Frames(40);
  EXPECT_EQ(timer->log, (std::vector<std::string>{"Explode@12", "Explode@30", "Clear@30"}));
}

TEST_F(Scheduling, UnknownOperationIsALoudErrorAndSchedulesNothing) {
  fltest::LogCapture logs;
  timer->Invoke("Explod", 0.1f);
  EXPECT_TRUE(logs.Has(fl::LogLevel::Error, "Timer has no operation of that name"));
  // The lookup by method pointer fails separately from the lookup by name and has its own message.
  timer->Invoke(&Timer::Unlisted, 0.1f);
  EXPECT_TRUE(
      logs.Has(fl::LogLevel::Error, "Invoke: T: Timer registers no operation for that method"));
  EXPECT_FALSE(timer->IsInvoking(&Timer::Unlisted));
  EXPECT_EQ(engine->GetScheduler().PendingCalls(), 0u);
}

TEST_F(Scheduling, CallsFromCodeNameTheMethodAndAreTheCallsOfItsOperationName) {
  timer->Invoke(&Timer::Explode, 0.2f);
  EXPECT_TRUE(timer->IsInvoking("Explode"));
  timer->Invoke("Clear", 0.1f);
  EXPECT_TRUE(timer->IsInvoking(&Timer::Clear));
  timer->CancelInvoke(&Timer::Clear);
  EXPECT_FALSE(timer->IsInvoking("Clear"));
  // A method of a base class runs as the operation the kind registered it under.
  Fuse* fuse = engine->CreateObject("F")->AddComponent<Fuse>();
  // &Fuse::Explode has the type of a pointer to a Timer member, since the method is declared
  // there; the lookup still has to find the name that Fuse gave it.
  fuse->Invoke(&Fuse::Explode, 0.2f);
  EXPECT_TRUE(fuse->IsInvoking("Burst"));
  Frames(20);
  EXPECT_EQ(timer->log, std::vector<std::string>{"Explode@12"});
  EXPECT_EQ(fuse->log, std::vector<std::string>{"Explode@12"});
}

TEST_F(Scheduling, SelfReschedulingCallRunsOncePerFrame) {
  timer->Invoke("Again", 0.0f);
  Frames(3);
  EXPECT_EQ(timer->log, (std::vector<std::string>{"Again@1", "Again@2", "Again@3"}));
}

// Game time stands still for 120 frames, then delays run their full length: 0.1 s is 6 frames,
// giving 126, and waits of 0.05 s are 3 frames each, giving 123, 126 and 129.
TEST_F(Scheduling, TimeScaleZeroFreezesCallsAndSequences) {
  timer->Invoke("Explode", 0.1f);
  timer->StartSequence(timer->Count(3, 0.05f));
  engine->SetTimeScale(0.0f);
  Frames(120);
  EXPECT_TRUE(timer->log.empty());
  EXPECT_TRUE(timer->stepFrames.empty());
  engine->SetTimeScale(1.0f);
  Frames(10);
  EXPECT_EQ(timer->log, std::vector<std::string>{"Explode@126"});
  EXPECT_EQ(timer->stepFrames, (std::vector<int64_t>{123, 126, 129}));
}

// A wait of 0.005 s is 0.3 of a frame, so three steps would fit in one frame; the sequence still
// resumes once per frame, and 25 steps take frames 1 to 25.
TEST_F(Scheduling, ShortWaitsAdvanceASequenceAtMostOneStepPerFrame) {
  timer->StartSequence(timer->Count(25, 0.005f));
  Frames(30);
  ASSERT_EQ(timer->stepFrames.size(), 25u);
  for (size_t i = 0; i < 25; ++i) EXPECT_EQ(timer->stepFrames[i], static_cast<int64_t>(i + 1));
}

TEST_F(Scheduling, SequenceWaitsForAWorkerTaskWhoseResultArrivesOnTheMainThread) {
  std::atomic<bool> release{false};
  // The worker spins until it is released, so the five frames below are certain to find the task
  // unfinished.
  fl::AsyncTask<int> task = fl::RunAsync<int>(engine->MainQueue(), [&] {
    while (!release) std::this_thread::yield();
    return 42;
  });
  timer->StartSequence(timer->AwaitTask(task));
  Frames(5);
  EXPECT_TRUE(timer->log.empty());
  release = true;
  // The completion reaches the main thread at a frame's start; the sequence resumes in it.
  for (int i = 0; i < 600 && timer->log.empty(); ++i) {
    // The sleep gives the worker thread real time to finish, since simulated frames may pass
    // faster than it is scheduled. The loop is bounded so that a lost completion fails the test
    // instead of hanging it.
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(timer->log.size(), 1u);
  // Only the first eight characters, "task 42@", are compared: the frame after them depends on
  // thread timing.
  EXPECT_EQ(timer->log[0].substr(0, 8), "task 42@");
}

TEST_F(Scheduling, RemovingTheComponentEndsItsCallsAndSequences) {
  timer->Invoke("Explode", 0.1f);
  // Explode is due on frame 6 and the sequence needs 100 frames, so both are still pending when
  // the component is destroyed after frame 3.
  timer->StartSequence(timer->Count(100, 0.005f));
  Frames(3);
  // Taken before the removal, because the raw pointer cannot be used to ask whether its target
  // still exists.
  fl::Ref<Timer> watch(timer);
  engine->Destroy(timer);
  Frames(20);
  EXPECT_FALSE(watch);
  EXPECT_EQ(engine->GetScheduler().PendingCalls(), 0u);
  EXPECT_EQ(engine->GetScheduler().RunningSequences(), 0u);
}

TEST_F(Scheduling, DelayedRemovalWaitsInGameTime) {
  fl::Object* banner = engine->CreateObject("Banner");
  fl::Ref<fl::Object> watch(banner);
  // 2 s is 120 frames: the object is still there after 119 and gone after one more.
  engine->Destroy(banner, 2.0f);
  Frames(119);
  EXPECT_TRUE(watch);
  Frames(1);
  EXPECT_FALSE(watch);
}

}  // namespace
