// String cipher and connection strings under a made-up cipher key.
#include <gtest/gtest.h>

#include <random>

#include "ciphers/string_cipher.hpp"
#include "utilities/scoped_env.hpp"
#include "vexlan256/decrypt.hpp"
#include "vexlan256/oledb.hpp"

namespace vexlan256 {
namespace {

using testing::ScopedEnv;

// The highest letter is 'y', 121, so printable text reaches at most 126 + 121 = 247 and stays
// within one byte.
constexpr const char* kTestKey = "QwErTyUiOpAsDf";  // 14 letters, made up for the tests

// The framework builds a new fixture for each test, so the key is set again every time.
class StringCipher : public ::testing::Test {
 protected:
  ScopedEnv env{{"VEXLAN256_CIPHER_KEY", kTestKey}};
};

TEST_F(StringCipher, PrintableTextsRoundTrip) {
  std::mt19937 rng(42);
  // Lengths start at 1 because an empty text encrypts to Empty, which would fail the IsText check
  // below.
  std::uniform_int_distribution<int> ch(32, 126), len(1, 80);
  decrypt d;
  for (int i = 0; i < 2000; ++i) {
    Text plain(static_cast<std::size_t>(len(rng)), u' ');
    for (auto& c : plain) c = static_cast<char16_t>(ch(rng));
    Variant enc = d.fEncryptString(plain);
    ASSERT_TRUE(enc.IsText());
    ASSERT_EQ(enc.text().size(), plain.size());
    Text scrambled = enc.text();
    ASSERT_EQ(d.fDecryptString(scrambled).ToText(), plain);
  }
}

TEST_F(StringCipher, EachCodeIsShiftedByTheKeyRepeated) {
  // Position 15 uses the key's first character again.
  Text plain(15, char16_t(1));
  Text s = ciphers::Scramble(plain);
  Text key = FromAscii(kTestKey);
  // For i = 14 the index wraps to 0: 'Q' is 81, so the code 1 becomes 82.
  for (std::size_t i = 0; i < 15; ++i) EXPECT_EQ(s[i], key[i % 14] + 1) << i;
}

TEST_F(StringCipher, EmptyTexts) {
  decrypt d;
  Text empty;
  // The two directions answer an empty text differently: Empty when encrypting, Boolean False when
  // decrypting.
  EXPECT_TRUE(d.fEncryptString(empty).IsEmpty());
  Variant f = d.fDecryptString(empty);
  EXPECT_EQ(f.type(), VarType::Boolean);
  EXPECT_FALSE(f.ToBoolean());
}

TEST_F(StringCipher, OutOfRangeCodesAndLongTextsFail) {
  decrypt d;
  Text high = u"\u00FF";  // 255 + a letter is above 255
  Text low = u"\x01";     // 1 - a letter is below 0
  Text tooLong(32768, u'a');
  // Each text goes in the direction that leaves the byte range under the key's first letter: 255 +
  // 81 = 336 when encrypting, 1 - 81 = -80 when decrypting.
  for (auto* t : {&high, &low}) {
    try {
      t == &high ? d.fEncryptString(*t) : d.fDecryptString(*t);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.number, err::InvalidArgument);
    }
  }
  EXPECT_THROW(d.fEncryptString(tooLong), Error);
}

TEST_F(StringCipher, AssembleString) {
  OleDB o;
  decrypt d;
  Text server = u"db1", user = u"sa", db = u"members";
  Text plainPwd = u"a-long-password-of-24ch";
  Text scrambled = d.fEncryptString(plainPwd).ToText();

  bool no = false, yes = true;
  // One variable serves both calls below: the first must leave it scrambled, or the second would
  // have nothing to decode.
  Text pwd = scrambled;
  EXPECT_EQ(o.fAssembleString(server, user, pwd, db, no).ToText(),
            u"Driver=SQL Server;server=db1;uid=sa;pwd=" + scrambled + u";database=members;");
  EXPECT_EQ(pwd, scrambled);

  EXPECT_EQ(o.fAssembleString(server, user, pwd, db, yes).ToText(),
            u"Driver=SQL Server;server=db1;uid=sa;pwd=a-long-password-of-24ch;database=members;");
  EXPECT_EQ(pwd, plainPwd);  // written back

  // Decoding is asked for with an empty password. The string must show nothing after "pwd=",
  // although fDecryptString answers False for an empty text.
  Text e1, e2, e3, e4;
  EXPECT_EQ(o.fAssembleString(e1, e2, e3, e4, yes).ToText(),
            u"Driver=SQL Server;server=;uid=;pwd=;database=;");
  EXPECT_EQ(e3, u"");

  // Late bound: the decoded password reaches the caller's variable.
  auto obj = CreateObject(u"vexlan256.OleDB");
  auto r =
      obj->Invoke(u"fAssembleString", InvokeKind::Call,
                  {Variant(server), Variant(user), Variant(scrambled), Variant(db), Variant(true)});
  // All five arguments come back; the password is the third, at index 2.
  ASSERT_EQ(r.byref.size(), 5u);
  EXPECT_EQ(r.byref[2].first, u"sPassword");
  EXPECT_EQ(r.byref[2].second.ToText(), plainPwd);
}

// A value holding ';' would otherwise add or override connection attributes.
TEST_F(StringCipher, ValuesThatWouldChangeTheStringAreBraced) {
  Text pwd = u"x;database=master";
  EXPECT_EQ(ciphers::AssembleConnectionString(u"s", u"u", pwd, u"d", false),
            u"Driver=SQL Server;server=s;uid=u;pwd={x;database=master};database=d;");
  // A closing brace inside a braced value is doubled, so "a}b" becomes "{a}}b}" and the value does
  // not end early.
  Text pwd2 = u"a}b";
  EXPECT_EQ(ciphers::AssembleConnectionString(u"s", u"u", pwd2, u"d", false),
            u"Driver=SQL Server;server=s;uid=u;pwd={a}}b};database=d;");
}

// A plain TEST, because the fixture above would supply a key.
TEST(StringCipherSettings, MissingKeyNamesTheSetting) {
  ScopedEnv env{{"VEXLAN256_CIPHER_KEY", nullptr}};
  decrypt d;
  Text t = u"abc";
  try {
    d.fEncryptString(t);
    ADD_FAILURE() << "no error without a cipher key";
  } catch (const Error& e) {
    // Looks for the setting's name alone, so the rest of the message may be reworded.
    EXPECT_NE(ToUtf8(e.description).find("cipher_key"), std::string::npos);
  }
  // The empty text needs no key.
  Text empty;
  EXPECT_TRUE(d.fEncryptString(empty).IsEmpty());
}

}  // namespace
}  // namespace vexlan256
