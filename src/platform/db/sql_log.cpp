#include "platform/db/sql_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vexlan256::db {

namespace {

// The log file, opened once for appending; -1 when recording is off.
int LogFile() {
  static const int fd = [] {
    const char* path = std::getenv("VEXLAN256_SQL_LOG");
    if (!path || !*path) return -1;
    return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }();
  return fd;
}

int PlanFile() {
  static const int fd = [] {
    const char* path = std::getenv("VEXLAN256_PLAN_LOG");
    if (!path || !*path) return -1;
    return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }();
  return fd;
}

// `text` as a JSON string, quotes included.
void AppendJson(std::string& line, std::string_view text) {
  line += '"';
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      line += '\\';
      line += c;
    } else if (u < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", u);
      line += buf;
    } else {
      line += c;
    }
  }
  line += '"';
}

void Append(const char* key, TextView text) {
  const int fd = LogFile();
  if (fd < 0) return;
  std::string line = std::string("{\"") + key + "\":";
  AppendJson(line, ToUtf8(text));
  line += "}\n";
  // One write of the whole line: processes and threads appending at once never mix.
  ssize_t written = ::write(fd, line.data(), line.size());
  (void)written;
}

}  // namespace

static thread_local std::function<void(TextView)> tObserver;

void RecordSql(TextView sql) {
  if (tObserver) tObserver(sql);
  Append("sql", sql);
}

void ObserveSql(std::function<void(TextView)> observer) { tObserver = std::move(observer); }
void RecordCall(TextView procedure) { Append("call", procedure); }

bool RecordingPlans() { return PlanFile() >= 0; }

void RecordPlan(std::string_view sql, const std::vector<std::string>& plan) {
  const int fd = PlanFile();
  if (fd < 0) return;
  std::string line = "{\"sql\":";
  AppendJson(line, sql);
  line += ",\"plan\":[";
  for (std::size_t i = 0; i < plan.size(); ++i) {
    if (i) line += ',';
    AppendJson(line, plan[i]);
  }
  line += "]}\n";
  ssize_t written = ::write(fd, line.data(), line.size());
  (void)written;
}

}  // namespace vexlan256::db
