// Korvaxeon: the emulated Atari 7800, its modules in the order a frame meets them.
#pragma once

// Kept in that order rather than sorted.
// clang-format off
#include "Console.h"    // one console: its parts, reset and the frame loop
#include "Log.h"        // the core's reports
#include "Archive.h"    // zip access under cartridges, BIOS and states
#include "Database.h"   // known cartridges by digest
#include "Cartridge.h"  // the image, its header and bank switching
#include "Bios.h"       // the optional boot ROM
#include "Region.h"     // line windows, rates and the palette
#include "Memory.h"     // the 64 KB bus every processor access goes through
#include "CartridgeBus.h"  // the chips a cartridge adds to the bus, behind one interface
#include "Riot.h"       // input ports and interval timer, set at the start of each frame
#include "Ports.h"      // the devices in the joystick ports, asked by the port reads
#include "SaveKey.h"    // the serial EEPROM a port can hold, its memory kept by the front end
#include "HighScore.h"  // the High Score Cartridge's ROM and battery RAM
#include "Cpu.h"        // the 6502, run in two slices of every line
#include "Maria.h"      // display lists, DMA and the FrameBuffer, between the slices
#include "Tia.h"        // two sound samples at the end of every line
#include "Pokey.h"      // four more channels for cartridges that carry one
#include "Ym2151Device.h"  // the FM chip of the XM and of some cartridges (Ym2151.h)
#include "Covox.h"      // an 8-bit DAC on the cartridge bus
#include "XmControl.h"  // the XM module's switches for its chips
#include "Mixer.h"      // every chip's samples into the console's one sound at the frame's end
#include "StateIo.h"    // one description of a part's state, both directions
#include "SaveState.h"  // states tied to a cartridge's digest, in memory and in files
#include "Rewind.h"     // the states of the last frames, for playing backwards
#include "SaveDeviceFiles.h"  // the SaveKey's and High Score memories kept in files, for front ends
// clang-format on
