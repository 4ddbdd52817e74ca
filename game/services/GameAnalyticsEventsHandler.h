#pragma once
// Progression events for levels and, in the first two levels, for stages. Level numbers are the
// count of levels completed, so the level being played is that plus one.

#include <string>

#include "engine/platform/Analytics.h"
#include "game/core/GenericSingleton.h"

class GameAnalyticsEventsHandler : public GenericSingleton<GameAnalyticsEventsHandler> {
  HW_COMPONENT(GameAnalyticsEventsHandler, GenericSingleton<GameAnalyticsEventsHandler>)
 public:
  static void DeclareFields(engine::Fields<GameAnalyticsEventsHandler>& f);

  std::string level = "Level";  ///< prefix of the level part
  std::string stage = "Stage";  ///< prefix of the stage part

  void LevelStarted(int levelNumber);
  void LevelCompleted(int levelNumber);
  void LevelFailed(int levelNumber);
  void StageStarted(int levelNumber, int stageNumber);
  void StageCompleted(int levelNumber, int stageNumber);
  void StageFailed(int levelNumber, int stageNumber);

  /// "Level1" for level number 0.
  std::string LevelString(int levelNumber) const;
  /// "Level1 Stage2" for level number 0 and stage 2: the stage is not incremented.
  std::string StageString(int levelNumber, int stageNumber) const;

 private:
  void Send(engine::ProgressionStatus status, const std::string& progression);
};
