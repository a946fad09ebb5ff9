// A row set of the lookup tables, opened on the thread's connection string and closed
// again however the reading ends.
#pragma once

#include <memory>

#include "platform/db/database.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256::forms {

class LookupRows {
 public:
  explicit LookupRows(TextView sql)
      : connection_(db::Open(ThreadSettings::Current().ConnectionString)),
        rows_(connection_->Open(sql)) {}
  ~LookupRows() {
    try {
      rows_->Close();
      connection_->Close();
    } catch (...) {
      // Closing after a failure must not hide the failure itself.
    }
  }
  LookupRows(const LookupRows&) = delete;
  LookupRows& operator=(const LookupRows&) = delete;

  db::RowSet& operator*() { return *rows_; }
  db::RowSet* operator->() { return rows_.get(); }

 private:
  std::shared_ptr<db::Connection> connection_;
  std::unique_ptr<db::RowSet> rows_;
};

}  // namespace vexlan256::forms
