/*
 * Copies the version reported by the platform into a label, once, at start.
 */
#include "game/ui/Version.h"

#include "engine/platform/AppPlatform.h"

HW_REGISTER_COMPONENT(Version);

void Version::DeclareFields(engine::Fields<Version>& f) { f.Add("versionText", &Version::versionText); }

void Version::Start() {
  // A label already set wins; if neither exists, nothing is written.
  if (!versionText) versionText = GetComponent<engine::Text>();
  if (versionText) versionText->text = engine::AppPlatform::Of(scene()).version();
}
