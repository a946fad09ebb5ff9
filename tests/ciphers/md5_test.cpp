// MD5 digest: the RFC 1321 suite, block boundaries, the low-byte rule and the
// late-bound member.
#include <gtest/gtest.h>

#include "ciphers/md5.hpp"
#include "vexlan256/cmd5.hpp"

namespace vexlan256 {
namespace {

struct Md5Case {
  const char* input;
  const char* digest;
};

TEST(Md5, Rfc1321Suite) {
  const Md5Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ciphers::Md5Hex(FromUtf8(c.input)), FromAscii(c.digest)) << c.input;
}

// Padding faults show at 55/56 (one or two tail blocks) and 64 (a full block).
TEST(Md5, BlockBoundaries) {
  EXPECT_EQ(ciphers::Md5Hex(Text(55, u'a')), u"ef1772b6dff9a122358552954ad0df65");
  EXPECT_EQ(ciphers::Md5Hex(Text(56, u'a')), u"3b0c8ac703f828b04c6c197006d17218");
  EXPECT_EQ(ciphers::Md5Hex(Text(64, u'a')), u"014842d480b571495a4a0363793f7367");
  // Every byte value, four times (hashlib's digest of the same bytes).
  Text all;
  for (int r = 0; r < 4; ++r)
    for (int b = 0; b < 256; ++b) all += static_cast<char16_t>(b);
  EXPECT_EQ(ciphers::Md5Hex(all), u"b2ea9f7fcea831a4a63b213f41a8855b");
}

TEST(Md5, OnlyTheLowByteOfEachCodeUnitCounts) {
  EXPECT_EQ(ciphers::Md5Hex(u"\u20AC"), u"20a7f30fb9f8e145422b66b3d4f4da70");
  EXPECT_EQ(ciphers::Md5Hex(u"\u00AC"), u"20a7f30fb9f8e145422b66b3d4f4da70");
  EXPECT_EQ(ciphers::Md5Hex(u"\u0141"), ciphers::Md5Hex(u"A"));
  EXPECT_EQ(ciphers::Md5Hex(u"A"), u"7fc56270e7a70fa81a5935b72eacbe29");
  // A character outside the BMP is two code units: two bytes.
  EXPECT_EQ(ciphers::Md5Hex(u"\U0001F600"), ciphers::Md5Hex(Text{char16_t(0x3D), char16_t(0x00)}));
}

TEST(Md5, LateBoundCallLeavesTheArgumentAndAnswersLowercase) {
  auto obj = CreateObject(u"vexlan256.cMD5");
  auto r = obj->Invoke(u"md5", InvokeKind::Call, {Variant(Text(u"message digest"))});
  EXPECT_EQ(r.value.ToText(), u"f96b697d7cb7938d525a2f31aaf161d0");
  ASSERT_EQ(r.byref.size(), 1u);
  EXPECT_EQ(r.byref[0].first, u"sMessage");
  EXPECT_EQ(r.byref[0].second.ToText(), u"message digest");
  cMD5 typed;
  Text m = u"The quick brown fox";
  Text d = typed.md5(m);
  EXPECT_EQ(d.size(), 32u);
  EXPECT_EQ(d.find_first_not_of(u"0123456789abcdef"), Text::npos);
}

}  // namespace
}  // namespace vexlan256
