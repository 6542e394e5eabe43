// Maria: the graphics chip. Once per scanline it walks the display lists in
// memory into a 160-entry line buffer and stores the previous line as a row of
// console colour values in the FrameBuffer.
#pragma once
#include <cstdint>

constexpr int FRAME_BUFFER_ROWS = 242;     // row r shows scanline r + 16
constexpr int FRAME_BUFFER_COLUMNS = 320;
constexpr int FIRST_PICTURE_ROW = 10;      // rows 10 to 232 hold the picture
constexpr int LAST_PICTURE_ROW = 232;
constexpr int LINE_BUFFER_SIZE = 160;

using FrameBuffer = uint8_t[FRAME_BUFFER_ROWS][FRAME_BUFFER_COLUMNS];

struct MariaState {
  uint16_t line_number = 0;       // current scanline, counted from 1
  int32_t dma_cost = 0;           // Maria clocks spent in the current call
  uint16_t zone_entry = 0;        // address of the current zone entry
  uint8_t holey16 = 0;            // holey DMA for graphics addresses with bit 12
  uint8_t holey8 = 0;             // holey DMA for graphics addresses with bit 11
  int8_t zone_offset = 0;         // lines of the zone still to come; -1 when done
  uint16_t list_pointer = 0;      // display list being walked
  uint8_t line_buffer[LINE_BUFFER_SIZE] = {};
  uint16_t graphics_pointer = 0;  // next graphics byte
  uint8_t palette_bits = 0;       // palette number x 4 of the current header
  uint8_t line_position = 0;      // line-buffer position of the next byte
  uint8_t write_mode = 0;         // 0 or 0x80, from the last 5-byte header
};

namespace Maria {

extern MariaState state;
extern FrameBuffer frameBuffer;

void reset();
void clearFrame();

// Processes the current line; returns its DMA cost in Maria clocks.
int32_t renderLine();

// The two pixel steps of renderLine, exposed for tests.
void storeGraphicByte(uint8_t ctrl);
void storeLine(int row, uint8_t readMode);

}  // namespace Maria
