#pragma once
// Template JSON as text a designer keeps editing by hand. The saver gives values; this gives
// them the layout of the file they came from, so a save changes only what was changed:
//   - keys keep the file's order; keys the file lacked go where they belong among them
//     (an object's name before its transform, a component's type first, its fields in the
//     order the component declares them);
//   - `//` and `/* */` comments stay with the key or list entry they stood next to (children
//     are matched by name, components by type, in turn; other lists by position);
//   - a list or object written on one line stays on one line, numbers keep their spelling
//     ("8.0") while their value is unchanged, and lists of numbers the file did not have follow
//     the file's habit (one line or one number a line).
// Comments of a key or entry that is gone go with it.

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Fields.h"

namespace engine {

/// The name of the root of the template at a data path ("" when unknown): a copy named as its
/// template's root is saved without its name, and the file may have written it.
using TemplateRootName = std::function<std::string(const std::string& path)>;

/// `value` as template text laid out like `original` (the file's previous text; empty or
/// unreadable: the project's usual layout, two spaces a level, short lists on one line).
std::string FormatTemplateText(const Json& value, std::string_view original = {}, const TemplateRootName& rootName = {});

}  // namespace engine
