/*
 * Passes each report to the one sink held in a shared pointer, so replacing that pointer redirects
 * info and error together.
 */
#include "Log.h"

#include <cstdio>

namespace Log {
namespace {
void silentSink(Level, const std::string&, const std::string&) {}
// Kept non-null: setSink swaps nullptr for the silent sink, so info and error call it unchecked.
Sink current_sink = silentSink;
}  // namespace

void info(const std::string& message) { current_sink(Level::Info, std::string(), message); }

void error(const std::string& message, const std::string& source) {
  current_sink(Level::Error, source, message);
}

void setSink(Sink sink) { current_sink = sink ? sink : silentSink; }

void standardErrorSink(Level level, const std::string& source, const std::string& message) {
  const char* name = level == Level::Info ? "info" : "error";
  if (source.empty())
    std::fprintf(stderr, "%s: %s\n", name, message.c_str());
  else
    std::fprintf(stderr, "%s %s: %s\n", name, source.c_str(), message.c_str());
}

}  // namespace Log
