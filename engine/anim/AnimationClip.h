#pragma once
// AnimationClip: curves over a length of time, each bound to a property of an object below the
// animator's own ("Body", "localPosition.y"). A shared asset of kind "animclip":
//
//   {
//     "name": "Idle",
//     "length": 1.2,
//     "loop": true,
//     "curves": [
//       { "path": "Body", "property": "localPosition.y", "keys": [[0, 0], [0.6, 0.04], [1.2, 0]] },
//       { "path": "", "property": "localScale", "keys": [[0, 1], [0.3, 1.1, 0, 0], [0.6, 1]] }
//     ]
//   }
//
// `path` is '/'-separated from the animator's object ("" is the object itself). A property
// without a channel sets every channel to the curve's value (a uniform scale). Besides
// `path` and `property`, a curve entry takes the fields of an AnimationCurve (keys, wrap
// modes). `length` defaults to the last key's time; `loop` to false.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatedProperties.h"
#include "engine/anim/AnimationCurve.h"
#include "engine/core/Fields.h"

namespace engine {

struct ClipCurve {
  std::string path;      ///< from the animator's object; "" is the object itself
  std::string property;  ///< as written: "localPosition.y"
  PropertyName name;     ///< `property`, split
  AnimationCurve curve;
  mutable bool warned = false;  ///< a failed binding was reported once, not once per unit
};

class AnimationClip {
 public:
  static constexpr const char* kAssetKind = "animclip";

  std::string name;
  float length = 0.0f;  ///< seconds
  bool loop = false;    ///< what a state playing it does at the end, unless the state says otherwise
  std::vector<ClipCurve> curves;

  /// Adds a curve; false (with `error`) when the property is not animatable.
  bool AddCurve(std::string path, std::string property, AnimationCurve curve, std::string& error);
  /// Length from the keys when none was given.
  void FitLengthToKeys();

  /// Builds a clip from its JSON; nullptr with `error` ("curves[2].keys[1]: ...") on bad data.
  static std::shared_ptr<AnimationClip> FromJson(const Json& json, std::string& error);
  /// Loads data/<path>; errors start with the file.
  static std::shared_ptr<AnimationClip> LoadFile(const std::string& path, std::string& error);
};

namespace detail {
/// Field loading for asset files, which have nothing to refer to.
class AssetFileLoadContext final : public FieldLoadContext {
 public:
  SceneObject* FindInside(std::string_view) override { return nullptr; }
  SceneObject* FindTemplate(std::string_view, std::string& error) override {
    error = "an animation file cannot refer to templates";
    return nullptr;
  }
  std::shared_ptr<const void> LoadAsset(std::string_view kind, std::string_view path, std::string& error) override;
};

/// Reads a JSON file under the data folder; false with `error` (with line and column) on failure.
bool ReadDataJson(const std::string& path, Json& out, std::string& error);
}  // namespace detail

}  // namespace engine
