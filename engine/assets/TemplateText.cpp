/*
 * Writes template JSON as text that stays close to an earlier version of the file, so that saving
 * changes little beyond the values that differ. Reader turns the old text into a tree of Layouts
 * holding spellings, comments, key order and line breaks; Writer then walks the new value and that
 * tree side by side, pairing members by key and list entries by identity. Where no old counterpart
 * exists, default ordering and the file's own habit for lists decide. An original that cannot be
 * read is dropped as a whole, and the value is then written in the default style.
 */
#include "engine/assets/TemplateText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/TypeInfo.h"

namespace engine {
namespace {

// What the previous file said about one value: its spelling, its comments, its shape.
struct Layout {
  // Decides which of the members below mean something: raw for a scalar, items, beforeClose and
  // oneLine for a container. Writer ignores a container's layout when the new value is of another
  // kind.
  enum class Kind { Scalar, Object, Array } kind = Kind::Scalar;
  // Kept exactly as written, quotes and escapes included, so 1.50 or an escaped letter can be put
  // back unchanged.
  std::string raw;        ///< a scalar's spelling
  bool oneLine = false;   ///< a container written without a line break inside
  struct Item {
    std::string key;                   ///< object member's key; "" in a list
    std::vector<std::string> before;   ///< comments on the lines above it
    std::string after;                 ///< a comment after it on its line
    std::unique_ptr<Layout> value;
  };
  std::vector<Item> items;
  std::vector<std::string> beforeClose;  ///< comments after the last item
  // An object's identity among its siblings in a list.
  std::string name, type, instance;
};

struct Comment {
  std::string text;
  // Tells a comment that trails an item on its line from one that stands above the next item.
  bool newlineBefore;  ///< a line break between the previous token and the comment
};

// Reads JSON with comments into Layouts. Any surprise gives up: the text then has no layout.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  std::unique_ptr<Layout> Document(std::vector<std::string>& head, std::vector<std::string>& tail) {
    for (Comment& c : Gap()) head.push_back(std::move(c.text));
    auto root = Value();
    if (!root) return nullptr;
    for (Comment& c : Gap()) tail.push_back(std::move(c.text));
    // Anything left over after the root value rejects the text. An unclosed block comment at the
    // end is rejected here too, since Gap stops in front of it.
    return i_ == s_.size() ? std::move(root) : nullptr;
  }

 private:
  // Whitespace and comments up to the next token.
  std::vector<Comment> Gap() {
    std::vector<Comment> out;
    bool newline = false;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '\n') {
        newline = true;
        ++i_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++i_;
      } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
        const size_t end = s_.find('\n', i_);
        const size_t stop = end == std::string_view::npos ? s_.size() : end;
        std::string text(s_.substr(i_, stop - i_));
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
        out.push_back({std::move(text), newline});
        // The flag describes the gap since the last token or comment, so it starts again here. The
        // scan stops on the line break itself, and the next round sets the flag for whatever
        // follows.
        newline = false;
        i_ = stop;
      } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '*') {
        const size_t end = s_.find("*/", i_ + 2);
        if (end == std::string_view::npos) {
          failed_ = true;
          return out;
        }
        // A block comment over several lines stays one text with its line breaks inside.
        out.push_back({std::string(s_.substr(i_, end + 2 - i_)), newline});
        newline = false;
        i_ = end + 2;
      } else {
        break;
      }
    }
    return out;
  }

  bool Eat(char c) {
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }

  // Returns the string with its quotes and escapes. A backslash skips two characters, so an
  // escaped quote does not end the string; if that runs past the end of the text, the second Eat
  // fails.
  std::optional<std::string> String() {
    if (!Eat('"')) return std::nullopt;
    const size_t start = i_ - 1;
    while (i_ < s_.size() && s_[i_] != '"') i_ += s_[i_] == '\\' ? 2 : 1;
    if (!Eat('"')) return std::nullopt;
    return std::string(s_.substr(start, i_ - start));
  }

  static std::string Unquote(const std::string& raw) {
    // Parsing with exceptions off yields a discarded value for bad input, and the result is then
    // "", the same as for a scalar that is not a string.
    Json j = Json::parse(raw, nullptr, false);
    return j.is_string() ? j.get<std::string>() : std::string();
  }

  std::unique_ptr<Layout> Value() {
    // The caller must have skipped the gap first, as the value is expected right at i_. The depth
    // limit keeps deeply nested text from exhausting the call stack. Failing returns leave depth_
    // raised, which does no harm because the whole read is then given up.
    if (failed_ || i_ >= s_.size() || ++depth_ > 200) return nullptr;
    auto out = std::make_unique<Layout>();
    const size_t start = i_;
    const char c = s_[i_];
    if (c == '{' || c == '[') {
      const bool object = c == '{';
      const char close = object ? '}' : ']';
      out->kind = object ? Layout::Kind::Object : Layout::Kind::Array;
      ++i_;
      // Comments wait in pending until it is known what they belong to: the next item takes them
      // as its before lines, or, when the container closes first, they become beforeClose.
      std::vector<Comment> pending = Gap();
      bool first = true;
      while (!failed_) {
        if (Eat(close)) break;
        if (!first) {
          if (!Eat(',')) return nullptr;
          std::vector<Comment> more = Gap();
          // A comment on the line of the item before, after its comma, is that item's.
          if (!more.empty() && !more.front().newlineBefore && !out->items.empty() && out->items.back().after.empty()) {
            out->items.back().after = more.front().text;
            more.erase(more.begin());
          }
          pending.insert(pending.end(), more.begin(), more.end());
          if (Eat(close)) break;  // a trailing comma is not JSON; the loader would have refused it
        }
        first = false;
        Layout::Item item;
        for (Comment& p : pending) item.before.push_back(std::move(p.text));
        pending.clear();
        if (object) {
          auto key = String();
          if (!key) return nullptr;
          item.key = Unquote(*key);
          // Comments between a key, its colon and its value have no place in a Layout and are not
          // kept.
          Gap();
          if (!Eat(':')) return nullptr;
          Gap();
        }
        item.value = Value();
        if (!item.value) return nullptr;
        std::vector<Comment> gap = Gap();
        for (Comment& g : gap) {
          // The first comment on the value's own line is its trailing one; further ones, and those
          // on later lines, go to what follows.
          if (!g.newlineBefore && item.after.empty()) item.after = std::move(g.text);
          else pending.push_back(std::move(g));
        }
        // Remembered on the container so that a list holding this object can find it again even
        // after entries were added, removed or reordered.
        if (object && item.value->kind == Layout::Kind::Scalar) {
          if (item.key == "name") out->name = Unquote(item.value->raw);
          if (item.key == "type") out->type = Unquote(item.value->raw);
          if (item.key == "instance") out->instance = Unquote(item.value->raw);
        }
        out->items.push_back(std::move(item));
      }
      for (Comment& p : pending) out->beforeClose.push_back(std::move(p.text));
      // Looks at the whole text from bracket to bracket, so a line break in a nested value or a
      // comment also makes this container a long one.
      out->oneLine = s_.substr(start, i_ - start).find('\n') == std::string_view::npos;
    } else if (c == '"') {
      auto raw = String();
      if (!raw) return nullptr;
      out->raw = *raw;
    } else {
      while (i_ < s_.size() && std::string_view("{}[],: \t\r\n/").find(s_[i_]) == std::string_view::npos) ++i_;
      // No character was consumed, as when a comma stands where a value should. The spelling is
      // not checked otherwise; SameScalar parses it before it is reused.
      if (i_ == start) return nullptr;
      out->raw = std::string(s_.substr(start, i_ - start));
    }
    --depth_;
    return failed_ ? nullptr : std::move(out);
  }

  std::string_view s_;
  size_t i_ = 0;
  int depth_ = 0;
  bool failed_ = false;
};

// Where an object stands in a template, which decides the order its new keys take.
enum class Place { Object, Transform, Component, Other };

bool IsScalar(const Json& v) { return !v.is_object() && !v.is_array(); }

// Position of a key in the usual order for its place, or -1 for a key that has none. KeyOrder uses
// it for keys the file did not have.
int Rank(Place place, const std::string& key, const TypeInfo* type) {
  static const std::vector<std::string> kObject{"instance", "name", "tag", "layer", "active", "transform", "components", "children"};
  static const std::vector<std::string> kTransform{"position", "rotation", "scale"};
  auto indexIn = [&](const std::vector<std::string>& keys) {
    auto it = std::find(keys.begin(), keys.end(), key);
    return it == keys.end() ? -1 : static_cast<int>(it - keys.begin());
  };
  switch (place) {
    case Place::Object: return indexIn(kObject);
    case Place::Transform: return indexIn(kTransform);
    case Place::Component: {
      if (key == "type") return 0;
      if (key == "enabled") return 1;
      if (!type) return -1;
      const auto& fields = type->Fields();
      // Fields follow "type" and "enabled" in the order the type lists them, so the third field
      // has rank 4.
      for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == key) return static_cast<int>(i) + 2;
      return -1;
    }
    case Place::Other: return -1;
  }
  return -1;
}

// A list entry's identity, to find its old layout: objects by name, type or template (the
// n-th of each), anything else by position.
std::string EntryKey(const std::string& name, const std::string& type, const std::string& instance, size_t index) {
  if (!name.empty()) return "n:" + name;
  if (!type.empty()) return "t:" + type;
  if (!instance.empty()) return "i:" + instance;
  return "#" + std::to_string(index);
}

// Must build its key the same way as the one made from a Layout, or old and new entries would no
// longer meet in MatchEntries.
std::string KeyOfValue(const Json& v, size_t index) {
  auto str = [&](const char* k) {
    if (!v.is_object()) return std::string();
    auto it = v.find(k);
    return it != v.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  return EntryKey(str("name"), str("type"), str("instance"), index);
}

class Writer {
 public:
  Writer(bool inlineNumberLists, TemplateRootName rootName)
      : inlineNumberLists_(inlineNumberLists), rootName_(std::move(rootName)) {}

  void Write(const Json& v, const Layout* lay, Place place, int indent, std::string& out) {
    // An unchanged value keeps its old spelling, so 1.50 is not rewritten as 1.5.
    if (lay && lay->kind == Layout::Kind::Scalar && IsScalar(v) && SameScalar(lay->raw, v)) {
      out += lay->raw;
      return;
    }
    if (v.is_object()) return WriteObject(v, lay && lay->kind == Layout::Kind::Object ? lay : nullptr, place, indent, out);
    if (v.is_array()) return WriteArray(v, lay && lay->kind == Layout::Kind::Array ? lay : nullptr, indent, out);
    out += Scalar(v);
  }

 private:
  static bool SameScalar(const std::string& raw, const Json& v) {
    const Json old = Json::parse(raw, nullptr, false);
    if (old.is_discarded()) return false;
    if (old.is_number() && v.is_number()) {
      const double a = old.get<double>(), b = v.get<double>();
      // Values that passed through a float field come back as slightly different doubles: 0.1
      // returns as about 0.100000001. Comparing as float treats them as equal, and the file keeps
      // its 0.1.
      return a == b || static_cast<float>(a) == static_cast<float>(b);
    }
    return old == v;
  }

  static std::string Scalar(const Json& v) {
    if (v.is_number_float()) {
      const double d = v.get<double>();
      // Whole numbers are written as a designer writes them: 4, not 4.0.
      if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
        char buf[32];
        auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(d));
        return std::string(buf, res.ptr);
      }
    }
    return v.dump();
  }

  static void Indent(int n, std::string& out) { out.append(static_cast<size_t>(n) * 2, ' '); }

  // Looks at this container's own items and closing lines; nested containers are asked when they
  // are written themselves.
  static bool HasComments(const Layout* lay) {
    if (!lay) return false;
    if (!lay->beforeClose.empty()) return true;
    for (const auto& item : lay->items)
      if (!item.before.empty() || !item.after.empty()) return true;
    return false;
  }

  // Writes `v` on one line; comments inside, if any, force the long form before we get here.
  void WriteInline(const Json& v, const Layout* lay, Place place, std::string& out) {
    if (v.is_object()) {
      const auto order = KeyOrder(v, lay, place);
      out += "{ ";
      bool first = true;
      for (const std::string& key : order) {
        if (!first) out += ", ";
        first = false;
        out += Json(key).dump() + ": ";
        const Layout::Item* old = lay ? FindMember(*lay, key) : nullptr;
        Write(v.at(key), old ? old->value.get() : nullptr, ChildPlace(key, v.at(key)), 0, out);
      }
      out += order.empty() ? "}" : " }";
      return;
    }
    out += "[";
    const auto olds = MatchEntries(v, lay);
    for (size_t i = 0; i < v.size(); ++i) {
      if (i) out += ", ";
      Write(v[i], olds[i] ? olds[i]->value.get() : nullptr, EntryPlace(v[i]), 0, out);
    }
    out += "]";
  }

  // Children and components do not come through here when written in long form: WriteObject sends
  // those lists to WriteList with the place from EntryPlaceIn.
  static Place ChildPlace(const std::string& key, const Json& value) {
    if (key == "transform" && value.is_object()) return Place::Transform;
    return Place::Other;
  }
  Place EntryPlaceIn(const std::string& listKey) const {
    if (listKey == "children") return Place::Object;
    if (listKey == "components") return Place::Component;
    return Place::Other;
  }
  static Place EntryPlace(const Json&) { return Place::Other; }

  static const Layout::Item* FindMember(const Layout& lay, const std::string& key) {
    for (const auto& item : lay.items)
      if (item.key == key) return &item;
    return nullptr;
  }

  // Keys the file already had keep their order, and new ones are slotted in by rank. With "name"
  // and "components" in the file, a new "tag" has rank 2 and goes in front of "components", which
  // has rank 6.
  std::vector<std::string> KeyOrder(const Json& v, const Layout* lay, Place place) const {
    const TypeInfo* type = nullptr;
    if (place == Place::Component)
      if (auto it = v.find("type"); it != v.end() && it->is_string()) type = TypeRegistry::Find(it->get<std::string>());
    std::vector<std::string> order;
    if (lay)
      for (const auto& item : lay->items)
        if (v.contains(item.key) && std::find(order.begin(), order.end(), item.key) == order.end()) order.push_back(item.key);
    std::vector<std::pair<int, std::string>> added;
    for (auto it = v.begin(); it != v.end(); ++it)
      if (std::find(order.begin(), order.end(), it.key()) == order.end()) added.emplace_back(Rank(place, it.key(), type), it.key());
    std::stable_sort(added.begin(), added.end(), [](const auto& a, const auto& b) {
      // Keys without a rank sort behind the ranked ones, and the stable sort leaves them in the
      // order the value gives them.
      const int ra = a.first < 0 ? 1 << 20 : a.first, rb = b.first < 0 ? 1 << 20 : b.first;
      return ra < rb;
    });
    // Not a structured binding: clang 14 (the fuzz build) cannot capture one in the lambda below.
    for (const auto& entry : added) {
      const int rank = entry.first;
      const std::string& key = entry.second;
      auto at = order.end();
      // Keys of rank -1 are passed over in this search, so an unknown key in the file does not
      // hold back a new one. Without a rank the new key goes to the end.
      if (rank >= 0)
        at = std::find_if(order.begin(), order.end(), [&](const std::string& k) { return Rank(place, k, type) > rank; });
      order.insert(at, key);
    }
    return order;
  }

  // For each entry of the new list, the old list's item it continues, or nullptr.
  std::vector<const Layout::Item*> MatchEntries(const Json& v, const Layout* lay) const {
    std::vector<const Layout::Item*> out(v.size(), nullptr);
    if (!lay) return out;
    std::map<std::string, std::vector<const Layout::Item*>> olds;
    std::map<std::string, size_t> seen;
    for (size_t i = 0; i < lay->items.size(); ++i) {
      const Layout& l = *lay->items[i].value;
      std::string name = l.name;
      // A copy without a name is filed under its template's root name, the same as is done for the
      // new entries below. The two then match even if one side writes the name and the other
      // leaves it out.
      if (name.empty() && !l.instance.empty() && rootName_) name = rootName_(l.instance);
      olds[EntryKey(name, l.type, l.instance, i)].push_back(&lay->items[i]);
    }
    for (size_t i = 0; i < v.size(); ++i) {
      std::string key = KeyOfValue(v[i], i);
      // A copy saved without its name is named as its template's root.
      if (key.starts_with("i:") && rootName_) {
        const std::string name = rootName_(v[i]["instance"].get<std::string>());
        if (!name.empty()) key = "n:" + name;
      }
      // Entries that share a key are paired in order: the second component of one type continues
      // the second old one of that type. A third with just two old ones gets nullptr and is
      // written without a layout.
      const size_t n = seen[key]++;
      auto it = olds.find(key);
      if (it != olds.end() && n < it->second.size()) out[i] = it->second[n];
    }
    return out;
  }

  static void Comments(const std::vector<std::string>& lines, int indent, std::string& out) {
    for (const std::string& c : lines) {
      Indent(indent, out);
      out += c;
      out += '\n';
    }
  }

  // Keys the file wrote out at their defaults, which the saver leaves out, stay in the file
  // with that default. Only where a missing key means the default: objects made in this file,
  // not copies of another template (there it means "as that template has it").
  Json Augment(const Json& v, const Layout* lay, Place place, bool fresh) const {
    if (!lay) return v;
    Json out = v;
    // A copy named as its template's root was: the saver leaves the name out, the file had it.
    if (place == Place::Object && !fresh && rootName_ && !v.contains("name") && v.contains("instance") &&
        v["instance"].is_string())
      for (const auto& item : lay->items)
        if (item.key == "name") {
          const std::string name = rootName_(v["instance"].get<std::string>());
          if (!name.empty()) out["name"] = name;
        }
    // A copy of another template stops here, because writing a default into it would override what
    // that template sets.
    if (!fresh) return out;
    const TypeInfo* type = nullptr;
    Json defaults = Json::object();
    if (place == Place::Object) {
      // The transform comes back as an empty object on purpose: when it is written in turn, its
      // own layout restores the position, rotation or scale the file had spelled out.
      defaults = {{"tag", "Untagged"}, {"layer", "Default"}, {"active", true}, {"transform", Json::object()}};
    } else if (place == Place::Transform) {
      defaults = {{"position", {0, 0, 0}}, {"rotation", {0, 0, 0}}, {"scale", {1, 1, 1}}};
    } else if (place == Place::Component) {
      if (auto it = v.find("type"); it != v.end() && it->is_string()) type = TypeRegistry::Find(it->get<std::string>());
      // Without a registered type that can create an instance the defaults are unknown, and
      // nothing is added.
      if (!type || !type->create) return v;
      defaults = ComponentDefaults(*type);
      defaults["enabled"] = true;
    } else {
      return v;
    }
    // Driven by the old items, so a default is put back only if the file had written that key. A
    // file with "active": true keeps the line, and one without it does not gain it.
    for (const auto& item : lay->items) {
      if (v.contains(item.key)) continue;
      auto d = defaults.find(item.key);
      if (d == defaults.end()) continue;
      // The layer's default is written either way the file wrote it.
      if (place == Place::Object && item.key == "layer" && item.value->raw == "0") out[item.key] = 0;
      else out[item.key] = *d;
    }
    return out;
  }

  // Creates a temporary component and saves its fields, so the defaults are those a new instance
  // really has. References are described as null because there is no template around it to refer
  // to.
  static Json ComponentDefaults(const TypeInfo& type) {
    struct None final : FieldSaveContext {
      Json DescribeReference(const Object*) override { return nullptr; }
    } none;
    Json values = Json::object();
    std::unique_ptr<Component> fresh = type.create();
    for (const FieldInfo& f : type.Fields()) values[f.name] = f.save(static_cast<const Object*>(fresh.get()), none);
    return values;
  }

  void WriteObject(const Json& given, const Layout* lay, Place place, int indent, std::string& out) {
    // fresh_ has an entry for each enclosing object, innermost last. Transforms and components
    // take the answer of the object that holds them, whereas an object decides for itself by
    // having an "instance" key or not.
    const bool parentFresh = fresh_.empty() || fresh_.back();
    const bool fresh = place == Place::Object ? !given.contains("instance") : parentFresh;
    const Json v = Augment(given, lay, place, fresh);
    if (place == Place::Object) fresh_.push_back(fresh);
    // Takes the entry off again on each of the returns below; a leftover one would give later
    // siblings the wrong answer about defaults.
    struct Pop {
      std::vector<bool>* stack;
      bool on;
      ~Pop() {
        if (on) stack->pop_back();
      }
    } pop{&fresh_, place == Place::Object};
    if (v.empty() && !HasComments(lay)) {
      out += "{}";
      return;
    }
    // A known object keeps its shape. A new one goes on one line only if it has a single scalar
    // member, such as { "type": "Light" }, and the file favours short lists.
    const bool oneLine = lay ? lay->oneLine : (v.size() == 1 && IsScalar(v.begin().value()) && inlineNumberLists_);
    if (oneLine && !HasComments(lay)) return WriteInline(v, lay, place, out);
    const auto order = KeyOrder(v, lay, place);
    out += "{\n";
    // Runs over the keys of the new value, so a member that is gone takes its comments with it.
    for (size_t i = 0; i < order.size(); ++i) {
      const std::string& key = order[i];
      const Layout::Item* old = lay ? FindMember(*lay, key) : nullptr;
      if (old) Comments(old->before, indent + 1, out);
      Indent(indent + 1, out);
      out += Json(key).dump() + ": ";
      const Json& value = v.at(key);
      if (value.is_array() && (key == "children" || key == "components"))
        WriteList(value, old ? old->value.get() : nullptr, EntryPlaceIn(key), indent + 1, out);
      else
        Write(value, old ? old->value.get() : nullptr, ChildPlace(key, value), indent + 1, out);
      // The comma has to precede the trailing comment, since a // comment would swallow it.
      if (i + 1 < order.size()) out += ',';
      if (old && !old->after.empty()) out += " " + old->after;
      out += '\n';
    }
    if (lay) Comments(lay->beforeClose, indent + 1, out);
    Indent(indent, out);
    out += '}';
  }

  void WriteArray(const Json& v, const Layout* lay, int indent, std::string& out) {
    WriteList(v, lay, Place::Other, indent, out);
  }

  void WriteList(const Json& v, const Layout* lay, Place entries, int indent, std::string& out) {
    // WriteObject passes the old layout of "children" and "components" without checking its kind,
    // so a layout that is not a list is dropped here.
    if (lay && lay->kind != Layout::Kind::Array) lay = nullptr;
    if (v.empty() && !HasComments(lay)) {
      out += "[]";
      return;
    }
    const bool scalars = std::all_of(v.begin(), v.end(), [](const Json& e) { return IsScalar(e); });
    // An old list keeps its shape whatever it now holds. A new one goes on one line if it contains
    // nothing but scalars and that is the file's habit, so a position becomes [1, 2, 3].
    const bool oneLine = lay ? lay->oneLine : (scalars && inlineNumberLists_);
    if (oneLine && !HasComments(lay)) return WriteInline(v, lay, Place::Other, out);
    const auto olds = MatchEntries(v, lay);
    out += "[\n";
    for (size_t i = 0; i < v.size(); ++i) {
      const Layout::Item* old = olds[i];
      if (old) Comments(old->before, indent + 1, out);
      Indent(indent + 1, out);
      const Layout* oldValue = old ? old->value.get() : nullptr;
      // Passes the entry's place on, which Write could not work out from the value alone; key
      // order, restored defaults and the fresh_ stack depend on it.
      if (entries == Place::Object && v[i].is_object()) WriteObject(v[i], oldValue && oldValue->kind == Layout::Kind::Object ? oldValue : nullptr, Place::Object, indent + 1, out);
      else if (entries == Place::Component && v[i].is_object()) WriteObject(v[i], oldValue && oldValue->kind == Layout::Kind::Object ? oldValue : nullptr, Place::Component, indent + 1, out);
      else Write(v[i], oldValue, Place::Other, indent + 1, out);
      if (i + 1 < v.size()) out += ',';
      if (old && !old->after.empty()) out += " " + old->after;
      out += '\n';
    }
    if (lay) Comments(lay->beforeClose, indent + 1, out);
    Indent(indent, out);
    out += ']';
  }

  bool inlineNumberLists_;
  TemplateRootName rootName_;
  std::vector<bool> fresh_;  ///< for each object being written: made in this file (not a copy)
};

// Whether the file writes its lists of numbers on one line: the habit of most of them.
bool InlineHabit(const Layout* lay, bool fallback) {
  int inlined = 0, spread = 0;
  std::vector<const Layout*> todo{lay};
  while (!todo.empty()) {
    const Layout* at = todo.back();
    todo.pop_back();
    if (!at || at->kind == Layout::Kind::Scalar) continue;
    bool scalars = at->kind == Layout::Kind::Array && !at->items.empty();
    for (const auto& item : at->items) {
      scalars = scalars && item.value->kind == Layout::Kind::Scalar;
      // Objects and mixed lists do not count themselves but are still searched for lists inside.
      todo.push_back(item.value.get());
    }
    if (scalars) ++(at->oneLine ? inlined : spread);
  }
  if (inlined == spread) return fallback;
  return inlined > spread;
}

}  // namespace

std::string FormatTemplateText(const Json& value, std::string_view original, const TemplateRootName& rootName) {
  std::vector<std::string> head, tail;
  std::unique_ptr<Layout> layout;
  if (!original.empty()) layout = Reader(original).Document(head, tail);
  // Document may have collected the leading comments before it gave up; without this they would
  // appear above text that keeps nothing else of the file.
  if (!layout) head.clear(), tail.clear();
  std::string out;
  for (const std::string& c : head) out += c + "\n";
  Writer writer(InlineHabit(layout.get(), true), rootName);
  std::string body;
  // The root is an object of the template; anything else is written as it comes.
  if (value.is_object()) {
    // If the old root was not an object there is nothing to pair the members with, though the
    // comments around it are still written.
    const Layout* lay = layout && layout->kind == Layout::Kind::Object ? layout.get() : nullptr;
    writer.Write(value, lay, Place::Object, 0, body);
  } else {
    writer.Write(value, layout.get(), Place::Other, 0, body);
  }
  out += body;
  out += '\n';
  for (const std::string& c : tail) out += c + "\n";
  return out;
}

}  // namespace engine
