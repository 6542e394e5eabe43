#include "FrontEndConsole.h"

#include <memory>

Console& frontEndConsole() {
  // One per process, on the heap (a console is large), and never destroyed:
  // the exit handlers flush its save devices and look at its memory, however
  // early or late they were registered.
  static Console* const console = std::make_unique<Console>().release();
  return *console;
}
