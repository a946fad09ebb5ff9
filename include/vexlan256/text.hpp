// UTF-16 text, the library's text type, and its edges to UTF-8 and Windows-1252.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexlan256 {

// Texts are counted UTF-16 code units, as the host boundary defines them.
using Text = std::u16string;
using TextView = std::u16string_view;

// UTF-8 to UTF-16. Invalid bytes become U+FFFD; a three-byte encoded surrogate (as
// ToUtf8 writes a lone surrogate) becomes that code unit again.
Text FromUtf8(std::string_view utf8);

// UTF-16 to UTF-8. A lone surrogate is written as its three-byte form, so that it
// survives a round trip through FromUtf8.
std::string ToUtf8(TextView text);

// Code of a character in Windows-1252; a character the code page cannot represent
// reads as 63 ("?").
int Cp1252Code(char16_t ch) noexcept;

// Character of a Windows-1252 code (0..255). The five unassigned codes map to the
// C1 control of the same value.
char16_t Cp1252Char(int code) noexcept;

// Small text operations used across the library.
Text Trim(TextView s);          // leading and trailing spaces (U+0020)
Text ToLowerAscii(TextView s);  // letters A-Z and Windows-1252 capitals
Text ToUpperAscii(TextView s);
bool EqualsNoCase(TextView a, TextView b);                // the comparison of Text compare mode
Text ReplaceAll(TextView s, TextView from, TextView to);  // left to right, no rescan
Text FromAscii(std::string_view s);  // bytes 0..127 only; for literals and numbers
Text ToText(std::int64_t n);         // decimal digits with a leading '-'

}  // namespace vexlan256
