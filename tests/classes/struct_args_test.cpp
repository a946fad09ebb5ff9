// The dispatch entries built from argument structs and by-reference signatures: the
// declared parameters they give, the arguments read into the typed values, and the
// values written back after the call, on a small class of its own.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "classes/struct_args.hpp"

namespace vexlan256 {
namespace {

enum class Shade : std::int32_t { Light = 1, Dark = 2 };

struct OrderArgs {
  std::int16_t count = 0;
  Text name{};
  Shade shade = Shade::Light;
  std::optional<std::uint8_t> level{};  // omitted: none
  bool flag = true;                     // omitted: true
  Variant extra{};
};

class Toy : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  OrderArgs seen;
  Text Take(OrderArgs& a) {
    seen = a;
    a.count = static_cast<std::int16_t>(a.count + 1);
    a.name += u"!";
    a.shade = Shade::Dark;
    if (a.level) *a.level = static_cast<std::uint8_t>(*a.level + 1);
    a.flag = !a.flag;
    return u"took";
  }
  std::int32_t Swap(std::int32_t& number, Text& text, Shade& shade) {
    std::int32_t before = number;
    number = static_cast<std::int32_t>(text.size());
    text = ToText(before);
    shade = Shade::Light;
    return before * 2;
  }
};

const ClassInfo& Toy::Class() const {
  static const ClassInfo info = [] {
    ClassBuilder<Toy> b(u"Toy", u"{00000000-0000-0000-0000-000000000001}",
                        u"{00000000-0000-0000-0000-000000000002}");
    using A = OrderArgs;
    const std::vector<StructField<A>> fields{
        {u"count", &A::count, false}, {u"name", &A::name, false},
        {u"shade", &A::shade},        {u"level", &A::level},
        {u"flag", &A::flag},          {u"extra", &A::extra, true, VarType::String}};
    StructMethod<Toy, A, Text>(b, u"Take", fields, VarType::String, &Toy::Take);
    RefMethod(b, u"Swap", {u"number", u"text", u"shade"}, VarType::Long, &Toy::Swap);
    return b.Build();
  }();
  return info;
}

std::map<Text, Variant> ByRef(const InvokeResult& r) {
  std::map<Text, Variant> m;
  for (const auto& [name, value] : r.byref) m.emplace(name, value);
  return m;
}

TEST(StructArgs, DeclaredParametersComeFromTheFieldsAndTheSignature) {
  Toy toy;
  const MemberInfo* take = toy.Class().Find(u"Take", Access::Method);
  const MemberInfo* swap = toy.Class().Find(u"Swap", Access::Method);
  ASSERT_TRUE(take && swap);
  struct Row {
    const MemberInfo* m;
    std::size_t i;
    const char16_t* name;
    VarType type;
    bool optional;
  };
  for (const Row& row :
       {Row{take, 0, u"count", VarType::Integer, false},
        Row{take, 1, u"name", VarType::String, false}, Row{take, 2, u"shade", VarType::Long, true},
        Row{take, 3, u"level", VarType::Byte, true}, Row{take, 4, u"flag", VarType::Boolean, true},
        Row{take, 5, u"extra", VarType::String, true},
        Row{swap, 0, u"number", VarType::Long, false},
        Row{swap, 1, u"text", VarType::String, false},
        Row{swap, 2, u"shade", VarType::Long, false}}) {
    SCOPED_TRACE(ToUtf8(row.name));
    ASSERT_LT(row.i, row.m->params.size());
    const ParamInfo& p = row.m->params[row.i];
    EXPECT_EQ(p.name, row.name);
    EXPECT_EQ(p.type, row.type);
    EXPECT_EQ(p.optional, row.optional);
    EXPECT_TRUE(p.byref);
  }
  EXPECT_EQ(take->params.size(), 6u);
  EXPECT_EQ(swap->params.size(), 3u);
}

TEST(StructArgs, ArgumentsAreReadConvertedAndWrittenBackWithTheirTypes) {
  Toy toy;
  auto r = toy.Invoke(u"Take", InvokeKind::Call,
                      {Variant(u"41"), Variant(std::int32_t{7}), Variant(std::int32_t{2}),
                       Variant(std::int16_t{9}), Variant(false), Variant(std::int32_t{5})});
  EXPECT_TRUE(r.value == Variant(u"took"));
  EXPECT_EQ(toy.seen.count, 41);
  EXPECT_EQ(toy.seen.name, u"7");
  EXPECT_EQ(toy.seen.shade, Shade::Dark);
  EXPECT_EQ(toy.seen.level, std::optional<std::uint8_t>(9));
  EXPECT_FALSE(toy.seen.flag);
  EXPECT_TRUE(toy.seen.extra == Variant(u"5"));  // converted to its declared type
  auto back = ByRef(r);
  ASSERT_EQ(back.size(), 6u);
  EXPECT_EQ(back[u"count"].type(), VarType::Integer);
  EXPECT_EQ(back[u"count"].ToLong(), 42);
  EXPECT_TRUE(back[u"name"] == Variant(u"7!"));
  EXPECT_EQ(back[u"shade"].type(), VarType::Long);
  EXPECT_EQ(back[u"shade"].ToLong(), 2);
  EXPECT_EQ(back[u"level"].type(), VarType::Byte);
  EXPECT_EQ(back[u"level"].ToLong(), 10);
  EXPECT_EQ(back[u"flag"].type(), VarType::Boolean);
  EXPECT_TRUE(back[u"flag"].ToBoolean());
}

TEST(StructArgs, OmittedArgumentsKeepTheDefaultsAndAreNotWrittenBack) {
  Toy toy;
  auto r = toy.Invoke(u"Take", InvokeKind::Call, {Variant(std::int16_t{1}), Variant(u"a")},
                      {{u"flag", Variant(true)}});
  EXPECT_EQ(toy.seen.shade, Shade::Light);
  EXPECT_EQ(toy.seen.level, std::nullopt);
  EXPECT_TRUE(toy.seen.flag);
  auto back = ByRef(r);
  EXPECT_EQ(back.size(), 3u);
  EXPECT_EQ(back.count(u"level"), 0u);
  EXPECT_FALSE(back[u"flag"].ToBoolean());
  // A required one left out is refused before the member runs.
  toy.seen = {};
  try {
    toy.Invoke(u"Take", InvokeKind::Call, {Variant(std::int16_t{1})});
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.number, 449);
    EXPECT_NE(e.description.find(u"Toy.Take, name"), Text::npos) << ToUtf8(e.description);
  }
  EXPECT_EQ(toy.seen.name, u"");
}

TEST(StructArgs, ReferenceMembersWriteEveryArgumentBack) {
  Toy toy;
  auto r = toy.Invoke(u"Swap", InvokeKind::Call,
                      {Variant(u"12"), Variant(std::int32_t{345}), Variant(std::int32_t{2})});
  EXPECT_EQ(r.value.type(), VarType::Long);
  EXPECT_EQ(r.value.ToLong(), 24);
  ASSERT_EQ(r.byref.size(), 3u);
  EXPECT_EQ(r.byref[0].first, u"number");
  EXPECT_EQ(r.byref[0].second.type(), VarType::Long);
  EXPECT_EQ(r.byref[0].second.ToLong(), 3);
  EXPECT_TRUE(r.byref[1].second == Variant(u"12"));
  EXPECT_EQ(r.byref[2].second.ToLong(), 1);
}

}  // namespace
}  // namespace vexlan256
