// A pooled connection that goes away must not take another connection's locks with it.
// On POSIX, closing any descriptor of a file drops every lock the process holds on it;
// a connection that silently lost its locks lets another process delete the WAL under
// it, and a later commit by that process is lost while integrity_check still says ok.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/db_fixture.hpp"

namespace vexlan256::testing {
namespace {

// Runs the stock sqlite3 shell, another process, on the file; returns what it printed.
std::string Shell(const std::string& path, const std::string& sql) {
  const std::string cmd =
      "timeout 30 " + StockShell() + " -batch '" + path + "' \"" + sql + "\" 2>&1";
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    ::pclose(p);
  }
  return out;
}

enum class Drop { ClearPool, Overflow, Stale, PoolingOff, ThreadExit };

struct DropCase {
  const char* name;
  Drop how;
};

class PoolLocks : public ::testing::TestWithParam<DropCase> {};

// Opens a second connection to the file, uses it and makes the pool destroy it.
void DestroyAnother(Drop how, const TempDatabase& db) {
  auto use = [](const Text& cs) {
    auto c = db::Open(cs);
    c->Open(u"SELECT count(*) FROM t");
    return c;
  };
  switch (how) {
    case Drop::ClearPool:
      use(db.cs())->Close();
      db::ClearPool();
      break;
    case Drop::Overflow: {
      std::vector<std::shared_ptr<db::Connection>> open;
      for (int i = 0; i < 9; ++i) open.push_back(use(db.cs()));
      for (auto& c : open) c->Close();  // the ninth finds 8 idle and is destroyed
      break;
    }
    case Drop::Stale: {
      // The same file through a link that is then pointed elsewhere: the idle entry is
      // stale at the next open and destroyed.
      const std::string link = db.path() + ".link";
      const std::string other = db.path() + ".other";
      std::filesystem::remove(link);
      std::filesystem::create_symlink(db.path(), link);
      const Text cs = u"Driver=SQLite;Database=" + FromUtf8(link);
      use(cs)->Close();
      Shell(other, "CREATE TABLE t(x)");
      std::filesystem::remove(link);
      std::filesystem::create_symlink(other, link);
      use(cs)->Close();
      db::ClearPool();  // only the connection to the other file was pooled
      std::filesystem::remove(link);
      for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(other + s);
      break;
    }
    case Drop::PoolingOff:
      db::SetPooling(false);
      use(db.cs())->Close();
      db::SetPooling(true);
      break;
    case Drop::ThreadExit:
      std::thread([&] { use(db.cs())->Close(); }).join();
      break;
  }
}

TEST_P(PoolLocks, NoCommittedRowIsLostWhenAnotherConnectionIsDestroyed) {
  TempDatabase db(false);
  Shell(db.path(), "CREATE TABLE t(x)");
  db::ClearPool();
  auto keeper = db::Open(db.cs());
  keeper->Open(u"SELECT count(*) FROM t");

  DestroyAnother(GetParam().how, db);

  // Another process writes and closes: it must see the keeper and leave the WAL alone.
  EXPECT_EQ(Shell(db.path(), "INSERT INTO t VALUES (1)"), "");
  keeper->Open(u"INSERT INTO t VALUES (2)");
  EXPECT_EQ(Shell(db.path(), "INSERT INTO t VALUES (3)"), "");
  keeper->Close();
  db::ClearPool();

  EXPECT_EQ(Shell(db.path(), "SELECT x FROM t ORDER BY x"), "1\n2\n3\n");
  EXPECT_EQ(Shell(db.path(), "PRAGMA integrity_check"), "ok\n");
}

INSTANTIATE_TEST_SUITE_P(EveryDestruction, PoolLocks,
                         ::testing::Values(DropCase{"ClearPool", Drop::ClearPool},
                                           DropCase{"OverflowPastEightIdle", Drop::Overflow},
                                           DropCase{"StaleEntry", Drop::Stale},
                                           DropCase{"CloseWithPoolingOff", Drop::PoolingOff},
                                           DropCase{"ThreadExit", Drop::ThreadExit}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vexlan256::testing
