#pragma once
// RenderSystem: the scene system that knows every renderer, camera, light, particle system,
// trail, world text and camera rig of its scene (they add themselves while enabled), steps the
// camera rigs after LateUpdate, and in OnDraw turns the scene into a FramePlan that a GL
// backend draws. Without a backend (headless) the plan is still built, so the frame's draw
// calls are known; set `planWithoutBackend` false to skip even that.

#include <functional>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/Batch2D.h"
#include "engine/render/FramePlan.h"

namespace engine {

class Camera;
class Light;
class MeshRenderer;
class ParticleSystem;
class TextMesh;
class TrailRenderer;
class VirtualCamera;

/// Draws plans; the GL renderer is one.
class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  /// Draws `plan` into the current framebuffer and returns the draw calls it issued.
  virtual int Draw(const FramePlan& plan) = 0;
};

class RenderSystem : public SceneSystem {
 public:
  explicit RenderSystem(Scene& scene) : SceneSystem(scene) {}
  static RenderSystem& Of(Scene& scene) { return scene.System<RenderSystem>(); }

  // ---- set up by the application ----------------------------------------------------------
  void SetBackend(RenderBackend* backend) { backend_ = backend; }
  RenderBackend* backend() const { return backend_; }
  /// Size of the area the scene and the 2D layer are drawn in, in pixels: the window's drawable
  /// size, or the part of it the game's play area takes (see SetViewportPlacement).
  void SetViewportSize(int width, int height);
  int viewportWidth() const { return width_; }
  int viewportHeight() const { return height_; }
  /// The viewport's lower-left corner in a framebuffer of the given size, which may be larger
  /// than the viewport; the rest of it is drawn as bars. Default: at the origin of a framebuffer
  /// the viewport's size (the 2D layer always works in viewport pixels).
  void SetViewportPlacement(int x, int y, int framebufferWidth, int framebufferHeight);
  bool planWithoutBackend = true;

  /// Adds a callback that fills the 2D layer each frame (after the 3D plan); returns its id.
  int AddOverlayDrawer(std::function<void(Batch2D&)> drawer);
  void RemoveOverlayDrawer(int id);

  // ---- what the last frame drew -----------------------------------------------------------
  const RenderStats& stats() const { return plan_.stats; }
  const FramePlan& lastPlan() const { return plan_; }
  /// Builds the plan of the current scene state without drawing it (tests, tools).
  const FramePlan& BuildPlan();

  // ---- registration (the components call these) -------------------------------------------
  void Add(MeshRenderer& r);
  void Remove(MeshRenderer& r);
  void Add(Camera& c);
  void Remove(Camera& c);
  void Add(Light& l);
  void Remove(Light& l);
  void Add(ParticleSystem& p);
  void Remove(ParticleSystem& p);
  void Add(TrailRenderer& t);
  void Remove(TrailRenderer& t);
  void Add(TextMesh& t);
  void Remove(TextMesh& t);
  void Add(VirtualCamera& v);
  void Remove(VirtualCamera& v);
  const std::vector<Camera*>& cameras() const { return cameras_; }

  void OnLateFrame() override;
  void OnDraw() override;

 private:
  void PlanCamera(const Camera& camera);
  void PlanMeshes(CameraPass& pass);
  void PlanParticles(CameraPass& pass);
  void PlanTrails(CameraPass& pass);
  void PlanText(CameraPass& pass);

  RenderBackend* backend_ = nullptr;
  int width_ = 1080, height_ = 1920;
  int viewportX_ = 0, viewportY_ = 0, framebufferWidth_ = 0, framebufferHeight_ = 0;
  FramePlan plan_;
  Batch2D overlay_;
  struct Drawer {
    int id;
    std::function<void(Batch2D&)> fn;
  };
  std::vector<Drawer> drawers_;
  int nextDrawerId_ = 1;

  std::vector<MeshRenderer*> renderers_;
  std::vector<Camera*> cameras_;
  std::vector<Light*> lights_;
  std::vector<ParticleSystem*> particleSystems_;
  std::vector<TrailRenderer*> trails_;
  std::vector<TextMesh*> texts_;
  std::vector<VirtualCamera*> rigs_;

  struct SortItem {
    uint64_t key;
    uint32_t renderer;
  };
  std::vector<SortItem> sort_;  ///< reused every frame
  struct TransparentItem {
    float depth;
    uint32_t renderer;
  };
  std::vector<TransparentItem> transparentSort_;
  std::vector<Camera*> cameraOrder_;  ///< reused every frame
};

}  // namespace engine
