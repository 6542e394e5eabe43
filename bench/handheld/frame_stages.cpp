// korvaxeon-frame-stages: the handheld's work for each emulated frame, one
// stage at a time, so that counting a run's instructions under emulation
// (budget.sh) can take each stage's cost as the difference of two runs.
//
//   korvaxeon-frame-stages CARTRIDGE FRAMES [picture] [sound] [library]
//
// It plays the cartridge for FRAMES frames (the core's frame) and after each
// one does what the front end does with it:
//   picture  the picture in RGB565: Maria draws each row in the screen's
//            pixels as well, and the 224 picture rows go into a 320x240
//            16-bit surface as the screen copy does (without it Maria draws
//            console colours only, so the difference is the whole picture's cost);
//   sound    the frame's TIA (and POKEY) levels resampled to the device's
//            rate into the ring, and the device's share of a frame drained
//            from it as the sound callback does;
//   library  the sound stage resamples with the sound library's engine
//            instead of the build's default (the band-limited steps on MIPS).
// No window and no sound device are opened: the stages run on memory alone.
#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Audio.h"
#include "Korvaxeon.h"
#include "Session.h"
#include "Settings.h"
#include "Video.h"

namespace {

constexpr int EXIT_LOADED = 0;
constexpr int EXIT_LOAD_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 240;
// The device plays 44100 / 60 = 735 samples of 16 bits in a frame's time.
constexpr int DEVICE_BYTES_PER_FRAME = 2 * AUDIO_DEVICE_RATE / 60;

struct Stages {
  std::string cartridge;
  long frames = 0;
  bool picture = false;
  bool sound = false;
  bool library = false;
};

bool parseStages(int argc, char** argv, Stages& stages) {
  if (argc < 3) return false;
  stages.cartridge = argv[1];
  char* end = nullptr;
  stages.frames = std::strtol(argv[2], &end, 10);
  if (*argv[2] == '\0' || *end != '\0' || stages.frames < 0) return false;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "picture") == 0)
      stages.picture = true;
    else if (std::strcmp(argv[i], "sound") == 0)
      stages.sound = true;
    else if (std::strcmp(argv[i], "library") == 0)
      stages.library = true;
    else
      return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Stages stages;
  if (!parseStages(argc, argv, stages)) {
    std::fprintf(stderr, "usage: korvaxeon-frame-stages CARTRIDGE FRAMES [picture] [sound] [library]\n");
    return EXIT_USAGE;
  }
  // The front end's console: the picture and sound stages read the game from it.
  Console& console = session().console();
  if (!console.cartridge.loadFile(stages.cartridge)) {
    std::fprintf(stderr, "korvaxeon-frame-stages: can't load cartridge %s\n", stages.cartridge.c_str());
    return EXIT_LOAD_FAILED;
  }
  console.database.load(console.cartridge.info.digest);
  console.reset();

  settings_set_startup_values();
  picture_build_palette();
  if (!stages.picture) console.maria.setColourPalette(nullptr);
  SDL_Surface* screen =
      SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_WIDTH, SCREEN_HEIGHT, 16, 0xF800, 0x07E0, 0x001F, 0);
  std::vector<uint8_t> device(DEVICE_BYTES_PER_FRAME);
  if (stages.sound) audio_init_ring(AUDIO_DEVICE_RATE, AUDIO_DEVICE_SAMPLES);
  if (stages.library && !audio_use_engine(ResamplerEngine::LIBRARY)) {
    std::fprintf(stderr, "korvaxeon-frame-stages: the sound library's engine can't be set up\n");
    return EXIT_LOAD_FAILED;
  }

  for (long frame = 0; frame < stages.frames; ++frame) {
    console.runFrame(MachineInput{});
    if (stages.picture) picture_copy(screen, PICTURE_SCREEN_TOP);
    if (stages.sound) {
      audio_push_frame();
      audio_callback(nullptr, device.data(), DEVICE_BYTES_PER_FRAME);
    }
  }
  SDL_FreeSurface(screen);
  return EXIT_LOADED;
}
