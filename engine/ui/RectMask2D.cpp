#include "engine/ui/RectMask2D.h"

namespace engine {
HW_REGISTER_COMPONENT(RectMask2D);
}  // namespace engine
