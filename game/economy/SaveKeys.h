#pragma once
#include <string>

/// The names under which the economy keeps its integers in the persistent preferences. The
/// progress transfer writes through the same names, so they never change.
struct SaveKeys {
  std::string CURRENCY_BALANCE = "currencyBalance";
  std::string FIRERATE_LEVEL = "fireRateLevel";
  std::string GIANTPOWER_LEVEL = "giantPowerLevel";
  std::string REWRAD_LEVEL = "rewardLevel";
  std::string TOTAL_PLAYER_KILLS = "totalPlayerKills";
  std::string TOTAL_PLAYER_VICTORY = "totalPlayerVictory";
  std::string TOTAL_PLAYER_DEFEAT = "totalPlayerDefeat";
  std::string TOTAL_FORT_DESTROYED = "totalFortDestroyed";
  std::string TOTAL_LEVEL_COMPLETE = "totalLevelCompleted";
  std::string TOTAL_STAGE_COMPLETE = "totalStageCompleted";
};
