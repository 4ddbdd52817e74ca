#pragma once
// Reading and writing a component's declared fields as JSON from outside the game, the way the
// inspector edits them live. The same field declaration that loads templates does the work, so
// what a template may say, the inspector may set, with the same checks.
//
// References are written and read as paths from a root object of the scene ("Canvas/Panel"),
// or {"template": path}; assets as their data path.

#include <string>

#include "engine/core/Fields.h"

namespace engine {

class Component;
class Object;
class Scene;
class SceneObject;

/// The path of an object from its root object, names joined by '/'.
std::string ScenePath(const SceneObject& object);

/// A field's value now, as JSON.
Json GetFieldJson(const Component& owner, const FieldInfo& field);
/// Sets a field from JSON and runs the component's OnValidate. On bad data the field keeps its
/// value and `error` names the field and what was expected.
bool SetFieldJson(Component& owner, const FieldInfo& field, const Json& value, std::string& error);

}  // namespace engine
