// The library's string cipher (codes shifted by the deployment's cipher key) and the
// SQL Server connection string built from its parts.
#pragma once

#include "vexlan256/text.hpp"

namespace vexlan256::ciphers {

// The cipher key from the deployment setting cipher_key; raises when it is not set.
Text CipherKey();

// Each character's code plus (Scramble) or minus (Unscramble) the code of the key
// character at the same position, the key repeated. A code outside 0..255 raises 5; a
// text longer than 32767 characters raises 6. Both take the empty text to itself.
Text Scramble(TextView plain);
Text Unscramble(TextView scrambled);

// "Driver=SQL Server;server=...;uid=...;pwd=...;database=...;". When `decode` is true
// the password is unscrambled first and written back. A value that would change the
// string's structure (it holds ';', '{' or '}') is written in ODBC braces.
Text AssembleConnectionString(TextView server, TextView user, Text& password, TextView database,
                              bool decode);

}  // namespace vexlan256::ciphers
