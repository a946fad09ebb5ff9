// A connection string with ApplicationIntent=ReadOnly reads but cannot write, the form
// the sample site uses for statements run on a GET (a mail merge preview).
#include <gtest/gtest.h>

#include "platform/db/database.hpp"
#include "support/db_fixture.hpp"

namespace vexlan256::testing {
namespace {

using ReadOnlyIntent = SampleDbTest;

TEST_F(ReadOnlyIntent, ReadsButRefusesEveryWrite) {
  const Text before = Scalar(u"SELECT count(*) FROM individual").ToText();
  for (const char16_t* intent : {u";ApplicationIntent=ReadOnly", u";applicationintent=readonly"}) {
    SCOPED_TRACE(ToUtf8(intent));
    auto c = db::Open(db_.cs() + intent);
    auto rows = c->Open(u"SELECT count(*) FROM individual");
    EXPECT_EQ(rows->Field(0).ToText(), before);
    rows->Close();
    for (const char16_t* write : {u"UPDATE individual SET surname = 'x' WHERE individual_ref = 1",
                                  u"INSERT INTO web_text (web_text_area) VALUES ('a')",
                                  u"DELETE FROM email WHERE email_ref = 1"}) {
      try {
        c->Open(write);
        ADD_FAILURE() << "wrote: " << ToUtf8(write);
      } catch (const Error& e) {
        EXPECT_EQ(e.number, 3906) << ToUtf8(e.description);
      }
    }
    c->Close();
  }
  EXPECT_EQ(Scalar(u"SELECT count(*) FROM individual").ToText(), before);
  // The same file through an ordinary string still writes.
  Exec(u"UPDATE individual SET honours = 'OBE' WHERE individual_ref = 1");
  EXPECT_EQ(Scalar(u"SELECT honours FROM individual WHERE individual_ref = 1").ToText(), u"OBE");
}

}  // namespace
}  // namespace vexlan256::testing
