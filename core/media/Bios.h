// Bios: the console's optional boot ROM, mapped so that it ends at 0xFFFF.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Console;

class Bios {
 public:
  explicit Bios(Console& console) : console(console) {}
  Bios(const Bios&) = delete;
  Bios& operator=(const Bios&) = delete;

  bool enabled = false;  // set by start-up after a successful load

  // Reads a plain file or a zip archive's first entry; any bytes are accepted,
  // up to 65535 of them. Releases the previous image first.
  bool load(const std::string& fileName);
  // load, for the boot ROM a player may or may not have put in place: the
  // console plays without one, so its absence is logged as information, not
  // as a failure. A file that is there but cannot be read is a failure.
  bool loadOptional(const std::string& fileName);
  // Copies a boot ROM from bytes the caller keeps (any bytes, up to 65535 of
  // them; data may be nullptr when length is 0). A refused image keeps the
  // one held; a loaded one has no file name.
  bool loadData(const uint8_t* data, uint32_t length);
  bool isLoaded() const;
  // Maps the image so that it ends at 0xFFFF, when one is held and enabled is set.
  void store();
  // Frees the image; enabled and the file name stay.
  void release();

  const std::string& fileName() const;  // the last image loaded successfully; empty for bytes
  uint16_t size() const;

 private:
  Console& console;
  std::string file_name;  // the last image loaded successfully
  std::vector<uint8_t> image;
  bool loaded = false;  // an image buffer is held (it may hold 0 bytes)
};
