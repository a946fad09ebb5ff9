// SQL Server (or any ODBC data source) through unixODBC, with the wide-character calls
// throughout so that no text is narrowed to a code page on the way.
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdlib>
#include <cstring>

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
  explicit OdbcConnection(TextView connectionString) {
    Check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_), SQL_HANDLE_ENV, nullptr,
          u"SQLAllocHandle");
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    Check(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_), SQL_HANDLE_ENV, env_, u"SQLAllocHandle");
    Text cs = ToOdbcConnectionString(connectionString);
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
  }
  ~OdbcConnection() override { Free(); }

  std::unique_ptr<RowSet> Open(TextView sql, Cursor cursor) override {
    RecordSql(sql);
    Stmt st(dbc_);
    Text text(sql);
    SQLRETURN rc = SQLExecDirectW(st.h, W(text), static_cast<SQLINTEGER>(text.size()));
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) FailFrom(SQL_HANDLE_STMT, st.h, u"SQLExecDirect");
    auto rows = FirstResult(st.h, rc == SQL_NO_DATA);
    rows->SetCursor(cursor);
    return rows;
  }

  std::unique_ptr<RowSet> Call(TextView procedure, std::vector<Parameter>& params) override {
    RecordCall(procedure);
    Stmt st(dbc_);
    // {? = call name(?, ...)}: the return value first, then the inputs in order.
    Text call = u"{";
    bool hasReturn = false;
    std::size_t inputs = 0;
    for (auto& p : params) {
      if (p.direction == ParamDirection::ReturnValue)
        hasReturn = true;
      else
        ++inputs;
    }
    if (hasReturn) call += u"? = ";
    call += u"call " + Text(procedure);
    if (inputs) {
      call += u"(";
      for (std::size_t i = 0; i < inputs; ++i) call += i ? u", ?" : u"?";
      call += u")";
    }
    call += u"}";
    struct Buf {
      SQLINTEGER i = 0;
      Text t;
      unsigned char b = 0;
      SQLLEN ind = 0;
    };
    std::vector<Buf> bufs(params.size() + 1);
    SQLUSMALLINT n = 1;
    SQLINTEGER returnValue = 0;
    SQLLEN returnInd = 0;
    if (hasReturn) {
      Check(SQLBindParameter(st.h, n++, SQL_PARAM_OUTPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                             &returnValue, 0, &returnInd),
            SQL_HANDLE_STMT, st.h, u"SQLBindParameter");
    }
    std::size_t k = 0;
    for (auto& p : params) {
      if (p.direction == ParamDirection::ReturnValue) continue;
      Buf& b = bufs[k++];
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
        default:
          if (!null) b.t = p.value.ToText();
          if (!null) b.ind = static_cast<SQLLEN>(b.t.size() * sizeof(char16_t));
          rc = SQLBindParameter(st.h, n++, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 255, 0,
                                W(b.t), static_cast<SQLLEN>(b.t.size() * sizeof(char16_t)), &b.ind);
      }
      Check(rc, SQL_HANDLE_STMT, st.h, u"SQLBindParameter");
    }
    SQLRETURN rc = SQLExecDirectW(st.h, W(call), static_cast<SQLINTEGER>(call.size()));
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) FailFrom(SQL_HANDLE_STMT, st.h, u"SQLExecDirect");
    // A procedure's row set is its last; output parameters arrive after every result.
    std::unique_ptr<BufferedRowSet> last;
    bool done = rc == SQL_NO_DATA;
    while (!done) {
      SQLSMALLINT cols = 0;
      Check(SQLNumResultCols(st.h, &cols), SQL_HANDLE_STMT, st.h, u"SQLNumResultCols");
      if (cols > 0) last = ReadRows(st.h, cols);
      rc = SQLMoreResults(st.h);
      if (rc == SQL_NO_DATA) break;
      if (!SQL_SUCCEEDED(rc)) FailFrom(SQL_HANDLE_STMT, st.h, u"SQLMoreResults");
    }
    for (auto& p : params)
      if (p.direction == ParamDirection::ReturnValue)
        p.value = returnInd == SQL_NULL_DATA ? Variant::Null()
                                             : Variant(static_cast<std::int32_t>(returnValue));
    return last ? std::move(last) : std::make_unique<BufferedRowSet>();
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

  // The first result that has columns; the statements before it (row counts) are
  // stepped over, and the ones after it run to completion.
  std::unique_ptr<BufferedRowSet> FirstResult(SQLHSTMT h, bool noData) {
    std::unique_ptr<BufferedRowSet> first;
    if (noData) return std::make_unique<BufferedRowSet>();
    for (;;) {
      SQLSMALLINT cols = 0;
      Check(SQLNumResultCols(h, &cols), SQL_HANDLE_STMT, h, u"SQLNumResultCols");
      if (cols > 0 && !first) first = ReadRows(h, cols);
      SQLRETURN rc = SQLMoreResults(h);
      if (rc == SQL_NO_DATA) break;
      if (!SQL_SUCCEEDED(rc)) FailFrom(SQL_HANDLE_STMT, h, u"SQLMoreResults");
    }
    return first ? std::move(first) : std::make_unique<BufferedRowSet>();
  }

  std::unique_ptr<BufferedRowSet> ReadRows(SQLHSTMT h, SQLSMALLINT cols) {
    std::vector<Text> names;
    std::vector<SQLSMALLINT> types;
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
    }
    std::vector<std::vector<Variant>> rows;
    for (;;) {
      SQLRETURN rc = SQLFetch(h);
      if (rc == SQL_NO_DATA) break;
      if (!SQL_SUCCEEDED(rc)) FailFrom(SQL_HANDLE_STMT, h, u"SQLFetch");
      std::vector<Variant> row;
      for (SQLSMALLINT c = 1; c <= cols; ++c)
        row.push_back(
            ReadField(h, static_cast<SQLUSMALLINT>(c), types[static_cast<std::size_t>(c - 1)]));
      rows.push_back(std::move(row));
    }
    return std::make_unique<BufferedRowSet>(std::move(names), std::move(rows), Cursor::ForwardOnly);
  }

  Variant ReadField(SQLHSTMT h, SQLUSMALLINT c, SQLSMALLINT type) {
    SQLLEN ind = 0;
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
        double v = 0;
        Check(SQLGetData(h, c, SQL_C_DOUBLE, &v, 0, &ind), SQL_HANDLE_STMT, h, u"SQLGetData");
        if (ind == SQL_NULL_DATA) return Variant::Null();
        return Variant(v);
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

  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool connected_ = false;
  bool inTransaction_ = false;
};

}  // namespace

std::unique_ptr<Connection> OpenOdbc(TextView connectionString) {
  return std::make_unique<OdbcConnection>(connectionString);
}

}  // namespace vexlan256::db
