#pragma once
// Writes progress carried over from the instant edition into the economy's preferences.

#include <string>
#include <vector>

#include "engine/platform/Prefs.h"
#include "game/economy/InstantSaveObject.h"
#include "game/economy/SaveKeys.h"

class SaveLoader {
 public:
  static inline const SaveKeys saveKeys{};

  struct Change {
    std::string key;
    int from;
    int to;
  };

  /// Takes each of the five values only where it is greater than what the preferences hold
  /// (read with the economy's own defaults), so a record never lowers progress made since and a
  /// member left out keeps the stored value. Returns what it wrote, in the order written;
  /// nothing is flushed.
  static std::vector<Change> LoadSave(engine::Prefs& prefs, const InstantSaveObject& save);
  /// The five values as the preferences hold them, each read with default 0.
  static InstantSaveObject GetSave(const engine::Prefs& prefs);
};
