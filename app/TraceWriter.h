#pragma once
// The headless trace: one JSON object per line, per frame (or every N frames), with the game's
// state and the events raised since the previous line. The keys are documented in README.md and
// outside tools rely on them.

#include <cstdio>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace app {

class TraceWriter {
 public:
  /// Adds the game's keys (state, stage, balance, ...) to a frame's record.
  using GameFields = std::function<void(engine::Scene&, nlohmann::json&)>;

  TraceWriter() = default;
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  /// Opens `path` for writing; false (with `error`) when it cannot.
  bool Open(const std::string& path, int every, std::string& error);
  bool isOpen() const { return file_ != nullptr; }
  void SetGameFields(GameFields fields) { gameFields_ = std::move(fields); }

  /// Writes the record of the frame that just ended when it is due; events of skipped frames are
  /// kept for the next record, so none is lost.
  void AfterFrame(engine::Scene& scene);
  /// Hands what was written to the operating system, so it outlives a kill of the program.
  void Flush();
  /// Writes whatever events are still pending as a last record.
  void Close(engine::Scene& scene);

 private:
  void Write(engine::Scene& scene, bool final = false);

  std::FILE* file_ = nullptr;
  int every_ = 1;
  GameFields gameFields_;
  nlohmann::json events_ = nlohmann::json::array();
  int telemetryConnection_ = 0;
  engine::Log::SinkId logSink_ = 0;
  int64_t lastWritten_ = 0;
};

}  // namespace app
