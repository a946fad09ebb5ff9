// The keyed list of the report classes: positions, keys without regard to case, its
// failures, and the key-not-found test.
#include <gtest/gtest.h>

#include "vexlan256/keyed_list.hpp"
#include "vexlan256/reportpageinstancetpparam.hpp"

using namespace vexlan256;

namespace {

using List = KeyedList<ReportPageInstanceTpParam>;

// Key and value are stored as plain fields of the entry. The list gets its lookup key separately,
// as the second argument of Add, so a test has to pass the same text to both.
std::shared_ptr<ReportPageInstanceTpParam> Entry(const char16_t* key, const char16_t* value) {
  auto e = std::make_shared<ReportPageInstanceTpParam>();
  e->ParameterKey = key;
  e->ParameterValue = value;
  return e;
}

// Runs f and turns its outcome into a number that EXPECT_EQ can compare. 0 stands for "nothing was
// thrown", so a call that wrongly succeeds shows up as 0 against the expected code. Exceptions
// other than Error pass through and fail the test.
std::int32_t FailureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.number;
  }
  return 0;
}

TEST(KeyedList, PositionsAndKeys) {
  List l;
  l.Add(Entry(u"A", u"1"), u"A");
  l.Add(Entry(u"b", u"2"), u"b");
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l.Item(Variant(std::int16_t{2}))->ParameterValue, u"2");
  EXPECT_EQ(l.Item(Variant(std::int32_t{1}))->ParameterValue, u"1");
  EXPECT_EQ(l.Item(Variant(u"a"))->ParameterValue, u"1");  // keys ignore case
  EXPECT_EQ(l.Item(Variant(u"B"))->ParameterValue, u"2");
  // A number in a text is a key, not a position.
  EXPECT_EQ(FailureOf([&] { l.Item(Variant(u"1")); }), keyed_list::KeyNotFound);
  EXPECT_EQ(FailureOf([&] { l.Item(Variant(std::int16_t{0})); }), keyed_list::OutOfRange);
  EXPECT_EQ(FailureOf([&] { l.Item(Variant(std::int16_t{3})); }), keyed_list::OutOfRange);
  // "a" collides with the stored "A" because keys ignore case. The count checked next is still 2,
  // so a refused Add must leave no entry behind.
  EXPECT_EQ(FailureOf([&] { l.Add(Entry(u"a", u"3"), u"a"); }), keyed_list::DuplicateKey);
  EXPECT_EQ(l.Count(), 2);
}

TEST(KeyedList, RemoveClosesTheGapAndAReAddedKeyGoesLast) {
  List l;
  for (auto k : {u"x", u"y", u"z"}) l.Add(Entry(k, k), k);
  // Removing by key "X" takes out "x" at position 1, so "y" moves from position 2 to 1 and "z"
  // from 3 to 2.
  l.Remove(Variant(u"X"));
  EXPECT_EQ(l.Item(Variant(std::int16_t{1}))->ParameterKey, u"y");
  l.Add(Entry(u"x", u"again"), u"x");
  std::vector<Text> order;
  auto e = l.Enumerate();
  Variant item;
  while (e->Next(item))
    order.push_back(
        std::dynamic_pointer_cast<ReportPageInstanceTpParam>(item.object())->ParameterKey);
  EXPECT_EQ(order, (std::vector<Text>{u"y", u"z", u"x"}));
  EXPECT_EQ(FailureOf([&] { l.Remove(Variant(u"none")); }), keyed_list::KeyNotFound);
  // The list holds three entries again after the second Add, so 4 is the first position past the
  // end. Neither failed Remove may change the count.
  EXPECT_EQ(FailureOf([&] { l.Remove(Variant(std::int16_t{4})); }), keyed_list::OutOfRange);
  EXPECT_EQ(l.Count(), 3);
}

// Only the key-not-found condition answers false; a position out of range is "present".
TEST(KeyedList, KeyNotFoundTest) {
  List l;
  l.Add(Entry(u"A", u"1"), u"A");
  l.Add(Entry(u"B", u"2"), u"B");
  EXPECT_TRUE(l.Exists(Variant(u"a")));
  EXPECT_FALSE(l.Exists(Variant(u"C")));
  EXPECT_TRUE(l.Exists(Variant(std::int16_t{99})));
  EXPECT_TRUE(l.Exists(Variant(std::int16_t{1})));
}

}  // namespace
