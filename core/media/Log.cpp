#include "Log.h"

#include <cstdio>

void Log::info(const std::string& message) const {
  if (sink) sink(Level::Info, std::string(), message);
}

void Log::error(const std::string& message, const std::string& source) const {
  if (sink) sink(Level::Error, source, message);
}

void Log::setSink(Sink newSink) { sink = newSink; }

void Log::standardErrorSink(Level level, const std::string& source, const std::string& message) {
  const char* name = level == Level::Info ? "info" : "error";
  if (source.empty())
    std::fprintf(stderr, "%s: %s\n", name, message.c_str());
  else
    std::fprintf(stderr, "%s %s: %s\n", name, source.c_str(), message.c_str());
}
