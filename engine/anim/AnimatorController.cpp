/*
 * Builds and checks the state machine that animators share. FromJson reads parameters, then
 * states, then transitions, because conditions and transitions refer to earlier entries by name
 * and are stored as indexes. Finish then validates the whole machine and groups transition indexes
 * by source state for TransitionsFrom; a controller assembled in code needs the same call. The
 * JSON readers stop at the first problem and leave a message naming the field, to which LoadFile
 * adds the file. A static initializer registers LoadFile with the asset store.
 */
#include "engine/anim/AnimatorController.h"

#include <cmath>

#include "engine/assets/AssetStore.h"
#include "engine/core/Log.h"

namespace engine {

const char* AnimatorParameterTypeName(AnimatorParameterType type) {
  switch (type) {
    case AnimatorParameterType::Bool: return "bool";
    case AnimatorParameterType::Int: return "int";
    case AnimatorParameterType::Float: return "float";
    case AnimatorParameterType::Trigger: return "trigger";
  }
  return "?";
}

uint32_t AnimatorController::Hash(std::string_view text) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (char c : text) {
    // The cast prevents sign extension where char is signed: byte 0xE9 would otherwise become
    // 0xFFFFFFE9 and flip the upper 24 bits too, so hashes would differ between platforms.
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return h;
}

// Matches by hash alone, which is unambiguous among declared parameters because Finish refuses two
// with equal hashes. An undeclared name can still hash to a declared one, so ReadCondition
// compares names afterwards. The hash fields must be filled in before the first lookup.
int AnimatorController::FindParameter(std::string_view parameterName) const {
  const uint32_t h = Hash(parameterName);
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].hash == h) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindState(std::string_view stateName) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == stateName) return static_cast<int>(i);
  return -1;
}

// The lists hold indexes into transitions and are filled by Finish; before it has run, a state
// index yields the empty list. Don't keep the reference across another Finish, which rebuilds the
// tables.
const std::vector<int>& AnimatorController::TransitionsFrom(int state) const {
  // Static, so the reference returned for an out-of-range state outlives the call.
  static const std::vector<int> none;
  if (state == kAnyState) return fromAny_;
  if (state < 0 || state >= static_cast<int>(fromState_.size())) return none;
  return fromState_[state];
}

void AnimatorController::WarnOnce(std::string_view key, const std::string& text) const {
  // emplace reports whether the key was new, so one step both tests and records it. A later
  // warning under the same key is dropped even if its text differs.
  if (warned_.emplace(key).second) Log::Warning(text);
}

// Returns at the first problem, so the tables are complete only when the result is empty. Each run
// recomputes the hashes and rebuilds the tables, so call it again after editing parameters, states
// or transitions: the tables hold indexes that go stale.
std::string AnimatorController::Finish() {
  if (states.empty()) return "states: a controller needs at least one state";
  for (size_t i = 0; i < parameters.size(); ++i) {
    AnimatorParameter& p = parameters[i];
    if (p.name.empty()) return "parameters[" + std::to_string(i) + "]: a parameter needs a name";
    p.hash = Hash(p.name);
    // Looking only at earlier entries is enough, as their hashes were set in earlier rounds.
    // Different names with equal hashes are refused too, because FindParameter could not tell them
    // apart.
    for (size_t j = 0; j < i; ++j)
      if (parameters[j].hash == p.hash)
        return "parameters[" + std::to_string(i) + "]: '" + p.name + "' " +
               (parameters[j].name == p.name ? "is declared twice" : "clashes with '" + parameters[j].name + "'");
  }
  for (size_t i = 0; i < states.size(); ++i) {
    // "*" is reserved because StateIndex reads it as any state in a transition's source.
    if (states[i].name.empty() || states[i].name == "*")
      return "states[" + std::to_string(i) + "]: a state needs a name other than \"*\"";
    // FindState returns the first match, so a duplicate gets an earlier index: with "Idle" at 0
    // and 2, the check at i = 2 gets 0 and fails.
    if (FindState(states[i].name) != static_cast<int>(i))
      return "states[" + std::to_string(i) + "]: '" + states[i].name + "' is declared twice";
    if (!states[i].clip && states[i].slot.empty())
      return "states[" + std::to_string(i) + "]: '" + states[i].name + "' needs a clip or a slot";
  }
  if (defaultState < 0 || defaultState >= static_cast<int>(states.size())) return "defaultState: out of range";
  fromState_.assign(states.size(), {});
  fromAny_.clear();
  for (size_t i = 0; i < transitions.size(); ++i) {
    const AnimatorTransition& t = transitions[i];
    const std::string where = "transitions[" + std::to_string(i) + "]";
    if (t.to < 0 || t.to >= static_cast<int>(states.size())) return where + ": target state out of range";
    // kAnyState is -1, the one negative source allowed: with three states, from may run from -1 to
    // 2.
    if (t.from < kAnyState || t.from >= static_cast<int>(states.size())) return where + ": source state out of range";
    if (t.conditions.empty() && !t.exitTime)
      return where + ": a transition needs conditions or an exit time, or it would fire every frame";
    for (const AnimatorCondition& c : t.conditions)
      if (c.parameter < 0 || c.parameter >= static_cast<int>(parameters.size())) return where + ": condition on an unknown parameter";
    (t.from == kAnyState ? fromAny_ : fromState_[t.from]).push_back(static_cast<int>(i));
  }
  return {};
}

// ---- JSON ---------------------------------------------------------------------------------------

namespace {

// Returns false so a reader can report and leave in one statement; functions with another return
// type follow it with the comma operator and their own failure value.
bool Fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

// Refuses unknown fields, so a misspelled key is reported instead of silently ignored. With where
// "states[2]" and key "clips" the message starts "states[2].clips: a state has no field 'clips'";
// the top level passes an empty where, which drops the dot.
bool CheckKeys(const Json& j, std::initializer_list<const char*> known, const std::string& where, const char* what,
               std::string& error) {
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool ok = false;
    for (const char* k : known) ok |= it.key() == k;
    if (ok) continue;
    std::string list;
    for (const char* k : known) list += (list.empty() ? "" : ", ") + std::string(k);
    return Fail(error, where + (where.empty() ? "" : ".") + it.key() + ": " + what + " has no field '" + it.key() +
                           "' (fields: " + list + ")");
  }
  return true;
}

bool ReadParameter(const Json& j, const std::string& where, AnimatorParameter& p, std::string& error) {
  if (!j.is_object()) return Fail(error, where + ": expected an object, got " + JsonTypeName(j));
  if (!CheckKeys(j, {"name", "type", "default"}, where, "a parameter", error)) return false;
  if (!j.contains("name") || !j["name"].is_string()) return Fail(error, where + ".name: expected the parameter's name");
  p.name = j["name"].get<std::string>();
  // A type that is not text is reported below like an unknown one, never thrown.
  const std::string type = j.contains("type") && j["type"].is_string() ? j["type"].get<std::string>() : std::string();
  if (type == "bool") p.type = AnimatorParameterType::Bool;
  else if (type == "int") p.type = AnimatorParameterType::Int;
  else if (type == "float") p.type = AnimatorParameterType::Float;
  else if (type == "trigger") p.type = AnimatorParameterType::Trigger;
  else return Fail(error, where + ".type: expected \"bool\", \"int\", \"float\" or \"trigger\", got " + (j.contains("type") ? j["type"].dump() : "nothing"));
  // Without a default the value keeps the zeros and false of AnimatorValue. With one, the type
  // read above decides which member is filled and which JSON kind is accepted: 1 is refused for a
  // bool, 1.5 for an int.
  if (!j.contains("default")) return true;
  const Json& d = j["default"];
  switch (p.type) {
    case AnimatorParameterType::Bool:
      if (!d.is_boolean()) return Fail(error, where + ".default: expected true or false, got " + JsonTypeName(d));
      p.defaultValue.b = d.get<bool>();
      break;
    case AnimatorParameterType::Int:
      if (!d.is_number_integer()) return Fail(error, where + ".default: expected a whole number, got " + d.dump());
      p.defaultValue.i = d.get<int32_t>();
      break;
    case AnimatorParameterType::Float:
      if (std::string why; !detail::ToFloat(d, p.defaultValue.f, why)) return Fail(error, where + ".default: " + why);
      break;
    case AnimatorParameterType::Trigger:
      return Fail(error, where + ".default: a trigger starts unset and has no default");
  }
  return true;
}

// Takes a clip from the asset store when given a path, or parses it in place when given an object.
// out is written only on success.
bool ReadClip(const Json& j, const std::string& where, std::shared_ptr<const AnimationClip>& out, std::string& error) {
  std::string why;
  if (j.is_string()) {
    auto asset = AssetStore::Load(AnimationClip::kAssetKind, j.get<std::string>(), why);
    if (!asset) return Fail(error, where + ": cannot load clip '" + j.get<std::string>() + "': " + why);
    out = std::static_pointer_cast<const AnimationClip>(asset);
    return true;
  }
  if (j.is_object()) {
    auto clip = AnimationClip::FromJson(j, why);
    if (!clip) return Fail(error, where + "." + why);
    out = std::move(clip);
    return true;
  }
  return Fail(error, where + ": expected a clip's path or a clip object, got " + JsonTypeName(j));
}

bool ReadState(const Json& j, const std::string& where, AnimatorState& s, std::string& error) {
  if (!j.is_object()) return Fail(error, where + ": expected an object, got " + JsonTypeName(j));
  if (!CheckKeys(j, {"name", "clip", "slot", "speed", "loop"}, where, "a state", error)) return false;
  if (!j.contains("name") || !j["name"].is_string()) return Fail(error, where + ".name: expected the state's name");
  s.name = j["name"].get<std::string>();
  // A null clip counts as absent. Whether the state may go without one is left to Finish, which
  // allows it only with a slot.
  if (j.contains("clip") && !j["clip"].is_null() && !ReadClip(j["clip"], where + ".clip", s.clip, error)) return false;
  if (j.contains("slot")) {
    if (!j["slot"].is_string()) return Fail(error, where + ".slot: expected a slot name");
    s.slot = j["slot"].get<std::string>();
  }
  if (j.contains("speed")) {
    if (std::string why; !detail::ToFloat(j["speed"], s.speed, why)) return Fail(error, where + ".speed: " + why);
  }
  if (j.contains("loop")) {
    if (!j["loop"].is_boolean()) return Fail(error, where + ".loop: expected true or false");
    s.loop = j["loop"].get<bool>();
  }
  return true;
}

// Failure is -2 because -1 already means kAnyState, so callers must test for -2 and not for a
// negative result. allowAny is true only for a transition's source; elsewhere "*" is looked up
// like an ordinary name.
int StateIndex(const AnimatorController& c, const Json& j, bool allowAny, const std::string& where, std::string& error) {
  if (!j.is_string()) return Fail(error, where + ": expected a state's name"), -2;
  const std::string n = j.get<std::string>();
  if (allowAny && n == "*") return AnimatorController::kAnyState;
  const int index = c.FindState(n);
  if (index < 0) {
    std::string known;
    for (const AnimatorState& s : c.states) known += (known.empty() ? "" : ", ") + s.name;
    return Fail(error, where + ": no state '" + n + "' (states: " + known + (allowAny ? ", or \"*\" for any" : "") + ")"), -2;
  }
  return index;
}

bool ReadCondition(const AnimatorController& c, const Json& j, const std::string& where, AnimatorCondition& out,
                   std::string& error) {
  if (!j.is_object()) return Fail(error, where + ": expected an object, got " + JsonTypeName(j));
  if (!CheckKeys(j, {"parameter", "equals", "notEquals", "greater", "less"}, where, "a condition", error)) return false;
  if (!j.contains("parameter") || !j["parameter"].is_string()) return Fail(error, where + ".parameter: expected a parameter's name");
  const std::string pname = j["parameter"].get<std::string>();
  out.parameter = c.FindParameter(pname);
  if (out.parameter < 0 || c.parameters[out.parameter].name != pname)
    return Fail(error, where + ".parameter: no parameter '" + pname + "'");
  const AnimatorParameterType type = c.parameters[out.parameter].type;
  const char* typeName = AnimatorParameterTypeName(type);
  // CheckKeys has limited the keys and "parameter" is known to be present, so the size counts the
  // tests: 1 means none, 2 means exactly one, and more would be ambiguous.
  if (j.size() > 2) return Fail(error, where + ": give one test per condition (equals, notEquals, greater or less)");
  if (j.size() == 1) {
    if (type != AnimatorParameterType::Trigger)
      return Fail(error, where + ": the " + typeName + " '" + pname + "' needs a test (equals, notEquals, greater or less)");
    out.mode = ConditionMode::Trigger;
    return true;
  }
  if (type == AnimatorParameterType::Trigger)
    return Fail(error, where + ": the trigger '" + pname + "' takes no test; write just { \"parameter\": \"" + pname + "\" }");
  std::string key;
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "parameter") key = it.key();
  const Json& v = j[key];
  out.mode = key == "equals" ? ConditionMode::Equals
           : key == "notEquals" ? ConditionMode::NotEquals
           : key == "greater" ? ConditionMode::Greater : ConditionMode::Less;
  // Separates the tests by type: a bool takes only the unordered ones, a float only the ordered
  // ones, an int either. A float with "greater": 0.5 passes, while "equals": 0.5 is refused.
  const bool ordered = out.mode == ConditionMode::Greater || out.mode == ConditionMode::Less;
  switch (type) {
    case AnimatorParameterType::Bool:
      if (ordered) return Fail(error, where + "." + key + ": the bool '" + pname + "' can only be tested with equals or notEquals");
      if (!v.is_boolean()) return Fail(error, where + "." + key + ": expected true or false, got " + JsonTypeName(v));
      out.value.b = v.get<bool>();
      break;
    case AnimatorParameterType::Int:
      if (!v.is_number_integer()) return Fail(error, where + "." + key + ": expected a whole number, got " + v.dump());
      out.value.i = v.get<int32_t>();
      break;
    case AnimatorParameterType::Float:
      if (!ordered) return Fail(error, where + "." + key + ": the float '" + pname + "' can only be tested with greater or less");
      if (std::string why; !detail::ToFloat(v, out.value.f, why)) return Fail(error, where + "." + key + ": " + why);
      break;
    case AnimatorParameterType::Trigger: break;
  }
  return true;
}

// Resolves names to indexes, so c must already hold its states and its parameters with their
// hashes. Whether the transition has anything to make it fire is checked later, in Finish.
bool ReadTransition(const AnimatorController& c, const Json& j, const std::string& where, AnimatorTransition& t,
                    std::string& error) {
  if (!j.is_object()) return Fail(error, where + ": expected an object, got " + JsonTypeName(j));
  if (!CheckKeys(j, {"from", "to", "conditions", "exitTime", "duration", "toSelf"}, where, "a transition", error)) return false;
  if (!j.contains("from")) return Fail(error, where + ".from: expected a state's name, or \"*\" for any state");
  if (!j.contains("to")) return Fail(error, where + ".to: expected a state's name");
  if ((t.from = StateIndex(c, j["from"], true, where + ".from", error)) == -2) return false;
  if ((t.to = StateIndex(c, j["to"], false, where + ".to", error)) == -2) return false;
  if (j.contains("conditions")) {
    const Json& list = j["conditions"];
    if (!list.is_array()) return Fail(error, where + ".conditions: expected a list, got " + JsonTypeName(list));
    for (size_t i = 0; i < list.size(); ++i) {
      AnimatorCondition cond;
      if (!ReadCondition(c, list[i], where + ".conditions[" + std::to_string(i) + "]", cond, error)) return false;
      t.conditions.push_back(cond);
    }
  }
  // Null leaves the optional unset, like a missing field. An exit time of 0 does set it, which is
  // enough for Finish to accept a transition without conditions.
  if (j.contains("exitTime") && !j["exitTime"].is_null()) {
    std::string why;
    float exitTime = 0;
    if (!detail::ToFloat(j["exitTime"], exitTime, why) || exitTime < 0)
      return Fail(error, where + ".exitTime: expected a normalized time, 0 or more, got " + j["exitTime"].dump());
    t.exitTime = exitTime;
  }
  if (j.contains("duration")) {
    std::string why;
    if (!detail::ToFloat(j["duration"], t.duration, why) || t.duration < 0)
      return Fail(error, where + ".duration: expected seconds, 0 or more, got " + j["duration"].dump());
  }
  if (j.contains("toSelf")) {
    if (!j["toSelf"].is_boolean()) return Fail(error, where + ".toSelf: expected true or false");
    t.toSelf = j["toSelf"].get<bool>();
  }
  return true;
}

}  // namespace

std::shared_ptr<AnimatorController> AnimatorController::FromJson(const Json& json, std::string& error) {
  if (!json.is_object()) return Fail(error, std::string("expected a controller object, got ") + JsonTypeName(json)), nullptr;
  if (!CheckKeys(json, {"name", "parameters", "defaultState", "states", "transitions"}, "", "a controller", error)) return nullptr;
  auto c = std::make_shared<AnimatorController>();
  if (json.contains("name")) {
    if (!json["name"].is_string()) return Fail(error, "name: expected a string"), nullptr;
    c->name = json["name"].get<std::string>();
  }
  // Fails only when the key is present but not a list. An absent key succeeds with a null out, so
  // the pointers are tested before use; they point into json and copy nothing.
  auto list = [&](const char* key, const Json*& out) {
    out = nullptr;
    if (!json.contains(key)) return true;
    if (!json[key].is_array()) return Fail(error, std::string(key) + ": expected a list, got " + JsonTypeName(json[key]));
    out = &json[key];
    return true;
  };
  const Json *params, *states, *transitions;
  if (!list("parameters", params) || !list("states", states) || !list("transitions", transitions)) return nullptr;
  if (params)
    for (size_t i = 0; i < params->size(); ++i) {
      AnimatorParameter p;
      if (!ReadParameter((*params)[i], "parameters[" + std::to_string(i) + "]", p, error)) return nullptr;
      c->parameters.push_back(std::move(p));
    }
  // Finish checks this too, but without the early test a named default state would be reported as
  // unknown instead.
  if (!states || states->empty()) return Fail(error, "states: a controller needs at least one state"), nullptr;
  for (size_t i = 0; i < states->size(); ++i) {
    AnimatorState s;
    if (!ReadState((*states)[i], "states[" + std::to_string(i) + "]", s, error)) return nullptr;
    c->states.push_back(std::move(s));
  }
  // Parameter hashes are needed to read conditions; Finish checks them again with the rest.
  for (AnimatorParameter& p : c->parameters) p.hash = Hash(p.name);
  // When left out, defaultState stays 0, the first state listed.
  if (json.contains("defaultState")) {
    if ((c->defaultState = StateIndex(*c, json["defaultState"], false, "defaultState", error)) == -2) return nullptr;
  }
  if (transitions)
    for (size_t i = 0; i < transitions->size(); ++i) {
      AnimatorTransition t;
      if (!ReadTransition(*c, (*transitions)[i], "transitions[" + std::to_string(i) + "]", t, error)) return nullptr;
      c->transitions.push_back(std::move(t));
    }
  // Must follow the last push_back, since it also builds the tables TransitionsFrom reads.
  if (std::string why = c->Finish(); !why.empty()) return Fail(error, why), nullptr;
  return c;
}

std::shared_ptr<AnimatorController> AnimatorController::LoadFile(const std::string& path, std::string& error) {
  Json json;
  if (!detail::ReadDataJson(path, json, error)) return nullptr;
  std::string why;
  auto c = FromJson(json, why);
  if (!c) {
    // FromJson knows only the field, so the file is put in front here.
    error = "data/" + path + ": " + why;
    return nullptr;
  }
  if (c->name.empty()) c->name = path;
  return c;
}

}  // namespace engine

namespace engine {
namespace {
// Initializing this constant runs the lambda during static initialization, so no explicit
// registration call is needed; its value is not used. The returned pointer converts to
// shared_ptr<void> and still deletes the controller correctly.
[[maybe_unused]] const bool registered = [] {
  AssetStore::RegisterKind(AnimatorController::kAssetKind, [](const std::string& path, std::string& error) -> std::shared_ptr<void> {
    return AnimatorController::LoadFile(path, error);
  });
  return true;
}();
}  // namespace
}  // namespace engine
