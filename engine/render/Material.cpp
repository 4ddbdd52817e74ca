/*
 * Turns material JSON into Material objects and works out the final values one renderer draws
 * with. FromJson fills a material field by field and gives up at the first bad one; LoadFile puts
 * reading and parsing in front of it. Named floats are stored under ids from one process-wide name
 * table, so a material and a property block agree on what a name refers to. ResolveSurface starts
 * from the material, lays the block's values over it and scrolls the texture offset by time.
 */
#include "engine/render/Material.h"

#include <atomic>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>

namespace engine {

// ---- property names ---------------------------------------------------------------------------
namespace {
// An id is the index of its name in names, so ids run from 0 without gaps and both containers must
// grow together. std::less<> lets a string_view be looked up without building a string.
struct PropertyTable {
  std::map<std::string, int, std::less<>> ids;
  std::vector<std::string> names;
};
// A function-local static is built on first use, so the table is ready even when PropertyToID runs
// during static initialisation, as it does for the constants below.
PropertyTable& Properties() {
  static PropertyTable t;
  return t;
}
std::atomic<uint32_t> nextMaterialSerial{1};
}  // namespace

// A new name gets the current size as its id: with five names stored, the sixth gets 5. Asking for
// an unknown name registers it too, so even GetFloat and HasProperty by name can grow the table.
int PropertyToID(std::string_view name) {
  PropertyTable& t = Properties();
  auto it = t.ids.find(name);
  if (it != t.ids.end()) return it->second;
  const int id = static_cast<int>(t.names.size());
  t.names.emplace_back(name);
  t.ids.emplace(std::string(name), id);
  return id;
}

std::string_view PropertyToName(int id) {
  const PropertyTable& t = Properties();
  return id >= 0 && id < static_cast<int>(t.names.size()) ? std::string_view(t.names[id]) : std::string_view();
}

namespace ShaderProperty {
const int Color = PropertyToID("_Color");
const int MainTexST = PropertyToID("_MainTex_ST");
const int XSpeed = PropertyToID("_XSpeed");
const int YSpeed = PropertyToID("_YSpeed");
const int Emission = PropertyToID("_Emission");
}  // namespace ShaderProperty

// ---- Material ---------------------------------------------------------------------------------

Material::Material() : serial_(nextMaterialSerial++) {}

std::shared_ptr<Material> Material::Clone() const {
  auto copy = std::make_shared<Material>();
  // The assignment below copies serial_ as well, so the new material's own number is set aside and
  // put back; otherwise clone and source would share one.
  const uint32_t serial = copy->serial_;
  *copy = *this;
  copy->serial_ = serial;
  copy->name = name + " (instance)";
  return copy;
}

// Keeps one entry per id, which lets the readers below stop at the first match.
void Material::SetFloat(std::string_view property, float value) {
  const int id = PropertyToID(property);
  for (auto& [k, v] : floats_)
    if (k == id) {
      v = value;
      return;
    }
  floats_.emplace_back(id, value);
}

float Material::GetFloat(int id) const {
  for (const auto& [k, v] : floats_)
    if (k == id) return v;
  return 0.0f;
}
float Material::GetFloat(std::string_view property) const { return GetFloat(PropertyToID(property)); }

// Tells a value set to 0 from one never set, which GetFloat cannot.
bool Material::HasProperty(std::string_view property) const {
  const int id = PropertyToID(property);
  for (const auto& [k, v] : floats_)
    if (k == id) return true;
  return false;
}

namespace {
/// Materials name no objects or templates; only plain values and assets.
class PlainValues final : public FieldLoadContext {
 public:
  SceneObject* FindInside(std::string_view) override { return nullptr; }
  SceneObject* FindTemplate(std::string_view, std::string& error) override {
    error = "a material cannot name a template";
    return nullptr;
  }
  std::shared_ptr<const void> LoadAsset(std::string_view kind, std::string_view path, std::string& error) override {
    return AssetStore::Load(kind, path, error);
  }
};
}  // namespace

// Keys absent from the JSON leave the defaults of a new Material. On an error the half-filled
// material is dropped.
std::shared_ptr<Material> Material::FromJson(const Json& json, std::string name, std::string& error) {
  if (!json.is_object()) {
    error = std::string("expected an object, got ") + JsonTypeName(json);
    return nullptr;
  }
  auto m = std::make_shared<Material>();
  m->name = std::move(name);
  PlainValues ctx;
  for (const auto& [key, v] : json.get_ref<const Json::object_t&>()) {
    std::string why;
    bool ok = true;
    if (key == "color") {
      ok = FieldTraits<engine::Color>::Load(m->color, v, ctx, why);
    } else if (key == "mainTexture") {
      // An explicit null means no texture, while a name that fails to load fails the whole
      // material.
      if (v.is_null()) {
        m->mainTexture = {};
      } else if (!v.is_string()) {
        ok = false, why = std::string("expected a texture name or path, got ") + JsonTypeName(v);
      } else {
        auto tex = AssetStore::Load(Texture::kAssetKind, v.get<std::string>(), why);
        ok = tex != nullptr;
        if (ok) m->mainTexture = AssetRef<Texture>(std::static_pointer_cast<Texture>(tex), v.get<std::string>());
      }
    } else if (key == "mainTextureOffset") {
      ok = FieldTraits<Vec2>::Load(m->mainTextureOffset, v, ctx, why);
    } else if (key == "mainTextureScale") {
      ok = FieldTraits<Vec2>::Load(m->mainTextureScale, v, ctx, why);
    } else if (key == "renderMode") {
      ok = FieldTraits<RenderMode>::Load(m->renderMode, v, ctx, why);
    } else if (key == "lit") {
      ok = FieldTraits<bool>::Load(m->lit, v, ctx, why);
    } else if (key == "doubleSided") {
      ok = FieldTraits<bool>::Load(m->doubleSided, v, ctx, why);
    } else if (key == "properties") {
      if (!v.is_object()) {
        ok = false, why = std::string("expected an object of named numbers, got ") + JsonTypeName(v);
      } else {
        for (const auto& [property, number] : v.get_ref<const Json::object_t&>()) {
          if (!number.is_number()) {
            // Returns here with the full path, as in "field properties._XSpeed: expected a
            // number", because the shared message after the branches would name only "properties".
            error = "field properties." + property + ": expected a number, got " + JsonTypeName(number);
            return nullptr;
          }
          m->SetFloat(property, number.get<float>());
        }
      }
    } else {
      // Unknown keys are errors, so a misspelt field gets reported instead of silently keeping its
      // default.
      error = "unknown field '" + key +
              "' (known: color, mainTexture, mainTextureOffset, mainTextureScale, renderMode, lit, doubleSided, properties)";
      return nullptr;
    }
    if (!ok) {
      error = "field " + key + ": " + why;
      return nullptr;
    }
  }
  return m;
}

std::shared_ptr<Material> Material::LoadFile(const std::string& file, const std::string& name, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot open '" + file + "'";
    return nullptr;
  }
  Json json;
  try {
    json = Json::parse(in);
  } catch (const std::exception& e) {
    error = std::string("not valid JSON: ") + e.what();
    return nullptr;
  }
  return FromJson(json, name, error);
}

// ---- resolving --------------------------------------------------------------------------------

Vec2 WrapTextureOffset(Vec2 offset) {
  auto wrap = [](float v) {
    // Floor, unlike truncation, brings negatives into range too: -0.25 - (-1) gives 0.75.
    float w = v - std::floor(v);
    return w >= 1.0f ? 0.0f : w;  // a value a hair below an integer can round up to 1
  };
  return {wrap(offset.x), wrap(offset.y)};
}

ResolvedSurface ResolveSurface(const Material& material, const MaterialPropertyBlock* block, double time) {
  ResolvedSurface s;
  s.color = material.color;
  Vec4 st{material.mainTextureScale.x, material.mainTextureScale.y, material.mainTextureOffset.x, material.mainTextureOffset.y};
  double xSpeed = material.GetFloat(ShaderProperty::XSpeed);
  double ySpeed = material.GetFloat(ShaderProperty::YSpeed);
  // An unlit material is expressed as full emission, whatever _Emission it holds; a block's
  // _Emission still replaces this below.
  s.emission = material.lit ? material.GetFloat(ShaderProperty::Emission) : 1.0f;
  if (block && !block->isEmpty()) {
    if (const Vec4* c = block->Find(ShaderProperty::Color)) s.color = {c->x, c->y, c->z, c->w};
    // Replaces scale and offset together, so a block meant only to shift the texture must supply
    // the scale as well.
    if (const Vec4* v = block->Find(ShaderProperty::MainTexST)) st = *v;
    if (const Vec4* v = block->Find(ShaderProperty::XSpeed)) xSpeed = v->x;
    if (const Vec4* v = block->Find(ShaderProperty::YSpeed)) ySpeed = v->x;
    if (const Vec4* v = block->Find(ShaderProperty::Emission)) s.emission = v->x;
  }
  // Whole repeats are removed in double before narrowing to float. Offset 0.25, speed 0.5 and time
  // 3601 sum to 1800.75, which leaves 0.75. The second wrap catches a fraction just under 1 that
  // narrows to exactly 1.0f.
  const double ox = st.z + xSpeed * time, oy = st.w + ySpeed * time;
  const Vec2 wrapped = WrapTextureOffset({static_cast<float>(ox - std::floor(ox)), static_cast<float>(oy - std::floor(oy))});
  s.uvScaleOffset = {st.x, st.y, wrapped.x, wrapped.y};
  return s;
}

}  // namespace engine
