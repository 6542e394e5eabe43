// Mixer: the console's one sound output. Every chip that sounds on the
// console's audio line (the TIA, and the POKEYs, YM2151 and COVOX DAC a
// cartridge carries) adds its frame's levels, each with its own fixed
// weight, into one stream at the console's rate: two samples a scanline, the rate Console::audioSampleRate()
// gives. A chip's share does not depend on which other chips sound, as two
// chips on one board add their outputs on the one line: a second, silent
// POKEY changes nothing, and the loudest case the console can carry still
// fits the 16 bits.
//
// The mix is in units of a sixteenth of one channel's volume step, so that a
// TIA channel and a POKEY channel at the same volume sound alike, and a chip
// with finer levels (a DAC, an FM chip) has room below a step. The chips are
// one table in Mixer.cpp: a new chip is one line there.
#pragma once
#include <cstdint>

#include "SampleBuffer.h"

class Console;

class Mixer {
 public:
  explicit Mixer(const Console& console) : console(console) {}
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Mix units of one volume step of one TIA or POKEY channel.
  static constexpr int32_t VOLUME_STEP = 16;

  // The values a frame's mix can take with the chips that sound now, from all
  // of them at their quietest to all at their loudest (silence is 0 for the
  // TIA and the POKEY, whose levels only rise from their rest).
  struct Range {
    int32_t lowest = 0;
    int32_t highest = 0;
  };
  Range range() const;

  // Writes the frame's samples, the sum of every sounding chip, into out (room
  // for SAMPLE_BUFFER_SIZE) and returns how many: the samples a frame of the
  // console's system makes.
  uint32_t mixFrame(int16_t* out) const;

  // The frame's mix for an 8-bit sink (the runner's WAV, the front end's
  // resampler): each sample less range().lowest, shifted right by
  // levelShift(), so that the loudest case of the chips sounding now reaches
  // at most 255. The TIA's and the POKEYs' levels move in whole volume steps,
  // so they lose nothing there.
  uint32_t mixFrameLevels(uint8_t* out) const;
  int levelShift() const;
  // The highest value mixFrameLevels can give now.
  int32_t loudestLevel() const;

 private:
  const Console& console;
};
