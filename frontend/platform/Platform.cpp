#include "Platform.h"

#include <fcntl.h>
#include <linux/soundcard.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

// The clock and power manager and the SDRAM controller of the handheld's SoC.
[[maybe_unused]] constexpr off_t CLOCK_WINDOW_ADDRESS = 0x10000000;
constexpr size_t CLOCK_WINDOW_LENGTH = 0x80;
[[maybe_unused]] constexpr off_t MEMORY_WINDOW_ADDRESS = 0x13010000;
constexpr size_t MEMORY_WINDOW_LENGTH = 0x90;

constexpr size_t CLOCK_DIVIDER = 0x6C;
constexpr size_t CLOCK_CONTROL = 0x00;
constexpr size_t CLOCK_PLL = 0x10;
constexpr size_t MEMORY_REFRESH_A = 0x8C;
constexpr size_t MEMORY_REFRESH_B = 0x88;

constexpr uint32_t CLOCK_CONTROL_WORD = 0x40022220;
constexpr uint32_t PLL_ENABLE_AND_STABILISE = 0x120;
constexpr uint32_t REFRESH_INTERVAL_NS = 15625;
constexpr uint32_t REFRESH_MAX = 255;

constexpr const char* MIXER_DEVICE = "/dev/mixer";

struct PlatformState {
  int32_t cpu_clock_mhz = CLOCK_DEFAULT_MHZ;
  uint32_t program_count = 0;
  int memory_device = -1;
  volatile uint8_t* clock_window = nullptr;  // both null unless mapped
  volatile uint8_t* memory_window = nullptr;
  int32_t volume = VOLUME_START;  // read by the audio thread: one aligned word
  const char* mixer_path = MIXER_DEVICE;
  uint32_t mixer_requests = 0;
};
PlatformState platform;

void clock_program_hz(uint32_t hz) {
  ++platform.program_count;
  // Without both windows there is nothing to write through: a desktop, or a
  // handheld where the mapping was refused.
  if (!platform.clock_window || !platform.memory_window) return;
  clock_write_registers(platform.clock_window, platform.memory_window, clock_registers_for(hz));
}

// Only the handheld's master volume is the program's to set: on a desktop the
// sound callback scales the program's own samples and no device is touched.
void volume_write() {
  if (!platform_drives_hardware()) return;
  ++platform.mixer_requests;
  int32_t level = platform.volume;
  if (level < 0) level = 0;
  if (level > 100) level = 100;
  int device = open(platform.mixer_path, O_WRONLY);
  if (device < 0) return;
  int both = level + 256 * level;  // left in the low byte, right in the next
  (void)ioctl(device, SOUND_MIXER_WRITE_VOLUME, &both);
  close(device);
}

}  // namespace

ClockRegisters clock_registers_for(uint32_t hz) {
  ClockRegisters values;
  values.divider = hz / 96000000u - 1;
  values.control = CLOCK_CONTROL_WORD;
  values.pll = ((hz / 6000000u - 2) << 23) | PLL_ENABLE_AND_STABILISE;
  uint32_t period_ns = 1000000000u / hz;
  uint32_t refresh = REFRESH_INTERVAL_NS / period_ns / 64 + 1;
  values.refresh = uint16_t(refresh > REFRESH_MAX ? REFRESH_MAX : refresh);
  return values;
}

void clock_write_registers(volatile uint8_t* clock_window, volatile uint8_t* memory_window,
                           const ClockRegisters& values) {
  // Nothing is read back and nothing is waited for: the order is all the hardware needs.
  *reinterpret_cast<volatile uint32_t*>(clock_window + CLOCK_DIVIDER) = values.divider;
  *reinterpret_cast<volatile uint32_t*>(clock_window + CLOCK_CONTROL) = values.control;
  *reinterpret_cast<volatile uint32_t*>(clock_window + CLOCK_PLL) = values.pll;
  *reinterpret_cast<volatile uint16_t*>(memory_window + MEMORY_REFRESH_A) = values.refresh;
  *reinterpret_cast<volatile uint16_t*>(memory_window + MEMORY_REFRESH_B) = values.refresh;
}

#ifdef KORVAXEON_HANDHELD
// A crash must not leave the processor at an overclock: the default clock's
// registers are stored (plain stores, safe in a handler) before the signal
// takes its default course.
void restore_clock_and_die(int signal) {
  if (platform.clock_window && platform.memory_window)
    clock_write_registers(platform.clock_window, platform.memory_window,
                          clock_registers_for(uint32_t(CLOCK_DEFAULT_MHZ) * 1000000u));
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}
#endif

void clock_guard_crashes() {
#ifdef KORVAXEON_HANDHELD
  std::signal(SIGSEGV, restore_clock_and_die);
  std::signal(SIGABRT, restore_clock_and_die);
#endif
}

void clock_open() {
#ifdef KORVAXEON_HANDHELD
  if (platform.memory_device >= 0) return;
  int device = open("/dev/mem", O_RDWR);
  if (device < 0) return;
  void* clock =
      mmap(nullptr, CLOCK_WINDOW_LENGTH, PROT_READ | PROT_WRITE, MAP_SHARED, device, CLOCK_WINDOW_ADDRESS);
  void* memory =
      mmap(nullptr, MEMORY_WINDOW_LENGTH, PROT_READ | PROT_WRITE, MAP_SHARED, device, MEMORY_WINDOW_ADDRESS);
  if (clock == MAP_FAILED || memory == MAP_FAILED) {
    if (clock != MAP_FAILED) munmap(clock, CLOCK_WINDOW_LENGTH);
    if (memory != MAP_FAILED) munmap(memory, MEMORY_WINDOW_LENGTH);
    close(device);
    return;
  }
  platform.memory_device = device;
  platform.clock_window = static_cast<volatile uint8_t*>(clock);
  platform.memory_window = static_cast<volatile uint8_t*>(memory);
#endif
}

void clock_set_mhz(int32_t mhz) {
  if (mhz < CLOCK_MIN_MHZ || mhz > CLOCK_MAX_MHZ) return;
  if (mhz == platform.cpu_clock_mhz) return;
  platform.cpu_clock_mhz = mhz;
  clock_program_hz(uint32_t(mhz) * 1000000u);
}

void clock_close() {
  if (platform.cpu_clock_mhz != CLOCK_DEFAULT_MHZ) {
    platform.cpu_clock_mhz = CLOCK_DEFAULT_MHZ;
    clock_program_hz(uint32_t(CLOCK_DEFAULT_MHZ) * 1000000u);
  }
  if (platform.clock_window) munmap(const_cast<uint8_t*>(platform.clock_window), CLOCK_WINDOW_LENGTH);
  if (platform.memory_window) munmap(const_cast<uint8_t*>(platform.memory_window), MEMORY_WINDOW_LENGTH);
  platform.clock_window = nullptr;
  platform.memory_window = nullptr;
  if (platform.memory_device >= 0) close(platform.memory_device);
  platform.memory_device = -1;
  fcloseall();
  sync();
}

int32_t clock_current_mhz() { return platform.cpu_clock_mhz; }
uint32_t clock_program_count() { return platform.program_count; }

bool platform_drives_hardware() {
#ifdef KORVAXEON_HANDHELD
  return true;
#else
  return false;
#endif
}

void volume_up() {
  platform.volume += 2;
  if (platform.volume > 100) platform.volume = 100;
  volume_write();
}

void volume_down() {
  platform.volume -= 2;
  if (platform.volume < 0) platform.volume = 0;
  volume_write();
}

int32_t volume_get() { return platform.volume; }

void volume_set(int32_t level) {
  volume_set_level(level);
  volume_write();
}
void volume_set_level(int32_t level) { platform.volume = level < 0 ? 0 : level > 100 ? 100 : level; }
uint32_t volume_mixer_requests() { return platform.mixer_requests; }
void platform_set_mixer_path(const char* path) { platform.mixer_path = path ? path : MIXER_DEVICE; }
