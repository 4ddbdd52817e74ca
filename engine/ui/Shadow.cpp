/*
 * Registers the component and its three fields; Text::PopulateShadow reads effectColor when
 * drawing.
 */
#include "engine/ui/Shadow.h"

namespace engine {

HW_REGISTER_COMPONENT(Shadow);

void Shadow::DeclareFields(Fields<Shadow>& f) {
  f.Add("effectColor", &Shadow::effectColor);
  f.Add("effectDistance", &Shadow::effectDistance);
  f.Add("softness", &Shadow::softness);
}

}  // namespace engine
