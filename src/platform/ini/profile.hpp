// Initialization files with the Windows profile-file semantics: [sections] of
// key=value lines, names compared without regard to letter case, texts in the
// single-byte code page (Windows-1252; files that start with a UTF-16LE or UTF-8 byte
// order mark are read and written in that form). Lines that an edit does not touch
// keep their bytes. Every write replaces the file atomically under a lock file, so
// concurrent writers in threads or processes lose no update.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexlan256/text.hpp"

namespace vexlan256::platform::ini {

// The content of one profile file, edited in memory.
class ProfileDocument {
 public:
  enum class Encoding { Ansi, Utf8Bom, Utf16LeBom };

  static ProfileDocument Parse(std::string_view bytes);
  std::string Serialize() const;

  // The value of `key` in `section` with surrounding blanks and one pair of matching
  // quotes removed; nothing when the section or key is missing. A key line without
  // "=" has the empty value.
  std::optional<Text> Get(TextView section, TextView key) const;

  // Each returns whether the document changed.
  bool Set(TextView section, TextView key, TextView value);
  bool DeleteKey(TextView section, TextView key);
  bool DeleteSection(TextView section);

  Encoding encoding() const { return encoding_; }

 private:
  struct Line {
    Text text;  // without its line ending
    Text eol;   // "\r\n", "\n", "\r" or empty for a last line without one
  };
  // Index range [header, end) of the first section named `section`; header is npos for
  // the unnamed part before the first header.
  struct Range {
    std::size_t header, begin, end;
  };
  std::optional<Range> FindSection(TextView section) const;
  std::optional<std::size_t> FindKey(const Range& r, TextView key) const;

  std::vector<Line> lines_;
  Encoding encoding_ = Encoding::Ansi;
};

// Reads a value as GetPrivateProfileString does into a buffer of `bufferSize`
// characters: at most bufferSize - 1 characters; `defaultValue` (trailing spaces
// removed) when the file, section or key is missing or the file cannot be read.
Text GetString(TextView section, TextView key, TextView defaultValue, const std::string& path,
               std::size_t bufferSize = 2048);

// Writes, creating the file, section and key as needed. Raises an Error naming the file
// when it cannot be written (missing folder, read-only file, a directory), and error 5
// for a section, key or value that would break the file's lines.
void WriteString(TextView section, TextView key, TextView value, const std::string& path);
void DeleteKey(TextView section, TextView key, const std::string& path);
void DeleteSection(TextView section, const std::string& path);

}  // namespace vexlan256::platform::ini
