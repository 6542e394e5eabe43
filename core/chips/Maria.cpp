#include "Maria.h"

#include <cstring>

// Placeholder until the display-list walk lands.
namespace Maria {
MariaState state;
FrameBuffer frameBuffer;
void reset() { state.line_number = 1; clearFrame(); }
void clearFrame() { std::memset(frameBuffer, 0, sizeof frameBuffer); }
int32_t renderLine() { return 0; }
void storeGraphicByte(uint8_t) {}
void storeLine(int, uint8_t) {}
}  // namespace Maria
