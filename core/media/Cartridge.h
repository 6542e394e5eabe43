// Cartridge: the loaded image, its identity and properties, and its bank switching.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "FileIo.h"

// The cartridge's layout: one base mapper with at most one option at 0x4000.
// The numbers are stored in the database and in save states; new layouts
// only ever get new numbers.
enum CartridgeType : uint8_t {
  CART_PLAIN = 0,              // the whole image ends at 0xFFFF
  CART_BANKED = 1,             // 16 KB banks switched at 0x8000, last bank fixed high
  CART_BANKED_LARGE = 2,       // as Banked, the image's first 16 KB fixed at 0x4000
  CART_BANKED_RAM = 3,         // as Banked, with 16 KB of RAM at 0x4000
  CART_BANKED_LOW_ROM = 4,     // as Banked, the second-to-last bank fixed at 0x4000
  CART_LOW_WINDOW = 5,         // banks switched at 0x4000 by writes to 0x8000
  CART_HIGH_SELECT = 6,        // banks switched at 0xA000 by writes to 0xFF80-0xFFFF
  CART_BANKED_RAM_BANKS = 7,   // as Banked, two 16 KB RAM banks at 0x4000 chosen by bit 5 of the bank
  CART_BANKED_MIRROR_RAM = 8,  // as Banked, RAM at 0x4000 whose address line 8 is not wired
  CART_BANKED_HALT_RAM = 9,    // as Banked, RAM at 0x4000 also written through 0xC000-0xFFFF
  CART_PLAIN_RAM = 10,         // as Plain, with 16 KB of RAM at 0x4000
  CART_PLAIN_MIRROR_RAM = 11,
  CART_PLAIN_RAM_BANKS = 12,
  CART_PLAIN_HALT_RAM = 13,
  CART_TYPE_COUNT
};

// Base mappers, as the header's mapper byte numbers them.
enum CartridgeMapper : uint8_t {
  CART_MAPPER_LINEAR = 0,
  CART_MAPPER_SUPERGAME = 1,
  CART_MAPPER_ACTIVISION = 2,
  CART_MAPPER_ABSOLUTE = 3,
  CART_MAPPER_SOUPER = 4,
};

// CartridgeInfo.mapper_options: bits 2-0 what sits at 0x4000, bit 7 bank sets.
enum CartridgeOption : uint8_t {
  CART_OPTION_NONE = 0,
  CART_OPTION_RAM = 1,
  CART_OPTION_MIRROR_RAM = 2,
  CART_OPTION_HALT_RAM = 3,
  CART_OPTION_ROM = 4,
  CART_OPTION_BANK6 = 5,
  CART_OPTION_RAM_BANKS = 6,
};
constexpr uint8_t CART_OPTION_MASK = 0x07;
constexpr uint8_t CART_OPTION_BANKSETS = 0x80;  // the image is the processor's half, then Maria's

// CartridgeInfo.pokey_locations.
constexpr uint8_t CART_POKEY_AT_4000 = 0x01;  // 16 registers repeated through 0x4000-0x7FFF
constexpr uint8_t CART_POKEY_AT_0450 = 0x02;
constexpr uint8_t CART_POKEY_AT_0440 = 0x04;  // the second chip when 0x0450 holds one too
constexpr uint8_t CART_POKEY_AT_0800 = 0x08;

// CartridgeInfo.save_device.
constexpr uint8_t CART_SAVE_HIGH_SCORE = 0x01;  // the High Score Cartridge
constexpr uint8_t CART_SAVE_SAVEKEY = 0x02;     // SaveKey or AtariVox on the right port

// CartridgeInfo.interrupts: which chips drive the processor's IRQ line.
constexpr uint8_t CART_IRQ_POKEY1 = 0x01;  // the POKEY at 0x4000, 0x0450 or 0x0800
constexpr uint8_t CART_IRQ_POKEY2 = 0x02;  // the POKEY at 0x0440
constexpr uint8_t CART_IRQ_YM2151 = 0x04;

// CartridgeInfo.audio: the sound chips beside the POKEYs.
constexpr uint8_t CART_AUDIO_YM2151 = 0x08;  // at 0x0460/0x0461
constexpr uint8_t CART_AUDIO_COVOX = 0x10;   // the DAC at 0x0430
constexpr uint8_t CART_AUDIO_ADPCM = 0x20;   // named by headers, not built

// CartridgeInfo.expansion.
constexpr uint8_t CART_EXPANSION_XM = 0x01;  // the XM module, whose control register gates its parts

// Timing flags of CartridgeInfo.flags.
constexpr uint32_t CART_FLAG_CYCLE_STEALING = 0x01;  // accepted; Maria's DMA is always charged
constexpr uint32_t CART_FLAG_IGNORE_WSYNC = 0x02;    // the frame loop ignores WSYNC
constexpr uint32_t CART_FLAG_NO_DMA_CHARGE = 0x04;   // the processor keeps the time of Maria's DMA
constexpr uint32_t CART_FLAG_NO_WSYNC_WRITE = 0x80;  // writes to WSYNC do nothing

struct CartridgeInfo {
  std::string title;
  std::string digest;       // MD5 of the ROM bytes, 32 lowercase hex digits
  std::string file_name;    // empty when loaded from a buffer
  uint8_t type = 0;         // CartridgeType
  uint8_t region = 0;       // 0 NTSC, 1 PAL
  bool pokey = false;       // at least one POKEY is fitted
  uint8_t controller1 = 0;  // left port device, as the header numbers them (1 joystick, 2 light gun, ...)
  uint8_t controller2 = 0;  // right port
  uint32_t flags = 0;

  // The rest of the header.
  uint8_t header_version = 0;
  uint8_t tv_type = 0;          // bit 0 PAL, bit 1 composite, bit 2 adapts to either system
  uint8_t save_device = 0;      // CART_SAVE_* bits
  uint8_t expansion = 0;        // bit 0: needs the expansion module
  uint8_t mapper = 0;           // CartridgeMapper
  uint8_t mapper_options = 0;   // CartridgeOption in bits 2-0, CART_OPTION_BANKSETS
  uint8_t pokey_locations = 0;  // CART_POKEY_AT_* bits
  uint8_t audio = 0;            // other sound chips: bit 3 YM2151, bit 4 COVOX, bit 5 ADPCM
  uint8_t interrupts = 0;       // CART_IRQ_* bits
};

class Console;
class Log;
class StateIo;

class Cartridge {
 public:
  explicit Cartridge(Console& console) : console(console) {}
  Cartridge(const Cartridge&) = delete;
  Cartridge& operator=(const Cartridge&) = delete;

  static constexpr uint32_t HEADER_SIZE = 128;
  static constexpr uint32_t BANK_SIZE = 16384;
  // Larger images are refused; a file or zip entry may hold the header besides.
  static constexpr uint32_t MAX_IMAGE_SIZE = 8u * 1024 * 1024;

  // The zip entries a cartridge is taken from: the first file whose name
  // holds one of these ("."-separated, letter case ignored) or whose bytes
  // start with the A78 header.
  static constexpr const char* ENTRY_NAMES = "a78.bin";

  // True when data starts with the A78 header and holds more than the header.
  static bool hasHeader(const uint8_t* data, uint32_t length);
  // Reads a cartridge file whole, as every load does: a file named .zip must
  // be a zip archive, any other is read as it is or as the archive it turns
  // out to be, and an archive gives its cartridge entry. A zip's damage is
  // reported to log (nullptr: nothing is reported).
  static FileIo::ReadResult readFile(const std::string& fileName, std::vector<uint8_t>& bytes,
                                     const Log* log);
  // Why bytes read from fileName (empty for bytes from no file) cannot be a
  // cartridge image, in words for the user; nullptr when they may be one. A
  // file named .a78 carries the A78 header, and an image without a header
  // must start the processor inside the cartridge (its reset vector, in the
  // image's last bytes, at 0x4000 or above), or nothing could run.
  static const char* imageProblem(const std::string& fileName, const uint8_t* data, uint32_t length);

  // What a load asks of the bytes. Parse takes any image the header rules
  // allow, as the parts' own tests and tools load them; Playable, as the
  // console loads a game (Console::loadCartridge), first refuses what
  // imageProblem names, with its words as the refusal.
  enum class Check : uint8_t { Parse, Playable };

  CartridgeInfo info;

  // Loads a file as readFile reads it and records the file name. A failed
  // load keeps the cartridge that was held, untouched.
  bool loadFile(const std::string& fileName, Check check = Check::Parse);
  // Loads from a buffer the caller keeps; the file name becomes empty.
  bool loadData(const uint8_t* data, uint32_t length, Check check = Check::Parse);
  // Header parse, image copy and digest shared by both loads.
  bool parseImage(const uint8_t* data, uint32_t length);
  // Why the last refused load was refused, in words for the user; empty after a success.
  const std::string& refusal() const;
  bool isLoaded() const;
  // Frees the image; info is left as it is.
  void release();

  // Sets the type (as the database does) with the mapper and option it names.
  void setType(uint8_t type);
  // Why the loaded image cannot be mapped as that type (the database may
  // name any number); nullptr when it can, or when no image is loaded.
  const char* typeProblem(uint8_t type) const;
  // Sets the POKEY flag (as the database does): a cartridge said to have one
  // without a location gets it at 0x4000. A POKEY fitted to the running
  // cartridge answers on the bus at once; one taken away goes at the next reset.
  void setPokey(bool fitted);

  // Plugs the board's chips into the cartridge bus: the POKEYs, their
  // interrupt outputs wired as the header's interrupt byte says (every
  // output when it names none), the YM2151 (its interrupt wired only when
  // the header names it), COVOX and the XM's control register. answering:
  // whether they answer at their addresses yet; before the boot ROM hands
  // over the chips only run. With the XM in the header, its YM2151, its
  // POKEY at 0x0450 and the High Score Cartridge answer only while the
  // module's control register lets them.
  void plugDevices(bool answering);
  // Plugs again the parts the XM's control register switches, as it now
  // says: its write, or a state's. Nothing while the boot ROM is mapped.
  void plugSwitchedDevices();

  // Maps the image by its type (nothing when the image cannot fill the layout),
  // the board's chips, bank sets' graphics and the High Score Cartridge.
  void store();
  // Maps the image's 16 KB block `bank` into the type's window; a bank beyond
  // the image changes nothing.
  void storeBank(uint8_t bank);
  // A processor write to a read-only address that no device takes: bank
  // switching, and the writes a board's RAM wiring takes from above 0x8000.
  void write(uint16_t address, uint8_t value);

  uint8_t currentBank() const;
  // The RAM bank shown at 0x4000 (0 or 1) and the bank not shown, for banked RAM.
  uint8_t currentRamBank() const;
  uint8_t* hiddenRamBank();
  // Switches the RAM bank seen at 0x4000 (banked RAM only), moving the bytes.
  void storeRamBank(uint8_t bank);
  // Records which RAM bank the bytes at 0x4000 are, as a restored state says.
  void restoreRamBank(uint8_t bank);
  // True when the type puts RAM at 0x4000-0x7FFF.
  bool hasRamAt4000() const;

  // Save states: the bank, the RAM bank and every cartridge RAM (the CART
  // block, whose length follows the type). A loaded bank is mapped again
  // when it is not the one mapped.
  void describe(StateIo& io);

  uint32_t size() const;         // the ROM bytes, without the header
  const uint8_t* image() const;  // nullptr when no image is held

  // Short names for the result line and the log.
  std::string mapperName() const;
  std::string pokeyName() const;
  std::string saveDeviceName() const;
  // The devices the header declares that this program does not provide
  // ("adpcm"), "+"-joined; "none" when it provides them all.
  std::string missingDevices() const;

 private:
  // The image and what the bank switching keeps of it.
  struct State {
    std::vector<uint8_t> image;     // the ROM bytes, zero-padded; empty when no cartridge is held
    std::vector<uint8_t> cpu;       // bank sets: the processor's half, zero-padded
    std::vector<uint8_t> graphics;  // bank sets: Maria's half, zero-padded
    uint32_t size = 0;              // the ROM bytes proper
    uint8_t current_bank = 0;
    bool bank_shown = false;          // current_bank's bytes are in the window (store leaves it empty)
    uint8_t ram_bank = 0;             // banked RAM: the bank at 0x4000
    std::vector<uint8_t> hidden_ram;  // banked RAM: the other bank
    std::string refusal;
  };

  bool banksets() const;
  uint32_t imageSize() const;
  uint32_t fixedBlock() const;
  const uint8_t* at(uint32_t offset) const;
  void mapImage(uint16_t address, uint32_t length, uint32_t offset);
  // The fixed blocks of each base mapper; mapLayout is false for one this
  // program cannot build.
  bool mapLayout(uint8_t mapper);
  void mapLinear();
  void mapSuperGame();
  void mapAbsolute();
  void mapActivision();
  void refuseImage(const std::string& why = "");
  // Refuses with a whole sentence for the user.
  void refuse(const std::string& sentence);
  // False, refused, when check asks for a playable image and the bytes are none.
  bool passes(Check check, const std::string& fileName, const uint8_t* data, uint32_t length);

  Console& console;
  State state;
};
