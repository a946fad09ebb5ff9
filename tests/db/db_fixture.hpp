// A fresh embedded database built from db/ for each test, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/db/database.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256::testing {

class TempDatabase {
 public:
  explicit TempDatabase(bool sample = true) {
    char tmpl[] = "/tmp/vexlan256-test-XXXXXX";
    const int fd = mkstemp(tmpl);
    ::close(fd);
    path_ = std::string(tmpl) + ".db";
    std::remove(tmpl);
    Remove();
    db::CreateDatabase(path_, sample);
    connection_string_ = u"Driver=SQLite;Database=" + FromUtf8(path_);
  }
  ~TempDatabase() {
    db::ClearPool();
    Remove();
  }
  const std::string& path() const { return path_; }
  const Text& cs() const { return connection_string_; }

 private:
  void Remove() {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
      std::remove((path_ + suffix).c_str());
  }
  std::string path_;
  Text connection_string_;
};

// Sample database as the thread's connection string, with settings reset around the test.
class SampleDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& ts = ThreadSettings::Current();
    saved_ = ts;
    ts = ThreadSettings{};
    ts.ConnectionString = db_.cs();
  }
  void TearDown() override { ThreadSettings::Current() = saved_; }

  // First field of the first row, read directly.
  Variant Scalar(const Text& sql) {
    auto c = db::Open(db_.cs());
    auto rows = c->Open(sql);
    Variant v = rows->Eof() ? Variant() : rows->Field(0);
    c->Close();
    return v;
  }
  void Exec(const Text& sql) {
    auto c = db::Open(db_.cs());
    c->Open(sql);
    c->Close();
  }

  TempDatabase db_;
  ThreadSettings saved_;
};

}  // namespace vexlan256::testing
