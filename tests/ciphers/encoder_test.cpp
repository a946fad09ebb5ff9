// Keyed text encoder: round trips, the digit rule, the reordering, the key lengthened
// in place, and decoders given texts they did not produce.
#include <gtest/gtest.h>

#include <random>

#include "ciphers/encoder.hpp"
#include "vexlan256/encoder.hpp"

namespace vexlan256 {
namespace {

using namespace ciphers;

// Both lengths are inclusive. Two codes from 32 to 126 add up to between 64 and 252, which is two
// hexadecimal digits, so texts and keys drawn here encode to twice the length.
Text RandomPrintable(std::mt19937& rng, std::size_t maxLen, std::size_t minLen = 0) {
  std::uniform_int_distribution<std::size_t> len(minLen, maxLen);
  std::uniform_int_distribution<int> ch(32, 126);
  Text s(len(rng), u' ');
  for (auto& c : s) c = static_cast<char16_t>(ch(rng));
  return s;
}

// A different exception type is not caught here and fails the test through the framework.
void ExpectError(std::int32_t number, const std::function<void()>& f) {
  try {
    f();
    ADD_FAILURE() << "no error raised, expected " << number;
  } catch (const Error& e) {
    EXPECT_EQ(e.number, number) << ToUtf8(e.description);
  }
}

TEST(Encoder, PrintableTextsRoundTripAtTwiceTheLength) {
  std::mt19937 rng(1234);
  for (int i = 0; i < 2000; ++i) {
    Text plain = RandomPrintable(rng, 200);
    Text key = RandomPrintable(rng, 20, 1);
    // Separate copies, because encoding may lengthen its key in place and decoding has to start
    // from the original.
    Text k1 = key, k2 = key;
    Text enc = Encrypt(plain, k1);
    ASSERT_EQ(enc.size(), 2 * plain.size());
    ASSERT_EQ(enc.find_first_not_of(u"0123456789ABCDEF"), Text::npos);
    ASSERT_EQ(Decrypt(enc, k2), plain) << ToUtf8(plain) << " / " << ToUtf8(key);
  }
}

TEST(Encoder, HexSumsAndReordering) {
  Text key = u"B";                       // 66
  EXPECT_EQ(MakeHex(u"A", key), u"83");  // 65 + 66 = 0x83
  Text low = Text(1, char16_t(1));
  Text k0 = Text(1, char16_t(2));
  EXPECT_EQ(MakeHex(low, k0), u"3");  // below 16: one digit
  Text hi = u"\u00FF";
  EXPECT_EQ(MakeHex(hi, key), u"141");  // 255 + 66: three digits
  // Characters 1, 3, 5 come first, then 2, 4, 6; ZipInfo interleaves the halves again.
  EXPECT_EQ(SplitInfo(u"ABCDEF"), u"ACEBDF");
  EXPECT_EQ(SplitInfo(u"X"), u"X");
  EXPECT_EQ(ZipInfo(u"ACEBDF"), u"ABCDEF");
  // Windows-1252 codes: the euro sign is 128.
  Text one = Text(1, char16_t(1));
  EXPECT_EQ(MakeHex(u"\u20AC", one), u"81");
}

TEST(Encoder, SplitThenZipIsIdentityForAnyLength) {
  std::mt19937 rng(7);
  for (int i = 0; i < 500; ++i) {
    // Lengths from 0 to 101 include odd ones, where the two halves differ in size.
    Text s = RandomPrintable(rng, 101);
    ASSERT_EQ(ZipInfo(SplitInfo(s)), s);
  }
}

TEST(Encoder, EmptyKeyGivesEmptyText) {
  Text key;
  EXPECT_EQ(Encrypt(u"anything", key), u"");
  EXPECT_EQ(Decrypt(u"8384", key), u"");
  EXPECT_EQ(KeyCodeAt(3, key), u"");
}

TEST(Encoder, KeyIsDoubledInPlaceUntilItReachesThePosition) {
  Text key = u"abc";
  // Positions count from 1. Doubling takes the length from 3 to 6, still short of 7, and then to
  // 12.
  EXPECT_EQ(KeyCodeAt(7, key), u"97");  // "abcabcabcabc"[7] = 'a'
  EXPECT_EQ(key, u"abcabcabcabc");
  Text k2 = u"xy";
  // Two characters already reach position 2, so the key stays as it is; 121 is 'y'.
  EXPECT_EQ(KeyCodeAt(2, k2), u"121");
  EXPECT_EQ(k2, u"xy");
  ExpectError(err::InvalidArgument, [] {
    Text k = u"abc";
    KeyCodeAt(0, k);
  });
  // Through late binding the caller's key variable receives the lengthened key.
  auto obj = CreateObject(u"vexlan256.Encoder");
  auto r =
      obj->Invoke(u"fEncrypt", InvokeKind::Call, {Variant(Text(u"hello")), Variant(Text(u"k"))});
  ASSERT_EQ(r.byref.size(), 2u);
  EXPECT_EQ(r.byref[1].first, u"sKey");
  // Five characters to encode take the key from 1 to 2, 4 and then 8 characters.
  EXPECT_EQ(r.byref[1].second.ToText(), u"kkkkkkkk");
  auto d = obj->Invoke(u"fDecrypt", InvokeKind::Call, {r.value, Variant(Text(u"k"))});
  EXPECT_EQ(d.value.type(), VarType::String);
  EXPECT_EQ(d.value.ToText(), u"hello");
}

TEST(Encoder, SumsOf256OrMoreNoLongerDecode) {
  // 255 + 255 is 0x1FE, three digits, so two characters give six digits instead of four and the
  // decoder's pairs no longer line up. Another text and an error are both accepted.
  Text key = u"\u00FF", k2 = key;
  Text enc = Encrypt(u"\u00FF\u00FF", key);  // "1FE1FE" reordered
  EXPECT_EQ(enc.size(), 6u);
  bool same = false;
  try {
    same = Decrypt(enc, k2) == u"\u00FF\u00FF";
  } catch (const Error&) {
  }
  EXPECT_FALSE(same);
}

TEST(Encoder, WrongKeyGivesOtherTextOrFails) {
  std::mt19937 rng(99);
  for (int i = 0; i < 200; ++i) {
    // At least one character, since an empty text would decode to itself under either key.
    Text plain = RandomPrintable(rng, 30, 1);
    // The keys differ at each of their six positions, so a decoded character cannot equal the
    // original: the first is off by 'S' - 'O', which is 4.
    Text key = u"Secret", other = u"Other!";
    Text enc = Encrypt(plain, key);
    try {
      EXPECT_NE(Decrypt(enc, other), plain);
    } catch (const Error& e) {
      EXPECT_EQ(e.number, err::InvalidArgument);
    }
  }
}

TEST(Encoder, BadInputRaisesTheErrorNotACrash) {
  struct Case {
    const char16_t* text;
    std::int32_t number;
  };
  const Case cases[] = {
      {u"G0", err::TypeMismatch},                                      // not hexadecimal
      {u" 41", err::TypeMismatch},                                     // a blank is not a digit
      {u"-1", err::TypeMismatch},      {u"00", err::InvalidArgument},  // 0 - key code is below 0
      {u"FF41", err::InvalidArgument},  // second pair: 0x41 less the code of K is below 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    ExpectError(c.number, [&] {
      // A fresh key for each case, so that lengthening in one cannot reach the next.
      Text key = u"K";
      MakeStr(c.text, key);
    });
  }
  // An odd length decodes its last single digit on its own.
  Text key = Text(1, char16_t(1));
  // 0x42 - 1 is 0x41, 'A'; the lone F is 15 - 1, 0x0E.
  EXPECT_EQ(MakeStr(u"42F", key), u"A\x0E");
  ExpectError(err::Overflow, [] {
    Text short_key = u"k";
    Encrypt(Text(32768, u'a'), short_key);
  });
  ExpectError(err::Overflow, [] { SplitInfo(Text(32768, u'a')); });
  Text k = u"k";
  // 32767 characters is the longest text accepted, one below the failing length above. 97 + 107 is
  // 0xCC, two digits for each character, and the doubled result may exceed that limit.
  EXPECT_EQ(MakeHex(Text(32767, u'a'), k).size(), 2u * 32767);
}

}  // namespace
}  // namespace vexlan256
