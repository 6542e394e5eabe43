// XmControl: the XM expansion module's control register at 0x0470, which a
// cartridge whose header asks for the module (byte 63 bit 0) writes to
// switch the module's parts onto the bus. The register cannot be read
// (programs keep a copy in RAM); a read gives the memory array's byte.
//
// Built: bit 7 puts the YM2151 at 0x0460/0x0461, bit 4 the POKEY at 0x0450,
// bit 3 the High Score Cartridge at 0x1000 and 0x3000. While a bit is clear
// its part is off the bus (it keeps running: a note already playing goes on).
// Not built, as no description of them is good enough: the module's RAM
// (bits 5 and 6), the cartridge's own switch (bit 2), the bank bits 1-0 and
// the registers at 0x0471-0x047F, whose writes are taken and ignored. The
// register is 0 at power-on: every part off until the program switches it on.
// Without the module in the header the parts answer wherever the header puts
// them and nothing answers here.
#pragma once
#include <cstdint>

#include "CartridgeBus.h"

class Console;

class XmControl final : public CartridgeDevice {
 public:
  explicit XmControl(Console& console) : console(console) {}
  XmControl(const XmControl&) = delete;
  XmControl& operator=(const XmControl&) = delete;

  static constexpr uint16_t ADDRESS = 0x0470;
  static constexpr uint16_t LAST_REGISTER = 0x047F;
  static constexpr uint8_t YM2151 = 0x80;
  static constexpr uint8_t POKEY_AT_0450 = 0x10;
  static constexpr uint8_t HIGH_SCORE = 0x08;

  // Whether the part of the given bit answers now: always on a console
  // without the module, else while its bit is set.
  bool allows(uint8_t bit) const;
  // Whether the loaded cartridge's header asks for the module.
  bool fitted() const;
  uint8_t control() const { return value; }
  // What a cartridge that asks for the module misses here, for the result
  // line and the log.
  static constexpr const char* MISSING = "xm-ram+xm-registers";

  BusRanges ranges() const override;
  uint8_t read(uint16_t address) override { return peek(address); }
  uint8_t peek(uint16_t address) const override;
  void write(uint16_t address, uint8_t value) override;
  void endLine(uint32_t, uint32_t) override {}
  uint8_t irqLines() const override { return 0; }
  void reset() override { value = 0; }
  // The XCTL block: the register.
  void describe(StateIo& io) override;

 private:
  // Switches the parts on and off the bus as the register says.
  void apply();

  Console& console;
  uint8_t value = 0;
};
