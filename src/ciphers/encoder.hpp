// Keyed text encoder: each character's code plus the key character's code, written
// as hexadecimal and reordered; decoding undoes both steps. A scramble, not a cipher.
#pragma once

#include <cstdint>

#include "vexlan256/text.hpp"

namespace vexlan256::ciphers {

// Texts and positions are 16-bit: a text longer than this raises overflow (6).
inline constexpr std::size_t kMaxTextLength = 32767;

// Decimal code of the key character at `position` (from 1). `key` is doubled in place
// until it reaches `position`. Empty key: the empty text. Position below 1: error 5.
Text KeyCodeAt(std::int16_t position, Text& key);

// The hexadecimal sums of character and key codes (uppercase, no leading zeros).
Text MakeHex(TextView str, Text& key);
// Characters from hexadecimal pairs less the key codes. A pair that is not hexadecimal
// raises 13; a difference outside 0..255 raises 5.
Text MakeStr(TextView str, Text& key);
// Odd positions first, then even positions; ZipInfo is its inverse.
Text SplitInfo(TextView str);
Text ZipInfo(TextView str);

Text Encrypt(TextView str, Text& key);  // SplitInfo(MakeHex(str))
Text Decrypt(TextView str, Text& key);  // MakeStr(ZipInfo(str))

}  // namespace vexlan256::ciphers
