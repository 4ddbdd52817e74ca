#pragma once
// AnimatorController: the state machine an Animator runs, shared by every animator that names
// it. A shared asset of kind "animator":
//
//   {
//     "parameters": [ { "name": "State", "type": "int", "default": 1 },
//                     { "name": "fade", "type": "trigger" } ],
//     "defaultState": "Walk",
//     "states": [
//       { "name": "Idle", "clip": "anim/units/idle.clip.json" },
//       { "name": "Walk", "clip": "anim/units/walk.clip.json", "slot": "Running", "speed": 1.2 },
//       { "name": "Emotion", "slot": "Defeat", "loop": true }
//     ],
//     "transitions": [
//       { "from": "*", "to": "Idle", "conditions": [ { "parameter": "State", "equals": 0 } ], "duration": 0.15 },
//       { "from": "Attack", "to": "Walk", "exitTime": 1, "duration": 0.1 }
//     ]
//   }
//
// Parameter types: "bool", "int", "float", "trigger". A state plays a clip (a path, or a clip
// object written in place) and may name a slot that an AnimatorOverrideController fills with
// another clip; a slot state without a clip holds its rest pose until filled. `loop` left out
// follows the clip. Transitions go from a state or from "*" (any state: checked first, and
// they may cut into a cross-fade). Conditions: { "parameter": p } for a trigger, or one of
// "equals"/"notEquals" (bool, int), "greater"/"less" (int, float) with a value; all must hold.
// `exitTime` is in normalized state time (1 = the clip's end; on a looping state a value
// below 1 fires on each loop); `duration` is the cross-fade in seconds. Triggers a transition
// tests are used up when it fires. An any-state transition does not restart its own target
// unless it says "toSelf": true.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/anim/AnimationClip.h"

namespace engine {

enum class AnimatorParameterType { Bool, Int, Float, Trigger };
const char* AnimatorParameterTypeName(AnimatorParameterType type);

/// A parameter's value; one of the members is meaningful, by the parameter's type.
struct AnimatorValue {
  float f = 0.0f;
  int32_t i = 0;
  bool b = false;  ///< also a trigger's "set"
};

struct AnimatorParameter {
  std::string name;
  uint32_t hash = 0;  ///< of the name, for lookups that do not compare strings
  AnimatorParameterType type = AnimatorParameterType::Float;
  AnimatorValue defaultValue;
};

enum class ConditionMode { Trigger, Equals, NotEquals, Greater, Less };

struct AnimatorCondition {
  int parameter = 0;  ///< index into the controller's parameters
  ConditionMode mode = ConditionMode::Trigger;
  AnimatorValue value;  ///< compared by the parameter's type
};

struct AnimatorState {
  std::string name;
  std::shared_ptr<const AnimationClip> clip;  ///< may be empty for a slot state
  std::string slot;                           ///< "" when overrides cannot replace the clip
  float speed = 1.0f;
  std::optional<bool> loop;  ///< unset: the clip's own flag
};

struct AnimatorTransition {
  int from = -1;  ///< a state index, or -1 for any state
  int to = 0;
  std::vector<AnimatorCondition> conditions;
  std::optional<float> exitTime;  ///< normalized
  float duration = 0.0f;          ///< cross-fade seconds
  bool toSelf = false;            ///< an any-state transition may restart the state it leads to
};

class AnimatorController {
 public:
  static constexpr const char* kAssetKind = "animator";
  static constexpr int kAnyState = -1;

  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  int defaultState = 0;

  /// Index of a parameter, or -1; compares hashes, allocates nothing.
  int FindParameter(std::string_view name) const;
  int FindState(std::string_view name) const;
  /// Transitions out of a state (or kAnyState), in the order written.
  const std::vector<int>& TransitionsFrom(int state) const;

  /// Checks the machine and builds its lookup tables; call after building one in code. Empty
  /// when all is well, else what is wrong.
  std::string Finish();

  /// Logs a warning the first time `key` (a parameter's name) comes up for this controller,
  /// so a thousand units with the same mistake say it once.
  void WarnOnce(std::string_view key, const std::string& text) const;

  static std::shared_ptr<AnimatorController> FromJson(const Json& json, std::string& error);
  /// Loads data/<path>; errors start with the file.
  static std::shared_ptr<AnimatorController> LoadFile(const std::string& path, std::string& error);

  static uint32_t Hash(std::string_view text);

 private:
  std::vector<std::vector<int>> fromState_;
  std::vector<int> fromAny_;
  mutable std::unordered_set<std::string> warned_;
};

}  // namespace engine
