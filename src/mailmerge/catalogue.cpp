// The merge field catalogue: which markers a group may use, their descriptions for the
// author and their statements for filling them in.
#include <algorithm>

#include "core/text_helpers.hpp"
#include "data_access/data_access.hpp"
#include "data_access/web_text.hpp"
#include "mailmerge/mailmerge.hpp"
#include "platform/db/database.hpp"
#include "vexlan256/error.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256::mailmerge {

namespace {

// The group's rows of `column` beside each marker, in order of their descriptions.
Text CatalogueSql(TextView column, std::int32_t group) {
  return u"SELECT m.merge_field , m." + Text(column) +
         u" FROM web_mailmerge m JOIN web_mailmerge_permission p ON p.web_mailmerge_ref = "
         u"m.web_mailmerge_ref AND web_mailmerge_group_ref = " +
         SqlQuote(ToText(group)) + u" ORDER BY m.merge_description";
}

// Runs `sql` on the thread's connection and hands each row's first text to `take`, with
// a reader of its second one (converted only when read).
template <class Take>
void ForEachPair(const Text& sql, Take&& take) {
  auto connection = db::Open(ThreadSettings::Current().ConnectionString);
  auto rows = connection->Open(sql);
  while (!rows->Eof()) {
    take(rows->Field(0).ToText(), [&] { return rows->Field(1).ToText(); });
    rows->MoveNext();
  }
  rows->Close();
  connection->Close();
}

}  // namespace

bool Contains(const MarkerList& list, TextView key) {
  return std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.first == key; });
}

void Add(MarkerList& list, Text key, Text item) {
  if (Contains(list, key))
    Raise(457, u"This key is already associated with an element of this collection");
  list.emplace_back(std::move(key), std::move(item));
}

Text OptionsList(const MarkerList& fields) {
  Text html;
  for (const auto& [marker, description] : fields) {
    html += u"<option value=\"" + marker + u"\">";
    html += GetWebText(u"MailMerge", marker, description).ToText();
    html += u"</option>";
  }
  return html;
}

void GetMergeFields(MarkerList& fields, bool& loadFlag, std::int32_t group, bool clear,
                    const Text& connectionString, Report report) {
  Text sql;
  WithFailureTrap(
      [&] {
        if (clear) {
          fields.clear();
          loadFlag = true;
        }
        if (!loadFlag) return;
        sql = CatalogueSql(u"merge_description", group);
        ApplyConnectionString(connectionString);
        // The flag stays set: loading again without clearing fails on the first marker.
        ForEachPair(sql, [&](Text key, auto item) { Add(fields, std::move(key), item()); });
      },
      [&](const Error& e) {
        report.LastError = NumberForm(e);
        report.LastSql = sql;
      });
}

void LoadSqlFields(MarkerList& statements, bool loadFlag, std::int32_t group, Report report) {
  Text sql;
  WithFailureTrap(
      [&] {
        if (!loadFlag) return;
        sql = CatalogueSql(u"merge_sql", group);
        // A marker already loaded (for this or another group) keeps its statement, and
        // the row's statement is not read at all.
        ForEachPair(sql, [&](Text key, auto item) {
          if (!Contains(statements, key)) statements.emplace_back(std::move(key), item());
        });
      },
      [&](const Error& e) {
        report.LastError = NumberForm(e);
        report.LastSql = sql;
      });
}

}  // namespace vexlan256::mailmerge
