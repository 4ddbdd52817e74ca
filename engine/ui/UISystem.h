#pragma once
// UISystem: runs the screen-space interface of a scene. At the start of every frame, right after
// Input, it lays the canvases out for the screen, hands presses to buttons (the topmost graphic
// under a press decides what is pressed), runs clicks and brings button states up to date; in
// the render system's 2D layer it draws every canvas, in order, over the 3D scene.
//
// Presses reach the interface without being taken from the game: Input's touches are left as
// they are, and the game asks (UiInput) whether a touch began on the interface when it wants a
// press on a button not to be a steering touch too.

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/platform/Input.h"
#include "engine/ui/UiGeometry.h"

namespace engine {

class Batch2D;
class Button;
class Canvas;
class Graphic;

class UISystem final : public SceneSystem {
 public:
  /// Pointer id of the mouse once a touch device is in use (before that it is touch 0).
  static constexpr int kMousePointer = -1;

  explicit UISystem(Scene& scene);
  static UISystem& Of(Scene& scene) { return scene.System<UISystem>(); }

  // ---- canvases ---------------------------------------------------------------------------
  void Add(Canvas& canvas);
  void Remove(Canvas& canvas);
  /// Enabled root canvases in drawing order (sortingOrder, then the order they were enabled).
  const std::vector<Canvas*>& rootCanvases();
  /// Lays out every root canvas for the current screen size.
  void LayoutAll();

  // ---- presses ----------------------------------------------------------------------------
  /// The topmost graphic that takes presses at a window-pixel point, or nullptr.
  Graphic* Raycast(Vec2 screenPoint);
  /// The button a press on `hit` goes to (the nearest enabled Button at or above it), or nullptr.
  static Button* HandlerOf(Graphic* hit);
  /// The touch (fingerId, or kMousePointer) began over the interface; true until the frame after
  /// it ended.
  bool PressBeganOnUi(int pointerId) const;

  // ---- buttons ----------------------------------------------------------------------------
  /// The action that buttons naming `name` in their onClickActions run.
  void BindAction(const std::string& name, std::function<void(Button&)> action);
  void UnbindAction(const std::string& name);
  /// Runs a bound action; false (with one warning per name) when none is bound.
  bool RunAction(const std::string& name, Button& button);
  /// Clicks `button` at the start of the next frame, if it is still interactable then.
  void QueueClick(Button& button);

  // ---- drawing ----------------------------------------------------------------------------
  /// Every root canvas into `batch`, as the 2D layer gets it.
  void Draw(Batch2D& batch);

  void OnFrameStart() override;

 private:
  struct Pointer {
    int id = 0;
    Ref<Button> pressed;     ///< the button its press went to, while held
    bool over = false;       ///< it is over that button now
    bool beganOnUi = false;  ///< its press began on a graphic that takes presses
    bool seen = false;       ///< in this frame's input
  };
  Pointer* FindPointer(int id);
  void HandlePointer(int id, Vec2 position, TouchPhase phase);
  void BeginPress(Pointer& p, Vec2 position);
  void SetOver(Pointer& p, bool over);
  void EndPress(Pointer& p, Vec2 position, bool click);
  Graphic* RaycastTree(Transform& t, const UiRect* parentRect, Vec2 point);
  void DrawTree(Transform& t, const UiRect* parentRect, float alpha, const Affine2& post, Batch2D& batch);

  std::vector<Canvas*> canvases_;      ///< enabled canvases, in the order they were enabled
  std::vector<Canvas*> roots_;         ///< rebuilt on demand, reused
  std::vector<Pointer> pointers_;
  std::vector<Ref<Button>> queued_, running_;
  std::unordered_map<std::string, std::function<void(Button&)>> actions_;
  std::unordered_map<std::string, bool> warnedActions_;
  std::vector<UiQuad> scratch_;
};

}  // namespace engine
