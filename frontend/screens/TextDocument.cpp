#include "TextDocument.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "FileIo.h"
#include "SafeFile.h"

namespace {

constexpr size_t READ_CHUNK = 16384;
constexpr int SCROLL_BACK_COLUMNS = 17;  // columns kept left of the cursor when the view scrolls left

// The bytes word wrap may break a line at.
bool wrap_space(uint8_t c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
// The bytes that separate words for the word moves ('\n' stands for a line end).
bool word_separator(uint8_t c) { return c == ' ' || c == '\t' || c == '\n'; }

// One line of wrapped text: a span of a paragraph buffer.
struct Piece {
  size_t start;
  int length;
  bool soft;
  uint8_t joiner;
  LineEnd end;  // hard pieces only
};

// Greedy word wrap of the paragraph text[begin, end): while more than a line's
// width remains, cut at the last whitespace from column 1 to column 53 and drop
// it (the soft break remembers it); a word too long for a line is cut after
// column 52. The final part ends as the paragraph did.
void wrap_paragraph(const std::string& text, size_t begin, size_t end, LineEnd line_end,
                    std::vector<Piece>& pieces) {
  size_t pos = begin;
  while (end - pos > size_t(TEXT_WRAP_WIDTH)) {
    size_t cut = pos;
    for (size_t i = pos + TEXT_WRAP_WIDTH; i > pos; --i)
      if (wrap_space(uint8_t(text[i]))) {
        cut = i;
        break;
      }
    if (cut > pos) {
      pieces.push_back({pos, int(cut - pos), true, uint8_t(text[cut]), LINE_END_NONE});
      pos = cut + 1;
    } else {
      pieces.push_back({pos, TEXT_WRAP_WIDTH, true, 0, LINE_END_NONE});
      pos += TEXT_WRAP_WIDTH;
    }
  }
  pieces.push_back({pos, int(end - pos), false, 0, line_end});
}

void set_piece(TextLine& line, const std::string& text, const Piece& piece) {
  const char* bytes = text.data() + piece.start;
  if (line.length != piece.length || std::memcmp(line.bytes(), bytes, size_t(piece.length)) != 0)
    line.assign(bytes, piece.length);  // pieces are never longer than a wrapped line
  if (piece.soft)
    line.set_soft(piece.joiner);
  else
    line.set_hard(piece.end);
}

std::unique_ptr<TextLine> make_line(const std::string& text, const Piece& piece) {
  auto line = std::make_unique<TextLine>();
  set_piece(*line, text, piece);
  return line;
}

int paragraph_start(const TextDocument& doc, int line) {
  while (line > 0 && doc.line(line - 1).soft()) --line;
  return line;
}

int paragraph_end(const TextDocument& doc, int line) {
  const int last = doc.line_count() - 1;
  while (line < last && doc.line(line).soft()) ++line;
  return line;
}

// Lines [first, last] become the pieces; only the difference in count moves
// line references.
void put_pieces(TextDocument& doc, int first, int last, const std::string& text,
                const std::vector<Piece>& pieces) {
  const int old = last - first + 1;
  const int fresh = int(pieces.size());
  const int common = std::min(old, fresh);
  for (int i = 0; i < common; ++i) set_piece(*doc.lines[size_t(first + i)], text, pieces[size_t(i)]);
  auto at = doc.lines.begin() + (first + common);
  if (fresh > old) {
    std::vector<std::unique_ptr<TextLine>> added;
    added.reserve(size_t(fresh - old));
    for (int i = common; i < fresh; ++i) added.push_back(make_line(text, pieces[size_t(i)]));
    doc.lines.insert(at, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
  } else if (old > fresh) {
    doc.lines.erase(at, at + (old - fresh));
  }
}

// The line and column of a paragraph-buffer offset among the pieces laid out
// from line `first`. Where a cut word continues, the offset of the cut reads
// as the start of the next line.
TextPosition locate(const std::vector<Piece>& pieces, int first, size_t offset) {
  for (size_t k = 0; k < pieces.size(); ++k) {
    const Piece& piece = pieces[k];
    const size_t end = piece.start + size_t(piece.length);
    const bool last_piece = k + 1 == pieces.size();
    if (offset < end || last_piece) return {first + int(k), int(std::min(offset, end) - piece.start)};
    if (offset == end && !(piece.soft && piece.joiner == 0)) return {first + int(k), piece.length};
  }
  return {first, 0};
}

// The core of every edit: the text from a to b (a not after b, columns within
// their lines) is replaced by `insert`, in which '\n' starts a new line, and
// the paragraphs involved are wrapped again; the cursor goes after the
// inserted text. Wrapping is greedy, so lines before the one above a can never
// change: the work starts there unless the whole paragraph is asked for.
// False, with nothing changed, when the result would pass TEXT_MAX_LINES.
bool replace(TextDocument& doc, TextPosition a, TextPosition b, const std::string& insert,
             bool whole_paragraph) {
  int first = paragraph_start(doc, a.line);
  if (!whole_paragraph && a.line > first) first = a.line - 1;
  const int last = paragraph_end(doc, b.line);

  std::string& joined = doc.scratch;
  joined.clear();
  std::vector<LineEnd> ends;  // the end of every paragraph in [first, last]
  size_t a_offset = 0, b_offset = 0;
  for (int i = first; i <= last; ++i) {
    const TextLine& line = doc.line(i);
    if (i == a.line) a_offset = joined.size() + size_t(a.column);
    if (i == b.line) b_offset = joined.size() + size_t(b.column);
    joined.append(line.bytes(), line.length);
    if (line.soft() && i < last) {
      if (line.joiner) joined += char(line.joiner);
    } else {
      ends.push_back(line.soft() ? LINE_END_NONE : line.end());
      if (i < last) joined += '\n';
    }
  }

  const auto joined_begin = joined.begin();
  const size_t before = size_t(std::count(joined_begin, joined_begin + long(a_offset), '\n'));
  const size_t removed =
      size_t(std::count(joined_begin + long(a_offset), joined_begin + long(b_offset), '\n'));
  const size_t added = size_t(std::count(insert.begin(), insert.end(), '\n'));
  // A removed line break takes the end of the line before it along, so a
  // joined line ends as its last part did; new breaks end the document's way.
  std::vector<LineEnd> new_ends(ends.begin(), ends.begin() + long(before));
  new_ends.insert(new_ends.end(), added, doc.line_end);
  new_ends.insert(new_ends.end(), ends.begin() + long(before + removed), ends.end());

  std::string text;
  text.reserve(joined.size() - (b_offset - a_offset) + insert.size());
  text.append(joined, 0, a_offset).append(insert).append(joined, b_offset, std::string::npos);

  std::vector<Piece> pieces;
  size_t begin = 0, paragraph = 0;
  for (size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == '\n') {
      wrap_paragraph(text, begin, i, new_ends[paragraph++], pieces);
      begin = i + 1;
    }
  if (doc.line_count() - (last - first + 1) + int(pieces.size()) > TEXT_MAX_LINES) return false;

  put_pieces(doc, first, last, text, pieces);
  doc.cursor = locate(pieces, first, a_offset + insert.size());
  return true;
}

TextPosition clamped(const TextDocument& doc, TextPosition p) {
  p.column = std::min(p.column, doc.length(p.line));
  return p;
}

// The position one character of the text before p (line breaks count as one
// character, the cut of a long word as none); false at the start.
bool step_back(const TextDocument& doc, TextPosition p, TextPosition& out) {
  for (;;) {
    if (p.column > 0) {
      out = {p.line, p.column - 1};
      return true;
    }
    if (p.line == 0) return false;
    const TextLine& previous = doc.line(p.line - 1);
    p = {p.line - 1, previous.length};
    if (!(previous.soft() && previous.joiner == 0)) {
      out = p;
      return true;
    }
  }
}

// The position one character after p (within its line); false at the end.
bool step_forward(const TextDocument& doc, TextPosition p, TextPosition& out) {
  for (;;) {
    const TextLine& line = doc.line(p.line);
    if (p.column < line.length) {
      out = {p.line, p.column + 1};
      return true;
    }
    if (p.line == doc.line_count() - 1) return false;
    p = {p.line + 1, 0};
    if (!(line.soft() && line.joiner == 0)) {
      out = p;
      return true;
    }
  }
}

// The character right after p: a byte of the text, the whitespace of a soft
// break, or '\n' for a line end; false at the end of the document.
bool char_after(const TextDocument& doc, TextPosition p, uint8_t& c) {
  for (;;) {
    const TextLine& line = doc.line(p.line);
    if (p.column < line.length) {
      c = uint8_t(line.bytes()[p.column]);
      return true;
    }
    if (p.line == doc.line_count() - 1) return false;
    if (!line.soft()) {
      c = '\n';
      return true;
    }
    if (line.joiner) {
      c = line.joiner;
      return true;
    }
    p = {p.line + 1, 0};
  }
}

std::string latin1_of(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const uint8_t c = uint8_t(utf8[i]);
    if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() && (uint8_t(utf8[i + 1]) & 0xC0) == 0x80) {
      const uint8_t next = uint8_t(utf8[++i]);
      out += char(c == 0xC2 ? next : (next | 0x40));
    } else {
      out += char(c);
    }
  }
  return out;
}

void follow_selection(TextDocument& doc) {
  if (!doc.selecting) return;
  if (doc.cursor < doc.anchor) {
    doc.selection_start = doc.cursor;
    doc.selection_end = doc.anchor;
  } else {
    doc.selection_start = doc.anchor;
    doc.selection_end = doc.cursor;
  }
}

void moved(TextDocument& doc, bool horizontal) {
  if (horizontal) doc.wanted_column = doc.cursor.column;
  follow_selection(doc);
}

bool edit(TextDocument& doc, TextPosition a, TextPosition b, const std::string& insert) {
  if (!replace(doc, a, b, insert, false)) return false;
  doc.modified = true;
  doc.wanted_column = doc.cursor.column;
  return true;
}

// Inserts bytes at the cursor, padding with spaces up to a cursor beyond the
// end of its line.
bool insert_at_cursor(TextDocument& doc, std::string bytes) {
  if (bytes.empty()) return false;
  TextPosition at = doc.cursor;
  const int length = doc.length(at.line);
  if (at.column > length) {
    bytes.insert(0, size_t(at.column - length), ' ');
    at.column = length;
  }
  return edit(doc, at, at, bytes);
}

// The selected text, one piece per hard line; false when it is empty.
bool selected_text(const TextDocument& doc, std::vector<std::string>& pieces) {
  if (!doc.selecting) return false;
  const TextPosition s = clamped(doc, doc.selection_start);
  const TextPosition e = clamped(doc, doc.selection_end);
  if (!(s < e)) return false;
  pieces.assign(1, std::string());
  for (int i = s.line; i <= e.line; ++i) {
    const TextLine& line = doc.line(i);
    const int from = i == s.line ? s.column : 0;
    const int to = i == e.line ? e.column : line.length;
    pieces.back().append(line.bytes() + from, size_t(to - from));
    if (i == e.line) break;
    if (!line.soft())
      pieces.emplace_back();
    else if (line.joiner)
      pieces.back() += char(line.joiner);
  }
  return !(pieces.size() == 1 && pieces[0].empty());
}

// Reads a file's bytes into wrapped lines, up to TEXT_MAX_LINES.
class Loader {
 public:
  explicit Loader(TextDocument& doc) : doc_(doc) { doc_.lines.clear(); }

  // False once the document is full.
  bool feed(const char* data, size_t count) {
    size_t i = 0;
    while (i < count && !full_) {
      const void* found = std::memchr(data + i, '\n', count - i);
      const size_t stop = found ? size_t(static_cast<const char*>(found) - data) : count;
      append(data + i, stop - i);
      if (!found) break;
      LineEnd end = LINE_END_LF;
      if (!pending_.empty() && pending_.back() == '\r') {
        pending_.pop_back();
        end = LINE_END_CRLF;
      }
      if (!add(end)) return false;
      i = stop + 1;
    }
    return !full_;
  }

  void finish() {
    if (!pending_.empty() && doc_.line_count() < TEXT_MAX_LINES) add(LINE_END_NONE);
    if (doc_.lines.empty()) {
      doc_.lines.push_back(std::make_unique<TextLine>());
    } else if (doc_.lines.back()->soft()) {
      doc_.lines.back()->set_hard(LINE_END_NONE);  // the text went on past the last line kept
    }
  }

 private:
  // A paragraph longer than the lines still free could hold is not kept whole.
  void append(const char* bytes, size_t count) {
    const size_t room = size_t(TEXT_MAX_LINES - doc_.line_count()) * (TEXT_WRAP_WIDTH + 1) + 1;
    pending_.append(bytes, std::min(count, room - pending_.size()));
    if (pending_.size() >= room) full_ = true;
  }

  bool add(LineEnd end) {
    if (doc_.line_count() >= TEXT_MAX_LINES) return false;
    if (!sawBreak_ && end != LINE_END_NONE) {
      doc_.line_end = end;
      sawBreak_ = true;
    }
    pieces_.clear();
    wrap_paragraph(pending_, 0, pending_.size(), end, pieces_);
    for (const Piece& piece : pieces_) {
      if (doc_.line_count() >= TEXT_MAX_LINES) break;
      doc_.lines.push_back(make_line(pending_, piece));
    }
    pending_.clear();
    return doc_.line_count() < TEXT_MAX_LINES;
  }

  TextDocument& doc_;
  std::string pending_;
  std::vector<Piece> pieces_;
  bool sawBreak_ = false;
  bool full_ = false;  // the paragraph being read already fills every line left
};

void reset_state(TextDocument& doc) {
  doc.cursor = {};
  doc.top = doc.left = doc.wanted_column = 0;
  doc.selecting = false;
  doc.anchor = doc.selection_start = doc.selection_end = {};
  doc.modified = false;
  doc.line_end = LINE_END_CRLF;
}

}  // namespace

bool TextLine::assign(const char* bytes, int count) {
  if (count < 0 || count > TEXT_LINE_MAX) return false;
  if (count > capacity || !text) {
    // Grows by half its length at a time, never past the longest line.
    const int grown = std::min(TEXT_LINE_MAX, count * 3 / 2 + 1);
    auto buffer = std::make_unique<char[]>(size_t(grown) + 1);
    text = std::move(buffer);
    capacity = uint16_t(grown);
  }
  if (count > 0) std::memmove(text.get(), bytes, size_t(count));
  text[size_t(count)] = '\0';
  length = uint16_t(count);
  return true;
}

void text_clear(TextDocument& doc) {
  doc.lines.clear();
  doc.lines.push_back(std::make_unique<TextLine>());
  reset_state(doc);
}

bool text_load(TextDocument& doc, const std::string& path) {
  text_clear(doc);
  doc.name = path;
  std::FILE* file = FileIo::openForReading(path);
  if (!file) return false;
  Loader loader(doc);
  std::vector<char> buffer(READ_CHUNK);
  size_t count;
  while ((count = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
    if (!loader.feed(buffer.data(), count)) break;
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  loader.finish();
  return !failed;
}

void text_load_bytes(TextDocument& doc, const char* bytes, size_t count) {
  text_clear(doc);
  Loader loader(doc);
  loader.feed(bytes, count);
  loader.finish();
}

std::string text_serialize(const TextDocument& doc) {
  std::string out;
  const int last = doc.line_count() - 1;
  for (int i = 0; i <= last; ++i) {
    const TextLine& line = doc.line(i);
    out.append(line.bytes(), line.length);
    if (line.soft() && i < last) {
      if (line.joiner) out += char(line.joiner);
      continue;
    }
    switch (line.end()) {
      case LINE_END_CRLF: out += "\r\n"; break;
      case LINE_END_LF: out += '\n'; break;
      default: break;
    }
  }
  return out;
}

bool text_is_empty(const TextDocument& doc) {
  return doc.lines.empty() || (doc.line_count() == 1 && doc.length(0) == 0);
}

TextSaveResult text_save(TextDocument& doc) {
  if (text_is_empty(doc)) {
    struct stat info;
    if (stat(doc.name.c_str(), &info) == 0) {
      // Only a file: an empty folder of that name would go too.
      if (!S_ISREG(info.st_mode) || std::remove(doc.name.c_str()) != 0) return TextSaveResult::Failed;
    }
    doc.modified = false;
    return TextSaveResult::Removed;
  }
  const std::string bytes = text_serialize(doc);
  ReplacingFile file(doc.name);
  if (!file.stream()) return TextSaveResult::Failed;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream()) != bytes.size())
    return TextSaveResult::Failed;
  if (!file.commit()) return TextSaveResult::Failed;
  doc.modified = false;
  return TextSaveResult::Written;
}

bool text_insert(TextDocument& doc, const std::string& utf8) {
  doc.selecting = false;
  return insert_at_cursor(doc, latin1_of(utf8));
}

bool text_insert_char(TextDocument& doc, uint8_t code) {
  doc.selecting = false;
  return insert_at_cursor(doc, std::string(1, char(code)));
}

bool text_backspace(TextDocument& doc, TextClipboard& clipboard) {
  if (doc.selecting) return text_cut(doc, clipboard);
  const TextPosition at = doc.cursor;
  if (at.column > doc.length(at.line)) {  // nothing to remove beyond the end of the line
    --doc.cursor.column;
    doc.wanted_column = doc.cursor.column;
    return false;
  }
  TextPosition from;
  if (!step_back(doc, at, from)) return false;
  return edit(doc, from, at, std::string());
}

bool text_delete(TextDocument& doc, TextClipboard& clipboard) {
  if (doc.selecting) return text_cut(doc, clipboard);
  const TextPosition at = clamped(doc, doc.cursor);
  TextPosition to;
  if (!step_forward(doc, at, to)) return false;
  return edit(doc, at, to, std::string());
}

bool text_new_line(TextDocument& doc) {
  doc.selecting = false;
  const TextPosition at = clamped(doc, doc.cursor);
  return edit(doc, at, at, "\n");
}

bool text_empty_line(TextDocument& doc) {
  doc.selecting = false;
  const int line = doc.cursor.line;
  const int length = doc.length(line);
  if (length == 0) {
    doc.cursor.column = doc.wanted_column = 0;
    return false;
  }
  return edit(doc, {line, 0}, {line, length}, std::string());
}

bool text_copy(TextDocument& doc, TextClipboard& clipboard) {
  std::vector<std::string> pieces;
  if (!selected_text(doc, pieces)) return false;
  clipboard.pieces = std::move(pieces);
  doc.selecting = false;
  return true;
}

bool text_cut(TextDocument& doc, TextClipboard& clipboard) {
  const TextPosition s = clamped(doc, doc.selection_start);
  const TextPosition e = clamped(doc, doc.selection_end);
  if (!text_copy(doc, clipboard)) return false;
  return edit(doc, s, e, std::string());
}

bool text_paste(TextDocument& doc, const TextClipboard& clipboard) {
  if (doc.selecting || clipboard.pieces.empty()) return false;
  std::string text = clipboard.pieces[0];
  for (size_t i = 1; i < clipboard.pieces.size(); ++i) text.append(1, '\n').append(clipboard.pieces[i]);
  return insert_at_cursor(doc, text);
}

void editor_reflow(TextDocument& doc) {
  doc.selecting = false;  // lines may come and go under its ends
  TextPosition at = doc.cursor;
  const int beyond = std::max(0, at.column - doc.length(at.line));
  at.column -= beyond;
  if (replace(doc, at, at, std::string(), true))
    doc.cursor.column = std::min(doc.cursor.column + beyond, TEXT_MAX_COLUMN);
}

void text_move_up(TextDocument& doc) {
  if (doc.cursor.line > 0) {
    --doc.cursor.line;
    doc.cursor.column = std::min(doc.wanted_column, doc.length(doc.cursor.line));
  }
  moved(doc, false);
}

void text_move_down(TextDocument& doc) {
  if (doc.cursor.line < doc.line_count() - 1) {
    ++doc.cursor.line;
    doc.cursor.column = std::min(doc.wanted_column, doc.length(doc.cursor.line));
  }
  moved(doc, false);
}

void text_move_left(TextDocument& doc) {
  TextPosition& c = doc.cursor;
  if (c.column > 0) {
    --c.column;
  } else if (c.line > 0) {
    --c.line;
    c.column = doc.length(c.line);
  }
  moved(doc, true);
}

void text_move_right(TextDocument& doc) {
  TextPosition& c = doc.cursor;
  if (c.column >= doc.length(c.line) && c.line < doc.line_count() - 1) {
    ++c.line;
    c.column = 0;
  } else if (c.column < TEXT_MAX_COLUMN) {
    ++c.column;
  }
  moved(doc, true);
}

void text_page(TextDocument& doc, int direction) {
  const int line = doc.cursor.line + direction * TEXT_VIEW_ROWS;
  doc.cursor.line = std::max(0, std::min(line, doc.line_count() - 1));
  moved(doc, false);
}

void text_word_right(TextDocument& doc) {
  TextPosition p = clamped(doc, doc.cursor);
  uint8_t c;
  while (char_after(doc, p, c) && !word_separator(c)) step_forward(doc, p, p);
  while (char_after(doc, p, c) && word_separator(c)) step_forward(doc, p, p);
  // The cut of a long word reads as the start of the next line.
  const TextLine& line = doc.line(p.line);
  if (p.column == line.length && line.soft() && line.joiner == 0 && p.line < doc.line_count() - 1)
    p = {p.line + 1, 0};
  doc.cursor = p;
  moved(doc, true);
}

void text_word_left(TextDocument& doc) {
  TextPosition p = clamped(doc, doc.cursor);
  TextPosition q;
  uint8_t c;
  while (step_back(doc, p, q) && char_after(doc, q, c) && word_separator(c)) p = q;
  while (step_back(doc, p, q) && char_after(doc, q, c) && !word_separator(c)) p = q;
  doc.cursor = p;
  moved(doc, true);
}

void text_document_start(TextDocument& doc) {
  doc.cursor = {0, 0};
  moved(doc, true);
}

void text_last_line(TextDocument& doc) {
  doc.cursor = {doc.line_count() - 1, 0};
  moved(doc, true);
}

void text_line_start(TextDocument& doc) {
  doc.cursor.column = 0;
  moved(doc, true);
}

void text_line_end(TextDocument& doc) {
  doc.cursor.column = doc.length(doc.cursor.line);
  moved(doc, true);
}

void text_toggle_selection(TextDocument& doc) {
  doc.selecting = !doc.selecting;
  doc.anchor = doc.selection_start = doc.selection_end = doc.cursor;
}

bool text_selected(const TextDocument& doc, int line, int column) {
  const TextPosition p = {line, column};
  return doc.selecting && !(p < doc.selection_start) && p < doc.selection_end;
}

void text_keep_in_view(TextDocument& doc) {
  TextPosition& c = doc.cursor;
  c.line = std::max(0, std::min(c.line, doc.line_count() - 1));
  c.column = std::max(0, std::min(c.column, TEXT_MAX_COLUMN));
  if (c.line < doc.top) doc.top = c.line;
  if (c.line >= doc.top + TEXT_VIEW_ROWS) doc.top = c.line - (TEXT_VIEW_ROWS - 1);
  if (c.column >= doc.left + TEXT_VIEW_COLUMNS) doc.left = c.column - (TEXT_VIEW_COLUMNS - 1);
  if (c.column < doc.left) doc.left = std::max(0, c.column - SCROLL_BACK_COLUMNS);
}
