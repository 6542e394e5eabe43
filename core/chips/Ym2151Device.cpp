#include "Ym2151Device.h"

#include "Console.h"
#include "StateIo.h"

void Ym2151Device::clearSamples() {
  for (int16_t& sample : samples) sample = 0;
  sample_position = 0;
  chip.clearSamples();
}

BusRanges Ym2151Device::ranges() const {
  BusRanges ranges;
  ranges.add(Ym2151::ADDRESS_PORT, Ym2151::DATA_PORT);
  return ranges;
}

void Ym2151Device::catchUp() {
  // The processor's place may run past the line's end by its last
  // instruction: that time is the next line's, which starts from it.
  uint32_t clocks = console.state.cycle_counter;
  if (clocks > Console::CLOCKS_PER_LINE) clocks = Console::CLOCKS_PER_LINE;
  const uint32_t target = clocks / 2;
  if (target > line_clocks) {
    chip.clock(target - line_clocks);
    line_clocks = target;
  }
}

uint8_t Ym2151Device::read(uint16_t) {
  catchUp();
  return chip.readStatus();
}

uint8_t Ym2151Device::peek(uint16_t) const { return chip.peekStatus(); }

void Ym2151Device::write(uint16_t address, uint8_t value) {
  catchUp();
  if (address == Ym2151::DATA_PORT)
    chip.writeData(value);
  else
    chip.writeAddress(value);
}

void Ym2151Device::endLine(uint32_t maria_clocks, uint32_t count) {
  const uint32_t line = maria_clocks / 2;
  if (line > line_clocks) chip.clock(line - line_clocks);
  line_clocks = 0;
  int16_t line_samples[4];
  const int wanted = count > 4 ? 4 : int(count);
  chip.takeSamples(line_samples, wanted);
  const int32_t wrap = console.region.state.tia_sample_count;
  int32_t position = sample_position;
  for (int i = 0; i < wanted; ++i) {
    samples[position] = line_samples[i];
    if (++position >= wrap) position = 0;
  }
  sample_position = position;
}

void Ym2151Device::reset() {
  chip.reset();
  line_clocks = 0;
}

void Ym2151Device::describe(StateIo& io) {
  chip.describe(io);
  io.u32(line_clocks, 0, CLOCKS_PER_LINE);
  io.i32(sample_position, 0, SAMPLE_BUFFER_SIZE - 1);
}
