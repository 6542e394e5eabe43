#include "LibretroHost.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FileIo.h"

namespace test {
namespace {

Host the_host;

void logLine(retro_log_level, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  the_host.messages.push_back(std::string("log: ") + text);
}

bool environment(unsigned command, void* data) {
  Host& h = the_host;
  switch (command) {
    case RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION: *static_cast<unsigned*>(data) = 2; return true;
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2: {
      const auto* options = static_cast<const retro_core_options_v2*>(data);
      for (const retro_core_option_v2_category* c = options->categories; c && c->key; ++c)
        h.option_categories.push_back(c->key);
      for (const retro_core_option_v2_definition* d = options->definitions; d->key; ++d) {
        h.option_keys.push_back(d->key);
        if (!h.options.count(d->key)) h.options[d->key] = d->default_value;
      }
      return true;
    }
    case RETRO_ENVIRONMENT_GET_VARIABLE: {
      auto* variable = static_cast<retro_variable*>(data);
      auto found = h.options.find(variable->key);
      variable->value = found == h.options.end() ? nullptr : found->second.c_str();
      return found != h.options.end();
    }
    case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
      *static_cast<bool*>(data) = h.options_updated;
      h.options_updated = false;
      return true;
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
      h.pixel_format = *static_cast<const retro_pixel_format*>(data);
      return true;
    case RETRO_ENVIRONMENT_GET_MESSAGE_INTERFACE_VERSION: *static_cast<unsigned*>(data) = 1; return true;
    case RETRO_ENVIRONMENT_SET_MESSAGE_EXT:
      h.messages.push_back(static_cast<const retro_message_ext*>(data)->msg);
      return true;
    case RETRO_ENVIRONMENT_SET_MESSAGE:
      h.messages.push_back(static_cast<const retro_message*>(data)->msg);
      return true;
    case RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY:
      *static_cast<const char**>(data) = h.system_folder.c_str();
      return true;
    case RETRO_ENVIRONMENT_GET_LIBRETRO_PATH:
      *static_cast<const char**>(data) = h.core_path.c_str();
      return true;
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
      static_cast<retro_log_callback*>(data)->log = logLine;
      return true;
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
      h.descriptors.clear();
      for (const auto* d = static_cast<const retro_input_descriptor*>(data); d->description; ++d)
        h.descriptors.push_back({d->port, d->device, d->index, d->id, d->description});
      return true;
    case RETRO_ENVIRONMENT_SET_CONTROLLER_INFO:
      h.ports.clear();
      h.controller_names.clear();
      for (const auto* info = static_cast<const retro_controller_info*>(data); info->types; ++info) {
        h.ports.emplace_back(info->types, info->types + info->num_types);
        if (h.ports.size() == 1)
          for (unsigned i = 0; i < info->num_types; ++i) h.controller_names.push_back(info->types[i].desc);
      }
      return true;
    case RETRO_ENVIRONMENT_SET_MEMORY_MAPS: {
      const auto* map = static_cast<const retro_memory_map*>(data);
      h.memory_map.assign(map->descriptors, map->descriptors + map->num_descriptors);
      return true;
    }
    case RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO: h.av_changed = true; return true;
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
    case RETRO_ENVIRONMENT_SET_SUPPORT_ACHIEVEMENTS: return true;
    default: return false;
  }
}

void video(const void* data, unsigned width, unsigned height, size_t pitch) {
  Host& h = the_host;
  if (!data) return;
  h.width = width;
  h.height = height;
  h.picture.resize(size_t(width) * height);
  for (unsigned row = 0; row < height; ++row)
    std::memcpy(&h.picture[size_t(row) * width], static_cast<const uint8_t*>(data) + row * pitch, width * 2);
}

size_t audioBatch(const int16_t* data, size_t frames) {
  the_host.sound.insert(the_host.sound.end(), data, data + 2 * frames);
  return frames;
}

void inputPoll() {}

int16_t inputState(unsigned port, unsigned device, unsigned index, unsigned id) {
  return the_host.input ? the_host.input(port, device, index, id) : 0;
}

template <typename F>
bool resolve(void* handle, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(handle, name));
  return function != nullptr;
}

}  // namespace

Host& host() { return the_host; }

bool readPng(const std::string& path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
  picture.width = image.width;
  picture.height = image.height;
  picture.pixels.resize(size_t(image.width) * image.height);
  for (size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = uint16_t((rgb[3 * i] >> 3) << 11 | (rgb[3 * i + 1] >> 2) << 5 | rgb[3 * i + 2] >> 3);
  return true;
}

void expectSamePicture(const Picture& core, const Picture& runner) {
  ASSERT_EQ(core.width, runner.width);
  ASSERT_EQ(core.height, runner.height);
  size_t differing = 0;
  for (size_t i = 0; i < core.pixels.size(); ++i) differing += core.pixels[i] != runner.pixels[i];
  EXPECT_EQ(differing, 0u) << "pixels differing from the runner's picture";
}

Picture runnerPicture(const std::string& folder, const std::string& cart, uint32_t frames,
                      const std::string& options) {
  const std::string png = folder + "/runner.png";
  const std::string command = "cd '" + folder +
                              "' && '" KORVAXEON_RUNNER "' --db '" KORVAXEON_DATABASE "' --savekey '" +
                              folder + "/runner.eep' --frames " + std::to_string(frames) + " --png '" + png +
                              "' " + options + " '" + cart + "' > /dev/null 2>&1";
  Picture picture;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_TRUE(readPng(png, picture)) << png;
  std::remove(png.c_str());
  return picture;
}

uint64_t pictureHash(const Picture& picture) {
  uint64_t hash = 1469598103934665603ull;
  for (uint16_t pixel : picture.pixels) hash = (hash ^ pixel) * 1099511628211ull;
  return hash;
}

bool Host::open(const std::string& path, std::string& why) {
  core_path = path;
  api.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!api.handle) {
    why = dlerror();
    return false;
  }
  void* h = api.handle;
  const bool all =
      resolve(h, "retro_set_environment", api.set_environment) &&
      resolve(h, "retro_set_video_refresh", api.set_video_refresh) &&
      resolve(h, "retro_set_audio_sample", api.set_audio_sample) &&
      resolve(h, "retro_set_audio_sample_batch", api.set_audio_sample_batch) &&
      resolve(h, "retro_set_input_poll", api.set_input_poll) &&
      resolve(h, "retro_set_input_state", api.set_input_state) && resolve(h, "retro_init", api.init) &&
      resolve(h, "retro_deinit", api.deinit) && resolve(h, "retro_api_version", api.api_version) &&
      resolve(h, "retro_get_system_info", api.get_system_info) &&
      resolve(h, "retro_get_system_av_info", api.get_system_av_info) &&
      resolve(h, "retro_set_controller_port_device", api.set_controller_port_device) &&
      resolve(h, "retro_reset", api.reset) && resolve(h, "retro_run", api.run) &&
      resolve(h, "retro_serialize_size", api.serialize_size) &&
      resolve(h, "retro_serialize", api.serialize) && resolve(h, "retro_unserialize", api.unserialize) &&
      resolve(h, "retro_cheat_reset", api.cheat_reset) && resolve(h, "retro_cheat_set", api.cheat_set) &&
      resolve(h, "retro_load_game", api.load_game) && resolve(h, "retro_unload_game", api.unload_game) &&
      resolve(h, "retro_get_region", api.get_region) &&
      resolve(h, "retro_get_memory_data", api.get_memory_data) &&
      resolve(h, "retro_get_memory_size", api.get_memory_size);
  if (!all) {
    why = "a retro_* function is missing";
    return false;
  }
  api.set_environment(environment);
  api.set_video_refresh(video);
  api.set_audio_sample_batch(audioBatch);
  api.set_input_poll(inputPoll);
  api.set_input_state(inputState);
  api.init();
  return true;
}

void Host::close() {
  if (!api.handle) return;
  api.unload_game();
  api.deinit();
  dlclose(api.handle);
  *this = Host{};
}

bool Host::load(const std::string& path, bool withBytes, bool withPath) {
  std::vector<uint8_t> bytes;
  if (withBytes) FileIo::readWholeFile(path, 64u << 20, bytes);
  retro_game_info game{withPath ? path.c_str() : nullptr, withBytes ? bytes.data() : nullptr,
                       withBytes ? bytes.size() : 0, nullptr};
  frame = 0;
  return api.load_game(&game);
}

bool Host::loadBytes(const std::vector<uint8_t>& bytes) {
  retro_game_info game{nullptr, bytes.data(), bytes.size(), nullptr};
  frame = 0;
  return api.load_game(&game);
}

void Host::runFrames(uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    ++frame;
    api.run();
  }
}

std::vector<uint8_t> Host::serialize() {
  std::vector<uint8_t> state(api.serialize_size());
  if (!api.serialize(state.data(), state.size())) state.clear();
  return state;
}

}  // namespace test
