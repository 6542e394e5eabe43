#include <cstdio>
#include <memory>

#include "Console.h"
#include "Runner.h"

int main(int argc, char** argv) {
  // The program's one console, on the heap: it is too large for the stack.
  std::unique_ptr<Console> console = std::make_unique<Console>();
  return runner::runCommandLine(*console, argc, argv, stdout, stderr);
}
