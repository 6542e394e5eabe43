// Console: one Atari 7800 as a value. Every chip's and board's state lives in
// it, so a program may hold as many consoles as it likes, in one thread or in
// several. reset puts every chip and the memory into their power-on state for
// the cartridge's television system and maps the boot ROM or the cartridge;
// runFrame runs one television frame, line by line: the processor's first
// cycles, Maria's DMA (the processor halted), then the processor again while
// the line is shown.
//
// A console is large (its frame buffers and memory): hold it on the heap,
// as std::make_unique<Console>() gives it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Bios.h"
#include "Cartridge.h"
#include "Covox.h"
#include "Cpu.h"
#include "Database.h"
#include "HighScore.h"
#include "Log.h"
#include "Maria.h"
#include "Memory.h"
#include "Mixer.h"
#include "Pokey.h"
#include "Ports.h"
#include "Region.h"
#include "Riot.h"
#include "SaveKey.h"
#include "Tia.h"
#include "XmControl.h"
#include "Ym2151Device.h"

class StateIo;

class Console {
 public:
  static constexpr uint32_t CLOCKS_PER_LINE = uint32_t(Maria::LINE_CLOCKS);  // Maria clocks in one scanline
  static constexpr uint32_t CLOCKS_PER_CYCLE = 4;  // Maria clocks per processor cycle

  // Called before each instruction of the frames that start while it is set,
  // with the context it was set with.
  using TraceHook = void (*)(void* context);

  struct State {
    bool active = false;                              // a successful reset makes frames run
    uint32_t cycle_counter = 0;                       // Maria clocks used in the current line
    uint8_t frame_counter = 0;                        // frames since reset, wrapped at frames_per_second
    RegionChoice region_choice = RegionChoice::Auto;  // kept across resets
    bool bios_mapped = false;  // the boot ROM, not the cartridge, ends the address space
    TraceHook trace = nullptr;
    void* trace_context = nullptr;
  };

  Console();
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // The console's parts, in the order a frame meets them. Each holds its own
  // state and reaches the others through this console.
  Log log;               // the reports of the parts that touch files
  Database database;     // known cartridges by digest
  Cartridge cartridge;   // the image, its header and bank switching
  Bios bios;             // the optional boot ROM
  Region region;         // line windows, rates and the palette
  Memory memory;         // the 64 KB bus every processor access goes through
  Riot riot;             // input ports and interval timer
  Ports ports;           // the devices in the joystick ports, asked by the port reads
  SaveKey save_key;      // the serial EEPROM a port can hold (its memory the front end keeps)
  HighScore high_score;  // the High Score Cartridge's ROM and battery RAM (the same)
  Cpu cpu;               // the 6502, run in two slices of every line
  Maria maria;           // display lists, DMA and the frame buffer, between the slices
  Tia tia;               // two sound samples at the end of every line
  Pokey pokey;           // four more channels for cartridges that carry one
  Ym2151Device ym2151;   // the FM chip of the XM module and a few cartridges
  Covox covox;           // the 8-bit DAC at 0x0430
  XmControl xm;          // the XM module's control register, which switches its parts
  Mixer mixer;           // every sounding chip's frame summed into the console's one sound
  State state;

  // Loads a cartridge from a file (plain, or the cartridge entry of a zip
  // archive, as Cartridge::readFile reads it) or from bytes the caller keeps,
  // refusing what Cartridge::imageProblem names, applies the cartridge
  // database's corrections and resets. A refused cartridge leaves the running
  // one as it was, running on; cartridge.refusal() says why it was refused.
  bool loadCartridge(const std::string& fileName);
  bool loadCartridge(const uint8_t* data, uint32_t length);

  // The console's reset button. The RIOT timer has no reset line and runs on.
  void reset();
  // Switching the console off and on: the reset, and what a reset keeps
  // that the power takes away, the RIOT timer, cleared.
  void powerCycle();
  // A reset to a given system whatever the cartridge and the setting say: what a
  // save state that recorded its system loads with.
  void resetAs(TvSystem system);
  void runFrame(const MachineInput& input);

  // ---- States in memory, for rewind, run-ahead and the save slots: the
  // bytes of a state file's layout (SaveState.h), unzipped.
  //
  // The length of a state of the loaded cartridge, the same at every frame;
  // 0 with no cartridge.
  uint32_t stateSize();
  // Writes the state into out; the bytes written, or 0 when capacity is
  // short of stateSize() or no cartridge is loaded. Allocates nothing.
  uint32_t saveState(uint8_t* out, uint32_t capacity);
  // Puts the machine into a saved state. It resets nothing and touches no
  // file: the parts the state covers are restored, and what it lacks (an
  // older program's state) is what a reset gives that part alone. A refused
  // state changes nothing; why, when given, gets a sentence for the user.
  bool loadState(const uint8_t* data, uint32_t size, std::string* why = nullptr);
  // The MACH block: the line's clock and the frame count.
  void describe(StateIo& io);

  // The television system the next reset installs: the cartridge's own (Auto)
  // or one forced by the game's settings.
  void setRegion(RegionChoice choice);
  // What the front end paces and plays at, for the system reset installed.
  uint16_t framesPerSecond() const { return region.state.frames_per_second; }
  uint32_t audioSampleRate() const { return region.audioSampleRate(); }

  void setTraceHook(TraceHook hook, void* context);

  // The rate the YM2151 works its waveform out at (FmRate, Ym2151.h): FULL
  // unless the front end chooses HALF for a slower processor. Resets, loads
  // and states keep it.
  void setFmRate(FmRate rate) { ym2151.chip.setRate(rate); }
  FmRate fmRate() const { return ym2151.chip.rateChosen(); }

  bool active() const { return state.active; }

 private:
  bool startLoaded(bool loaded);

  // The running state, taken by each load before it restores anything and
  // put back when the load is refused; sized once for a cartridge.
  std::vector<uint8_t> state_backup;
};
