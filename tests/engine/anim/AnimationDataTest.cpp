// The shipped clips and controllers under data/anim: each loads, and the example controllers
// do what the game asks of them.

#include <filesystem>

#include <gtest/gtest.h>

#include "AnimTestSupport.h"
#include "engine/assets/AssetStore.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
// The length test comes first because both sizes are unsigned: for a name shorter than the ending
// the subtraction would wrap to a huge position, and compare throws when its position lies past
// the end.
bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Asks the store for the kind that T itself names, which is what makes the unchecked cast from the
// store's untyped pointer valid. A failed load is recorded with the store's own message and yields
// null, and the test runs on.
template <class T>
std::shared_ptr<T> Load(const std::string& path) {
  std::string error;
  auto asset = AssetStore::Load(T::kAssetKind, path, error);
  EXPECT_TRUE(asset) << error;
  return std::static_pointer_cast<T>(asset);
}
}  // namespace

TEST(AnimationData, EveryClipAndControllerUnderDataAnimLoads) {
  int loaded = 0;
  for (const auto& entry : fs::recursive_directory_iterator(AssetStore::DataRoot() + "/anim")) {
    const std::string file = entry.path().generic_string();
    const std::string path = fs::relative(entry.path(), AssetStore::DataRoot()).generic_string();
    // The ending alone decides the kind, so a file with any other ending keeps a null kind and is
    // reported below.
    const char* kind = EndsWith(file, ".clip.json")         ? AnimationClip::kAssetKind
                       : EndsWith(file, ".controller.json") ? AnimatorController::kAssetKind
                                                            : nullptr;
    // The recursive walk also yields the folders themselves, which have no kind. They have to be
    // skipped before the check for a missing kind, or each subfolder would fail the test as a
    // stray file.
    if (!entry.is_regular_file()) continue;
    if (!kind) {
      ADD_FAILURE() << path << ": files under data/anim end in .clip.json or .controller.json";
      continue;
    }
    std::string error;
    // The store gets the path relative to its root, in the form that game data uses, such as
    // "anim/units/cheer.clip.json". A failure is added without stopping, so one run lists every
    // broken file.
    if (AssetStore::Load(kind, path, error)) ++loaded;
    else ADD_FAILURE() << error;
  }
  // An empty folder would pass the loop without checking a single file; at least 16 loads are
  // required to rule that out.
  EXPECT_GT(loaded, 15);
}

TEST(AnimationData, ExampleControllersAnswerTheirParameters) {
  // The unit machine follows the integer "State" that units mirror from their own state.
  {
    Rig r(Load<AnimatorController>("anim/units/unit.controller.json"));
    // The position in this list is the value of "State", so names[2] is what State 2 must lead to.
    const char* names[] = {"Idle", "Walk", "Attack", "Emotion"};
    r.f.Frames(1);
    EXPECT_TRUE(r.anim->IsInState("Walk")) << "units are fired walking";
    // Starts with 2 because the machine is already in Walk, which is state 1; this way each value
    // forces a real change. Ending on 1 leaves the unit walking, which the check of the "Running"
    // slot below relies on.
    for (int state : {2, 0, 3, 1}) {
      r.anim->SetInteger("State", state);
      r.f.Frames(1);
      EXPECT_TRUE(r.anim->IsInState(names[state])) << state;
    }
    // Emotion and run clips are picked per unit through the two slots.
    auto overrides = std::make_shared<AnimatorOverrideController>(r.anim->controller.shared());
    // The overrides are attached while still empty and filled afterwards, so the clips must reach
    // an animator that already holds them.
    r.anim->SetOverrideController(overrides);
    auto cheer = Load<AnimationClip>("anim/units/cheer.clip.json");
    auto shamble = Load<AnimationClip>("anim/units/shamble.clip.json");
    overrides->Set("Defeat", cheer);
    overrides->Set("Running", shamble);
    r.f.Frames(1);
    EXPECT_EQ(r.anim->currentClip(), shamble.get());
    r.anim->SetInteger("State", 3);
    r.f.Frames(1);
    EXPECT_EQ(r.anim->currentClip(), cheer.get());
  }
  // The cannon kicks back while it shoots and settles when it stops.
  {
    Rig r(Load<AnimatorController>("anim/cannon/cannon.controller.json"));
    r.f.Frames(1);
    r.anim->SetBool("isShooting", true);
    r.f.Simulate(0.53f);
    EXPECT_TRUE(r.anim->IsInState("Shooting"));
    EXPECT_LT(r.root->transform().localPosition().z, -0.01f);
    r.anim->SetBool("isShooting", false);
    r.f.Simulate(0.3f);
    EXPECT_TRUE(r.anim->IsInState("Rest"));
    // Exactly zero, not merely close: Rest has to put the barrel back without leaving a remainder
    // of the kick.
    EXPECT_FLOAT_EQ(r.root->transform().localPosition().z, 0.0f);
  }
  // The slide hint shows while "blink" is on and shrinks away when it goes off.
  {
    Rig r(Load<AnimatorController>("anim/hint/hint.controller.json"));
    r.f.Frames(1);
    EXPECT_FLOAT_EQ(r.root->transform().localScale().x, 0.0f);
    r.anim->SetBool("blink", true);
    r.f.Simulate(0.5f);
    EXPECT_GT(r.root->transform().localScale().x, 0.8f);
    r.anim->SetBool("blink", false);
    r.f.Simulate(0.3f);
    EXPECT_FLOAT_EQ(r.root->transform().localScale().x, 0.0f);
  }
}

namespace {
// What the template loader does for asset fields: paths go to the asset store.
class DataContext final : public FieldLoadContext {
 public:
  // Neither lookup of scene objects finds anything, which is enough here because the fields loaded
  // through this context hold assets only.
  SceneObject* FindInside(std::string_view) override { return nullptr; }
  SceneObject* FindTemplate(std::string_view, std::string&) override { return nullptr; }
  std::shared_ptr<const void> LoadAsset(std::string_view kind, std::string_view path, std::string& error) override {
    return AssetStore::Load(kind, path, error);
  }
};

// Carries a list of asset references, so that loading and cloning are tested on a vector as well
// as on the animator's single reference. The name given in DeclareFields is the one LoadField
// looks up.
class Emotions : public Component {
  HW_COMPONENT(Emotions, Component)
 public:
  static void DeclareFields(Fields<Emotions>& f) { f.Add("victoryAnimations", &Emotions::victoryAnimations); }
  std::vector<AssetRef<AnimationClip>> victoryAnimations;
};

// Loads one field the way a template would, through the type's own field table. The name must be
// one the type declares, since the result of the lookup is used directly.
bool LoadField(Object& owner, const char* field, const char* json, std::string& error) {
  DataContext ctx;
  return owner.Type().FindField(field)->load(&owner, Json::parse(json), ctx, error);
}
}  // namespace

TEST(AnimationData, AssetFieldsLoadByPathAndCopiesShareThem) {
  SceneFixture f;
  SceneObject& unit = f.scene.CreateObject("unit");
  Animator& anim = unit.AddComponent<Animator>();
  Emotions& emotions = unit.AddComponent<Emotions>();
  std::string error;
  // The inner quotes belong to the JSON: the field receives a JSON string, not a bare path.
  ASSERT_TRUE(LoadField(anim, "controller", R"("anim/units/unit.controller.json")", error)) << error;
  ASSERT_TRUE(LoadField(emotions, "victoryAnimations", R"(["anim/units/jump.clip.json", "anim/units/dance.clip.json"])", error)) << error;
  EXPECT_EQ(emotions.victoryAnimations[1]->name, "Dance");
  EXPECT_EQ(anim.controller.path(), "anim/units/unit.controller.json");

  EXPECT_FALSE(LoadField(anim, "controller", R"("anim/units/nothing.controller.json")", error));
  EXPECT_NE(error.find("cannot load animator 'anim/units/nothing.controller.json'"), std::string::npos) << error;
  // A number where a path belongs. The message must point at element 0 of the list, and the two
  // clips loaded earlier must survive the refusal.
  EXPECT_FALSE(LoadField(emotions, "victoryAnimations", "[3]", error));
  EXPECT_NE(error.find("[0]: expected the path of an asset of kind 'animclip'"), std::string::npos) << error;
  EXPECT_EQ(emotions.victoryAnimations.size(), 2u) << "a refused list leaves the field as it was";

  f.Frames(1);
  // Set but not yet acted on when the clone is made. Two frames later the source has gone to
  // Attack, while the clone, which began with the default value, is still in Walk.
  anim.SetInteger("State", 2);
  SceneObject& clone = f.scene.Instantiate(unit);
  Animator& copy = *clone.GetComponent<Animator>();
  EXPECT_EQ(copy.controller.get(), anim.controller.get()) << "one shared controller";
  EXPECT_EQ(clone.GetComponent<Emotions>()->victoryAnimations[0].get(), emotions.victoryAnimations[0].get());
  f.Frames(2);
  EXPECT_TRUE(anim.IsInState("Attack"));
  EXPECT_TRUE(copy.IsInState("Walk")) << "a copy starts its own machine from the defaults";
}
