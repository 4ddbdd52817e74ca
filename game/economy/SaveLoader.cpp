/*
 * Merges a transferred record into the preferences by keeping the larger value of each pair, and
 * reads the same five values back as a record.
 */
#include "game/economy/SaveLoader.h"

std::vector<SaveLoader::Change> SaveLoader::LoadSave(engine::Prefs& prefs, const InstantSaveObject& save) {
  std::vector<Change> changes;
  // Coins are compared, not added: 300 carried over against 500 stored writes nothing. Fire-rate
  // level 5 against a stored 3 writes 5 and reports {key, 3, 5}. When nothing is stored, the
  // reported `from` is the economy's default.
  auto take = [&](const std::string& key, int value, int economyDefault) {
    const int stored = prefs.GetInt(key, economyDefault);
    if (value <= stored) return;
    prefs.SetInt(key, value);
    changes.push_back({key, stored, value});
  };
  // The upgrade levels start at 1 in the economy: a transferred 0 or 1 changes nothing.
  take(saveKeys.CURRENCY_BALANCE, save.coin, 0);
  take(saveKeys.FIRERATE_LEVEL, save.fireRatePowerUp, 1);
  take(saveKeys.GIANTPOWER_LEVEL, save.giantPowerUp, 1);
  take(saveKeys.TOTAL_LEVEL_COMPLETE, save.level, 0);
  take(saveKeys.REWRAD_LEVEL, save.rewardPowerUp, 1);
  return changes;
}

InstantSaveObject SaveLoader::GetSave(const engine::Prefs& prefs) {
  InstantSaveObject save;
  save.coin = prefs.GetInt(saveKeys.CURRENCY_BALANCE, 0);
  save.fireRatePowerUp = prefs.GetInt(saveKeys.FIRERATE_LEVEL, 0);
  save.giantPowerUp = prefs.GetInt(saveKeys.GIANTPOWER_LEVEL, 0);
  save.level = prefs.GetInt(saveKeys.TOTAL_LEVEL_COMPLETE, 0);
  save.rewardPowerUp = prefs.GetInt(saveKeys.REWRAD_LEVEL, 0);
  return save;
}
