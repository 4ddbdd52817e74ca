#pragma once
// Writes progress carried over from the instant edition into the economy's preferences.

#include "engine/platform/Prefs.h"
#include "game/economy/InstantSaveObject.h"
#include "game/economy/SaveKeys.h"

class SaveLoader {
 public:
  static inline const SaveKeys saveKeys{};

  /// Writes all five values, whatever they are; the economy's next flush stores them.
  static void LoadSave(engine::Prefs& prefs, const InstantSaveObject& save);
  /// The five values as the preferences hold them, each read with default 0.
  static InstantSaveObject GetSave(const engine::Prefs& prefs);
};
