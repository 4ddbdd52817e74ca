/*
 * Checks rotation conversions and the transform hierarchy against positions and directions worked
 * out by hand. Most tests build a small tree in a SceneFixture, write at one level and read at
 * another, so that world values have to follow changes made above them. In the later tests the
 * order of reads and writes is itself the subject: adding, moving or dropping a read, even one
 * whose result is discarded, changes which state is covered.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {
// Compares each component with a small tolerance, because rotations built from sines and cosines
// seldom give exact zeros and ones. The label tells apart calls that share a loop or a test.
void ExpectNear(const Vec3& a, const Vec3& b, const char* what = "") {
  EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}
}  // namespace

TEST(Euler, YIsTheHeadingAndAxesFollowTheGameConvention) {
  struct Case {
    Vec3 euler;
    Vec3 forward, right, up;
  };
  // Each row lists the angles, then where +z, +x and +y end up; the first row shows the unturned
  // axes.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},    // a positive heading turns forward toward +x
      {{0, -90, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 180, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
      {{90, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},    // a positive pitch looks down
      {{0, 0, 90}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},    // a positive roll turns right up
  };
  for (const Case& c : cases) {
    const Quat q = EulerToQuat(c.euler);
    ExpectNear(q * Vectors::forward, c.forward, "forward");
    ExpectNear(q * Vectors::right, c.right, "right");
    ExpectNear(q * Vectors::up, c.up, "up");
  }
}

TEST(Euler, AnglesComeBackInZeroTo360) {
  const Vec3 cases[] = {{10, 20, 30}, {0, 270, 0}, {-30, -45, 0}, {45, 300, 15}, {0, 62.5f, 0}};
  for (const Vec3& e : cases) {
    // The angles may come back as another triple than the one put in, since negative inputs must
    // return in 0 to 360. Only the range is checked for each angle, and the rotations are compared
    // instead of the numbers.
    const Vec3 back = QuatToEuler(EulerToQuat(e));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
    // Same rotation, whatever the representation.
    EXPECT_LT(AngleBetween(EulerToQuat(back), EulerToQuat(e)), 1e-2f);
  }
  EXPECT_NEAR(QuatToEuler(EulerToQuat({0, -90, 0})).y, 270.0f, 1e-3f);
}

TEST(Transform, LookAtTurnsForwardToTheTarget) {
  SceneFixture f;
  Transform& t = f.scene.CreateObject("eye").transform();
  t.SetPosition({1, 0, 1});
  t.LookAt(Vec3{5, 0, 1});
  // From (1, 0, 1) the target lies along +x, which is heading 90; the next one lies along -z,
  // heading 180.
  EXPECT_NEAR(t.eulerAngles().y, 90.0f, 1e-3f);
  t.LookAt(Vec3{1, 0, -3});
  EXPECT_NEAR(t.eulerAngles().y, 180.0f, 1e-3f);
  t.LookAt(Vec3{1, -4, 1});  // straight down: still a valid rotation
  // This view direction is parallel to the up axis, so up cannot help to fix the roll; only
  // forward is checked.
  ExpectNear(t.forward(), {0, -1, 0});
  const Vec3 before = t.forward();
  t.LookAt(t.position());  // onto itself: nothing changes
  ExpectNear(t.forward(), before);
}

TEST(Transform, WorldValuesFollowTheParent) {
  SceneFixture f;
  Transform& parent = f.scene.CreateObject("parent").transform();
  Transform& child = f.scene.CreateObject("child", &parent).transform();
  parent.SetPosition({10, 0, 0});
  parent.SetEulerAngles({0, 90, 0});
  parent.SetLocalScale({2, 2, 2});
  child.SetLocalPosition({0, 0, 1});
  // The child's (0, 0, 1) is doubled by the scale to (0, 0, 2), turned to (2, 0, 0) by the heading
  // of 90, then moved by 10 along x.
  ExpectNear(child.position(), {12, 0, 0});
  ExpectNear(child.forward(), {1, 0, 0});
  child.SetPosition({10, 0, 4});
  // The way back: the world offset from the parent is (0, 0, 4), which is -x in the parent's
  // turned axes, and halving it for the scale gives -2.
  ExpectNear(child.localPosition(), {-2, 0, 0});
  ExpectNear(parent.InverseTransformPoint(child.position()), child.localPosition());
  parent.SetPosition({0, 0, 0});
  ExpectNear(child.position(), {0, 0, 4}, "moving the parent moves the cached child");
}

TEST(Transform, ReparentingKeepsOrReplacesWorldPlacement) {
  SceneFixture f;
  Transform& a = f.scene.CreateObject("a").transform();
  Transform& b = f.scene.CreateObject("b").transform();
  Transform& c = f.scene.CreateObject("c").transform();
  b.SetPosition({5, 0, 0});
  c.SetPosition({1, 2, 3});
  // Without a second argument the world position is kept, so the local one becomes (1, 2, 3) minus
  // (5, 0, 0).
  c.SetParent(&b);
  ExpectNear(c.position(), {1, 2, 3});
  ExpectNear(c.localPosition(), {-4, 2, 3});
  c.SetParent(&a, false);
  ExpectNear(c.position(), {-4, 2, 3}, "local values kept");
  {
    LogCapture capture;
    // c is already a child of a, so this would close a loop. The call must log one error and leave
    // a without a parent.
    a.SetParent(&c);
    EXPECT_EQ(capture.CountAtLeast(LogLevel::Error), 1) << "a cycle is refused";
  }
  EXPECT_EQ(a.parent(), nullptr);
}

TEST(Transform, SiblingOrderCanBeChanged) {
  SceneFixture f;
  Transform& root = f.scene.CreateObject("root").transform();
  Transform& x = f.scene.CreateObject("x", &root).transform();
  Transform& y = f.scene.CreateObject("y", &root).transform();
  Transform& z = f.scene.CreateObject("z", &root).transform();
  EXPECT_EQ(z.GetSiblingIndex(), 2);
  z.SetAsFirstSibling();
  EXPECT_EQ(root.children(), (std::vector<Transform*>{&z, &x, &y}));
  x.SetAsLastSibling();
  EXPECT_EQ(root.children(), (std::vector<Transform*>{&z, &y, &x}));
  // An index past the end is taken as the last place rather than refused.
  y.SetSiblingIndex(99);
  EXPECT_EQ(root.children(), (std::vector<Transform*>{&z, &x, &y}));
  EXPECT_EQ(root.Find("x"), &x);
  EXPECT_EQ(root.Find("nope"), nullptr);
}

TEST(Transform, VersionGrowsWhenTheWorldPlacementChanges) {
  SceneFixture f;
  Transform& parent = f.scene.CreateObject("parent").transform();
  Transform& child = f.scene.CreateObject("child", &parent).transform();
  (void)child.position();
  // Taken after a read, so that working out the world values for the first time cannot count as a
  // change.
  const uint64_t v = child.version();
  (void)child.position();
  EXPECT_EQ(child.version(), v) << "reading changes nothing";
  parent.SetPosition({1, 0, 0});
  // Nothing was written to the child itself; the parent's move alone must raise its version.
  EXPECT_GT(child.version(), v);
}

TEST(Transform, DescendantsReadAtDifferentTimesFollowEveryMove) {
  // A unit's root moves every frame while its model is read only now and then: each read must
  // see the latest moves of everything above it, however the reads and moves interleave.
  SceneFixture f;
  Transform& root = f.scene.CreateObject("root").transform();
  Transform& model = f.scene.CreateObject("model", &root).transform();
  Transform& mesh = f.scene.CreateObject("mesh", &model).transform();
  model.SetLocalPosition({1, 0, 0});
  mesh.SetLocalPosition({0, 1, 0});
  root.SetPosition({1, 0, 0});
  ExpectNear(model.position(), {2, 0, 0}, "the model alone");
  root.SetPosition({2, 0, 0});
  // 2 from the root plus 1 from the model, and 1 up from the mesh. The model was read after the
  // previous move and the mesh was not, so the two start this move in different states.
  ExpectNear(mesh.position(), {3, 1, 0}, "the mesh, unread since it was made");
  const uint64_t meshSeen = mesh.version();
  root.SetPosition({3, 0, 0});
  ExpectNear(model.position(), {4, 0, 0}, "the model again, the mesh left unread");
  // Reading the model after the move must not make the mesh below it look up to date: its version
  // still has to rise.
  EXPECT_GT(mesh.version(), meshSeen);
  root.SetPosition({4, 0, 0});
  root.SetPosition({5, 0, 0});
  // Two moves with no read between them: only the last counts, 5 + 1 along x.
  ExpectNear(mesh.position(), {6, 1, 0}, "the mesh after two moves");
  model.SetLocalPosition({0, 0, 0});
  ExpectNear(mesh.position(), {5, 1, 0}, "the mesh after its parent's own move");
  // A transform read before it joins a parent whose children are all waiting still follows it.
  Transform& hat = f.scene.CreateObject("hat").transform();
  hat.SetPosition({0, 2, 0});
  (void)hat.position();
  hat.SetParent(&model, false);
  // The hat kept its local (0, 2, 0) and the model sits exactly on the root, so the hat's x must
  // equal the root's x after each move.
  root.SetPosition({0, 0, 0});
  ExpectNear(hat.position(), {0, 2, 0}, "a new child");
  root.SetPosition({1, 0, 0});
  ExpectNear(hat.position(), {1, 2, 0}, "a new child after a move");
}

TEST(Transform, RotationsReadAtDifferentTimesFollowEveryTurnAndNotTheMoves) {
  // Moves and turns of a parent interleaved with reads of its descendants' rotations, forward
  // and position: a move must leave the rotations valid and a turn must reach every one.
  SceneFixture f;
  Transform& root = f.scene.CreateObject("root").transform();
  Transform& model = f.scene.CreateObject("model", &root).transform();
  Transform& mesh = f.scene.CreateObject("mesh", &model).transform();
  mesh.SetLocalPosition({0, 0, 1});
  model.SetLocalEulerAngles({0, 90, 0});
  ExpectNear(mesh.forward(), {1, 0, 0}, "the model's own turn");
  root.SetPosition({5, 0, 0});
  ExpectNear(mesh.forward(), {1, 0, 0}, "a move does not turn");
  root.SetEulerAngles({0, 90, 0});
  // Root and model each turn by 90, which adds up to 180 and takes +z to -z.
  ExpectNear(mesh.forward(), {0, 0, -1}, "a turn after a move, no matrix read in between");
  // The mesh sits one unit ahead of the model, so the same half turn puts it at z = -1, beside the
  // root's x of 5.
  ExpectNear(mesh.position(), {5, 0, -1});
  root.SetPosition({0, 0, 0});
  ExpectNear(model.forward(), {0, 0, -1}, "the model, after its parent turned then moved");
  ExpectNear(mesh.forward(), {0, 0, -1}, "the mesh, unread since");
  ExpectNear(mesh.position(), {0, 0, -1});
  root.SetEulerAngles({0, 0, 0});
  (void)model.position();  // the matrices rebuilt, the rotations not yet read
  // With the root turned back only the model's 90 remains. Reading the model's position beforehand
  // must not hide from the mesh that its rotation is out of date.
  ExpectNear(mesh.forward(), {1, 0, 0}, "a turn seen through rebuilt matrices");
  mesh.SetParent(&root);
  ExpectNear(mesh.forward(), {1, 0, 0}, "a re-parented child keeps its world rotation");
  root.SetRotation(EulerToQuat({0, 180, 0}));
  // The mesh kept a heading of 90 when it moved under the unturned root; the root's 180 makes that
  // 270, which faces -x.
  ExpectNear(mesh.forward(), {-1, 0, 0});
}

TEST(Transform, SetPositionUnderMovedContainersIsTheMatrixInverseExactly) {
  // Containers that only translate take a shortcut; it must agree with the general inverse to
  // the bit, or units under them would drift from where physics puts them. A container that
  // starts to turn or scale must leave the shortcut.
  SceneFixture f;
  Transform& hub = f.scene.CreateObject("hub").transform();
  Transform& inner = f.scene.CreateObject("inner", &hub).transform();
  Transform& unit = f.scene.CreateObject("unit", &inner).transform();
  // A fixed seed, so a failing round comes up again with the same numbers.
  Random random(17);
  for (int i = 0; i < 200; ++i) {
    hub.SetPosition({random.Range(-500.0f, 500.0f), random.Range(-5.0f, 5.0f), random.Range(-500.0f, 500.0f)});
    inner.SetLocalPosition({random.Range(-50.0f, 50.0f), random.Range(-1.0f, 1.0f), random.Range(-50.0f, 50.0f)});
    const Vec3 p{random.Range(-600.0f, 600.0f), random.Range(-6.0f, 6.0f), random.Range(-600.0f, 600.0f)};
    unit.SetPosition(p);
    // The general route, inverting the whole matrix of the direct parent. The comparison below has
    // no tolerance on purpose: a difference in the last bit already fails.
    const Vec3 expected = Vec3(glm::inverse(inner.localToWorldMatrix()) * Vec4(p, 1.0f));
    ASSERT_EQ(unit.localPosition(), expected) << "round " << i;
  }
  struct Case {
    const char* what;
    Quat rotation;
    Vec3 scale;
  };
  const Case cases[] = {{"turned", EulerToQuat({0, 90, 0}), {1, 1, 1}}, {"scaled", kIdentityRotation, {2, 2, 2}}};
  for (const Case& c : cases) {
    hub.SetPosition({10, 0, 0});
    hub.SetRotation(c.rotation);
    hub.SetLocalScale(c.scale);
    // Merely subtracting the containers' translation would give a wrong local position here, and
    // the world position read back would miss the target.
    unit.SetPosition({10, 0, 4});
    ExpectNear(unit.position(), {10, 0, 4}, c.what);
    // Undone after each case, so the next one starts from containers that only translate and tests
    // a turn or a scale by itself.
    hub.SetRotation(kIdentityRotation);
    hub.SetLocalScale({1, 1, 1});
  }
}
