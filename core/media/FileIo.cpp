#include "FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace FileIo {
namespace {

constexpr size_t TEMPORARY_RANDOM_LENGTH = 6;

// O_NONBLOCK keeps the open itself from waiting for a FIFO's writer; once the
// descriptor is known to be a regular file the flag is dropped again.
int openRegularDescriptor(const std::string& path, ReadResult& result) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    result = errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    return -1;
  }
  struct stat info;
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(descriptor);
    result = ReadResult::NotRegular;
    return -1;
  }
  int flags = fcntl(descriptor, F_GETFL);
  if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  result = ReadResult::Ok;
  return descriptor;
}

}  // namespace

bool isRegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

FILE* openForReading(const std::string& path, bool text) {
  ReadResult result;
  int descriptor = openRegularDescriptor(path, result);
  if (descriptor < 0) return nullptr;
  FILE* stream = fdopen(descriptor, text ? "r" : "rb");
  if (!stream) ::close(descriptor);
  return stream;
}

ReadResult readWholeFile(const std::string& path, uint64_t maxSize, std::vector<uint8_t>& out) {
  out.clear();
  ReadResult result;
  int descriptor = openRegularDescriptor(path, result);
  if (descriptor < 0) return result;
  struct stat info;
  if (fstat(descriptor, &info) != 0) {
    ::close(descriptor);
    return ReadResult::Failed;
  }
  if (uint64_t(info.st_size) > maxSize) {
    ::close(descriptor);
    return ReadResult::TooLarge;
  }
  out.resize(size_t(info.st_size));
  size_t done = 0;
  while (done < out.size()) {
    ssize_t got = ::read(descriptor, out.data() + done, out.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += size_t(got);
  }
  // A file that changes size while it is read is refused rather than cut.
  uint8_t extra;
  bool grew = done == out.size() && ::read(descriptor, &extra, 1) > 0;
  ::close(descriptor);
  if (done != out.size() || grew) {
    out.clear();
    return ReadResult::Failed;
  }
  return ReadResult::Ok;
}

FILE* createTemporaryBeside(const std::string& target, std::string& temporaryPath) {
  std::string pattern = target + TEMPORARY_MARK + std::string(TEMPORARY_RANDOM_LENGTH, 'X');
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int descriptor = mkostemp(name.data(), O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  fchmod(descriptor, 0644);
  FILE* stream = fdopen(descriptor, "wb");
  if (!stream) {
    ::close(descriptor);
    ::unlink(name.data());
    return nullptr;
  }
  temporaryPath.assign(name.data());
  return stream;
}

bool commitTemporary(FILE* stream, const std::string& temporaryPath, const std::string& target) {
  if (!stream) return false;
  bool written = std::fflush(stream) == 0 && !std::ferror(stream) && fsync(fileno(stream)) == 0;
  bool closed = std::fclose(stream) == 0;
  if (!written || !closed || std::rename(temporaryPath.c_str(), target.c_str()) != 0) {
    ::unlink(temporaryPath.c_str());
    return false;
  }
  return true;
}

bool replaceFile(const std::string& target, const void* data, size_t size) {
  std::string temporary;
  FILE* stream = createTemporaryBeside(target, temporary);
  if (!stream) return false;
  if (size > 0 && std::fwrite(data, 1, size, stream) != size) {
    std::fclose(stream);
    ::unlink(temporary.c_str());
    return false;
  }
  return commitTemporary(stream, temporary, target);
}

bool isOurTemporaryName(const std::string& name) {
  size_t markLength = std::strlen(TEMPORARY_MARK);
  if (name.size() <= markLength + TEMPORARY_RANDOM_LENGTH) return false;
  return name.compare(name.size() - TEMPORARY_RANDOM_LENGTH - markLength, markLength, TEMPORARY_MARK) == 0;
}

}  // namespace FileIo
