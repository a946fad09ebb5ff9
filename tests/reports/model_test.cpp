// The in-memory object model through late binding, as host pages use it: temporary and
// user-defined values, the key-not-found test, display-form properties.
#include <gtest/gtest.h>

#include "reports/report_db.hpp"
#include "vexlan256/reportpageinstance.hpp"

namespace vexlan256::testing {
namespace {

Variant Call(Dispatchable& o, TextView member, std::vector<Variant> args = {}) {
  return o.Invoke(member, InvokeKind::Call, std::move(args)).value;
}

std::vector<std::string> Entries(Dispatchable& page, const char16_t* item) {
  std::vector<std::string> out;
  for (std::int32_t i = 1;; ++i) {
    Variant entry;
    try {
      entry = Call(page, item, {Variant(i)});
    } catch (const Error& e) {
      EXPECT_EQ(e.number, 9);
      return out;
    }
    auto& tp = static_cast<ReportPageInstanceTpParam&>(*entry.object());
    out.push_back(ToUtf8(tp.ParameterKey + u"=" + tp.ParameterValue));
  }
}

TEST(ReportModel, AddingAnExistingKeyReplacesItAtTheEnd) {
  auto page = CreateObject(u"vexlan256.ReportPageInstance");
  Call(*page, u"AddTempParameter", {Variant(u"A"), Variant(u"1")});
  Call(*page, u"AddTempParameter", {Variant(u"B"), Variant(u"x")});
  Call(*page, u"AddTempParameter", {Variant(u"a"), Variant(u"2")});
  EXPECT_EQ(Entries(*page, u"PageInstanceTempParameterItem"),
            (std::vector<std::string>{"B=x", "a=2"}));
  // The user-defined list is separate: the same key may be in both.
  Call(*page, u"AddUserDefinedParameter", {Variant(u"A"), Variant(u"u")});
  EXPECT_EQ(Entries(*page, u"PageInstanceUserDefinedParameterItem"),
            (std::vector<std::string>{"A=u"}));
  EXPECT_EQ(Entries(*page, u"PageInstanceTempParameterItem").size(), 2u);

  Call(*page, u"RemoveTempParameter", {Variant(u"b")});
  EXPECT_EQ(Entries(*page, u"PageInstanceTempParameterItem"), (std::vector<std::string>{"a=2"}));
  // Bad keys and positions fail and change nothing.
  EXPECT_EQ(FailureOf([&] { Call(*page, u"RemoveTempParameter", {Variant(u"zz")}); }), 5);
  EXPECT_EQ(
      FailureOf([&] { Call(*page, u"RemoveUserDefinedParameter", {Variant(std::int16_t{2})}); }),
      9);
  EXPECT_EQ(FailureOf([&] { Call(*page, u"PageInstanceTempParameterItem", {Variant(u"A ")}); }), 5);
  EXPECT_EQ(Entries(*page, u"PageInstanceUserDefinedParameterItem").size(), 1u);
}

// False only for the key-not-found condition; any other outcome reads as present.
TEST(ReportModel, KeyNotFoundTest) {
  auto page = CreateObject(u"vexlan256.ReportPageInstance");
  Call(*page, u"AddTempParameter", {Variant(u"A"), Variant(u"1")});
  Call(*page, u"AddTempParameter", {Variant(u"B"), Variant(u"2")});
  struct Case {
    Variant key;
    bool temp;
  };
  const Case cases[] = {{Variant(u"a"), true},
                        {Variant(u"C"), false},
                        {Variant(std::int16_t{99}), true},
                        {Variant(std::int32_t{1}), true},
                        {Variant(u"1"), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.key.ToText()));
    EXPECT_TRUE(Call(*page, u"CheckInstanceTempParameterExists", {c.key}) == Variant(c.temp));
    // The user-defined list is empty: every number is out of range, so "present".
    EXPECT_TRUE(Call(*page, u"CheckInstanceUserDefinedParameterExists", {c.key}) ==
                Variant(!c.key.IsText()));
  }
}

TEST(ReportModel, DisplayFormWhereTheInterfaceSaysSo) {
  auto page = CreateObject(u"vexlan256.ReportPageInstance");
  for (const char16_t* name : {u"PageName", u"ReportPageUserContext"}) {
    page->Invoke(name, InvokeKind::Let, {Variant(u"Ann''s ''''")});
    EXPECT_TRUE(Call(*page, name) == Variant(u"Ann's ''")) << ToUtf8(name);
  }
  ReportParameter p;
  const char16_t* display[] = {u"ParameterName", u"ParameterPrompt", u"ParameterDefName",
                               u"ParameterDefPrompt", u"ParameterUserContext"};
  const char16_t* held[] = {u"ParameterDefPassName", u"ParameterDefDefaultValue"};
  for (const char16_t* name : display) {
    p.Invoke(name, InvokeKind::Let, {Variant(u" O''Neill ")});
    EXPECT_TRUE(Call(p, name) == Variant(u" O'Neill ")) << ToUtf8(name);
  }
  for (const char16_t* name : held) {
    p.Invoke(name, InvokeKind::Let, {Variant(u" O''Neill ")});
    EXPECT_TRUE(Call(p, name) == Variant(u" O''Neill ")) << ToUtf8(name);
  }
  // The value reads as text, in display form, trimmed; a null value fails.
  const std::pair<Variant, const char16_t*> values[] = {
      {Variant(u"  a''b  "), u"a'b"},
      {Variant(std::int32_t{5}), u"5"},
      {Variant(2.5), u"2.5"},
      {Variant(true), u"True"},
      {Variant::Date(DateSerial(2026, 7, 5)), u"05/07/2026"},
  };
  for (const auto& [in, out] : values) {
    p.ParameterValue(in);
    const Variant read = Call(p, u"ParameterValue");
    EXPECT_EQ(read.type(), VarType::String);
    EXPECT_EQ(read.ToText(), out);
  }
  p.ParameterValue(Variant::Null());
  EXPECT_EQ(FailureOf([&] { Call(p, u"ParameterValue"); }), 94);
}

// A report that failed to load reads as reset; a page instance taken out of it stays.
TEST_F(ReportDb, ResetKeepsPageInstancesTheHostHolds) {
  Report r;
  r.LoadReport({.theReportRef = SampleReport(u"Events by date")});
  Variant first(std::int32_t{1});
  auto page = r.PageInstanceItem(first);
  EXPECT_NE(FailureOf([&] { r.LoadReport({.theReportRef = 999}); }), 0);
  EXPECT_EQ(r.ReportStatus(), rsRepStatusUnknown);
  EXPECT_EQ(r.PageInstanceCount(), 0);
  EXPECT_EQ(page->PageName(), u"Spring talks");
  EXPECT_EQ(page->ParameterSet()->ParameterCount(), 3);
}

}  // namespace
}  // namespace vexlan256::testing
