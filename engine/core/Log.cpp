/*
 * Sends each line to stderr, if its level and the mute count allow, then to the registered sinks.
 * Log and LogCapture work on one shared state. A LogCapture is itself a sink, registered for as
 * long as it lives.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace engine {
namespace {

struct LogState {
  std::vector<std::pair<Log::SinkId, Log::Sink>> sinks;
  Log::SinkId nextId = 1;
  LogLevel consoleLevel = LogLevel::Info;
  // A count rather than a flag: with two muting captures alive, ending one leaves 1 and stderr
  // stays quiet.
  int consoleMuted = 0;  // LogCaptures that keep lines off the console
};

// Built on first use, so static initialisers elsewhere can already log.
LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
  LogState& s = State();
  if (s.consoleMuted == 0 && level >= s.consoleLevel) {
    const char* prefix = level == LogLevel::Error ? "error: " : (level == LogLevel::Warning ? "warning: " : "");
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
  }
  // A sink may add or remove sinks; walk a copy.
  auto sinks = s.sinks;
  // A sink removed during this walk still gets the current line; one added waits for the next.
  for (auto& [id, sink] : sinks) sink(level, text);
}

Log::SinkId Log::AddSink(Sink sink) {
  LogState& s = State();
  s.sinks.emplace_back(s.nextId, std::move(sink));
  // Ids only count up, so a stale id never matches a later sink.
  return s.nextId++;
}

void Log::RemoveSink(SinkId id) {
  auto& sinks = State().sinks;
  std::erase_if(sinks, [id](const auto& entry) { return entry.first == id; });
}

void Log::SetConsoleLevel(LogLevel level) { State().consoleLevel = level; }

LogCapture::LogCapture(bool alsoToConsole) : console_(alsoToConsole) {
  if (!console_) ++State().consoleMuted;
  // The sink captures this, so the object must not be copied and must unregister before its lines
  // go.
  sink_ = Log::AddSink([this](LogLevel level, std::string_view text) { lines_.push_back({level, std::string(text)}); });
}

LogCapture::~LogCapture() {
  Log::RemoveSink(sink_);
  if (!console_) --State().consoleMuted;
}

int LogCapture::Count(std::string_view fragment, LogLevel level) const {
  int n = 0;
  for (const Line& l : lines_)
    if (l.level >= level && l.text.find(fragment) != std::string::npos) ++n;
  return n;
}

int LogCapture::CountAtLeast(LogLevel level) const {
  int n = 0;
  for (const Line& l : lines_)
    if (l.level >= level) ++n;
  return n;
}

}  // namespace engine
