// The editor's loader on any file. The bytes and the file load into the same
// lines: at least one and at most TEXT_MAX_LINES, each wrapped to
// TEXT_WRAP_WIDTH and terminated, a soft break never last and never
// remembering other than whitespace. Saved through text_save over the file it
// came from, an unmodified document writes the file's own bytes back while it
// was loaded whole (a start of them once the line limit cut it), and loading
// the saved file gives the same lines. An empty document removes the file
// instead.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "FileIo.h"
#include "FuzzSupport.h"
#include "TextDocument.h"

namespace {

bool wrapSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

void expectWellFormed(const TextDocument& doc) {
  fuzz::expect(doc.line_count() >= 1 && doc.line_count() <= TEXT_MAX_LINES, "1 to TEXT_MAX_LINES lines");
  fuzz::expect(!doc.modified, "a loaded document is unmodified");
  fuzz::expect(doc.cursor == TextPosition{} && doc.top == 0 && doc.left == 0 && !doc.selecting,
               "a loaded document starts at its first line");
  for (int i = 0; i < doc.line_count(); ++i) {
    const TextLine& line = doc.line(i);
    fuzz::expect(line.length <= TEXT_WRAP_WIDTH, "a loaded line is wrapped");
    fuzz::expect(line.length <= line.capacity && (line.text || line.length == 0), "a line within its buffer");
    fuzz::expect(line.bytes()[line.length] == '\0', "a terminated line");
    if (line.soft()) {
      fuzz::expect(i + 1 < doc.line_count(), "the last line is hard");
      fuzz::expect(line.joiner == 0 || wrapSpace(line.joiner), "a soft break remembers whitespace");
    } else {
      fuzz::expect(line.joiner == 0 && line.end() <= LINE_END_NONE, "a hard line remembers how it ended");
    }
  }
}

bool sameLines(const TextDocument& a, const TextDocument& b) {
  if (a.line_count() != b.line_count()) return false;
  for (int i = 0; i < a.line_count(); ++i) {
    const TextLine& x = a.line(i);
    const TextLine& y = b.line(i);
    if (x.length != y.length || x.flags != y.flags || x.joiner != y.joiner ||
        std::string(x.bytes(), x.length) != std::string(y.bytes(), y.length))
      return false;
  }
  return true;
}

std::string readFile(const std::string& path) {
  std::string bytes;
  FILE* file = std::fopen(path.c_str(), "rb");
  fuzz::expect(file != nullptr, "the saved file opens");
  char buffer[16384];
  for (size_t count; (count = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, count);
  std::fclose(file);
  return bytes;
}

// A temporary of a save left in the folder of the inputs.
bool temporaryLeft() {
  for (const std::string& name : fuzz::folderNames())
    if (FileIo::isOurTemporaryName(name)) return true;
  return false;
}

bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TextDocument from_bytes, from_file;
  // The saved file loads over the document of the bytes: a load also empties a document that holds text.
  TextDocument& reloaded = from_bytes;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz::writeInput("comment.txt", data, size);

  text_load_bytes(from_bytes, input.data(), input.size());
  expectWellFormed(from_bytes);
  fuzz::expect(text_load(from_file, path), "a file that opens loads");
  fuzz::expect(from_file.name == path, "the document is named after its file");
  expectWellFormed(from_file);
  fuzz::expect(sameLines(from_bytes, from_file), "the file and its bytes load the same lines");

  if (text_is_empty(from_file)) {
    fuzz::expect(text_save(from_file) == TextSaveResult::Removed && !exists(path),
                 "an empty document removes its file");
    fuzz::expect(!text_load(reloaded, path) && text_is_empty(reloaded),
                 "a removed file loads as an empty document");
    return 0;
  }
  // Lines are only ever dropped once the document is full.
  const bool whole = from_file.line_count() < TEXT_MAX_LINES;
  const std::string text = text_serialize(from_file);
  fuzz::expect(input.compare(0, text.size(), text) == 0, "the text is a start of the file");
  fuzz::expect(!whole || text == input, "a document loaded whole is its file's bytes");

  const TextSaveResult saved = text_save(from_file);
  fuzz::expect(!temporaryLeft(), "saving leaves no temporary file");
  fuzz::expect(saved == TextSaveResult::Written && !from_file.modified, "the document is saved");
  const std::string written = readFile(path);
  fuzz::expect(written == text, "saving writes the document's text");
  fuzz::expect(text_load(reloaded, path), "the saved file loads");
  expectWellFormed(reloaded);
  // A paragraph the line limit cut may wrap into fewer lines once it is whole.
  fuzz::expect(whole ? sameLines(reloaded, from_file) : text_serialize(reloaded) == text,
               "the saved file loads as the document was");
  return 0;
}
