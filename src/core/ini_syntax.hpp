// The line syntax of INI files, shared by the profile files (platform/ini) and the
// deployment settings file: a file is lines ended by CRLF, LF or CR; a line is blank, a
// comment, a [section] header or a key line (key=value, or a key alone). Names and values
// come back trimmed of blanks (space, tab, form feed, vertical tab). What a reader does
// with them (letter case, quotes, the first or the last of two equal keys) is its own.
// The syntax characters are ASCII, so one parser serves UTF-8 bytes and UTF-16 text.
#pragma once

#include <cstddef>
#include <string_view>

namespace vexlan256::ini_syntax {

enum class LineKind { Blank, Comment, Section, Key };

template <class Char>
struct IniLine {
  LineKind kind;
  std::basic_string_view<Char> name;   // the section or key name
  std::basic_string_view<Char> value;  // a key's value; empty without "="
  bool assigned = false;               // a key line with "="
};

// `s` without the blanks at either end.
template <class Char>
std::basic_string_view<Char> TrimBlanks(std::basic_string_view<Char> s);

// `comments`: the characters that start a comment line (";" for profile files).
// A header is "[" up to the last "]" of the line, whatever follows it; a line that
// starts with "[" but has no "]" is a key line.
template <class Char>
IniLine<Char> ClassifyLine(std::basic_string_view<Char> line, std::string_view comments = ";");

// Where the line that starts at `begin` ends, and where the next one starts.
struct LineBreak {
  std::size_t end, next;
};
template <class Char>
LineBreak NextLineBreak(std::basic_string_view<Char> text, std::size_t begin);

extern template std::string_view TrimBlanks(std::string_view);
extern template std::u16string_view TrimBlanks(std::u16string_view);
extern template IniLine<char> ClassifyLine(std::string_view, std::string_view);
extern template IniLine<char16_t> ClassifyLine(std::u16string_view, std::string_view);
extern template LineBreak NextLineBreak(std::string_view, std::size_t);
extern template LineBreak NextLineBreak(std::u16string_view, std::size_t);

}  // namespace vexlan256::ini_syntax
