#pragma once
// Writes the application's version into a label (the about panel's).

#include "engine/core/Scene.h"
#include "engine/ui/Text.h"

class Version : public engine::Component {
  HW_COMPONENT(Version, engine::Component)
 public:
  static void DeclareFields(engine::Fields<Version>& f);

  engine::Ref<engine::Text> versionText;  ///< none: the text on the same object

  void Start() override;
};
