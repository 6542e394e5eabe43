// Korvaxeon: the emulated Atari 7800, its modules in the order a frame meets them.
#pragma once

#include "Archive.h"    // zip access under cartridges, BIOS and states
#include "Bios.h"       // the optional boot ROM
#include "Cartridge.h"  // the image, its header and bank switching
#include "Cpu.h"        // the 6502, run in two slices of every line
#include "Database.h"   // known cartridges by digest
#include "Log.h"        // the core's reports
#include "Machine.h"    // reset and the 262-line frame loop
#include "Maria.h"      // display lists, DMA and the FrameBuffer, between the slices
#include "Memory.h"     // the 64 KB bus every processor access goes through
#include "Pokey.h"      // four more channels for cartridges that carry one
#include "Ports.h"      // the devices in the joystick ports, asked by the port reads
#include "Region.h"     // line windows, rates and the palette
#include "Riot.h"       // input ports and interval timer, set at the start of each frame
#include "SaveKey.h"    // the serial EEPROM a port can hold, kept in one file
#include "SaveState.h"  // states tied to a cartridge's digest
#include "Tia.h"        // two sound samples at the end of every line
