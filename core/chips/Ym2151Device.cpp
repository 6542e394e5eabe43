#include "Ym2151Device.h"

#include "Console.h"
#include "StateIo.h"

void Ym2151Device::clearSamples() {
  for (int16_t& sample : samples) sample = 0;
  sample_position = 0;
  deferred_lines = 0;
  chip.clearSamples();
}

BusRanges Ym2151Device::ranges() const {
  BusRanges ranges;
  ranges.add(Ym2151::ADDRESS_PORT, Ym2151::DATA_PORT);
  return ranges;
}

void Ym2151Device::catchUp() {
  runDeferred();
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
  const uint32_t before = deferred_lines ? deferred_end[deferred_lines - 1] : 0;
  deferred_end[deferred_lines] = before + (line > line_clocks ? line - line_clocks : 0);
  deferred_wanted[deferred_lines] = uint8_t(count > 4 ? 4 : count);
  ++deferred_lines;
  line_clocks = 0;
  if (deferred_lines == DEFERRED_LINES_MAX || chip.irqEnabled() || console.state.trace ||
      console.maria.state.line_number >= console.region.state.lines_per_frame)
    runDeferred();
}

void Ym2151Device::runDeferred() {
  const int lines = deferred_lines;
  if (!lines) return;
  deferred_lines = 0;
  // Each line's samples are those its end completes, counted from the
  // chip's present place in its sample; the first line's begin with those
  // made before (by an access in it) and not yet taken.
  uint32_t made[DEFERRED_LINES_MAX];
  uint32_t done = 0;
  for (int i = 0; i < lines; ++i) {
    const uint32_t by_end = chip.samplesIn(deferred_end[i]);
    made[i] = by_end - done;
    done = by_end;
  }
  made[0] += uint32_t(chip.sampleCount());
  chip.clock(deferred_end[lines - 1]);
  const int32_t wrap = console.region.state.tia_sample_count;
  int32_t position = sample_position;
  for (int i = 0; i < lines; ++i) {
    int16_t line_samples[4];
    const int wanted = deferred_wanted[i];
    chip.takeSamples(line_samples, wanted, int(made[i]));
    for (int k = 0; k < wanted; ++k) {
      samples[position] = line_samples[k];
      if (++position >= wrap) position = 0;
    }
  }
  sample_position = position;
}

void Ym2151Device::reset() {
  chip.reset();
  line_clocks = 0;
  deferred_lines = 0;
}

void Ym2151Device::describe(StateIo& io) {
  // A state holds every line's samples made: the chip is run to the last
  // line's end first.
  if (!io.loading()) runDeferred();
  deferred_lines = 0;
  chip.describe(io);
  io.u32(line_clocks, 0, CLOCKS_PER_LINE);
  io.i32(sample_position, 0, SAMPLE_BUFFER_SIZE - 1);
}
