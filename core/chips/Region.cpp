/*
 * Defines the machine's timing values and active palette as mutable globals that other code reads
 * directly.
 */
#include "Region.h"

#include <cstring>

// Placeholder until the palette lands.
namespace Region {
ScreenWindow dma_window = {0, 16, 319, 258};
ScreenWindow picture_window = {0, 26, 319, 248};
uint16_t frames_per_second = 60;
uint16_t lines_per_frame = 262;
// 262 lines x 2 samples; Tia::process wraps its write position here, so a value above
// SAMPLE_BUFFER_SIZE (624) would overrun its buffer.
int32_t tia_sample_count = 524;
int32_t pokey_sample_count = 524;
uint8_t active_palette[PALETTE_BYTES];
std::string palette_file_name;
const uint8_t default_palette[PALETTE_BYTES] = {};
void reset() { setPalette(default_palette); }
// The source must hold all 768 bytes and not overlap active_palette.
void setPalette(const uint8_t* palette) { std::memcpy(active_palette, palette, PALETTE_BYTES); }
bool loadPaletteFile(const std::string&) { return false; }
}  // namespace Region
