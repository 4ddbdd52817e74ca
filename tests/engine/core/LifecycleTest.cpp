/*
 * Pins down when component hooks run, when destruction takes effect, what the find functions
 * return and what a copied object looks like. Most tests attach Spy components to a CallLog,
 * advance the scene by whole frames and compare the logged "name:Hook" lines. Activation hooks run
 * at once, Start waits for the next frame, and destroyed objects live until the end of the frame.
 * A log must be declared before its scene, and is often cleared so that only the frame of interest
 * is compared.
 */
#include <gtest/gtest.h>

#include "SpyComponent.h"
#include "engine/core/Log.h"

using namespace engine;

namespace {

// Creates an object with a Spy that reports to the log. The log is attached after AddComponent, so
// on an active object Awake and OnEnable go unrecorded; under an inactive parent they come later
// and are logged. The scene owns the result, so the reference is good only until the spy is
// destroyed.
Spy& AddSpy(Scene& scene, CallLog& log, const std::string& name, Transform* parent = nullptr) {
  SceneObject& o = scene.CreateObject(name, parent);
  Spy& spy = o.AddComponent<Spy>();
  spy.log = &log;
  return spy;
}

}  // namespace

TEST(Lifecycle, HooksRunInOrderAndStartPrecedesTheFirstFrameStep) {
  CallLog log;  // outlives the scene, whose teardown still reports OnDisable/OnDestroy
  SceneFixture f;
  SceneObject& o = f.scene.CreateObject("a");
  Spy& spy = o.AddComponent<Spy>();
  spy.log = &log;  // Awake and OnEnable already ran inside AddComponent, before the log was set
  log.lines.clear();
  f.Frames(1);
  // One 0.02 s frame is exactly one physics step.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"a:Start", "a:FixedUpdate", "a:Update", "a:LateUpdate"}));
}

TEST(Lifecycle, AwakeAndOnEnableRunWhenAComponentIsAdded) {
  CallLog log;  // outlives the scene, whose teardown still reports OnDisable/OnDestroy
  SceneFixture f;
  SceneObject& o = f.scene.CreateObject("a");
  Spy& spy = o.AddComponent<Spy>();
  spy.log = &log;
  Spy& second = o.AddComponent<SpyChild>();
  (void)second;
  // Attaching the second component must not make the first one report anything either.
  EXPECT_TRUE(log.lines.empty());  // the second spy has no log: nothing leaks between components
  SceneObject& b = f.scene.CreateObject("b");
  // Switching the object off before adding the spy delays Awake until the log is attached, so here
  // both hooks can be seen.
  b.SetActive(false);
  Spy& late = b.AddComponent<Spy>();
  late.log = &log;
  b.SetActive(true);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"b:Awake", "b:OnEnable"}));
}

TEST(Lifecycle, AComponentCreatedDuringAFrameStartsInTheNextFrame) {
  CallLog log;  // outlives the scene, whose teardown still reports OnDisable/OnDestroy
  SceneFixture f;
  Spy& spawner = AddSpy(f.scene, log, "spawner");
  bool spawned = false;
  spawner.onUpdate = [&](Spy& self) {
    // Only the first Update spawns a child. A second one of the same name in the next frame would
    // blur the checks on that frame's lines.
    if (spawned) return;
    spawned = true;
    AddSpy(self.scene(), log, "child");
  };
  f.Frames(1);
  EXPECT_EQ(log.Count("child:Start"), 0);
  EXPECT_EQ(log.Count("child:Update"), 0);
  EXPECT_EQ(log.Count("child:LateUpdate"), 0) << "created in Update: no hooks of that frame";
  log.lines.clear();
  // In its second frame the child is an ordinary member: Start, then the physics step, then
  // Update.
  f.Frames(1);
  EXPECT_LT(log.IndexOf("child:Start"), log.IndexOf("child:FixedUpdate"));
  EXPECT_LT(log.IndexOf("child:FixedUpdate"), log.IndexOf("child:Update"));
}

TEST(Lifecycle, DisabledComponentsGetNoFrameHooksAndStartWhenFirstEnabled) {
  CallLog log;  // outlives the scene, whose teardown still reports OnDisable/OnDestroy
  SceneFixture f;
  Spy& spy = AddSpy(f.scene, log, "a");
  spy.SetEnabled(false);
  // Drops the OnDisable line, so that the empty log below speaks for the two frames alone.
  log.lines.clear();
  f.Frames(2);
  EXPECT_TRUE(log.lines.empty());
  // OnEnable is logged right here; Start, still owed from before, comes with the next frame, ahead
  // of the other frame hooks.
  spy.SetEnabled(true);
  f.Frames(1);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"a:OnEnable", "a:Start", "a:FixedUpdate", "a:Update", "a:LateUpdate"}));
}

TEST(Lifecycle, ObjectsCreatedInactiveWakeOnlyWhenActivated) {
  CallLog log;  // outlives the scene, whose teardown still reports OnDisable/OnDestroy
  SceneFixture f;
  SceneObject& parent = f.scene.CreateObject("parent");
  parent.SetActive(false);
  // The spy's own object is active, but its parent is not, and that alone holds back Awake and
  // OnEnable.
  Spy& spy = AddSpy(f.scene, log, "child", &parent.transform());
  EXPECT_FALSE(spy.gameObject().activeInHierarchy());
  f.Frames(1);
  EXPECT_TRUE(log.lines.empty());
  parent.SetActive(true);
  // No frame has run since the activation, so the hooks come from SetActive itself.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"child:Awake", "child:OnEnable"}));
  parent.SetActive(false);
  EXPECT_EQ(log.lines.back(), "child:OnDisable");
}

TEST(Lifecycle, ComponentsWithoutFrameHooksAreNotOnTheFrameLists) {
  EXPECT_EQ(Quiet::StaticType().hooks, 0u);
  // The mask picks out the three frame hooks, so other bits Spy may have set do not affect the
  // comparison.
  EXPECT_EQ(Spy::StaticType().hooks & (kHookUpdate | kHookLateUpdate | kHookFixedUpdate),
            kHookUpdate | kHookLateUpdate | kHookFixedUpdate);
  EXPECT_EQ(SpyChild::StaticType().hooks, Spy::StaticType().hooks) << "inherited overrides count";
}

TEST(Destruction, TakesEffectAtTheEndOfTheFrameAndCodeRunsUntilThen) {
  CallLog log;  // outlives the scene, whose teardown still reports OnDisable/OnDestroy
  SceneFixture f;
  Spy& killer = AddSpy(f.scene, log, "killer");
  Spy& victim = AddSpy(f.scene, log, "victim");
  // A Ref turns null once its object is gone, so it can be tested after the frame, when the plain
  // reference victim no longer may be used.
  Ref<Spy> victimRef(victim);
  // The killer was created first and so updates first: the request comes before the victim's own
  // Update, which still has to run.
  killer.onUpdate = [&](Spy& self) {
    if (victimRef) self.scene().Destroy(victimRef->gameObject());
  };
  f.Frames(1);
  // Destroyed during killer's Update, the victim still updated and late-updated that frame.
  EXPECT_EQ(log.Count("victim:Update"), 1);
  EXPECT_EQ(log.Count("victim:LateUpdate"), 1);
  EXPECT_LT(log.IndexOf("victim:LateUpdate"), log.IndexOf("victim:OnDisable"));
  EXPECT_LT(log.IndexOf("victim:OnDisable"), log.IndexOf("victim:OnDestroy"));
  EXPECT_FALSE(victimRef);
}

TEST(Destruction, TwiceAndParentWithChildAreHarmless) {
  CallLog log;  // outlives the scene, whose teardown still reports OnDisable/OnDestroy
  SceneFixture f;
  Spy& parent = AddSpy(f.scene, log, "parent");
  Spy& child = AddSpy(f.scene, log, "child", &parent.transform());
  Ref<SceneObject> parentRef(parent.gameObject()), childRef(child.gameObject());
  // Counted after everything is built, so the difference below is only what the destruction frees.
  const size_t before = Object::LiveCount();
  // Child before parent, then both again the other way round. The child is thus condemned three
  // times over: twice directly and once through its parent.
  f.scene.Destroy(child.gameObject());
  f.scene.Destroy(parent.gameObject());
  f.scene.Destroy(parent.gameObject());
  f.scene.Destroy(child.gameObject());
  EXPECT_TRUE(parentRef && childRef) << "still there until the end of the frame";
  f.Frames(1);
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(childRef);
  // However many requests were made, each spy hears OnDestroy once.
  EXPECT_EQ(log.Count("parent:OnDestroy"), 1);
  EXPECT_EQ(log.Count("child:OnDestroy"), 1);
  EXPECT_EQ(Object::LiveCount(), before - 6) << "two objects, two transforms, two spies freed";
  EXPECT_EQ(f.scene.objectCount(), 0u);
}

TEST(Destruction, AfterADelayOfGameTime) {
  SceneFixture f;
  SceneObject& o = f.scene.CreateObject("later");
  Ref<SceneObject> ref(o);
  f.scene.Destroy(o, 0.1f);
  // Four frames make 0.08 s, still short of the delay; the fifth reaches 0.1 s.
  f.Frames(4);
  EXPECT_TRUE(ref);
  f.Frames(1);
  EXPECT_FALSE(ref) << "five frames of 0.02 s make 0.1 s";
}

TEST(Destruction, OfASingleComponentLeavesTheObject) {
  CallLog log;  // outlives the scene, whose teardown still reports OnDisable/OnDestroy
  SceneFixture f;
  Spy& spy = AddSpy(f.scene, log, "a");
  Ref<Spy> ref(spy);
  // Fetched now because spy is gone after the frame, while the object lives on.
  SceneObject& o = spy.gameObject();
  f.scene.Destroy(spy);
  {
    LogCapture capture;
    // An object cannot lose its Transform: the request is logged as an error and has no effect.
    f.scene.Destroy(o.transform());
    EXPECT_EQ(capture.Count("cannot be destroyed", LogLevel::Error), 1);
  }
  f.Frames(1);
  EXPECT_FALSE(ref);
  EXPECT_EQ(o.GetComponent<Spy>(), nullptr);
  // The one component left is the Transform.
  EXPECT_EQ(o.components().size(), 1u);
}

TEST(Destruction, UnloadAllKeepsSurvivorsAndHiddenObjects) {
  SceneFixture f;
  SceneObject& keep = f.scene.CreateObject("keep");
  keep.SetDontDestroyOnLoad(true);
  SceneObject& hidden = f.scene.CreateObject("hidden");
  hidden.SetHidden(true);
  SceneObject& level = f.scene.CreateObject("level");
  // The child has no flag of its own; it survives because its parent does.
  f.scene.CreateObject("child", &keep.transform());
  Ref<SceneObject> keepRef(keep), hiddenRef(hidden), levelRef(level);
  f.scene.UnloadAll();
  f.Frames(1);
  EXPECT_TRUE(keepRef);
  EXPECT_TRUE(hiddenRef);
  EXPECT_FALSE(levelRef);
  // The parent alone surviving would not be enough: its child must still be attached.
  EXPECT_EQ(keep.transform().childCount(), 1);
}

TEST(Finding, ComponentsByTypeInCreationOrderIncludingDerivedTypes) {
  SceneFixture f;
  SceneObject& a = f.scene.CreateObject("a");
  Spy& first = a.AddComponent<Spy>();
  SceneObject& b = f.scene.CreateObject("b");
  SpyChild& second = b.AddComponent<SpyChild>();
  SceneObject& c = f.scene.CreateObject("c");
  Spy& third = c.AddComponent<Spy>();
  // Switched off, so the plain search skips c, while the search with true still lists it in its
  // place.
  c.SetActive(false);

  // The second entry is a SpyChild, found under its base type; the search for SpyChild below
  // leaves the plain spies out.
  EXPECT_EQ(f.scene.FindObjectsOfType<Spy>(), (std::vector<Spy*>{&first, &second}));
  EXPECT_EQ(f.scene.FindObjectsOfType<Spy>(true), (std::vector<Spy*>{&first, &second, &third}));
  EXPECT_EQ(f.scene.FindObjectsOfType<SpyChild>(), (std::vector<SpyChild*>{&second}));
  EXPECT_EQ(f.scene.FindObjectOfType<Spy>(), &first);

  f.scene.Destroy(a);
  EXPECT_EQ(f.scene.FindObjectOfType<Spy>(), &first) << "until the end of the frame";
  f.Frames(1);
  // Once a is gone, the first match is the SpyChild on b.
  EXPECT_EQ(f.scene.FindObjectOfType<Spy>(), &second);
}

TEST(Finding, ObjectsByNameAndPath) {
  SceneFixture f;
  SceneObject& canvas = f.scene.CreateObject("Canvas");
  SceneObject& panel = f.scene.CreateObject("Panel", &canvas.transform());
  SceneObject& button = f.scene.CreateObject("Button", &panel.transform());
  SceneObject& second = f.scene.CreateObject("Button");
  // Two objects are called Button, and the one created earlier wins although it sits deeper in the
  // tree.
  EXPECT_EQ(f.scene.Find("Button"), &button) << "first in creation order";
  EXPECT_EQ(f.scene.Find("Canvas/Panel/Button"), &button);
  EXPECT_EQ(f.scene.Find("Panel/Button"), nullptr) << "a path starts at a root";
  button.SetActive(false);
  EXPECT_EQ(f.scene.Find("Button"), &second) << "inactive objects are not found";
  second.SetName("Renamed");
  // The only Button left is the inactive one, so nothing is found.
  EXPECT_EQ(f.scene.Find("Button"), nullptr);
  EXPECT_EQ(f.scene.Find("Renamed"), &second);
  second.SetHidden(true);
  EXPECT_EQ(f.scene.Find("Renamed"), nullptr);
}

TEST(Instantiate, CopiesFieldValuesAndRemapsReferencesInsideTheCopy) {
  CallLog log;  // outlives the scene, whose teardown still reports OnDisable/OnDestroy
  SceneFixture f;
  SceneObject& outside = f.scene.CreateObject("outside");
  SceneObject& root = f.scene.CreateObject("unit");
  SceneObject& muzzle = f.scene.CreateObject("muzzle", &root.transform());
  muzzle.transform().SetLocalPosition({0, 1, 2});
  Spy& rootSpy = root.AddComponent<Spy>();
  rootSpy.value = 7;
  // One reference points inside the copied tree and the one on the muzzle points out of it; the
  // copy must treat them differently.
  rootSpy.target = &muzzle;
  Spy& muzzleSpy = muzzle.AddComponent<Spy>();
  muzzleSpy.target = &outside;
  // The enabled state belongs to what is copied, so the copy's spy must be disabled as well.
  muzzleSpy.SetEnabled(false);
  root.SetTag("Allied");
  root.SetLayer(3);

  // The position is for the root of the copy. Its muzzle keeps the local offset (0, 1, 2) and so
  // ends up at (5, 1, 2), which the last two checks look at.
  SceneObject& copy = f.scene.Instantiate(root, Vec3{5, 0, 0}, kIdentityRotation);
  auto* copySpy = copy.GetComponent<Spy>();
  ASSERT_NE(copySpy, nullptr);
  EXPECT_EQ(copySpy->value, 7);
  EXPECT_EQ(copy.tag(), "Allied");
  EXPECT_EQ(copy.layer(), 3);
  Transform* copyMuzzle = copy.transform().Find("muzzle");
  ASSERT_NE(copyMuzzle, nullptr);
  EXPECT_EQ(copySpy->target.get(), &copyMuzzle->gameObject()) << "inside reference follows the copy";
  EXPECT_EQ(copyMuzzle->GetComponent<Spy>()->target.get(), &outside) << "outside reference stays";
  EXPECT_FALSE(copyMuzzle->GetComponent<Spy>()->enabled());
  EXPECT_FLOAT_EQ(copyMuzzle->position().x, 5.0f);
  EXPECT_FLOAT_EQ(copyMuzzle->position().z, 2.0f);
}

namespace {
/// Looks around in Awake: what it sees is what a template copy offers at wake-up.
class AwakeProbe : public Component {
  HW_COMPONENT(AwakeProbe, Component)
 public:
  // Only value is declared as a field; the other members are notes the probe takes about itself.
  static void DeclareFields(Fields<AwakeProbe>& f) { f.Add("value", &AwakeProbe::value); }
  int value = 0;
  // Stays -1 until Awake runs, so a probe that never woke can be told from one that saw the
  // default value 0.
  int valueAtAwake = -1;
  int childrenAtAwake = -1;
  int starts = 0;
  void Awake() override {
    // Noted now because both could change later, and the tests ask what was there at wake-up.
    valueAtAwake = value;
    childrenAtAwake = transform().childCount();
  }
  void Start() override { ++starts; }
};
}  // namespace

TEST(Instantiate, TheCopyWakesWhenCompleteAndStartsInTheNextFrame) {
  SceneFixture f;
  // A template: objects outside the scene, which never get hooks.
  std::unique_ptr<SceneObject> proto = SceneObject::CreatePrototype("proto");
  std::unique_ptr<SceneObject> part = SceneObject::CreatePrototype("part");
  // Gives the template one child, which the copy must already have when it wakes.
  part->transform().SetParent(&proto->transform());
  AwakeProbe& protoProbe = proto->AddComponent<AwakeProbe>();
  protoProbe.value = 9;
  f.Frames(1);
  EXPECT_EQ(protoProbe.valueAtAwake, -1) << "template components never wake";

  SceneObject& copy = f.scene.Instantiate(*proto);
  auto* probe = copy.GetComponent<AwakeProbe>();
  // 9 and one child mean that the fields and the hierarchy were both in place before Awake ran.
  EXPECT_EQ(probe->valueAtAwake, 9);
  EXPECT_EQ(probe->childrenAtAwake, 1);
  EXPECT_EQ(probe->starts, 0);
  f.Frames(1);
  // The copy has started and the template, checked next, has not, although a frame ran for both.
  EXPECT_EQ(probe->starts, 1);
  EXPECT_EQ(protoProbe.starts, 0);
}

TEST(Destruction, AHandleToAFreedSlotStaysNullWhenTheSlotIsReused) {
  SceneFixture f;
  SceneObject& first = f.scene.CreateObject("first");
  Ref<SceneObject> stale(first);
  // The raw id is kept to compare slot numbers and to look up directly once the object is gone.
  const ObjectId old = first.id();
  f.scene.Destroy(first);
  f.Frames(1);
  // The freed slots are handed out again: the newest object takes the old object's slot.
  std::vector<Ref<SceneObject>> fresh;
  bool reused = false;
  // Which freed slot is handed out first is not assumed: up to four objects are made until one
  // receives the old index.
  for (int i = 0; i < 4 && !reused; ++i) {
    SceneObject& o = f.scene.CreateObject("fresh");
    fresh.emplace_back(o);
    reused = o.id().index == old.index;
  }
  ASSERT_TRUE(reused) << "the test needs the slot to be reused";
  EXPECT_FALSE(stale);
  EXPECT_EQ(stale.get(), nullptr);
  // The old id and the new object's id share an index, so the lookup has to tell them apart by
  // more than that.
  EXPECT_EQ(Object::Resolve(old), nullptr);
  EXPECT_TRUE(fresh.back()) << "the slot's new object is found by its own handle";
  EXPECT_FALSE(Ref<SceneObject>{}) << "the null handle";
}

TEST(Destruction, TheSurvivorsKeepTheirOrderInEveryListAfterDeathsAnywhere) {
  // Deaths at the front, in the middle and at the end of the frame and type lists, of whole
  // objects and of single components, and of a derived type listed under its base too.
  CallLog log;  // outlives the scene, whose teardown still reports OnDisable/OnDestroy
  SceneFixture f;
  std::vector<Spy*> spies;
  for (int i = 0; i < 8; ++i) {
    SceneObject& o = f.scene.CreateObject("s" + std::to_string(i));
    // Objects 1, 4 and 7 get the derived type; the other five get a plain Spy.
    Spy& spy = i % 3 == 1 ? o.AddComponent<SpyChild>() : o.AddComponent<Spy>();
    spy.log = &log;
    spies.push_back(&spy);
  }
  f.Frames(1);
  // Picks the names out of the log in Update order, so "s1:Update" yields "s1". The colon in the
  // suffix keeps LateUpdate and FixedUpdate lines out.
  const auto updated = [&] {
    std::vector<std::string> order;
    for (const std::string& line : log.lines)
      if (line.ends_with(":Update")) order.push_back(line.substr(0, line.find(':')));
    return order;
  };
  f.scene.Destroy(spies[0]->gameObject());
  f.scene.Destroy(*spies[4]);  // the component alone; its object stays
  f.scene.Destroy(spies[7]->gameObject());
  f.Frames(1);
  // The doomed spies still updated in the frame before, so only the next one shows the lists after
  // the removal.
  log.lines.clear();
  f.Frames(1);
  // s4 is missing although its object still exists, because only its component was destroyed.
  EXPECT_EQ(updated(), (std::vector<std::string>{"s1", "s2", "s3", "s5", "s6"}));
  EXPECT_EQ(f.scene.FindObjectsOfType<Spy>(), (std::vector<Spy*>{spies[1], spies[2], spies[3], spies[5], spies[6]}));
  EXPECT_EQ(f.scene.FindObjectsOfType<SpyChild>().size(), 1u) << "s1 only: s4 and s7 are gone";
  // A newcomer joins at the end, then a second round of deaths closes the lists up again.
  Spy& late = AddSpy(f.scene, log, "late");
  // Two neighbours die this time, while the newcomer waits at the end of the same lists.
  f.scene.Destroy(spies[2]->gameObject());
  f.scene.Destroy(spies[3]->gameObject());
  f.Frames(1);
  log.lines.clear();
  f.Frames(1);
  EXPECT_EQ(updated(), (std::vector<std::string>{"s1", "s5", "s6", "late"}));
  EXPECT_EQ(f.scene.FindObjectsOfType<Spy>().back(), &late);
}

TEST(Lifecycle, FrameHooksFollowTheActiveStateOfEveryParent) {
  CallLog log;  // outlives the scene, whose teardown still reports OnDisable/OnDestroy
  SceneFixture f;
  SceneObject& root = f.scene.CreateObject("root");
  SceneObject& mid = f.scene.CreateObject("mid", &root.transform());
  AddSpy(f.scene, log, "leaf", &mid.transform());
  f.Frames(1);
  struct Step {
    SceneObject* object;
    bool active;
    bool leafUpdates;
  };
  // The steps build on one another, each starting from the state the last one left. The leaf runs
  // only while root and mid are both active: in the third step root is back but mid still holds
  // it, and in the fourth mid returns and it runs.
  const Step steps[] = {
      {&root, false, false}, {&mid, false, false},  // both off
      {&root, true, false},                          // its parent is still off
      {&mid, true, true},    {&mid, false, false}, {&mid, true, true},
  };
  for (const Step& s : steps) {
    s.object->SetActive(s.active);
    log.lines.clear();
    f.Frames(1);
    EXPECT_EQ(log.Count("leaf:Update"), s.leafUpdates ? 1 : 0) << s.object->name() << " set to " << s.active;
    // The search agrees with the frame lists: a spy that gets no updates because a parent is off
    // is not found either.
    EXPECT_EQ(f.scene.FindObjectsOfType<Spy>().size(), s.leafUpdates ? 1u : 0u);
  }
  // Re-parented under an inactive object, it stops; back at the root, it runs again.
  Transform& leaf = f.scene.Find("root/mid/leaf")->transform();
  SceneObject& off = f.scene.CreateObject("off");
  off.SetActive(false);
  // The leaf itself was never switched off; the new parent alone has to stop it.
  leaf.SetParent(&off.transform());
  // Clears the Update of the last step, which would otherwise be counted here.
  log.lines.clear();
  f.Frames(1);
  EXPECT_EQ(log.Count("leaf:Update"), 0);
  leaf.SetParent(nullptr);
  log.lines.clear();
  f.Frames(1);
  EXPECT_EQ(log.Count("leaf:Update"), 1);
}

TEST(Finding, ObjectsOfOneNameKeepTheirOrderThroughDeathsAndRenames) {
  SceneFixture f;
  std::vector<SceneObject*> guys;
  for (int i = 0; i < 6; ++i) guys.push_back(&f.scene.CreateObject("Guy"));
  // Returns the Guys in the order the scene's name lookup lists them.
  const auto all = [&] {
    std::vector<SceneObject*> out;
    f.scene.FindAllByName("Guy", out);
    return out;
  };
  // Of guys 0 to 5, the first and the fourth die and the second is renamed, which leaves 2, 4, 5.
  f.scene.Destroy(*guys[0]);
  f.scene.Destroy(*guys[3]);
  guys[1]->SetName("Giant");
  f.Frames(1);
  EXPECT_EQ(all(), (std::vector<SceneObject*>{guys[2], guys[4], guys[5]}));
  // From 2, 4, 5, 1 the death of 5 then leaves 2, 4, 1.
  guys[1]->SetName("Guy");  // joins at the end, as a newly named object does
  f.scene.Destroy(*guys[5]);
  f.Frames(1);
  EXPECT_EQ(all(), (std::vector<SceneObject*>{guys[2], guys[4], guys[1]}));
  // The single search must agree with the list and return its first entry, not guy 1, which was
  // created earlier but took the name again later.
  EXPECT_EQ(f.scene.Find("Guy"), guys[2]);
  EXPECT_EQ(f.scene.Find("Giant"), nullptr) << "no object keeps a name it left";
}
