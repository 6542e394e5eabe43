// Pokey: the four extra sound channels of cartridges that carry one at 0x4000.
#pragma once
#include <cstdint>

#include "SampleBuffer.h"

namespace Pokey {

extern SampleBuffer samples;
extern int32_t sample_position;

void reset();
void clearSamples();
void writeRegister(uint16_t address, uint8_t value);
void process(uint32_t count);

}  // namespace Pokey
