// The render URL: value encoding, the choice of temporary, user-defined or stored value,
// checksums (expected digests computed outside this library), date parts, "[/NULL]".
#include <gtest/gtest.h>

#include "reports/render_url.hpp"
#include "reports/report_db.hpp"

namespace vexlan256::testing {
namespace {

TEST(EncodeUrlValue, LettersAndDigitsStayEverythingElseIsCoded) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"Ab09yZ", u"Ab09yZ"},
      {u"a b", u"a+b"},
      {u"\t", u"%09"},
      {u"'", u"%27"},
      {u"%+&=?/", u"%25%2B%26%3D%3F%2F"},
      {u"\u00e9\u00ff", u"%E9%FF"},  // Windows-1252 codes, uppercase digits
      {u"\u20ac\u2019", u"%80%92"},  // where Windows-1252 differs from Latin-1
      {u"\u0081", u"%81"},           // an unused code stays its own code
      // Outside the code page: the UTF-16 code units, so nothing becomes "?".
      {u"\u0141\u00f3d\u017a", u"%u0141%F3d%u017A"},
      {u"\u0416", u"%u0416"},
      {u"\U0001F600", u"%uD83D%uDE00"},
      {u"?", u"%3F"},
      {u"", u""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(reports::EncodeUrlValue(in), out) << ToUtf8(in);
}

// Every encoded value decodes to the text it came from, inside the code page or not.
TEST(EncodeUrlValue, DecodesBackWhole) {
  Text all;
  for (int c = 1; c < 256; ++c) all += Cp1252Char(c);
  for (const Text& t : {all, Text(u"\u0141\u00f3d\u017a \u0416 \U0001F600 \u0081 %u0041 +")}) {
    EXPECT_EQ(reports::DecodeUrlText(reports::EncodeUrlValue(t)), t) << ToUtf8(t);
    EXPECT_EQ(reports::DecodeUrlText(reports::EncodeUrlName(t)), t) << ToUtf8(t);
  }
  for (const char16_t* bad : {u"%", u"%4", u"%G1", u"%u12", u"%u12G4"})
    EXPECT_FALSE(reports::DecodeUrlText(bad)) << ToUtf8(bad);
}

// Pass names keep their form, except what would end or split a query pair.
TEST(EncodeUrlName, OnlyCharactersThatBreakAPairAreCoded) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"start_date", u"start_date"},       {u"a.b-c~(d)'", u"a.b-c~(d)'"},
      {u"a#b&c d", u"a%23b%26c+d"},         {u"x=1%+", u"x%3D1%25%2B"},
      {u"\u00e9\u0416\t", u"%E9%u0416%09"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(reports::EncodeUrlName(in), out) << ToUtf8(in);
}

// The signed bytes: lengths in UTF-8 bytes, so no two lists of pairs give one message.
TEST(LinkSignature, MessageBytesAndDigest) {
  const std::vector<std::pair<Text, Text>> pairs = {{u"a", u"\u0141"}, {u"", u"b,c"}};
  EXPECT_EQ(reports::LinkSignatureMessage(u"r.asp", pairs),
            "23:vexlan256 render link 1,5:r.asp,1:2,1:a,2:\xc5\x81,0:,3:b,c,");
  // Moving a character from a value to the next name changes the message.
  EXPECT_NE(reports::LinkSignatureMessage(u"r.asp", {{u"a", u"bc"}, {u"d", u""}}),
            reports::LinkSignatureMessage(u"r.asp", {{u"a", u"b"}, {u"cd", u""}}));
  // Computed with Python's hmac over the message above under the key "key".
  EXPECT_EQ(reports::LinkSignature(u"r.asp", pairs, u"key"),
            u"cf260b5e26ecc279e25fde55352a0b6667ae22608c996627b2ed445b197b6782");
}

// The text between `before` and the next "&" (or the end); "" when `before` is absent.
std::string After(const std::string& url, const std::string& before) {
  const std::size_t at = url.find(before);
  if (at == std::string::npos) return "";
  const std::size_t from = at + before.size();
  return url.substr(from, url.find('&', from) - from);
}

bool IsDigest(const std::string& s) {
  return s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

class RenderUrl : public ReportDb {
 protected:
  // Loads report `ref` with its one page instance current.
  std::shared_ptr<ReportPageInstance> Load(std::int16_t ref) {
    r.SetupReportToRender({.theReportRef = ref, .theReportPageRef = LastPage()});
    return r.CurrentPageInstance();
  }
  // The link without its signed tail, after checking the tail: the report, the page and
  // the signature of the render page and every pair before it.
  Text Url(const Text& key = u"k") {
    const Text url = r.ReportRenderURL({.theGlobalHashKey = key});
    const std::size_t tail = url.find(u"&ReportRef=");
    EXPECT_NE(tail, Text::npos) << ToUtf8(url);
    if (tail == Text::npos) return url;
    const std::size_t q = url.find(u'?');
    const std::size_t sig = url.find(u"&LinkSignature=");
    EXPECT_EQ(url.substr(tail, sig - tail),
              u"&ReportRef=" + ToText(r.Report_REF()) + u"&PageRef=" +
                  ToText(r.CurrentPageInstance()->ReportPageInstanceRef()));
    auto pairs = reports::DecodeQuery(TextView(url).substr(q + 1, sig - q - 1));
    EXPECT_TRUE(pairs);
    if (pairs) {
      EXPECT_EQ(url.substr(sig + 15), reports::LinkSignature(url.substr(0, q), *pairs, key));
    }
    return url.substr(0, tail);
  }
  Report r;
};

TEST_F(RenderUrl, ValuesChecksumsDatePartsAndNull) {
  const std::int16_t ref = NewReport({{u"name", u"Name", u"'a b'", rpdtText},
                                      {u"start", u"Start", u"'05/07/2026'", rpdtDate},
                                      {u"venue", u"Venue", u"'[/NULL]'", rpdtText}});
  Load(ref);
  // Each stored value is followed by its checksum pair once more; "[/NULL]" sends only
  // that pair, with the last whole-value checksum.
  EXPECT_EQ(ToUtf8(Url()),
            "render.asp?name=a+b&PCheckSum1=f353d9ba79fca4165a34cab09b73d129"
            "&PCheckSum1=f353d9ba79fca4165a34cab09b73d129"
            "&start=05%2F07%2F2026&PCheckSum2=69441e0ec4c4a26afc7575418121ea0b"
            "&startD=5&PCheckSum2D=b8ff4dc6d265572f638730b160aec456"
            "&startM=7&PCheckSum2M=c568a916eed058094815f9f87ac64212"
            "&startY=2026&PCheckSum2Y=6fdc2d4369d40c570471f8a1fcead1c2"
            "&PCheckSumDateCheck2=Y&PCheckSum2=69441e0ec4c4a26afc7575418121ea0b"
            "&&PCheckSum3=69441e0ec4c4a26afc7575418121ea0b&ParamCount=3");
}

TEST_F(RenderUrl, NoParametersAndALeadingNull) {
  Load(NewReport({}));
  EXPECT_EQ(Url(), u"render.asp?&ParamCount=0");
  Load(NewReport({{u"v", u"V", u"'[/NULL]'", rpdtText}}));
  EXPECT_EQ(Url(), u"render.asp?&PCheckSum1=&ParamCount=1");  // no checksum computed yet
  Load(NewReport({{u"v", u"V", u"'[/null]'", rpdtText}}));    // letter case counts
  EXPECT_EQ(Url(), Text(u"render.asp?v=%5B%2Fnull%5D&PCheckSum1=07c2eaa940596b492b4b6fc2a3d35015") +
                       u"&PCheckSum1=07c2eaa940596b492b4b6fc2a3d35015&ParamCount=1");
}

// A temporary value keyed by the stored value wins, then a user-defined value keyed by
// the definition's name; neither sends the extra pair.
TEST_F(RenderUrl, TemporaryThenUserDefinedThenStored) {
  auto page = Load(NewReport({{u"t", u"Town", u"'Talk'", rpdtText}}));
  const Text stored = u"t=Talk&PCheckSum1=4de68afd5e3caf7d7a170e868dc90e2e";
  EXPECT_EQ(Url(), u"render.asp?" + stored + u"&PCheckSum1=4de68afd5e3caf7d7a170e868dc90e2e" +
                       u"&ParamCount=1");
  Text townKey = u"town", udValue = u"ud";
  page->AddUserDefinedParameter(townKey, udValue);
  EXPECT_EQ(Url(), u"render.asp?t=ud&PCheckSum1=2c4b32faaf887bb9f0d989d939319e46&ParamCount=1");
  Text talkKey = u"TALK", tempValue = u"temp";
  page->AddTempParameter(talkKey, tempValue);
  EXPECT_EQ(Url(), u"render.asp?t=temp&PCheckSum1=5aa5e2f24781c4ab940c9bc0b8a7a57b&ParamCount=1");
  Variant k(u"talk");
  page->RemoveTempParameter(k);
  page->RemoveUserDefinedParameter(k = Variant(u"Town"));
  EXPECT_NE(Url().find(stored), Text::npos);
}

TEST_F(RenderUrl, DatePartsOnlyForDateTypesHoldingDates) {
  struct Case {
    const char* name;
    const char16_t* value;
    int type;
    const char* parts;  // the date keys' values, or "" for none
  };
  const Case cases[] = {
      {"date", u"'5/7/2026'", rpdtDate, "5|7|2026"},
      {"date and time", u"'31/12/2026 17:00:00'", rpdtDateTime, "31|12|2026"},
      {"ISO form", u"'2026-03-04'", rpdtDate, "4|3|2026"},
      {"month name", u"'4 Mar 2026'", rpdtDateTime, "4|3|2026"},
      {"a time alone", u"'10:30'", rpdtDateTime, "30|12|1899"},
      {"date-like text", u"'05/07/2026'", rpdtText, ""},
      {"date-like number", u"'05/07/2026'", rpdtNumber, ""},
      {"not a date", u"'next week'", rpdtDate, ""},
      {"no such day", u"'31/02/2026'", rpdtDate, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(NewReport({{u"d", u"D", c.value, c.type}}));
    const std::string url = ToUtf8(Url());
    std::string parts;
    if (url.find("&PCheckSumDateCheck1=Y") != std::string::npos) {
      for (const char* p : {"D", "M", "Y"}) {
        EXPECT_TRUE(IsDigest(After(url, std::string("&PCheckSum1") + p + "="))) << url;
        parts += (parts.empty() ? "" : "|") + After(url, std::string("&d") + p + "=");
      }
    }
    EXPECT_EQ(parts, c.parts) << url;
  }
}

TEST_F(RenderUrl, AnyCharactersAreEncoded) {
  const std::int16_t ref = NewReport({{u"v", u"V", u"''", rpdtText}});
  auto page = Load(ref);
  Text all;
  for (int c = 1; c < 256; ++c)
    if (c != ' ') all += Cp1252Char(c);
  all = u"x" + all + u"x";  // the value is trimmed when read
  Variant one(std::int32_t{1});
  page->ParameterSet()->Item(one)->ParameterValue(Variant(all));
  const std::string url = ToUtf8(Url(u"k\u00e9y&=?%\u20ac"));
  ASSERT_TRUE(IsDigest(After(url, "&PCheckSum1=")));
  const std::string encoded = After(url, "?v=");
  EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                      "0123456789+%"),
            std::string::npos)
      << encoded;
  Text decoded;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    if (encoded[i] == '%') {
      decoded += Cp1252Char(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += encoded[i] == '+' ? u' ' : static_cast<char16_t>(encoded[i]);
    }
  }
  EXPECT_EQ(decoded, all);
}

TEST_F(RenderUrl, Failures) {
  const std::int16_t ref = NewReport({{u"v", u"V", u"'1'", rpdtText}});
  SaveValue(LastPage(), u"V", u"NULL");
  Load(ref);
  EXPECT_EQ(FailureOf([&] { Url(); }), 94);  // a null saved value cannot be read
  EXPECT_EQ(FailureOf([&] {
              r.ReportRenderURL({.theGlobalHashKey = u"k", .ReportPageInstanceRef = 999});
            }),
            5);
  r.LoadReport({.theReportRef = 1});  // no current page instance
  EXPECT_EQ(FailureOf([&] { Url(); }), 5);
}

}  // namespace
}  // namespace vexlan256::testing
