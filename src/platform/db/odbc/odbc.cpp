// SQL Server (or any ODBC data source) through unixODBC, with the wide-character calls
// throughout so that no text is narrowed to a code page on the way.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/db/internal.hpp"
#include "platform/db/sql_log.hpp"

namespace vexlan256::db {

namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC must use 16-bit SQLWCHAR");

SQLWCHAR* W(Text& t) { return reinterpret_cast<SQLWCHAR*>(t.data()); }

// The first diagnostic record of a handle: native error number, message, and the
// component that raised it (the bracketed prefixes of the message, e.g. "[FreeTDS][SQL
// Server]").
[[noreturn]] void FailFrom(SQLSMALLINT type, SQLHANDLE handle, const char16_t* what) {
  SQLWCHAR state[6] = {0};
  SQLINTEGER native = 0;
  Text message(1024, u'\0');
  SQLSMALLINT len = 0;
  SQLRETURN rc = handle ? SQLGetDiagRecW(type, handle, 1, state, &native, W(message),
                                         static_cast<SQLSMALLINT>(message.size()), &len)
                        : SQL_ERROR;
  if (!SQL_SUCCEEDED(rc)) throw Error(-2147467259, Text(what) + u" failed.", u"vexlan256 ODBC");
  message.resize(static_cast<std::size_t>(len) < message.size() ? static_cast<std::size_t>(len)
                                                                : message.size());
  Text source = u"vexlan256 ODBC";
  std::size_t i = 0;
  Text prefix;
  while (i < message.size() && message[i] == u'[') {
    const std::size_t close = message.find(u']', i);
    if (close == Text::npos) break;
    prefix += message.substr(i, close + 1 - i);
    i = close + 1;
  }
  if (!prefix.empty()) source = prefix;
  Text description = Trim(message.substr(i));
  Text sqlstate(reinterpret_cast<const char16_t*>(state), 5);
  if (description.empty()) description = message;
  // A native number of 0 (some drivers) falls back to the SQLSTATE's class.
  const std::int32_t number = native != 0 ? native : -2147467259;
  throw Error(number, description + u" (SQLSTATE " + sqlstate + u")", source);
}

void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h, const char16_t* what) {
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) FailFrom(type, h, what);
}

Text Value(const ConnectionString& cs, std::initializer_list<const char16_t*> keys) {
  for (const char16_t* k : keys)
    if (const Text* v = cs.Find(k)) return *v;
  return {};
}

bool IsSqlServerName(const Text& driver) {
  return EqualsNoCase(driver, u"SQL Server") || EqualsNoCase(driver, u"SQL Native Client") ||
         (driver.size() > 24 && EqualsNoCase(driver.substr(0, 24), u"SQL Server Native Client")) ||
         EqualsNoCase(driver, u"SQLOLEDB") || EqualsNoCase(driver, u"SQLOLEDB.1") ||
         EqualsNoCase(driver, u"MSOLEDBSQL") || EqualsNoCase(driver, u"SQLNCLI") ||
         (driver.size() > 7 && EqualsNoCase(driver.substr(0, 7), u"SQLNCLI"));
}

// Characters of a text (a pair of surrogates is one), as a column's length counts them.
SQLULEN CharCount(const Text& t) {
  SQLULEN n = 0;
  for (char16_t c : t)
    if (c < 0xDC00 || c > 0xDFFF) ++n;
  return n;
}

Text TrimEnd(Text t) {
  while (!t.empty() && t.back() == u' ') t.pop_back();
  return t;
}

Text Braced(const Text& v) {
  if (v.find_first_of(u";{}= ") == Text::npos) return v;
  return u"{" + ReplaceAll(v, u"}", u"}}") + u"}";
}

}  // namespace

// The ODBC driver that stands for Windows' SQL Server drivers and providers: the
// deployment's choice (VEXLAN256_SQLSERVER_DRIVER), else the first of Microsoft's
// drivers and FreeTDS that odbcinst.ini registers.
Text SqlServerDriver() {
  if (const char* env = std::getenv("VEXLAN256_SQLSERVER_DRIVER"); env && *env)
    return FromUtf8(env);
  SQLHENV env = SQL_NULL_HENV;
  Text found;
  if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    std::vector<Text> names;
    Text desc(256, u'\0'), attrs(1024, u'\0');
    SQLSMALLINT dl = 0, al = 0;
    SQLUSMALLINT dir = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDriversW(env, dir, W(desc), static_cast<SQLSMALLINT>(desc.size()), &dl,
                                     W(attrs), static_cast<SQLSMALLINT>(attrs.size()), &al))) {
      names.emplace_back(desc.c_str());
      dir = SQL_FETCH_NEXT;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    for (const char16_t* want :
         {u"ODBC Driver 18 for SQL Server", u"ODBC Driver 17 for SQL Server", u"FreeTDS"})
      for (auto& n : names)
        if (found.empty() && EqualsNoCase(n, want)) found = n;
  }
  return found.empty() ? Text(u"FreeTDS") : found;
}

// An OLE DB style string (Provider=SQLOLEDB;Data Source=...;Initial Catalog=...;User
// ID=...;Password=...) in ODBC keys; Windows driver names mapped to SqlServerDriver().
Text ToOdbcConnectionString(TextView in) {
  ConnectionString cs = ParseConnectionString(in);
  const Text provider = Value(cs, {u"Provider"});
  const Text driver = Value(cs, {u"Driver"});
  const bool oledb = !provider.empty();
  if (!oledb && !IsSqlServerName(driver)) return Text(in);
  Text out = u"Driver=" + Braced(SqlServerDriver()) + u";";
  for (const auto& [k, v] : cs.items) {
    const Text key = ToLowerAscii(k);
    if (key == u"provider" || key == u"driver" || key == u"persist security info") continue;
    Text name;
    Text value = v;
    if (key == u"data source" || key == u"server" || key == u"address" || key == u"addr" ||
        key == u"network address")
      name = u"Server";
    else if (key == u"initial catalog" || key == u"database")
      name = u"Database";
    else if (key == u"user id" || key == u"uid" || key == u"user")
      name = u"UID";
    else if (key == u"password" || key == u"pwd")
      name = u"PWD";
    else if (key == u"integrated security" || key == u"trusted_connection") {
      name = u"Trusted_Connection";
      value = (EqualsNoCase(v, u"SSPI") || EqualsNoCase(v, u"true") || EqualsNoCase(v, u"yes"))
                  ? u"yes"
                  : u"no";
    } else if (key == u"connect timeout" || key == u"connection timeout")
      continue;  // set through the connection attribute by the caller's driver defaults
    else if (oledb)
      continue;  // OLE DB properties without an ODBC key
    else
      name = k;
    out += name + u"=" + Braced(value) + u";";
  }
  return out;
}

namespace {

class OdbcConnection : public Connection {
 public:
  explicit OdbcConnection(TextView connectionString)
      : connectionString_(ToOdbcConnectionString(connectionString)) {
    Connect();
  }
  ~OdbcConnection() override { Free(); }

  std::unique_ptr<RowSet> Open(TextView sql, Cursor cursor) override {
    RecordSql(sql);
    Reconnect();
    Stmt st(dbc_);
    Text text(sql);
    SQLRETURN rc = SQLExecDirectW(st.h, W(text), static_cast<SQLINTEGER>(text.size()));
    auto rows = AllResults(st.h, rc, false);
    rows->SetCursor(cursor);
    return rows;
  }

  std::unique_ptr<RowSet> Call(TextView procedure, std::vector<Parameter>& params) override {
    RecordCall(procedure);
    Reconnect();
    const std::vector<Declared>& declared = DeclaredParameters(procedure);
    // Each input in the slot of the declared parameter of its name; a name the
    // procedure does not declare takes the next slot, as the embedded engine binds it.
    std::vector<const Parameter*> slots;
    const Parameter* returnParam = nullptr;
    std::size_t position = 0;
    for (auto& p : params) {
      if (p.direction == ParamDirection::ReturnValue) {
        returnParam = &p;
        continue;
      }
      std::size_t at = declared.size();
      for (std::size_t d = 0; d < declared.size(); ++d)
        if (declared[d].key == ParamKey(p.name)) at = d;
      if (at == declared.size()) {
        at = position;
        if (!declared.empty() && at >= declared.size())
          throw Error(
              8144,
              u"Procedure or function " + Text(procedure) + u" has too many arguments specified.",
              u"vexlan256 ODBC");
      }
      ++position;
      if (slots.size() <= at) slots.resize(at + 1, nullptr);
      if (slots[at])
        throw Error(8143, u"Parameter '" + p.name + u"' was supplied multiple times.",
                    u"vexlan256 ODBC");
      slots[at] = &p;
    }
    // {? = call name(?, , ?)}: the return value first, then the inputs in the declared
    // order; a parameter left out between two given ones takes its default.
    Text call = u"{";
    if (returnParam) call += u"? = ";
    call += u"call " + Text(procedure);
    if (!slots.empty()) {
      call += u"(";
      for (std::size_t i = 0; i < slots.size(); ++i) {
        if (i) call += u", ";
        if (slots[i]) call += u"?";
      }
      call += u")";
    }
    call += u"}";
    struct Buf {
      SQLINTEGER i = 0;
      Text t;
      unsigned char b = 0;
      SQLLEN ind = 0;
    };
    Stmt st(dbc_);
    std::vector<Buf> bufs(slots.size());
    SQLUSMALLINT n = 1;
    SQLINTEGER returnValue = 0;
    SQLLEN returnInd = 0;
    if (returnParam) {
      Check(SQLBindParameter(st.h, n++, SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                             &returnValue, 0, &returnInd),
            SQL_HANDLE_STMT, st.h, u"SQLBindParameter");
    }
    for (std::size_t k = 0; k < slots.size(); ++k) {
      if (!slots[k]) continue;
      const Parameter& p = *slots[k];
      Buf& b = bufs[k];
      const bool null = p.value.IsNull() || p.value.IsEmpty() || p.value.IsMissing();
      b.ind = null ? SQL_NULL_DATA : 0;
      SQLRETURN rc;
      switch (p.type) {
        case ParamType::Integer:
          if (!null) b.i = p.value.ToLong();
          rc = SQLBindParameter(st.h, n++, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &b.i, 0,
                                &b.ind);
          break;
        case ParamType::Boolean:
          if (!null) b.b = p.value.ToBoolean() ? 1 : 0;
          rc = SQLBindParameter(st.h, n++, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 1, 0, &b.b, 0,
                                &b.ind);
          break;
        default: {
          if (!null) b.t = p.value.ToText();
          const SQLULEN limit = k < declared.size() ? declared[k].textSize : 0;
          if (!null && limit > 0 && CharCount(TrimEnd(b.t)) > limit)
            throw Error(8152, u"String or binary data would be truncated.", u"vexlan256 ODBC");
          if (!null) b.ind = static_cast<SQLLEN>(b.t.size() * sizeof(char16_t));
          // Sized by the value (at least 1), so that no driver cuts or refuses it.
          const SQLULEN size = b.t.empty() ? 1 : b.t.size();
          rc = SQLBindParameter(st.h, n++, SQL_PARAM_INPUT, SQL_C_WCHAR,
                                size > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR, size, 0, W(b.t),
                                static_cast<SQLLEN>(b.t.size() * sizeof(char16_t)), &b.ind);
        }
      }
      Check(rc, SQL_HANDLE_STMT, st.h, u"SQLBindParameter");
    }
    SQLRETURN rc = SQLExecDirectW(st.h, W(call), static_cast<SQLINTEGER>(call.size()));
    // A procedure's row set is its last; output parameters arrive after every result.
    auto last = AllResults(st.h, rc, true);
    if (returnParam)
      for (auto& p : params)
        if (&p == returnParam)
          p.value = returnInd == SQL_NULL_DATA ? Variant::Null()
                                               : Variant(static_cast<std::int32_t>(returnValue));
    return last;
  }

  // A pooled connection behaves as a fresh one: no transaction left open.
  void Close() override {
    if (!inTransaction_) return;
    try {
      Rollback();
    } catch (const Error&) {
    }
  }
  bool IsOpen() const override { return connected_; }

  void Begin() override {
    Reconnect();
    Check(SQLSetConnectAttrW(dbc_, SQL_ATTR_AUTOCOMMIT,
                             reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER),
          SQL_HANDLE_DBC, dbc_, u"SQLSetConnectAttr");
    inTransaction_ = true;
  }
  void Commit() override { EndTransaction(SQL_COMMIT); }
  void Rollback() override {
    if (inTransaction_) EndTransaction(SQL_ROLLBACK);
  }

 private:
  struct Stmt {
    SQLHSTMT h = SQL_NULL_HSTMT;
    explicit Stmt(SQLHDBC dbc) {
      Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h), SQL_HANDLE_DBC, dbc, u"SQLAllocHandle");
    }
    ~Stmt() {
      if (h) SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
  };

  // Every result of a batch, in order, until the driver reports no more: a statement's
  // error raises wherever it stands (after an UPDATE that changed nothing, after rows).
  // Gives the first row-returning result, or the last one for a procedure.
  std::unique_ptr<BufferedRowSet> AllResults(SQLHSTMT h, SQLRETURN rc, bool last) {
    std::unique_ptr<BufferedRowSet> kept;
    for (;;) {
      if (rc != SQL_NO_DATA) {
        if (!SQL_SUCCEEDED(rc)) FailOn(h);
        SQLSMALLINT cols = 0;
        Check(SQLNumResultCols(h, &cols), SQL_HANDLE_STMT, h, u"SQLNumResultCols");
        // Rows not kept are read all the same: an error may come with any of them.
        if (cols > 0) {
          auto rows = ReadRows(h, cols);
          if (last || !kept) kept = std::move(rows);
        }
      }
      rc = SQLMoreResults(h);
      if (rc == SQL_NO_DATA) break;
    }
    return kept ? std::move(kept) : std::make_unique<BufferedRowSet>();
  }

  // Raises the statement's error; a connection the failure has broken (SQLSTATE 08...) is
  // connected again before its next use.
  [[noreturn]] void FailOn(SQLHSTMT h) {
    SQLWCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    if (SQL_SUCCEEDED(SQLGetDiagRecW(SQL_HANDLE_STMT, h, 1, state, &native, nullptr, 0, &len)) &&
        state[0] == u'0' && state[1] == u'8')
      broken_ = true;
    FailFrom(SQL_HANDLE_STMT, h, u"SQLExecDirect");
  }

  // A connection that a failure broke (the server went away, the network dropped it) is
  // opened again, unless a transaction was open on it: that transaction is lost, and the
  // unit it belongs to fails.
  void Reconnect() {
    SQLUINTEGER dead = SQL_CD_FALSE;
    if (!broken_ &&
        SQL_SUCCEEDED(SQLGetConnectAttrW(dbc_, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
        dead == SQL_CD_TRUE)
      broken_ = true;
    if (!broken_) return;
    if (inTransaction_)
      throw Error(-2147467259, u"The connection was lost during a transaction.", u"vexlan256 ODBC");
    Free();
    Connect();
    broken_ = false;
  }

  std::unique_ptr<BufferedRowSet> ReadRows(SQLHSTMT h, SQLSMALLINT cols) {
    std::vector<Text> names;
    std::vector<SQLSMALLINT> types;
    std::vector<SQLSMALLINT> scales;
    for (SQLSMALLINT c = 1; c <= cols; ++c) {
      Text name(256, u'\0');
      SQLSMALLINT len = 0, type = 0, digits = 0, nullable = 0;
      SQLULEN size = 0;
      Check(SQLDescribeColW(h, static_cast<SQLUSMALLINT>(c), W(name),
                            static_cast<SQLSMALLINT>(name.size()), &len, &type, &size, &digits,
                            &nullable),
            SQL_HANDLE_STMT, h, u"SQLDescribeCol");
      name.resize(static_cast<std::size_t>(len) < name.size() ? static_cast<std::size_t>(len)
                                                              : name.size());
      names.push_back(name);
      types.push_back(type);
      scales.push_back(digits);
    }
    std::vector<std::vector<Variant>> rows;
    for (;;) {
      SQLRETURN rc = SQLFetch(h);
      if (rc == SQL_NO_DATA) break;
      if (!SQL_SUCCEEDED(rc)) FailFrom(SQL_HANDLE_STMT, h, u"SQLFetch");
      std::vector<Variant> row;
      for (SQLSMALLINT c = 1; c <= cols; ++c)
        row.push_back(ReadField(h, static_cast<SQLUSMALLINT>(c),
                                types[static_cast<std::size_t>(c - 1)],
                                scales[static_cast<std::size_t>(c - 1)]));
      rows.push_back(std::move(row));
    }
    return std::make_unique<BufferedRowSet>(std::move(names), std::move(rows), Cursor::ForwardOnly);
  }

  Variant ReadField(SQLHSTMT h, SQLUSMALLINT c, SQLSMALLINT type, SQLSMALLINT scale) {
    SQLLEN ind = 0;
    // A whole-number decimal (SCOPE_IDENTITY() is numeric(38,0)) arrives as the integer the
    // embedded engine gives for it; one beyond 32 bits is its digits as text there too.
    if ((type == SQL_DECIMAL || type == SQL_NUMERIC) && scale == 0) type = SQL_BIGINT;
    switch (type) {
      case SQL_INTEGER:
      case SQL_SMALLINT:
      case SQL_TINYINT: {
        SQLINTEGER v = 0;
        Check(SQLGetData(h, c, SQL_C_SLONG, &v, 0, &ind), SQL_HANDLE_STMT, h, u"SQLGetData");
        if (ind == SQL_NULL_DATA) return Variant::Null();
        if (type == SQL_SMALLINT) return Variant(static_cast<std::int16_t>(v));
        if (type == SQL_TINYINT) return Variant(static_cast<std::uint8_t>(v));
        return Variant(static_cast<std::int32_t>(v));
      }
      case SQL_BIGINT: {
        SQLBIGINT v = 0;
        Check(SQLGetData(h, c, SQL_C_SBIGINT, &v, 0, &ind), SQL_HANDLE_STMT, h, u"SQLGetData");
        if (ind == SQL_NULL_DATA) return Variant::Null();
        if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<std::int32_t>(v));
        // Beyond 32 bits the value's own digits, as text: a Double would show only 15.
        return Variant(ToText(static_cast<std::int64_t>(v)));
      }
      case SQL_BIT: {
        unsigned char v = 0;
        Check(SQLGetData(h, c, SQL_C_BIT, &v, 0, &ind), SQL_HANDLE_STMT, h, u"SQLGetData");
        if (ind == SQL_NULL_DATA) return Variant::Null();
        return Variant(v != 0);
      }
      case SQL_DECIMAL:
      case SQL_NUMERIC: {
        // As the server writes it: a Double when its 15 digits hold every digit of it,
        // else the server's text, so that no digit is lost.
        char buf[80];
        Check(SQLGetData(h, c, SQL_C_CHAR, buf, sizeof buf, &ind), SQL_HANDLE_STMT, h,
              u"SQLGetData");
        if (ind == SQL_NULL_DATA) return Variant::Null();
        const std::string text(buf);
        std::string trimmed = text;  // "12.3400" holds the digits of 12.34
        if (trimmed.find('.') != std::string::npos) {
          while (!trimmed.empty() && trimmed.back() == '0') trimmed.pop_back();
          if (!trimmed.empty() && trimmed.back() == '.') trimmed.pop_back();
        }
        std::size_t digits = 0;
        bool leading = true;
        for (char ch : trimmed) {
          if (ch < '0' || ch > '9' || (leading && ch == '0')) continue;
          leading = false;
          ++digits;
        }
        if (digits <= 15) return Variant(std::strtod(text.c_str(), nullptr));
        return Variant(FromUtf8(trimmed));
      }
      case SQL_REAL:
      case SQL_FLOAT:
      case SQL_DOUBLE: {
        // Read as text: a driver that reports a whole number of more than 15 digits as a
        // float (SQLite's for numeric columns) still gives every digit.
        char buf[80];
        Check(SQLGetData(h, c, SQL_C_CHAR, buf, sizeof buf, &ind), SQL_HANDLE_STMT, h,
              u"SQLGetData");
        if (ind == SQL_NULL_DATA) return Variant::Null();
        const std::string text(buf);
        const std::size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
        if (text.size() > 15 + sign &&
            text.find_first_not_of("0123456789", sign) == std::string::npos)
          return Variant(FromUtf8(text));
        return Variant(std::strtod(text.c_str(), nullptr));
      }
      case SQL_TYPE_DATE:
      case SQL_TYPE_TIMESTAMP:
      case SQL_DATETIME: {
        SQL_TIMESTAMP_STRUCT ts{};
        Check(SQLGetData(h, c, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind), SQL_HANDLE_STMT, h,
              u"SQLGetData");
        if (ind == SQL_NULL_DATA) return Variant::Null();
        return Variant::Date(DateSerial(ts.year, ts.month, ts.day) +
                             (ts.hour * 3600.0 + ts.minute * 60.0 + ts.second + ts.fraction / 1e9) /
                                 86400.0);
      }
      default: {
        // Text in pieces: SQLGetData returns what fits and the rest on the next call.
        Text out;
        char16_t buf[512];
        for (;;) {
          SQLRETURN rc = SQLGetData(h, c, SQL_C_WCHAR, buf, sizeof buf, &ind);
          if (rc == SQL_NO_DATA) break;
          if (!SQL_SUCCEEDED(rc)) FailFrom(SQL_HANDLE_STMT, h, u"SQLGetData");
          if (ind == SQL_NULL_DATA) return Variant::Null();
          std::size_t got = (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf))
                                ? sizeof buf / sizeof(char16_t) - 1
                                : static_cast<std::size_t>(ind) / sizeof(char16_t);
          out.append(buf, got);
          if (rc == SQL_SUCCESS) break;
        }
        return Variant(out);
      }
    }
  }

  // Ends the transaction and returns to autocommit; a failed commit leaves it open.
  void EndTransaction(SQLSMALLINT completion) {
    Check(SQLEndTran(SQL_HANDLE_DBC, dbc_, completion), SQL_HANDLE_DBC, dbc_, u"SQLEndTran");
    inTransaction_ = false;
    Check(SQLSetConnectAttrW(dbc_, SQL_ATTR_AUTOCOMMIT,
                             reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER),
          SQL_HANDLE_DBC, dbc_, u"SQLSetConnectAttr");
  }

  void Connect() {
    Check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_), SQL_HANDLE_ENV, nullptr,
          u"SQLAllocHandle");
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    Check(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_), SQL_HANDLE_ENV, env_, u"SQLAllocHandle");
    Text cs = connectionString_;
    Text outBuf(1024, u'\0');
    SQLSMALLINT outLen = 0;
    SQLRETURN rc =
        SQLDriverConnectW(dbc_, nullptr, W(cs), static_cast<SQLSMALLINT>(cs.size()), W(outBuf),
                          static_cast<SQLSMALLINT>(outBuf.size()), &outLen, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
      try {
        FailFrom(SQL_HANDLE_DBC, dbc_, u"SQLDriverConnect");
      } catch (...) {
        Free();
        throw;
      }
    }
    connected_ = true;
    try {
      SetDateOrder();
    } catch (...) {
      Free();
      throw;
    }
  }

  // SQL Server reads a date text by the login's language (dd/mm under british, mm/dd under
  // us_english); every connection reads it in the order of the site's short date format
  // (PostgreSQL's, which read by their DateStyle, too).
  void SetDateOrder() {
    Text dbms(128, u'\0');
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(dbc_, SQL_DBMS_NAME, W(dbms),
                                   static_cast<SQLSMALLINT>(dbms.size() * sizeof(char16_t)), &len)))
      return;
    dbms.resize(
        std::min<std::size_t>(static_cast<std::size_t>(len) / sizeof(char16_t), dbms.size()));
    const std::string order = SiteDateOrder();
    Text set;
    if (dbms.find(u"SQL Server") != Text::npos) {
      set = u"SET DATEFORMAT " + FromUtf8(order);
    } else if (dbms == u"PostgreSQL") {
      // PostgreSQL's DateStyle knows three orders: by which part comes first.
      set = order[0] == 'd'   ? u"SET DateStyle TO ISO, DMY"
            : order[0] == 'm' ? u"SET DateStyle TO ISO, MDY"
                              : u"SET DateStyle TO ISO, YMD";
    } else {
      return;
    }
    Stmt st(dbc_);
    SQLRETURN rc = SQLExecDirectW(st.h, W(set), static_cast<SQLINTEGER>(set.size()));
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) FailFrom(SQL_HANDLE_STMT, st.h, u"SET DATEFORMAT");
  }

  struct Declared {
    Text key;              // as ParamKey gives it
    SQLULEN textSize = 0;  // a sized text parameter's length; 0 for any other
  };

  // The procedure's input parameters in their declared order, as the driver's catalogue
  // gives them (once per connection); empty when the driver cannot say.
  const std::vector<Declared>& DeclaredParameters(TextView procedure) {
    const Text name = ToLowerAscii(Text(procedure));
    auto found = declared_.find(name);
    if (found != declared_.end()) return found->second;
    std::vector<Declared>& out = declared_[name];
    Text schema, proc(procedure);
    const std::size_t dot = proc.rfind(u'.');
    if (dot != Text::npos) {
      schema = proc.substr(0, dot);
      proc = proc.substr(dot + 1);
    }
    auto unbracket = [](Text t) {
      if (t.size() > 2 && t.front() == u'[' && t.back() == u']') t = t.substr(1, t.size() - 2);
      return t;
    };
    schema = unbracket(schema);
    proc = unbracket(proc);
    // The name is a search pattern: its _ and % stand for themselves.
    Text escape(8, u'\0');
    SQLSMALLINT elen = 0;
    if (SQL_SUCCEEDED(SQLGetInfoW(dbc_, SQL_SEARCH_PATTERN_ESCAPE, W(escape),
                                  static_cast<SQLSMALLINT>(escape.size() * sizeof(char16_t)),
                                  &elen)) &&
        elen > 0) {
      const char16_t e = escape[0];
      Text pattern;
      for (char16_t c : proc) {
        if (c == u'_' || c == u'%' || c == e) pattern += e;
        pattern += c;
      }
      proc = pattern;
    }
    Stmt st(dbc_);
    SQLRETURN rc =
        SQLProcedureColumnsW(st.h, nullptr, 0, schema.empty() ? nullptr : W(schema),
                             schema.empty() ? 0 : static_cast<SQLSMALLINT>(schema.size()), W(proc),
                             static_cast<SQLSMALLINT>(proc.size()), nullptr, 0);
    if (!SQL_SUCCEEDED(rc)) return out;
    for (;;) {
      rc = SQLFetch(st.h);
      if (!SQL_SUCCEEDED(rc)) break;
      SQLWCHAR colName[256] = {0};
      SQLLEN ind = 0;
      SQLSMALLINT kind = 0, type = 0;
      SQLINTEGER size = 0;
      SQLLEN kindInd = 0, typeInd = 0, sizeInd = 0;
      SQLGetData(st.h, 4, SQL_C_WCHAR, colName, sizeof colName, &ind);
      SQLGetData(st.h, 5, SQL_C_SSHORT, &kind, 0, &kindInd);
      SQLGetData(st.h, 6, SQL_C_SSHORT, &type, 0, &typeInd);
      SQLGetData(st.h, 8, SQL_C_SLONG, &size, 0, &sizeInd);
      if (kind != SQL_PARAM_INPUT && kind != SQL_PARAM_INPUT_OUTPUT) continue;
      Declared d;
      d.key = ParamKey(Text(reinterpret_cast<const char16_t*>(colName)));
      const bool sized =
          type == SQL_VARCHAR || type == SQL_WVARCHAR || type == SQL_CHAR || type == SQL_WCHAR;
      if (sized && sizeInd != SQL_NULL_DATA && size > 0) d.textSize = static_cast<SQLULEN>(size);
      out.push_back(std::move(d));
    }
    return out;
  }

  void Free() {
    if (dbc_) {
      if (connected_) SQLDisconnect(dbc_);
      SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
      dbc_ = SQL_NULL_HDBC;
    }
    if (env_) {
      SQLFreeHandle(SQL_HANDLE_ENV, env_);
      env_ = SQL_NULL_HENV;
    }
    connected_ = false;
  }

  Text connectionString_;
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool connected_ = false;
  bool inTransaction_ = false;
  bool broken_ = false;
  std::map<Text, std::vector<Declared>> declared_;
};

}  // namespace

std::unique_ptr<Connection> OpenOdbc(TextView connectionString) {
  return std::make_unique<OdbcConnection>(connectionString);
}

}  // namespace vexlan256::db
