// The interface's properties that animation clips can drive ("RectTransform.anchoredPosition.x",
// "Image.color.a", "CanvasGroup.alpha", "Image.fillAmount", ...). localScale comes with Transform.

#include "engine/anim/AnimatedProperties.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

// The getter and setter both follow the order of "rgba", so v[0] is r and v[3] is a; T needs a
// color field that can be built from four floats in that order. Channels are stored as the clip
// gives them, without clamping.
template <class T>
void RegisterColor() {
  AnimatedProperties::Register<T>(
      "color", "rgba",
      [](const T& g, float* v) { v[0] = g.color.r, v[1] = g.color.g, v[2] = g.color.b, v[3] = g.color.a; },
      [](T& g, const float* v) { g.color = {v[0], v[1], v[2], v[3]}; });
}

// The lambda runs during static initialisation, so registering needs no call from elsewhere; the
// constant only gives it something to initialise.
[[maybe_unused]] const bool registered = [] {
  AnimatedProperties::Register<RectTransform>(
      "anchoredPosition", "xy",
      [](const RectTransform& r, float* v) {
        const Vec2 p = r.anchoredPosition();
        v[0] = p.x, v[1] = p.y;
      },
      [](RectTransform& r, const float* v) { r.SetAnchoredPosition({v[0], v[1]}); });
  AnimatedProperties::Register<RectTransform>(
      "sizeDelta", "xy", [](const RectTransform& r, float* v) { v[0] = r.sizeDelta.x, v[1] = r.sizeDelta.y; },
      [](RectTransform& r, const float* v) { r.sizeDelta = {v[0], v[1]}; });
  RegisterColor<Image>();
  RegisterColor<RawImage>();
  RegisterColor<Text>();
  // A curve that overshoots is clamped on write, here and for alpha below: 1.2 is stored as 1 and
  // -0.1 as 0.
  AnimatedProperties::Register<Image>(
      "fillAmount", "", [](const Image& i, float* v) { v[0] = i.fillAmount; },
      [](Image& i, const float* v) { i.fillAmount = Mathf::Clamp01(v[0]); });
  AnimatedProperties::Register<CanvasGroup>(
      "alpha", "", [](const CanvasGroup& g, float* v) { v[0] = g.alpha; },
      [](CanvasGroup& g, const float* v) { g.alpha = Mathf::Clamp01(v[0]); });
  return true;
}();

}  // namespace
}  // namespace engine
