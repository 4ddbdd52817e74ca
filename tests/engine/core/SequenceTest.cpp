/*
 * Drives coroutine sequences through a test scene and checks in which frame and phase each one
 * resumes. The coroutines report through Runner::Mark, which stamps each step with the scene's
 * frame count, and Fixture owns the list the steps land in. A test starts a sequence, advances the
 * scene with Frames, then compares the list. Starting already runs the body up to its first wait,
 * so the steps before that wait carry the frame count of the start. Later tests cover stopping,
 * old ids, refused starts and delayed calls.
 */
#include <gtest/gtest.h>

#include "SpyComponent.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

/// Runs the sequences of a test and records in which frame and phase each step happened.
class Runner : public Component {
  HW_COMPONENT(Runner, Component)
 public:
  std::vector<std::string>* steps = nullptr;
  void Update() override {
    if (recordPhases) Mark("update");
  }
  void LateUpdate() override {
    if (recordPhases) Mark("late");
  }
  void Mark(const std::string& what) {
    // The count is 0 before the first frame and 1 during it, so "b@1" means the step ran in the
    // first frame. Without a list the mark is dropped.
    if (steps) steps->push_back(what + "@" + std::to_string(time().frameCount));
  }
  bool recordPhases = false;
};

Sequence NextFrameTwice(Runner& r) {
  r.Mark("a");
  co_await NextFrame();
  r.Mark("b");
  co_await NextFrame();
  r.Mark("c");
}

Sequence WaitSeconds(Runner& r, float seconds) {
  co_await WaitForSeconds(seconds);
  r.Mark("done");
}

Sequence WaitEnd(Runner& r) {
  co_await EndOfFrame();
  r.Mark("end");
  co_await EndOfFrame();
  r.Mark("end2");
}

// The coroutine holds a reference to the caller's variable and reads it again at each check, so
// the variable must outlive the wait.
Sequence WaitFlag(Runner& r, const bool& flag) {
  co_await WaitUntil([&flag] { return flag; });
  r.Mark("flag");
}

Sequence Child(Runner& r) {
  r.Mark("child-start");
  co_await NextFrame();
  r.Mark("child-end");
}

Sequence Parent(Runner& r) {
  r.Mark("parent-start");
  co_await Child(r);
  r.Mark("parent-after-child");
}

Sequence InstantChild(Runner& r) {
  r.Mark("instant");
  co_return;
}

Sequence ParentOfInstant(Runner& r) {
  co_await InstantChild(r);
  r.Mark("parent-went-on");
}

// Counts one tick inside StartSequence and one more for each frame it is resumed in: a start
// followed by two frames gives 3. The counter belongs to the caller and must live as long as the
// sequence can still be resumed.
Sequence Forever(Runner& r, int& ticks) {
  for (;;) {
    ++ticks;
    co_await NextFrame();
    (void)r;
  }
}

struct Fixture {
  // Declared before the scene, so it is destroyed after it and the pointer held by the runner
  // stays valid while the scene is torn down. The scene in turn must precede runner, whose
  // initializer creates an object in it.
  std::vector<std::string> steps;
  SceneFixture f;
  Runner& runner;
  Fixture() : runner(f.scene.CreateObject("runner").AddComponent<Runner>()) { runner.steps = &steps; }
};

}  // namespace

TEST(Sequence, RunsSynchronouslyUpToItsFirstWaitThenOncePerFrameAfterUpdate) {
  Fixture x;
  x.runner.StartSequence(NextFrameTwice(x.runner));
  EXPECT_EQ(x.steps, (std::vector<std::string>{"a@0"}));
  x.runner.recordPhases = true;
  x.f.Frames(2);
  EXPECT_EQ(x.steps, (std::vector<std::string>{"a@0", "update@1", "b@1", "late@1", "update@2", "c@2", "late@2"}));
}

TEST(Sequence, NextFrameStartedDuringAFrameResumesInTheFollowingOne) {
  Fixture x;
  x.f.Frames(1);
  x.runner.StartSequence(NextFrameTwice(x.runner));  // between frames, as if from Update of frame 0
  x.f.Frames(1);
  EXPECT_EQ(x.steps, (std::vector<std::string>{"a@1", "b@2"}));
}

struct WaitCase {
  float seconds;
  float timeScale;
  int framesUntilDone;  // at 0.02 s per frame
};

class WaitForSecondsTable : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitForSecondsTable, ResumesInTheFirstFrameAtOrPastTheTime) {
  const WaitCase c = GetParam();
  Fixture x;
  x.f.scene.time().timeScale = c.timeScale;
  x.runner.StartSequence(WaitSeconds(x.runner, c.seconds));
  // Stops at the first recorded step. The cap of 200 frames is 4 s at 0.02 s each, well past the
  // longest finite case of 50 frames, and it is what ends the paused case.
  for (int frame = 0; frame < 200 && x.steps.empty(); ++frame) x.f.Frames(1);
  // A negative count marks a wait that must not end within the cap.
  if (c.framesUntilDone < 0) {
    EXPECT_TRUE(x.steps.empty());
    return;
  }
  ASSERT_EQ(x.steps.size(), 1u);
  EXPECT_EQ(x.steps[0], "done@" + std::to_string(c.framesUntilDone));
}

// For 0.105 s, five frames reach only 0.10 and the sixth reaches 0.12, hence 6. At half speed a
// frame adds 0.01 s of game time, so 0.1 s takes ten frames.
INSTANTIATE_TEST_SUITE_P(Cases, WaitForSecondsTable,
                         ::testing::Values(WaitCase{0.0f, 1.0f, 1},   // never before the next frame
                                           WaitCase{0.02f, 1.0f, 1},  //
                                           WaitCase{0.1f, 1.0f, 5},   // five inexact 0.02s make 0.1
                                           WaitCase{0.105f, 1.0f, 6},  //
                                           WaitCase{1.0f, 1.0f, 50},   //
                                           WaitCase{0.1f, 0.5f, 10},   // game time runs at half speed
                                           WaitCase{0.1f, 0.0f, -1}));  // paused: never

TEST(Sequence, EndOfFrameResumesAfterLateUpdateOfTheSameFrame) {
  Fixture x;
  x.runner.recordPhases = true;
  x.runner.StartSequence(WaitEnd(x.runner));
  x.f.Frames(2);
  // The second wait begins in the end phase of frame 1 and must last until that of frame 2, not
  // resume at once in the same phase.
  EXPECT_EQ(x.steps, (std::vector<std::string>{"update@1", "late@1", "end@1", "update@2", "late@2", "end2@2"}));
}

TEST(Sequence, WaitUntilChecksFromTheNextFrame) {
  Fixture x;
  bool flag = true;
  x.runner.StartSequence(WaitFlag(x.runner, flag));
  EXPECT_TRUE(x.steps.empty()) << "not checked at the moment of waiting";
  // Lowered again before any frame has run, so the checks in frames 1 to 3 see false. Raised after
  // that, it lets the sequence through in frame 4.
  flag = false;
  x.f.Frames(3);
  EXPECT_TRUE(x.steps.empty());
  flag = true;
  x.f.Frames(1);
  EXPECT_EQ(x.steps, (std::vector<std::string>{"flag@4"}));
}

TEST(Sequence, AwaitingAnotherSequenceResumesWhenItEnds) {
  Fixture x;
  x.runner.StartSequence(Parent(x.runner));
  EXPECT_EQ(x.steps, (std::vector<std::string>{"parent-start@0", "child-start@0"}));
  x.f.Frames(1);
  EXPECT_EQ(x.steps.back(), "parent-after-child@1") << "the parent goes on in the frame its child ends";
  x.steps.clear();
  // The child ends without waiting, so the parent passes its co_await within this same
  // StartSequence call; both steps carry frame 1 with no further frame run.
  x.runner.StartSequence(ParentOfInstant(x.runner));
  EXPECT_EQ(x.steps, (std::vector<std::string>{"instant@1", "parent-went-on@1"}));
}

TEST(Sequence, StopsOnStopAllDeactivationAndDestructionButNotOnDisable) {
  struct Case {
    const char* what;
    std::function<void(Runner&, Scene&)> act;
    bool keepsRunning;
  };
  const std::vector<Case> cases = {
      {"StopAllSequences", [](Runner& r, Scene&) { r.StopAllSequences(); }, false},
      {"deactivate", [](Runner& r, Scene&) { r.gameObject().SetActive(false); }, false},
      {"deactivate parent",
       [](Runner& r, Scene& s) { r.transform().SetParent(&s.CreateObject("p").transform()); r.transform().parent()->gameObject().SetActive(false); },
       false},
      {"destroy", [](Runner& r, Scene& s) { s.Destroy(r.gameObject()); }, false},
      {"disable component", [](Runner& r, Scene&) { r.SetEnabled(false); }, true},
  };
  for (const Case& c : cases) {
    Fixture x;
    int ticks = 0;
    x.runner.StartSequence(Forever(x.runner, ticks));
    x.f.Frames(2);
    c.act(x.runner, x.f.scene);
    x.f.Frames(1);  // a destroyed owner's sequences run until the end of that frame
    // Taken one frame after the act, so a last tick in the frame of a destruction is not mistaken
    // for a sequence that keeps running.
    const int before = ticks;
    x.f.Frames(3);
    EXPECT_EQ(ticks > before, c.keepsRunning) << c.what;
    if (!c.keepsRunning) {
      EXPECT_EQ(x.f.scene.sequences().RunningCount(), 0u) << c.what;
    }
  }
}

TEST(Sequence, StoppingOneByIdLeavesTheOthers) {
  Fixture x;
  int a = 0, b = 0;
  SequenceId first = x.runner.StartSequence(Forever(x.runner, a));
  x.runner.StartSequence(Forever(x.runner, b));
  EXPECT_TRUE(x.runner.IsSequenceRunning(first));
  x.runner.StopSequence(first);
  x.f.Frames(2);
  EXPECT_FALSE(x.runner.IsSequenceRunning(first));
  // The first sequence got only the tick of its start, while the second added two frames to its
  // own.
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
}

TEST(Sequence, AnEndedSequencesIdStaysEndedWhenItsPlaceGoesToANewOne) {
  // Ended sequences leave their bookkeeping to the next ones started: an old id must not come
  // to name, or stop, whichever sequence took its place.
  Fixture x;
  const SequenceId done = x.runner.StartSequence(NextFrameTwice(x.runner));
  // The sequence ends in frame 2, so after three frames its id is surely that of an ended one.
  x.f.Frames(3);
  ASSERT_FALSE(x.runner.IsSequenceRunning(done));
  int ticks = 0;
  const SequenceId next = x.runner.StartSequence(Forever(x.runner, ticks));
  EXPECT_FALSE(x.runner.IsSequenceRunning(done));
  x.runner.StopSequence(done);
  x.f.Frames(2);
  EXPECT_TRUE(x.runner.IsSequenceRunning(next)) << "stopping the old id leaves the new sequence";
  EXPECT_EQ(ticks, 3);
  EXPECT_NE(done, next);
}

TEST(Sequence, CannotStartOnAnInactiveObject) {
  Fixture x;
  x.runner.gameObject().SetActive(false);
  LogCapture capture;
  int ticks = 0;
  EXPECT_TRUE(x.runner.StartSequence(Forever(x.runner, ticks)).IsNull());
  // Forever is called to build the argument even though the start is refused; zero ticks show that
  // creating a sequence runs none of its body.
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(capture.Count("could not be started", LogLevel::Warning), 1);
}

TEST(Invoke, CallsOnceAfterTheDelayAndCanBeCancelled) {
  Fixture x;
  int calls = 0;
  x.runner.Invoke("Banner", [&] { ++calls; }, 0.1f);
  EXPECT_TRUE(x.runner.IsInvoking("Banner"));
  // A delay of 0.1 s is five frames of 0.02 s: four must not fire the call, and the fifth must.
  x.f.Frames(4);
  EXPECT_EQ(calls, 0);
  x.f.Frames(1);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(x.runner.IsInvoking("Banner"));
  x.runner.Invoke("Banner", [&] { ++calls; }, 0.1f);
  x.runner.Invoke("Other", [&] { calls += 10; }, 0.1f);
  x.runner.CancelInvoke("Banner");
  x.f.Frames(10);
  // One from the first Banner and ten from Other; the cancelled Banner would have made it 12.
  EXPECT_EQ(calls, 11);
}

HW_REGISTER_COMPONENT(Runner);
