#include "core/data_access.hpp"

#include "platform/db/database.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256 {

namespace {

std::shared_ptr<db::Connection> OpenThreadConnection(const Text& connectionString) {
  ApplyConnectionString(connectionString);
  return db::Open(ThreadSettings::Current().ConnectionString);
}

// Closes the connection on every way out, as the callers' error handling expects.
struct Closing {
  std::shared_ptr<db::Connection>& c;
  ~Closing() {
    if (c) c->Close();
  }
};

// The first field of the first row, with a space appended, as trimmed text; nothing
// when there is no row or the text is empty.
bool FirstFieldText(TextView sql, const Text& connectionString, Text& out) {
  auto c = OpenThreadConnection(connectionString);
  Closing closing{c};
  auto rows = c->Open(sql, db::Cursor::FirstRow);
  bool found = false;
  if (!rows->Eof()) {
    Variant v = rows->Field(0);
    out = Trim(v.ToTextOrEmpty() + u" ");
    found = !out.empty();
  }
  rows->Close();
  return found;
}

}  // namespace

Text SqlQuote(TextView s) { return ReplaceAll(s, u"'", u"''"); }

void ExecuteSql(TextView sql, const Text& connectionString) {
  auto c = OpenThreadConnection(connectionString);
  Closing closing{c};
  c->Open(sql)->Close();
}

Variant LookupValue(TextView sql, const Text& connectionString) {
  Text text;
  if (!FirstFieldText(sql, connectionString, text)) return Variant(false);
  return Variant(std::move(text));
}

Variant LookupText(TextView sql, const Text& connectionString) {
  Text text;
  FirstFieldText(sql, connectionString, text);
  return Variant(std::move(text));
}

Variant InsertAndGetId(TextView sql, const Text& connectionString) {
  // A failure to connect unwinds; everything after it is caught and reads as false.
  auto c = OpenThreadConnection(connectionString);
  Closing closing{c};
  try {
    Text batch = u"SET NOCOUNT ON\r\n";
    batch += sql;
    batch += u"\r\nSELECT SCOPE_IDENTITY() as IDENT";
    auto rows = c->Open(batch);
    Variant id = rows->Field(u"IDENT");
    rows->Close();
    return id;
  } catch (const Error&) {
    return Variant(false);
  }
}

Text GetConnectionString() { return ThreadSettings::Current().ConnectionString; }

}  // namespace vexlan256
