// A fresh embedded database per test, with the thread's settings pointing at it. Rows
// are set up and read back through sqlite3 directly, so that what the library wrote
// is checked independently of the engine that wrote it.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/database.hpp"
#include "vexlan256/address.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256::testing {

class RecordsDb : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> serial{0};
    path_ = (std::filesystem::temp_directory_path() /
             ("vexlan256-records-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) +
              ".db"))
                .string();
    std::filesystem::remove(path_);
    db::CreateDatabase(path_, false);
    ThreadSettings& s = ThreadSettings::Current();
    s.ConnectionString = u"Driver=SQLite;Database=" + FromUtf8(path_);
    s.SysDebug = false;
    s.OnErrorOnly = false;
    s.WebConfigDictionary.reset();
    s.ShowTextDictionary.reset();
    ASSERT_EQ(sqlite3_open(path_.c_str(), &raw_), SQLITE_OK);
    sqlite3_busy_timeout(raw_, 2000);
  }
  void TearDown() override {
    sqlite3_close(raw_);
    db::ClearPool();
    ThreadSettings::Current().SysDebug = false;
    std::filesystem::remove(path_);
  }

  void Exec(const std::string& sql) {
    char* msg = nullptr;
    int rc = sqlite3_exec(raw_, sql.c_str(), nullptr, nullptr, &msg);
    ASSERT_EQ(rc, SQLITE_OK) << (msg ? msg : "") << "\n" << sql;
  }
  // Every row of a query, each value as text ("NULL" for null).
  std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(raw_, sql.c_str(), -1, &st, nullptr), SQLITE_OK)
        << sqlite3_errmsg(raw_) << "\n"
        << sql;
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const unsigned char* t = sqlite3_column_text(st, i);
        row.push_back(sqlite3_column_type(st, i) == SQLITE_NULL ? "NULL"
                                                                : reinterpret_cast<const char*>(t));
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return rows;
  }
  // The first value of the first row ("" when there is none).
  std::string One(const std::string& sql) {
    auto rows = Rows(sql);
    return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
  }
  int Count(const std::string& tableAndWhere) {
    return std::stoi(One("SELECT count(*) FROM " + tableAndWhere));
  }
  long long LastId() { return sqlite3_last_insert_rowid(raw_); }

  void Setting(const std::string& name, const std::string& value) {
    Exec("INSERT INTO web_config (global_config, setting) VALUES ('" + name + "', '" + value +
         "')");
  }
  // A lookup row of a lookup type (created when needed); its lookup_ref.
  int LookupRow(const std::string& typeCode, const std::string& code, const std::string& desc) {
    if (Count("lookup_type WHERE lookup_type_code = '" + typeCode + "'") == 0)
      Exec("INSERT INTO lookup_type (lookup_type_code) VALUES ('" + typeCode + "')");
    std::string type =
        One("SELECT lookup_type_ref FROM lookup_type WHERE lookup_type_code = '" + typeCode + "'");
    Exec("INSERT INTO lookup (lookup_type_ref, lookup_code, lookup_full_desc) VALUES (" + type +
         ", '" + code + "', '" + desc + "')");
    return static_cast<int>(LastId());
  }
  // Makes every insert into `table` fail, as a database failure would.
  void FailInserts(const std::string& table) {
    Exec("CREATE TRIGGER fail_" + table + " BEFORE INSERT ON " + table +
         " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }

  static std::string U8(const Text& t) { return ToUtf8(t); }

  std::string path_;
  sqlite3* raw_ = nullptr;
  address a;
};

}  // namespace vexlan256::testing
