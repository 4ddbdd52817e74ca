/*
 * Registers four test components and the "testclip" asset kind with the engine, and ties the names
 * a template may use to C++ members. Each DeclareFields pairs a name with a member pointer, and a
 * member left out of it is not a declared field. LoadTestClip resolves a data path, reads the
 * whole file as text and hands it over as a type-erased TestClip.
 */
#include "TemplateTestComponents.h"

#include <fstream>
#include <sstream>

HW_REGISTER_COMPONENT(Marker);
HW_REGISTER_COMPONENT(FieldZoo);
HW_REGISTER_COMPONENT(Derived);
HW_REGISTER_COMPONENT(AbstractPart);

void Batch::DeclareFields(engine::Fields<Batch>& f) {
  f.Add("count", &Batch::count);
  f.Add("delay", &Batch::delay);
  f.Add("mood", &Batch::mood);
  f.Add("ids", &Batch::ids);
}

void Marker::DeclareFields(engine::Fields<Marker>& f) { f.Add("number", &Marker::number); }

void FieldZoo::DeclareFields(engine::Fields<FieldZoo>& f) {
  f.Add("flag", &FieldZoo::flag);
  // Alias gives the same member a second name, "amount".
  f.Add("count", &FieldZoo::count).Alias("amount");
  f.Add("small", &FieldZoo::small);
  f.Add("big", &FieldZoo::big);
  f.Add("speed", &FieldZoo::speed);
  f.Add("precise", &FieldZoo::precise);
  f.Add("label", &FieldZoo::label);
  f.Add("mood", &FieldZoo::mood);
  f.Add("range", &FieldZoo::range);
  f.Add("offset", &FieldZoo::offset);
  f.Add("plane", &FieldZoo::plane);
  f.Add("turn", &FieldZoo::turn);
  f.Add("color", &FieldZoo::color);
  f.Add("weights", &FieldZoo::weights);
  f.Add("triple", &FieldZoo::triple);
  f.Add("batch", &FieldZoo::batch);
  f.Add("batches", &FieldZoo::batches);
  f.Add("target", &FieldZoo::target);
  f.Add("muzzle", &FieldZoo::muzzle);
  f.Add("marker", &FieldZoo::marker);
  f.Add("prefab", &FieldZoo::prefab);
  f.Add("prefabs", &FieldZoo::prefabs);
  f.Add("clip", &FieldZoo::clip);
}

// Only radius is declared; OnValidate computes radiusSquared from it, so radius 3 gives 9.
void Derived::DeclareFields(engine::Fields<Derived>& f) { f.Add("radius", &Derived::radius); }

namespace {
std::shared_ptr<void> LoadTestClip(const std::string& path, std::string& error) {
  const std::string file = engine::AssetStore::ResolvePath(path, error);
  // ResolvePath was handed the same error string, so its reason is passed on unchanged.
  if (file.empty()) return nullptr;
  std::ifstream in(file);
  if (!in) {
    error = "no such file";
    return nullptr;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // Though returned as shared_ptr<void>, the pointer still destroys a TestClip, because
  // make_shared fixed the deleter here.
  auto clip = std::make_shared<TestClip>();
  clip->text = text.str();
  return clip;
}
}  // namespace

HW_REGISTER_ASSET_KIND("testclip", LoadTestClip);
