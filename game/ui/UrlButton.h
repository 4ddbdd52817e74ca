#pragma once
// A button that opens a web page in the platform's browser when clicked.

#include <string>

#include "engine/core/Scene.h"

class UrlButton : public engine::Component {
  HW_COMPONENT(UrlButton, engine::Component)
 public:
  static void DeclareFields(engine::Fields<UrlButton>& f);

  std::string url;  ///< http or https only; anything else is refused

  void Start() override;
  void OnPointerClick();
};
