/*
 * Moves field values between memory and JSON, and from one record to another, driven by lists of
 * FieldInfo. The record functions find the field for each key and hand the value to that field's
 * own load, save or copy function; the float helpers below them also serve rotations and colours.
 * Loaders report failure by returning false with a message, and the record loader puts the field's
 * path in front of it as the failure travels outwards.
 */
#include "engine/core/Fields.h"

#include <charconv>
#include <cstdlib>
#include <limits>

namespace engine {

const char* JsonTypeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "a whole number";
    case Json::value_t::number_float: return "a number";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "a list";
    case Json::value_t::object: return "an object";
    default: return "an unsupported value";
  }
}

namespace detail {

// Leaves `out` alone on failure, so the caller's old value survives.
bool ToFloat(const Json& j, float& out, std::string& err) {
  if (!j.is_number()) {
    err = std::string("expected a number, got ") + JsonTypeName(j);
    return false;
  }
  const double d = j.get<double>();
  // Out of range would quietly become infinity, and a huge number in a template is a typo.
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
    err = "number " + j.dump() + " is out of range for a 32-bit float";
    return false;
  }
  out = static_cast<float>(d);
  return true;
}

Json FloatToJson(float v) {
  if (!std::isfinite(v)) return nullptr;  // JSON has no infinities; made in code, never loaded
  if (v == 0.0f) return 0.0;              // no "-0"
  char buf[32];
  // Writes the shortest text that reads back as the same float, then reparses it as a double: 0.1f
  // is saved as 0.1, where a direct cast would show 0.10000000149011612.
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  *res.ptr = '\0';
  return std::strtod(buf, nullptr);
}

bool LoadFloats(float* out, int n, const Json& j, std::string& err) {
  if (!j.is_array() || static_cast<int>(j.size()) != n) {
    err = "expected a list of " + std::to_string(n) + " numbers, got " +
          (j.is_array() ? std::to_string(j.size()) + " values" : std::string(JsonTypeName(j)));
    return false;
  }
  // Room for four, so `n` must not exceed 4. Collecting the values here first means a bad element
  // leaves `out` wholly unchanged.
  float values[4];
  for (int i = 0; i < n; ++i) {
    std::string why;
    if (!ToFloat(j[i], values[i], why)) {
      err = "[" + std::to_string(i) + "]: " + why;
      return false;
    }
  }
  for (int i = 0; i < n; ++i) out[i] = values[i];
  return true;
}

Json SaveFloats(const float* v, int n) {
  Json a = Json::array();
  for (int i = 0; i < n; ++i) a.push_back(FloatToJson(v[i]));
  return a;
}

// Goes through the keys of the JSON, not the fields, so a field that is not mentioned keeps its
// value. Fields loaded before a failing key stay changed.
bool LoadRecordFields(const std::vector<FieldInfo>& fields, void* owner, const Json& j, FieldLoadContext& ctx,
                      std::string& err, const char* typeName) {
  if (!j.is_object()) {
    err = std::string("expected an object (") + typeName + "), got " + JsonTypeName(j);
    return false;
  }
  for (auto it = j.begin(); it != j.end(); ++it) {
    const FieldInfo* field = nullptr;
    for (const FieldInfo& f : fields) {
      if (f.name == it.key()) field = &f;
      for (const std::string& alias : f.aliases)
        if (alias == it.key()) field = &f;
      if (field) break;
    }
    if (!field) {
      std::string known;
      for (const FieldInfo& f : fields) known += (known.empty() ? "" : ", ") + f.name;
      err = "." + it.key() + ": " + typeName + " has no field '" + it.key() + "' (fields: " + known + ")";
      return false;
    }
    std::string inner;
    if (!field->load(owner, it.value(), ctx, inner)) {
      // Joins nested paths without a separator: a field `offset` with inner error "[1]: expected a
      // number" gives ".offset[1]: expected a number", while a plain message gets ": " in between.
      // The field's main name is shown even if the key was an alias.
      err = "." + field->name + ((!inner.empty() && (inner[0] == '[' || inner[0] == '.')) ? inner : ": " + inner);
      return false;
    }
  }
  return true;
}

// Writes main names only, so data loaded through an alias is saved under the current name.
Json SaveRecordFields(const std::vector<FieldInfo>& fields, const void* owner, FieldSaveContext& ctx) {
  Json o = Json::object();
  for (const FieldInfo& f : fields) o[f.name] = f.save(owner, ctx);
  return o;
}

// Both pointers must be records of the type that `fields` describes; through void* nothing checks
// this.
void CopyFields(const std::vector<FieldInfo>& fields, void* dst, const void* src, const CopyContext& ctx) {
  for (const FieldInfo& f : fields) f.copy(dst, src, ctx);
}

}  // namespace detail

Json FieldTraits<Quat>::Save(const Quat& v, FieldSaveContext&) {
  // Rounded to a ten-thousandth of a degree: the quaternion round trip leaves noise in the last
  // digits (90 comes back as 89.99999), which would otherwise show in every saved file.
  Vec3 e = QuatToEuler(v);
  for (int i = 0; i < 3; ++i) {
    float& a = e[i];
    a = std::round(a * 10000.0f) / 10000.0f;
    // Rounding can reach a full turn: 359.99997 becomes 360, which is stored as 0.
    if (a >= 360.0f) a -= 360.0f;
  }
  return detail::SaveFloats(&e.x, 3);
}

bool FieldTraits<Quat>::Load(Quat& v, const Json& j, FieldLoadContext&, std::string& err) {
  Vec3 e;
  if (!detail::LoadFloats(&e.x, 3, j, err)) {
    err = "expected Euler angles in degrees [x, y, z]" + (err.empty() ? "" : " (" + err + ")");
    return false;
  }
  v = EulerToQuat(e);
  return true;
}

Json FieldTraits<Color>::Save(const Color& v, FieldSaveContext&) { return detail::SaveFloats(&v.r, 4); }

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool FieldTraits<Color>::Load(Color& v, const Json& j, FieldLoadContext&, std::string& err) {
  if (j.is_string()) {
    // Parsed by hand: sscanf's %x would also take signs, spaces and "0x" ("#-1-1-1").
    const std::string s = j.get<std::string>();
    // Alpha starts at 255, so "#RRGGBB" is opaque.
    int channels[4] = {0, 0, 0, 255};
    // Only these two lengths pass, '#' plus three or four digit pairs, so s[i + 1] below always
    // exists.
    bool ok = s.size() == 7 || s.size() == 9;
    ok = ok && s[0] == '#';
    for (size_t i = 1; ok && i < s.size(); i += 2) {
      const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
      ok = hi >= 0 && lo >= 0;
      // `i` runs 1, 3, 5, 7 and halves to channels 0 to 3. In "#FF8000" the pair "80" at 3 sets
      // channel 1 to 8 * 16 + 0 = 128.
      channels[i / 2] = hi * 16 + lo;
    }
    if (!ok) {
      err = "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"";
      return false;
    }
    v = Color(channels[0] / 255.0f, channels[1] / 255.0f, channels[2] / 255.0f, channels[3] / 255.0f);
    return true;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    // A list of three overwrites only the colour and leaves alpha at 1.
    float c[4] = {1, 1, 1, 1};
    if (!detail::LoadFloats(c, static_cast<int>(j.size()), j, err)) return false;
    v = Color(c[0], c[1], c[2], c[3]);
    return true;
  }
  err = std::string("expected a colour [r, g, b(, a)] or \"#RRGGBB\", got ") + JsonTypeName(j);
  return false;
}

}  // namespace engine
