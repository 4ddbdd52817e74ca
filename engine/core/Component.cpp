/*
 * Implements the parts of a component that depend on its object and scene: switching it on and
 * off, and running its sequences and delayed calls. Starting a sequence needs a scene, an active
 * object and a component that is not dying; otherwise a warning is logged and an empty id
 * returned. Stopping without a scene does nothing, and asking then answers false.
 */
#include "engine/core/Component.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

// Filled in by hand because MakeComponentType asks for a base type, and this is the root.
const TypeInfo& Component::StaticType() {
  static const TypeInfo info = [] {
    TypeInfo t;
    t.name = "Component";
    t.isComponent = true;
    t.declareOwnFields = &detail::DeclareOwnFieldsOf<Component>;
    return t;
  }();
  return info;
}

void Component::DeclareFields(Fields<Component>& f) { f.Add("enabled", &Component::enabled_); }

Component::~Component() = default;

const std::string& Component::name() const { return owner_->name(); }

void Component::FailNoScene() const {
  Log::Error(std::string("component ") + Type().name + " of a template object has no scene");
  std::abort();
}

bool Component::isActiveAndEnabled() const { return enabled_ && owner_ && ownerActive_; }

void Component::SetEnabled(bool value) {
  if (enabled_ == value) return;
  // Stored before the checks below, so a template or inactive object still keeps the new setting
  // although no hook runs.
  enabled_ = value;
  Scene* s = sceneOrNull();
  if (!s || !owner_->activeInHierarchy() || dying_) return;
  if (value) {
    s->AwakeAndEnable(*this);
  } else if (enabledNotified_) {
    // OnDisable runs only to answer an OnEnable that ran. The mark is cleared first, so a nested
    // call from the hook does not find it still set.
    enabledNotified_ = false;
    OnDisable();
  }
}

bool Component::CompareTag(const std::string& tag) const { return owner_->CompareTag(tag); }

SequenceId Component::StartSequence(Sequence sequence) {
  Scene* s = sceneOrNull();
  if (!s || !owner_->activeInHierarchy() || dying_) {
    Log::Warning(std::string("a sequence could not be started: ") + Type().name + " on '" + name() +
                 "' is not active in a scene");
    return {};
  }
  return s->sequences().Start(*this, std::move(sequence));
}

void Component::StopSequence(SequenceId id) {
  if (Scene* s = sceneOrNull()) s->sequences().Stop(id);
}

void Component::StopAllSequences() {
  if (Scene* s = sceneOrNull()) s->sequences().StopAll(*this);
}

bool Component::IsSequenceRunning(SequenceId id) const {
  Scene* s = sceneOrNull();
  return s && s->sequences().IsRunning(id);
}

namespace {
// Takes its arguments by value so that they live in the coroutine's own frame; references could
// dangle by the time the wait ends.
Sequence DelayedCall(std::function<void()> fn, float seconds) {
  co_await WaitForSeconds(seconds);
  fn();
}
}  // namespace

SequenceId Component::Invoke(std::string name, std::function<void()> fn, float seconds) {
  Scene* s = sceneOrNull();
  if (!s || !owner_->activeInHierarchy() || dying_) {
    Log::Warning("a delayed call '" + name + "' could not be scheduled: '" + this->name() + "' is not active in a scene");
    return {};
  }
  return s->sequences().Start(*this, DelayedCall(std::move(fn), seconds), std::move(name));
}

void Component::CancelInvoke(const std::string& name) {
  if (Scene* s = sceneOrNull()) s->sequences().StopNamed(*this, name);
}

bool Component::IsInvoking(const std::string& name) const {
  Scene* s = sceneOrNull();
  return s && s->sequences().HasNamed(*this, name);
}

const Time& Component::time() const { return scene().time(); }
Random& Component::random() const { return scene().random(); }

}  // namespace engine
