#pragma once
// The debug log: plain lines, warnings and errors. Lines go to every sink (stderr by default);
// tests and the headless trace add their own sinks.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

const char* LogLevelName(LogLevel level);

class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;
  using SinkId = int;

  static void Info(std::string_view text) { Write(LogLevel::Info, text); }
  static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  static void Error(std::string_view text) { Write(LogLevel::Error, text); }
  static void Write(LogLevel level, std::string_view text);

  static SinkId AddSink(Sink sink);
  static void RemoveSink(SinkId id);
  /// Lines below this level are not printed to stderr (sinks still get them).
  static void SetConsoleLevel(LogLevel level);
};

/// Collects log lines while it lives; for tests.
class LogCapture {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };
  explicit LogCapture(bool alsoToConsole = false);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<Line>& lines() const { return lines_; }
  /// Lines of at least `level` that contain `fragment`.
  int Count(std::string_view fragment, LogLevel level = LogLevel::Info) const;
  int CountAtLeast(LogLevel level) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
  Log::SinkId sink_;
  bool console_;
};

}  // namespace engine
