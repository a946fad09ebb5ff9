#include "utilities/order_number.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

#include "vexlan256/error.hpp"
#include "vexlan256/variant.hpp"

namespace vexlan256::utilities {

Text RandomHexDigits() {
  std::uint32_t r = 0;
  auto* p = reinterpret_cast<unsigned char*>(&r);
  std::size_t got = 0;
  while (got < sizeof r) {
    ssize_t n = getrandom(p + got, sizeof r - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      Raise(err::Library, u"the system's random source cannot be read");
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  Text out;
  for (int i = 4; i >= 0; --i) out += kHex[(r >> (4 * i)) & 0xF];
  return out;
}

Text OrderIdFrom(TextView random, TextView dateTime) {
  // The temporary file name's form: rad + five hex digits + .tmp, in upper case.
  Text s = ToUpperAscii(u"rad" + Text(random) + u".tmp") + Text(dateTime);
  for (const char16_t* cut : {u"RAD", u".TMP", u" ", u"/", u":"}) s = ReplaceAll(s, cut, u"");
  return s;
}

// The date and the time, one space between, also at midnight.
Text NewOrderId() {
  double now = Now();
  return OrderIdFrom(RandomHexDigits(), ShortDateText(now) + u" " + LongTimeText(now));
}

}  // namespace vexlan256::utilities
