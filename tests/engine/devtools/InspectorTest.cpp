// The inspector edits fields through their declarations, and keeps out of the game's input
// unless it is open and in use.

#include <SDL.h>

#include <gtest/gtest.h>
#include <imgui.h>

#include "../ui/UiTestSupport.h"
#include "engine/devtools/FieldEdit.h"
#include "engine/devtools/Inspector.h"
#include "engine/devtools/InspectorPanel.h"
#include "engine/render/Font.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace {
// These names are also the text form of the values: the tests below set "Angry" by name, and a
// refused name must be answered with the list "Calm, Angry". Renaming or reordering them changes
// what those tests expect.
HW_ENUM(Mood, Calm, Angry)

struct Batch {
  HW_RECORD(Batch);
  // The defaults double as the "untouched" values: after a refused edit the tests look for a count
  // of 3 again.
  int count = 3;
  float delay = 0.5f;
};
void Batch::DeclareFields(Fields<Batch>& f) {
  f.Add("count", &Batch::count);
  f.Add("delay", &Batch::delay);
}

// Every kind of field a designer can set, and a record of the hooks the inspector must run.
class Switches : public Component {
  HW_COMPONENT(Switches, Component)
 public:
  // The strings are the keys that `Set` looks up and the names that error messages carry, as in
  // "Switches.batches".
  static void DeclareFields(Fields<Switches>& f) {
    f.Add("destroyForts", &Switches::destroyForts);
    f.Add("lives", &Switches::lives);
    f.Add("speed", &Switches::speed);
    f.Add("label", &Switches::label);
    f.Add("mood", &Switches::mood);
    f.Add("offset", &Switches::offset);
    f.Add("tint", &Switches::tint);
    f.Add("batches", &Switches::batches);
    f.Add("wave", &Switches::wave);
    f.Add("target", &Switches::target);
    f.Add("font", &Switches::font);
  }
  bool destroyForts = false;
  int lives = 3;
  float speed = 1.5f;
  std::string label = "gate";
  Mood mood = Mood::Calm;
  Vec3 offset{0, 0, 0};
  Color tint{1, 1, 1, 1};
  // Two entries from the start, so that both outcomes show in the size: an accepted one-entry list
  // leaves 1, a refused list still 2.
  std::vector<Batch> batches{Batch{}, Batch{}};
  Batch wave;
  Ref<Transform> target;
  AssetRef<Font> font;

  // Counts of hook calls, so a test can tell a hook that ran once from one that ran twice or not
  // at all.
  int validated = 0, disabled = 0;
  void OnValidate() override { ++validated; }
  void OnDisable() override { ++disabled; }
};

// Looks the field up by its declared name and hands it to `SetFieldJson`. The name must exist, as
// the lookup's result is dereferenced at once. When `error` is given it is overwritten on every
// call, so a message from an earlier call does not linger.
bool Set(Component& c, const char* field, const Json& value, std::string* error = nullptr) {
  std::string why;
  const bool ok = SetFieldJson(c, *c.Type().FindField(field), value, why);
  if (error) *error = why;
  return ok;
}
}  // namespace

TEST(FieldEdit, SetsEveryKindOfFieldAsATemplateWouldAndRunsOnValidate) {
  UiFixture f;
  SceneObject& cannon = f.scene.CreateObject("Cannon");
  // Made a child of Cannon so that the path "Cannon/Muzzle" has two levels to walk.
  SceneObject& muzzle = f.scene.CreateObject("Muzzle", &cannon.transform());
  auto& s = f.scene.CreateObject("GameManager").AddComponent<Switches>();
  EXPECT_TRUE(Set(s, "destroyForts", true));
  EXPECT_TRUE(Set(s, "lives", 7));
  EXPECT_TRUE(Set(s, "mood", "Angry"));
  EXPECT_TRUE(Set(s, "offset", Json::array({1, 2, 3})));
  EXPECT_TRUE(Set(s, "tint", "#FF000080"));
  EXPECT_TRUE(Set(s, "batches", Json::parse(R"([{"count": 9}])")));
  EXPECT_TRUE(Set(s, "target", "Cannon/Muzzle"));
  EXPECT_TRUE(Set(s, "font", "DejaVuSans-Bold"));
  EXPECT_TRUE(s.destroyForts);
  EXPECT_EQ(s.lives, 7);
  EXPECT_EQ(s.mood, Mood::Angry);
  EXPECT_EQ(s.offset, (Vec3{1, 2, 3}));
  // The last pair of hex digits is alpha: 80 is 128 of 255, about 0.502.
  EXPECT_FLOAT_EQ(s.tint.a, 128.0f / 255);
  ASSERT_EQ(s.batches.size(), 1u);
  EXPECT_EQ(s.batches[0].count, 9);
  EXPECT_EQ(s.target.get(), &muzzle.transform());
  EXPECT_TRUE(s.font);
  // One call for each of the eight accepted edits above; creating the component must not add any.
  EXPECT_EQ(s.validated, 8);
  // What it shows is what it sets.
  EXPECT_EQ(GetFieldJson(s, *s.Type().FindField("target")), "Cannon/Muzzle");
  EXPECT_EQ(GetFieldJson(s, *s.Type().FindField("mood")), "Angry");
}

TEST(FieldEdit, ARefusedValueLeavesTheFieldAsItWasAndSaysWhy) {
  UiFixture f;
  auto& s = f.scene.CreateObject("GameManager").AddComponent<Switches>();
  // Two objects share this name, so the name alone cannot tell which one a reference meant.
  SceneObject& a = f.scene.CreateObject("Twin");
  f.scene.CreateObject("Twin");
  // Assigned directly rather than through `Set`, so it does not run OnValidate and the count at
  // the end can be 0.
  s.target = a.transform();
  std::string error;
  // The list fails at its second entry, after the first was read.
  EXPECT_FALSE(Set(s, "batches", Json::parse(R"([{"count": 1}, {"count": "many"}])"), &error));
  EXPECT_EQ(s.batches.size(), 2u);
  EXPECT_EQ(s.batches[0].count, 3);
  // The message leads to the exact spot: component and field, then the index in the list, then the
  // record's own field.
  EXPECT_NE(error.find("Switches.batches: [1].count"), std::string::npos) << error;
  // A record is read field by field into place: a later bad field must not leave an earlier
  // one changed.
  EXPECT_FALSE(Set(s, "wave", Json::parse(R"({"count": 5, "delay": "soon"})"), &error));
  // The 5 was valid by itself, but "delay" fails after it, so the whole record must keep its old
  // values.
  EXPECT_EQ(s.wave.count, 3);
  EXPECT_FALSE(Set(s, "mood", "Sleepy", &error));
  EXPECT_NE(error.find("Calm, Angry"), std::string::npos) << error;
  EXPECT_FALSE(Set(s, "target", "Nowhere", &error));
  EXPECT_EQ(s.target.get(), &a.transform()) << "the very same object, not another of its name";
  EXPECT_EQ(s.validated, 0);
}

TEST(FieldEdit, EnabledGoesThroughTheHooksAndInterfaceFieldsTakeEffect) {
  UiFixture f;
  auto& s = f.scene.CreateObject("GameManager").AddComponent<Switches>();
  // `Switches` does not declare "enabled" itself, yet the lookup must find it.
  EXPECT_TRUE(Set(s, "enabled", false));
  EXPECT_FALSE(s.enabled());
  EXPECT_EQ(s.disabled, 1) << "switched off as the game would, not behind its back";
  // A designer nudging a panel in the inspector sees it move.
  RectTransform& panel = f.Box("Panel", {0, 0}, {100, 100});
  EXPECT_TRUE(Set(panel, "anchoredPosition", Json::array({30, 40})));
  // With no offset the panel's centre lies at x = 540, so an offset of 30 must put it at 570.
  EXPECT_NEAR(panel.screenRect().center().x, 540 + 30, 1e-3f);
}

TEST(Inspector, TakesNoInputWhileClosedAndOnlyWhatItUsesWhileOpen) {
  auto event = [](Uint32 type, SDL_Keycode key = SDLK_a) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union, so the key is written only for the event types whose data has one.
    if (type == SDL_KEYDOWN || type == SDL_KEYUP) e.key.keysym.sym = key;
    return e;
  };
  struct Case {
    SDL_Event e;
    // The first three are the inspector's state when the event arrives; `taken` is the answer
    // expected.
    bool open, wantsMouse, wantsKeyboard, taken;
  } cases[] = {
      {event(SDL_MOUSEBUTTONDOWN), false, true, true, false},  // closed: never
      {event(SDL_FINGERDOWN), false, true, true, false},
      {event(SDL_KEYDOWN), false, true, true, false},
      {event(SDL_MOUSEBUTTONDOWN), true, false, false, false},  // open, pointer over the game
      {event(SDL_MOUSEBUTTONDOWN), true, true, false, true},    // open, pointer over the inspector
      {event(SDL_FINGERMOTION), true, true, false, true},
      {event(SDL_KEYDOWN), true, true, false, false},           // not typing
      {event(SDL_KEYDOWN), true, false, true, true},            // typing into a field
      {event(SDL_TEXTINPUT), true, false, true, true},
      {event(SDL_KEYDOWN, SDLK_F1), true, false, true, false},  // its own toggle still works
      {event(SDL_KEYDOWN, SDLK_F11), true, false, true, false},
      {event(SDL_QUIT), true, true, true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InspectorTakesEvent(c.e, c.open, c.wantsMouse, c.wantsKeyboard), c.taken)
        << c.e.type << " open " << c.open << " mouse " << c.wantsMouse << " keyboard " << c.wantsKeyboard;
}

TEST(InspectorPanel, DrawsTheTreeAndEveryKindOfFieldWithoutAWindow) {
  UiFixture f;
  auto& s = f.scene.CreateObject("GameManager").AddComponent<Switches>();
  // Points at its own object, so the panel has a filled reference to draw, not just an empty one.
  s.target = s.transform();
  Button& b = f.ButtonBox("Play", {0, 0}, {200, 100});
  f.Box("Label", {0, 0}, {200, 100}, &b.transform()).gameObject().AddComponent<Text>().text = "PLAY";
  // Each pass makes a new parent and one child, 600 objects in all, with the same two names
  // repeated throughout the tree.
  for (int i = 0; i < 300; ++i) f.scene.CreateObject("Unit", &f.scene.CreateObject("_AlliedHUB").transform());
  f.Frames(1);

  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // Keeps ImGui from reading or writing its settings file, so one run cannot affect the next.
  io.IniFilename = nullptr;
  io.DisplaySize = {720, 1280};
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  // Called for its side effect: it builds the font atlas, which NewFrame needs and which no
  // renderer is here to build. The pixels themselves are not used.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  InspectorPanel panel;
  const InspectorStats stats{16.6f, 42, 100, 5000};
  // A component with every kind of field, a UI button, then no selection. The cast gives the null
  // the same type as the others, without which the list's type could not be deduced.
  for (SceneObject* selected : {&s.gameObject(), &b.gameObject(), static_cast<SceneObject*>(nullptr)}) {
    panel.Select(selected);
    // The second frame draws with the window and item state that ImGui kept from the first.
    for (int frame = 0; frame < 2; ++frame) {
      // No platform backend feeds the clock here, and ImGui requires a positive time step between
      // frames.
      io.DeltaTime = 1.0f / 60;
      ImGui::NewFrame();
      panel.Build(f.scene, stats);
      ImGui::Render();
      EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
    }
  }
  EXPECT_TRUE(panel.lastError().empty());
  ImGui::DestroyContext();
}
