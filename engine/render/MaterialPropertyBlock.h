#pragma once
// Shader property names and the per-renderer block that overrides a material's values for one
// renderer without copying the material (so thousands of units keep sharing one material and
// one draw call).

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

/// A small number for a shader property name, the same for the whole run.
int PropertyToID(std::string_view name);
/// The name of a property id ("" for an unknown id).
std::string_view PropertyToName(int id);

/// Properties the built-in shaders read.
namespace ShaderProperty {
extern const int Color;      ///< "_Color": tint, alpha for transparent materials
extern const int MainTexST;  ///< "_MainTex_ST": texture scale (x, y) and offset (z, w)
extern const int XSpeed;     ///< "_XSpeed": texture scroll in widths per second along u
extern const int YSpeed;     ///< "_YSpeed": the same along v
extern const int Emission;   ///< "_Emission": 0 lit normally .. 1 shows the colour unlit
}  // namespace ShaderProperty

class MaterialPropertyBlock {
 public:
  void SetFloat(std::string_view name, float value) { SetFloat(PropertyToID(name), value); }
  void SetFloat(int id, float value) { Set(id, {value, 0, 0, 0}); }
  void SetColor(std::string_view name, const engine::Color& c) { Set(PropertyToID(name), c.ToVec4()); }
  void SetColor(int id, const engine::Color& c) { Set(id, c.ToVec4()); }
  void SetVector(std::string_view name, const Vec4& v) { Set(PropertyToID(name), v); }
  void SetVector(int id, const Vec4& v) { Set(id, v); }

  bool HasProperty(std::string_view name) const { return Find(PropertyToID(name)) != nullptr; }
  bool HasProperty(int id) const { return Find(id) != nullptr; }
  /// The value set, or 0 / clear black / zero when none is.
  float GetFloat(std::string_view name) const { return GetFloat(PropertyToID(name)); }
  float GetFloat(int id) const {
    const Vec4* v = Find(id);
    return v ? v->x : 0.0f;
  }
  engine::Color GetColor(std::string_view name) const {
    const Vec4* v = Find(PropertyToID(name));
    return v ? engine::Color{v->x, v->y, v->z, v->w} : engine::Color{0, 0, 0, 0};
  }
  Vec4 GetVector(std::string_view name) const {
    const Vec4* v = Find(PropertyToID(name));
    return v ? *v : Vec4{0, 0, 0, 0};
  }
  /// The value set, or nullptr.
  const Vec4* Find(int id) const {
    for (const Entry& e : entries_)
      if (e.id == id) return &e.value;
    return nullptr;
  }

  void Clear() { entries_.clear(); }
  bool isEmpty() const { return entries_.empty(); }

 private:
  struct Entry {
    int id;
    Vec4 value;
  };
  void Set(int id, const Vec4& v) {
    for (Entry& e : entries_)
      if (e.id == id) {
        e.value = v;
        return;
      }
    entries_.push_back({id, v});
  }
  std::vector<Entry> entries_;  ///< a handful at most: a linear search beats hashing
};

}  // namespace engine
