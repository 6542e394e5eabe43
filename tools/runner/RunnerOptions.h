// The headless runner's command line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "DeviceOptions.h"
#include "Region.h"
#include "Ym2151.h"

namespace runner {

// A console input held during frames first to last (counted from 1, inclusive).
struct Press {
  uint8_t key = 0;
  uint32_t first = 0;
  uint32_t last = 0;
};

struct Options {
  std::string cartridge;
  std::string bios;
  std::string database;  // empty: "./korvaxeon.dat" when it exists
  uint32_t frames = 60;
  std::vector<Press> presses;
  std::string loadState;
  std::string saveState;
  std::string png;
  std::string frameDump;
  std::string wav;
  bool bench = false;
  bool log = false;
  // --help or --version: printed on standard output, nothing is run.
  bool help = false;
  bool version = false;
  // The ports' devices.
  DeviceOptions devices;

  // Regression runs.
  bool framesGiven = false;  // --frames was given; otherwise --input sets the count
  bool frameHash = false;    // print the last frame's picture hash
  std::string frameHashes;   // one line per frame: frame number and hash
  std::string input;         // a recording replayed frame for frame
  std::string trace;         // one line per instruction
  RegionChoice region = RegionChoice::Auto;
  FmRate fmRate = FmRate::FULL;  // the YM2151's waveform rate (--fm-rate)
};

// Fills options from argv; on bad usage returns false with a one-line reason.
// --help or --version ends the parse there: nothing else is needed or checked.
bool parseOptions(int argc, const char* const* argv, Options& options, std::string& error);

// "J1_RIGHT" (or "J1 RIGHT") to its MachineInput index; false for an unknown name.
bool parseKeyName(const std::string& name, uint8_t& key);

// "ntsc" or "pal".
bool parseRegion(const std::string& text, RegionChoice& region);

// "full" or "half".
bool parseFmRate(const std::string& text, FmRate& rate);

// Parses NAME@A-B.
bool parsePress(const std::string& text, Press& press);

const char* usage();
// usage() and the device options' lines.
std::string fullUsage();

}  // namespace runner
