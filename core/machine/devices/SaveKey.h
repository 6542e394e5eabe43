// SaveKey: the 32 KB serial EEPROM of the SaveKey and the AtariVox, on a
// port's pins 3 (data, SDA) and 4 (clock, SCL), spoken to over I2C by
// bit-banging the RIOT's port A and its direction register. The program pulls
// SDA low by making its pin an output at 0 and releases it by making it an
// input; a pull-up holds both lines high when nobody drives them.
//
// One device serves every game, as the real one does: its memory is kept in
// one file in the working directory, written beside and renamed over the old
// one once a write has ended (at most once a second, and at exit), so a crash
// never leaves half a file. A missing file reads as erased (0xFF). The
// AtariVox's speech line (pin 1) is not emulated; its ready line (pin 2)
// always reads high, so speech never waits.
#pragma once
#include <cstdint>
#include <string>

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
struct PortBus;

class SaveKey {
 public:
  explicit SaveKey(Console& console) : console(console) {}
  SaveKey(const SaveKey&) = delete;
  SaveKey& operator=(const SaveKey&) = delete;

  static constexpr uint32_t SIZE = 32768;
  static constexpr uint32_t PAGE_SIZE = 64;
  static constexpr uint8_t DEVICE_ADDRESS = 0xA0;  // 1010 and the three address pins at 0
  static constexpr const char* DEFAULT_FILE = "savekey.eep";
  static constexpr uint32_t FLUSH_FRAMES = 60;  // at most one file write a second

  enum Phase : uint8_t { IDLE, DEVICE, ADDRESS_HIGH, ADDRESS_LOW, WRITING, READING };

  SaveKeyBus bus;

  // The file behind the memory (default "savekey.eep"); a new name drops the
  // memory, which the next attach reads from the new file. An empty name keeps
  // the memory without any file, erased at every attach.
  void setFile(const std::string& path);
  const std::string& file() const;

  // Reads the file into memory the first time a port gets the device.
  void attach();

  // The memory as the EEPROM holds it.
  const uint8_t* contents();

  // Writes the memory to the file when a write has changed it; false when the
  // file could not be written (the old one stays). Called at exit.
  bool flush();

  // Once a frame: flushes a finished write when a second has passed since the last flush.
  void frameEnded();

  // The device's side of its port (Devices::SAVE_KEY): pins 1-4 as it leaves
  // them, and the console's new levels on the clock and data lines.
  uint8_t pins() const;
  void linesChanged(const PortBus& port);

 private:
  // The EEPROM's memory and the file behind it.
  struct Store {
    uint8_t bytes[SIZE] = {};
    std::string path = DEFAULT_FILE;
    bool loaded = false;
    bool writable = true;  // false: the file was not ours; it is never replaced
    bool dirty = false;
    uint32_t frames_since_flush = FLUSH_FRAMES;
  };

  void load();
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
