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

#include "Bios.h"
#include "Cartridge.h"
#include "Cpu.h"
#include "Database.h"
#include "HighScore.h"
#include "Log.h"
#include "Maria.h"
#include "Memory.h"
#include "Pokey.h"
#include "Ports.h"
#include "Region.h"
#include "Riot.h"
#include "SaveKey.h"
#include "Tia.h"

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
  SaveKey save_key;      // the serial EEPROM a port can hold
  HighScore high_score;  // the High Score Cartridge's ROM and battery RAM
  Cpu cpu;               // the 6502, run in two slices of every line
  Maria maria;           // display lists, DMA and the frame buffer, between the slices
  Tia tia;               // two sound samples at the end of every line
  Pokey pokey;           // four more channels for cartridges that carry one
  State state;

  // Loads a cartridge from a file (plain, or the first cartridge in a zip
  // archive) or from bytes the caller keeps, applies the cartridge database's
  // corrections and resets. A refused cartridge leaves the running one as it
  // was, running on; cartridge.refusal() says why it was refused.
  bool loadCartridge(const std::string& fileName);
  bool loadCartridge(const uint8_t* data, uint32_t length);

  void reset();
  // A reset to a given system whatever the cartridge and the setting say: what a
  // save state that recorded its system loads with.
  void resetAs(TvSystem system);
  void runFrame(const MachineInput& input);

  // Writes the SaveKey's and the High Score Cartridge's memories to their files
  // now; the program calls it when it ends. False when one could not be written.
  bool flushSaveDevices();

  // The television system the next reset installs: the cartridge's own (Auto)
  // or one forced by the game's settings.
  void setRegion(RegionChoice choice);
  // What the front end paces and plays at, for the system reset installed.
  uint16_t framesPerSecond() const { return region.state.frames_per_second; }
  uint32_t audioSampleRate() const { return region.audioSampleRate(); }

  void setTraceHook(TraceHook hook, void* context);

  bool active() const { return state.active; }

 private:
  bool startLoaded(bool loaded);
};
