/*
 * Plays a state machine of animation clips and writes the result into component properties. Tick
 * and Advance both follow one path: Sync settles which controller runs, Bind resolves curves to
 * slots when needed, and Step moves the playheads, tries transitions, computes the pose and writes
 * the slots that changed. Rest, pose and blend values lie side by side, indexed by slot, so the
 * three can be copied and mixed as flat arrays. Parameter calls also go through Sync, so a newly
 * assigned controller can take over there, before the next evaluation. Rest values must be written
 * back before a binding is cleared, because the next binding reads them from the live properties.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "engine/anim/AnimatorSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine {

HW_REGISTER_COMPONENT(Animator);

void Animator::DeclareFields(Fields<Animator>& f) {
  f.Add("controller", &Animator::controller);
  f.Add("speed", &Animator::speed);
  f.Add("unscaledTime", &Animator::unscaledTime);
}

namespace {
// Each slot takes this many floats whatever its property's channel count, so slot i's values start
// at i * kStride in the rest, pose, blend and snapshot arrays.
constexpr int kStride = AnimatedProperties::kMaxChannels;
// currentStateName returns a reference, so the empty name needs storage that outlasts the call.
const std::string kNoName;

// One bit per channel, from the lowest up: a count of 3 gives (1 << 3) - 1 = 7, and 8 gives 255,
// the most a uint8_t mask can hold.
uint8_t FullMask(int count) { return static_cast<uint8_t>((1u << count) - 1u); }
}  // namespace

// ---- lifecycle ----------------------------------------------------------------------------------

Animator::~Animator() {
  // The override controller lists its animators by raw pointer, so this one must leave the list
  // before it is gone.
  if (overrides_) std::erase(overrides_->users_, this);
}

void Animator::OnEnable() {
  if (restartOnEnable_) {
    restartOnEnable_ = false;
    // Playheads and fades go back to the default state; parameter values are not touched here. An
    // animator with no running controller has nothing to reset, as Sync will do it on taking one
    // up.
    if (running_) ResetMachine();
    fresh_ = true;
  }
  scene().System<AnimatorSystem>().Add(*this);
}

void Animator::OnDisable() {
  // The scene or its system may already be absent, and then there is no list to leave.
  if (Scene* s = sceneOrNull())
    if (AnimatorSystem* system = s->FindSystem<AnimatorSystem>()) system->Remove(*this);
  // A deactivated object comes back at its entry animation, as a reopened screen should.
  if (!gameObject().activeInHierarchy()) restartOnEnable_ = true;
}

// Stores the source's rest values under the ids of the copied objects. Nothing is bound yet:
// SlotFor prefers these values to the live ones when the first Bind makes the matching slots.
void Animator::OnCopied(const Component& source, const CopyContext& map) {
  const auto& from = static_cast<const Animator&>(source);
  seededRest_.clear();
  auto seed = [&](Object* target, const AnimatedProperty* property, const float* rest) {
    Object* copy = map.Map(target);
    if (!copy || copy == target) return;  // only what lies inside the copied tree
    SeededRest s;
    s.target = copy->id();
    s.property = property;
    std::copy(rest, rest + kStride, s.rest);
    seededRest_.push_back(s);
  };
  for (uint32_t i = 0; i < from.slotCount_; ++i) {
    const Slot& slot = from.slots_[i];
    const SlotInfo& info = from.slotInfo_[i];
    // The slot's raw pointer may have outlived its object, so it is compared with what the id
    // resolves to before it is used.
    if (Object::Resolve(info.targetId) == slot.target) seed(slot.target, info.property, &from.rest_[i * kStride]);
  }
  for (const SeededRest& s : from.seededRest_)  // a copy of a copy that has not run yet
    if (Object* target = Object::Resolve(s.target)) seed(target, s.property, s.rest);
}

// ---- controllers --------------------------------------------------------------------------------

const AnimatorController* Animator::runtimeController() const {
  // Overrides with a base controller win over the controller field; overrides without one fall
  // through to it.
  if (overridesBase_) return overridesBase_;
  return controller.get();
}

// Compares the wanted controller with the running one by address. On a change it restores the old
// properties, then drops the binding and resets parameters and playheads, but leaves Bind to the
// caller, so a parameter can be set on a new controller before anything is bound.
bool Animator::Sync() {
  const AnimatorController* wanted = runtimeController();
  if (wanted != running_.get()) {
    // This needs the old slots and rest values, so it has to run before ClearBinding. The next
    // Bind would otherwise read a mid-clip pose as the rest pose.
    if (bound_) WriteRest();  // leave the old machine's properties at rest, not frozen mid-clip
    if (overrides_ && overrides_->runtimeController()) running_ = overrides_->runtimeController();
    else running_ = controller.shared();
    ClearBinding();
    fresh_ = true;
    InitParameters();
    ResetMachine();
  }
  if (!running_) return false;
  // The same controller runs on with different clips, so the channels are rebuilt while the state
  // and parameters stay.
  if (bound_ && overridesChanged_) Bind();
  return true;
}

void Animator::SetOverrideController(std::shared_ptr<AnimatorOverrideController> overrides) {
  // Leaves the old overrides' list while overrides_ still points to them; after the move they
  // could no longer be reached.
  if (overrides_) std::erase(overrides_->users_, this);
  overrides_ = std::move(overrides);
  overridesBase_ = overrides_ ? overrides_->runtimeController().get() : nullptr;
  if (overrides_) overrides_->users_.push_back(this);
  overridesChanged_ = overrides_ != nullptr;
  // When the base is another controller, nothing is bound here: the next Sync sees the difference
  // and starts over. An unbound animator picks up the new clips in its first Bind.
  if (bound_ && runtimeController() == running_.get()) Bind();  // same machine: only clips change
}

void Animator::InitParameters() {
  extraParams_.clear();
  paramCount_ = 0;
  settled_ = false;
  if (!running_) return;
  // params() picks its storage by paramCount_, so the count and the resize come before the first
  // call: 4 parameters stay inline, 5 go to extraParams_.
  paramCount_ = static_cast<uint32_t>(running_->parameters.size());
  if (paramCount_ > kInlineParams) extraParams_.resize(paramCount_);
  AnimatorValue* values = params();
  for (uint32_t i = 0; i < paramCount_; ++i) {
    const AnimatorParameter& p = running_->parameters[i];
    values[i] = p.defaultValue;
    // A trigger starts unset whatever default the controller gives it, so it cannot fire a
    // transition on the first step.
    if (p.type == AnimatorParameterType::Trigger) values[i].b = false;
  }
}

void Animator::ResetMachine() {
  // State -1 means nothing to play; Step returns at once on it.
  current_ = {running_ ? running_->defaultState : -1, 0.0f};
  previous_ = {};
  fading_ = false;
  fadeFromSnapshot_ = false;
  fadeElapsed_ = fadeDuration_ = 0.0f;
  settled_ = false;
}

void Animator::WriteRest() {
  std::copy(rest_, rest_ + slotCount_ * kStride, pose());
  // Forced, because the usual test compares with the value last written and would skip a property
  // that other code has changed since.
  WritePose(true);
}

// The four raw pointers lead into block_, so they are cleared with it. Callers that want the
// properties back at rest must call WriteRest first.
void Animator::ClearBinding() {
  block_.reset();
  states_ = nullptr;
  channels_ = nullptr;
  slots_ = nullptr;
  rest_ = nullptr;
  slotCount_ = 0;
  stateClips_.clear();
  slotInfo_.clear();
  snapshot_.clear();
  bound_ = false;
}

void Animator::Rebind() {
  if (!Sync()) return;
  // Binding afresh reads the rest pose from the live properties, so these must hold their rest
  // values again by then.
  if (bound_) WriteRest();
  ClearBinding();
  InitParameters();
  ResetMachine();
  fresh_ = true;
}

// ---- binding ------------------------------------------------------------------------------------

void Animator::WarnOnce(const ClipCurve& curve, const std::string& why) const {
  if (curve.warned) return;
  // The flag sits on the curve, so animators that share a clip give one warning between them, not
  // one each.
  curve.warned = true;
  Log::Warning("Animator on '" + name() + "': " + why);
}

// Finds the slot by component and property address, so curves for different channels, or from
// different states, share one slot. slots_ and slotInfo_ grow together here and must keep the same
// index for a property.
uint32_t Animator::SlotFor(Component& target, const AnimatedProperty& property, uint32_t room) {
  for (uint32_t i = 0; i < slotCount_; ++i)
    if (slots_[i].target == &target && slotInfo_[i].property == &property) return i;
  if (slotCount_ >= room) return kNoSlot;  // (Bind counted room for every property its clips name)
  const uint32_t index = slotCount_++;
  Slot& s = *new (&slots_[index]) Slot();
  s.target = &target;
  s.transform = property.transform;
  s.own = &target == &transform();
  s.count = static_cast<uint8_t>(property.channelCount());
  SlotInfo info;
  info.targetId = target.id();
  info.property = &property;
  slotInfo_.push_back(info);
  // During Bind the rest area may grow over the place where pose() would point with the current
  // slotCount_, so the pose is not touched until all curves are bound.
  float* rest = rest_ + index * kStride;  // the rest pose is read from here each frame
  std::fill(rest, rest + kStride, 0.0f);
  property.get(target, rest);
  // Comes after the live reading so that values handed over by a copied animator replace it; the
  // copy's own properties may have been caught mid-clip.
  for (const SeededRest& seed : seededRest_)
    if (seed.target == info.targetId && seed.property == &property) std::copy(seed.rest, seed.rest + kStride, rest);
  for (int ch = s.count; ch < kStride; ++ch) rest[ch] = 0.0f;
  return index;
}

void Animator::BindCurve(const ClipCurve& curve, BindRoom& room) {
  Transform* at = curve.path.empty() ? &transform() : transform().Find(curve.path);
  if (!at) {
    WarnOnce(curve, "no object '" + curve.path + "' below it for '" + curve.property + "'");
    return;
  }
  Component* target = nullptr;
  const AnimatedProperty* property = nullptr;
  int channel = -1;
  // Components are tried in their order on the object, and the first with a matching property
  // takes the curve.
  for (const auto& c : at->gameObject().components()) {
    property = AnimatedProperties::Match(*c, curve.name, channel);
    if (property) {
      target = c.get();
      break;
    }
  }
  if (!target) {
    WarnOnce(curve, "'" + (curve.path.empty() ? name() : curve.path) + "' has no component with '" + curve.property + "'");
    return;
  }
  if (room.channels >= room.channelRoom) return;
  const uint32_t slot = SlotFor(*target, *property, room.slotRoom);
  if (slot == kNoSlot) {
    WarnOnce(curve, "more than " + std::to_string(room.slotRoom) + " properties to animate; '" + curve.property + "' left out");
    return;
  }
  Slot& s = slots_[slot];
  // The mask gathers the channels of all states' clips: a curve for channel 2 adds 4, and one for
  // the whole of a three-channel property adds 7. Channels left out of it are not overwritten in
  // WritePose.
  s.mask |= channel < 0 ? FullMask(s.count) : static_cast<uint8_t>(1u << channel);
  Channel& ch = *new (&channels_[room.channels++]) Channel();
  // Points into the clip, which stateClips_ keeps alive for as long as the channel is in use.
  ch.curve = &curve.curve;
  ch.slot = static_cast<uint16_t>(slot);
  ch.channel = static_cast<int8_t>(channel);
  ch.count = s.count;
}

// Builds the block in three passes: count the room, lay out and carry over the old slots, then
// bind state by state. It also serves a change of clips on a running machine, so existing slots
// keep their index, rest value and pose.
void Animator::Bind() {
  const AnimatorController& c = *running_;
  const bool rebinding = bound_;
  // Noted before stateClips_ is overwritten, to tell at the end whether the current state's clip
  // was exchanged.
  const AnimationClip* playing = rebinding && current_.state >= 0 ? stateClips_[current_.state].get() : nullptr;
  const uint32_t oldSlots = slotCount_;
  auto clipOf = [&](size_t state) -> const std::shared_ptr<const AnimationClip>& { return overrides_ ? overrides_->ClipFor(c.states[state]) : c.states[state].clip; };
  // Room for what the clips bind: a channel per curve, and a slot per property named on an
  // object (an upper bound: two names may reach one property).
  size_t curves = 0, properties = 0;
  for (size_t i = 0; i < c.states.size(); ++i)
    if (const AnimationClip* clip = clipOf(i).get())
      for (const ClipCurve& curve : clip->curves) {
        ++curves;
        bool seen = false;
        for (size_t j = 0; j <= i && !seen; ++j) {
          const AnimationClip* other = clipOf(j).get();
          if (!other) continue;
          for (const ClipCurve& before : other->curves) {
            // Counts a curve as seen only if an earlier one names the same property. A clip used
            // by two states stops at the curve itself and is counted again, which merely leaves
            // spare room.
            if (&before == &curve) break;
            if (before.path == curve.path && before.name.property == curve.name.property &&
                before.name.typeName == curve.name.typeName) {
              seen = true;
              break;
            }
          }
        }
        properties += !seen;
      }
  BindRoom room;
  // Old slots are kept even when no new clip names them, so they are added: 3 old slots and 2
  // named properties give room for 5. Curves that find no slot below the cap are left out with a
  // warning.
  room.slotRoom = static_cast<uint32_t>(std::min<size_t>(oldSlots + properties, kMaxSlots));
  room.channelRoom = static_cast<uint32_t>(curves);
  const uint32_t stateCount = static_cast<uint32_t>(c.states.size());

  // One block: states, slots, the rest, pose and blend values (kStride floats per slot each),
  // then the channels: what every frame reads first, the clips' channels of which a frame reads
  // one state's after. The pose and blend are placed by the slots finally bound (pose(), blend()).
  auto roundUp = [](size_t bytes) { return (bytes + 15) & ~size_t{15}; };
  const size_t slotsAt = roundUp(stateCount * sizeof(StateClip));
  const size_t valuesAt = slotsAt + roundUp(room.slotRoom * sizeof(Slot));
  const size_t values = 3 * size_t{room.slotRoom} * kStride;
  const size_t channelsAt = valuesAt + roundUp(values * sizeof(float));
  // Rounds up to whole 64-byte lines: 130 bytes need (130 + 63) / 64 = 3.
  const size_t lines = (channelsAt + room.channelRoom * sizeof(Channel) + sizeof(Line) - 1) / sizeof(Line);
  // Holds the old block until the function returns; the old slot, rest and pose pointers below
  // still lead into it.
  std::unique_ptr<Line[]> old = std::move(block_);
  const Slot* oldSlotList = slots_;
  const float* oldRest = rest_;
  // pose() depends on both rest_ and slotCount_, so the old pose must be located before either
  // changes.
  const float* oldPose = oldRest ? pose() : nullptr;
  // At least one line, so that block_[0] exists even for a controller without states or curves.
  block_.reset(new Line[std::max<size_t>(lines, 1)]);
  std::byte* base = block_[0].bytes;
  states_ = reinterpret_cast<StateClip*>(base);
  channels_ = reinterpret_cast<Channel*>(base + channelsAt);
  slots_ = reinterpret_cast<Slot*>(base + slotsAt);
  // The fill returns the end of the range; stepping back by the count gives its first float.
  rest_ = std::uninitialized_fill_n(reinterpret_cast<float*>(base + valuesAt), values, 0.0f) - values;
  // Slots already bound keep their rest values and what they last wrote.
  for (uint32_t i = 0; i < oldSlots; ++i) new (&slots_[i]) Slot(oldSlotList[i]);
  std::copy(oldRest, oldRest + oldSlots * kStride, rest_);
  slotInfo_.reserve(room.slotRoom);

  stateClips_.resize(stateCount);
  for (uint32_t i = 0; i < stateCount; ++i) {
    const AnimatorState& state = c.states[i];
    StateClip& sc = *new (&states_[i]) StateClip();
    stateClips_[i] = clipOf(i);
    const AnimationClip* clip = stateClips_[i].get();
    // Channels are bound state by state, so each state's lie in one run. Curves that could not be
    // bound take no channel and shorten it.
    sc.first = room.channels;
    sc.length = clip ? clip->length : 0.0f;
    // The state's own loop setting wins when it has one; otherwise the clip decides.
    sc.loop = state.loop.value_or(clip ? clip->loop : false);
    sc.speed = state.speed;
    if (clip)
      for (const ClipCurve& curve : clip->curves) BindCurve(curve, room);
    sc.count = room.channels - sc.first;
  }
  // The pose carries over; a new slot starts (and blends) from its rest value.
  float* pose = this->pose();
  // Only now is slotCount_ final, and with it the place of the pose.
  std::copy(oldPose, oldPose + oldSlots * kStride, pose);
  std::copy(rest_ + oldSlots * kStride, rest_ + slotCount_ * kStride, pose + oldSlots * kStride);
  snapshot_.resize(slotCount_ * kStride, 0.0f);
  std::copy(rest_ + oldSlots * kStride, rest_ + slotCount_ * kStride, snapshot_.begin() + oldSlots * kStride);
  overridesChanged_ = false;
  // The handed-over rest values now live in rest_; a later binding from scratch reads the live
  // properties instead.
  seededRest_.clear();
  bound_ = true;
  // A time reached in the old clip means nothing in its replacement, so that starts from the
  // beginning. With the same clip, playback goes on where it was.
  if (rebinding && current_.state >= 0 && stateClips_[current_.state].get() != playing) current_.time = 0.0f;
}

// ---- evaluation ---------------------------------------------------------------------------------

void Animator::Tick(float frameSeconds, EulerMemo* memo) {
  if (!Sync()) return;
  if (!bound_) Bind();
  // A fresh machine gets a step of zero so that its first frame is shown rather than skipped by
  // one frame's time.
  const float dt = fresh_ ? 0.0f : frameSeconds * speed;
  fresh_ = false;
  Step(dt, memo);
}

void Animator::Advance(float seconds) {
  if (!Sync()) return;
  if (!bound_) Bind();
  // Unlike Tick, the given time counts in full even on a fresh machine.
  fresh_ = false;
  Step(seconds * speed);
}

float Animator::Normalized(const Playhead& p) const {
  if (p.state < 0) return 0.0f;
  const float length = states_[p.state].length;
  // A clip without length counts as finished once any time has passed, so exit times up to 1 can
  // still be met.
  if (!(length > 0.0f)) return p.time > 0.0f ? 1.0f : 0.0f;
  return p.time / length;
}

// Moves time first, then tries transitions, then evaluates. A transition taken here therefore
// shows in the same step, with its target at time 0.
void Animator::Step(float dt, EulerMemo* memo) {
  if (current_.state < 0) return;
  // Passes needs the position on both sides of the move to see whether an exit point was crossed.
  const float before = Normalized(current_);
  current_.time = std::max(0.0f, current_.time + dt * states_[current_.state].speed);
  if (fading_) {
    // A fade from a snapshot has no clip behind it, so no playhead moves. Fade time follows dt
    // alone, not the states' speeds.
    if (!fadeFromSnapshot_) previous_.time = std::max(0.0f, previous_.time + dt * states_[previous_.state].speed);
    fadeElapsed_ += dt;
    if (fadeElapsed_ >= fadeDuration_) fading_ = false;
  }
  const float after = Normalized(current_);

  if (!settled_) {
    const AnimatorController& c = *running_;
    bool started = false;
    bool timed = false;  // some transition tried waits on an exit time
    // Transitions from any state come first and may cut into a running fade; the current state's
    // own wait until it is over.
    for (int index : c.TransitionsFrom(AnimatorController::kAnyState)) {
      const AnimatorTransition& t = c.transitions[index];
      // Without this, a condition that stays true would restart the state on each step.
      if (t.to == current_.state && !t.toSelf) continue;
      // Noted even if the transition fails: time alone can make it pass later, with no parameter
      // change to clear settled_.
      timed |= t.exitTime.has_value();
      if (Passes(t, before, after)) {
        StartTransition(t);
        started = true;
        break;
      }
    }
    if (!started && !fading_)
      for (int index : c.TransitionsFrom(current_.state)) {
        const AnimatorTransition& t = c.transitions[index];
        timed |= t.exitTime.has_value();
        if (Passes(t, before, after)) {
          StartTransition(t);
          started = true;
          break;
        }
      }
    // A fade still running will let the state's own transitions be tried when it ends.
    settled_ = !started && !fading_ && !timed;
  }
  ComputePose();
  WritePose(false, memo);
}

// The exit time and all conditions must hold; a transition with neither passes at once. Nothing is
// changed here: triggers are cleared in StartTransition.
bool Animator::Passes(const AnimatorTransition& t, float before, float after) const {
  if (t.exitTime) {
    const float e = *t.exitTime;
    const StateClip& sc = states_[current_.state];
    // With an exit at 0.9, going from 1.85 to 1.95 lifts the floor from 0 to 1 and passes; 1.95 to
    // 2.05 does not. Testing after >= e keeps an exit at 1.5 from passing at 0.55. If a condition
    // fails at the crossing, the next chance comes one loop later.
    if (sc.loop && sc.length > 0.0f) {
      // Each pass of the loop crosses the exit point once.
      if (!(after >= e && std::floor(after - e) > std::floor(before - e))) return false;
    } else if (after < e) {
      return false;
    }
  }
  for (const AnimatorCondition& cond : t.conditions) {
    const AnimatorValue& v = params()[cond.parameter];
    const AnimatorParameterType type = running_->parameters[cond.parameter].type;
    bool ok = false;
    switch (cond.mode) {
      case ConditionMode::Trigger: ok = v.b; break;
      case ConditionMode::Equals: ok = type == AnimatorParameterType::Bool ? v.b == cond.value.b : v.i == cond.value.i; break;
      case ConditionMode::NotEquals: ok = type == AnimatorParameterType::Bool ? v.b != cond.value.b : v.i != cond.value.i; break;
      case ConditionMode::Greater: ok = type == AnimatorParameterType::Int ? v.i > cond.value.i : v.f > cond.value.f; break;
      case ConditionMode::Less: ok = type == AnimatorParameterType::Int ? v.i < cond.value.i : v.f < cond.value.f; break;
    }
    if (!ok) return false;
  }
  return true;
}

void Animator::StartTransition(const AnimatorTransition& t) {
  // Triggers are used up only by a transition that is taken; one that failed on another condition
  // leaves them set.
  for (const AnimatorCondition& cond : t.conditions)
    if (cond.mode == ConditionMode::Trigger) params()[cond.parameter].b = false;
  if (t.duration > 0.0f) {
    if (fading_) {
      // ComputePose has not yet run in this step, so the pose still holds the last blended result,
      // and the new fade starts from there without a jump.
      std::copy(pose(), pose() + slotCount_ * kStride, snapshot_.begin());
      fadeFromSnapshot_ = true;
    } else {
      // Must precede the assignment to current_ below, which overwrites the outgoing playhead.
      previous_ = current_;
      fadeFromSnapshot_ = false;
    }
    fading_ = true;
    fadeElapsed_ = 0.0f;
    fadeDuration_ = t.duration;
  } else {
    fading_ = false;
  }
  current_ = {t.to, 0.0f};
}

// Writes only the channels this state's clip animates; the caller fills the pose with rest values
// first so the others are defined.
void Animator::EvaluateInto(const Playhead& p, float* pose) {
  const StateClip& sc = states_[p.state];
  if (sc.count == 0) return;
  float t = p.time;
  // A looping clip wraps: 2.5 s in a 1 s clip samples 0.5. Otherwise the time is held at the end,
  // while the playhead itself runs on.
  if (sc.loop && sc.length > 0.0f) t = std::fmod(t, sc.length);
  else t = std::min(t, sc.length);
  for (uint32_t i = sc.first, end = sc.first + sc.count; i < end; ++i) {
    Channel& ch = channels_[i];
    // The segment is kept in the channel between frames, so a playhead moving steadily forward
    // starts its search close by.
    const float v = ch.curve->Evaluate(t, ch.segment);
    float* out = pose + ch.slot * kStride;
    if (ch.channel >= 0) out[ch.channel] = v;
    else
      for (int k = 0; k < ch.count; ++k) out[k] = v;
  }
}

void Animator::ComputePose() {
  const size_t values = slotCount_ * kStride;
  float* pose = this->pose();
  std::copy(rest_, rest_ + values, pose);
  EvaluateInto(current_, pose);
  if (!fading_) return;
  // The share of the new state: 0.05 s into a 0.2 s fade gives 0.25, so a value going from 2 to 10
  // stands at 4.
  const float w = fadeDuration_ > 0.0f ? Mathf::Clamp01(fadeElapsed_ / fadeDuration_) : 1.0f;
  const float* from = snapshot_.data();
  if (!fadeFromSnapshot_) {
    float* blend = this->blend();
    // The outgoing state also starts from rest, so a property animated by one side only fades to
    // or from its rest value.
    std::copy(rest_, rest_ + values, blend);
    EvaluateInto(previous_, blend);
    from = blend;
  }
  for (size_t i = 0; i < values; ++i) pose[i] = from[i] + (pose[i] - from[i]) * w;
}

void Animator::WritePose(bool force, EulerMemo* memo) {
  ObjectId checked;  // slots of one target sit together: each target is looked up once
  bool alive = false;
  const float* pose = this->pose();
  for (uint32_t i = 0; i < slotCount_; ++i) {
    Slot& s = slots_[i];
    const float* v = pose + i * kStride;
    // Compares with the value last written, not the live one: a change made by other code stays
    // until the animated value moves.
    if (!force && s.written) {
      bool same = true;
      for (int k = 0; k < s.count; ++k)
        if ((s.mask & (1u << k)) && v[k] != s.last[k]) same = false;
      if (same) continue;
    }
    const SlotInfo* info = nullptr;
    if (!s.own) {
      info = &slotInfo_[i];
      if (checked.IsNull() || !(info->targetId == checked)) {
        checked = info->targetId;
        alive = Object::Resolve(info->targetId) == s.target;
      }
      if (!alive) continue;  // that part of the model is gone
    }
    float out[kStride];
    const bool full = s.mask == FullMask(s.count);
    if (s.transform != TransformProperty::None) {
      Transform& t = static_cast<Transform&>(*s.target);
      // The setter takes the whole property, so channels outside the mask are filled with their
      // present values first.
      if (!full) AnimatedProperties::GetTransform(s.transform, t, out, memo);  // keep channels no clip animates
      for (int k = 0; k < 3; ++k)
        if (s.mask & (1u << k)) out[k] = v[k];
      AnimatedProperties::SetTransform(s.transform, t, out, memo);
    } else {
      if (!info) info = &slotInfo_[i];
      if (!full) info->property->get(*s.target, out);
      for (int k = 0; k < s.count; ++k)
        if (s.mask & (1u << k)) out[k] = v[k];
      info->property->set(*s.target, out);
    }
    // Stores the pose value rather than out, since the next frame's test compares poses.
    std::memcpy(s.last, v, sizeof(s.last));
    s.written = true;
  }
}

// ---- parameters ---------------------------------------------------------------------------------

AnimatorValue* Animator::Parameter(std::string_view parameter, uint32_t hash, int* hint, AnimatorParameterType type,
                                   const char* call) {
  // Runs before the lookup, so a parameter set right after assigning a controller lands in the new
  // one and is not lost to a later reset.
  if (!Sync()) {
    if (!warnedNoController_) {
      warnedNoController_ = true;
      Log::Warning("Animator on '" + name() + "': " + call + "(\"" + std::string(parameter) + "\") without a controller; ignored");
    }
    return nullptr;
  }
  const std::vector<AnimatorParameter>& all = running_->parameters;
  int index = hint ? *hint : -1;
  // The hint may come from another controller, so range and hash are checked before it is trusted;
  // a mismatch falls back to a search and updates it.
  if (!(index >= 0 && index < static_cast<int>(all.size()) && all[index].hash == hash)) {
    index = -1;
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i].hash == hash) {
        index = static_cast<int>(i);
        break;
      }
    if (hint) *hint = index;
  }
  if (index < 0) {
    running_->WarnOnce(parameter, std::string("Animator.") + call + ": controller '" + running_->name +
                                      "' has no parameter '" + std::string(parameter) + "'; ignored");
    return nullptr;
  }
  const AnimatorParameterType actual = running_->parameters[index].type;
  // Reading a trigger through GetBool is allowed; SetBool on a trigger is refused with a warning.
  const bool readsTrigger = type == AnimatorParameterType::Bool && actual == AnimatorParameterType::Trigger &&
                            std::strcmp(call, "GetBool") == 0;
  if (actual != type && !readsTrigger) {
    running_->WarnOnce(parameter, std::string("Animator.") + call + ": '" + std::string(parameter) + "' of controller '" +
                                      running_->name + "' is of type " + AnimatorParameterTypeName(actual) + ", not " +
                                      AnimatorParameterTypeName(type) + "; ignored");
    return nullptr;
  }
  return &params()[index];
}

void Animator::SetBool(std::string_view n, bool value) {
  // Put clears settled_ only when the value differs, so setting the same value each frame does not
  // bring back the transition search.
  if (AnimatorValue* v = Parameter(n, AnimatorParameterType::Bool, "SetBool")) Put(v->b, value);
}
bool Animator::GetBool(std::string_view n) const {
  // A read syncs too, so it can switch controllers; an unknown name or wrong type reads as false.
  const AnimatorValue* v = ParameterConst(n, AnimatorParameterType::Bool, "GetBool");
  return v && v->b;
}
void Animator::SetInteger(std::string_view n, int value) {
  if (AnimatorValue* v = Parameter(n, AnimatorParameterType::Int, "SetInteger")) Put(v->i, value);
}
int Animator::GetInteger(std::string_view n) const {
  const AnimatorValue* v = ParameterConst(n, AnimatorParameterType::Int, "GetInteger");
  return v ? v->i : 0;
}
void Animator::SetFloat(std::string_view n, float value) {
  if (AnimatorValue* v = Parameter(n, AnimatorParameterType::Float, "SetFloat")) Put(v->f, value);
}
float Animator::GetFloat(std::string_view n) const {
  const AnimatorValue* v = ParameterConst(n, AnimatorParameterType::Float, "GetFloat");
  return v ? v->f : 0.0f;
}
void Animator::SetTrigger(std::string_view n) {
  if (AnimatorValue* v = Parameter(n, AnimatorParameterType::Trigger, "SetTrigger")) Put(v->b, true);
}
void Animator::ResetTrigger(std::string_view n) {
  if (AnimatorValue* v = Parameter(n, AnimatorParameterType::Trigger, "ResetTrigger")) Put(v->b, false);
}

void Animator::SetBool(const AnimatorParameterId& id, bool value) {
  if (AnimatorValue* v = Parameter(id, AnimatorParameterType::Bool, "SetBool")) Put(v->b, value);
}
bool Animator::GetBool(const AnimatorParameterId& id) const {
  const AnimatorValue* v = ParameterConst(id, AnimatorParameterType::Bool, "GetBool");
  return v && v->b;
}
void Animator::SetInteger(const AnimatorParameterId& id, int value) {
  if (AnimatorValue* v = Parameter(id, AnimatorParameterType::Int, "SetInteger")) Put(v->i, value);
}
int Animator::GetInteger(const AnimatorParameterId& id) const {
  const AnimatorValue* v = ParameterConst(id, AnimatorParameterType::Int, "GetInteger");
  return v ? v->i : 0;
}
void Animator::SetFloat(const AnimatorParameterId& id, float value) {
  if (AnimatorValue* v = Parameter(id, AnimatorParameterType::Float, "SetFloat")) Put(v->f, value);
}
float Animator::GetFloat(const AnimatorParameterId& id) const {
  const AnimatorValue* v = ParameterConst(id, AnimatorParameterType::Float, "GetFloat");
  return v ? v->f : 0.0f;
}
void Animator::SetTrigger(const AnimatorParameterId& id) {
  if (AnimatorValue* v = Parameter(id, AnimatorParameterType::Trigger, "SetTrigger")) Put(v->b, true);
}
void Animator::ResetTrigger(const AnimatorParameterId& id) {
  if (AnimatorValue* v = Parameter(id, AnimatorParameterType::Trigger, "ResetTrigger")) Put(v->b, false);
}

// ---- queries ------------------------------------------------------------------------------------

const std::string& Animator::currentStateName() const {
  if (!SyncConst() || current_.state < 0) return kNoName;
  return running_->states[current_.state].name;
}

// Normalized reads the state table, which exists only while bound. There is no Sync here, so a
// newly assigned controller does not show yet.
float Animator::normalizedTime() const { return bound_ ? Normalized(current_) : 0.0f; }

const AnimationClip* Animator::currentClip() const {
  if (!SyncConst() || current_.state < 0) return nullptr;
  if (bound_) return stateClips_[current_.state].get();
  // A controller just taken up has no clip table until Bind runs, so the clip is looked up as Bind
  // would.
  const AnimatorState& s = running_->states[current_.state];
  return (overrides_ ? overrides_->ClipFor(s) : s.clip).get();
}

}  // namespace engine
