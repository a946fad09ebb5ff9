// The type library's classes: all 21, in their order, under their names and
// identifiers, each creatable both ways and with distinct identifiers.
#include <gtest/gtest.h>

#include <set>

#include "core/dispatch.hpp"

using namespace vexlan256;

namespace {

// The expected registration of one class: its bare name without the "vexlan256." prefix, and its
// two identifiers in upper case with braces, the spelling the registry must hold.
struct Registered {
  const char16_t* name;
  const char16_t* clsid;
  const char16_t* iid;
};

// The order of the rows matters: row i is compared with entry i of AllClasses(). A class added to
// the registry needs its row at the same place here.
const Registered kClasses[] = {
    {u"decrypt", u"{57B5286F-D49B-4EC0-AE87-F844F0FFE3B1}",
     u"{0414F941-FC15-4E4E-BBDC-C9BC2EB7B4C3}"},
    {u"OleDB", u"{8379C7D2-14CE-4107-9CD7-DEEA1A78D2CF}",
     u"{94878132-9975-4666-909A-15F5198FBB96}"},
    {u"cccheck", u"{6AF88699-3B3E-4B43-A1DC-77CB1B372EB5}",
     u"{FF1DF53E-3547-40C7-84E3-8876535C2A52}"},
    {u"InIPrefs", u"{7F56EA56-EC15-45B2-AA18-A0A471972FFE}",
     u"{61A9FF86-9B25-4553-8376-321D7AF1FB65}"},
    {u"WordDoc", u"{1070BCF2-CE67-41AD-99E0-2892FADE8359}",
     u"{897F2215-C2B8-4461-A959-876931BA9E11}"},
    {u"dllInfo", u"{0CB07095-6FEE-4942-8408-BC1AE125FDFA}",
     u"{948C6FB1-8441-45DB-809E-AB426EB91AE0}"},
    {u"MailMerge", u"{89B4D75F-D3DE-4CCA-811B-C1F1675CA7D7}",
     u"{348BEF13-D7B0-49E1-A768-E908905AB946}"},
    {u"cMD5", u"{504F45A6-C526-4201-957E-8B5CCEA7BB83}", u"{B213171F-56A7-46F7-B429-88FC9220BDCC}"},
    {u"Encoder", u"{B621CC04-B2F7-4EC6-B1BA-ACF5D7B50013}",
     u"{2EA41563-0092-46B9-A409-203AD9290D09}"},
    {u"orderNumber", u"{780360FF-5622-4567-8F38-26E105DFB397}",
     u"{17B4A7B5-743B-4211-A062-4CDBDA300E99}"},
    {u"ReportPageInstanceTpParam", u"{F8722C53-E875-4836-A97C-574992DE3C9E}",
     u"{F4ABD710-9ACF-4749-A274-18A0B7D3A43E}"},
    {u"ReportOriginalParameter", u"{A850EF51-7EA6-4085-8F6B-BF81DA0A5DC9}",
     u"{20FA5B29-7446-4E0D-8551-50974BE78F07}"},
    {u"dedupe", u"{B81CA622-EACE-4F95-85E8-5BD19D515018}",
     u"{58997942-4BF6-4957-8D57-2C8C62A30284}"},
    {u"address", u"{13ECD450-A9DE-4BA6-BE1B-D17B334F5802}",
     u"{0A794914-913E-4DED-A9D8-7FE8FDE104BB}"},
    {u"ReportParameter", u"{87959D52-9382-4AF6-B3FF-4D882B0DFF6C}",
     u"{5AB71627-0432-424F-BCDB-B2A4D47121AA}"},
    {u"ReportParameterSet", u"{5571A257-7E37-4FAE-AE13-462F0261CAAF}",
     u"{B68216C8-EF73-4D2D-B0A4-4110A1F652BA}"},
    {u"Helper", u"{08640981-2D91-48FD-8946-82DE9A1F8C2C}",
     u"{E9D54F3D-BDF0-4446-A12A-DCD6D1081F6A}"},
    {u"ReportPageInstance", u"{90FEB8E0-A1CB-4FB2-8D65-79C50A0E06C5}",
     u"{9A8963F6-D0C6-44B6-9EAD-95600475C21D}"},
    {u"Report", u"{FBF1D931-BA8F-468D-98C4-21B3833A6868}",
     u"{DFB2EFAC-613F-4951-A2F7-F9EB9A75597C}"},
    {u"RegEx", u"{2B3928C7-09FB-4B7C-B224-29C73CF12119}",
     u"{7B461FD3-225F-4FE4-A373-2DD8FC21AA8D}"},
    {u"Codes", u"{F8EE3D23-7DD9-4B76-BBBC-8688369DA380}",
     u"{D610609E-5B95-4142-AD61-5FCA0BB7429A}"},
};

TEST(ClassRegistry, EveryClassInTypeLibraryOrder) {
  const auto& all = AllClasses();
  // This must be an ASSERT: the loop below indexes kClasses with positions taken from
  // AllClasses(), so a longer registry would read past the end of the table.
  ASSERT_EQ(all.size(), std::size(kClasses));
  // Class and interface identifiers go into one set, so a value shared between two classes fails,
  // and so does a class identifier that equals some interface identifier.
  std::set<Text> ids;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Registered& r = kClasses[i];
    SCOPED_TRACE(ToUtf8(r.name));
    EXPECT_EQ(all[i]->name, r.name);
    EXPECT_EQ(all[i]->progId, u"vexlan256." + Text(r.name));
    EXPECT_EQ(all[i]->clsid, r.clsid);
    EXPECT_EQ(all[i]->iid, r.iid);
    EXPECT_TRUE(ids.insert(r.clsid).second);
    EXPECT_TRUE(ids.insert(r.iid).second);
    EXPECT_FALSE(all[i]->members.empty());

    // By name in any letter case and by identifier, the same class comes back.
    auto byName = CreateObject(ToUpperAscii(all[i]->progId));
    // The table holds upper-case hex digits, so lower-casing the text shows that identifiers are
    // matched without regard to case. The two checks below compare ClassInfo addresses, not
    // contents: an object has to point at the very record that AllClasses() lists.
    auto byId = CreateObject(ToLowerAscii(r.clsid));
    EXPECT_EQ(&byName->Class(), all[i]);
    EXPECT_EQ(&byId->Class(), all[i]);
  }
}

TEST(ClassRegistry, UnknownNamesAreRefused) {
  // The cases are an unknown class behind the right prefix, a real class name without its prefix,
  // a well-formed identifier that no class has, and an empty text. All four must fail with the
  // same number.
  for (const char16_t* name :
       {u"vexlan256.nothing", u"address", u"{00000000-0000-0000-0000-000000000000}", u""}) {
    try {
      CreateObject(name);
      ADD_FAILURE() << ToUtf8(name);
    } catch (const Error& e) {
      EXPECT_EQ(e.number, 429);
    }
  }
}

TEST(ClassRegistry, IdentifiersCountInDeclarationOrder) {
  // Within a class, a member's identifier is fixed by its place, except the default
  // member (0) and the enumeration member (-4); accessors of one property share one.
  for (const ClassInfo* c : AllClasses()) {
    SCOPED_TRACE(ToUtf8(c->name));
    // Holds the identifier of the last ordinary member. It starts at 0, so the first ordinary
    // member must be 1.
    std::int32_t last = 0;
    Text lastName;
    for (const auto& m : c->members) {
      // Skipped before last is updated, so a default or enumeration member uses up no number. In
      // Report, PageInstanceCount is 7, NewEnum and PageInstanceItem are skipped, and
      // OriginalParameterCount must be 8.
      if (m.dispid == DispidDefault || m.dispid == DispidNewEnum) continue;
      // Only neighbours are compared, so the read and write accessors of one property have to
      // stand next to each other in the member table. If another member stood between them, the
      // second accessor would be expected to have a new number.
      if (m.name == lastName) {
        EXPECT_EQ(m.dispid, last);
      } else {
        EXPECT_EQ(m.dispid, last + 1) << ToUtf8(m.name);
      }
      last = m.dispid;
      lastName = m.name;
    }
  }
}

}  // namespace
