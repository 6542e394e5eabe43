// Tia: the console's two basic sound channels.
#pragma once
#include <cstdint>

#include "SampleBuffer.h"

namespace Tia {

extern SampleBuffer samples;
extern int32_t sample_position;

void reset();
void clearSamples();
void writeRegister(uint16_t address, uint8_t value);
void process(uint32_t count);

}  // namespace Tia
