/*
 * Gathers telemetry events and log messages of Warning and above in events_, and writes them with
 * the frame's state as one JSON line. Open must succeed before anything is gathered or written;
 * AfterFrame then runs per frame, and Close adds a last record if one is due. The destructor has
 * no scene, so it writes no pending events.
 */
#include "app/TraceWriter.h"

#include "engine/platform/Telemetry.h"

namespace app {

TraceWriter::~TraceWriter() {
  // The callbacks hold this, so they are removed before the object goes.
  if (telemetryConnection_) engine::Telemetry::Events().Disconnect(telemetryConnection_);
  if (logSink_) engine::Log::RemoveSink(logSink_);
  if (file_) std::fclose(file_);
}

bool TraceWriter::Open(const std::string& path, int every, std::string& error) {
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    error = "cannot write the trace to '" + path + "'";
    return false;
  }
  // At least 1, as AfterFrame divides by it.
  every_ = every < 1 ? 1 : every;
  telemetryConnection_ = engine::Telemetry::Events().Connect([this](const nlohmann::json& e) { events_.push_back(e); });
  logSink_ = engine::Log::AddSink([this](engine::LogLevel level, std::string_view text) {
    if (level < engine::LogLevel::Warning) return;
    nlohmann::json e = nlohmann::json::object();
    e["type"] = "log";
    e["level"] = engine::LogLevelName(level);
    e["text"] = std::string(text);
    events_.push_back(std::move(e));
  });
  return true;
}

void TraceWriter::AfterFrame(engine::Scene& scene) {
  if (!file_) return;
  if (scene.time().frameCount % every_ != 0) return;
  Write(scene);
}

void TraceWriter::Flush() {
  if (file_) std::fflush(file_);
}

// With every_ at 10 and an end at frame 25, the last record is for 25.
void TraceWriter::Close(engine::Scene& scene) {
  if (!file_) return;
  // What happens on the way out (the quit hooks) is reported too, in a record marked final so
  // tools reading one record per frame can tell it from the last frame's.
  if (!events_.empty() || lastWritten_ != scene.time().frameCount) Write(scene, true);
  std::fflush(file_);
}

void TraceWriter::Write(engine::Scene& scene, bool final) {
  nlohmann::json record;
  record["frame"] = scene.time().frameCount;
  if (final) record["final"] = true;
  record["t"] = scene.time().timeAsDouble;
  if (gameFields_) gameFields_(scene, record);
  record["events"] = std::move(events_);
  // A moved-from value is null; the reset keeps events an array in a record that has none.
  events_ = nlohmann::json::array();
  // Invalid UTF-8 is replaced, where the default would throw.
  const std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::fputs(line.c_str(), file_);
  std::fputc('\n', file_);
  lastWritten_ = scene.time().frameCount;
}

}  // namespace app
