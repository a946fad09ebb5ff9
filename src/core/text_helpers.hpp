// Small pure text procedures shared by the forms, ciphers and checks.
#pragma once

#include <cstdint>

#include "vexlan256/text.hpp"

namespace vexlan256 {

// Every apostrophe doubled and nothing else changed: a text for inside a SQL literal.
Text SqlQuote(TextView s);
Text HtmlEncode(TextView s);
Text DigitsOnly(TextView s);
Text RepeatKey(TextView s, TextView key);
bool HasBit(std::int16_t value, std::int16_t mask) noexcept;
bool IsValidEmail(TextView s);

}  // namespace vexlan256
