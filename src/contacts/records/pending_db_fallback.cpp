// TEMPORARY, removed once the database layer is merged: weak stand-ins for the data
// access and database entry points so that the library links before that layer
// exists. The real (strong) definitions replace them at link time. Each raises.
#include "core/data_access.hpp"
#include "core/web_text.hpp"
#include "platform/db/database.hpp"

namespace vexlan256 {

namespace {
[[noreturn]] void Unavailable() { Raise(err::NotSupported, u"The database layer is not built"); }
}  // namespace

[[gnu::weak]] Text SqlQuote(TextView s) { return ReplaceAll(s, u"'", u"''"); }
[[gnu::weak]] void ExecuteSql(TextView, const Text&) { Unavailable(); }
[[gnu::weak]] Variant LookupValue(TextView, const Text&) { Unavailable(); }
[[gnu::weak]] Variant LookupText(TextView, const Text&) { Unavailable(); }
[[gnu::weak]] Variant InsertAndGetId(TextView, const Text&) { Unavailable(); }
[[gnu::weak]] Variant GetWebConfig(TextView, std::int16_t) { Unavailable(); }

namespace db {
[[gnu::weak]] std::shared_ptr<Connection> Open(TextView) { Unavailable(); }
}  // namespace db

}  // namespace vexlan256
