/*
 * Builds a showcase scene from the renderer's features and keeps it moving. The world builder
 * creates the figures and registers the moving ones with a director component, whose Update then
 * walks them, slides the cannon and counts the fortress's health down. The director therefore has
 * to exist before the figures are made. Scattered objects get their places from a hash of the loop
 * index, not from a random generator, so each build gives the same layout. BuildRenderDemo adds a
 * 2D layer on top; BuildRenderDemoWorld alone gives the scene without it.
 */
#include "app/RenderDemo.h"

#include <cmath>
#include <string>

#include "engine/render/RenderAssets.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/TextMesh.h"
#include "engine/render/TrailRenderer.h"
#include "engine/render/VirtualCamera.h"

namespace app {

using namespace engine;

namespace {

constexpr float kMarchStart = 1.8f, kMarchEnd = 20.0f;   // allies walk this stretch of road
constexpr float kEnemyStart = 24.0f, kEnemyEnd = 15.0f;  // zombies walk down this one

// Position, angles and scale are relative to the parent when one is given.
SceneObject& Shape(Scene& scene, const std::string& name, const char* mesh, const char* material, Vec3 position,
                   Vec3 euler = {0, 0, 0}, Vec3 scale = {1, 1, 1}, Transform* parent = nullptr, bool shadow = false) {
  SceneObject& o = scene.CreateObject(name, parent);
  o.transform().SetLocalPosition(position);
  o.transform().SetLocalEulerAngles(euler);
  o.transform().SetLocalScale(scale);
  auto& r = o.AddComponent<MeshRenderer>();
  r.mesh = LoadAsset<Mesh>(mesh);
  r.sharedMaterial = LoadAsset<Material>(material);
  r.blobShadow = shadow;
  return o;
}

// Maps an index to a repeatable value from 0 up to 1. Callers add a different multiple of 100 for
// each property, so that an object's place, size and turn do not follow one another.
float Hash01(int i) {
  const float h = std::sin(i * 12.9898f + 78.233f) * 43758.5453f;
  // Rounding down, not towards zero, keeps negative inputs in range: -2.25 gives 0.75.
  return h - std::floor(h);
}

}  // namespace

void RenderDemoDirector::Update() {
  const float t = time().time, dt = time().deltaTime;
  for (size_t i = 0; i < allies.size(); ++i) {
    Transform* a = allies[i].get();
    // An empty reference is skipped but keeps its slot, so the other walkers' indices, and with
    // them their bobbing phases, stay put.
    if (!a) continue;
    Vec3 p = a->localPosition();
    p.z += dt * 2.2f;
    // Subtracting the length of the stretch, instead of jumping to its start, keeps the overshoot
    // and so the spacing between rows: 20.1 becomes 1.9.
    if (p.z > kMarchEnd) p.z -= kMarchEnd - kMarchStart;
    // The absolute value makes a hop that never dips below the road, and adding the index keeps
    // the walkers out of step.
    p.y = std::fabs(std::sin(t * 9.0f + i)) * 0.05f;
    a->SetLocalPosition(p);
  }
  for (size_t i = 0; i < enemies.size(); ++i) {
    Transform* e = enemies[i].get();
    if (!e) continue;
    Vec3 p = e->localPosition();
    p.z -= dt * 1.6f;
    // The same wrap in the other direction: 14.9 becomes 23.9.
    if (p.z < kEnemyEnd) p.z += kEnemyStart - kEnemyEnd;
    p.y = std::fabs(std::sin(t * 7.0f + i * 1.3f)) * 0.04f;
    e->SetLocalPosition(p);
  }
  for (const Ref<Transform>& c : coins)
    if (c) c->Rotate({0, 120.0f * dt, 0});
  if (Transform* c = cannon.get()) {
    const float x = std::sin(t * 0.9f) * 1.1f;
    c->SetLocalPosition({x, 0, 0});
    // Treads turn with the slide: the tread material scrolls by _XSpeed, set per renderer.
    const float speed = dt > 0 ? (x - lastCannonX_) / dt : 0.0f;
    // Updated only after the speed has been taken from the old value, or the difference would be
    // zero.
    lastCannonX_ = x;
    // A slide from 0.50 to 0.53 in 0.02 s is a speed of 1.5, which scrolls the treads at 2.25. The
    // sign carries over, so they reverse with the cannon.
    treadBlock_.SetFloat("_XSpeed", speed * 1.5f);
    for (size_t i = 0; i < treads.size(); ++i)
      if (SceneObject* tr = treads[i].get()) tr->GetComponent<MeshRenderer>()->SetPropertyBlock(treadBlock_);
  }
  hitClock_ += dt;
  if (hitClock_ >= 0.45f) {
    // Starting again from zero drops the remainder, so a long frame still counts as one hit.
    hitClock_ = 0.0f;
    // Runs from 30 down to 1 and then back to 30; zero is not shown.
    health = health > 1 ? health - 1 : 30;
    if (SceneObject* s = sparks.get()) s->GetComponent<ParticleSystem>()->Emit(22);
  }
  if (SceneObject* text = fortressText.get()) text->GetComponent<TextMesh>()->text = std::to_string(health);
}

void BuildRenderDemoWorld(Scene& scene) {
  // Light and camera.
  SceneObject& sun = scene.CreateObject("Sun");
  sun.transform().SetEulerAngles({52, -35, 0});
  sun.AddComponent<Light>();

  SceneObject& cameraObject = scene.CreateObject("Main Camera");
  cameraObject.SetTag("MainCamera");
  Camera& camera = cameraObject.AddComponent<Camera>();
  camera.fieldOfView = 54.0f;
  camera.backgroundColor = Color::Hex(0xa9dcf7);
  camera.fogColor = Color::Hex(0xb9e2f5);
  camera.fogStart = 26.0f;
  camera.fogEnd = 70.0f;

  // Ground and road.
  Shape(scene, "Ground", "plane", "materials/grass.json", {0, -0.02f, 20}, {}, {400, 1, 400});
  Shape(scene, "Road", "box", "materials/road.json", {0, -0.1f, 10}, {}, {4.2f, 0.2f, 40});
  // As thick as the road but centred 0.015 higher, so its top lies just above the road's and the
  // two surfaces do not share a plane.
  Shape(scene, "Belt", "box", "materials/belt.json", {0, -0.085f, 12.2f}, {}, {3.0f, 0.2f, 2.4f});
  Shape(scene, "Ring", "ring", "materials/ring.json", {0, 0.0f, 22.5f}, {}, {3.6f, 1, 3.6f});

  // Scenery along both sides: trees, pines and rocks at repeatable places.
  for (int i = 0; i < 44; ++i) {
    const float side = i % 2 ? 1.0f : -1.0f;
    const float z = -6.0f + i * 1.35f + Hash01(i) * 1.2f;
    // Between 3.6 and 9.1 from the centre line, which keeps the scenery clear of the marching
    // columns.
    const float x = side * (3.6f + Hash01(i + 100) * 5.5f);
    // The hash stays below 1, so the cast gives 0, 1 or 2; 0.5 becomes 1, a pine.
    const int kind = static_cast<int>(Hash01(i + 200) * 3.0f);
    const float s = 0.9f + Hash01(i + 300) * 0.9f;
    const char* mesh = kind == 0 ? "tree" : kind == 1 ? "pine" : "rock";
    const char* material = kind == 0 ? "materials/tree.json" : kind == 1 ? "materials/pine.json" : "materials/rock.json";
    Shape(scene, "Scenery", mesh, material, {x, 0, z}, {0, Hash01(i + 400) * 360.0f, 0}, Vec3{s, s, s} * (kind == 2 ? 0.7f : 1.2f),
          nullptr, true);
  }

  auto& director = scene.CreateObject("Demo").AddComponent<RenderDemoDirector>();

  // The cannon with its treads, trails and a muzzle puff.
  SceneObject& cannon = scene.CreateObject("Cannon");
  // Update moves only this transform; the body, treads, trails and muzzle are its children and
  // slide along.
  director.cannon = cannon.transform();
  Shape(scene, "Body", "cannon", "materials/cannon.json", {0, 0, 0}, {}, {1.3f, 1.3f, 1.3f}, &cannon.transform(), true);
  for (int side = -1; side <= 1; side += 2) {
    SceneObject& tread = Shape(scene, "Tread", "tread", "materials/tread.json", {side * 0.53f, 0, 0}, {}, {1.3f, 1.3f, 1.3f}, &cannon.transform());
    director.treads.push_back(tread);
    SceneObject& trailPoint = scene.CreateObject("Trail", &cannon.transform());
    trailPoint.transform().SetLocalPosition({side * 0.62f, 0.22f, -0.8f});
    auto& trail = trailPoint.AddComponent<TrailRenderer>();
    trail.time = 1.2f;
    trail.startWidth = 0.34f;
    trail.endWidth = 0.05f;
    trail.startColor = {0.8f, 0.95f, 1.0f, 0.9f};
    trail.endColor = {0.72f, 0.9f, 1.0f, 0.0f};
    trail.minVertexDistance = 0.05f;
  }
  SceneObject& muzzle = scene.CreateObject("MuzzlePuff", &cannon.transform());
  muzzle.transform().SetLocalPosition({0, 0.85f, 1.25f});
  muzzle.transform().SetLocalEulerAngles({80, 0, 0});
  {
    auto& ps = muzzle.AddComponent<ParticleSystem>();
    ps.rateOverTime = 14;
    ps.startLifetime = {0.4f, 0.7f};
    ps.startSpeed = {1.5f, 2.5f};
    ps.startSize = {0.18f, 0.3f};
    ps.endSize = 2.2f;
    ps.startColor = {1, 1, 1, 0.65f};
    ps.endColor = {1, 1, 1, 0};
    ps.angle = 18;
  }

  // Blue soldiers in loose rows up the road, and a giant among them.
  const int columns = 5;
  for (int i = 0; i < 30; ++i) {
    // Centres the five columns on the road, from -1.24 to 1.24, with up to 0.1 of jitter either
    // way.
    const float x = (i % columns - (columns - 1) * 0.5f) * 0.62f + (Hash01(i + 500) - 0.5f) * 0.2f;
    // The integer division gives the row: soldier 7 is in row 1, column 2, so z starts at 4.7
    // before jitter. The last row stays below kMarchEnd.
    const float z = kMarchStart + (i / columns) * 2.9f + Hash01(i + 600) * 0.8f;
    SceneObject& u = Shape(scene, "NPC Blue", "soldier", "materials/allied.json", {x, 0, z}, {0, 0, 0}, {1.35f, 1.35f, 1.35f}, nullptr, true);
    director.allies.push_back(u.transform());
  }
  {
    SceneObject& g = Shape(scene, "Giant Blue", "soldier", "materials/allied-giant.json", {0.9f, 0, 6.0f}, {}, {2.6f, 2.6f, 2.6f}, nullptr, true);
    // Joining the same list gives the giant the soldiers' walk and wrap.
    director.allies.push_back(g.transform());
  }

  // Red zombies shambling down from the fortress.
  for (int i = 0; i < 14; ++i) {
    const float x = ((i % 4) - 1.5f) * 0.7f + (Hash01(i + 700) - 0.5f) * 0.25f;
    // The last row can start beyond kEnemyStart, at up to 25.5; those zombies simply walk in, as
    // Update wraps only at the near end.
    const float z = kEnemyEnd + (i / 4) * 3.0f + Hash01(i + 800) * 1.5f;
    // The half turn faces them down the road, the way Update moves them.
    SceneObject& e = Shape(scene, "NPC Red", "zombie", "materials/enemy.json", {x, 0, z}, {0, 180, 0}, {1.35f, 1.35f, 1.35f}, nullptr, true);
    director.enemies.push_back(e.transform());
  }

  // A multiplier gate across the road: frame, translucent pane and its label on the pane.
  SceneObject& gate = scene.CreateObject("Gate");
  gate.transform().SetPosition({0, 0, 8.0f});
  Shape(scene, "Frame", "gate", "materials/gate-frame.json", {0, 0, 0}, {}, {1.75f, 1.3f, 1.3f}, &gate.transform(), true);
  Shape(scene, "Glass", "quad", "materials/gate-normal.json", {0, 1.05f, 0}, {}, {3.55f, 2.0f, 1}, &gate.transform());
  {
    SceneObject& label = scene.CreateObject("Text", &gate.transform());
    // Slightly nearer the camera than the pane at z 0, so the glass does not cover the text.
    label.transform().SetLocalPosition({0, 1.1f, -0.02f});
    auto& text = label.AddComponent<TextMesh>();
    text.text = "X2";
    text.fontSize = 1.15f;
    text.outlineWidth = 0.18f;
    text.outlineColor = Color::Hex(0x1d4fa8);
  }

  // Coins hovering over the road.
  for (int i = 0; i < 5; ++i) {
    SceneObject& c = Shape(scene, "Coin", "coin", "materials/coin.json", {(i - 2) * 0.7f, 0.55f, 13.6f}, {}, {0.42f, 0.42f, 0.42f}, nullptr, true);
    director.coins.push_back(c.transform());
  }

  // The fortress at the far end, with its health over it and sparks where it is hit.
  SceneObject& fortress = scene.CreateObject("Fortress");
  fortress.transform().SetPosition({0, 0, 27.5f});
  // After this half turn the children's positive z points down the road, so the sparks at local z
  // 2.2 sit at world z 25.3, on the side facing the camera.
  fortress.transform().SetEulerAngles({0, 180, 0});
  Shape(scene, "Keep", "fortress", "materials/fortress.json", {0, 0, 0}, {}, {2.6f, 2.6f, 2.6f}, &fortress.transform(), true);
  for (int side = -1; side <= 1; side += 2)
    Shape(scene, "Tower", "tower", "materials/fortress.json", {side * 3.6f, 0, 0.4f}, {}, {1.6f, 1.6f, 1.6f}, &fortress.transform(), true);
  {
    SceneObject& label = scene.CreateObject("Health", &fortress.transform());
    label.transform().SetLocalPosition({0, 7.3f, 0});
    auto& text = label.AddComponent<TextMesh>();
    // A starting value only; Update rewrites the text from its health counter.
    text.text = "30";
    text.fontSize = 2.0f;
    // Turns the label to the camera, whatever the parent's half turn does to it.
    text.billboard = true;
    text.outlineWidth = 0.2f;
    text.outlineColor = Color::Hex(0x8a1a14);
    director.fortressText = label;
  }
  {
    SceneObject& s = scene.CreateObject("Sparks", &fortress.transform());
    s.transform().SetLocalPosition({0, 1.4f, 2.2f});
    auto& ps = s.AddComponent<ParticleSystem>();
    // Nothing comes out by itself; the bursts are the Emit calls in the director's Update.
    ps.rateOverTime = 0;
    ps.shape = ParticleShape::Hemisphere;
    ps.radius = 0.6f;
    ps.startLifetime = {0.35f, 0.8f};
    ps.startSpeed = {3, 6};
    ps.startSize = {0.25f, 0.45f};
    ps.endSize = 0.3f;
    ps.gravityModifier = 1.2f;
    ps.startColor = {1, 0.85f, 0.4f, 1};
    ps.endColor = {1, 0.35f, 0.1f, 0};
    ps.material = LoadAsset<Material>("materials/sparks.json");
    director.sparks = s;
  }

  // The rig keeps the camera behind and above the cannon, looking up the road.
  auto& rig = cameraObject.AddComponent<VirtualCamera>();
  rig.follow = cannon.transform();
  rig.lookAt = cannon.transform();
  rig.followOffset = {0, 13.5f, -11.5f};
  // Aiming 11 ahead from 11.5 behind and 13.5 up tilts the view down by about 31 degrees.
  rig.aimOffset = {0, 0, 11.0f};
  rig.binding = FollowBinding::WorldSpace;
  rig.positionDamping = 0.6f;
}

void BuildRenderDemo(Scene& scene) {
  BuildRenderDemoWorld(scene);
  // A top bar in the 2D layer, as the interface will have it.
  std::shared_ptr<Font> font = LoadAsset<Font>("DejaVuSans-Bold").shared();
  // The drawer holds the scene by reference, so it must not outlive it, while its own font pointer
  // keeps the font alive. The viewport is read at each draw, so a resize takes effect at once.
  RenderSystem::Of(scene).AddOverlayDrawer([&scene, font](Batch2D& b) {
    // Without the font the whole layer is left out, bars included.
    if (!font) return;
    const float w = static_cast<float>(RenderSystem::Of(scene).viewportWidth());
    const float h = static_cast<float>(RenderSystem::Of(scene).viewportHeight());
    // Sizes follow the height alone: at 960 pixels u is 0.5, and the 500-unit pill is 250 pixels
    // wide.
    const float u = h / 1920.0f;  // the interface's 1080 x 1920 reference canvas
    // Level progress pill.
    const Vec2 c{w * 0.5f, h - 110 * u};
    b.Rect({c.x - 250 * u, c.y - 26 * u}, {c.x + 250 * u, c.y + 26 * u}, {0.08f, 0.12f, 0.2f, 0.35f});
    // A fixed fill of 302 of the 484 units inside the border, about 62 percent.
    b.Rect({c.x - 242 * u, c.y - 18 * u}, {c.x + 60 * u, c.y + 18 * u}, Color::Hex(0x54d66b));
    b.Text(*font, "LEVEL 3", {c.x, c.y + 44 * u}, 58 * u, {1, 1, 1, 1}, TextAlignment::Center, {0.1f, 0.2f, 0.4f, 1}, 0.2f);
    // Coin counter.
    b.Rect({w - 300 * u, h - 210 * u}, {w - 40 * u, h - 140 * u}, {0.08f, 0.12f, 0.2f, 0.35f});
    // Right-aligned 20 units inside the panel's edge, so a longer number would grow to the left.
    b.Text(*font, "1250", {w - 60 * u, h - 196 * u}, 54 * u, Color::Hex(0xffd34a), TextAlignment::Right, {0.35f, 0.2f, 0.0f, 1}, 0.2f);
  });
}

}  // namespace app
