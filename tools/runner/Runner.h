// The headless runner: loads a cartridge as the front end does, runs frames
// with scripted input and writes what was asked for.
#pragma once
#include <cstdio>

#include "RunnerOptions.h"

class Console;

namespace runner {

constexpr int EXIT_OK = 0;
constexpr int EXIT_LOAD_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_SAVE_FAILED = 3;  // the run finished, but a save device's memory could not be written

// Runs on console, which keeps what the run left in it; returns the process
// exit code. The result line goes to out, failures to err.
int run(Console& console, Options options, FILE* out, FILE* err);

// Parses argv and runs; --help and --version print to out and run nothing;
// bad usage prints the problem and a pointer to --help to err.
int runCommandLine(Console& console, int argc, const char* const* argv, FILE* out, FILE* err);

}  // namespace runner
