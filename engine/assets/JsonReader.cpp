/*
 * Parses JSON text through nlohmann's event interface, so that repeated keys can be seen before
 * the later value overwrites the earlier. ReadJson runs a Builder, which keeps a stack of the open
 * objects and arrays; each value is written straight into its place in the document, found from
 * the top of that stack. On failure ReadJson takes the position and the message out of the
 * parser's error text.
 */
#include "engine/assets/JsonReader.h"

#include <algorithm>
#include <cstdio>

namespace engine {

// With pointer "/units", the key "a/b~c" gives "/units/a~1b~0c".
std::string JsonPointerChild(const std::string& pointer, std::string_view key) {
  std::string out = pointer + "/";
  for (char c : key) {
    if (c == '~') out += "~0";
    else if (c == '/') out += "~1";
    else out += c;
  }
  return out;
}

std::string JsonPointerChild(const std::string& pointer, size_t index) {
  return pointer + "/" + std::to_string(index);
}

namespace {

// Builds the document as nlohmann's own parser would, and watches the keys on the way.
class Builder {
 public:
  explicit Builder(JsonDocument& doc) : doc_(doc) {}

  bool null() { return Add(Json(nullptr)); }
  bool boolean(bool v) { return Add(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return Add(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return Add(Json(v)); }
  bool number_float(Json::number_float_t v, const std::string&) { return Add(Json(v)); }
  bool string(std::string& v) { return Add(Json(std::move(v))); }
  bool binary(Json::binary_t& v) { return Add(Json::binary(std::move(v))); }

  bool start_object(std::size_t) { return Open(Json::object()); }
  bool key(std::string& k) {
    Frame& f = stack_.back();
    // The key enters the object when its value arrives, in Slot, so finding it here means an
    // earlier member had it.
    if (f.value->contains(k)) doc_.duplicates.push_back({f.pointer, k});
    f.key = std::move(k);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_array() { return Close(); }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
    errorAt_ = position;
    error_ = ex.what();
    return false;
  }

  std::size_t errorAt() const { return errorAt_; }
  const std::string& error() const { return error_; }

 private:
  struct Frame {
    // Points into the document. A container gains no elements while one inside it is open, so
    // these pointers stay valid.
    Json* value;
    std::string pointer;
    std::string key;  ///< the key whose value comes next, in an object
  };

  // Where the next value goes, and its pointer.
  Json* Slot(std::string* pointer) {
    if (stack_.empty()) {
      if (pointer) *pointer = "";
      return &doc_.value;
    }
    Frame& f = stack_.back();
    if (f.value->is_array()) {
      // The size before the push is the new element's index: 0 in an empty array.
      if (pointer) *pointer = JsonPointerChild(f.pointer, f.value->size());
      f.value->push_back(nullptr);
      return &f.value->back();
    }
    if (pointer) *pointer = JsonPointerChild(f.pointer, f.key);
    return &(*f.value)[f.key];
  }
  bool Add(Json v) {
    *Slot(nullptr) = std::move(v);
    return true;
  }
  bool Open(Json container) {
    std::string pointer;
    Json* slot = Slot(&pointer);
    *slot = std::move(container);
    stack_.push_back({slot, std::move(pointer), {}});
    return true;
  }
  bool Close() {
    stack_.pop_back();
    return true;
  }

  JsonDocument& doc_;
  std::vector<Frame> stack_;
  std::size_t errorAt_ = 0;
  std::string error_;
};

}  // namespace

JsonDocument ReadJson(std::string_view text) {
  JsonDocument doc;
  Builder builder(doc);
  doc.ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                           /*strict=*/true, /*ignore_comments=*/true);
  if (doc.ok) return doc;
  // Drops the half-built value; duplicates found before the error stay.
  doc.value = nullptr;
  // "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..."
  const std::string& what = builder.error();
  const size_t at = what.find(" at line ");
  if (at == std::string::npos || std::sscanf(what.c_str() + at, " at line %d, column %d", &doc.line, &doc.column) != 2) {
    // Without a position in the message, the line is counted from the newlines before the error
    // offset, clamped to the text's length; column 0 means not known.
    doc.line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + std::min(builder.errorAt(), text.size()), '\n'));
    doc.column = 0;
  }
  // Searching from the position keeps what follows "column 5: ", here "syntax error ...".
  const size_t colon = what.find(": ", at == std::string::npos ? 0 : at);
  doc.error = colon == std::string::npos ? what : what.substr(colon + 2);
  if (doc.error.empty()) doc.error = "not valid JSON";
  return doc;
}

}  // namespace engine
