#include "Tia.h"

#include "Console.h"
#include "StateIo.h"

namespace {

constexpr int POLY4_LENGTH = 15;
constexpr int POLY5_LENGTH = 31;
constexpr int POLY9_LENGTH = 511;

constexpr uint8_t POLY4[POLY4_LENGTH] = {1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0};

// The clock gates, indexed by the 5-bit position: every expiry passes, the
// divide-by-31 pattern passes two expiries in 31, the 5-bit polynomial its ones.
// POLY5 also supplies the output of the tone controls that take it directly.
enum Gate : uint8_t { GATE_ALWAYS, GATE_DIV31, GATE_POLY5 };
constexpr uint8_t GATES[3][POLY5_LENGTH] = {
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 0, 0, 0, 1},
};
constexpr const uint8_t* POLY5 = GATES[GATE_POLY5];

// The 9-bit sequence, four entries per hexadecimal digit, most significant bit
// first; the 512th bit is padding.
constexpr char POLY9_HEX[] =
    "2880B94F9B5D93D0D88F5A86A28E6CF98D19E4735B49FBD87C422B0BD18EE805"
    "21C73258445E389EFEFDAF2B8362A170945CFE09A44A341E4BFA46E29572CF8C";

struct Poly9Table {
  uint8_t bit[POLY9_LENGTH] = {};
};

constexpr int hexDigit(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

constexpr Poly9Table decodePoly9() {
  Poly9Table table;
  for (int i = 0; i < POLY9_LENGTH; ++i) table.bit[i] = (hexDigit(POLY9_HEX[i / 4]) >> (3 - i % 4)) & 1;
  return table;
}
constexpr Poly9Table POLY9 = decodePoly9();

// What a tone control does on a tick: bit 2 toggles; otherwise bit 3 clear
// steps the 4-bit polynomial, the value 8 the 9-bit one, and 9 to 11 copy the
// 5-bit polynomial. Bit 1 picks a gate, and bit 0 with it the 5-bit one.
enum Action : uint8_t { ACTION_TOGGLE, ACTION_POLY4, ACTION_POLY9, ACTION_POLY5 };
struct ToneRule {
  uint8_t gate;
  uint8_t action;
};

constexpr ToneRule toneRule(uint8_t tone) {
  uint8_t gate = !(tone & 0x02) ? GATE_ALWAYS : (tone & 0x01) ? GATE_POLY5 : GATE_DIV31;
  uint8_t action = (tone & 0x04)    ? ACTION_TOGGLE
                   : !(tone & 0x08) ? ACTION_POLY4
                   : tone == 8      ? ACTION_POLY9
                                    : ACTION_POLY5;
  return {gate, action};
}

struct ToneRules {
  ToneRule rule[16] = {};
};
constexpr ToneRules makeToneRules() {
  ToneRules rules;
  for (uint8_t tone = 0; tone < 16; ++tone) rules.rule[tone] = toneRule(tone);
  return rules;
}
constexpr ToneRules TONE_RULES = makeToneRules();

// One audio clock of one channel.
inline void clockChannel(TiaChannel& c) {
  if (c.divider_count > 1) {
    --c.divider_count;
    return;
  }
  if (c.divider_count == 0) return;  // idle: keeps its level

  // The 5-bit position moves on every expiry, whatever the tone control.
  if (++c.poly5_position == POLY5_LENGTH) c.poly5_position = 0;
  const ToneRule rule = TONE_RULES.rule[c.tone_control];
  if (GATES[rule.gate][c.poly5_position]) {
    uint8_t bit = 0;
    switch (rule.action) {
      case ACTION_TOGGLE: bit = c.output_level == 0; break;
      case ACTION_POLY4:
        if (++c.poly4_position == POLY4_LENGTH) c.poly4_position = 0;
        bit = POLY4[c.poly4_position];
        break;
      case ACTION_POLY9:
        if (++c.poly9_position == POLY9_LENGTH) c.poly9_position = 0;
        bit = POLY9.bit[c.poly9_position];
        break;
      default: bit = POLY5[c.poly5_position]; break;
    }
    // A running channel picks up a new volume only here, at an output change.
    c.output_level = bit ? c.volume_level : 0;
  }
  c.divider_count = c.divider_max;
}

constexpr uint8_t VBLANK_DUMP = 0x80;
constexpr uint8_t VBLANK_LATCH = 0x40;

}  // namespace

uint8_t Tia::inputLevel(uint16_t address, bool armLatch) {
  const int index = address - INPT0;
  if (index < 4) {
    if (inputs.vblank & VBLANK_DUMP) return 0x00;
    return (console.ports.pots(index >> 1) >> (index & 1)) & 1 ? 0x80 : 0x00;
  }
  const int port = index - 4;
  bool high = console.ports.trigger(port);
  if (inputs.vblank & VBLANK_LATCH) {
    high = high && !inputs.latched_low[port];
    if (!high && armLatch) inputs.latched_low[port] = true;
  }
  return high ? 0x80 : 0x00;
}

void Tia::writeVblank(uint8_t value) {
  if ((inputs.vblank & VBLANK_DUMP) && !(value & VBLANK_DUMP)) inputs.released_at = console.ports.now();
  if (!(value & VBLANK_LATCH)) inputs.latched_low[0] = inputs.latched_low[1] = false;
  inputs.vblank = value;
}

bool Tia::potsDumped() const { return (inputs.vblank & VBLANK_DUMP) != 0; }

uint8_t Tia::readInput(uint16_t address) {
  if (address < INPT0 || address > INPT5) return 0;
  return inputLevel(address, true);
}

uint8_t Tia::peekInput(uint16_t address) {
  if (address < INPT0 || address > INPT5) return 0;
  return inputLevel(address, false);
}

void Tia::resetInputs() { inputs = TiaInputs{}; }

void Tia::reset() {
  state = TiaState{};
  sample_position = 0;
  samples.fill(0);
}

void Tia::clearSamples() { samples.fill(0); }

void Tia::writeRegister(uint16_t address, uint8_t value) {
  if (address < AUDC0 || address > AUDV1) return;
  const int offset = address - AUDC0;  // AUDC0, AUDC1, AUDF0, AUDF1, AUDV0, AUDV1
  TiaChannel& c = state.channel[offset & 1];
  switch (offset >> 1) {
    case 0: c.tone_control = value & 0x0F; break;
    case 1: c.divider_value = value & 0x1F; break;
    default: c.volume_level = uint8_t((value & 0x0F) * 4); break;
  }

  uint8_t divider = 0;
  if (c.tone_control == 0) {
    c.output_level = c.volume_level;  // a stopped channel outputs its volume at once
  } else {
    divider = uint8_t(c.divider_value + 1);
    if (c.tone_control >= 12) divider = uint8_t(divider * 3);
  }
  if (divider == c.divider_max) return;  // a rewrite leaves the running count alone
  c.divider_max = divider;
  // A running count finishes before the new divider takes effect.
  if (c.divider_count == 0 || divider == 0) c.divider_count = divider;
}

void Tia::process(uint32_t count) {
  if (count == 0) return;
  TiaChannel channel0 = state.channel[0];
  TiaChannel channel1 = state.channel[1];
  int32_t position = sample_position;
  const int32_t wrap = console.region.state.tia_sample_count;
  for (uint32_t i = 0; i < count; ++i) {
    clockChannel(channel0);
    clockChannel(channel1);
    samples[position] = uint8_t(channel0.output_level + channel1.output_level);
    if (++position >= wrap) position = 0;
  }
  state.channel[0] = channel0;
  state.channel[1] = channel1;
  sample_position = position;
}

// A channel's divider counts at most 32 x 3 audio clocks; its volume and
// output are AUDV x 4.
void Tia::describe(StateIo& io) {
  constexpr uint8_t MAX_DIVIDER = 96;
  constexpr uint8_t MAX_VOLUME = 60;
  for (TiaChannel& c : state.channel) {
    io.u8(c.tone_control, 15);
    io.u8(c.divider_value, 31);
    io.u8(c.volume_level, MAX_VOLUME);
    io.u8(c.divider_max, MAX_DIVIDER);
    io.u8(c.divider_count, MAX_DIVIDER);
    io.u8(c.output_level, MAX_VOLUME);
    io.i32(c.poly4_position, 0, 14);
    io.i32(c.poly5_position, 0, 30);
    io.i32(c.poly9_position, 0, 510);
    // The divider is the one the last AUDC or AUDF write set (none while
    // the tone control is 0).
    const uint8_t divider = c.tone_control == 0    ? 0
                            : c.tone_control >= 12 ? uint8_t((c.divider_value + 1) * 3)
                                                   : uint8_t(c.divider_value + 1);
    io.require(c.volume_level % 4 == 0 && c.output_level % 4 == 0 && c.divider_max == divider);
  }
  io.i32(sample_position, 0, SAMPLE_BUFFER_SIZE - 1);
}

void Tia::describeInputs(StateIo& io) {
  io.u8(inputs.vblank);
  io.u64(inputs.released_at);
  io.flag(inputs.latched_low[0]);
  io.flag(inputs.latched_low[1]);
}
