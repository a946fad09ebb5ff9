// A fresh embedded database with the sample site per test, the host dictionaries left
// out so that every caption and switch is read from its table. Rows are read and set up
// through sqlite3 directly, independently of the engine the forms use.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "platform/db/database.hpp"
#include "vexlan256/address.hpp"
#include "vexlan256/settings.hpp"

namespace forms_test {

using namespace vexlan256;

class FormsDb : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> serial{0};
    path_ =
        (std::filesystem::temp_directory_path() /
         ("vexlan256-forms-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".db"))
            .string();
    std::filesystem::remove(path_);
    db::CreateDatabase(path_, true);
    ThreadSettings& s = ThreadSettings::Current();
    saved_ = s;
    s.ConnectionString = u"Driver=SQLite;Database=" + FromUtf8(path_);
    s.SysDebug = false;
    s.OnErrorOnly = false;
    s.TextID = 1;
    s.WebConfigDictionary.reset();
    s.ShowTextDictionary.reset();
    ASSERT_EQ(sqlite3_open(path_.c_str(), &raw_), SQLITE_OK);
    sqlite3_busy_timeout(raw_, 2000);
  }
  void TearDown() override {
    sqlite3_close(raw_);
    db::ClearPool();
    ThreadSettings::Current() = saved_;
    std::filesystem::remove(path_);
  }

  void Exec(const std::string& sql) {
    char* msg = nullptr;
    int rc = sqlite3_exec(raw_, sql.c_str(), nullptr, nullptr, &msg);
    ASSERT_EQ(rc, SQLITE_OK) << (msg ? msg : "") << "\n" << sql;
    sqlite3_free(msg);
  }
  // The first value of the first row ("" when there is none).
  std::string One(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(raw_, sql.c_str(), -1, &st, nullptr), SQLITE_OK)
        << sqlite3_errmsg(raw_) << "\n"
        << sql;
    std::string v;
    if (st && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
      v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    return v;
  }
  // The lookup_ref of a sample lookup value, as text and as a number.
  std::string Ref(const std::string& code) {
    return One("SELECT lookup_ref FROM lookup WHERE lookup_code = '" + code + "'");
  }
  std::int32_t RefN(const std::string& code) { return std::stoi(Ref(code)); }
  // The references of some lookup values as the comma list the forms take.
  Text RefList(std::initializer_list<const char*> codes) {
    std::string s;
    for (const char* c : codes) s += (s.empty() ? "" : ",") + Ref(c);
    return FromUtf8(s);
  }
  void Setting(const std::string& name, const std::string& value) {
    Exec("UPDATE web_config SET setting = '" + value + "' WHERE global_config = '" + name + "'");
  }
  void WebText(const std::string& area, const std::string& label, const std::string& text) {
    Exec("DELETE FROM web_text WHERE web_text_area = '" + area + "' AND web_text_label = '" +
         label + "'");
    Exec("INSERT INTO web_text (web_text_area, web_text_label, text_id, web_text) VALUES ('" +
         area + "', '" + label + "', 1, '" + text + "')");
  }

  std::string path_;
  sqlite3* raw_ = nullptr;
  address a;

 private:
  ThreadSettings saved_;
};

// A fragment written with line feeds, with CRLF line ends as the forms emit them, and
// {NAME} replaced by `vars`.
inline Text Fragment(std::string s,
                     std::initializer_list<std::pair<const char*, std::string>> vars) {
  for (const auto& [name, value] : vars) {
    std::string key = std::string("{") + name + "}";
    for (std::size_t p; (p = s.find(key)) != std::string::npos;) s.replace(p, key.size(), value);
  }
  return ReplaceAll(FromUtf8(s), u"\n", u"\r\n");
}

}  // namespace forms_test
