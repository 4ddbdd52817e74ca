/*
 * Turns level and stage numbers into progression names and reports them with a start, complete or
 * fail status. The six public events differ just in status and in whether the name has a stage
 * part; they all end in Send, which passes the event to the analytics service and to telemetry.
 */
#include "game/services/GameAnalyticsEventsHandler.h"

#include "engine/platform/Telemetry.h"

HW_REGISTER_COMPONENT(GameAnalyticsEventsHandler);

void GameAnalyticsEventsHandler::DeclareFields(engine::Fields<GameAnalyticsEventsHandler>& f) {
  f.Add("level", &GameAnalyticsEventsHandler::level);
  f.Add("stage", &GameAnalyticsEventsHandler::stage);
}

// Level number 4, four levels completed, gives "Level5".
std::string GameAnalyticsEventsHandler::LevelString(int levelNumber) const { return level + std::to_string(levelNumber + 1); }

// The level part is shifted by one, the stage part is not: (1, 3) gives "Level2 Stage3".
std::string GameAnalyticsEventsHandler::StageString(int levelNumber, int stageNumber) const {
  return LevelString(levelNumber) + " " + stage + std::to_string(stageNumber);
}

void GameAnalyticsEventsHandler::LevelStarted(int n) { Send(engine::ProgressionStatus::Start, LevelString(n)); }
void GameAnalyticsEventsHandler::LevelCompleted(int n) { Send(engine::ProgressionStatus::Complete, LevelString(n)); }
void GameAnalyticsEventsHandler::LevelFailed(int n) { Send(engine::ProgressionStatus::Fail, LevelString(n)); }
void GameAnalyticsEventsHandler::StageStarted(int n, int s) { Send(engine::ProgressionStatus::Start, StageString(n, s)); }
void GameAnalyticsEventsHandler::StageCompleted(int n, int s) { Send(engine::ProgressionStatus::Complete, StageString(n, s)); }
void GameAnalyticsEventsHandler::StageFailed(int n, int s) { Send(engine::ProgressionStatus::Fail, StageString(n, s)); }

// Telemetry is emitted even when the scene has no analytics service.
void GameAnalyticsEventsHandler::Send(engine::ProgressionStatus status, const std::string& progression) {
  if (engine::Analytics* sdk = scene().FindService<engine::Analytics>()) sdk->ProgressionEvent(status, progression);
  // A status other than Start or Complete is reported as "fail".
  const char* name = status == engine::ProgressionStatus::Start      ? "start"
                     : status == engine::ProgressionStatus::Complete ? "complete"
                                                                     : "fail";
  engine::Telemetry::Emit("analytics", {{"progression", progression}, {"status", name}});
}
