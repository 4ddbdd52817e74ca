/*
 * Keeps one list of animatable properties for the whole program, turns a clip's property text into
 * a checked name, and resolves that name on a given component. Register fills the list, which
 * starts out holding Transform's three entries. Parse accepts only text that some entry matches,
 * so a property has to be registered before a clip naming it is parsed. Match then picks the entry
 * for one component and the channel to write. GetTransform and SetTransform do the actual work for
 * Transform, optionally reusing Euler conversions held in an EulerMemo.
 */
#include "engine/anim/AnimatedProperties.h"

#include <cstring>
#include <memory>

#include "engine/core/Transform.h"

namespace engine {

namespace {
// Rest poses and clips speak of small signed angles (a lean of -8 degrees), not 352.
float SignedDegrees(float degrees) { return degrees > 180.0f ? degrees - 360.0f : degrees; }

// The stored functions downcast with static_cast and no check, so they may only be called with a
// component whose type is Transform or derives from it. Match ensures this by looking up from the
// component's own type.
void AddTransformProperties(std::vector<std::unique_ptr<AnimatedProperty>>& out) {
  auto add = [&](const char* name, TransformProperty which) {
    auto p = std::make_unique<AnimatedProperty>();
    p->type = &Transform::StaticType();
    p->transform = which;
    p->name = name;
    p->channels = "xyz";
    p->get = [which](const Component& c, float* v) {
      AnimatedProperties::GetTransform(which, static_cast<const Transform&>(c), v);
    };
    p->set = [which](Component& c, const float* v) { AnimatedProperties::SetTransform(which, static_cast<Transform&>(c), v); };
    out.push_back(std::move(p));
  };
  add("localPosition", TransformProperty::LocalPosition);
  add("localEulerAngles", TransformProperty::LocalEulerAngles);
  add("localScale", TransformProperty::LocalScale);
}

// A function-local static is built on first call, so static initialisers in other .cpp files can
// register in any order and still find Transform's entries present. Entries are held by unique_ptr
// because Find hands out raw pointers, which must survive the vector growing.
std::vector<std::unique_ptr<AnimatedProperty>>& Registry() {
  static std::vector<std::unique_ptr<AnimatedProperty>> all = [] {
    std::vector<std::unique_ptr<AnimatedProperty>> v;
    AddTransformProperties(v);
    return v;
  }();
  return all;
}

// An empty channel asks only for the property name. A single-float property has no letters, so it
// matches no named channel.
bool AnyNamed(std::string_view property, std::string_view channel) {
  for (const auto& p : Registry())
    if (p->name == property && (channel.empty() || p->ChannelIndex(channel) >= 0)) return true;
  return false;
}

std::string KnownNames() {
  std::string s;
  for (const auto& p : Registry()) {
    s += s.empty() ? "" : ", ";
    s += std::string(p->type->name) + "." + p->name;
    // Shows the first and last letters as a range: "xyz" gives "Transform.localPosition[.x-z]".
    if (!p->channels.empty()) s += "[." + std::string(1, p->channels.front()) + "-" + p->channels.back() + "]";
  }
  return s;
}
}  // namespace

EulerMemo::EulerMemo() {
  // Each slot starts as a true pair, so a lookup that matches a slot not yet used still returns a
  // correct result.
  for (Entry& e : toRotation_) e = {Vec3{0, 0, 0}, EulerToQuat(Vec3{0, 0, 0})};
  for (Entry& e : toAngles_) e = {QuatToEuler(kIdentityRotation), kIdentityRotation};
}

Quat EulerMemo::Rotation(const Vec3& degrees) {
  // Comparing bytes also lets a NaN with the same bits hit, where == would miss it every time.
  for (const Entry& e : toRotation_)
    if (std::memcmp(&e.degrees, &degrees, sizeof degrees) == 0) return e.rotation;
  // Slots are overwritten in turn, 0 to 7 and back to 0. A hit does not move the position, so a
  // much-used entry is still replaced when its turn comes.
  Entry& e = toRotation_[nextToRotation_];
  nextToRotation_ = (nextToRotation_ + 1) % kEntries;
  e = {degrees, EulerToQuat(degrees)};
  return e.rotation;
}

Vec3 EulerMemo::Angles(const Quat& rotation) {
  for (const Entry& e : toAngles_)
    if (std::memcmp(&e.rotation, &rotation, sizeof rotation) == 0) return e.degrees;
  Entry& e = toAngles_[nextToAngles_];
  nextToAngles_ = (nextToAngles_ + 1) % kEntries;
  e = {QuatToEuler(rotation), rotation};
  return e.degrees;
}

void AnimatedProperties::GetTransform(TransformProperty which, const Transform& t, float* v, EulerMemo* memo) {
  Vec3 value{0, 0, 0};
  switch (which) {
    case TransformProperty::LocalPosition: value = t.localPosition(); break;
    case TransformProperty::LocalEulerAngles: {
      const Vec3 e = memo ? memo->Angles(t.localRotation()) : t.localEulerAngles();
      // Each angle above 180 drops by 360: 270 becomes -90, while exactly 180 stays.
      value = Vec3{SignedDegrees(e.x), SignedDegrees(e.y), SignedDegrees(e.z)};
      break;
    }
    case TransformProperty::LocalScale: value = t.localScale(); break;
    // Returns before the write below, so v keeps whatever the caller had in it.
    case TransformProperty::None: return;
  }
  v[0] = value.x, v[1] = value.y, v[2] = value.z;
}

void AnimatedProperties::SetTransform(TransformProperty which, Transform& t, const float* v, EulerMemo* memo) {
  // Three floats are read before the switch, so v must hold three whatever the property.
  const Vec3 value{v[0], v[1], v[2]};
  switch (which) {
    case TransformProperty::LocalPosition: t.SetLocalPosition(value); break;
    case TransformProperty::LocalEulerAngles:
      if (memo) t.SetLocalRotation(memo->Rotation(value));
      else t.SetLocalEulerAngles(value);
      break;
    case TransformProperty::LocalScale: t.SetLocalScale(value); break;
    case TransformProperty::None: break;
  }
}

// For "xyz", "z" gives 2. An empty string gives -1 like an unknown letter, so callers test for
// "every channel" before asking.
int AnimatedProperty::ChannelIndex(std::string_view letter) const {
  if (letter.size() != 1) return -1;
  const size_t at = channels.find(letter[0]);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

void AnimatedProperties::Register(const TypeInfo& type, std::string name, std::string channels,
                                  std::function<void(const Component&, float*)> get,
                                  std::function<void(Component&, const float*)> set) {
  if (channels.size() > kMaxChannels) channels.resize(kMaxChannels);
  auto& all = Registry();
  // A repeat registration changes the entry in place, so pointers already obtained from Find stay
  // valid and use the new functions.
  for (auto& p : all) {
    if (p->type == &type && p->name == name) {
      p->transform = TransformProperty::None;  // written through the new get and set from now on
      p->channels = std::move(channels);
      p->get = std::move(get);
      p->set = std::move(set);
      return;
    }
  }
  auto p = std::make_unique<AnimatedProperty>();
  p->type = &type;
  p->name = std::move(name);
  p->channels = std::move(channels);
  p->get = std::move(get);
  p->set = std::move(set);
  all.push_back(std::move(p));
}

const AnimatedProperty* AnimatedProperties::Find(const TypeInfo& type, std::string_view name) {
  // Walks from the type itself towards its bases, so a derived type's property hides a base's
  // property of the same name.
  for (const TypeInfo* t = &type; t; t = t->base)
    for (const auto& p : Registry())
      if (p->type == t && p->name == name) return p.get();
  return nullptr;
}

bool AnimatedProperties::Parse(std::string_view text, PropertyName& out, std::string& error) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  auto typed = [&](std::string_view type, std::string_view property, std::string_view channel) {
    // The type must be the one the property was registered for; the name of a derived type does
    // not match here.
    for (const auto& p : Registry())
      if (p->type->name == type && p->name == property && (channel.empty() || p->ChannelIndex(channel) >= 0)) return true;
    return false;
  };
  out = {};
  if (parts.size() == 1 && AnyNamed(parts[0], "")) {
    out.property = parts[0];
    return true;
  }
  // Two parts can mean type and property or property and channel, and the first reading wins.
  // "localPosition.y" fails it unless a type is called localPosition, then passes below as
  // property "localPosition", channel "y".
  if (parts.size() == 2 && typed(parts[0], parts[1], "")) {
    out.typeName = parts[0];
    out.property = parts[1];
    return true;
  }
  if (parts.size() == 2 && AnyNamed(parts[0], parts[1])) {
    out.property = parts[0];
    out.channel = parts[1];
    return true;
  }
  if (parts.size() == 3 && typed(parts[0], parts[1], parts[2])) {
    out.typeName = parts[0];
    out.property = parts[1];
    out.channel = parts[2];
    return true;
  }
  error = "'" + std::string(text) + "' is not an animatable property (known: " + KnownNames() + ")";
  return false;
}

// On success a channel of -1 means all channels, but some failures leave -1 too, so test the
// returned pointer first.
const AnimatedProperty* AnimatedProperties::Match(const Component& component, const PropertyName& name, int& channel) {
  channel = -1;
  if (!name.typeName.empty()) {
    bool isType = false;
    for (const TypeInfo* t = &component.Type(); t; t = t->base) isType |= name.typeName == t->name;
    if (!isType) return nullptr;
  }
  const AnimatedProperty* p = Find(component.Type(), name.property);
  if (!p) return nullptr;
  if (!name.channel.empty()) {
    channel = p->ChannelIndex(name.channel);
    // Parse may have accepted the channel because of another type's property with the same name,
    // so it is checked again for this one.
    if (channel < 0) return nullptr;
  }
  return p;
}

}  // namespace engine
