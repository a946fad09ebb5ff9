// Duplicate search: aliases, link tables, joins and conditions of the search statement.
#include "duplicates/search.hpp"

#include <algorithm>
#include <array>

#include "core/text_helpers.hpp"
#include "data_access/data_access.hpp"
#include "platform/db/database.hpp"
#include "vexlan256/error.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256::duplicates {

namespace {

// Letters, digits and underscores, not starting with a digit: the only names that are
// placed into the statement as identifiers.
bool IsPlainName(TextView s) {
  if (s.empty() || (s[0] >= u'0' && s[0] <= u'9')) return false;
  return std::all_of(s.begin(), s.end(), [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
  });
}

struct KeyParts {
  Text table;
  Text column;
};

KeyParts Split(const Text& key) {
  const std::size_t dot = key.find(u'.');
  if (dot == Text::npos) Raise(err::SubscriptOutOfRange);
  return {key.substr(0, dot), key.substr(dot + 1)};
}

// An "a<n>" alias per table in the order the tables were mapped; removing a table and
// mapping it again puts it last.
class AliasMap {
 public:
  bool Has(TextView table) const { return Find(table) != entries_.end(); }
  const Text& Alias(TextView table) const { return Find(table)->second; }
  void Map(const Text& table, std::size_t n) { entries_.emplace_back(table, u"a" + ToText(n)); }
  void Remove(TextView table) { entries_.erase(Find(table)); }
  const std::vector<std::pair<Text, Text>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<Text, Text>>::const_iterator Find(TextView table) const {
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const auto& e) { return e.first == table; });
  }
  std::vector<std::pair<Text, Text>> entries_;
};

bool IsDecimalNumber(TextView v) {
  std::size_t i = 0;
  if (i < v.size() && v[i] == u'-') ++i;
  auto digits = [&] {
    const std::size_t from = i;
    while (i < v.size() && v[i] >= u'0' && v[i] <= u'9') ++i;
    return i > from;
  };
  if (!digits()) return false;
  if (i < v.size() && v[i] == u'.') {
    ++i;
    if (!digits()) return false;
  }
  return i == v.size();
}

constexpr std::array<TextView, 9> kNumericTypes = {
    u"int", u"smallint", u"decimal", u"float", u"numeric", u"tinyint", u"bit", u"image", u"real"};
constexpr std::array<TextView, 5> kTextTypes = {u"varchar", u"char", u"datetime", u"nvarchar",
                                                u"text"};

template <std::size_t N>
bool OneOf(const std::array<TextView, N>& list, TextView type) {
  return std::find(list.begin(), list.end(), type) != list.end();
}

}  // namespace

void AddColumn(ColumnList& columns, const Text& key, const Text& value) {
  Text lower = ToLowerAscii(key);
  const std::size_t dot = lower.find(u'.');
  if (dot == Text::npos || !IsPlainName(TextView(lower).substr(0, dot)) ||
      !IsPlainName(TextView(lower).substr(dot + 1)))
    Raise(err::InvalidArgument);
  for (const auto& c : columns)
    if (c.first == lower)
      Raise(457, u"This key is already associated with an element of this collection");
  columns.emplace_back(std::move(lower), value);
}

std::optional<Text> FormatSearchValue(const Text& key, const Text& value,
                                      const Text& connectionString) {
  const KeyParts k = Split(key);
  ThreadSettings::Current().ConnectionString = connectionString;
  const Text type = ToLowerAscii(
      LookupValue(u"SELECT data_type FROM information_schema.columns WHERE table_name = '" +
                  SqlQuote(k.table) + u"' AND column_name = '" + SqlQuote(k.column) + u"'")
          .ToText());
  if (OneOf(kNumericTypes, type)) {
    if (value.empty()) return Text(u"NULL");
    if (!IsDecimalNumber(value)) Raise(err::TypeMismatch);
    return value;
  }
  if (OneOf(kTextTypes, type)) return u"'" + SqlQuote(value) + u"'";
  return std::nullopt;
}

Text BuildSearchSql(const ColumnList& columns, const Text& connectionString) {
  AliasMap aliases;
  for (std::size_t n = 0; n < columns.size(); ++n) {
    const Text table = Split(columns[n].first).table;
    if (!aliases.Has(table)) aliases.Map(table, n);
  }
  // A location is joined through the person's location link, else the organisation's.
  if (aliases.Has(u"location")) {
    const std::size_t m = columns.size() - 1;
    auto link = [&](const Text& linkTable) {
      aliases.Remove(u"location");
      aliases.Map(linkTable, m + 1);
      aliases.Map(u"location", m + 2);
    };
    if (aliases.Has(u"individual") && !aliases.Has(u"individual_loc"))
      link(u"individual_loc");
    else if (!aliases.Has(u"individual") && aliases.Has(u"organisation") &&
             !aliases.Has(u"organisation_loc"))
      link(u"organisation_loc");
  }

  Text joins;
  for (const auto& [table, a] : aliases.entries()) {
    if (table == u"organisation" || table == u"organisation_loc") {
      joins += u" INNER JOIN " + table + u" " + a + u" ON " + a +
               u".organisation_ref = member.organisation_ref";
    } else if (table == u"individual" || table == u"individual_loc") {
      joins += u" INNER JOIN " + table + u" " + a + u" ON " + a +
               u".individual_ref = member.individual_ref";
    } else if (table == u"location") {
      for (const char16_t* linkTable : {u"organisation_loc", u"individual_loc"})
        if (aliases.Has(linkTable))
          joins += u" INNER JOIN location " + a + u" ON " + a + u".location_ref = " +
                   aliases.Alias(linkTable) + u".location_ref";
    } else if (table == u"email") {
      joins += u" INNER JOIN email " + a + u" ON " + a +
               u".individual_ref = member.individual_ref INNER JOIN lookup e ON "
               u"e.lookup_ref = " +
               a + u".type AND e.lookup_code not like 'WWW%'";
    }
  }

  Text conditions;
  for (const auto& [key, value] : columns) {
    const KeyParts k = Split(key);
    const std::optional<Text> literal = FormatSearchValue(key, value, connectionString);
    conditions += u" AND " + (k.table == u"member" ? Text(u"member") : aliases.Alias(k.table)) +
                  u"." + k.column + u" = " + literal.value_or(Text());
  }
  return u"SELECT member_ref,member.individual_ref FROM member" + joins + u" WHERE 1=1 " +
         conditions;
}

Text Search(const ColumnList& columns, const Text& connectionString) {
  // The call's reader: the type lookups and the search share its snapshot.
  auto connection = db::OpenReader(connectionString);
  auto rows = connection->Open(BuildSearchSql(columns, connectionString), db::Cursor::Static);
  const std::int32_t count = rows->RowCount();
  Text result = count == 0 ? Text(u"0") : count == 1 ? rows->Field(0).ToText() : Text(u"-1");
  rows->Close();
  connection->Close();
  return result;
}

}  // namespace vexlan256::duplicates
