// Libretro.h: the part of the libretro interface (API version 1) this core
// uses, declared from the interface's public documentation: the numbers a
// front end and a core agree on, the structures they pass and the retro_*
// functions a core exports. Everything is plain C, so a front end written in
// any language can load the core.
#pragma once
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RETRO_API_VERSION 1

// ---- Input devices: a base type in the low byte, a subclass above it.
#define RETRO_DEVICE_TYPE_SHIFT 8
#define RETRO_DEVICE_MASK ((1 << RETRO_DEVICE_TYPE_SHIFT) - 1)
#define RETRO_DEVICE_SUBCLASS(base, id) ((((id) + 1) << RETRO_DEVICE_TYPE_SHIFT) | (base))

#define RETRO_DEVICE_NONE 0
#define RETRO_DEVICE_JOYPAD 1
#define RETRO_DEVICE_MOUSE 2
#define RETRO_DEVICE_KEYBOARD 3
#define RETRO_DEVICE_LIGHTGUN 4
#define RETRO_DEVICE_ANALOG 5
#define RETRO_DEVICE_POINTER 6

#define RETRO_DEVICE_ID_JOYPAD_B 0
#define RETRO_DEVICE_ID_JOYPAD_Y 1
#define RETRO_DEVICE_ID_JOYPAD_SELECT 2
#define RETRO_DEVICE_ID_JOYPAD_START 3
#define RETRO_DEVICE_ID_JOYPAD_UP 4
#define RETRO_DEVICE_ID_JOYPAD_DOWN 5
#define RETRO_DEVICE_ID_JOYPAD_LEFT 6
#define RETRO_DEVICE_ID_JOYPAD_RIGHT 7
#define RETRO_DEVICE_ID_JOYPAD_A 8
#define RETRO_DEVICE_ID_JOYPAD_X 9
#define RETRO_DEVICE_ID_JOYPAD_L 10
#define RETRO_DEVICE_ID_JOYPAD_R 11
#define RETRO_DEVICE_ID_JOYPAD_L2 12
#define RETRO_DEVICE_ID_JOYPAD_R2 13
#define RETRO_DEVICE_ID_JOYPAD_L3 14
#define RETRO_DEVICE_ID_JOYPAD_R3 15
#define RETRO_DEVICE_ID_JOYPAD_MASK 256  // every button at once, one bit each (with GET_INPUT_BITMASKS)

#define RETRO_DEVICE_INDEX_ANALOG_LEFT 0
#define RETRO_DEVICE_INDEX_ANALOG_RIGHT 1
#define RETRO_DEVICE_ID_ANALOG_X 0
#define RETRO_DEVICE_ID_ANALOG_Y 1

#define RETRO_DEVICE_ID_MOUSE_X 0
#define RETRO_DEVICE_ID_MOUSE_Y 1
#define RETRO_DEVICE_ID_MOUSE_LEFT 2
#define RETRO_DEVICE_ID_MOUSE_RIGHT 3

#define RETRO_DEVICE_ID_LIGHTGUN_TRIGGER 2
#define RETRO_DEVICE_ID_LIGHTGUN_SCREEN_X 13  // -0x7fff (left edge) to 0x7fff (right edge)
#define RETRO_DEVICE_ID_LIGHTGUN_SCREEN_Y 14
#define RETRO_DEVICE_ID_LIGHTGUN_IS_OFFSCREEN 15

// The keyboard's key codes this core reads (RETRO_DEVICE_KEYBOARD ids).
enum retro_key {
  RETROK_1 = 49,
  RETROK_2 = 50,
  RETROK_3 = 51,
  RETROK_4 = 52,
  RETROK_5 = 53,
  RETROK_6 = 54,
  RETROK_a = 97,
  RETROK_b = 98,
  RETROK_c = 99,
  RETROK_d = 100,
  RETROK_e = 101,
  RETROK_f = 102,
  RETROK_g = 103,
  RETROK_h = 104,
  RETROK_n = 110,
  RETROK_q = 113,
  RETROK_r = 114,
  RETROK_s = 115,
  RETROK_t = 116,
  RETROK_v = 118,
  RETROK_w = 119,
  RETROK_x = 120,
  RETROK_y = 121,
  RETROK_z = 122,
};

// ---- Memory a front end may read and write.
#define RETRO_MEMORY_SAVE_RAM 0
#define RETRO_MEMORY_RTC 1
#define RETRO_MEMORY_SYSTEM_RAM 2
#define RETRO_MEMORY_VIDEO_RAM 3

#define RETRO_REGION_NTSC 0
#define RETRO_REGION_PAL 1

// ---- Environment commands.
#define RETRO_ENVIRONMENT_EXPERIMENTAL 0x10000
#define RETRO_ENVIRONMENT_GET_CAN_DUPE 3
#define RETRO_ENVIRONMENT_SET_MESSAGE 6           // const struct retro_message*
#define RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY 9  // const char**
#define RETRO_ENVIRONMENT_SET_PIXEL_FORMAT 10     // const enum retro_pixel_format*
#define RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS \
  11  // const struct retro_input_descriptor*, ended by a null description
#define RETRO_ENVIRONMENT_GET_VARIABLE 15  // struct retro_variable*
#define RETRO_ENVIRONMENT_SET_VARIABLES \
  16  // const struct retro_variable*: the options of front ends before version 1
#define RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE 17  // bool*
#define RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME 18  // const bool*
#define RETRO_ENVIRONMENT_GET_LIBRETRO_PATH 19    // const char**
#define RETRO_ENVIRONMENT_GET_LOG_INTERFACE 27    // struct retro_log_callback*
#define RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY 31
#define RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO 32  // const struct retro_system_av_info*
#define RETRO_ENVIRONMENT_SET_CONTROLLER_INFO \
  35  // const struct retro_controller_info*, one per port and an empty one
#define RETRO_ENVIRONMENT_SET_MEMORY_MAPS \
  (36 | RETRO_ENVIRONMENT_EXPERIMENTAL)  // const struct retro_memory_map*
#define RETRO_ENVIRONMENT_SET_GEOMETRY 37
#define RETRO_ENVIRONMENT_SET_SUPPORT_ACHIEVEMENTS (42 | RETRO_ENVIRONMENT_EXPERIMENTAL)  // const bool*
#define RETRO_ENVIRONMENT_SET_SERIALIZATION_QUIRKS 44                                     // uint64_t*
#define RETRO_ENVIRONMENT_GET_INPUT_BITMASKS (51 | RETRO_ENVIRONMENT_EXPERIMENTAL)        // bool*
#define RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION 52                                     // unsigned*
#define RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY 55       // const struct retro_core_option_display*
#define RETRO_ENVIRONMENT_GET_MESSAGE_INTERFACE_VERSION 59  // unsigned*
#define RETRO_ENVIRONMENT_SET_MESSAGE_EXT 60                // const struct retro_message_ext*
#define RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2 67            // const struct retro_core_options_v2*

// ---- Structures.
enum retro_pixel_format {
  RETRO_PIXEL_FORMAT_0RGB1555 = 0,
  RETRO_PIXEL_FORMAT_XRGB8888 = 1,
  RETRO_PIXEL_FORMAT_RGB565 = 2,
};

enum retro_log_level { RETRO_LOG_DEBUG = 0, RETRO_LOG_INFO, RETRO_LOG_WARN, RETRO_LOG_ERROR };
typedef void (*retro_log_printf_t)(enum retro_log_level level, const char* fmt, ...);
struct retro_log_callback {
  retro_log_printf_t log;
};

struct retro_message {
  const char* msg;
  unsigned frames;  // how long it stays on the screen
};

enum retro_message_target {
  RETRO_MESSAGE_TARGET_ALL = 0,
  RETRO_MESSAGE_TARGET_OSD,
  RETRO_MESSAGE_TARGET_LOG
};
enum retro_message_type {
  RETRO_MESSAGE_TYPE_NOTIFICATION = 0,
  RETRO_MESSAGE_TYPE_NOTIFICATION_ALT,
  RETRO_MESSAGE_TYPE_STATUS,
  RETRO_MESSAGE_TYPE_PROGRESS,
};
struct retro_message_ext {
  const char* msg;
  unsigned duration;  // milliseconds
  unsigned priority;
  enum retro_log_level level;
  enum retro_message_target target;
  enum retro_message_type type;
  int8_t progress;  // -1: none
};

struct retro_input_descriptor {
  unsigned port;
  unsigned device;
  unsigned index;
  unsigned id;
  const char* description;
};

struct retro_controller_description {
  const char* desc;
  unsigned id;
};
struct retro_controller_info {
  const struct retro_controller_description* types;
  unsigned num_types;
};

struct retro_variable {
  const char* key;
  const char* value;
};

#define RETRO_NUM_CORE_OPTION_VALUES_MAX 128
struct retro_core_option_value {
  const char* value;
  const char* label;
};
struct retro_core_option_v2_category {
  const char* key;
  const char* desc;
  const char* info;
};
struct retro_core_option_v2_definition {
  const char* key;
  const char* desc;
  const char* desc_categorized;
  const char* info;
  const char* info_categorized;
  const char* category_key;
  struct retro_core_option_value values[RETRO_NUM_CORE_OPTION_VALUES_MAX];
  const char* default_value;
};
struct retro_core_options_v2 {
  struct retro_core_option_v2_category* categories;
  struct retro_core_option_v2_definition* definitions;
};

#define RETRO_MEMDESC_CONST (1 << 0)
#define RETRO_MEMDESC_SYSTEM_RAM (1 << 2)
#define RETRO_MEMDESC_SAVE_RAM (1 << 3)
struct retro_memory_descriptor {
  uint64_t flags;
  void* ptr;
  size_t offset;
  size_t start;
  size_t select;
  size_t disconnect;
  size_t len;
  const char* addrspace;
};
struct retro_memory_map {
  const struct retro_memory_descriptor* descriptors;
  unsigned num_descriptors;
};

#define RETRO_SERIALIZATION_QUIRK_ENDIAN_DEPENDENT (1 << 5)
#define RETRO_SERIALIZATION_QUIRK_PLATFORM_DEPENDENT (1 << 6)

struct retro_game_geometry {
  unsigned base_width;
  unsigned base_height;
  unsigned max_width;
  unsigned max_height;
  float aspect_ratio;
};
struct retro_system_timing {
  double fps;
  double sample_rate;
};
struct retro_system_av_info {
  struct retro_game_geometry geometry;
  struct retro_system_timing timing;
};
struct retro_system_info {
  const char* library_name;
  const char* library_version;
  const char* valid_extensions;  // "a78|bin"
  bool need_fullpath;
  bool block_extract;  // true: the front end hands over archives unopened
};
struct retro_game_info {
  const char* path;
  const void* data;
  size_t size;
  const char* meta;
};

// ---- The front end's callbacks.
typedef bool (*retro_environment_t)(unsigned cmd, void* data);
typedef void (*retro_video_refresh_t)(const void* data, unsigned width, unsigned height, size_t pitch);
typedef void (*retro_audio_sample_t)(int16_t left, int16_t right);
typedef size_t (*retro_audio_sample_batch_t)(const int16_t* data, size_t frames);
typedef void (*retro_input_poll_t)(void);
typedef int16_t (*retro_input_state_t)(unsigned port, unsigned device, unsigned index, unsigned id);

// ---- What the core exports.
#define RETRO_API __attribute__((visibility("default")))
RETRO_API void retro_set_environment(retro_environment_t);
RETRO_API void retro_set_video_refresh(retro_video_refresh_t);
RETRO_API void retro_set_audio_sample(retro_audio_sample_t);
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t);
RETRO_API void retro_set_input_poll(retro_input_poll_t);
RETRO_API void retro_set_input_state(retro_input_state_t);
RETRO_API void retro_init(void);
RETRO_API void retro_deinit(void);
RETRO_API unsigned retro_api_version(void);
RETRO_API void retro_get_system_info(struct retro_system_info* info);
RETRO_API void retro_get_system_av_info(struct retro_system_av_info* info);
RETRO_API void retro_set_controller_port_device(unsigned port, unsigned device);
RETRO_API void retro_reset(void);
RETRO_API void retro_run(void);
RETRO_API size_t retro_serialize_size(void);
RETRO_API bool retro_serialize(void* data, size_t size);
RETRO_API bool retro_unserialize(const void* data, size_t size);
RETRO_API void retro_cheat_reset(void);
RETRO_API void retro_cheat_set(unsigned index, bool enabled, const char* code);
RETRO_API bool retro_load_game(const struct retro_game_info* game);
RETRO_API bool retro_load_game_special(unsigned game_type, const struct retro_game_info* info,
                                       size_t num_info);
RETRO_API void retro_unload_game(void);
RETRO_API unsigned retro_get_region(void);
RETRO_API void* retro_get_memory_data(unsigned id);
RETRO_API size_t retro_get_memory_size(unsigned id);

#ifdef __cplusplus
}
#endif
