#pragma once
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

/// A menu cloud whose texture drifts.
struct CloudsSet {
  HW_RECORD(CloudsSet);

  engine::Ref<engine::SceneObject> cloud;  ///< its renderer's texture is scrolled
  float speed = 1.0f;                      ///< texture widths per second
};
