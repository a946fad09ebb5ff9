// Initials, first words and display names of addresses: the formats that need no
// templates from the database.
#include <gtest/gtest.h>

#include "contacts/names/name_formats.hpp"
#include "vexlan256/address.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256 {
namespace {

struct Case {
  const char16_t* in;
  const char16_t* out;
};

TEST(NameFormats, Initials) {
  // Separators stay in the result; capitals only once a separator has been seen.
  const Case cases[] = {
      {u"", u""},
      {u"john", u"j"},
      {u"john paul", u"J P"},
      {u"Mary-Ann", u"M-A"},
      {u"J.R.", u"J.R."},
      {u"jean-luc picard", u"J-L P"},
      {u"anne ", u"A "},
      {u"o'neil smith", u"O S"},
      // A character beyond the Basic Multilingual Plane is two units, never split.
      {u"\U0001F600 smith", u"\U0001F600 S"},
      {u"ann \U0001F600", u"A \U0001F600"},
  };
  for (const Case& c : cases) EXPECT_EQ(names::Initials(c.in), c.out) << ToUtf8(c.in);
}

TEST(NameFormats, FirstWordShortensTheCallersVariable) {
  const Case cases[] = {
      {u"Anne Marie", u"Anne"},
      {u"Anne", u"Anne"},
      {u" Anne", u""},
      {u"", u""},
  };
  for (const Case& c : cases) {
    Variant word(Text(c.in));
    EXPECT_EQ(names::FirstWord(word), c.out) << ToUtf8(c.in);
    EXPECT_EQ(word.ToText(), c.out) << ToUtf8(c.in);
  }
  Variant omitted;  // Empty becomes the empty text
  EXPECT_EQ(names::FirstWord(omitted), u"");
  EXPECT_TRUE(omitted.IsText());
}

TEST(NameFormats, DisplayAddressName) {
  struct D {
    const char16_t *a1, *town, *county, *out;
  };
  const D cases[] = {
      {u"1 High Street", u"Leeds", u"West Yorkshire", u"1 High Street, Leeds, WEST YORKSHIRE"},
      {u"", u" Leeds ", u"", u"Leeds"},
      {u"  ", u"", u"kent", u"KENT"},
      {u"Flat 2, Mill's Yard", u"", u"", u"Flat 2, Mill's Yard"},
  };
  for (const D& c : cases) EXPECT_EQ(names::DisplayAddressName(c.a1, c.town, c.county), c.out);
}

// All three empty is a failure: with the trap armed the member returns "" and the
// named number form; with it off the failure reaches the caller and LastError stays.
TEST(NameFormats, DisplayAddressNameOfNothingIsTrapped) {
  address a;
  Text none;
  ThreadSettings::Current().SysDebug = true;
  a.LastError = u"before";
  EXPECT_EQ(a.DisplayAddressName(none, none, none), u"");
  EXPECT_EQ(a.LastError, u"DisplayAddressName:- 5: " + StandardDescription(5));

  ThreadSettings::Current().SysDebug = false;
  a.LastError = u"before";
  try {
    a.DisplayAddressName(none, none, none);
    ADD_FAILURE() << "no failure raised";
  } catch (const Error& e) {
    EXPECT_EQ(e.number, 5);
  }
  EXPECT_EQ(a.LastError, u"before");
}

TEST(NameFormats, LateBoundMembers) {
  auto a = CreateObject(u"vexlan256.address");
  auto r = a->Invoke(u"GetInitials", InvokeKind::Call, {Variant(u"jean-luc picard")});
  EXPECT_EQ(r.value.ToText(), u"J-L P");
  r = a->Invoke(u"GetFirstWord", InvokeKind::Call, {Variant(u"Anne Marie")});
  EXPECT_EQ(r.value.ToText(), u"Anne");
  ASSERT_EQ(r.byref.size(), 1u);
  EXPECT_EQ(r.byref[0].first, u"sWord");
  EXPECT_EQ(r.byref[0].second.ToText(), u"Anne");
  r = a->Invoke(u"DisplayAddressName", InvokeKind::Call,
                {Variant::Missing(), Variant(u"Leeds"), Variant(u"kent")});
  EXPECT_EQ(r.value.ToText(), u"Leeds, KENT");
}

}  // namespace
}  // namespace vexlan256
