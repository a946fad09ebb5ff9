// The public interfaces of the report, mail merge, Word document and duplicate search
// classes: creation, member lists and identifiers, parameter signatures, by-reference
// write-back, the members that work on the in-memory object model, and the members
// that are not built yet.
#include <gtest/gtest.h>

#include <string>

#include "classes/classes.hpp"
#include "classes/enumerations.hpp"
#include "classes/glue.hpp"
#include "vexlan256/address.hpp"
#include "vexlan256/dedupe.hpp"
#include "vexlan256/mailmerge.hpp"
#include "vexlan256/report.hpp"
#include "vexlan256/worddoc.hpp"

using namespace vexlan256;

namespace {

// One class as hosts see it. The name is a narrow text because it also serves as the test's name
// suffix and in failure messages; the tests widen it with FromAscii before they look anything up.
struct ClassCase {
  const char* name;
  const char16_t* clsid;
  std::vector<const char16_t*> members;  // declaration order
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it, a
// failing case would be shown as the raw bytes of the struct.
void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.name; }

// Each property is listed once, however many accessors it has, since the member test folds
// neighbouring accessors into one name. The order is part of what is checked because the
// identifiers follow from it.
std::vector<ClassCase> Cases() {
  return {
      {"Report",
       u"{FBF1D931-BA8F-468D-98C4-21B3833A6868}",
       {u"Report_REF", u"ReportName", u"ReportFileNameOld", u"ReportFileNameNew", u"ReportStatus",
        u"ReportUserContext", u"PageInstanceCount", u"NewEnum", u"PageInstanceItem",
        u"OriginalParameterCount", u"OriginalParameterItem", u"CurrentPageInstance", u"LoadReport",
        u"CreateNewPageInstance", u"SaveReport", u"SetupReportToRender", u"ReportRenderURL"}},
      {"ReportPageInstance",
       u"{90FEB8E0-A1CB-4FB2-8D65-79C50A0E06C5}",
       {u"ReportPageInstanceRef", u"ReportRef", u"PageName", u"PageReportRef", u"PageReportStatus",
        u"ParameterSet", u"ReportPageUserContext", u"AddTempParameter", u"AddUserDefinedParameter",
        u"PageInstanceTempParameterItem", u"PageInstanceUserDefinedParameterItem",
        u"RemoveTempParameter", u"RemoveUserDefinedParameter", u"CheckInstanceTempParameterExists",
        u"CheckInstanceUserDefinedParameterExists", u"LoadPageInstance", u"SavePageInstance"}},
      {"ReportParameterSet",
       u"{5571A257-7E37-4FAE-AE13-462F0261CAAF}",
       {u"NewEnum", u"ParameterCount", u"LoadReportParameters", u"AddParameter",
        u"privAddParameter", u"ClearReportParameters", u"Item", u"SaveReportParameters"}},
      {"ReportParameter",
       u"{87959D52-9382-4AF6-B3FF-4D882B0DFF6C}",
       {u"ParameterRef", u"ParameterDefinitionRef", u"ParameterUserDefined", u"ParameterName",
        u"ParameterValue", u"ParameterPrompt", u"ParameterDataType", u"ParameterDefPassName",
        u"ParameterDefName", u"ParameterDefDefaultValue", u"ParameterDefValueType",
        u"ParameterDefOrder", u"ParameterDefPrompt", u"ParameterUserContext", u"ParameterPublic"}},
      {"ReportOriginalParameter",
       u"{A850EF51-7EA6-4085-8F6B-BF81DA0A5DC9}",
       {u"ReportParameterDefinitionRef", u"ReportRef", u"ParameterPassName", u"ParameterName",
        u"ParameterDefaultValue", u"ParameterValueType", u"ParameterOrder", u"ParameterPrompt"}},
      {"ReportPageInstanceTpParam",
       u"{F8722C53-E875-4836-A97C-574992DE3C9E}",
       {u"ParameterKey", u"ParameterValue"}},
      {"MailMerge",
       u"{89B4D75F-D3DE-4CCA-811B-C1F1675CA7D7}",
       {u"SysDebug",
        u"OnErrorOnly",
        u"RemoteHostIP",
        u"Connection",
        u"TextID",
        u"LastSql",
        u"LastError",
        u"clearSqlMergeObj",
        u"clearMergeObj",
        u"addMergeField",
        u"addSqlField",
        u"ReturnMergeOptionsList",
        u"ClearMergeList",
        u"ClearSqlList",
        u"GetMergeFields",
        u"BuildEmailText",
        u"GetEmailAddresses",
        u"GetEmailAddress",
        u"GetIndividualRef",
        u"CheckEmailAddress"}},
      {"WordDoc",
       u"{1070BCF2-CE67-41AD-99E0-2892FADE8359}",
       {u"DNSConnectionString", u"IndProgrammeRef", u"WordTableFormat", u"ErrNo", u"ErrDesc",
        u"AddSqlBookMark", u"GenerateCPDDocument", u"SetOptions", u"ClearOptions",
        u"AddBookmarkField", u"ReturnAddress"}},
      {"dedupe",
       u"{B81CA622-EACE-4F95-85E8-5BD19D515018}",
       {u"DNSConnectionString", u"addColumns", u"search", u"SearchSQL"}},
  };
}

// Gives the parameterised tests their ClassCase. Their instances run under the suite name
// "Classes/ClassInterface", apart from the plain ClassInterface tests further down.
class ClassInterface : public ::testing::TestWithParam<ClassCase> {};

TEST_P(ClassInterface, CreatedByNameAndByIdentifier) {
  const ClassCase& c = GetParam();
  Text name = FromAscii(c.name);
  auto byName = CreateObject(u"vexlan256." + name);
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->Class().name, name);
  EXPECT_EQ(byName->Class().clsid, c.clsid);
  // Programmatic names ignore letter case; identifiers name the same class.
  EXPECT_EQ(&CreateObject(ToUpperAscii(u"vexlan256." + name))->Class(), &byName->Class());
  auto byId = CreateObject(c.clsid);
  EXPECT_EQ(&byId->Class(), &byName->Class());
  // Both objects are still held here, so two separate objects cannot share an address, and the
  // comparison of pointers really tells them apart.
  EXPECT_NE(byId, byName);  // every creation makes a new object
}

// Member names in declaration order, identifiers counting from 1 in that order, and no
// fixed identifier other than those hosts rely on.
TEST_P(ClassInterface, MembersInDeclarationOrder) {
  const ClassCase& c = GetParam();
  // The object made here is gone at the end of the statement while the reference stays in use.
  // That works because the ClassInfo belongs to the class and not to the object; the registry test
  // checks that objects share the registry's own record.
  const ClassInfo& info = CreateObject(u"vexlan256." + FromAscii(c.name))->Class();
  std::vector<Text> names;
  std::vector<std::int32_t> ids;
  for (const MemberInfo& m : info.members) {
    // Accessors of one property come one after another under the same name. The first one puts the
    // name and identifier into the lists, and the later ones only have to agree with that
    // identifier, so the lists hold one entry for each property or method.
    if (!names.empty() && names.back() == m.name) {
      EXPECT_EQ(ids.back(), m.dispid) << ToUtf8(m.name) << ": accessors share one identifier";
      continue;
    }
    names.push_back(m.name);
    ids.push_back(m.dispid);
  }
  std::vector<Text> expected(c.members.begin(), c.members.end());
  EXPECT_EQ(names, expected);
  // Advances only for ordinary members. In ReportParameterSet, ClearReportParameters is 6, Item
  // takes the default identifier without using a number, and SaveReportParameters is 7.
  std::int32_t next = 1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The class name is part of the condition because the same member name can be ordinary
    // elsewhere. NewEnum is the enumeration member of Report, but in ReportParameterSet it is
    // numbered like the others and gets 1.
    bool isDefault = (info.name == u"Report" && names[i] == u"PageInstanceItem") ||
                     (info.name == u"ReportParameterSet" && names[i] == u"Item");
    bool isEnum = info.name == u"Report" && names[i] == u"NewEnum";
    if (isDefault)
      EXPECT_EQ(ids[i], DispidDefault) << ToUtf8(names[i]);
    else if (isEnum)
      EXPECT_EQ(ids[i], DispidNewEnum) << ToUtf8(names[i]);
    else
      EXPECT_EQ(ids[i], next++) << ToUtf8(names[i]);
  }
}

// Supplies the suffix of each instance's name, so a failure reads ".../WordDoc" instead of
// ".../7". GoogleTest needs these suffixes to be unique and made of letters, digits or
// underscores, which holds for every name in Cases().
auto CaseName = [](const auto& test) { return std::string(test.param.name); };
INSTANTIATE_TEST_SUITE_P(Classes, ClassInterface, ::testing::ValuesIn(Cases()), CaseName);

// ---- parameter signatures ----

// "name:Type" per parameter, "[...]" around optional ones, "&" after by-reference ones.
std::string Signature(const MemberInfo& m) {
  std::string s;
  for (const ParamInfo& p : m.params) {
    if (!s.empty()) s += ", ";
    // The marks nest with the brackets outside: an optional by-reference Long named
    // ReportPageInstanceRef becomes "[ReportPageInstanceRef:Long&]". A member without parameters
    // gives an empty text.
    std::string one = ToUtf8(p.name) + ":" + TypeName(p.type) + (p.byref ? "&" : "");
    s += p.optional ? "[" + one + "]" : one;
  }
  return s;
}

// Finds the record that describes a call or a read. A property with several accessors is
// represented by its Get record, so its result type is the type that is read. The name comparison
// is exact, unlike the lookup of class names. A miss throws, which ends the whole test and not
// just the current row.
const MemberInfo& Member(const char16_t* progId, const char16_t* name) {
  const ClassInfo* c = FindClass(progId);
  if (!c) throw std::runtime_error("no class");
  for (const MemberInfo& m : c->members)
    if (m.name == name && (m.access == Access::Method || m.access == Access::Get)) return m;
  throw std::runtime_error("no member " + ToUtf8(name));
}

TEST(ClassInterface, ParametersAsTheInterfaceGivesThem) {
  // What a host can learn about one member. The signature is in the notation of Signature(), and a
  // result of Empty marks a member that returns no value.
  struct Row {
    const char16_t* progId;
    const char16_t* member;
    const char* signature;
    VarType result;
  };
  const Row rows[] = {
      {u"vexlan256.Report", u"PageInstanceItem", "vIndex:Variant&", VarType::Object},
      {u"vexlan256.Report", u"OriginalParameterItem", "vIndex:Variant&", VarType::Object},
      {u"vexlan256.Report", u"LoadReport",
       "theReportRef:Integer&, [theUserContext:String&], [theConnectionString:String&]",
       VarType::Empty},
      {u"vexlan256.Report", u"CreateNewPageInstance",
       "theReportRef:Integer&, thePageName:String&, [theUserContext:String&], "
       "[theConnectionString:String&]",
       VarType::Empty},
      {u"vexlan256.Report", u"SaveReport", "", VarType::Empty},
      {u"vexlan256.Report", u"SetupReportToRender",
       "theReportRef:Integer&, theReportPageRef:Long&, [strConnectionString:String&]",
       VarType::Empty},
      {u"vexlan256.Report", u"ReportRenderURL",
       "theGlobalHashKey:String&, [ReportPageInstanceRef:Long&]", VarType::String},
      {u"vexlan256.ReportPageInstance", u"AddTempParameter", "theKey:String&, theValue:String&",
       VarType::Empty},
      {u"vexlan256.ReportPageInstance", u"AddUserDefinedParameter",
       "theKey:String&, theValue:String&", VarType::Empty},
      {u"vexlan256.ReportPageInstance", u"PageInstanceTempParameterItem", "vIndex:Variant&",
       VarType::Object},
      {u"vexlan256.ReportPageInstance", u"PageInstanceUserDefinedParameterItem", "vIndex:Variant&",
       VarType::Object},
      {u"vexlan256.ReportPageInstance", u"RemoveTempParameter", "vIndex:Variant&", VarType::Empty},
      {u"vexlan256.ReportPageInstance", u"RemoveUserDefinedParameter", "vIndex:Variant&",
       VarType::Empty},
      {u"vexlan256.ReportPageInstance", u"CheckInstanceTempParameterExists", "vntIndexKey:Variant&",
       VarType::Boolean},
      {u"vexlan256.ReportPageInstance", u"CheckInstanceUserDefinedParameterExists",
       "vntIndexKey:Variant&", VarType::Boolean},
      {u"vexlan256.ReportPageInstance", u"LoadPageInstance",
       "thePageInstanceRef:Long&, theUserContext:String&", VarType::Empty},
      {u"vexlan256.ReportPageInstance", u"ParameterSet", "", VarType::Object},
      {u"vexlan256.ReportParameterSet", u"LoadReportParameters",
       "theReportPageInstanceRef:Long&, theReportRef:Integer&, theUserContext:String&",
       VarType::Empty},
      {u"vexlan256.ReportParameterSet", u"AddParameter",
       "theParameterDefRef:Integer&, theParameterUserDefined:Boolean&, "
       "theParameterName:String&, theParameterValue:Variant&, theParameterPrompt:String&, "
       "theParameterDataType:Long&, [theParameterRef:Long&], [theParameterPublic:Boolean&]",
       VarType::Empty},
      {u"vexlan256.ReportParameterSet", u"privAddParameter",
       "theParameterDefRef:Integer&, theParameterUserDefined:Boolean&, "
       "theParameterName:String&, theParameterValue:Variant&, theParameterPrompt:String&, "
       "theParameterDataType:Long&, [theParameterRef:Long&], [theParameterPublic:Boolean&]",
       VarType::Empty},
      {u"vexlan256.ReportParameterSet", u"Item", "vIndex:Variant&", VarType::Object},
      {u"vexlan256.ReportParameterSet", u"NewEnum", "", VarType::Object},
      {u"vexlan256.ReportParameterSet", u"ParameterCount", "", VarType::Integer},
      {u"vexlan256.MailMerge", u"TextID", "TxtID:Long&", VarType::Empty},
      {u"vexlan256.MailMerge", u"addMergeField", "Description:Variant&, MergeField:Variant&",
       VarType::Empty},
      {u"vexlan256.MailMerge", u"addSqlField", "sql:Variant&, MergeField:Variant&", VarType::Empty},
      {u"vexlan256.MailMerge", u"ReturnMergeOptionsList", "", VarType::String},
      {u"vexlan256.MailMerge", u"GetMergeFields",
       "group:Long&, [clear:Boolean&], [connectionString:String&]", VarType::Empty},
      {u"vexlan256.MailMerge", u"BuildEmailText",
       "emailBody:String&, emailRef:Long&, group:Long&, [ReturnIfMergeValuesFalse:Boolean&], "
       "[connectionString:String&]",
       VarType::String},
      {u"vexlan256.MailMerge", u"GetEmailAddresses",
       "emailRefs:String&, [connectionString:String&]", VarType::String},
      {u"vexlan256.MailMerge", u"GetEmailAddress", "emailRef:Long&", VarType::String},
      {u"vexlan256.MailMerge", u"GetIndividualRef", "emailRef:Long&", VarType::Long},
      {u"vexlan256.MailMerge", u"CheckEmailAddress", "emailAddress:String&", VarType::Boolean},
      {u"vexlan256.WordDoc", u"AddSqlBookMark", "sqlStatement:String&", VarType::Empty},
      {u"vexlan256.WordDoc", u"GenerateCPDDocument",
       "templateName:String&, saveName:String&, [connectionString:String&], [protectDoc:Byte&]",
       VarType::Boolean},
      {u"vexlan256.WordDoc", u"SetOptions", "templateName:String&", VarType::Boolean},
      {u"vexlan256.WordDoc", u"ClearOptions", "saveName:String&, [protectDoc:Byte&]",
       VarType::Boolean},
      {u"vexlan256.WordDoc", u"AddBookmarkField", "bookName:String&, bookValue:String&",
       VarType::Boolean},
      {u"vexlan256.WordDoc", u"ReturnAddress",
       "LocationRef:Long&, AddressDeliminator:String&, [connectionString:String&]",
       VarType::Variant},
      {u"vexlan256.dedupe", u"addColumns", "key:String&, Item:String&", VarType::Empty},
      {u"vexlan256.dedupe", u"search", "", VarType::String},
      {u"vexlan256.dedupe", u"SearchSQL", "", VarType::String},
  };
  // Both checks are EXPECTs, so one run reports every row that differs. The class name is not in
  // the message, only the member name, which matters for names such as ParameterCount that could
  // appear in more than one class.
  for (const Row& r : rows) {
    const MemberInfo& m = Member(r.progId, r.member);
    EXPECT_EQ(Signature(m), r.signature) << ToUtf8(r.member);
    EXPECT_EQ(m.result, r.result) << ToUtf8(r.member);
  }
}

// Read-only properties have no write accessor; the others have one.
TEST(ClassInterface, ReadOnlyProperties) {
  // Pairs and not bare names, because each property is tried on a fresh object of its own class.
  const std::pair<const char16_t*, const char16_t*> readOnly[] = {
      {u"vexlan256.Report", u"Report_REF"},
      {u"vexlan256.Report", u"ReportFileNameOld"},
      {u"vexlan256.Report", u"ReportFileNameNew"},
      {u"vexlan256.Report", u"PageInstanceCount"},
      {u"vexlan256.ReportPageInstance", u"ReportPageInstanceRef"},
      {u"vexlan256.ReportPageInstance", u"ParameterSet"},
      {u"vexlan256.ReportParameterSet", u"NewEnum"},
      {u"vexlan256.ReportParameterSet", u"ParameterCount"},
      {u"vexlan256.dedupe", u"SearchSQL"},
  };
  for (auto [progId, name] : readOnly) {
    auto o = CreateObject(progId);
    try {
      // The value is harmless in itself; the write has to fail because there is no accessor for
      // it. The expected error is the wrong argument count and not an unknown member, since the
      // name does exist for reading.
      o->Invoke(name, InvokeKind::Let, {Variant(std::int16_t{1})});
      ADD_FAILURE() << ToUtf8(name) << " accepted a write";
    } catch (const Error& e) {
      EXPECT_EQ(e.number, err::WrongArgumentCount) << ToUtf8(name);
    }
  }
  auto r = CreateObject(u"vexlan256.Report");
  // The counter-example to the list above: a property with a write accessor. The text "3" is
  // converted on the way in, and the read gives back the number 3. The read uses InvokeKind::Call,
  // which works for properties as well as methods.
  r->Invoke(u"ReportStatus", InvokeKind::Let, {Variant(u"3")});
  EXPECT_TRUE(r->Invoke(u"ReportStatus", InvokeKind::Call, {}).value == Variant(std::int32_t{3}));
}

// ---- by-reference write-back ----

TEST(ClassInterface, ByReferenceArgumentsComeBackConvertedToTheirDeclaredType) {
  auto m = CreateObject(u"vexlan256.MailMerge");
  // TextID declares a by-reference Long, so the text "7" is converted before the member runs. What
  // comes back is the converted number under the parameter's declared name, not the text that was
  // passed.
  InvokeResult r = m->Invoke(u"TextID", InvokeKind::Call, {Variant(u"7")});
  // An ASSERT, because the lines below read element 0.
  ASSERT_EQ(r.byref.size(), 1u);
  EXPECT_EQ(r.byref[0].first, u"TxtID");
  EXPECT_EQ(r.byref[0].second.type(), VarType::Long);
  EXPECT_TRUE(r.byref[0].second == Variant(std::int32_t{7}));
  // The member's own effect, separate from the write-back: the converted number has reached the
  // settings of this thread.
  EXPECT_EQ(ThreadSettings::Current().TextID, 7);
  // A property write takes its value by value: nothing comes back.
  EXPECT_TRUE(m->Invoke(u"LastSql", InvokeKind::Let, {Variant(u"x")}).byref.empty());
}

// The glue writes a typed member's changes back into the caller's argument.
TEST(ClassInterface, TypedChangesAreWrittenBack) {
  // Position 0 was supplied and position 1 was left out by the caller. The same changed text is
  // written to both, so any difference in the result comes from the argument and not from the
  // value.
  Args a({Variant(u"one"), Variant::Missing()});
  Text changed = u"two";
  glue::WriteBack(a, 0, changed);
  glue::WriteBack(a, 1, changed);  // an omitted argument stays omitted
  EXPECT_TRUE(a[0] == Variant(u"two"));
  EXPECT_TRUE(a[1].IsMissing());
  // An empty optional means that the typed call has no value to give back. The caller's 2 must
  // survive, neither cleared nor replaced by a zero.
  std::optional<std::uint8_t> none;
  Args b({Variant(std::uint8_t{2})});
  glue::WriteBack(b, 0, none);
  EXPECT_TRUE(b[0] == Variant(std::uint8_t{2}));
}

// ---- what works now ----

TEST(MailMergeInterface, CommonMembersShareTheThreadSettingsWithAddress) {
  auto m = CreateObject(u"vexlan256.MailMerge");
  m->Invoke(u"Connection", InvokeKind::Call, {Variant(u"Driver=SQLite;Database=mm.db")});
  m->Invoke(u"SysDebug", InvokeKind::Call, {Variant(true)});
  m->Invoke(u"OnErrorOnly", InvokeKind::Call, {Variant(true)});
  m->Invoke(u"RemoteHostIP", InvokeKind::Call, {Variant(u"10.0.0.9")});
  // A reference, not a copy, so the changes made through address further down can be read through
  // s without fetching the settings again. The settings outlive this test on the same thread,
  // which is why each check follows a write made here.
  auto& s = ThreadSettings::Current();
  EXPECT_EQ(s.ConnectionString, u"Driver=SQLite;Database=mm.db");
  EXPECT_TRUE(s.SysDebug);
  EXPECT_TRUE(s.OnErrorOnly);
  EXPECT_EQ(s.RemoteHostIP, u"10.0.0.9");
  // Set through address, seen by a MailMerge on the same thread.
  address a;
  bool off = false;
  a.SysDebug(off);
  a.OnErrorOnly(off);
  EXPECT_FALSE(s.SysDebug);
  EXPECT_FALSE(s.OnErrorOnly);
  // MailMerge has no dictionary members.
  try {
    // MailMerge shares the connection and debugging members with address but not this one. The
    // error must be the one for an unknown member, which shows that the name itself was refused
    // and not the empty object passed along with it.
    m->Invoke(u"appDictShowText", InvokeKind::Call, {Variant(ObjectRef())});
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.number, err::UnknownMember);
  }
}

TEST(MailMergeInterface, PublicFields) {
  auto m = CreateObject(u"vexlan256.MailMerge");
  // Both flags start as true and LastSql starts empty. These reads come before any write, so they
  // check the state that creation leaves.
  EXPECT_TRUE(m->Invoke(u"clearSqlMergeObj", InvokeKind::Call, {}).value == Variant(true));
  EXPECT_TRUE(m->Invoke(u"clearMergeObj", InvokeKind::Call, {}).value == Variant(true));
  EXPECT_TRUE(m->Invoke(u"LastSql", InvokeKind::Call, {}).value == Variant(u""));
  m->Invoke(u"clearMergeObj", InvokeKind::Let, {Variant(false)});
  m->Invoke(u"LastError", InvokeKind::Let, {Variant(u"13: Type mismatch")});
  // The cast is valid because the object was created under the MailMerge name. Reading the fields
  // directly shows that the writes through Invoke reached them. Only clearMergeObj was changed, so
  // clearSqlMergeObj must still be true.
  auto& typed = static_cast<MailMerge&>(*m);
  EXPECT_FALSE(typed.clearMergeObj);
  EXPECT_TRUE(typed.clearSqlMergeObj);
  EXPECT_EQ(typed.LastError, u"13: Type mismatch");
}

TEST(WordDocInterface, PublicFields) {
  auto w = CreateObject(u"vexlan256.WordDoc");
  EXPECT_TRUE(w->Invoke(u"IndProgrammeRef", InvokeKind::Call, {}).value ==
              Variant(std::int32_t{0}));
  // The three writes cover conversion on assignment: the text "12" becomes the number 12, a 32-bit
  // -3 fits the narrower field with its sign kept, and the number 5 becomes the text "5" because
  // ErrNo holds text.
  w->Invoke(u"IndProgrammeRef", InvokeKind::Let, {Variant(u"12")});
  w->Invoke(u"WordTableFormat", InvokeKind::Let, {Variant(std::int32_t{-3})});
  w->Invoke(u"ErrNo", InvokeKind::Let, {Variant(std::int32_t{5})});
  auto& typed = static_cast<WordDoc&>(*w);
  EXPECT_EQ(typed.IndProgrammeRef, 12);
  EXPECT_EQ(typed.WordTableFormat, -3);
  EXPECT_EQ(typed.ErrNo, u"5");
  // WordTableFormat is 16-bit.
  try {
    // 40000 is above 32767, the largest signed 16-bit value. The write must raise Overflow; a
    // plain narrowing would instead store 40000 - 65536 = -25536 without any sign of trouble.
    w->Invoke(u"WordTableFormat", InvokeKind::Let, {Variant(std::int32_t{40000})});
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.number, err::Overflow);
  }
  auto d = CreateObject(u"vexlan256.dedupe");
  d->Invoke(u"DNSConnectionString", InvokeKind::Let, {Variant(u"Driver=SQLite;Database=d.db")});
  EXPECT_EQ(static_cast<dedupe&>(*d).DNSConnectionString, u"Driver=SQLite;Database=d.db");
}

// Returns the error of a call that is meant to fail, so the caller can compare its number. If the
// call succeeds, the failure is recorded here and an error numbered 0 is returned; the caller's
// comparison then fails too, but the test goes on to its remaining checks.
Error CallFails(Dispatchable& o, TextView member, std::vector<Variant> args = {}) {
  try {
    o.Invoke(member, InvokeKind::Call, std::move(args));
  } catch (const Error& e) {
    return e;
  }
  ADD_FAILURE() << ToUtf8(member) << ": no error";
  return Error(0, u"");
}

TEST(ReportInterface, NewReport) {
  auto r = CreateObject(u"vexlan256.Report");
  // Reads a member through the same late-bound path that a host uses, and drops the by-reference
  // results.
  auto call = [&](TextView member) { return r->Invoke(member, InvokeKind::Call, {}).value; };
  // 0 is not a member of ReportStatusEnum, whose values are 1, 2, 3 and 99. A new report therefore
  // has no published status until one is set or loaded.
  EXPECT_TRUE(call(u"ReportStatus") == Variant(std::int32_t{0}));
  EXPECT_TRUE(call(u"Report_REF") == Variant(std::int16_t{0}));
  EXPECT_TRUE(call(u"PageInstanceCount") == Variant(std::int16_t{0}));
  EXPECT_TRUE(Enumerate(*r).empty());
  // The default member is PageInstanceItem: the list's failures reach the host.
  EXPECT_EQ(CallFails(*r, u"", {Variant(std::int16_t{1})}).number, err::SubscriptOutOfRange);
  // An empty member name calls the default member. A number is taken as a position and a text as a
  // key, even when the text is made of digits, so "5" fails as an unknown key and not as a
  // position out of range.
  EXPECT_EQ(CallFails(*r, u"", {Variant(u"5")}).number, err::InvalidArgument);
  // No current page instance yet.
  EXPECT_EQ(CallFails(*r, u"CurrentPageInstance").number, err::InvalidArgument);
  // A report that was never reset has no definition list.
  EXPECT_EQ(CallFails(*r, u"OriginalParameterCount").number, err::ObjectNotSet);
  // The missing list is noticed before the index is looked at. Were the list there but empty,
  // position 1 would be a failure of the index instead, as it is for the page instances above.
  EXPECT_EQ(CallFails(*r, u"OriginalParameterItem", {Variant(std::int16_t{1})}).number,
            err::ObjectNotSet);
  // Plain texts are returned as held.
  r->Invoke(u"ReportName", InvokeKind::Let, {Variant(u"O''Brien")});
  // The doubled quote comes back doubled: the property neither escapes nor unescapes, so any
  // quoting for SQL has to happen elsewhere.
  EXPECT_TRUE(call(u"ReportName") == Variant(u"O''Brien"));
}

TEST(ReportInterface, PageInstanceOwnsOneParameterSet) {
  auto p = CreateObject(u"vexlan256.ReportPageInstance");
  Variant first = p->Invoke(u"ParameterSet", InvokeKind::Call, {}).value;
  Variant second = p->Invoke(u"ParameterSet", InvokeKind::Call, {}).value;
  ASSERT_TRUE(first.IsObject());
  // Two reads must give the same object. If each read built a new set, parameters added through
  // one reference would be missing from the next.
  EXPECT_EQ(first.object(), second.object());
  auto set = std::dynamic_pointer_cast<ReportParameterSet>(first.object());
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->ParameterCount(), 0);
  // The set's default member is Item; NewEnum is an ordinary property, not the
  // enumeration member.
  EXPECT_EQ(CallFails(*set, u"", {Variant(u"3")}).number, err::InvalidArgument);
  // The enumerator is fetched by name, as an ordinary property. The set is empty, so the first
  // Next must answer false at once instead of raising an error.
  Variant e = set->Invoke(u"NewEnum", InvokeKind::Call, {}).value;
  ASSERT_TRUE(e.IsObject());
  Variant item;
  EXPECT_FALSE(std::dynamic_pointer_cast<Enumerator>(e.object())->Next(item));
  EXPECT_EQ(CallFails(*p, u"PageInstanceTempParameterItem", {Variant(u"A")}).number,
            err::InvalidArgument);

  // As with a new report, the starting status 0 is outside the published values, which begin at
  // rpisActive = 1.
  EXPECT_TRUE(p->Invoke(u"PageReportStatus", InvokeKind::Call, {}).value ==
              Variant(std::int32_t{0}));
  p->Invoke(u"PageReportStatus", InvokeKind::Let, {Variant(std::int32_t{rpisPaused})});
  p->Invoke(u"ReportRef", InvokeKind::Let, {Variant(std::int16_t{4})});
  // Written through Invoke and read through the typed accessors, so both ways of reaching the
  // object must work on the same stored state.
  EXPECT_EQ(static_cast<ReportPageInstance&>(*p).PageReportStatus(), rpisPaused);
  EXPECT_EQ(static_cast<ReportPageInstance&>(*p).ReportRef(), 4);
}

TEST(ReportInterface, NewParameterAndDefinition) {
  ReportParameter p;
  // The unknown type is 7, not 0, so a new parameter has to set both type fields explicitly;
  // zero-filled fields would give a number that belongs to no member of the enumeration. The
  // reference below does start at 0.
  EXPECT_EQ(p.ParameterDataType(), rpdtUnknown);
  EXPECT_EQ(p.ParameterDefValueType(), rpdtUnknown);
  EXPECT_EQ(p.ParameterRef(), 0);
  EXPECT_FALSE(p.ParameterUserDefined());
  EXPECT_FALSE(p.ParameterPublic());
  p.Invoke(u"ParameterDataType", InvokeKind::Let, {Variant(std::int32_t{42})});
  EXPECT_EQ(p.ParameterDataType(), 42);  // numbers are stored whether members or not

  auto d = CreateObject(u"vexlan256.ReportOriginalParameter");
  d->Invoke(u"ParameterPassName", InvokeKind::Let, {Variant(u"StartDate")});
  // Enumeration values travel as plain 32-bit numbers: rpdtDate goes in and 6 is read back.
  // ParameterOrder was never written, so it must still be 0 after the other two writes.
  d->Invoke(u"ParameterValueType", InvokeKind::Let, {Variant(std::int32_t{rpdtDate})});
  EXPECT_TRUE(d->Invoke(u"ParameterPassName", InvokeKind::Call, {}).value == Variant(u"StartDate"));
  EXPECT_TRUE(d->Invoke(u"ParameterValueType", InvokeKind::Call, {}).value ==
              Variant(std::int32_t{6}));
  EXPECT_TRUE(d->Invoke(u"ParameterOrder", InvokeKind::Call, {}).value == Variant(std::int16_t{0}));

  auto t = CreateObject(u"vexlan256.ReportPageInstanceTpParam");
  EXPECT_TRUE(t->Invoke(u"ParameterKey", InvokeKind::Call, {}).value == Variant(u""));
  t->Invoke(u"ParameterValue", InvokeKind::Let, {Variant(u"x y")});
  // The space inside the text is kept, so the value is held exactly as given, without trimming or
  // encoding.
  EXPECT_EQ(static_cast<ReportPageInstanceTpParam&>(*t).ParameterValue, u"x y");
}

// ---- enumerations ----

TEST(Enumerations, PublishedWithTheirValues) {
  // All enumerations are joined into one text, a line for each, and compared in one go. That fixes
  // the names, the values, the order and the number of members together, so an added, dropped or
  // moved member fails just as a changed value does.
  std::string all;
  for (const EnumInfo& e : AllEnumerations()) {
    all += ToUtf8(e.name) + ":";
    for (const EnumMember& m : e.members)
      all += " " + ToUtf8(m.name) + "=" + std::to_string(m.value);
    all += "\n";
  }
  // Other tests in this file lean on these numbers, for example rpdtDate = 6 and rpdtUnknown = 7.
  // The values are not always consecutive: rsRepStatusUnknown jumps from 3 to 99, so it cannot be
  // left to automatic numbering.
  EXPECT_EQ(all,
            "ReportParameterDataType: rpdtNumber=1 rpdtDateTime=2 rpdtText=3 rpdtBoolean=4 "
            "rpdtCurrency=5 rpdtDate=6 rpdtUnknown=7 rpdtSQL=8\n"
            "ReportPageInstanceStatus: rpisActive=1 rpisPaused=2 rpisDeleted=3 "
            "rpisNotConfigured=4\n"
            "ReportStatusEnum: rsRepStatusActive=1 rsRepStatusPaused=2 rsRepStatusDeleted=3 "
            "rsRepStatusUnknown=99\n");
}

}  // namespace
