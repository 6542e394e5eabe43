// TextDocument: the editor's text as word-wrapped lines, with the cursor, the
// selection, the clipboard and the file's loading and saving. Plain code (no
// SDL), so every operation can be driven and checked directly.
//
// A paragraph is a run of lines linked by soft breaks: every line of it but the
// last has the soft-break flag and continues on the next line. Each soft break
// remembers the whitespace byte word wrap dropped there (or none, where a word
// longer than a line was cut), and each hard line remembers how it ended in the
// file, so an unmodified text is written back byte for byte.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int TEXT_MAX_LINES = 50000;
constexpr int TEXT_LINE_MAX = 2048;                 // bytes of one line
constexpr int TEXT_MAX_COLUMN = TEXT_LINE_MAX - 1;  // the cursor never goes further right
constexpr int TEXT_WRAP_WIDTH = 53;
constexpr int TEXT_VIEW_ROWS = 22;  // between the editor's title and its key hints
constexpr int TEXT_VIEW_COLUMNS = 53;
constexpr size_t TEXT_NAME_MAX = 255;

// How a hard line ended in the file; lines the player adds end as the file's
// first line did (carriage return and line feed for a new file).
enum LineEnd : uint8_t { LINE_END_CRLF = 0, LINE_END_LF = 1, LINE_END_NONE = 2 };

constexpr uint8_t LINE_SOFT_BREAK = 0x01;  // flags bit 0: cut by word wrap
constexpr int LINE_END_SHIFT = 1;          // flags bits 1-2: the LineEnd of a hard line

struct TextLine {
  std::unique_ptr<char[]> text;  // length bytes and a terminating zero; null while capacity is 0
  uint16_t length = 0;
  uint16_t capacity = 0;
  uint8_t flags = 0;
  uint8_t joiner = 0;  // soft lines: the byte dropped at the break, 0 where a word was cut

  // Replaces the text; false (nothing changed) past TEXT_LINE_MAX bytes.
  bool assign(const char* bytes, int count);
  bool soft() const { return flags & LINE_SOFT_BREAK; }
  LineEnd end() const { return LineEnd((flags >> LINE_END_SHIFT) & 3); }
  void set_soft(uint8_t joiner_byte) {
    flags = LINE_SOFT_BREAK;
    joiner = joiner_byte;
  }
  void set_hard(LineEnd line_end) {
    flags = uint8_t(line_end << LINE_END_SHIFT);
    joiner = 0;
  }
  const char* bytes() const { return text ? text.get() : ""; }
};

struct TextPosition {
  int line = 0;
  int column = 0;
};
inline bool operator==(TextPosition a, TextPosition b) { return a.line == b.line && a.column == b.column; }
inline bool operator!=(TextPosition a, TextPosition b) { return !(a == b); }
inline bool operator<(TextPosition a, TextPosition b) {
  return a.line < b.line || (a.line == b.line && a.column < b.column);
}

struct TextDocument {
  std::vector<std::unique_ptr<TextLine>> lines;  // at least one once cleared or loaded
  TextPosition cursor;
  int top = 0;            // first line shown
  int left = 0;           // first column shown
  int wanted_column = 0;  // kept by vertical moves
  // The selection covers the text from start up to end (end's character not
  // included); anchor is where it was switched on, and start and end are the
  // anchor and the cursor in order.
  bool selecting = false;
  TextPosition anchor, selection_start, selection_end;
  bool cursor_shown = true;
  uint32_t blink_ms = 0;  // tick of the last blink change
  std::string scratch;    // paragraph text while rewrapping
  std::string name;
  bool modified = false;
  LineEnd line_end = LINE_END_CRLF;

  int line_count() const { return int(lines.size()); }
  const TextLine& line(int index) const { return *lines[size_t(index)]; }
  int length(int index) const { return lines[size_t(index)]->length; }
};

// One piece per copied hard line, soft breaks kept as their whitespace.
struct TextClipboard {
  std::vector<std::string> pieces;
};

// Loading and saving.
void text_clear(TextDocument& doc);  // one empty line, nothing selected, not modified
// Empties the document and names it after path; false when the file cannot be
// read, which leaves it empty under that name.
bool text_load(TextDocument& doc, const std::string& path);
void text_load_bytes(TextDocument& doc, const char* bytes, size_t count);
std::string text_serialize(const TextDocument& doc);  // what saving writes
bool text_is_empty(const TextDocument& doc);
enum class TextSaveResult { Written, Removed, Failed };
// Writes the document over its file once the whole text is written; an empty
// document removes the file. The modified flag is cleared unless it failed.
TextSaveResult text_save(TextDocument& doc);

// Editing at the cursor. Each returns true when the text changed (and then sets
// the modified flag); an edit that would need more than TEXT_MAX_LINES lines is
// ignored. Two-byte UTF-8 characters of Latin-1 (lead byte 0xC2 or 0xC3) are
// stored as their Latin-1 byte.
bool text_insert(TextDocument& doc, const std::string& utf8);
bool text_insert_char(TextDocument& doc, uint8_t code);
bool text_backspace(TextDocument& doc, TextClipboard& clipboard);  // cuts a selection
bool text_delete(TextDocument& doc, TextClipboard& clipboard);     // cuts a selection
bool text_new_line(TextDocument& doc);
bool text_empty_line(TextDocument& doc);
bool text_copy(TextDocument& doc, TextClipboard& clipboard);  // true when something was copied
bool text_cut(TextDocument& doc, TextClipboard& clipboard);
bool text_paste(TextDocument& doc, const TextClipboard& clipboard);
// Rewraps the cursor's paragraph from its first line.
void editor_reflow(TextDocument& doc);

// Cursor movement; each moves the selection's moving end with the cursor.
void text_move_up(TextDocument& doc);
void text_move_down(TextDocument& doc);
void text_move_left(TextDocument& doc);
void text_move_right(TextDocument& doc);
void text_page(TextDocument& doc, int direction);  // 24 lines; -1 up, +1 down
void text_word_right(TextDocument& doc);
void text_word_left(TextDocument& doc);
void text_document_start(TextDocument& doc);
void text_last_line(TextDocument& doc);
void text_line_start(TextDocument& doc);
void text_line_end(TextDocument& doc);
void text_toggle_selection(TextDocument& doc);
bool text_selected(const TextDocument& doc, int line, int column);
// Clamps the cursor and scrolls the view just far enough to show it.
void text_keep_in_view(TextDocument& doc);
