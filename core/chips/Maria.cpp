#include "Maria.h"

#include <cstring>
#include <type_traits>

#include "Console.h"
#include "StateIo.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define MARIA_BYTE_SHUFFLE 1
#include <tmmintrin.h>
#else
#define MARIA_BYTE_SHUFFLE 0
#endif

namespace {

// What every possible graphics byte paints and what every possible line-buffer
// entry shows, worked out once. "entries" are line-buffer values before the
// header's palette is added, left to right; "written" is 0xFF where the entry
// is drawn and 0x00 where it is transparent.
struct PixelTables {
  uint8_t wide_entries[256][4] = {};  // write mode 0: four two-bit colours
  uint8_t wide_written[256][4] = {};
  uint8_t pair_entries[256][2] = {};  // write mode 1: the data also supplies palette bits 3-2
  uint8_t pair_written[256][2] = {};
  // Colour register (0x20 + index) of the left and right pixel of each entry, per read mode.
  uint8_t left_register[4][32] = {};
  uint8_t right_register[4][32] = {};

  constexpr PixelTables() {
    for (int d = 0; d < 256; ++d) {
      for (int i = 0; i < 4; ++i) {
        uint8_t v = uint8_t((d >> (6 - 2 * i)) & 3);
        wide_entries[d][i] = v;
        wide_written[d][i] = v ? 0xFF : 0x00;
      }
      // An entry whose colour bits are 0 but whose data palette bits are not
      // is still drawn: it hides what lies below and shows the background.
      pair_entries[d][0] = uint8_t((d >> 6) | (d & 0x0C));
      pair_written[d][0] = (d & 0xCC) ? 0xFF : 0x00;
      pair_entries[d][1] = uint8_t(((d & 0x03) << 2) | ((d & 0x30) >> 4));
      pair_written[d][1] = (d & 0x33) ? 0xFF : 0x00;
    }
    for (int b = 0; b < 32; ++b) {
      // Read mode 0 (160A, 160B): one double-width pixel per entry.
      left_register[0][b] = right_register[0][b] = uint8_t((b & 0x03) ? b : 0);
      // Read mode 1 shows nothing; its row is never written.
      // Read mode 2 (320B, 320D): each pixel takes its own data bit plus the shared bit 3.
      left_register[2][b] = uint8_t((b & 0x0A) ? (b & 0x10) + (b & 0x02) + ((b >> 3) & 1) : 0);
      right_register[2][b] = uint8_t((b & 0x09) ? (b & 0x10) + ((b & 0x01) << 1) + ((b >> 3) & 1) : 0);
      // Read mode 3 (320A, 320C): one bit per pixel, always colour 2 of the entry's palette.
      left_register[3][b] = uint8_t((b & 0x02) ? (b & 0x1C) + 2 : 0);
      right_register[3][b] = uint8_t((b & 0x01) ? (b & 0x1C) + 2 : 0);
    }
  }
};

constexpr PixelTables TABLES;

template <unsigned N>
struct EntryWord;
template <>
struct EntryWord<4> {
  using Type = uint32_t;
};
template <>
struct EntryWord<2> {
  using Type = uint16_t;
};

// What one graphics byte does to the four (write mode 0) or two (write mode 1)
// line-buffer entries it covers, as one word in memory order: the entries it
// draws with the header's palette already in them, and the mask of those it
// leaves as they were. Worked out once, when the program starts.
struct PaintWords {
  uint32_t wide_values[8][256];  // by palette number
  uint32_t wide_keep[256];
  uint16_t pair_values[2][256];  // by the palette's top bit, the only one the header gives
  uint16_t pair_keep[256];

  PaintWords() {
    for (int d = 0; d < 256; ++d) {
      for (int palette = 0; palette < 8; ++palette) {
        uint8_t bytes[4];
        for (int i = 0; i < 4; ++i)
          bytes[i] = uint8_t(TABLES.wide_entries[d][i] | (uint8_t(palette << 2) & TABLES.wide_written[d][i]));
        std::memcpy(&wide_values[palette][d], bytes, 4);
      }
      uint8_t keep[4];
      for (int i = 0; i < 4; ++i) keep[i] = uint8_t(~TABLES.wide_written[d][i]);
      std::memcpy(&wide_keep[d], keep, 4);
      for (int top = 0; top < 2; ++top) {
        uint8_t bytes[2];
        for (int i = 0; i < 2; ++i)
          bytes[i] = uint8_t(TABLES.pair_entries[d][i] | (uint8_t(top << 4) & TABLES.pair_written[d][i]));
        std::memcpy(&pair_values[top][d], bytes, 2);
      }
      const uint8_t pair[2] = {uint8_t(~TABLES.pair_written[d][0]), uint8_t(~TABLES.pair_written[d][1])};
      std::memcpy(&pair_keep[d], pair, 2);
    }
  }
};

const PaintWords PAINT_WORDS;

// One graphics byte's paint words for the header being walked.
template <unsigned N>
struct BytePaint {
  using Word = typename EntryWord<N>::Type;
  const Word* values;
  const Word* keep;
};

template <unsigned N>
BytePaint<N> bytePaint(uint8_t paletteBits);
template <>
BytePaint<4> bytePaint<4>(uint8_t paletteBits) {
  return {PAINT_WORDS.wide_values[paletteBits >> 2], PAINT_WORDS.wide_keep};
}
template <>
BytePaint<2> bytePaint<2>(uint8_t paletteBits) {
  return {PAINT_WORDS.pair_values[(paletteBits >> 4) & 1], PAINT_WORDS.pair_keep};
}

// The memory as a walk reads it: Maria's own image beside the processor's
// for bank sets, the one array for every other cartridge.
struct PlainBus {
  const uint8_t* memory;
  uint8_t operator[](uint16_t address) const { return memory[address]; }
};

// A word of line-buffer entries at any position. GCC and Clang read and
// write it in place through a packed type; a plain copy may go by the stack.
template <typename Word>
inline Word loadEntries(const uint8_t* at) {
#if defined(__GNUC__)
  struct __attribute__((packed, may_alias)) Unaligned {
    Word value;
  };
  return reinterpret_cast<const Unaligned*>(at)->value;
#else
  Word value;
  std::memcpy(&value, at, sizeof value);
  return value;
#endif
}

template <typename Word>
inline void storeEntries(uint8_t* at, Word value) {
#if defined(__GNUC__)
  struct __attribute__((packed, may_alias)) Unaligned {
    Word value;
  };
  reinterpret_cast<Unaligned*>(at)->value = value;
#else
  std::memcpy(at, &value, sizeof value);
#endif
}

// A byte at a position where not all of its entries land inside the buffer,
// taken entry by entry through the same paint words, those at 160 and above
// skipped (but counted); kept out of the byte loop, which it would only crowd.
template <unsigned N>
#if defined(__GNUC__)
__attribute__((noinline))
#endif
void paintAtEdge(uint8_t* buffer, uint8_t position, uint8_t data, uint8_t palette, bool kangaroo) {
  const BytePaint<N> words = bytePaint<N>(palette);
  uint8_t values[N], keep[N];
  std::memcpy(values, &words.values[data], N);
  std::memcpy(keep, &words.keep[data], N);
  for (unsigned i = 0; i < N; ++i) {
    const uint8_t p = uint8_t(position + i);
    if (p >= LINE_BUFFER_SIZE) continue;
    // Kangaroo mode clears what lies below transparent pixels instead of showing it.
    buffer[p] = uint8_t((kangaroo ? 0 : buffer[p] & keep[i]) | values[i]);
  }
}

// One graphics byte whose entries all land inside the buffer, from at on,
// merged as one word.
template <unsigned N, bool KANGAROO>
inline void paintByte(uint8_t* at, uint8_t data, const BytePaint<N>& words) {
  using Word = typename EntryWord<N>::Type;
  // A zero byte paints nothing but, in kangaroo mode, clears what is below.
  if (!KANGAROO && !data) return;
  // Kangaroo mode clears what lies below transparent pixels instead of showing it.
  if (KANGAROO)
    storeEntries<Word>(at, words.values[data]);
  else
    storeEntries<Word>(at, Word((loadEntries<Word>(at) & words.keep[data]) | words.values[data]));
}

template <unsigned N, bool KANGAROO>
inline void paintEntries(uint8_t* at, uint8_t data, const BytePaint<N>& words) {
  using Word = typename EntryWord<N>::Type;
  if (KANGAROO)
    storeEntries<Word>(at, words.values[data]);
  else
    storeEntries<Word>(at, Word((loadEntries<Word>(at) & words.keep[data]) | words.values[data]));
}

template <unsigned N, bool KANGAROO, typename Bus>
inline void paintInside(Bus memory, uint8_t* buffer, uint16_t pointer, unsigned position, unsigned count,
                        const BytePaint<N>& words) {
  uint8_t* at = buffer + position;
  // From the one array, bytes that do not wrap past the top of memory are
  // read through a plain pointer.
  if constexpr (std::is_same_v<Bus, PlainBus>) {
    if (unsigned(pointer) + count <= Memory::ADDRESS_SPACE_SIZE) {
      // A zero byte is painted too: it leaves every entry as it was (or,
      // in kangaroo mode, clears them), and a test for it costs more than it saves.
      const uint8_t* source = memory.memory + pointer;
      for (unsigned i = 0; i < count; ++i) paintEntries<N, KANGAROO>(at + N * i, source[i], words);
      return;
    }
  }
  for (; count; --count, pointer = uint16_t(pointer + 1), at += N)
    paintByte<N, KANGAROO>(at, memory[pointer], words);
}

// count bytes from pointer that are all holes or all data, from position
// on; returns the line position after them.
template <unsigned N, bool KANGAROO, typename Bus>
inline uint8_t paintRun(Bus memory, uint8_t* buffer, uint16_t pointer, uint8_t position, unsigned count,
                        bool hole, uint8_t palette, const BytePaint<N>& words) {
  // Most objects lie wholly inside the buffer: their bytes need no position test.
  if (position + count * N <= LINE_BUFFER_SIZE) {
    // A hole paints exactly like a zero byte: nothing, or in kangaroo mode
    // cleared entries.
    if (!hole)
      paintInside<N, KANGAROO>(memory, buffer, pointer, position, count, words);
    else if (KANGAROO)
      std::memset(buffer + position, 0, count * N);
    return uint8_t(position + count * N);
  }
  for (; count; --count, pointer = uint16_t(pointer + 1), position = uint8_t(position + N)) {
    const uint8_t data = hole ? 0 : memory[pointer];
    // A zero byte paints nothing but, in kangaroo mode, clears what is below.
    if (!KANGAROO && !data) continue;
    if (position > LINE_BUFFER_SIZE - N)
      paintAtEdge<N>(buffer, position, data, palette, KANGAROO);
    else
      paintByte<N, KANGAROO>(buffer + position, data, words);
  }
  return position;
}

// count graphics bytes from pointer; returns the line position after them.
template <unsigned N, bool KANGAROO, typename Bus>
inline uint8_t paintBytes(Bus memory, uint8_t* buffer, uint16_t pointer, uint8_t position, unsigned count,
                          uint8_t palette, uint16_t holes) {
  const BytePaint<N> words = bytePaint<N>(palette);
  if (!holes) return paintRun<N, KANGAROO>(memory, buffer, pointer, position, count, false, palette, words);
  // Holey DMA: in the upper half of memory, the address bits the zone names
  // read as no data, so ROM mirrored into those pages never shows. Whether an
  // address is a hole depends on its bits 15, 12 and 11 only, so it is the
  // same for every byte of an aligned 2 KB block: an object is taken as the
  // runs it has in each block, each all holes or all data (a sprite's rows
  // outside its zone lines are one run of holes, skipped whole).
  const uint16_t hole_test = uint16_t(0x8000 | holes);
  while (count) {
    const unsigned toBlockEnd = 0x800u - (pointer & 0x7FFu);
    const unsigned run = count < toBlockEnd ? count : toBlockEnd;
    // With bit 15 and the zone's bits masked out, only a hole is above 0x8000.
    const bool hole = (pointer & hole_test) > 0x8000;
    position = paintRun<N, KANGAROO>(memory, buffer, pointer, position, run, hole, palette, words);
    pointer = uint16_t(pointer + run);
    count -= run;
  }
  return position;
}

// Where a walk stands: what the state keeps of it, in locals while the walk
// runs, and what stays the same for the whole walk.
struct Walk {
  uint8_t* buffer;
  uint16_t holes;  // the address bits of holey DMA (0x1000, 0x0800), when on
  bool kangaroo;
  uint16_t pointer;  // graphics_pointer
  uint8_t position;  // line_position
  uint8_t palette_bits;
  uint8_t write_mode;
};

inline uint16_t holeBits(const MariaState& state) {
  return uint16_t((state.holey16 ? 0x1000 : 0) | (state.holey8 ? 0x0800 : 0));
}

// The graphics-byte step count times from the walk's pointer and position,
// for a walk in kangaroo mode or not (it stays so for the whole walk).
// Inlined into the walk, whose locals it then keeps in registers: a call for
// each object costs about as much as painting a few of its bytes.
template <bool KANGAROO, typename Bus>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void
storeBytes(Bus memory, Walk& walk, unsigned count) {
  // Write mode 1 takes only the header's top palette bit; the data gives the rest.
  if (walk.write_mode)
    walk.position = paintBytes<2, KANGAROO>(memory, walk.buffer, walk.pointer, walk.position, count,
                                            uint8_t(walk.palette_bits & 0x10), walk.holes);
  else
    walk.position = paintBytes<4, KANGAROO>(memory, walk.buffer, walk.pointer, walk.position, count,
                                            walk.palette_bits, walk.holes);
  walk.pointer = uint16_t(walk.pointer + count);
}

inline Walk startWalk(MariaState& state, bool kangaroo) {
  return Walk{state.line_buffer[state.building],
              holeBits(state),
              kangaroo,
              state.graphics_pointer,
              state.line_position,
              state.palette_bits,
              state.write_mode};
}

inline void endWalk(MariaState& state, const Walk& walk) {
  state.graphics_pointer = walk.pointer;
  state.line_position = walk.position;
  state.palette_bits = walk.palette_bits;
  state.write_mode = walk.write_mode;
}

template <typename Bus>
inline uint16_t readAddress(Bus memory, uint16_t high, uint16_t low) {
  return uint16_t(memory[high] << 8 | memory[low]);
}

// Byte 0 of the zone entry at zone_entry. The interrupt it may ask for
// reaches the processor when this line's DMA lets go of it.
template <typename Bus>
inline void loadZoneEntry(MariaState& state, Bus memory) {
  const uint8_t flags = memory[state.zone_entry];
  state.holey16 = flags & 0x40;
  state.holey8 = flags & 0x20;
  state.zone_offset = int8_t(flags & 0x0F);
  if (flags & 0x80) state.dli_pending = true;
}

// An object none of whose entries lands on positions 0-159 costs Maria only
// its header: nothing of it is fetched. Positions wrap at 256.
inline bool offScreen(uint8_t position, unsigned bytes, uint8_t writeMode) {
  if (position < LINE_BUFFER_SIZE) return false;
  const unsigned entriesPerByte = writeMode ? 2 : 4;
  return position + bytes * entriesPerByte <= 256;
}

// count characters of one byte each, their codes from characters on and
// their bytes in page, painted from position on (positions wrap at 256).
template <unsigned N, bool KANGAROO, typename Bus>
inline void paintCharacters(Bus memory, uint8_t* buffer, uint16_t page, uint16_t characters, uint8_t position,
                            unsigned count, uint8_t palette) {
  const BytePaint<N> words = bytePaint<N>(palette);
  for (unsigned c = 0; c < count; ++c, position = uint8_t(position + N)) {
    const uint8_t data = memory[uint16_t(page | memory[uint16_t(characters + c)])];
    if (position <= LINE_BUFFER_SIZE - N)
      paintEntries<N, KANGAROO>(buffer + position, data, words);
    else if (KANGAROO || data)  // a zero byte paints nothing but, in kangaroo mode, clears
      paintAtEdge<N>(buffer, position, data, palette, KANGAROO);
  }
}

// What stays the same for a whole walk of a list.
struct WalkRules {
  const uint8_t* ram;  // per address, whether RAM or ROM answers there
  uint16_t offset;     // zone_offset pages, added to a direct object's address
  uint8_t zone_offset;
  bool wide_characters;
};

// One object of any kind, its header at list (its mode byte already read and
// not the end marker): walks it and returns what it cost, with list moved
// past its header. Kept out of the walk's loop, which takes the common
// object itself and keeps its locals in registers.
template <bool KANGAROO, typename Bus>
#if defined(__GNUC__)
__attribute__((noinline))
#endif
int32_t
walkObject(Bus memory, Walk& walk, const WalkRules& rules, uint16_t& list, uint8_t mode) {
  int32_t cost;
  walk.pointer = readAddress(memory, uint16_t(list + 2), list);
  uint8_t widthCode;
  bool indirect = false;
  if (mode & 0x1F) {
    // 4-byte header: it keeps the write mode of the last 5-byte header,
    // even one walked on an earlier line or frame.
    walk.palette_bits = uint8_t((mode & 0xE0) >> 3);
    walk.position = memory[uint16_t(list + 3)];
    widthCode = mode & 0x1F;
    cost = Maria::SHORT_HEADER_CLOCKS;
    list = uint16_t(list + 4);
  } else {
    const uint8_t paletteWidth = memory[uint16_t(list + 3)];
    walk.palette_bits = uint8_t((paletteWidth & 0xE0) >> 3);
    walk.position = memory[uint16_t(list + 4)];
    walk.write_mode = mode & 0x80;
    widthCode = paletteWidth & 0x1F;
    indirect = mode & 0x20;
    cost = Maria::EXTENDED_HEADER_CLOCKS;
    list = uint16_t(list + 5);
  }
  const unsigned width = 32u - widthCode;  // a 5-byte header's code 0 gives 32
  const unsigned bytesPerItem = indirect && rules.wide_characters ? 2 : 1;
  if (offScreen(walk.position, width * bytesPerItem, walk.write_mode)) return cost;
  if (!indirect) {
    // Each line of a zone reads zone_offset pages above the header's
    // address, so the zone's last line reads the address itself.
    walk.pointer = uint16_t(walk.pointer + rules.offset);
    cost += (rules.ram[walk.pointer] ? Maria::RAM_BYTE_CLOCKS : Maria::ROM_BYTE_CLOCKS) * int32_t(width);
    storeBytes<KANGAROO>(memory, walk, width);
  } else {
    // The character list itself is not offset; the characters' page is.
    const uint16_t page = uint16_t(uint8_t(memory[Maria::CHARBASE] + rules.zone_offset) << 8);
    uint16_t characters = walk.pointer;
    const unsigned entries = walk.write_mode ? 2 : 4;
    if (bytesPerItem == 1 && (page & (0x8000 | walk.holes)) <= 0x8000) {
      // One byte a character, every one in the characters' page, which is
      // not a hole: each is painted where it lands, without the tests for
      // a run crossing a block. A scroller's text is often cut at either
      // edge; its characters there are taken entry by entry.
      if (walk.write_mode)
        paintCharacters<2, KANGAROO>(memory, walk.buffer, page, characters, walk.position, width,
                                     uint8_t(walk.palette_bits & 0x10));
      else
        paintCharacters<4, KANGAROO>(memory, walk.buffer, page, characters, walk.position, width,
                                     walk.palette_bits);
      // As after the last character's byte, one by one.
      walk.pointer = uint16_t((page | memory[uint16_t(characters + width - 1)]) + 1);
      walk.position = uint8_t(walk.position + width * entries);
      return cost + Maria::CHARACTER_CLOCKS * int32_t(width);
    }
    for (unsigned c = 0; c < width; ++c, characters = uint16_t(characters + 1)) {
      walk.pointer = uint16_t(page | memory[characters]);
      storeBytes<KANGAROO>(memory, walk, bytesPerItem);
    }
    cost += (rules.wide_characters ? Maria::WIDE_CHARACTER_CLOCKS : Maria::CHARACTER_CLOCKS) * int32_t(width);
  }
  return cost;
}

// Walks one display list into the buffer being built until the end marker
// or until budget clocks are spent; returns the clocks it took. An object
// whose header comes after the time ran out is lost. ram: per address,
// whether RAM or ROM answers there; a ROM's slower access costs Maria more
// per byte, whatever the board does with writes to it.
template <bool KANGAROO, typename Bus>
int32_t walkList(MariaState& state, const uint8_t* ram, Bus memory, uint16_t list, uint8_t ctrl,
                 int32_t budget) {
  const WalkRules rules{ram, uint16_t(uint8_t(state.zone_offset) << 8), uint8_t(state.zone_offset),
                        bool(ctrl & Maria::CTRL_WIDE_CHARACTERS)};
  Walk walk = startWalk(state, KANGAROO);
  const uint16_t hole_test = uint16_t(0x8000 | walk.holes);
  // The header of the last object taken here rather than by walkObject,
  // when the walk's last object was one: the walk's end state is worked out
  // from it once, not kept up to date at every object.
  uint16_t last_taken = 0;
  bool last_was_taken = false;
  int32_t cost = 0;
  while (cost < budget) {
    const uint8_t mode = memory[uint16_t(list + 1)];
    if (!(mode & 0x5F)) break;  // end marker, whatever bits 7 and 5 say
    // Most objects of the busiest screens are direct ones with a 4-byte
    // header in four entries a byte, lying wholly inside the line buffer,
    // not across the top of memory nor across a 2 KB block of holey DMA:
    // those are taken here, where each costs a few loads; every other object
    // goes the whole way.
    const uint8_t widthCode = mode & 0x1F;
    if (widthCode && !walk.write_mode) {
      const uint8_t position = memory[uint16_t(list + 3)];
      const unsigned width = 32u - widthCode;
      const uint16_t pointer = uint16_t(readAddress(memory, uint16_t(list + 2), list) + rules.offset);
      const unsigned last = unsigned(pointer) + width - 1;
      if (position + width * 4 <= LINE_BUFFER_SIZE && last < Memory::ADDRESS_SPACE_SIZE &&
          (!walk.holes || ((pointer ^ last) & ~0x7FFu) == 0)) {
        cost += Maria::SHORT_HEADER_CLOCKS +
                (ram[pointer] ? Maria::RAM_BYTE_CLOCKS : Maria::ROM_BYTE_CLOCKS) * int32_t(width);
        last_taken = list;
        last_was_taken = true;
        list = uint16_t(list + 4);
        // With bit 15 and the zone's bits masked out, only a hole is above
        // 0x8000; a hole paints like a zero byte.
        if ((pointer & hole_test) <= 0x8000)
          paintInside<4, KANGAROO>(memory, walk.buffer, pointer, position, width,
                                   bytePaint<4>(uint8_t((mode & 0xE0) >> 3)));
        else if (KANGAROO)
          std::memset(walk.buffer + position, 0, width * 4);
        continue;
      }
    }
    last_was_taken = false;
    cost += walkObject<KANGAROO>(memory, walk, rules, list, mode);
  }
  if (last_was_taken) {
    const uint8_t mode = memory[uint16_t(last_taken + 1)];
    const unsigned width = 32u - (mode & 0x1F);
    walk.palette_bits = uint8_t((mode & 0xE0) >> 3);
    walk.pointer = uint16_t(readAddress(memory, uint16_t(last_taken + 2), last_taken) + rules.offset + width);
    walk.position = uint8_t(memory[uint16_t(last_taken + 3)] + width * 4);
  }
  endWalk(state, walk);
  state.list_pointer = list;
  return cost;
}

// Reads the headers of the list at list, walked from write mode writeMode,
// into cache, as the walk would read them; false when the list has more
// objects than the cache holds or runs too near the top of memory.
template <typename Cache>
bool readList(Cache& cache, const uint8_t* memory, uint16_t list, uint8_t writeMode) {
  constexpr unsigned CAPACITY = sizeof cache.objects / sizeof cache.objects[0];
  cache.valid = false;
  cache.list = list;
  cache.write_mode = writeMode;
  unsigned at = list;
  unsigned count = 0;
  int32_t worst = 0;
  for (;; ++count) {
    if (at + 5 > Memory::ADDRESS_SPACE_SIZE) return cache.cacheable = false;
    const uint8_t mode = memory[at + 1];
    if (!(mode & 0x5F)) break;  // end marker
    if (count == CAPACITY) return cache.cacheable = false;
    auto& object = cache.objects[count];
    object.header = uint16_t(at);
    object.address = uint16_t(memory[at + 2] << 8 | memory[at]);
    const uint8_t widthCode = mode & 0x1F;
    const unsigned width = 32u - widthCode;
    object.width = uint8_t(width);
    object.position = memory[at + 3];
    object.palette = uint8_t(mode >> 5);
    object.cost[0] = uint16_t(Maria::SHORT_HEADER_CLOCKS + Maria::ROM_BYTE_CLOCKS * width);
    object.cost[1] = uint16_t(Maria::SHORT_HEADER_CLOCKS + Maria::RAM_BYTE_CLOCKS * width);
    // Within one page, the object's bytes stay in one page on every line of
    // the zone: they neither wrap past the top of memory nor cross a 2 KB
    // block of holey DMA, whatever the zone's offset.
    object.direct = widthCode && !writeMode && object.position + width * 4 <= LINE_BUFFER_SIZE &&
                    (object.address & 0xFF) + width <= 0x100;
    object.values = PAINT_WORDS.wide_values[object.palette];
    // The dearest object: a 5-byte header and 32 wide characters.
    worst +=
        object.direct ? object.cost[0] : Maria::EXTENDED_HEADER_CLOCKS + Maria::WIDE_CHARACTER_CLOCKS * 32;
    if (widthCode) {
      at += 4;
    } else {
      writeMode = mode & 0x80;  // what the following 4-byte headers inherit
      at += 5;
    }
  }
  cache.end = uint16_t(at);
  cache.length = uint16_t(at + 2 - list);
  cache.count = uint16_t(count);
  cache.worst_cost = worst;
  std::memcpy(cache.bytes, memory + list, cache.length);
  cache.valid = cache.cacheable = true;
  return true;
}

// A direct object's width bytes from source painted from at on. Most
// objects are a few bytes wide (a sprite's two, a bitmap strip's five):
// those up to eight are one jump into a row of stores, as a loop's own
// steps and set-up would cost more than the stores themselves. MERGE keeps
// the entries below transparent pixels. Inlined into the walk: a call for
// each object costs about a third of painting a sprite's two bytes.
template <bool MERGE>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void
paintDirect(uint8_t* at, const uint8_t* source, unsigned width, const uint32_t* values) {
  const uint32_t* keep = PAINT_WORDS.wide_keep;
  const auto paint = [&](unsigned b) {
    const uint8_t data = source[b];
    uint8_t* to = at + 4 * b;
    storeEntries<uint32_t>(to,
                           MERGE ? (loadEntries<uint32_t>(to) & keep[data]) | values[data] : values[data]);
  };
  switch (width) {
    case 8: paint(7); [[fallthrough]];
    case 7: paint(6); [[fallthrough]];
    case 6: paint(5); [[fallthrough]];
    case 5: paint(4); [[fallthrough]];
    case 4: paint(3); [[fallthrough]];
    case 3: paint(2); [[fallthrough]];
    case 2: paint(1); [[fallthrough]];
    case 1: paint(0); break;
    default:
      for (unsigned b = 0; b < width; ++b) paint(b);
  }
}

// walkList for a list read into cache, through the one memory array: the
// same walk, with the headers' fields taken from the cache. An object the
// cache cannot take whole on this line goes the whole way. TIMED: the list
// may cost more than budget, so the time left is looked at before each
// object (a list that cannot run out of time skips that).
template <bool KANGAROO, bool TIMED, typename Cache>
int32_t walkCachedList(MariaState& state, const Cache& cache, const uint8_t* ram, PlainBus memory,
                       uint8_t ctrl, int32_t budget) {
  const WalkRules rules{ram, uint16_t(uint8_t(state.zone_offset) << 8), uint8_t(state.zone_offset),
                        bool(ctrl & Maria::CTRL_WIDE_CHARACTERS)};
  Walk walk = startWalk(state, KANGAROO);
  const uint16_t hole_test = uint16_t(0x8000 | walk.holes);
  const auto* object = cache.objects;
  const auto* const objects_end = cache.objects + cache.count;
  // The last object, when it was taken here (else null): the walk's end
  // state is worked out from it once, not kept up to date at every object.
  const std::remove_reference_t<decltype(cache.objects[0])>* last_taken = nullptr;
  // Entries from untouched on are as the walk found them, 0: the line's
  // first objects (a bitmap's, side by side) need not merge with what is
  // below. Only direct objects move it; after any other, it is past the line.
  unsigned untouched = 0;
  int32_t cost = 0;
  for (; object != objects_end && (!TIMED || cost < budget); ++object) {
    if (object->direct) {
      const uint16_t pointer = uint16_t(object->address + rules.offset);
      // The memory's flags are 1 for RAM, 0 for ROM.
      cost += object->cost[ram[pointer] & 1];
      last_taken = object;
      // With bit 15 and the zone's bits masked out, only a hole is above
      // 0x8000; a hole paints like a zero byte.
      if ((pointer & hole_test) <= 0x8000) {
        const unsigned position = object->position;
        const unsigned width = object->width;
        const uint8_t* source = memory.memory + pointer;
        uint8_t* at = walk.buffer + position;
        if (KANGAROO || position >= untouched)
          paintDirect<false>(at, source, width, object->values);
        else
          paintDirect<true>(at, source, width, object->values);
        const unsigned end = position + width * 4u;
        if (end > untouched) untouched = end;
      } else if (KANGAROO) {
        std::memset(walk.buffer + object->position, 0, object->width * 4u);
      }
      continue;
    }
    last_taken = nullptr;
    untouched = 0x100;
    uint16_t header = object->header;
    cost += walkObject<KANGAROO>(memory, walk, rules, header, memory.memory[uint16_t(header + 1)]);
  }
  if (last_taken) {
    walk.palette_bits = uint8_t(last_taken->palette << 2);
    walk.pointer = uint16_t(last_taken->address + rules.offset + last_taken->width);
    walk.position = uint8_t(last_taken->position + last_taken->width * 4u);
  }
  endWalk(state, walk);
  state.list_pointer = object != objects_end ? object->header : cache.end;
  return cost;
}

// Bytes in memory order as one word, whatever the host's byte order.
inline uint32_t wordOf(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  const uint8_t bytes[4] = {b0, b1, b2, b3};
  uint32_t word;
  std::memcpy(&word, bytes, 4);
  return word;
}

inline uint32_t pixelPairOf(uint16_t left, uint16_t right) {
  const uint16_t pixels[2] = {left, right};
  uint32_t word;
  std::memcpy(&word, pixels, 4);
  return word;
}

}  // namespace

void Maria::workOutPixelPairs(uint8_t readMode, const uint8_t* registers) {
  PixelPairs& pairs = pixel_pairs;
  pairs.valid = true;
  pairs.read_mode = readMode;
  std::memcpy(pairs.registers, registers, 32);
  for (int b = 0; b < 32; ++b) {
    const uint8_t left = registers[TABLES.left_register[readMode][b]];
    const uint8_t right = registers[TABLES.right_register[readMode][b]];
    pairs.colours[b] = pixelPairOf(colour_output.palette[left], colour_output.palette[right]);
    pairs.first_indexes[b] = wordOf(left, right, 0, 0);
    pairs.left[b] = left;
    pairs.right[b] = right;
    pairs.second_indexes[b] = wordOf(0, 0, left, right);
  }
  for (int b = 32; b < PIXEL_PAIR_ENTRIES; b += 32) {
    std::memcpy(pairs.colours + b, pairs.colours, 32 * sizeof pairs.colours[0]);
    std::memcpy(pairs.first_indexes + b, pairs.first_indexes, 32 * sizeof pairs.first_indexes[0]);
    std::memcpy(pairs.second_indexes + b, pairs.second_indexes, 32 * sizeof pairs.second_indexes[0]);
  }
  // The pair table goes on serving only the registers it was worked out from.
  EntryPairs& two = entry_pairs;
  two.steady_lines = 0;
  two.current = two.valid && two.read_mode == readMode && std::memcmp(two.registers, registers, 32) == 0;
}

void Maria::workOutEntryPairs(bool withColours) {
  const PixelPairs& pairs = pixel_pairs;
  EntryPairs& two = entry_pairs;
  two.valid = two.current = true;
  two.with_colours = withColours;
  two.read_mode = pairs.read_mode;
  std::memcpy(two.registers, pairs.registers, 32);
  for (int first = 0; first < 32; ++first) {
    for (int second = 0; second < 32; ++second) {
      const uint8_t bytes[2] = {uint8_t(first), uint8_t(second)};
      uint16_t at;
      std::memcpy(&at, bytes, 2);
      two.indexes[at] = pairs.first_indexes[first] | pairs.second_indexes[second];
      if (withColours) two.colours[at] = FourPixels{pairs.colours[first], pairs.colours[second]};
    }
  }
}

inline bool Maria::pixelPairsFit(uint8_t readMode, const uint8_t* registers) const {
  const PixelPairs& pairs = pixel_pairs;
  if (!pairs.valid || pairs.read_mode != readMode) return false;
  uint32_t now[8], then[8];
  std::memcpy(now, registers, 32);
  std::memcpy(then, pairs.registers, 32);
  uint32_t differ = 0;
  for (int i = 0; i < 8; ++i) differ |= now[i] ^ then[i];
  return differ == 0;
}

namespace {

// Rows start on a four-byte boundary (both frames are aligned so), which
// lets the compiler store whole words.
template <typename T>
inline T* wordAligned(T* row) {
#if defined(__GNUC__)
  return static_cast<T*>(__builtin_assume_aligned(row, 4));
#else
  return row;
#endif
}

// Four line-buffer entries from a four-byte boundary, as one word: a
// processor without unaligned loads reads them with one load.
inline uint32_t alignedEntries(const uint8_t* at) {
#if defined(__GNUC__)
  using Word = uint32_t __attribute__((may_alias));
  return *static_cast<const Word*>(__builtin_assume_aligned(at, 4));
#else
  uint32_t word;
  std::memcpy(&word, at, 4);
  return word;
#endif
}

// Of a word of four entries read from memory, the first two (HALF 0) or
// the last two (HALF 1) as the host reads those two bytes as one 16-bit word.
template <int HALF>
inline uint16_t entryPair(uint32_t four) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return uint16_t(HALF ? four : four >> 16);
#else
  return uint16_t(HALF ? four >> 16 : four);
#endif
}

// One row from the line buffer through the entry tables: console colours
// always, host pixels as well with COLOURS. Eight entries a step (160 is a
// multiple of eight). Most of a line is usually background: eight entries of
// 0 together take the background's words without a look-up each. PAIRED
// (entries on a four-byte boundary): two entries a look-up in entry_pairs,
// for the eight of a step when none has a top bit set (as none Maria builds
// does).
}  // namespace

template <bool COLOURS, bool PAIRED>
void Maria::copyLine(const uint8_t* entries, uint8_t* indexRow, uint16_t* colourRow) const {
  const uint32_t* firsts = pixel_pairs.first_indexes;
  const uint32_t* seconds = pixel_pairs.second_indexes;
  // Word-aligned as the table is: a copy from it would otherwise not know so,
  // and a processor without unaligned loads would put each word together from
  // its two halves.
  const uint32_t* pairs = wordAligned(pixel_pairs.colours);
  const uint32_t backgroundIndexes = firsts[0] | seconds[0];
  const uint32_t backgroundColours = pairs[0];
  // Kept in a register of their own: reached from the object, each look-up
  // would add the tables' place in it to the index again.
  const uint32_t* pairIndexes = wordAligned(entry_pairs.indexes);
  const FourPixels* pairColours = entry_pairs.colours;
  uint8_t* indexes = wordAligned(indexRow);
  uint16_t* colours = COLOURS ? wordAligned(colourRow) : nullptr;
  for (int x = 0; x < LINE_BUFFER_SIZE; x += 8, indexes += 16) {
    bool background;
    if (PAIRED) {
      const uint32_t low = alignedEntries(entries + x), high = alignedEntries(entries + x + 4);
      background = !(low | high);
      if (!background && !((low | high) & 0xE0E0E0E0u)) {
        const auto pair = [&](int i, uint16_t two) {
          const uint32_t shown = pairIndexes[two];
          std::memcpy(indexes + 4 * i, &shown, 4);
          if (COLOURS) {
            const FourPixels pixels = pairColours[two];
            std::memcpy(colours + 4 * i, &pixels.first, 4);
            std::memcpy(colours + 4 * i + 2, &pixels.second, 4);
          }
        };
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(__aarch64__)
        // These read two bytes at any address with one load. Spelt out: as a
        // loop, the compiler keeps it one, whose steps cost as much as the
        // look-ups.
        pair(0, loadEntries<uint16_t>(entries + x));
        pair(1, loadEntries<uint16_t>(entries + x + 2));
        pair(2, loadEntries<uint16_t>(entries + x + 4));
        pair(3, loadEntries<uint16_t>(entries + x + 6));
#else
        // Others take them out of the two words already read.
        pair(0, entryPair<0>(low));
        pair(1, entryPair<1>(low));
        pair(2, entryPair<0>(high));
        pair(3, entryPair<1>(high));
#endif
        if (COLOURS) colours += 16;
        continue;
      }
    } else {
      background = !loadEntries<uint64_t>(entries + x);
    }
    if (background) {
      // Spelt out: as loops, some compilers keep them loops.
      const auto fill = [](void* to, uint32_t word) { std::memcpy(to, &word, 4); };
      fill(indexes, backgroundIndexes), fill(indexes + 4, backgroundIndexes);
      fill(indexes + 8, backgroundIndexes), fill(indexes + 12, backgroundIndexes);
      if (COLOURS) {
        for (int i = 0; i < 16; i += 8) {
          fill(colours + i, backgroundColours), fill(colours + i + 2, backgroundColours);
          fill(colours + i + 4, backgroundColours), fill(colours + i + 6, backgroundColours);
        }
        colours += 16;
      }
      continue;
    }
    for (int i = 0; i < 8; i += 2) {
      const uint8_t first = entries[x + i];
      const uint8_t second = entries[x + i + 1];
      const uint32_t word = firsts[first] | seconds[second];
      std::memcpy(indexes + 2 * i, &word, 4);
      if (COLOURS) {
        std::memcpy(colours + 2 * i, &pairs[first], 4);
        std::memcpy(colours + 2 * i + 2, &pairs[second], 4);
      }
    }
    if (COLOURS) colours += 16;
  }
}

namespace {

#if MARIA_BYTE_SHUFFLE
// A row of console colours sixteen entries a step, each entry looked up in
// the 32-byte tables of left and of right pixels as two 16-byte halves: the
// byte shuffle gives 0 for an index with bit 7 set, so an entry plus 0x70
// finds entries 0-15 in the first half and nothing for the rest, and an
// entry less 0x10 finds entries 16-31 in the second half and nothing for the
// rest. TWINS: both pixels of an entry show the same register (160A, 160B),
// one look-up serves both. False for a row with an entry above 31 (never
// built by Maria, but a loaded state may hold one): what it drew then is to
// be drawn again another way.
template <bool TWINS>
__attribute__((target("ssse3"))) bool shuffleRow(const uint8_t* entries, uint8_t* row, const uint8_t* left,
                                                 const uint8_t* right) {
  const auto load = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
  const __m128i left_low = load(left), left_high = load(left + 16);
  const __m128i right_low = load(right), right_high = load(right + 16);
  const __m128i to_low = _mm_set1_epi8(0x70), to_high = _mm_set1_epi8(char(0xF0));
  __m128i all = _mm_setzero_si128();
  for (int x = 0; x < LINE_BUFFER_SIZE; x += 16) {
    const __m128i shown = load(entries + x);
    all = _mm_or_si128(all, shown);
    const __m128i low = _mm_add_epi8(shown, to_low), high = _mm_add_epi8(shown, to_high);
    const __m128i lefts = _mm_or_si128(_mm_shuffle_epi8(left_low, low), _mm_shuffle_epi8(left_high, high));
    const __m128i rights =
        TWINS ? lefts : _mm_or_si128(_mm_shuffle_epi8(right_low, low), _mm_shuffle_epi8(right_high, high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 2 * x), _mm_unpacklo_epi8(lefts, rights));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 2 * x + 16), _mm_unpackhi_epi8(lefts, rights));
  }
  const __m128i top_bits = _mm_and_si128(all, _mm_set1_epi8(char(0xE0)));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(top_bits, _mm_setzero_si128())) == 0xFFFF;
}
#endif

}  // namespace

bool Maria::hostShufflesBytes() {
#if MARIA_BYTE_SHUFFLE
  return __builtin_cpu_supports("ssse3");
#else
  return false;
#endif
}

void Maria::fillRow(int row, uint8_t colour) {
  std::memset(frameBuffer[row], colour, FRAME_BUFFER_COLUMNS);
  colour_output.row_current[row] = colour_output.on;
  if (!colour_output.on) return;
  const uint16_t pixel = colour_output.palette[colour];
  const uint32_t pair = pixelPairOf(pixel, pixel);
  uint16_t* out = wordAligned(colourFrame[row]);
  for (int x = 0; x < FRAME_BUFFER_COLUMNS; x += 2) std::memcpy(out + x, &pair, 4);
}

namespace {

inline bool insideWindow(uint32_t line, const ScreenWindow& window) {
  return line >= window.top && line <= window.bottom;
}

}  // namespace

void Maria::reset() {
  state.line_number = 1;
  state.buffer_line[0] = state.buffer_line[1] = 0;
  state.dli_pending = false;
  clearFrame();
}

void Maria::clearFrame() {
  for (int row = 0; row < FRAME_BUFFER_ROWS; ++row) fillRow(row, 0);
}

template <typename Bus>
int32_t Maria::fetchInWindow(Bus memory, uint16_t line, uint8_t ctrl) {
  const uint16_t target = uint16_t(line + 1);
  int32_t cost = DMA_LINE_CLOCKS;
  if (line == console.region.state.dma_window.top) {
    state.zone_entry = readAddress(memory, DPPH, DPPL);
    cost += ZONE_ENTRY_CLOCKS;
    loadZoneEntry(state, memory);
  }
  if (state.zone_offset == 0) cost += ZONE_ENTRY_CLOCKS;  // this line ends the zone

  // Every line of a zone walks the zone's list from its start.
  const uint16_t list = readAddress(memory, uint16_t(state.zone_entry + 1), uint16_t(state.zone_entry + 2));
  state.list_pointer = list;
  std::memset(state.line_buffer[state.building], 0, LINE_BUFFER_SIZE);
  state.buffer_line[state.building] = target;
  const int32_t budget = MAX_DMA_CLOCKS - cost;
  const uint8_t* ram = console.memory.ramFlags();
  const bool kangaroo = ctrl & CTRL_KANGAROO;
  bool cached = false;
  if constexpr (std::is_same_v<Bus, PlainBus>) {
    ListCache& cache = list_cache;
    const bool fits = cache.valid && cache.list == list && cache.write_mode == state.write_mode &&
                      std::memcmp(cache.bytes, memory.memory + list, cache.length) == 0;
    // A list found too long for the cache is walked uncached for the rest of its zone.
    if (fits ||
        ((cache.cacheable || cache.list != list) && readList(cache, memory.memory, list, state.write_mode))) {
      if (cache.worst_cost <= budget)
        cost += kangaroo ? walkCachedList<true, false>(state, cache, ram, memory, ctrl, budget)
                         : walkCachedList<false, false>(state, cache, ram, memory, ctrl, budget);
      else
        cost += kangaroo ? walkCachedList<true, true>(state, cache, ram, memory, ctrl, budget)
                         : walkCachedList<false, true>(state, cache, ram, memory, ctrl, budget);
      cached = true;
    }
  }
  if (!cached)
    cost += kangaroo ? walkList<true>(state, ram, memory, list, ctrl, budget)
                     : walkList<false>(state, ram, memory, list, ctrl, budget);
  state.dma_cost = cost < MAX_DMA_CLOCKS ? cost : MAX_DMA_CLOCKS;

  if (--state.zone_offset < 0) {
    // The zone is done: the next entry's flags now, its list at the next line.
    state.zone_entry = uint16_t(state.zone_entry + 3);
    loadZoneEntry(state, memory);
  }
  return state.dma_cost;
}

int32_t Maria::fetchLine() {
  const Memory::GraphicsBus memory = console.memory.graphicsBus();
  const uint16_t line = state.line_number;
  state.building = uint16_t(line + 1) & 1;
  state.dma_cost = 0;
  const uint8_t ctrl = memory[CTRL];
  // With DMA off, or outside the DMA window, nothing is fetched: the next line
  // shows the background, and the zone walk stays where it was.
  if ((ctrl & CTRL_DMA_MASK) != CTRL_DMA_ON || !insideWindow(line, console.region.state.dma_window)) {
    state.buffer_line[state.building] = 0;
    return 0;
  }
  // Without bank sets every fetch reads the one array.
  if (memory.graphics_from >= Memory::ADDRESS_SPACE_SIZE)
    return fetchInWindow(PlainBus{memory.memory}, line, ctrl);
  return fetchInWindow(memory, line, ctrl);
}

void Maria::outputLine() {
  const uint16_t line = state.line_number;
  const ScreenWindow& picture = console.region.state.picture_window;
  if (!insideWindow(line, picture)) return;
  const int row = console.region.frameRow(line);
  const uint8_t* memory = console.memory.base();
  const uint8_t shown = line & 1;
  if (state.buffer_line[shown] == line)
    storeLine(row, memory[CTRL] & CTRL_READ_MODE, state.line_buffer[shown]);
  else if (row >= 0 && row < FRAME_BUFFER_ROWS)
    fillRow(row, memory[BACKGRND]);
}

int32_t Maria::renderLine() {
  const int32_t cost = fetchLine();
  outputLine();
  return cost;
}

void Maria::storeGraphicByte(uint8_t ctrl) {
  Walk walk = startWalk(state, ctrl & CTRL_KANGAROO);
  if (walk.kangaroo)
    storeBytes<true>(console.memory.graphicsBus(), walk, 1);
  else
    storeBytes<false>(console.memory.graphicsBus(), walk, 1);
  endWalk(state, walk);
}

void Maria::setColourPalette(const uint16_t* palette) {
  colour_output.palette_given = palette != nullptr;
  colour_output.on = colour_output.palette_given && colour_output.wanted;
  if (palette) std::memcpy(colour_output.palette, palette, sizeof colour_output.palette);
  std::memset(colour_output.row_current, 0, sizeof colour_output.row_current);
  pixel_pairs.valid = false;
  entry_pairs.valid = entry_pairs.current = false;
}

void Maria::drawColours(bool wanted) {
  colour_output.wanted = wanted;
  colour_output.on = colour_output.palette_given && wanted;
}

bool Maria::colourRowCurrent(int row) const {
  return row >= 0 && row < FRAME_BUFFER_ROWS && colour_output.row_current[row];
}

void Maria::storeLine(int row, uint8_t readMode, const uint8_t* entries) {
  readMode &= CTRL_READ_MODE;
  if (readMode == 1 || row < 0 || row >= FRAME_BUFFER_ROWS) return;
  const uint8_t* registers = console.memory.base() + BACKGRND;
  if (!pixelPairsFit(readMode, registers)) workOutPixelPairs(readMode, registers);
  colour_output.row_current[row] = colour_output.on;
#if MARIA_BYTE_SHUFFLE
  if (!colour_output.on && shuffle_rows &&
      (readMode ? shuffleRow<false>(entries, frameBuffer[row], pixel_pairs.left, pixel_pairs.right)
                : shuffleRow<true>(entries, frameBuffer[row], pixel_pairs.left, pixel_pairs.right)))
    return;
#endif
  EntryPairs& two = entry_pairs;
  const bool aligned = (reinterpret_cast<uintptr_t>(entries) & 3) == 0;
  bool paired = aligned && two.current && (two.with_colours || !colour_output.on);
  if (aligned && !paired && ++two.steady_lines >= STEADY_LINES) {
    workOutEntryPairs(colour_output.on);
    paired = true;
  }
  if (colour_output.on)
    paired ? copyLine<true, true>(entries, frameBuffer[row], colourFrame[row])
           : copyLine<true, false>(entries, frameBuffer[row], colourFrame[row]);
  else
    paired ? copyLine<false, true>(entries, frameBuffer[row], nullptr)
           : copyLine<false, false>(entries, frameBuffer[row], nullptr);
}

uint64_t Maria::pictureHash() const {
  const int first = console.region.firstPictureRow();
  const int last = first + console.region.pictureRows() - 1;
  uint64_t hash = 0xCBF29CE484222325ull;
  for (int row = first; row <= last && row < FRAME_BUFFER_ROWS; ++row)
    for (uint8_t value : frameBuffer[row]) hash = (hash ^ value) * 0x100000001B3ull;
  return hash;
}

// Lines count from 1 to a PAL frame's 313, and the frame loop leaves the
// number one past its last line.
void Maria::describe(StateIo& io) {
  constexpr uint16_t LAST_LINE = 314;
  MariaState& m = state;
  io.u16(m.line_number, LAST_LINE);
  io.i32(m.dma_cost, 0, MAX_DMA_CLOCKS);
  io.flag(m.dli_pending);
  io.u16(m.zone_entry);
  io.u8(m.holey16, 0x40);  // the zone entry's bits 6 and 5, in place
  io.u8(m.holey8, 0x20);
  io.i8(m.zone_offset, -1, 15);
  io.u16(m.list_pointer);
  for (uint8_t* buffer : m.line_buffer) io.bytes(buffer, LINE_BUFFER_SIZE);
  for (uint16_t& line : m.buffer_line) io.u16(line, LAST_LINE);
  io.u8(m.building, 1);
  io.u16(m.graphics_pointer);
  io.u8(m.palette_bits, 0x1C);  // the header's palette number x 4
  io.u8(m.line_position);
  io.u8(m.write_mode, 0x80);
  io.require((m.holey16 == 0 || m.holey16 == 0x40) && (m.holey8 == 0 || m.holey8 == 0x20) &&
             m.palette_bits % 4 == 0 && (m.write_mode == 0 || m.write_mode == 0x80));
}
