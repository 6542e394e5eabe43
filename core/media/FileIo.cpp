#include "FileIo.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace FileIo {
namespace {

constexpr size_t TEMPORARY_RANDOM_LENGTH = 6;

// The write failure a test asked for: the file layer's only writable state,
// which the program itself never sets. It is the process's, as the files are,
// and writers of any thread (and of any console) ask for it, so a lock guards it.
struct InjectedFailure {
  std::mutex lock;
  std::string target_end;
  FailureStage stage = FailureStage::None;
};
InjectedFailure& injected() {
  static InjectedFailure failure;
  return failure;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool failureInjected(const std::string& target, FailureStage stage) {
  InjectedFailure& failure = injected();
  std::lock_guard<std::mutex> held(failure.lock);
  return failure.stage == stage && endsWith(target, failure.target_end);
}

// O_NONBLOCK keeps the open itself from waiting for a FIFO's writer; once the
// descriptor is known to be a regular file the flag is dropped again.
int openRegularDescriptor(const std::string& path, ReadResult& result) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    result = errno == ENOENT ? ReadResult::Missing : ReadResult::CannotOpen;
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

// A target may be missing or a regular file; anything else (a device, a FIFO,
// a folder) is never renamed over.
bool replaceableTarget(const std::string& target) {
  struct stat info;
  if (stat(target.c_str(), &info) != 0) return errno == ENOENT;
  return S_ISREG(info.st_mode);
}

// The target's path, its file name cut where the temporary's name would
// pass the longest name a folder holds (a target of 250 characters is fine).
std::string temporaryStem(const std::string& target) {
  constexpr size_t NAME_LIMIT = 255;
  const size_t added = std::strlen(TEMPORARY_MARK) + TEMPORARY_RANDOM_LENGTH;
  size_t slash = target.rfind('/');
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  size_t nameLength = target.size() - nameStart;
  if (nameLength + added <= NAME_LIMIT) return target;
  return target.substr(0, nameStart + NAME_LIMIT - added);
}

bool isOldTemporaryName(const std::string& name) {
  size_t suffixLength = std::strlen(OLD_TEMPORARY_SUFFIX);
  return name.size() > suffixLength && endsWith(name, OLD_TEMPORARY_SUFFIX);
}

// A temporary of ours is stale when no writer holds its lock any more.
bool removeIfStale(const std::string& path) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (descriptor < 0) return false;
  struct stat info;
  bool stale =
      fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && flock(descriptor, LOCK_EX | LOCK_NB) == 0;
  bool removed = stale && ::unlink(path.c_str()) == 0;
  ::close(descriptor);
  return removed;
}

}  // namespace

bool isRegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

FILE* openForReading(const std::string& path, bool text, ReadResult* why) {
  ReadResult result;
  int descriptor = openRegularDescriptor(path, result);
  FILE* stream = descriptor < 0 ? nullptr : fdopen(descriptor, text ? "r" : "rb");
  if (descriptor >= 0 && !stream) {
    ::close(descriptor);
    result = ReadResult::Failed;
  }
  if (why) *why = result;
  return stream;
}

ReadResult readWholeStream(FILE* stream, uint64_t maxSize, std::vector<uint8_t>& out) {
  out.clear();
  struct stat info;
  if (!stream || fstat(fileno(stream), &info) != 0 || std::fseek(stream, 0, SEEK_SET) != 0)
    return ReadResult::Failed;
  if (uint64_t(info.st_size) > maxSize) return ReadResult::TooLarge;
  out.resize(size_t(info.st_size));
  size_t done = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), stream);
  // A file that changes size while it is read is refused rather than cut.
  bool grew = done == out.size() && std::fgetc(stream) != EOF;
  if (done != out.size() || grew || std::ferror(stream)) {
    out.clear();
    return ReadResult::Failed;
  }
  return ReadResult::Ok;
}

ReadResult readWholeFile(const std::string& path, uint64_t maxSize, std::vector<uint8_t>& out) {
  out.clear();
  ReadResult result;
  FILE* stream = openForReading(path, false, &result);
  if (!stream) return result;
  result = readWholeStream(stream, maxSize, out);
  std::fclose(stream);
  return result;
}

FILE* createTemporaryBeside(const std::string& target, std::string& temporaryPath) {
  if (failureInjected(target, FailureStage::Create) || !replaceableTarget(target)) return nullptr;
  std::string pattern = temporaryStem(target) + TEMPORARY_MARK + std::string(TEMPORARY_RANDOM_LENGTH, 'X');
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int descriptor = mkostemp(name.data(), O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  fchmod(descriptor, 0644);
  flock(descriptor, LOCK_EX | LOCK_NB);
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
  bool written = std::fflush(stream) == 0 && !std::ferror(stream) && fsync(fileno(stream)) == 0 &&
                 !failureInjected(target, FailureStage::Complete);
  bool closed = std::fclose(stream) == 0;
  if (!written || !closed || !replaceableTarget(target) ||
      std::rename(temporaryPath.c_str(), target.c_str()) != 0) {
    ::unlink(temporaryPath.c_str());
    return false;
  }
  return true;
}

void abandonTemporary(FILE* stream, const std::string& temporaryPath) {
  if (!stream) return;
  std::fclose(stream);
  ::unlink(temporaryPath.c_str());
}

bool replaceFile(const std::string& target, const void* data, size_t size) {
  std::string temporary;
  FILE* stream = createTemporaryBeside(target, temporary);
  if (!stream) return false;
  if (size > 0 && std::fwrite(data, 1, size, stream) != size) {
    abandonTemporary(stream, temporary);
    return false;
  }
  return commitTemporary(stream, temporary, target);
}

bool isOurTemporaryName(const std::string& name) {
  size_t markLength = std::strlen(TEMPORARY_MARK);
  if (name.size() <= markLength + TEMPORARY_RANDOM_LENGTH) return false;
  return name.compare(name.size() - TEMPORARY_RANDOM_LENGTH - markLength, markLength, TEMPORARY_MARK) == 0;
}

int removeStaleTemporaries(const std::string& folder, bool oldNames) {
  DIR* listing = opendir(folder.c_str());
  if (!listing) return 0;
  std::vector<std::string> names;
  while (dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (isOurTemporaryName(name) || (oldNames && isOldTemporaryName(name))) names.push_back(name);
  }
  closedir(listing);
  int removed = 0;
  for (const std::string& name : names)
    if (removeIfStale(folder + "/" + name)) ++removed;
  return removed;
}

void injectWriteFailure(const std::string& targetEnd, FailureStage stage) {
  InjectedFailure& failure = injected();
  std::lock_guard<std::mutex> held(failure.lock);
  failure.target_end = targetEnd;
  failure.stage = stage;
}

}  // namespace FileIo
