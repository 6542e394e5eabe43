// Maria: the graphics chip. Once per scanline it walks the display lists in
// memory into a 160-entry line buffer and stores the previous line as a row of
// console colour values in the FrameBuffer.
#pragma once
#include <cstdint>

constexpr int FRAME_BUFFER_ROWS = 242;  // row r shows scanline r + 16
constexpr int FRAME_BUFFER_COLUMNS = 320;
constexpr int FIRST_PICTURE_ROW = 10;  // rows 10 to 232 hold the picture
constexpr int LAST_PICTURE_ROW = 232;
constexpr int LINE_BUFFER_SIZE = 160;

using FrameBuffer = uint8_t[FRAME_BUFFER_ROWS][FRAME_BUFFER_COLUMNS];

struct MariaState {
  uint16_t line_number = 0;   // current scanline, counted from 1
  int32_t dma_cost = 0;       // Maria clocks spent in the current call
  uint16_t zone_entry = 0;    // address of the current zone entry
  uint8_t holey16 = 0;        // holey DMA for graphics addresses with bit 12
  uint8_t holey8 = 0;         // holey DMA for graphics addresses with bit 11
  int8_t zone_offset = 0;     // lines of the zone still to come; -1 when done
  uint16_t list_pointer = 0;  // display list being walked
  uint8_t line_buffer[LINE_BUFFER_SIZE] = {};
  uint16_t graphics_pointer = 0;  // next graphics byte
  uint8_t palette_bits = 0;       // palette number x 4 of the current header
  uint8_t line_position = 0;      // line-buffer position of the next byte
  uint8_t write_mode = 0;         // 0 or 0x80, from the last 5-byte header
};

namespace Maria {

// Maria's registers: plain bytes of the memory array, read straight from it.
constexpr uint16_t BACKGRND = 0x20;  // colour register 0; colour n of palette p at 0x20 + 4p + n
constexpr uint16_t DPPH = 0x2C;      // first zone entry, high byte
constexpr uint16_t DPPL = 0x30;      // first zone entry, low byte
constexpr uint16_t CHARBASE = 0x34;  // character graphics page in indirect mode
constexpr uint16_t CTRL = 0x3C;

constexpr uint8_t CTRL_DMA_MASK = 0x60;
constexpr uint8_t CTRL_DMA_ON = 0x40;           // the only one of the four DMA values that fetches
constexpr uint8_t CTRL_WIDE_CHARACTERS = 0x10;  // two graphics bytes per character
constexpr uint8_t CTRL_KANGAROO = 0x04;         // transparent pixels and holes clear the entry
constexpr uint8_t CTRL_READ_MODE = 0x03;

// DMA time, in Maria clocks (four to a processor cycle, 456 to a line).
constexpr int32_t DMA_LINE_CLOCKS = 31;         // fixed part of a DMA line
constexpr int32_t DMA_FIRST_LINE_CLOCKS = 38;   // the first one, which also loads the first zone entry
constexpr int32_t SHORT_HEADER_CLOCKS = 8;      // 4-byte header
constexpr int32_t EXTENDED_HEADER_CLOCKS = 10;  // 5-byte header
constexpr int32_t DIRECT_BYTE_CLOCKS = 3;
constexpr int32_t CHARACTER_CLOCKS = 9;        // one-byte characters
constexpr int32_t WIDE_CHARACTER_CLOCKS = 12;  // two-byte characters

// A line never walks more headers than this, so a list without an end marker
// (memory full of 0xFF, say) cannot hang the frame. Even the smallest header
// costs 11 clocks, so a real line runs out of time after about 40.
constexpr int MAX_HEADERS_PER_LINE = 128;

extern MariaState state;
extern FrameBuffer frameBuffer;

// line_number = 1 and the FrameBuffer cleared; the zone walk restarts at the
// next frame's first DMA line.
void reset();
void clearFrame();

// Processes the current line; returns its DMA cost in Maria clocks.
int32_t renderLine();

// The two pixel steps of renderLine, exposed for tests.
// One graphics byte at graphics_pointer into line_buffer; ctrl supplies kangaroo mode.
void storeGraphicByte(uint8_t ctrl);
// line_buffer into FrameBuffer row `row` (ignored outside the buffer) in read mode readMode & 3.
void storeLine(int row, uint8_t readMode);

}  // namespace Maria
