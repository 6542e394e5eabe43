// Log: a console's diagnostic channel. Modules that touch files file a
// one-line report for each step and each failure. The default sink writes
// nothing; the runner's --log and the front end route reports to standard error.
#pragma once
#include <string>

class Log {
 public:
  enum class Level { Info, Error };
  // A sink receives every report; source is empty for information reports.
  using Sink = void (*)(Level level, const std::string& source, const std::string& message);

  void info(const std::string& message) const;
  void error(const std::string& message, const std::string& source) const;

  // Installs a sink; nullptr restores the silent default.
  void setSink(Sink sink);

  // Writes "level source: message" as one line to standard error.
  static void standardErrorSink(Level level, const std::string& source, const std::string& message);

 private:
  Sink sink = nullptr;
};
