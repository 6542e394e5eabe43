// Region: the television system the console runs to (NTSC or PAL): which
// lines Maria fetches and shows, the lines and frames, the sound chips'
// samples a frame and clock, and the 256-colour palette.
#pragma once
#include <cstdint>
#include <string>

struct ScreenWindow {
  uint32_t left, top, right, bottom;  // inclusive
};

// The values CartridgeInfo.region and save states store.
enum class TvSystem : uint8_t { Ntsc = 0, Pal = 1 };

// A game's "Region" setting: the cartridge's own system, or one forced.
enum class RegionChoice : uint8_t { Auto = 0, Ntsc = 1, Pal = 2 };

class Console;
class StateIo;

class Region {
 public:
  explicit Region(Console& console) : console(console) {}
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;

  static constexpr uint32_t PALETTE_BYTES = 768;

  struct State {
    TvSystem system = TvSystem::Ntsc;
    ScreenWindow dma_window = {0, 16, 319, 258};      // lines Maria fetches on; MSTAT is clear on them
    ScreenWindow picture_window = {0, 26, 319, 249};  // lines shown
    uint16_t frames_per_second = 60;
    uint16_t lines_per_frame = 262;
    int32_t tia_sample_count = 524;  // samples a frame, two a line
    int32_t pokey_sample_count = 524;
    int32_t pokey_sample_period = 14554;         // POKEY clocks per sample, 24.8 fixed point
    uint8_t active_palette[PALETTE_BYTES] = {};  // red, green, blue per colour value
    std::string palette_file_name;               // the last palette file read; reset keeps it
  };

  State state;

  static const uint8_t default_palette[PALETTE_BYTES];  // the NTSC console's colours
  static const uint8_t pal_palette[PALETTE_BYTES];

  // The system a cartridge runs on: the choice when one is forced, else the
  // cartridge's region byte (bit 0 set is PAL, as in the header's TV byte).
  static TvSystem systemFor(RegionChoice choice, uint8_t cartridgeRegion);

  // Installs the system's timing and built-in palette; palette_file_name stays.
  void reset(TvSystem system = TvSystem::Ntsc);

  // Maria keeps a frame's lines in its frame buffer from the first DMA line
  // on, so the row that shows a scanline is its distance from that line
  // (negative above the window). The picture is the rows from
  // firstPictureRow(), pictureRows() of them: the same first row on NTSC and
  // PAL, 224 and 274 rows.
  int frameRow(uint32_t line) const { return int(line) - int(state.dma_window.top); }
  int firstPictureRow() const { return frameRow(state.picture_window.top); }
  int pictureRows() const { return int(state.picture_window.bottom) - int(state.picture_window.top) + 1; }

  // Sound samples a second the front end plays: a frame's samples at the frame rate.
  uint32_t audioSampleRate() const;
  // The POKEY clocks between two samples on a system (24.8 fixed point): a
  // saved POKEY holds one of the systems' own.
  static int32_t pokeySamplePeriod(TvSystem system);
  // The frames a second the console really makes, Maria's clock over a
  // frame's clocks (59.92 NTSC, 49.70 PAL): frames_per_second is the whole
  // number the desktop front end paces at. A frame's samples at this rate
  // are the sound's true rate, two samples a line.
  double frameRate() const;

  // Copies PALETTE_BYTES bytes into active_palette.
  void setPalette(const uint8_t* palette);
  // Reads the first 768 bytes of a file into active_palette; false if the name is
  // empty, the file cannot be opened or holds fewer bytes (what it held stays).
  bool loadPaletteFile(const std::string& fileName);

  // Save states: the system (the TVSY block). Loading another system
  // installs it as reset does, and clears Maria's frame, whose rows the
  // other system's picture window puts elsewhere.
  void describe(StateIo& io);

 private:
  Console& console;
};
