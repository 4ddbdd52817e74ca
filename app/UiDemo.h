#pragma once
// The interface demo: the demo road behind a victory screen built from data/ui/sample_screen.json.
// Its buttons work: "Continue" and "x2 REWARD" change the reward and fill the bar again.
// `hordeway --demo ui`.

#include "engine/core/Scene.h"

namespace app {

/// False (with the template's errors logged) when the sample screen does not load.
bool BuildUiDemo(engine::Scene& scene);

}  // namespace app
