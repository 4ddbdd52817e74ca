#include "game/economy/SaveLoader.h"

void SaveLoader::LoadSave(engine::Prefs& prefs, const InstantSaveObject& save) {
  prefs.SetInt(saveKeys.CURRENCY_BALANCE, save.coin);
  prefs.SetInt(saveKeys.FIRERATE_LEVEL, save.fireRatePowerUp);
  prefs.SetInt(saveKeys.GIANTPOWER_LEVEL, save.giantPowerUp);
  prefs.SetInt(saveKeys.TOTAL_LEVEL_COMPLETE, save.level);
  prefs.SetInt(saveKeys.REWRAD_LEVEL, save.rewardPowerUp);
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
