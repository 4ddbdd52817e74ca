#pragma once
// Touches, the mouse, a few keys and game controllers, as game code reads them in a frame.
//
// Positions are in screen pixels with the origin at the bottom-left corner (y grows upward).
// The window (SDL) and scripted input (tests, --input files) feed events at any time; they
// take effect together at the start of the next frame, so a whole frame sees one state.
// The mouse's left button is also the primary pointer, and stands in for a single touch
// (id 0) while no touch device has been used; the first touch drives the primary pointer.
//
// A cancelled press (the window lost focus, the system took the touch) is not a release: the
// touch ends in the Canceled phase and the pointer stops being held, but GetMouseButtonUp stays
// false, so nothing that acts on letting go (a tap, a giant on release) runs for it.

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Scene.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;             ///< stable while the finger is down
  Vec2 position{0, 0};          ///< pixels, origin bottom-left
  Vec2 deltaPosition{0, 0};     ///< movement since the previous frame
  TouchPhase phase = TouchPhase::Began;
};

enum class Key { Escape, F1, F11, Space, Enter, Left, Right, Up, Down, A, D, W, S, Backspace, Count };

/// A game controller's buttons, by position (A is the bottom face button). The triggers are
/// buttons too: the controller layer presses them past a threshold.
enum class PadButton {
  A, B, X, Y, Back, Start, LeftShoulder, RightShoulder,
  DpadUp, DpadDown, DpadLeft, DpadRight, LeftTrigger, RightTrigger, Count
};
/// A controller's left stick, -1 to 1 with up and right positive, dead zone already removed.
enum class PadAxis { LeftX, LeftY, Count };

class Input : public SceneSystem {
 public:
  explicit Input(Scene& scene) : SceneSystem(scene) {}
  /// The scene's input system, created on first use.
  static Input& Of(Scene& scene) { return scene.System<Input>(); }

  // ---- reading, during a frame -------------------------------------------------------------
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& GetTouch(int index) const { return touches_.at(static_cast<size_t>(index)); }
  const std::vector<Touch>& touches() const { return touches_; }
  /// The primary pointer (left mouse button or first touch) is held.
  bool GetMouseButton(int button) const { return button == 0 && pointerHeld_; }
  /// It went down in this frame.
  bool GetMouseButtonDown(int button) const { return button == 0 && pointerDown_; }
  /// It was released in this frame (a cancelled press is not released: see ReleaseAll).
  bool GetMouseButtonUp(int button) const { return button == 0 && pointerUp_; }
  Vec2 mousePosition() const { return pointerPosition_; }
  /// Which touch is (or, in the frame it was released, was) the primary pointer: its finger id;
  /// 0 for the mouse standing in for a touch; -1 for the mouse once a touch device is in use.
  int primaryPointerId() const { return primaryId_; }
  bool GetKey(Key k) const { return keys_[static_cast<int>(k)]; }
  bool GetKeyDown(Key k) const { return keysDown_[static_cast<int>(k)]; }
  /// It was released in this frame.
  bool GetKeyUp(Key k) const { return keysUp_[static_cast<int>(k)]; }
  // Game controllers, all connected ones read as one: a button is held while any holds it.
  bool GetPadButton(PadButton b) const { return pad_[static_cast<int>(b)]; }
  bool GetPadButtonDown(PadButton b) const { return padDown_[static_cast<int>(b)]; }
  bool GetPadButtonUp(PadButton b) const { return padUp_[static_cast<int>(b)]; }
  float GetPadAxis(PadAxis a) const { return axes_[static_cast<int>(a)]; }
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  /// Pixels along the bottom of the screen that belong to something else (a banner's strip):
  /// interfaces lay themselves out above them.
  float reservedBottom() const { return reservedBottom_; }
  void SetReservedBottom(float pixels) { reservedBottom_ = pixels; }

  // ---- feeding, between or during frames ----------------------------------------------------
  void SetScreenSize(int width, int height);
  /// A finger of a touch device (SDL finger events, scripted touches).
  void FingerDown(int fingerId, Vec2 position);
  void FingerMove(int fingerId, Vec2 position);
  void FingerUp(int fingerId, Vec2 position);
  void FingerCancel(int fingerId);
  /// The mouse: the left button is the primary pointer; it is touch 0 while no touch device is used.
  void MouseDown(Vec2 position);
  void MouseMove(Vec2 position);
  void MouseUp(Vec2 position);
  void KeyDown(Key k);
  void KeyUp(Key k);
  /// A game controller (the SDL controller layer, scripted pad events).
  void PadButtonDown(PadButton b);
  void PadButtonUp(PadButton b);
  /// The stick's new position, clamped to -1..1.
  void PadAxisMove(PadAxis a, float value);
  /// Cancels every press: each finger down ends Canceled, the primary pointer is no longer
  /// held without a release, and held keys and pad buttons go up, also without a release (the
  /// stick is centred). Focus loss and a rebuilt scene come here.
  /// It takes effect in order with the other events of the next frame, so a press fed before
  /// it in the same frame is cancelled too, and one fed after it stands.
  void ReleaseAll();
  /// Something drawn over everything (a full-screen ad) takes this frame's input, once it has
  /// read what it needs: the rest of the frame sees no new touch, press, release or key, and
  /// what was held is let go as ReleaseAll does. Call it from a system's OnFrameStart that runs
  /// after this one's.
  void Swallow();

  void OnFrameStart() override;

 private:
  enum class EventKind { Down, Move, Up, Cancel, CancelAll, KeyDown, KeyUp, PadDown, PadUp, PadAxis };
  struct Event {
    EventKind kind;
    int id;
    Vec2 position;
    bool mouse;
    float value = 0.0f;  ///< PadAxis
  };
  void Apply(const Event& e);
  void CancelEverything();

  std::vector<Event> queue_;
  std::vector<Event> applying_;  ///< the queue being applied
  std::vector<Touch> touches_;
  bool touchDeviceUsed_ = false;
  bool pointerHeld_ = false, pointerDown_ = false, pointerUp_ = false;
  int pointerFinger_ = -1;  ///< finger driving the primary pointer, -1 for none
  int primaryId_ = 0;       ///< touch id of the latest press of the primary pointer
  Vec2 pointerPosition_{0, 0};
  bool keys_[static_cast<int>(Key::Count)] = {};
  bool keysDown_[static_cast<int>(Key::Count)] = {};
  bool keysUp_[static_cast<int>(Key::Count)] = {};
  bool pad_[static_cast<int>(PadButton::Count)] = {};
  bool padDown_[static_cast<int>(PadButton::Count)] = {};
  bool padUp_[static_cast<int>(PadButton::Count)] = {};
  float axes_[static_cast<int>(PadAxis::Count)] = {};
  int screenWidth_ = 1080, screenHeight_ = 1920;
  float reservedBottom_ = 0.0f;
};

}  // namespace engine
