// The headless runner: loads a cartridge as the front end does, runs frames
// with scripted input and writes what was asked for.
#pragma once
#include <cstdio>

#include "RunnerOptions.h"

namespace runner {

constexpr int EXIT_OK = 0;
constexpr int EXIT_LOAD_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// Returns the process exit code; the result line goes to out, failures to err.
int run(Options options, FILE* out, FILE* err);

// Parses argv and runs; bad usage prints the usage to err.
int runCommandLine(int argc, const char* const* argv, FILE* out, FILE* err);

}  // namespace runner
