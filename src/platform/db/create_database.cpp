// A new embedded database from the db/ scripts.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sqlite3.h>

#include "platform/db/internal.hpp"
#include "platform/db/sqlite/translator.hpp"

namespace vexlan256::db {

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Raise(err::Library, FromUtf8("cannot read " + path), u"vexlan256");
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::string ScriptDirectory() {
  if (const char* env = std::getenv("VEXLAN256_DB_DIR"); env && *env) return env;
#ifdef VEXLAN256_SOURCE_DIR
  if (Exists(std::string(VEXLAN256_SOURCE_DIR) + "/db/schema.sql"))
    return std::string(VEXLAN256_SOURCE_DIR) + "/db";
#endif
#ifdef VEXLAN256_DATA_DIR
  if (Exists(std::string(VEXLAN256_DATA_DIR) + "/db/schema.sql"))
    return std::string(VEXLAN256_DATA_DIR) + "/db";
#endif
  for (const char* dir : {"/usr/local/share/vexlan256/db", "/usr/share/vexlan256/db"})
    if (Exists(std::string(dir) + "/schema.sql")) return dir;
  Raise(err::Library, u"the database scripts (db/schema.sql) cannot be found; set VEXLAN256_DB_DIR",
        u"vexlan256");
}

void RunScript(Connection& connection, TextView script) {
  for (const std::string& batch : sqlite::SplitScript(ToUtf8(script)))
    connection.Open(FromUtf8(batch))->Close();
}

void CreateDatabase(const std::string& path, bool sample) {
  if (Exists(path))
    Raise(err::Library, FromUtf8("the file " + path + " exists already"), u"vexlan256");
  const std::string dir = ScriptDirectory();
  std::vector<std::string> files = {dir + "/schema.sql", dir + "/procedures.sql"};
  if (sample) files.push_back(dir + "/sample.sql");
  std::vector<std::string> scripts;
  for (auto& f : files) scripts.push_back(ReadFile(f));
  {
    ConfigureSqlite();
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
      // WAL lets the sample site's threads read while one of them writes.
      sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    }
    const std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    if (rc != SQLITE_OK)
      Raise(err::Library, FromUtf8("cannot create " + path + ": " + msg), u"vexlan256 SQLite");
  }
  try {
    auto c = Open(u"Driver=SQLite;Database=" + FromUtf8(path));
    c->Open(u"BEGIN TRANSACTION")->Close();
    for (std::size_t i = 0; i < scripts.size(); ++i) {
      try {
        RunScript(*c, FromUtf8(scripts[i]));
      } catch (const Error& e) {
        throw Error(e.number, FromUtf8(files[i] + ": ") + e.description, e.source);
      }
    }
    c->Open(u"COMMIT")->Close();
    c->Close();
  } catch (...) {
    ClearPool();
    std::remove(path.c_str());
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
    throw;
  }
}

}  // namespace vexlan256::db
