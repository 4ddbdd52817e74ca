#include "game/camera/CinemachineHandler.h"

HW_REGISTER_COMPONENT(CinemachineHandler);

void CinemachineHandler::DeclareFields(engine::Fields<CinemachineHandler>& f) {
  f.Add("virtualCamera", &CinemachineHandler::virtualCamera);
}
