// MD5 digest (RFC 1321) of a text, one message byte per UTF-16 code unit.
#pragma once

#include "vexlan256/text.hpp"

namespace vexlan256::ciphers {

// The digest of the low bytes of the code units of `message`, as 32 lowercase
// hexadecimal digits. Other parties hash the same bytes, so the byte rule is fixed.
Text Md5Hex(TextView message);

}  // namespace vexlan256::ciphers
