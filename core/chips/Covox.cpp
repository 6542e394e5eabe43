#include "Covox.h"

#include "Console.h"
#include "StateIo.h"

void Covox::clearSamples() {
  samples.fill(MIDDLE);
  sample_position = 0;
}

BusRanges Covox::ranges() const {
  BusRanges ranges;
  ranges.add(ADDRESS, ADDRESS);
  return ranges;
}

uint8_t Covox::peek(uint16_t address) const { return console.memory.base()[address]; }

void Covox::write(uint16_t, uint8_t value) {
  // The line's first sample is the byte held at its middle: a write past it
  // changes only the second.
  if (!middle_taken && console.state.cycle_counter >= Console::CLOCKS_PER_LINE / 2) {
    middle = dac;
    middle_taken = true;
  }
  dac = value;
}

void Covox::endLine(uint32_t, uint32_t count) {
  const int32_t wrap = console.region.state.tia_sample_count;
  int32_t position = sample_position;
  for (uint32_t i = 0; i < count; ++i) {
    // Of two samples a line, the first is the middle's byte; any others the end's.
    samples[size_t(position)] = i == 0 && count > 1 && middle_taken ? middle : dac;
    if (++position >= wrap) position = 0;
  }
  sample_position = position;
  middle_taken = false;
}

void Covox::reset() {
  dac = MIDDLE;
  middle_taken = false;
}

void Covox::describe(StateIo& io) {
  io.u8(dac);
  io.u8(middle);
  io.flag(middle_taken);
  io.i32(sample_position, 0, SAMPLE_BUFFER_SIZE - 1);
}
