// Maria: the graphics chip. On every DMA line it halts the processor and
// walks the display lists into one of its two line buffers; on the next line
// that buffer becomes a row of console colour values in the FrameBuffer.
#pragma once
#include <cstdint>

// Row r shows scanline r + 16, for the lines both systems can show: NTSC
// lines 17 to 259, PAL lines 17 to 309.
constexpr int FRAME_BUFFER_ROWS = 294;
constexpr int FRAME_BUFFER_COLUMNS = 320;
// The NTSC picture: rows 10 to 233, lines 26 to 249 (224 lines). The picture
// of the running system is the console's region.state.picture_window.
constexpr int FIRST_PICTURE_ROW = 10;
constexpr int LAST_PICTURE_ROW = 233;
constexpr int LINE_BUFFER_SIZE = 160;

using FrameBuffer = uint8_t[FRAME_BUFFER_ROWS][FRAME_BUFFER_COLUMNS];
// The same picture as 16-bit pixels of a host palette (the handheld's RGB565
// screen), drawn beside the FrameBuffer once a palette is given, so that a
// frame needs no conversion to be shown.
using ColourFrame = uint16_t[FRAME_BUFFER_ROWS][FRAME_BUFFER_COLUMNS];

struct MariaState {
  uint16_t line_number = 0;   // current scanline, counted from 1
  int32_t dma_cost = 0;       // Maria clocks the current line's DMA took
  bool dli_pending = false;   // a zone entry asked for the display-list interrupt
  uint16_t zone_entry = 0;    // address of the current zone entry
  uint8_t holey16 = 0;        // holey DMA for graphics addresses with bit 12
  uint8_t holey8 = 0;         // holey DMA for graphics addresses with bit 11
  int8_t zone_offset = 0;     // lines of the zone still to come; -1 when done
  uint16_t list_pointer = 0;  // display list being walked
  // Line n's entries are built on line n - 1 in buffer n & 1 and shown from it
  // on line n; buffer_line says which line a buffer holds (0: none).
  // Aligned to four bytes, so that a row's entries are read four at a time.
  alignas(4) uint8_t line_buffer[2][LINE_BUFFER_SIZE] = {};
  uint16_t buffer_line[2] = {};
  uint8_t building = 0;           // the buffer the current walk fills
  uint16_t graphics_pointer = 0;  // next graphics byte
  uint8_t palette_bits = 0;       // palette number x 4 of the current header
  uint8_t line_position = 0;      // line-buffer position of the next byte
  uint8_t write_mode = 0;         // 0 or 0x80, from the last 5-byte header
};

class Console;
class StateIo;

class Maria {
 public:
  explicit Maria(Console& console) : console(console) {}
  Maria(const Maria&) = delete;
  Maria& operator=(const Maria&) = delete;

  // Maria's registers: plain bytes of the memory array, read straight from it.
  static constexpr uint16_t BACKGRND = 0x20;  // colour register 0; colour n of palette p at 0x20 + 4p + n
  static constexpr uint16_t DPPH = 0x2C;      // first zone entry, high byte
  static constexpr uint16_t DPPL = 0x30;      // first zone entry, low byte
  static constexpr uint16_t CHARBASE = 0x34;  // character graphics page in indirect mode
  static constexpr uint16_t CTRL = 0x3C;

  static constexpr uint8_t CTRL_DMA_MASK = 0x60;
  static constexpr uint8_t CTRL_DMA_ON = 0x40;           // the only one of the four DMA values that fetches
  static constexpr uint8_t CTRL_WIDE_CHARACTERS = 0x10;  // two graphics bytes per character
  static constexpr uint8_t CTRL_KANGAROO = 0x04;         // transparent pixels and holes clear the entry
  static constexpr uint8_t CTRL_READ_MODE = 0x03;

  // Times in a line, in Maria clocks (four to a processor cycle, 456 to a line).
  static constexpr int32_t LINE_CLOCKS = 456;
  static constexpr int32_t DMA_START_CLOCK = 28;       // the processor always runs the line's first 7 cycles
  static constexpr int32_t VISIBLE_START_CLOCK = 136;  // end of horizontal blank: the row is shown from here
  // What the processor loses while Maria fetches: the line's start-up and
  // shut-down (the longest the console's guide gives), each header, each
  // graphics byte (ROM is slower than RAM), each character through its pointer.
  static constexpr int32_t DMA_STARTUP_CLOCKS = 9;
  static constexpr int32_t DMA_SHUTDOWN_CLOCKS = 13;
  static constexpr int32_t ZONE_ENTRY_CLOCKS = 10;       // a zone's last line also reads the next entry
  static constexpr int32_t SHORT_HEADER_CLOCKS = 8;      // 4-byte header
  static constexpr int32_t EXTENDED_HEADER_CLOCKS = 10;  // 5-byte header
  static constexpr int32_t ROM_BYTE_CLOCKS = 3;
  static constexpr int32_t RAM_BYTE_CLOCKS = 2;
  static constexpr int32_t CHARACTER_CLOCKS = 6;       // pointer and one graphics byte
  static constexpr int32_t WIDE_CHARACTER_CLOCKS = 9;  // pointer and two graphics bytes
  static constexpr int32_t DMA_LINE_CLOCKS = DMA_STARTUP_CLOCKS + DMA_SHUTDOWN_CLOCKS;
  // DMA ends by the end of the line: what a list holds beyond this is not drawn.
  static constexpr int32_t MAX_DMA_CLOCKS = LINE_CLOCKS - DMA_START_CLOCK;

  MariaState state;
  // Aligned to four bytes, as are their rows, so that rows are stored in words.
  alignas(4) FrameBuffer frameBuffer;
  alignas(4) ColourFrame colourFrame;

  // From now on every row Maria draws also goes into colourFrame through
  // palette (256 16-bit pixels, copied); nullptr stops that. Rows drawn before
  // are no longer current.
  void setColourPalette(const uint16_t* palette);
  // While false, rows go into the FrameBuffer only (for frames that will not
  // be shown); the palette stays for when it is true again.
  void drawColours(bool wanted);
  // Row `row` of colourFrame shows row `row` of the FrameBuffer through the
  // palette last given: Maria last drew it with the colour output on. Only
  // Maria's own drawing counts; a row written into the FrameBuffer by anyone
  // else keeps whatever this said before.
  bool colourRowCurrent(int row) const;

  // line_number = 1, both line buffers empty and the FrameBuffer cleared; the
  // zone walk restarts at the next frame's first DMA line.
  void reset();
  void clearFrame();

  // The DMA of the current line: walks the display lists for the next line and
  // returns the clocks the processor is halted for (0 with DMA off or outside
  // the DMA window). A zone entry with its interrupt bit sets dli_pending.
  int32_t fetchLine();
  // Shows the current line in its FrameBuffer row when it lies in the picture:
  // the entries fetched on the line before through the colour registers as they
  // are now, or the background colour when nothing was fetched.
  void outputLine();
  // fetchLine then outputLine, for callers that need no processor in between.
  int32_t renderLine();

  // The two pixel steps, exposed for tests.
  // One graphics byte at graphics_pointer into the buffer being built, from
  // line_position on (both move past it); ctrl supplies kangaroo mode.
  void storeGraphicByte(uint8_t ctrl);
  // entries into FrameBuffer row `row` (ignored outside the buffer) in read mode readMode & 3.
  void storeLine(int row, uint8_t readMode, const uint8_t* entries);
  // Rows drawn in a row through the same colour registers and read mode
  // after which the rest are drawn two entries at a time.
  static constexpr uint16_t STEADY_LINES = 32;

  // FNV-1a hash of the running system's picture rows, for regression checks.
  uint64_t pictureHash() const;

  // Save states: the walk of the display lists and both line buffers (the
  // MARI block); the FrameBuffer is output, drawn again by the next frame.
  void describe(StateIo& io);

 private:
  // The host palette for colourFrame, and which rows of colourFrame show what
  // the same rows of the FrameBuffer do: a row drawn while the output was off,
  // or before the palette changed, has to be converted by whoever shows it.
  struct ColourOutput {
    bool on = false;  // palette given and drawing wanted
    bool palette_given = false;
    bool wanted = true;  // false for frames nobody will look at
    uint16_t palette[256] = {};
    bool row_current[FRAME_BUFFER_ROWS] = {};
  };

  // What each of the 32 possible line-buffer entries shows, for the colour
  // registers and read mode it was worked out from: a line whose registers are
  // unchanged reuses it. An entry's two console colours come as the first and
  // as the second half of a four-byte word, so that two entries make one store.
  // Each table is one array of words, so that an entry's place in it is the
  // entry times four, which most processors' addressing takes for nothing.
  // The tables run to 256 words, the 32 repeated with the byte's top three
  // bits (which Maria never sets, but a loaded state or a caller of storeLine
  // may): a byte of the buffer indexes them as it is.
  static constexpr int PIXEL_PAIR_ENTRIES = 256;
  struct PixelPairs {
    bool valid = false;
    uint8_t read_mode = 0;
    uint8_t registers[32] = {};
    uint32_t colours[PIXEL_PAIR_ENTRIES] = {};  // both host pixels, in memory order
    uint32_t first_indexes[PIXEL_PAIR_ENTRIES] =
        {};  // both console colours in bytes 0-1 of a word, 0 in bytes 2-3
    uint32_t second_indexes[PIXEL_PAIR_ENTRIES] =
        {};  // both console colours in bytes 2-3 of a word, 0 in bytes 0-1
    // The console colours of each entry's left and of its right pixel, for
    // a processor that looks sixteen entries up at once in a 16-byte table.
    alignas(16) uint8_t left[32] = {};
    alignas(16) uint8_t right[32] = {};
  };

  // Two line-buffer entries at once, for colour registers that stay the
  // same for many lines (most screens set them once a frame or less): what
  // each pair of entries below 32 shows, indexed by the two entries' bytes
  // read as one 16-bit word in the host's byte order (below 0x2000 either
  // way). Filling it costs as much as a few rows drawn entry by entry, so it
  // is filled only once the entry table has served STEADY_LINES lines in a
  // row, and it is kept (with the registers it was worked out from) while
  // other registers come and go: a screen that switches between two sets
  // each frame fills it once.
  static constexpr int ENTRY_PAIRS = 0x2000;
  struct FourPixels {
    uint32_t first, second;  // host pixels of the first and of the second entry
  };
  struct EntryPairs {
    bool valid = false;
    bool with_colours = false;  // colours filled too, for the palette now given
    bool current = false;       // worked out from pixel_pairs' registers and read mode
    uint16_t steady_lines = 0;  // rows pixel_pairs has served since it was last worked out
    uint8_t read_mode = 0;
    uint8_t registers[32] = {};
    uint32_t indexes[ENTRY_PAIRS] = {};  // four console colours, in memory order
    FourPixels colours[ENTRY_PAIRS] = {};
  };

  // Every line of a zone walks the same display list, and most lists stay
  // the same from frame to frame: the headers of the last list walked, read
  // once, for the lines after it to use as long as the list's bytes and the
  // write mode it starts in are as they were. Only a list read from the one
  // memory array is kept (not a bank set's).
  static constexpr int LIST_CACHE_OBJECTS = 64;
  static constexpr int LIST_CACHE_BYTES = 5 * LIST_CACHE_OBJECTS + 2;
  struct CachedObject {
    const uint32_t* values;  // a direct object's paint words, for its palette
    uint16_t header;         // address of its header
    uint16_t address;        // graphics address before the zone's offset (direct objects)
    uint16_t cost[2];        // what it costs with its bytes in ROM ([0]) or in RAM ([1])
    uint8_t width;           // graphics bytes
    uint8_t position;
    uint8_t palette;  // palette number
    bool direct;      // a 4-byte header in four entries a byte, wholly inside the buffer
  };
  struct ListCache {
    bool valid = false;
    bool cacheable = true;  // false: the list at `list` had too many objects
    uint16_t list = 0;
    uint16_t end = 0;  // address of the end marker
    uint8_t write_mode = 0;
    uint16_t length = 0;  // bytes from list on that the headers and the end marker take
    uint16_t count = 0;
    // The most the list can cost, every direct object's bytes in ROM and
    // every other object the dearest its width allows: a walk whose budget
    // is at least this never runs out of time.
    int32_t worst_cost = 0;
    uint8_t bytes[LIST_CACHE_BYTES] = {};
    CachedObject objects[LIST_CACHE_OBJECTS] = {};
  };

  // The DMA of a line inside the window with DMA on, through the bus memory.
  template <typename Bus>
  int32_t fetchInWindow(Bus memory, uint16_t line, uint8_t ctrl);
  void workOutPixelPairs(uint8_t readMode, const uint8_t* registers);
  // The entry table fits the colour registers as they are now.
  bool pixelPairsFit(uint8_t readMode, const uint8_t* registers) const;
  template <bool COLOURS, bool PAIRED>
  void copyLine(const uint8_t* entries, uint8_t* indexRow, uint16_t* colourRow) const;
  // entry_pairs from pixel_pairs, with the host pixels when withColours.
  void workOutEntryPairs(bool withColours);
  // A row all of one console colour.
  void fillRow(int row, uint8_t colour);

  Console& console;
  ColourOutput colour_output;
  PixelPairs pixel_pairs;
  EntryPairs entry_pairs;
  ListCache list_cache;
  // The host has a byte shuffle that looks sixteen entries up in one step
  // (SSSE3 on x86): a row without host pixels is drawn through it.
  static bool hostShufflesBytes();
  const bool shuffle_rows = hostShufflesBytes();
};
