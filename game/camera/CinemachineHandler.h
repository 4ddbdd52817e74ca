#pragma once
// Applies the announced camera framing to the rig.

#include "engine/core/Scene.h"
#include "engine/render/VirtualCamera.h"

class CinemachineHandler : public engine::Component {
  HW_COMPONENT(CinemachineHandler, engine::Component)
 public:
  static void DeclareFields(engine::Fields<CinemachineHandler>& f);

  engine::Ref<engine::VirtualCamera> virtualCamera;  ///< the rig; the level builder sets its targets too
};
