#include "engine/core/Fields.h"

#include <cstdio>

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

bool LoadFloats(float* out, int n, const Json& j, std::string& err) {
  if (!j.is_array() || static_cast<int>(j.size()) != n) {
    err = "expected a list of " + std::to_string(n) + " numbers, got " +
          (j.is_array() ? std::to_string(j.size()) + " values" : std::string(JsonTypeName(j)));
    return false;
  }
  for (int i = 0; i < n; ++i) {
    if (!j[i].is_number()) {
      err = "[" + std::to_string(i) + "]: expected a number, got " + JsonTypeName(j[i]);
      return false;
    }
  }
  for (int i = 0; i < n; ++i) out[i] = j[i].get<float>();
  return true;
}

Json SaveFloats(const float* v, int n) {
  Json a = Json::array();
  for (int i = 0; i < n; ++i) a.push_back(v[i]);
  return a;
}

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
      err = "." + field->name + ((!inner.empty() && (inner[0] == '[' || inner[0] == '.')) ? inner : ": " + inner);
      return false;
    }
  }
  return true;
}

Json SaveRecordFields(const std::vector<FieldInfo>& fields, const void* owner, FieldSaveContext& ctx) {
  Json o = Json::object();
  for (const FieldInfo& f : fields) o[f.name] = f.save(owner, ctx);
  return o;
}

void CopyFields(const std::vector<FieldInfo>& fields, void* dst, const void* src, const CopyContext& ctx) {
  for (const FieldInfo& f : fields) f.copy(dst, src, ctx);
}

}  // namespace detail

Json FieldTraits<Quat>::Save(const Quat& v, FieldSaveContext&) {
  const Vec3 e = QuatToEuler(v);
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

Json FieldTraits<Color>::Save(const Color& v, FieldSaveContext&) { return Json::array({v.r, v.g, v.b, v.a}); }

bool FieldTraits<Color>::Load(Color& v, const Json& j, FieldLoadContext&, std::string& err) {
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    unsigned int r = 0, g = 0, b = 0, a = 255;
    int consumed = 0;
    const bool six = s.size() == 7 && std::sscanf(s.c_str(), "#%02x%02x%02x%n", &r, &g, &b, &consumed) == 3 && consumed == 7;
    const bool eight = s.size() == 9 && std::sscanf(s.c_str(), "#%02x%02x%02x%02x%n", &r, &g, &b, &a, &consumed) == 4 && consumed == 9;
    if (!six && !eight) {
      err = "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"";
      return false;
    }
    v = Color(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
    return true;
  }
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    float c[4] = {1, 1, 1, 1};
    if (!detail::LoadFloats(c, static_cast<int>(j.size()), j, err)) return false;
    v = Color(c[0], c[1], c[2], c[3]);
    return true;
  }
  err = std::string("expected a colour [r, g, b(, a)] or \"#RRGGBB\", got ") + JsonTypeName(j);
  return false;
}

}  // namespace engine
