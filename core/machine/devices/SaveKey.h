// SaveKey: the 32 KB serial EEPROM of the SaveKey and the AtariVox, on a
// port's pins 3 (data, SDA) and 4 (clock, SCL), spoken to over I2C by
// bit-banging the RIOT's port A and its direction register. The program pulls
// SDA low by making its pin an output at 0 and releases it by making it an
// input; a pull-up holds both lines high when nobody drives them.
//
// One device serves every game, as the real one does. Its memory is a buffer
// the front end keeps wherever it keeps saves (SaveDeviceFiles does it with a
// file): the core only marks it changed when a write has ended, and the
// front end reads it, persists it and clears the mark. A new console's memory
// reads as erased (0xFF), as a fresh chip's. The AtariVox's speech line
// (pin 1) is not emulated; its ready line (pin 2) always reads high, so
// speech never waits.
#pragma once
#include <cstdint>

// The protocol side, plain data for save states.
struct SaveKeyBus {
  bool scl = true;            // the clock line as last seen
  bool sda = true;            // the data line as last seen
  uint8_t phase = 0;          // SaveKey::Phase
  uint8_t bit_count = 0;      // bits of the current byte clocked so far
  uint8_t shift = 0;          // the byte coming in or going out
  bool sending = false;       // the EEPROM is sending bytes to the program
  bool ack_slot = false;      // the ninth clock of a byte
  bool master_acked = false;  // the program acknowledged the byte sent
  bool pulling_low = false;   // the EEPROM holds SDA low
  uint16_t pointer = 0;       // the address of the next byte read or written
  uint16_t page_base = 0;     // the 64-byte page a write fills
  uint64_t page_pending = 0;  // bytes of the page written since the address
  uint8_t page[64] = {};
};

class Console;
class StateIo;
struct PortBus;

class SaveKey {
 public:
  explicit SaveKey(Console& console) : console(console) {}
  SaveKey(const SaveKey&) = delete;
  SaveKey& operator=(const SaveKey&) = delete;

  static constexpr uint32_t SIZE = 32768;
  static constexpr uint32_t PAGE_SIZE = 64;
  static constexpr uint8_t DEVICE_ADDRESS = 0xA0;  // 1010 and the three address pins at 0

  enum Phase : uint8_t { IDLE, DEVICE, ADDRESS_HIGH, ADDRESS_LOW, WRITING, READING };

  SaveKeyBus bus;

  // The EEPROM's SIZE bytes, as a write that has ended left them. The
  // pointer lasts as long as the console; a front end may fill the memory
  // from its saves (then clear the mark) before the program reads it.
  uint8_t* memory() { return store.bytes; }
  const uint8_t* memory() const { return store.bytes; }

  // Set when a finished write changes the memory; the front end clears it
  // once it has kept what it saw.
  bool changed() const { return store.changed; }
  void clearChanged() { store.changed = false; }

  // True while a transfer is under way: a front end that saves as it goes
  // waits for its end, when the program's record is whole.
  bool busy() const { return bus.phase != IDLE; }

  // Called when a port gets the device (a reset, a state load): from then
  // on the program may read the memory, so a front end that keeps it lazily
  // fills it before the next frame.
  void attach() { store.attached = true; }
  bool attached() const { return store.attached; }

  // An erased chip, not yet attached, its transfer dropped: what a front end
  // that changes where the saves live starts from.
  void erase();

  // The device's side of its port (Devices::SAVE_KEY): pins 1-4 as it leaves
  // them, and the console's new levels on the clock and data lines.
  uint8_t pins() const;
  void linesChanged(const PortBus& port);

  // Save states: the transfer in progress (the SKEY block). The memory is
  // the device's own and is not part of a state.
  void describe(StateIo& io);

 private:
  // The EEPROM's memory.
  struct Store {
    Store();
    uint8_t bytes[SIZE];
    bool changed = false;
    bool attached = false;
  };

  void commitPage();
  void start();
  void stop();
  bool receive(uint8_t byte);
  void loadByteToSend();
  void clockRose(bool sda);
  void clockFell();

  Console& console;
  Store store;
};
