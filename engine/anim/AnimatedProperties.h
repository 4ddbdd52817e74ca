#pragma once
// The properties clips can animate, by component type and name. Transform's localPosition,
// localEulerAngles and localScale are built in; other modules register theirs once at start-up
// (a static initialiser in their .cpp), for example:
//
//   static const bool registered = (engine::AnimatedProperties::Register<Image>(
//       "color", "rgba",
//       [](const Image& i, float* v) { v[0] = i.color.r; ... },
//       [](Image& i, const float* v) { i.SetColor({v[0], v[1], v[2], v[3]}); }), true);
//
// A clip names a property as "name" or "name.channel" ("localPosition.y", "color.a"), and may
// put the component type first when an object has two components with the same property
// ("Image.color.a"). Names are resolved once, when an animator binds; the animator then keeps
// the property pointer.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Transform;

/// Transform's built-in properties, which animators read and write directly (not through
/// `get` and `set`): nearly everything a unit's clips move is one of them.
enum class TransformProperty : uint8_t { None, LocalPosition, LocalEulerAngles, LocalScale };

/// The last few Euler angles turned into rotations and rotations turned back into angles. A
/// crowd's units play the same clips from the same moment (clones start together), so the walk
/// over the animators meets the very same values many times over. Values are matched by their
/// bits, so a hit is EulerToQuat's or QuatToEuler's own result for them, to the last bit (-0 and
/// 0 are told apart).
class EulerMemo {
 public:
  EulerMemo();
  Quat Rotation(const Vec3& degrees);  ///< EulerToQuat(degrees)
  Vec3 Angles(const Quat& rotation);   ///< QuatToEuler(rotation)

 private:
  static constexpr int kEntries = 8;  // a frame's walk mixes a few clips, phases and cross-fades
  struct Entry {
    Vec3 degrees;
    Quat rotation;
  };
  Entry toRotation_[kEntries], toAngles_[kEntries];
  int nextToRotation_ = 0, nextToAngles_ = 0;
};

struct AnimatedProperty {
  const TypeInfo* type = nullptr;  ///< the component type (or a base of it) that has it
  TransformProperty transform = TransformProperty::None;  ///< which built-in one, if it is one
  std::string name;                ///< "localPosition"
  std::string channels;            ///< one letter per float channel: "xyz", "rgba"; "" for a single float
  /// Reads every channel into v (at least channelCount() floats).
  std::function<void(const Component&, float* v)> get;
  /// Writes every channel from v.
  std::function<void(Component&, const float* v)> set;

  int channelCount() const { return channels.empty() ? 1 : static_cast<int>(channels.size()); }
  /// The channel index of a letter, or -1.
  int ChannelIndex(std::string_view letter) const;
};

/// What a clip's property text says, split once when the clip loads.
struct PropertyName {
  std::string typeName;  ///< "" unless the text names the component type
  std::string property;  ///< "localPosition"
  std::string channel;   ///< "y", or "" for every channel of the property
};

class AnimatedProperties {
 public:
  static constexpr int kMaxChannels = 4;

  /// Adds (or replaces) a property of components of `type`. Up to four channels.
  static void Register(const TypeInfo& type, std::string name, std::string channels,
                       std::function<void(const Component&, float*)> get,
                       std::function<void(Component&, const float*)> set);
  template <class T, class Get, class Set>
  static void Register(std::string name, std::string channels, Get get, Set set) {
    Register(T::StaticType(), std::move(name), std::move(channels),
             [get](const Component& c, float* v) { get(static_cast<const T&>(c), v); },
             [set](Component& c, const float* v) { set(static_cast<T&>(c), v); });
  }

  /// What `get` and `set` do for a built-in Transform property (not None): three channels.
  static void GetTransform(TransformProperty which, const Transform& t, float* v, EulerMemo* memo = nullptr);
  /// Euler angles go through `memo` when one is given; the results are the same either way.
  static void SetTransform(TransformProperty which, Transform& t, const float* v, EulerMemo* memo = nullptr);

  /// The property `name` of a component of type `type` (or of a base type), or nullptr.
  static const AnimatedProperty* Find(const TypeInfo& type, std::string_view name);
  /// Splits "Image.color.a" / "color.a" / "localScale" and checks that some registered
  /// property matches; on failure returns false and says why.
  static bool Parse(std::string_view text, PropertyName& out, std::string& error);
  /// The property a parsed name means on `component`, or nullptr; `channel` receives the
  /// channel index, or -1 for every channel.
  static const AnimatedProperty* Match(const Component& component, const PropertyName& name, int& channel);
};

}  // namespace engine
