#include "GameFile.h"

#include "Cartridge.h"
#include "FileIo.h"
#include "Session.h"

namespace {

const char* read_failure(FileIo::ReadResult result) {
  switch (result) {
    case FileIo::ReadResult::Missing: return "There is no such file.";
    case FileIo::ReadResult::CannotOpen: return "The file may not be read.";
    case FileIo::ReadResult::NotRegular: return "It is not a regular file.";
    case FileIo::ReadResult::TooLarge: return "The file is larger than any cartridge.";
    case FileIo::ReadResult::Failed: return "The file holds no cartridge that can be read.";
    case FileIo::ReadResult::Ok: break;
  }
  return "";
}

}  // namespace

bool game_file_read(const std::string& path, std::vector<uint8_t>& bytes, std::string& why) {
  // The core's reading: which files must be archives and which entry holds the cartridge.
  const FileIo::ReadResult result = Cartridge::readFile(path, bytes, &session().console().log);
  why = read_failure(result);
  return result == FileIo::ReadResult::Ok;
}

std::string game_file_problem(const std::string& path, const std::vector<uint8_t>& bytes) {
  const char* problem = Cartridge::imageProblem(path, bytes.data(), uint32_t(bytes.size()));
  return problem ? problem : "";
}
