// Plays a cartridge through the runner in-process on the test's console, as
// `korvaxeon-run --frames N [extra...] CARTRIDGE` would, and gives the result
// line; a run that does not end well fails the test.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runner.h"
#include "TestSupport.h"

namespace test {

inline std::string playCartridge(const std::string& cartridge, uint32_t frames,
                                 const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args = {"--frames", std::to_string(frames)};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(cartridge);
  std::vector<const char*> argv = {"korvaxeon-run"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  FILE* err = std::tmpfile();
  const int code = runner::runCommandLine(test::console(), int(argv.size()), argv.data(), out, err);
  std::fclose(out);
  std::fclose(err);
  std::string line = text ? text : "";
  std::free(text);
  EXPECT_EQ(code, runner::EXIT_OK) << cartridge << ": " << line;
  return line;
}

}  // namespace test
