#include "Cartridge.h"

#include <md5.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "Archive.h"
#include "Console.h"
#include "StateIo.h"

namespace {

const char* const SOURCE = "Cartridge";

// A file or zip entry may carry the header besides the largest image.
constexpr uint32_t MAX_FILE_SIZE = Cartridge::MAX_IMAGE_SIZE + Cartridge::HEADER_SIZE;
constexpr uint32_t BANK_SIZE = Cartridge::BANK_SIZE;

// Image sizes, in banks, or in the 4 KB units the 52 KB linear image and
// banked images are counted in.
constexpr uint32_t UNIT_SIZE = 4096;
constexpr uint32_t LINEAR_MAX_SIZE = 13 * UNIT_SIZE;  // 52 KB, from 0x3000 up
// 48 KB: from 0x4000 up. A POKEY at 0x4000 still answers over its first
// 16 KB, as the chip decodes there before the ROM does.
constexpr uint32_t LINEAR_FROM_4000_SIZE = 3 * BANK_SIZE;
constexpr uint32_t LINEAR_UNDER_RAM_SIZE = 2 * BANK_SIZE;  // 32 KB: below RAM at 0x4000
constexpr uint32_t ABSOLUTE_SIZE = 4 * BANK_SIZE;          // 64 KB
constexpr uint32_t ACTIVISION_SIZE = 8 * BANK_SIZE;        // 128 KB

constexpr uint32_t MIN_BUFFER_SIZE = ABSOLUTE_SIZE;

// Mappings read whole 16 KB banks, and the Absolute board always reads the
// first 64 KB, whatever the image's size; the copy is padded with zeros so
// that a short image maps zeros instead of reading past its end.
std::vector<uint8_t> paddedCopy(const uint8_t* bytes, uint32_t length) {
  const uint32_t blocks = (length + BANK_SIZE - 1) / BANK_SIZE;
  std::vector<uint8_t> copy(std::max(blocks * BANK_SIZE, MIN_BUFFER_SIZE), 0);
  std::copy(bytes, bytes + length, copy.begin());
  return copy;
}

// ---- Layouts: a base mapper with at most one option at 0x4000.

struct Scheme {
  uint8_t mapper;
  uint8_t option;
};

// Indexed by CartridgeType.
constexpr Scheme SCHEMES[CART_TYPE_COUNT] = {
    {CART_MAPPER_LINEAR, CART_OPTION_NONE},          {CART_MAPPER_SUPERGAME, CART_OPTION_NONE},
    {CART_MAPPER_SUPERGAME, CART_OPTION_ROM},        {CART_MAPPER_SUPERGAME, CART_OPTION_RAM},
    {CART_MAPPER_SUPERGAME, CART_OPTION_BANK6},      {CART_MAPPER_ABSOLUTE, CART_OPTION_NONE},
    {CART_MAPPER_ACTIVISION, CART_OPTION_NONE},      {CART_MAPPER_SUPERGAME, CART_OPTION_RAM_BANKS},
    {CART_MAPPER_SUPERGAME, CART_OPTION_MIRROR_RAM}, {CART_MAPPER_SUPERGAME, CART_OPTION_HALT_RAM},
    {CART_MAPPER_LINEAR, CART_OPTION_RAM},           {CART_MAPPER_LINEAR, CART_OPTION_MIRROR_RAM},
    {CART_MAPPER_LINEAR, CART_OPTION_RAM_BANKS},     {CART_MAPPER_LINEAR, CART_OPTION_HALT_RAM},
};

constexpr uint8_t NO_TYPE = 0xFF;

uint8_t typeFor(uint8_t mapper, uint8_t option) {
  for (uint8_t type = 0; type < CART_TYPE_COUNT; ++type)
    if (SCHEMES[type].mapper == mapper && SCHEMES[type].option == option) return type;
  return NO_TYPE;
}

// A type beyond the table (only the database can give one) maps and switches nothing.
const Scheme* schemeOf(uint8_t type) { return type < CART_TYPE_COUNT ? &SCHEMES[type] : nullptr; }

bool isRamOption(uint8_t option) {
  return option == CART_OPTION_RAM || option == CART_OPTION_MIRROR_RAM || option == CART_OPTION_HALT_RAM ||
         option == CART_OPTION_RAM_BANKS;
}

constexpr int NO_SWITCH = -1;

int switchSuperGame(uint16_t address, uint8_t value, uint8_t option) {
  if (address < 0x8000 || address > 0xBFFF) return NO_SWITCH;
  // With banked RAM, bit 5 of the value chooses the RAM bank instead.
  const uint8_t bank = option == CART_OPTION_RAM_BANKS ? (value & 0x1F) : value;
  // The banks count from the block after the one fixed at 0x4000.
  const uint32_t firstBank = option == CART_OPTION_ROM ? 1 : 0;
  return int(bank + firstBank);
}

int switchAbsolute(uint16_t address, uint8_t value) {
  return (address == 0x8000 && (value == 1 || value == 2)) ? value - 1 : NO_SWITCH;
}

// The bank number is in the address; the value written does not matter.
int switchActivision(uint16_t address, uint8_t) { return address >= 0xFF80 ? (address & 7) : NO_SWITCH; }

// The bank a write selects under the layout, or NO_SWITCH.
int bankFor(const Scheme& layout, uint16_t address, uint8_t value) {
  switch (layout.mapper) {
    case CART_MAPPER_SUPERGAME: return switchSuperGame(address, value, layout.option);
    case CART_MAPPER_ACTIVISION: return switchActivision(address, value);
    case CART_MAPPER_ABSOLUTE: return switchAbsolute(address, value);
    default: return NO_SWITCH;
  }
}

// The fixed blocks are mapped by Cartridge::mapLayout, the switched bank by storeBank.
struct Mapper {
  const char* name;
  uint32_t min_size;  // the smallest image the layout can be built from
  uint32_t max_size;  // the largest
  uint16_t window;    // where storeBank maps a bank; 0 for none
};

// Indexed by CartridgeMapper.
constexpr Mapper MAPPERS[] = {
    {"linear", 4, LINEAR_MAX_SIZE, 0},  // it must reach the reset and IRQ vectors
    {"supergame", 2 * BANK_SIZE, Cartridge::MAX_IMAGE_SIZE, 0x8000},
    {"activision", ACTIVISION_SIZE, Cartridge::MAX_IMAGE_SIZE, 0xA000},
    {"absolute", 1, Cartridge::MAX_IMAGE_SIZE, 0x4000},
    {"souper", 0, 0, 0},
};
constexpr uint8_t MAPPER_COUNT = sizeof MAPPERS / sizeof MAPPERS[0];

const Mapper* mapperOf(uint8_t type) {
  const Scheme* current = schemeOf(type);
  return current ? &MAPPERS[current->mapper] : nullptr;
}

// Why an image of imageBytes (one half, for bank sets) cannot fill the
// layout; nullptr when it can.
const char* layoutProblem(uint8_t type, uint32_t imageBytes) {
  if (type >= CART_TYPE_COUNT) return "names no layout this program knows";
  const Scheme& layout = SCHEMES[type];
  const Mapper& rule = MAPPERS[layout.mapper];
  if (imageBytes < rule.min_size)
    return layout.mapper == CART_MAPPER_LINEAR ? "is too small to reach the processor's vectors at 0xFFFC"
                                               : "is too small for its bank switching";
  if (imageBytes > rule.max_size) return "is too large for its bank switching";
  if (layout.mapper == CART_MAPPER_LINEAR && isRamOption(layout.option) && imageBytes > LINEAR_UNDER_RAM_SIZE)
    return "is too large to leave 0x4000 free for its RAM";
  if (layout.mapper == CART_MAPPER_SUPERGAME) {
    const uint32_t blocks = (imageBytes + BANK_SIZE - 1) / BANK_SIZE;
    if (layout.option == CART_OPTION_ROM && blocks < 3) return "is too small for its bank switching";
  }
  return nullptr;
}

// ---- Header

constexpr uint32_t VERSION_OFFSET = 0;
constexpr uint32_t TITLE_OFFSET = 17;
constexpr uint32_t TITLE_LENGTH = 32;
constexpr uint32_t SIZE_OFFSET = 49;
constexpr uint32_t TYPE_HIGH_OFFSET = 53;
constexpr uint32_t TYPE_LOW_OFFSET = 54;
constexpr uint32_t CONTROLLER1_OFFSET = 55;
constexpr uint32_t CONTROLLER2_OFFSET = 56;
constexpr uint32_t TV_OFFSET = 57;
constexpr uint32_t SAVE_DEVICE_OFFSET = 58;
constexpr uint32_t IRQ_SOURCES_OFFSET = 62;
constexpr uint32_t EXPANSION_OFFSET = 63;
constexpr uint32_t MAPPER_OFFSET = 64;
constexpr uint32_t MAPPER_OPTIONS_OFFSET = 65;
constexpr uint32_t AUDIO_OFFSET = 67;
constexpr uint32_t INTERRUPT_OFFSET = 69;

constexpr uint8_t LAST_CONTROLLER = 12;  // higher numbers are read as a joystick

const char A78_MAGIC[] = "ATARI7800";  // the header's bytes 1 to 9
constexpr uint32_t A78_MAGIC_OFFSET = 1;

// The lowest address the cartridge's ROM answers at: a reset vector below it
// would start the processor in the console's own RAM and registers.
constexpr uint16_t CARTRIDGE_SPACE = 0x4000;
constexpr uint32_t RESET_VECTOR_FROM_END = 4;  // the vector's low byte, then its high byte

const char NO_HEADER[] = "It is not a cartridge image: it has no A78 header.";
const char STARTS_OUTSIDE[] = "It is not a cartridge image: it would start outside the cartridge.";

bool hasExtension(const std::string& path, const char* extension) {
  const size_t length = std::strlen(extension);
  if (path.size() < length) return false;
  for (size_t i = 0; i < length; ++i)
    if (std::tolower(static_cast<unsigned char>(path[path.size() - length + i])) !=
        std::tolower(static_cast<unsigned char>(extension[i])))
      return false;
  return true;
}

uint32_t readBigEndian32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

bool isPowerOfTwo(uint32_t n) { return n && !(n & (n - 1)); }
int bitCount(uint32_t bits) {
  int count = 0;
  for (; bits; bits &= bits - 1) ++count;
  return count;
}

// What the header asks for, before it is checked against the image.
struct Request {
  uint8_t mapper = CART_MAPPER_LINEAR;
  uint8_t option = CART_OPTION_NONE;
  bool banksets = false;
  uint8_t pokeys = 0;
  uint8_t audio = 0;
  uint8_t interrupts = 0;
  const char* problem = nullptr;  // set when the header's own fields contradict each other
};

// The cart-type word's option bits and what each puts at 0x4000.
struct OptionBit {
  uint16_t bit;
  uint8_t option;
};
constexpr OptionBit WORD_OPTIONS[] = {
    {0x0004, CART_OPTION_RAM},       {0x0008, CART_OPTION_ROM},        {0x0010, CART_OPTION_BANK6},
    {0x0020, CART_OPTION_RAM_BANKS}, {0x0080, CART_OPTION_MIRROR_RAM}, {0x4000, CART_OPTION_HALT_RAM},
};

struct PokeyBit {
  uint16_t bit;
  uint8_t location;
};
constexpr PokeyBit WORD_POKEYS[] = {
    {0x0001, CART_POKEY_AT_4000},
    {0x0040, CART_POKEY_AT_0450},
    {0x0400, CART_POKEY_AT_0440},
    {0x8000, CART_POKEY_AT_0800},
};

// Bits 8 and 9 name Activision and Absolute; older files read the high byte
// as a value with the two the other way round. The boards exist only at one
// size each (Absolute 64 KB, Activision 128 KB), which settles most files;
// otherwise the header's version decides.
uint8_t activisionOrAbsolute(uint8_t high, uint8_t version, uint32_t imageBytes) {
  if (imageBytes == ABSOLUTE_SIZE) return CART_MAPPER_ABSOLUTE;
  if (imageBytes == ACTIVISION_SIZE) return CART_MAPPER_ACTIVISION;
  const bool bit8 = high & 0x01;
  if (version >= 3) return bit8 ? CART_MAPPER_ACTIVISION : CART_MAPPER_ABSOLUTE;
  return bit8 ? CART_MAPPER_ABSOLUTE : CART_MAPPER_ACTIVISION;
}

Request fromTypeWord(const uint8_t* header, uint32_t imageBytes) {
  Request request;
  const uint8_t version = header[VERSION_OFFSET];
  const uint16_t word = uint16_t(header[TYPE_HIGH_OFFSET] << 8 | header[TYPE_LOW_OFFSET]);
  if (word == 0xFFFF) {
    request.problem = "has no cartridge type";
    return request;
  }
  const int mappers = bitCount(word & 0x1302u);
  if (mappers > 1) {
    request.problem = "asks for two bank-switching schemes";
    return request;
  }
  if (word & 0x0002) request.mapper = CART_MAPPER_SUPERGAME;
  if (word & 0x0300) request.mapper = activisionOrAbsolute(header[TYPE_HIGH_OFFSET], version, imageBytes);
  if (word & 0x1000) request.mapper = CART_MAPPER_SOUPER;
  int options = 0;
  for (const OptionBit& o : WORD_OPTIONS)
    if (word & o.bit) {
      request.option = o.option;
      ++options;
    }
  if (options > 1) {
    request.problem = "asks for two things at 0x4000";
    return request;
  }
  for (const PokeyBit& p : WORD_POKEYS)
    if (word & p.bit) request.pokeys |= p.location;
  request.banksets = word & 0x2000;
  if (word & 0x0800) request.audio |= 0x08;  // YM2151
  // Byte 62: 0 POKEY at 0x4000, 1 at 0x0450, 2 at 0x0440, 3 YM2151, 4 POKEY at 0x0800.
  const uint8_t sources = header[IRQ_SOURCES_OFFSET];
  const bool dual = (request.pokeys & CART_POKEY_AT_0450) && (request.pokeys & CART_POKEY_AT_0440);
  if (sources & 0x13) request.interrupts |= CART_IRQ_POKEY1;
  if (sources & 0x04) request.interrupts |= dual ? CART_IRQ_POKEY2 : CART_IRQ_POKEY1;
  if (sources & 0x08) request.interrupts |= CART_IRQ_YM2151;
  // An old header whose POKEY bit sits beside RAM at 0x4000 plays the RAM.
  if (version < 3 && request.option != CART_OPTION_NONE) request.pokeys &= uint8_t(~CART_POKEY_AT_4000);
  return request;
}

// The mapper, options, audio and interrupt bytes of version 4 and later.
constexpr uint8_t AUDIO_POKEYS[8] = {0,
                                     CART_POKEY_AT_0440,
                                     CART_POKEY_AT_0450,
                                     CART_POKEY_AT_0440 | CART_POKEY_AT_0450,
                                     CART_POKEY_AT_0800,
                                     CART_POKEY_AT_4000,
                                     0xFF,
                                     0xFF};

Request fromMapperBytes(const uint8_t* header) {
  Request request;
  request.mapper = header[MAPPER_OFFSET];
  request.option = header[MAPPER_OPTIONS_OFFSET] & CART_OPTION_MASK;
  request.banksets = header[MAPPER_OPTIONS_OFFSET] & CART_OPTION_BANKSETS;
  const uint8_t audio = header[AUDIO_OFFSET];
  request.pokeys = AUDIO_POKEYS[audio & 7];
  request.audio = audio & 0x38;
  request.interrupts = header[INTERRUPT_OFFSET] & 0x07;
  if (request.mapper >= MAPPER_COUNT) request.problem = "names an unknown bank-switching scheme";
  if (request.option == 7) request.problem = "names an unknown option at 0x4000";
  if (request.pokeys == 0xFF) request.problem = "names an unknown POKEY location";
  return request;
}

// Version 4 fields are used unless they are assembler fill (0xFF), or all
// zero beside a real version-3 word (a file re-stamped without them).
bool usesMapperBytes(const uint8_t* header) {
  if (header[VERSION_OFFSET] < 4 || header[MAPPER_OFFSET] == 0xFF) return false;
  bool allZero = true;
  for (uint32_t i = MAPPER_OFFSET; i <= INTERRUPT_OFFSET; ++i) allZero = allZero && header[i] == 0;
  const uint16_t word = uint16_t(header[TYPE_HIGH_OFFSET] << 8 | header[TYPE_LOW_OFFSET]);
  return !(allZero && word != 0 && word != 0xFFFF);
}

// Turns what the header asks for into one of the known layouts, reading it
// the way the files in circulation mean it; nullptr, or why it cannot be built.
const char* settleLayout(Request& request, uint32_t imageBytes, uint8_t& type) {
  if (request.problem) return request.problem;
  if (request.mapper == CART_MAPPER_SOUPER)
    return "uses Souper bank switching, which this program does not support";
  if ((request.mapper == CART_MAPPER_ACTIVISION || request.mapper == CART_MAPPER_ABSOLUTE) &&
      (request.option != CART_OPTION_NONE || request.banksets))
    return "puts an option on a board that has none";
  // ROM at 0x4000 on a linear board of 48 or 52 KB is where the image
  // already reaches: the plain linear layout.
  if (request.mapper == CART_MAPPER_LINEAR && request.option == CART_OPTION_ROM &&
      imageBytes >= LINEAR_FROM_4000_SIZE && imageBytes <= LINEAR_MAX_SIZE)
    request.option = CART_OPTION_NONE;
  // A linear image that cannot be linear is banked: bigger than 52 KB, or
  // with an option that only banking gives, or with RAM where its ROM is.
  if (request.mapper == CART_MAPPER_LINEAR &&
      (imageBytes > LINEAR_MAX_SIZE || request.option == CART_OPTION_ROM ||
       request.option == CART_OPTION_BANK6 ||
       (isRamOption(request.option) && imageBytes > LINEAR_UNDER_RAM_SIZE)))
    request.mapper = CART_MAPPER_SUPERGAME;
  if (request.mapper == CART_MAPPER_SUPERGAME) {
    const uint32_t blocks = (imageBytes + BANK_SIZE - 1) / BANK_SIZE;
    // 144, 272 and 528 KB: a fixed 16 KB ahead of a power-of-two set of banks.
    const bool extraBlock = blocks >= 9 && isPowerOfTwo(blocks - 1);
    if (request.option == CART_OPTION_NONE && extraBlock) request.option = CART_OPTION_ROM;
    // Older files mark bank 6 at 0x4000 with the ROM bit; with no extra block
    // there is nothing else it could mean.
    if (request.option == CART_OPTION_ROM && isPowerOfTwo(blocks)) request.option = CART_OPTION_BANK6;
  }
  if ((request.pokeys & CART_POKEY_AT_4000) &&
      (request.option != CART_OPTION_NONE || request.mapper == CART_MAPPER_ACTIVISION ||
       request.mapper == CART_MAPPER_ABSOLUTE ||
       (request.mapper == CART_MAPPER_LINEAR && imageBytes > LINEAR_FROM_4000_SIZE)))
    return "puts a POKEY at 0x4000 where it also puts memory";
  // One POKEY anywhere, or the pair at 0x0440 and 0x0450.
  if (bitCount(request.pokeys) > 1 && request.pokeys != (CART_POKEY_AT_0440 | CART_POKEY_AT_0450))
    return "asks for POKEYs in more places than a cartridge has";
  type = typeFor(request.mapper, request.option);
  if (type == NO_TYPE) return "asks for a bank-switching layout that cannot be built";
  return layoutProblem(type, imageBytes);
}

// A headerless image: 8 to 52 KB linear, 64 KB to 512 KB SuperGame, and
// 144, 272 and 528 KB SuperGame with its first 16 KB fixed at 0x4000. RAM,
// POKEYs and the other boards cannot be told from a size.
uint8_t typeFromSize(uint32_t imageBytes) {
  Request request;
  uint8_t type = CART_PLAIN;
  return settleLayout(request, imageBytes, type) ? uint8_t(CART_PLAIN) : type;
}

std::string md5Hex(const uint8_t* bytes, uint32_t length) {
  MD5_CTX context;
  MD5Init(&context);
  MD5Update(&context, bytes, length);
  uint8_t digest[MD5_DIGEST_LENGTH];
  MD5Final(digest, &context);
  static const char HEX[] = "0123456789abcdef";
  std::string text;
  for (uint8_t byte : digest) {
    text += HEX[byte >> 4];
    text += HEX[byte & 15];
  }
  return text;
}

// Reads the header into parsed; false, with the reason, when it cannot be built.
bool parseHeader(const uint8_t* header, uint32_t romSize, CartridgeInfo& parsed, std::string& why) {
  const uint8_t version = header[VERSION_OFFSET];
  const bool mapperBytes = usesMapperBytes(header);
  const bool banksetBit = mapperBytes ? header[MAPPER_OPTIONS_OFFSET] & CART_OPTION_BANKSETS
                                      : (header[TYPE_HIGH_OFFSET] & 0x20) != 0;
  // Bank sets hold two images of the one layout; the layout is judged by one.
  const uint32_t imageBytes = banksetBit ? romSize / 2 : romSize;
  Request request = mapperBytes ? fromMapperBytes(header) : fromTypeWord(header, imageBytes);
  uint8_t type = CART_PLAIN;
  const char* problem = settleLayout(request, imageBytes, type);
  // The Absolute board's fixed 32 KB comes from the image's second half.
  if (!problem && request.mapper == CART_MAPPER_ABSOLUTE && imageBytes < ABSOLUTE_SIZE)
    problem = "is too small for its bank switching";
  const bool banked = request.mapper != CART_MAPPER_LINEAR;
  if (!problem && banked && romSize % UNIT_SIZE != 0) problem = "is not a whole number of 4 KB units";
  if (!problem && request.banksets && (romSize % 2 != 0 || request.mapper > CART_MAPPER_SUPERGAME))
    problem = "cannot be split into bank sets";
  if (problem) {
    why = problem;
    return false;
  }
  parsed.header_version = version;
  parsed.type = type;
  parsed.mapper = request.mapper;
  parsed.mapper_options = uint8_t(request.option | (request.banksets ? CART_OPTION_BANKSETS : 0));
  parsed.pokey_locations = request.pokeys;
  parsed.pokey = request.pokeys != 0;
  parsed.audio = request.audio;
  parsed.interrupts = request.interrupts;
  const uint8_t left = header[CONTROLLER1_OFFSET];
  const uint8_t right = header[CONTROLLER2_OFFSET];
  parsed.controller1 = left > LAST_CONTROLLER ? 1 : left;
  parsed.controller2 = right > LAST_CONTROLLER ? 1 : right;
  // Before version 3 the TV byte held only NTSC or PAL.
  parsed.tv_type = version < 3 ? header[TV_OFFSET] & 1 : header[TV_OFFSET] & 0x07;
  parsed.region = parsed.tv_type & 1;
  parsed.save_device = header[SAVE_DEVICE_OFFSET] & 0x03;
  parsed.expansion = header[EXPANSION_OFFSET] & 0x01;
  parsed.flags = 0;
  return true;
}

// A file, or a zip archive's entry, is read whole before any of it is parsed.
const Archive::FailureReports READ_REPORTS = {SOURCE, "Failed to open the cartridge file ",
                                              "Cartridge data is invalid.",
                                              "Failed to read the cartridge data."};

}  // namespace

bool Cartridge::banksets() const {
  return (info.mapper_options & CART_OPTION_BANKSETS) && !state.graphics.empty();
}
// The size of one image: the processor's half of a bank-set image.
uint32_t Cartridge::imageSize() const { return banksets() ? state.size / 2 : state.size; }
// The bank fixed at 0xC000: the last whole one, so that a short tail of
// padding never takes the vectors' place.
uint32_t Cartridge::fixedBlock() const { return imageSize() / BANK_SIZE - 1; }

// The processor's image: the whole image, or the first half of bank sets.
const uint8_t* Cartridge::at(uint32_t offset) const {
  return (state.cpu.empty() ? state.image.data() : state.cpu.data()) + offset;
}

// Maps length bytes of the image from offset at address, and Maria's half
// the same way when the cartridge has bank sets.
void Cartridge::mapImage(uint16_t address, uint32_t length, uint32_t offset) {
  console.memory.mapRom(address, uint16_t(length), at(offset));
  if (banksets()) console.memory.mapGraphics(address, uint16_t(length), state.graphics.data() + offset);
}

bool Cartridge::mapLayout(uint8_t mapper) {
  switch (mapper) {
    case CART_MAPPER_LINEAR: mapLinear(); return true;
    case CART_MAPPER_SUPERGAME: mapSuperGame(); return true;
    case CART_MAPPER_ACTIVISION: mapActivision(); return true;
    case CART_MAPPER_ABSOLUTE: mapAbsolute(); return true;
    default: return false;
  }
}

void Cartridge::mapLinear() {
  // The image ends at 0xFFFF; a 52 KB image starts at 0x3000.
  const uint32_t length = imageSize();
  mapImage(uint16_t(Memory::ADDRESS_SPACE_SIZE - length), length, 0);
  // The bus maps whole 4-byte units from the image's start: the last few
  // bytes of a size that is no multiple of 4 (the vectors among them) are
  // mapped again as the top unit.
  if (length % 4 != 0) mapImage(0xFFFC, 4, length - 4);
}

void Cartridge::mapSuperGame() {
  const uint32_t fixed = fixedBlock();
  mapImage(0xC000, BANK_SIZE, fixed * BANK_SIZE);
  const uint8_t option = schemeOf(info.type)->option;
  if (option == CART_OPTION_ROM) mapImage(0x4000, BANK_SIZE, 0);
  if (option == CART_OPTION_BANK6) mapImage(0x4000, BANK_SIZE, (fixed - 1) * BANK_SIZE);
}

void Cartridge::mapAbsolute() {
  mapImage(0x4000, BANK_SIZE, 0);
  mapImage(0x8000, 2 * BANK_SIZE, 2 * BANK_SIZE);
}

void Cartridge::mapActivision() {
  // The board's ROM in 8 KB pieces, the last four of its sixteen fixed.
  constexpr uint16_t PIECE = BANK_SIZE / 2;
  mapImage(0xA000, BANK_SIZE, 0);
  mapImage(0x4000, PIECE, 13 * PIECE);
  mapImage(0x6000, PIECE, 12 * PIECE);
  mapImage(0x8000, PIECE, 15 * PIECE);
  mapImage(0xE000, PIECE, 14 * PIECE);
}

void Cartridge::refuseImage(const std::string& why) {
  refuse(why.empty() ? "" : "The cartridge " + why + ".");
}

void Cartridge::refuse(const std::string& sentence) {
  state.refusal = sentence;
  console.log.error("Cartridge data is invalid.", SOURCE);
  if (!sentence.empty()) console.log.info(state.refusal);
}

bool Cartridge::hasHeader(const uint8_t* data, uint32_t length) {
  return data && length > HEADER_SIZE &&
         std::memcmp(data + A78_MAGIC_OFFSET, A78_MAGIC, sizeof A78_MAGIC - 1) == 0;
}

FileIo::ReadResult Cartridge::readFile(const std::string& fileName, std::vector<uint8_t>& bytes,
                                       const Log* log) {
  // An entry is taken by its name, or for the header one look at its first
  // bytes finds (a header and one byte of ROM at least).
  const Archive::EntryChoice choice{ENTRY_NAMES, HEADER_SIZE + 1, &Cartridge::hasHeader};
  if (hasExtension(fileName, ".zip")) return Archive::readEntry(fileName, MAX_FILE_SIZE, bytes, choice, log);
  return Archive::readFileOrEntry(fileName, MAX_FILE_SIZE, bytes, choice, log);
}

const char* Cartridge::imageProblem(const std::string& fileName, const uint8_t* data, uint32_t length) {
  if (hasHeader(data, length)) return nullptr;
  if (hasExtension(fileName, ".a78")) return NO_HEADER;
  if (!data || length < RESET_VECTOR_FROM_END) return STARTS_OUTSIDE;
  const uint8_t* vector = data + length - RESET_VECTOR_FROM_END;
  if (uint16_t(vector[0] | vector[1] << 8) < CARTRIDGE_SPACE) return STARTS_OUTSIDE;
  return nullptr;
}

bool Cartridge::parseImage(const uint8_t* data, uint32_t length) {
  if (!data || length <= HEADER_SIZE) {
    refuseImage();
    return false;
  }
  // Everything is decided on a copy: a refused image leaves the running
  // cartridge and its properties exactly as they were.
  CartridgeInfo parsed = info;
  const uint8_t* rom = data;
  uint32_t romSize = length;
  if (hasHeader(data, length)) {
    const char* title = reinterpret_cast<const char*>(data + TITLE_OFFSET);
    parsed.title.assign(title, strnlen(title, TITLE_LENGTH));
    // Headers pad their title field with spaces as often as with NULs.
    parsed.title.erase(parsed.title.find_last_not_of(' ') + 1);
    romSize = readBigEndian32(data + SIZE_OFFSET);
    // The header's size is not trusted past the bytes that follow it.
    // A header that promises nothing, or more than follows, describes no cartridge.
    if (romSize == 0 || romSize > length - HEADER_SIZE) {
      refuseImage("header gives a size that the file does not hold");
      return false;
    }
    std::string why;
    if (!parseHeader(data, romSize, parsed, why)) {
      refuseImage(why);
      return false;
    }
    rom = data + HEADER_SIZE;
  } else {
    // A headerless image owes nothing to the cartridge before it; its size
    // tells its bank switching as far as a size can, the database the rest.
    std::string fileName = parsed.file_name;
    parsed = CartridgeInfo{};
    parsed.file_name = fileName;
    parsed.type = typeFromSize(length);
  }
  if (romSize > MAX_IMAGE_SIZE) {
    refuseImage("is larger than any cartridge");
    return false;
  }

  // The identity covers the ROM bytes only, so headered and headerless forms
  // of one ROM find the same database record and save states.
  parsed.digest = md5Hex(rom, romSize);
  std::vector<uint8_t> image = paddedCopy(rom, romSize);
  std::vector<uint8_t> cpu, graphics;
  if (parsed.mapper_options & CART_OPTION_BANKSETS) {
    cpu = paddedCopy(rom, romSize / 2);
    graphics = paddedCopy(rom + romSize / 2, romSize / 2);
  }

  // The High Score Cartridge leaves with the game, its battery RAM kept for the next.
  console.high_score.release();
  state.image.swap(image);
  state.cpu.swap(cpu);
  state.graphics.swap(graphics);
  state.size = romSize;
  state.refusal.clear();
  info = parsed;
  // The game may still run without it, its sound incomplete.
  if (missingDevices() != "none")
    console.log.info("The cartridge asks for " + missingDevices() +
                     ", which this program does not provide: it runs without it.");
  return true;
}

bool Cartridge::passes(Check check, const std::string& fileName, const uint8_t* data, uint32_t length) {
  const char* problem = check == Check::Playable ? imageProblem(fileName, data, length) : nullptr;
  if (problem) refuse(problem);
  return !problem;
}

bool Cartridge::loadData(const uint8_t* data, uint32_t length, Check check) {
  if (!passes(check, std::string(), data, length) || !parseImage(data, length)) return false;
  info.file_name.clear();
  return true;
}

bool Cartridge::loadFile(const std::string& fileName, Check check) {
  state.refusal.clear();  // a file that cannot be read has no header to refuse
  if (fileName.empty()) {
    console.log.error("Cartridge filename is invalid.", SOURCE);
    return false;
  }
  console.log.info("Opening cartridge file " + fileName + ".");

  std::vector<uint8_t> buffer;
  if (!Archive::reportRead(readFile(fileName, buffer, &console.log), fileName, READ_REPORTS, &console.log))
    return false;

  const uint32_t length = uint32_t(buffer.size());
  if (!passes(check, fileName, buffer.data(), length) || !parseImage(buffer.data(), length)) {
    console.log.error("Failed to load the cartridge data into memory.", SOURCE);
    return false;
  }
  info.file_name = fileName;
  return true;
}

bool Cartridge::isLoaded() const { return !state.image.empty(); }

const std::string& Cartridge::refusal() const { return state.refusal; }

void Cartridge::release() {
  std::vector<uint8_t>().swap(state.image);
  std::vector<uint8_t>().swap(state.cpu);
  std::vector<uint8_t>().swap(state.graphics);
  std::vector<uint8_t>().swap(state.hidden_ram);
  state.size = 0;
  console.high_score.release();
}

void Cartridge::setType(uint8_t type) {
  info.type = type;
  if (type >= CART_TYPE_COUNT) return;
  info.mapper = SCHEMES[type].mapper;
  info.mapper_options = uint8_t((info.mapper_options & CART_OPTION_BANKSETS) | SCHEMES[type].option);
}

void Cartridge::setPokey(bool fitted) {
  if (!fitted)
    info.pokey_locations = 0;
  else if (!info.pokey_locations)
    info.pokey_locations = CART_POKEY_AT_4000;
  info.pokey = fitted;
  if (fitted && isLoaded()) plugDevices(true);
}

void Cartridge::plugDevices(bool answering) {
  const XmControl& xm = console.xm;
  if (info.pokey) {
    if (answering) console.pokey.setLocations(info.pokey_locations);
    // A header that names interrupt sources wires only those chips' outputs
    // (CART_IRQ_POKEY1 and 2 are the POKEY device's output bits); one that
    // names none, as most files do, gets every chip's output wired.
    const uint8_t named = info.interrupts & (CART_IRQ_POKEY1 | CART_IRQ_POKEY2);
    const uint8_t wired = info.interrupts ? named : uint8_t(CART_IRQ_POKEY1 | CART_IRQ_POKEY2);
    // The XM's POKEY is the one at 0x0450 (with a second at 0x0440 beside
    // it, the pair is switched together).
    const bool switched = (info.pokey_locations & CART_POKEY_AT_0450) && !xm.allows(XmControl::POKEY_AT_0450);
    console.memory.plugDevice(console.pokey, wired, answering && !switched);
    if (answering && switched) console.memory.leaveUnanswered(console.pokey.ranges());
  }
  if (info.audio & CART_AUDIO_YM2151) {
    // The chip's timer output is bit 0 of the device, wired only when named.
    const uint8_t wired = (info.interrupts & CART_IRQ_YM2151) ? 1 : 0;
    const bool on = xm.allows(XmControl::YM2151);
    console.memory.plugDevice(console.ym2151, wired, answering && on);
    if (answering && !on) console.memory.leaveUnanswered(console.ym2151.ranges());
  }
  if (info.audio & CART_AUDIO_COVOX) console.memory.plugDevice(console.covox, 0, answering);
  if (xm.fitted()) console.memory.plugDevice(console.xm, 0, answering);
}

void Cartridge::plugSwitchedDevices() {
  if (!isLoaded() || console.state.bios_mapped) return;
  plugDevices(true);
  if (console.memory.cartridgeBus().plugged(console.high_score)) console.high_score.map();
}

const char* Cartridge::typeProblem(uint8_t type) const {
  return isLoaded() ? layoutProblem(type, imageSize()) : nullptr;
}

bool Cartridge::hasRamAt4000() const {
  const Scheme* current = schemeOf(info.type);
  return current && isRamOption(current->option);
}

void Cartridge::store() {
  const Scheme* layout = schemeOf(info.type);
  if (!isLoaded() || !layout || layoutProblem(info.type, imageSize()) || !mapLayout(layout->mapper)) return;
  state.bank_shown = false;
  if (hasRamAt4000()) console.memory.clearRam(0x4000, BANK_SIZE);
  if (layout->option == CART_OPTION_MIRROR_RAM) console.memory.mirrorRamAt4000();
  if (layout->option == CART_OPTION_RAM_BANKS) {
    state.hidden_ram.assign(BANK_SIZE, 0);
    state.ram_bank = 0;
  }
  plugDevices(true);
  // The High Score Cartridge's ROM window is where a 52 KB image starts.
  const bool romAt3000 = layout->mapper == CART_MAPPER_LINEAR && imageSize() > 3 * BANK_SIZE;
  if ((info.save_device & CART_SAVE_HIGH_SCORE) && !romAt3000) console.high_score.map();
}

void Cartridge::storeBank(uint8_t bank) {
  const Mapper* rule = mapperOf(info.type);
  if (!rule || rule->window == 0 || uint32_t(bank) * BANK_SIZE >= imageSize()) return;
  mapImage(rule->window, BANK_SIZE, uint32_t(bank) * BANK_SIZE);
  state.current_bank = bank;
  state.bank_shown = true;
}

void Cartridge::storeRamBank(uint8_t bank) {
  bank &= 1;
  const Scheme* current = schemeOf(info.type);
  if (!current || current->option != CART_OPTION_RAM_BANKS || state.hidden_ram.size() != BANK_SIZE ||
      bank == state.ram_bank)
    return;
  // The bank leaving 0x4000 takes its bytes with it.
  std::swap_ranges(state.hidden_ram.begin(), state.hidden_ram.end(), console.memory.base() + 0x4000);
  state.ram_bank = bank;
}

void Cartridge::restoreRamBank(uint8_t bank) { state.ram_bank = bank & 1; }

void Cartridge::write(uint16_t address, uint8_t value) {
  const Scheme* layout = schemeOf(info.type);
  if (layout) {
    int bank = bankFor(*layout, address, value);
    if (bank != NO_SWITCH) storeBank(uint8_t(bank));
  }
  const uint8_t option = layout ? layout->option : uint8_t(CART_OPTION_NONE);
  // Banked RAM takes its bank from bit 5 of every bank write.
  if (option == CART_OPTION_RAM_BANKS && address >= 0x8000 && address <= 0xBFFF) storeRamBank(value >> 5);
  // Halt-banked RAM is also written through the addresses 0x8000 above it.
  if (option == CART_OPTION_HALT_RAM && address >= 0xC000) console.memory.base()[address - 0x8000] = value;
}

uint8_t Cartridge::currentBank() const { return state.current_bank; }
uint8_t Cartridge::currentRamBank() const { return state.ram_bank; }
uint8_t* Cartridge::hiddenRamBank() {
  return state.hidden_ram.size() == BANK_SIZE ? state.hidden_ram.data() : nullptr;
}
uint32_t Cartridge::size() const { return state.size; }
const uint8_t* Cartridge::image() const { return isLoaded() ? state.image.data() : nullptr; }

std::string Cartridge::mapperName() const {
  const Scheme* current = schemeOf(info.type);
  if (!current) return "unknown";
  static const char* const OPTION_NAMES[] = {"",     "+ram",   "+mirror-ram", "+halt-ram",
                                             "+rom", "+bank6", "+ram-banks"};
  std::string name = std::string(MAPPERS[current->mapper].name) + OPTION_NAMES[current->option];
  if (banksets()) name += "+banksets";
  return name;
}

std::string Cartridge::pokeyName() const {
  static const std::pair<uint8_t, const char*> LOCATIONS[] = {{CART_POKEY_AT_4000, "4000"},
                                                              {CART_POKEY_AT_0450, "0450"},
                                                              {CART_POKEY_AT_0440, "0440"},
                                                              {CART_POKEY_AT_0800, "0800"}};
  std::string name;
  for (const auto& [bit, text] : LOCATIONS)
    if (info.pokey_locations & bit) name += (name.empty() ? "" : "+") + std::string(text);
  return name.empty() ? "none" : name;
}

std::string Cartridge::missingDevices() const {
  std::string names = (info.audio & CART_AUDIO_ADPCM) ? "adpcm" : "";
  // The XM's control register, its YM2151, POKEY and High Score switches are
  // built; its RAM and its other registers are not.
  if (info.expansion & CART_EXPANSION_XM) names += std::string(names.empty() ? "" : "+") + XmControl::MISSING;
  return names.empty() ? "none" : names;
}

std::string Cartridge::saveDeviceName() const {
  switch (info.save_device & 3) {
    case CART_SAVE_HIGH_SCORE: return "hsc";
    case CART_SAVE_SAVEKEY: return "savekey";
    case CART_SAVE_HIGH_SCORE | CART_SAVE_SAVEKEY: return "hsc+savekey";
    default: return "none";
  }
}

// 2 bytes, then 16 KB for the RAM at 0x4000 and 16 KB for the RAM bank not
// shown, when the type has them.
void Cartridge::describe(StateIo& io) {
  uint8_t bank = state.current_bank;
  io.u8(bank);
  uint8_t ramBank = state.ram_bank;
  io.u8(ramBank, 1);
  if (hasRamAt4000()) io.bytes(console.memory.base() + 0x4000, BANK_SIZE);
  // The layout follows the type alone: before the first mapping (a boot ROM
  // still running) the bank not shown is all zeros, as the mapping makes it.
  const Scheme* layout = schemeOf(info.type);
  uint8_t* hidden = layout && layout->option == CART_OPTION_RAM_BANKS ? hiddenRamBank() : nullptr;
  if (hidden)
    io.bytes(hidden, BANK_SIZE);
  else if (layout && layout->option == CART_OPTION_RAM_BANKS)
    io.spare(BANK_SIZE);
  if (!io.loading()) return;
  if (hidden) restoreRamBank(ramBank);
  const Mapper* rule = mapperOf(info.type);
  if (!rule || rule->window == 0) return;  // nothing switches: the byte is kept for the layout
  io.require(uint32_t(bank) * BANK_SIZE < imageSize());
  if (io.ok() && (bank != state.current_bank || !state.bank_shown)) storeBank(bank);
}
