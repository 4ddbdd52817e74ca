#pragma once
// The scene's scheduler of timed sequences. Game code starts and stops sequences through its
// components; only the scene calls the resume phases.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Sequence.h"

namespace engine {

class Component;
struct Time;

struct SequenceState {
  enum class Wait : uint8_t { None, NextFrame, ScaledTime, RealTime, EndOfFrame, Until, While, Child };

  Sequence::Handle handle;              ///< null once ended or stopped
  SequenceRunner* runner = nullptr;     ///< the scheduler that owns this state
  Component* owner = nullptr;           ///< valid while the sequence runs: owners stop theirs before they go
  uint64_t serial = 0;                  ///< what SequenceId holds
  std::string name;                     ///< set for delayed calls started with Invoke
  Wait wait = Wait::None;               ///< what the sequence waits for
  int64_t readyFrame = 0;               ///< earliest frame in which it may resume
  double readyTime = 0;                 ///< for timed waits: the scaled or unscaled time to reach
  std::function<bool()> condition;      ///< for WaitUntil / WaitWhile
  SequenceState* parent = nullptr;      ///< the sequence awaiting this one
  SequenceState* child = nullptr;       ///< the sequence this one awaits
  bool running = false;                 ///< inside resume(): must not be destroyed now
  bool stopped = false;                 ///< asked to stop; its frame goes as soon as it is not running
};

class SequenceRunner {
 public:
  explicit SequenceRunner(const Time& time) : time_(time) {}
  ~SequenceRunner();
  SequenceRunner(const SequenceRunner&) = delete;
  SequenceRunner& operator=(const SequenceRunner&) = delete;

  /// Starts `sequence` owned by `owner` and runs it up to its first wait.
  SequenceId Start(Component& owner, Sequence sequence, std::string name = {});
  void Stop(SequenceId id);
  void StopAll(Component& owner);
  /// Stops the delayed calls of `owner` with that name.
  void StopNamed(Component& owner, const std::string& name);
  bool IsRunning(SequenceId id) const;
  bool HasNamed(const Component& owner, const std::string& name) const;

  /// Resumes every sequence whose wait is over (all but end-of-frame waits).
  void ResumeFrame();
  /// Resumes the sequences waiting for the end of the frame.
  void ResumeEndOfFrame();
  size_t RunningCount() const;

  // Used by the awaitables in Sequence.h.
  void WaitNextFrame(SequenceState& s);
  void WaitScaled(SequenceState& s, float seconds);
  void WaitRealtime(SequenceState& s, float seconds);
  void WaitEndOfFrame(SequenceState& s);
  void WaitCondition(SequenceState& s, std::function<bool()> condition, bool untilTrue);
  /// Starts `child` for the parent's owner; returns false when it ended at once (do not suspend).
  bool StartChild(SequenceState& parent, Sequence::Handle child);

 private:
  SequenceState* Create(Component& owner, Sequence::Handle handle, std::string name);
  void Resume(SequenceState& s);
  void Finish(SequenceState& s);
  void MarkStopped(SequenceState& s);
  void DetachFromOwner(SequenceState& s);
  void Cleanup();
  bool IsReady(const SequenceState& s) const;

  /// The state of a live sequence with that serial, or none.
  SequenceState* Find(uint64_t serial) const;
  /// A state from the spares (or a new one), with every field as a new state has it.
  std::unique_ptr<SequenceState> TakeState();

  const Time& time_;
  std::vector<std::unique_ptr<SequenceState>> states_;  ///< in start order, so by rising serial
  std::vector<std::unique_ptr<SequenceState>> spare_;   ///< ended states, reused by the next starts
  uint64_t nextSerial_ = 1;
  bool needsCleanup_ = false;
  bool inEndOfFrame_ = false;
};

}  // namespace engine
