// Region: the television timing the machine runs to (one parameter set, the
// 60 Hz one) and the 256-colour palette.
#pragma once
#include <cstdint>
#include <string>

struct ScreenWindow {
  uint32_t left, top, right, bottom;  // inclusive
};

namespace Region {

constexpr uint32_t PALETTE_BYTES = 768;

extern ScreenWindow dma_window;      // lines Maria works on
extern ScreenWindow picture_window;  // lines whose pixels are stored and shown
extern uint16_t frames_per_second;
extern uint16_t lines_per_frame;
extern int32_t tia_sample_count;
extern int32_t pokey_sample_count;
extern uint8_t active_palette[PALETTE_BYTES];  // red, green, blue per colour value
extern std::string palette_file_name;

extern const uint8_t default_palette[PALETTE_BYTES];

// Installs the 60 Hz values and the default palette; palette_file_name stays.
void reset();
// Copies PALETTE_BYTES bytes into active_palette.
void setPalette(const uint8_t* palette);
// Reads the first 768 bytes of a file into active_palette; false if the name is
// empty, the file cannot be opened or holds fewer bytes (what it held stays).
bool loadPaletteFile(const std::string& fileName);

}  // namespace Region
