#pragma once
// An on-screen log for developers, off unless `debugging` is set.

#include <string>

#include "engine/ui/Text.h"
#include "game/core/GenericSingleton.h"

class ScreenDebug : public GenericSingleton<ScreenDebug> {
  HW_COMPONENT(ScreenDebug, GenericSingleton<ScreenDebug>)
 public:
  static void DeclareFields(engine::Fields<ScreenDebug>& f);

  bool debugging = false;
  engine::Ref<engine::Text> debug;

  void Start() override;
  /// A new line on screen (when there is a text) and in the debug log.
  void Log(const std::string& msg);
};
