// The collation and LIKE registered on a SQLite connection: by the engine on each of its
// connections, by the loadable extension in the stock sqlite3 shell, and by tests and
// benchmarks that open an engine database with SQLite's own API.
#pragma once

#ifdef VEXLAN256_SQLITE_EXTENSION
#include <sqlite3ext.h>
#else
#include <sqlite3.h>
#endif

namespace vexlan256::db::sqlite {

// SQL_Latin1_General_CP1_CI_AS as a collation, and like() with two and three arguments
// (X LIKE Y and X LIKE Y ESCAPE Z) matching under it. SQLITE_OK or SQLite's error code.
int RegisterCollation(sqlite3* db);

}  // namespace vexlan256::db::sqlite
