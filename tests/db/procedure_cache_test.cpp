// The embedded engine keeps procedure definitions per connection: a procedure altered or
// dropped through one connection is what every other connection of the process runs next.
#include <gtest/gtest.h>

#include "support/db_fixture.hpp"

namespace vexlan256::testing {
namespace {

using ProcedureCache = SampleDbTest;

Text Answer(db::Connection& c) {
  std::vector<db::Parameter> none;
  auto rows = c.Call(u"usp_answer", none);
  return rows->Field(0).ToText();
}

TEST_F(ProcedureCache, AnAlteredProcedureIsRunByEveryConnection) {
  auto a = db::Open(db_.cs());
  auto b = db::Open(db_.cs());  // a second connection while the first is held
  a->Open(u"CREATE PROCEDURE usp_answer AS SELECT 'one'");
  EXPECT_EQ(Answer(*b), u"one");
  EXPECT_EQ(Answer(*b), u"one");  // now from b's cache
  a->Open(u"ALTER PROCEDURE usp_answer AS SELECT 'two'");
  EXPECT_EQ(Answer(*b), u"two");
  EXPECT_EQ(Answer(*a), u"two");
  b->Open(u"CREATE OR ALTER PROCEDURE usp_answer AS SELECT 'three'");
  EXPECT_EQ(Answer(*a), u"three");
  EXPECT_EQ(Answer(*b), u"three");  // b's cache holds it again
  a->Open(u"DROP PROCEDURE usp_answer");
  try {
    Answer(*b);
    ADD_FAILURE() << "a dropped procedure ran";
  } catch (const Error& e) {
    EXPECT_EQ(e.number, 2812);
  }
  a->Close();
  b->Close();
}

}  // namespace
}  // namespace vexlan256::testing
