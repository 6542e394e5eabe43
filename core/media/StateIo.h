// StateIo: one description of a part's state serves every direction. A
// part's describe(StateIo&) names its fields in the order a state holds them,
// and the same function measures its block, writes it, checks a saved one
// and restores it, so saving and loading can never drift apart and no size
// is counted by hand.
//
// Values are little-endian. A field may name the values the machine can
// reach; a saved value outside them fails the load. Loading stores each
// value as it reads it, so the loader keeps a state of the machine taken
// just before and puts it back when the load failed: describe functions stay
// plain lists of fields, and the side effects they ask for while loading
// (a bank switch, say) must be safe for any value.
//
// A state is taken every frame for rewind and run-ahead, so the fields are
// read and written inline, without allocation, and bulk memory goes through
// bytes() as one copy.
#pragma once
#include <cstdint>
#include <cstring>

class StateIo {
 public:
  enum class Mode : uint8_t {
    Measure,  // counts the bytes; touches nothing
    Save,     // writes the fields into the buffer
    Load,     // reads the buffer into the fields, checking every value
  };

  // data: where Save writes and Load reads, size bytes of it;
  // nullptr and 0 for Measure.
  StateIo(Mode mode, uint8_t* data, uint32_t size)
      : io_mode(mode), buffer(data), capacity(mode == Mode::Measure ? 0 : size) {}

  Mode mode() const { return io_mode; }
  bool loading() const { return io_mode == Mode::Load; }
  bool saving() const { return io_mode == Mode::Save; }

  // A byte; max is the largest value the machine can hold there. A value
  // read outside its range fails the load and leaves the field as it was.
  void u8(uint8_t& value, uint8_t max = 0xFF) {
    uint32_t v = value;
    if (field(v, 1) && check(v <= max)) value = uint8_t(v);
  }
  void i8(int8_t& value, int8_t min = INT8_MIN, int8_t max = INT8_MAX) {
    uint32_t v = uint8_t(value);
    if (field(v, 1) && check(int8_t(v) >= min && int8_t(v) <= max)) value = int8_t(v);
  }
  // A byte that is 0 or 1 in the state; any non-zero byte loads as true.
  void flag(bool& value) {
    uint32_t v = value ? 1 : 0;
    if (field(v, 1)) value = v != 0;
  }
  void u16(uint16_t& value, uint16_t max = 0xFFFF) {
    uint32_t v = value;
    if (field(v, 2) && check(v <= max)) value = uint16_t(v);
  }
  void u32(uint32_t& value, uint32_t min = 0, uint32_t max = UINT32_MAX) {
    uint32_t v = value;
    if (field(v, 4) && check(v >= min && v <= max)) value = v;
  }
  void i32(int32_t& value, int32_t min = INT32_MIN, int32_t max = INT32_MAX) {
    uint32_t v = uint32_t(value);
    if (field(v, 4) && check(int32_t(v) >= min && int32_t(v) <= max)) value = int32_t(v);
  }
  void u64(uint64_t& value);
  void bytes(uint8_t* data, uint32_t count) {
    uint8_t* at = advance(count);
    if (!at) return;
    if (io_mode == Mode::Save)
      copy(at, data, count);
    else
      copy(data, at, count);
  }
  // count bytes written as zero and skipped when read (room kept in a layout).
  void spare(uint32_t count) {
    uint8_t* at = advance(count);
    if (at && io_mode == Mode::Save) std::memset(at, 0, count);
  }

  // A rule the loaded values must keep together, which single ranges cannot
  // say (asked after the fields it names): false fails the load.
  void require(bool rule) {
    if (loading() && !rule) failed = true;
  }

  // The bytes measured, written or read so far.
  uint32_t length() const { return position; }
  // No read past the buffer and no value out of its range.
  bool ok() const { return !failed; }

 private:
  // The next count bytes to read or write, or nullptr (and a failure) when
  // the buffer has no room; nullptr without failure for Measure.
  // (Measure has no room at all, so every field takes the one test.) A
  // state is far smaller than 4 GB: the position cannot wrap.
  uint8_t* advance(uint32_t count) {
    const uint32_t at = position;
    position = at + count;
    if (position > capacity) {
      if (io_mode != Mode::Measure) failed = true;
      return nullptr;
    }
    return buffer + at;
  }

  // A little-endian field of size bytes: written from value, or read into
  // it; true when value was read and is to be checked and stored.
  bool field(uint32_t& value, uint32_t size) {
    uint8_t* at = advance(size);
    if (!at) return false;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The host's own order is the layout's: one move each way.
    if (io_mode == Mode::Save) {
      std::memcpy(at, &value, size);
      return false;
    }
    value = 0;
    std::memcpy(&value, at, size);
#else
    if (io_mode == Mode::Save) {
      for (uint32_t i = 0; i < size; ++i) at[i] = uint8_t(value >> (8 * i));
      return false;
    }
    value = 0;
    for (uint32_t i = 0; i < size; ++i) value |= uint32_t(at[i]) << (8 * i);
#endif
    return true;
  }
  // A block of memory in 256-byte pieces, each a run of vector moves: the same
  // speed as the C library's copy on the sizes a state holds (the 16 KB of
  // RAM, the line buffers), in a tenth of its instructions where it copies
  // with a string instruction.
  static void copy(uint8_t* to, const uint8_t* from, uint32_t count);

  // Whether a value read is in its range; one outside fails the load and
  // is not stored, so the side effects a describe asks for later only ever
  // see values the machine can hold.
  bool check(bool inRange) {
    if (!inRange) failed = true;
    return inRange;
  }

  Mode io_mode;
  uint8_t* buffer;
  uint32_t capacity;
  uint32_t position = 0;
  bool failed = false;
};
