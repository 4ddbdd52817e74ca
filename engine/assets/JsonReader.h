#pragma once
// Reads the JSON that designers write: comments are allowed, a syntax error says its line and
// column, and a key given twice in one object is noted instead of silently keeping the last.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Fields.h"

namespace engine {

struct JsonDocument {
  Json value;
  bool ok = false;
  int line = 0;           ///< of the syntax error, 1-based
  int column = 0;         ///< of the syntax error, 1-based, in bytes
  std::string error;      ///< the syntax error, without its position
  struct Duplicate {
    std::string pointer;  ///< JSON pointer of the object holding the key ("" is the document)
    std::string key;
  };
  std::vector<Duplicate> duplicates;
};

JsonDocument ReadJson(std::string_view text);

/// Appends a key or an index to a JSON pointer, escaped as RFC 6901 asks.
std::string JsonPointerChild(const std::string& pointer, std::string_view key);
std::string JsonPointerChild(const std::string& pointer, size_t index);

}  // namespace engine
