// Ports: the console's two joystick ports and the device in each. The RIOT
// and TIA reads ask the devices for their lines through here; the player's
// side feeds each port once a frame.
//
// The device of a port is, in order: the player's choice for the game (when
// not Auto), else the cartridge's controller byte (header, corrected by the
// database), chosen again at every machine reset.
//
// A front end drives the ports like this:
//   - before a game's reset, ports.setOverride(port, choice) with the game's
//     setting (AUTO, or a Controller number; Devices::parseChoice reads the
//     names of CONTROLLER_NAMES and "Auto");
//   - every frame, before Console::runFrame, ports.setInput(port, input)
//     with that frame's PortInput: paddle positions, mouse, trak-ball and
//     driving motion (relative, used up by the frame), keypad keys, the gun's
//     aim and trigger, the pads' extra buttons. The joystick bytes of
//     MachineInput also reach every device (its directions, and the main and
//     second fire keys as its buttons);
//   - ports.device(port) names the device in use, for the menus;
//   - the SaveKey's memory is the front end's to keep (save_key.memory(),
//     changed(), attached()); SaveDeviceFiles keeps it in a file.
#pragma once
#include <cstdint>

#include "Cartridge.h"
#include "Device.h"
#include "Riot.h"

struct PortsState {
  PortState port[2];
  uint64_t frame_start = 0;   // Maria clocks from power-on to the start of this frame
  uint32_t frame_length = 1;  // Maria clocks in this frame
};

class Console;
class StateIo;

class Ports {
 public:
  explicit Ports(Console& console) : console(console) {}
  Ports(const Ports&) = delete;
  Ports& operator=(const Ports&) = delete;

  static constexpr uint8_t AUTO = 0xFF;  // the override that leaves the choice to the cartridge

  PortsState state;

  // The player's choice for a port (0 left, 1 right): AUTO or a Controller
  // number. It holds until changed and takes effect at the next reset (or at
  // once through applyChoice).
  void setOverride(int port, uint8_t choice);
  uint8_t override(int port) const;

  // A header controller byte as a device: 0 and values past the table (which
  // headerless images and old headers leave) read as the two-button joystick.
  static Controller fromHeaderByte(uint8_t value);

  // The device the cartridge asks for in a port (0 left, 1 right): its
  // controller byte, or the SaveKey on the right port when its save-device
  // byte names one.
  static Controller cartridgeDevice(const CartridgeInfo& info, int port);

  // Picks both devices from the cartridge and the overrides; motion and
  // clocked state start afresh, what the player holds stays. Every machine reset calls it.
  void applyChoice(const CartridgeInfo& info);
  Controller device(int port) const;

  // This frame's input of a port's device; it holds until the next call.
  void setInput(int port, const PortInput& input);

  // The frame loop's step at the start of every frame, from the joystick bytes.
  void beginFrame(const MachineInput& input);

  // Maria clocks since power-on, at this instant of the frame.
  uint64_t now() const;

  // The lines, as the port's device puts them now.
  uint8_t pins(int port);  // pins 1-4 left high
  uint8_t pots(int port);  // bit 0 pin 5, bit 1 pin 9 read high (before the TIA's dump)
  bool trigger(int port);  // pin 6 high

  // The console changed what it drives on the ports (SWCHA, its direction register).
  void consoleChanged();

  // Everything the device of a port sees of the console now.
  PortBus bus(int port) const;

  // Save states: each port's device, the paddles' positions, the motion and
  // the clocked pads' state (the DEVS block; a device number this program
  // does not know loads as the device the choice gives the port), and the
  // frame clock the devices' timing and the TIA's pot release count in (PCLK).
  void describe(StateIo& io);
  void describeFrameClock(StateIo& io);

 private:
  const DeviceOps& opsOf(int port) const { return Devices::of(state.port[port].device); }

  Console& console;
  uint8_t overrides[2] = {AUTO, AUTO};
};
