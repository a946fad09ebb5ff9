// A loadable SQLite extension with the embedded engine's collation and LIKE, for the stock
// sqlite3 shell and any SQLite client that loads extensions:
//   sqlite3 -cmd ".load /usr/lib/x86_64-linux-gnu/libvexlan256_collation" site.db
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include "platform/db/sqlite/collation_sqlite.hpp"

extern "C" __attribute__((visibility("default"))) int sqlite3_extension_init(
    sqlite3* db, char**, const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  return vexlan256::db::sqlite::RegisterCollation(db);
}
