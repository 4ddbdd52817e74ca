// The crowd through the engine: scene objects with a capsule collider, a rigid body and a
// walking component that casts its rays through PhysicsWorld, all run by Scene::Tick.


#include "CrowdScenario.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace crowd {

using namespace engine;

namespace {

// Runs the crowd benchmark through the engine and measures time and allocations per frame.
// RunEngine builds one scene of static boxes and walking units, then ticks it through a warm-up
// and a timed stretch. In each tick a unit's Update moves it along its scripted walk, and allied
// units then cast their rays from the new position. The units share one hit counter, a local of
// RunEngine reached by pointer, so it has to outlive the last tick.
class CrowdUnit final : public Component {
  HW_COMPONENT(CrowdUnit, Component)
 public:
  int64_t u = 0;
  bool ally = true;
  int64_t* hits = nullptr;
  PhysicsWorld* physics = nullptr;

  void Update() override {
    // Walk takes a frame index that counts from zero, as RunFloor passes it.
    const int64_t f = time().frameCount - 1;
    const Vec3 p = Walk(transform().position(), ally, u, f);
    transform().SetPosition(p);
    if (!ally) return;
    const LayerMask enemies = LayerMask::Of({Layers::Enemies});
    for (const Ray& r : kRays)
      if (physics->Raycast(p, r.direction, r.length, enemies)) ++*hits;
  }
};

SceneObject& Box(Scene& scene, const char* name, const Vec3& centre, const Vec3& half, int layer) {
  SceneObject& o = scene.CreateObject(name);
  o.SetLayer(layer);
  o.transform().SetPosition(centre);
  // The collider takes full extents, so the half extents are doubled.
  o.AddComponent<BoxCollider>().SetSize(half * 2.0f);
  return o;
}

void Unit(Scene& scene, PhysicsWorld& physics, const Vec3& at, bool ally, int64_t u, int64_t* hits) {
  SceneObject& o = scene.CreateObject(ally ? "ally" : "enemy");
  o.SetLayer(ally ? Layers::Allied : Layers::Enemies);
  o.transform().SetPosition(at);
  auto& capsule = o.AddComponent<CapsuleCollider>();
  capsule.SetRadius(kRadius);
  capsule.SetHeight(kHeight);
  o.AddComponent<Rigidbody>().SetConstraints(RigidbodyConstraints::FreezeRotation);
  auto& walker = o.AddComponent<CrowdUnit>();
  walker.u = u;
  walker.ally = ally;
  walker.hits = hits;
  walker.physics = &physics;
}

}  // namespace

Result RunEngine(int n) {
  SceneOptions options;
  // Equal to the delta given to Tick, so a frame asks for one physics step, as in RunFloor.
  options.fixedDeltaTime = kStep;
  Scene scene(options);
  PhysicsWorld& physics = scene.System<PhysicsWorld>();
  physics.SetGravity({0, kGravity, 0});
  int64_t hits = 0;
  Box(scene, "Ground", kGroundCentre, kGroundHalf, Layers::Default);
  // Fortresses share the enemies' layer, so allied rays count them as hits too.
  for (const Vec3& c : kFortressCentres) Box(scene, "Fortress", c, kFortressHalf, Layers::Enemies);
  for (int i = 0; i < n; ++i) Unit(scene, physics, AllyStart(i), true, i, &hits);
  // Enemy indices continue after the allies': with n = 100, allies get 0 to 99 and 25 enemies get
  // 100 to 124, matching RunFloor's numbering.
  for (int i = 0; i < n / 4; ++i) Unit(scene, physics, EnemyStart(i), false, n + i, &hits);

  for (int f = 0; f < kWarmupFrames; ++f) scene.Tick(kStep);
  const uint64_t allocations = Allocations();
  const double start = NowMs();
  for (int f = 0; f < kTimedFrames; ++f) scene.Tick(kStep);
  const double end = NowMs();
  Result r;
  r.msPerFrame = (end - start) / kTimedFrames;
  r.allocationsPerFrame = double(Allocations() - allocations) / kTimedFrames;
  // Includes the warm-up frames' hits, as RunFloor's total does, so the two can be compared.
  r.hits = hits;
  return r;
}

}  // namespace crowd
