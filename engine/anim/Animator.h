#pragma once
// Animator: runs an AnimatorController on its object, writing the clips' curves into the
// properties of the object and its children. Game code drives it through named parameters
// (SetBool, SetInteger, SetFloat, SetTrigger; by name, or by an AnimatorParameterId kept by
// code that sets one every frame); the animators of a scene are evaluated together
// by the AnimatorSystem after LateUpdate, before drawing.
//
// - Bindings (which component and property each curve writes) are resolved when the animator
//   first runs, when Rebind() is called and when its clips change; never per frame by name.
// - Every property a clip of the controller animates is written each frame it changes: from
//   the playing state where that state animates it, from its rest value (what it was when first
//   bound) where not, so leaving an attack puts the body back.
// - A disabled animator writes nothing: the pose stays where it was. Deactivating its object
//   restarts the machine at the default state when it comes back (parameters are kept).
// - Parameters unknown to the controller are ignored, with one warning per name.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/AnimatorOverrideController.h"
#include "engine/anim/AssetRefField.h"
#include "engine/core/Component.h"

namespace engine {

/// A parameter's name, hashed once, for code that sets a parameter every frame: keep one and
/// pass it instead of the name. It remembers where it found the parameter last, so a unit's
/// "State" costs no search; it works on any animator, whatever its controller.
class AnimatorParameterId {
 public:
  AnimatorParameterId() = default;
  explicit AnimatorParameterId(std::string name) : name_(std::move(name)), hash_(AnimatorController::Hash(name_)) {}
  const std::string& name() const { return name_; }

 private:
  friend class Animator;
  std::string name_;
  uint32_t hash_ = 0;
  mutable int index_ = -1;  ///< where the last controller asked had it; checked before each use
};

class Animator final : public Component {
  HW_COMPONENT(Animator, Component)
 public:
  static void DeclareFields(Fields<Animator>& f);
  ~Animator() override;

  AssetRef<AnimatorController> controller;  ///< the state machine; set at run time, it takes over at the next frame
  float speed = 1.0f;                       ///< multiplies time; 0 holds the pose (transitions may still fire)
  bool unscaledTime = false;                ///< runs on real time, through pauses of game time

  // ---- parameters -------------------------------------------------------------------------
  void SetBool(std::string_view name, bool value);
  /// A bool, or whether a trigger is set; false for an unknown name.
  bool GetBool(std::string_view name) const;
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  /// Sets a trigger; it stays set until a transition that tests it fires, or ResetTrigger.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  // The same, by a kept id: what units that set their state every frame use.
  void SetBool(const AnimatorParameterId& id, bool value);
  bool GetBool(const AnimatorParameterId& id) const;
  void SetInteger(const AnimatorParameterId& id, int value);
  int GetInteger(const AnimatorParameterId& id) const;
  void SetFloat(const AnimatorParameterId& id, float value);
  float GetFloat(const AnimatorParameterId& id) const;
  void SetTrigger(const AnimatorParameterId& id);
  void ResetTrigger(const AnimatorParameterId& id);

  // ---- controllers ------------------------------------------------------------------------
  /// Installs overrides (nullptr removes them). When they sit on the controller already
  /// running, the machine goes on where it is; on another controller, it starts over on that one.
  void SetOverrideController(std::shared_ptr<AnimatorOverrideController> overrides);
  const std::shared_ptr<AnimatorOverrideController>& overrideController() const { return overrides_; }
  /// The controller being run (the overrides' base when there are overrides), or nullptr.
  const AnimatorController* runtimeController() const;

  /// Puts every bound property back to its rest value, binds afresh (the hierarchy may have
  /// changed), resets the parameters and starts the default state from its beginning. The new
  /// pose is written by the next evaluation (Advance(0) for at once).
  void Rebind();
  /// Evaluates now, `seconds` (times `speed`) further on; runs even while disabled.
  void Advance(float seconds);

  // ---- where it is ------------------------------------------------------------------------
  /// Name of the state playing (the target of a cross-fade), or "" with no controller.
  const std::string& currentStateName() const;
  bool IsInState(std::string_view stateName) const { return currentStateName() == stateName; }
  float currentStateTime() const { return current_.time; }  ///< seconds, scaled by the state's speed
  /// Time in the state over its clip's length (1 = the end of the first pass).
  float normalizedTime() const;
  bool isInTransition() const { return fading_; }
  /// The clip the current state plays (after overrides), or nullptr.
  const AnimationClip* currentClip() const;
  /// How many properties the animator writes; for tests and the inspector.
  size_t boundPropertyCount() const { return slotCount_; }

  void OnEnable() override;
  void OnDisable() override;
  /// A copy of a live animator (a unit cloned at a gate) keeps the source's rest values:
  /// its own transforms arrive mid-animation and are no rest pose.
  void OnCopied(const Component& source, const CopyContext& map) override;

 private:
  friend class AnimatorSystem;
  friend class AnimatorOverrideController;

  // What a frame reads of the binding lives in one block per animator (see Bind): the state
  // table, the slots, the rest, pose and blend values, and the channels, in that order. A
  // frame's walk over thousands of animators is bound by memory, and one block is read in one
  // sweep where six lists lay apart.
  struct StateClip {
    uint32_t first = 0, count = 0;  ///< range in channels_
    float length = 0.0f;
    float speed = 1.0f;
    bool loop = false;
  };
  struct Channel {
    const AnimationCurve* curve = nullptr;
    int32_t segment = -1;  ///< the curve's segment last evaluated, where the next search starts
    uint16_t slot = 0;
    int8_t channel = -1;   ///< -1: every channel of the property
    uint8_t count = 1;     ///< channels of the property
  };
  struct Slot {
    Component* target = nullptr;  ///< checked against its SlotInfo's id before each write, unless own
    TransformProperty transform = TransformProperty::None;  ///< written directly when not None
    uint8_t mask = 0;             ///< channels some clip animates
    uint8_t count = 0;            ///< channels of the property
    bool written = false;
    bool own = false;             ///< the animator's own transform: it cannot go before the animator does
    float last[AnimatedProperties::kMaxChannels] = {};  ///< what was written last
  };
  /// What a write needs only for other components' properties and for targets that may die.
  struct SlotInfo {
    ObjectId targetId;
    const AnimatedProperty* property = nullptr;
  };
  struct alignas(64) Line {
    std::byte bytes[64];
  };
  struct Playhead {
    int state = -1;
    float time = 0.0f;
  };

  /// Called once per frame by the AnimatorSystem, which lends the memo its animators share.
  void Tick(float frameSeconds, EulerMemo* memo);
  /// Follows a changed controller field or overrides; false with no controller at all.
  bool Sync();
  bool SyncConst() const { return const_cast<Animator*>(this)->Sync(); }
  void InitParameters();
  void ResetMachine();
  void ClearBinding();
  void Bind();
  struct BindRoom {
    uint32_t channels = 0;  ///< bound so far
    uint32_t channelRoom = 0, slotRoom = 0;
  };
  static constexpr uint32_t kMaxSlots = 0xFFFF;  ///< a channel names its slot in 16 bits
  static constexpr uint32_t kNoSlot = ~0u;
  void BindCurve(const ClipCurve& curve, BindRoom& room);
  /// The slot of a property, made when there is room; kNoSlot when there is none.
  uint32_t SlotFor(Component& target, const AnimatedProperty& property, uint32_t room);
  void Step(float dt, EulerMemo* memo = nullptr);
  float Normalized(const Playhead& p) const;
  bool Passes(const AnimatorTransition& t, float before, float after) const;
  void StartTransition(const AnimatorTransition& t);
  void EvaluateInto(const Playhead& p, float* pose);
  void ComputePose();
  void WritePose(bool force, EulerMemo* memo = nullptr);
  /// Puts the rest values into the pose and writes it, leaving every bound property at rest.
  void WriteRest();
  float* pose() const { return rest_ + slotCount_ * AnimatedProperties::kMaxChannels; }
  float* blend() const { return rest_ + 2 * slotCount_ * AnimatedProperties::kMaxChannels; }
  /// The value of a parameter of the running controller, found by the hash of its name
  /// (starting at `hint` when it is given), or nullptr after a warning.
  AnimatorValue* Parameter(std::string_view name, uint32_t hash, int* hint, AnimatorParameterType type, const char* call);
  AnimatorValue* Parameter(std::string_view name, AnimatorParameterType type, const char* call) {
    return Parameter(name, AnimatorController::Hash(name), nullptr, type, call);
  }
  AnimatorValue* Parameter(const AnimatorParameterId& id, AnimatorParameterType type, const char* call) {
    return Parameter(id.name_, id.hash_, &id.index_, type, call);
  }
  template <class Name>
  const AnimatorValue* ParameterConst(const Name& name, AnimatorParameterType type, const char* call) const {
    return const_cast<Animator*>(this)->Parameter(name, type, call);
  }
  void WarnOnce(const ClipCurve& curve, const std::string& why) const;
  /// Sets a parameter's value; a new value may open a transition.
  template <class T>
  void Put(T& at, T value) {
    if (at != value) settled_ = false;
    at = value;
  }

  // What every frame reads comes first, together (the AnimatorSystem reads these lines ahead).
  std::shared_ptr<const AnimatorController> running_;
  /// overrides_'s controller, which an override controller keeps for life: read here every
  /// frame without reaching into the overrides.
  const AnimatorController* overridesBase_ = nullptr;
  StateClip* states_ = nullptr;  ///< per state of running_; these four point into block_
  Channel* channels_ = nullptr;
  Slot* slots_ = nullptr;
  float* rest_ = nullptr;        ///< per slot, kMaxChannels floats each; the pose and blend follow
  uint32_t slotCount_ = 0;
  Playhead current_, previous_;
  float fadeElapsed_ = 0.0f;
  float fadeDuration_ = 0.0f;
  bool fading_ = false;
  bool fadeFromSnapshot_ = false;  ///< a cross-fade cut into another: fade from the pose as it was
  bool bound_ = false;
  bool fresh_ = true;              ///< the next evaluation shows the state's first frame
  bool overridesChanged_ = false;  ///< overrides_ changed since last bound (they tell us)
  /// The last step found no transition to take, none of those it tried waits on time, and no
  /// parameter has changed since: the next step would find none either, and skips the search.
  bool settled_ = false;
  bool restartOnEnable_ = false;
  bool warnedNoController_ = false;
  int systemIndex_ = -1;           ///< position in the AnimatorSystem's list, -1 when not in it
  // Parameters live inside the animator when there are few (a unit has one), so setting one
  // from game code reads no other memory; a bigger controller's go into extraParams_.
  static constexpr uint32_t kInlineParams = 4;
  uint32_t paramCount_ = 0;
  AnimatorValue inlineParams_[kInlineParams];
  AnimatorValue* params() { return paramCount_ <= kInlineParams ? inlineParams_ : extraParams_.data(); }
  const AnimatorValue* params() const { return paramCount_ <= kInlineParams ? inlineParams_ : extraParams_.data(); }
  /// Where a frame's walk stops reading ahead.
  char hotEnd_ = 0;

  std::unique_ptr<Line[]> block_;
  std::vector<AnimatorValue> extraParams_;
  std::vector<std::shared_ptr<const AnimationClip>> stateClips_;  ///< per state: held so an override cannot free it mid-play
  std::vector<SlotInfo> slotInfo_;                               ///< per slot
  std::vector<float> snapshot_;                                  ///< per slot, as rest_
  std::shared_ptr<AnimatorOverrideController> overrides_;
  struct SeededRest {
    ObjectId target;
    const AnimatedProperty* property = nullptr;
    float rest[AnimatedProperties::kMaxChannels] = {};
  };
  std::vector<SeededRest> seededRest_;  ///< from the animator this one was copied from, used by the first Bind
};

}  // namespace engine
