#include "game/camera/CameraHandler.h"

HW_REGISTER_COMPONENT(CameraHandler);

engine::Signal<GameStates> CameraHandler::StateChanged;
