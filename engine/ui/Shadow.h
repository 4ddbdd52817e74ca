#pragma once
// Shadow: a soft shadow under the graphic on the same object, drawn just before it. For images
// it is a blurred rounded rectangle the size of the graphic (softness 0: a hard copy of the
// graphic's own shape); for text, a copy of the text in the shadow colour.

#include "engine/core/Scene.h"

namespace engine {

class Shadow final : public Component {
  HW_COMPONENT(Shadow, Component)
 public:
  static void DeclareFields(Fields<Shadow>& f);

  Color effectColor{0, 0, 0, 0.3f};  ///< alpha is multiplied by the graphic's
  Vec2 effectDistance{0, -8};        ///< offset, canvas units
  float softness = 16.0f;            ///< blur radius, canvas units; 0: a hard copy of the shape
};

}  // namespace engine
