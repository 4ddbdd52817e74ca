#include "engine/platform/Input.h"

#include <algorithm>

namespace engine {
namespace {
constexpr int kMouseFinger = 0;
}

void Input::SetScreenSize(int width, int height) {
  screenWidth_ = std::max(1, width);
  screenHeight_ = std::max(1, height);
}

void Input::FingerDown(int id, Vec2 p) {
  touchDeviceUsed_ = true;
  queue_.push_back({EventKind::Down, id, p, false});
}
void Input::FingerMove(int id, Vec2 p) { queue_.push_back({EventKind::Move, id, p, false}); }
void Input::FingerUp(int id, Vec2 p) { queue_.push_back({EventKind::Up, id, p, false}); }
void Input::FingerCancel(int id) { queue_.push_back({EventKind::Cancel, id, {}, false}); }
void Input::MouseDown(Vec2 p) { queue_.push_back({EventKind::Down, kMouseFinger, p, true}); }
void Input::MouseMove(Vec2 p) { queue_.push_back({EventKind::Move, kMouseFinger, p, true}); }
void Input::MouseUp(Vec2 p) { queue_.push_back({EventKind::Up, kMouseFinger, p, true}); }
void Input::KeyDown(Key k) { queue_.push_back({EventKind::KeyDown, static_cast<int>(k), {}, false}); }
void Input::KeyUp(Key k) { queue_.push_back({EventKind::KeyUp, static_cast<int>(k), {}, false}); }

void Input::PadButtonDown(PadButton b) { queue_.push_back({EventKind::PadDown, static_cast<int>(b), {}, false}); }
void Input::PadButtonUp(PadButton b) { queue_.push_back({EventKind::PadUp, static_cast<int>(b), {}, false}); }
void Input::PadAxisMove(PadAxis a, float value) {
  queue_.push_back({EventKind::PadAxis, static_cast<int>(a), {}, false, std::clamp(value, -1.0f, 1.0f)});
}

void Input::ReleaseAll() { queue_.push_back({EventKind::CancelAll, 0, {}, false}); }

void Input::CancelEverything() {
  for (Touch& t : touches_)
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) t.phase = TouchPhase::Canceled;
  // Whatever held the pointer (a finger, or the mouse once a touch device is in use) lets go of
  // it without a release.
  pointerHeld_ = false;
  pointerFinger_ = -1;
  std::fill(std::begin(keys_), std::end(keys_), false);
  std::fill(std::begin(pad_), std::end(pad_), false);
  std::fill(std::begin(axes_), std::end(axes_), 0.0f);
}

void Input::Swallow() {
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Began; });
  CancelEverything();
  pointerDown_ = pointerUp_ = false;
  std::fill(std::begin(keysDown_), std::end(keysDown_), false);
}

void Input::OnFrameStart() {
  // Last frame's ended touches are gone; the others are stationary until an event moves them.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {0, 0};
  }
  pointerDown_ = pointerUp_ = false;
  std::fill(std::begin(keysDown_), std::end(keysDown_), false);
  std::fill(std::begin(keysUp_), std::end(keysUp_), false);
  std::fill(std::begin(padDown_), std::end(padDown_), false);
  std::fill(std::begin(padUp_), std::end(padUp_), false);
  // Swapped with a spare, not moved out, so neither loses its buffer; what Apply queues waits
  // for the next frame, as before.
  std::vector<Event>& events = applying_;
  events.clear();
  events.swap(queue_);
  for (const Event& e : events) Apply(e);
}

void Input::Apply(const Event& e) {
  if (e.kind == EventKind::CancelAll) {
    CancelEverything();
    return;
  }
  if (e.kind == EventKind::KeyDown || e.kind == EventKind::KeyUp) {
    const bool down = e.kind == EventKind::KeyDown;
    if (down && !keys_[e.id]) keysDown_[e.id] = true;
    if (!down && keys_[e.id]) keysUp_[e.id] = true;
    keys_[e.id] = down;
    return;
  }
  if (e.kind == EventKind::PadDown || e.kind == EventKind::PadUp) {
    const bool down = e.kind == EventKind::PadDown;
    if (down && !pad_[e.id]) padDown_[e.id] = true;
    if (!down && pad_[e.id]) padUp_[e.id] = true;
    pad_[e.id] = down;
    return;
  }
  if (e.kind == EventKind::PadAxis) {
    axes_[e.id] = e.value;
    return;
  }
  const bool asTouch = !e.mouse || !touchDeviceUsed_;
  auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == e.id; });
  if (asTouch) {
    switch (e.kind) {
      case EventKind::Down:
        if (it == touches_.end()) {
          touches_.push_back({e.id, e.position, {0, 0}, TouchPhase::Began});
        } else {
          it->position = e.position;  // a finger that never lifted: keep one entry
        }
        break;
      case EventKind::Move:
        if (it != touches_.end() && it->phase != TouchPhase::Ended && it->phase != TouchPhase::Canceled) {
          it->deltaPosition += e.position - it->position;
          it->position = e.position;
          if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
        }
        break;
      case EventKind::Up:
        if (it != touches_.end()) {
          it->deltaPosition += e.position - it->position;
          it->position = e.position;
          it->phase = TouchPhase::Ended;
        }
        break;
      case EventKind::Cancel:
        if (it != touches_.end()) it->phase = TouchPhase::Canceled;
        break;
      default: break;
    }
  }
  // The primary pointer follows the mouse, or the first finger down when a touch device is used.
  const bool drivesPointer = e.mouse ? !touchDeviceUsed_ : (pointerFinger_ == -1 || pointerFinger_ == e.id);
  if (e.mouse && touchDeviceUsed_) {
    // A touch device is in use; the mouse still works as the pointer when no finger holds it.
    if (pointerFinger_ != -1) return;
  } else if (!drivesPointer) {
    return;
  }
  switch (e.kind) {
    case EventKind::Down:
      if (!pointerHeld_) pointerDown_ = true;
      pointerHeld_ = true;
      pointerFinger_ = e.mouse ? -1 : e.id;
      primaryId_ = e.mouse ? (touchDeviceUsed_ ? -1 : kMouseFinger) : e.id;
      pointerPosition_ = e.position;
      break;
    case EventKind::Move: pointerPosition_ = e.position; break;
    case EventKind::Up:
      if (pointerHeld_) pointerUp_ = true;
      pointerHeld_ = false;
      pointerFinger_ = -1;
      pointerPosition_ = e.position;
      break;
    case EventKind::Cancel:
      // Taken away, not let go of: no release for it.
      pointerHeld_ = false;
      pointerFinger_ = -1;
      break;
    default: break;
  }
}

}  // namespace engine
