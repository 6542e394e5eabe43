#include "Pokey.h"

// Placeholder until the sound channels land.
namespace Pokey {
SampleBuffer samples;
int32_t sample_position = 0;
void reset() {}
void clearSamples() { samples.fill(0); }
void writeRegister(uint16_t, uint8_t) {}
void process(uint32_t) {}
}  // namespace Pokey
