// LibretroHost: a small libretro front end of the tests' own. It loads the
// built core with dlopen, answers its environment calls and keeps what it
// hands over (the last picture, the sound, the messages, the descriptors,
// the memory map), and feeds it the input a test scripts frame by frame.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Libretro.h"

#if !defined(KORVAXEON_LIBRETRO_CORE) || !defined(KORVAXEON_RUNNER) || !defined(KORVAXEON_CARTS_DIR) || \
    !defined(KORVAXEON_DATABASE)
#error "tests/CMakeLists.txt names the core, the runner, the cartridges and the database"
#endif

namespace test {

struct LibretroApi {
  void* handle = nullptr;
  void (*set_environment)(retro_environment_t) = nullptr;
  void (*set_video_refresh)(retro_video_refresh_t) = nullptr;
  void (*set_audio_sample)(retro_audio_sample_t) = nullptr;
  void (*set_audio_sample_batch)(retro_audio_sample_batch_t) = nullptr;
  void (*set_input_poll)(retro_input_poll_t) = nullptr;
  void (*set_input_state)(retro_input_state_t) = nullptr;
  void (*init)() = nullptr;
  void (*deinit)() = nullptr;
  unsigned (*api_version)() = nullptr;
  void (*get_system_info)(retro_system_info*) = nullptr;
  void (*get_system_av_info)(retro_system_av_info*) = nullptr;
  void (*set_controller_port_device)(unsigned, unsigned) = nullptr;
  void (*reset)() = nullptr;
  void (*run)() = nullptr;
  size_t (*serialize_size)() = nullptr;
  bool (*serialize)(void*, size_t) = nullptr;
  bool (*unserialize)(const void*, size_t) = nullptr;
  void (*cheat_reset)() = nullptr;
  void (*cheat_set)(unsigned, bool, const char*) = nullptr;
  bool (*load_game)(const retro_game_info*) = nullptr;
  void (*unload_game)() = nullptr;
  unsigned (*get_region)() = nullptr;
  void* (*get_memory_data)(unsigned) = nullptr;
  size_t (*get_memory_size)(unsigned) = nullptr;
};

// Input for one query: port, device, index, id; the frame is host.frame.
using InputScript = std::function<int16_t(unsigned port, unsigned device, unsigned index, unsigned id)>;

struct Descriptor {
  unsigned port, device, index, id;
  std::string description;
};

struct Host {
  LibretroApi api;
  std::string core_path;
  std::string system_folder;
  // What the core handed over.
  std::vector<uint16_t> picture;  // the last frame, rows packed
  unsigned width = 0, height = 0;
  std::vector<int16_t> sound;  // every frame's stereo samples since the last clear
  int pixel_format = -1;
  std::vector<std::string> messages;
  std::vector<Descriptor> descriptors;
  std::vector<retro_memory_descriptor> memory_map;
  std::vector<std::vector<retro_controller_description>> ports;
  std::vector<std::string> controller_names;  // of port 0
  std::vector<std::string> option_keys;
  std::vector<std::string> option_categories;
  bool av_changed = false;
  // What the front end gives.
  std::map<std::string, std::string> options;
  bool options_updated = false;
  InputScript input;
  uint32_t frame = 0;  // retro_run calls so far, from 1 inside the call

  // Loads the core (false with why when it cannot be loaded).
  bool open(const std::string& path, std::string& why);
  void close();
  bool load(const std::string& path, bool withBytes = true, bool withPath = true);
  bool loadBytes(const std::vector<uint8_t>& bytes);
  void runFrames(uint32_t count);
  std::vector<uint8_t> serialize();
};

// A picture in the core's RGB565.
struct Picture {
  unsigned width = 0, height = 0;
  std::vector<uint16_t> pixels;
};
// A PNG's pixels (the runner's, RetroArch's screenshots) as RGB565.
bool readPng(const std::string& path, Picture& picture);
// Every pixel the same, as a test expectation.
void expectSamePicture(const Picture& core, const Picture& runner);
uint64_t pictureHash(const Picture& picture);
// The runner's --png of the last of `frames` frames, run in folder with the
// core's database and the given options.
Picture runnerPicture(const std::string& folder, const std::string& cart, uint32_t frames,
                      const std::string& options = "");

// The host the callbacks report to: one at a time.
Host& host();

}  // namespace test
