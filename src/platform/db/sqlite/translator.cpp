#include "platform/db/sqlite/translator.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "platform/db/sqlite/functions.hpp"
#include "vexlan256/error.hpp"

namespace vexlan256::db::sqlite {

namespace {

using Toks = std::vector<Token>;

[[noreturn]] void Fail(std::int32_t number, const std::string& description) {
  throw Error(number, FromUtf8(description), u"vexlan256 SQLite");
}

[[noreturn]] void Unsupported(const std::string& construct) {
  Fail(engine_err::Unsupported,
       "The embedded engine does not support " + construct + " (no faithful SQLite form).");
}

[[noreturn]] void SyntaxNear(const std::string& near) {
  Fail(engine_err::Syntax, "Incorrect syntax near '" + near + "'.");
}

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

bool IsWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c == '#' || c >= 0x80; }
bool IsWordChar(unsigned char c) {
  return std::isalnum(c) || c == '_' || c == '#' || c == '$' || c == '@' || c >= 0x80;
}

bool IsWord(const Token& t, const char* upper) {
  return t.kind == Token::Word && Upper(t.text) == upper;
}
bool IsPunct(const Token& t, const char* p) { return t.kind == Token::Punct && t.text == p; }

Token MakeWord(std::string s) { return Token{Token::Word, std::move(s), 0}; }
Token MakePunct(std::string s) { return Token{Token::Punct, std::move(s), 0}; }
Token MakeString(std::string s) { return Token{Token::String, std::move(s), 0}; }

std::string Quote(std::string_view s) {
  std::string r = "'";
  for (char c : s) {
    if (c == '\'') r += '\'';
    r += c;
  }
  r += '\'';
  return r;
}

std::string Join(const Toks& t, std::size_t b, std::size_t e) {
  std::string r;
  for (std::size_t i = b; i < e; ++i) {
    if (!r.empty()) r += ' ';
    r += t[i].text;
  }
  return r;
}
std::string Join(const Toks& t) { return Join(t, 0, t.size()); }

// Index of the token closing the bracket opened at `open`.
std::size_t MatchParen(const Toks& t, std::size_t open, std::size_t end) {
  int depth = 0;
  for (std::size_t i = open; i < end; ++i) {
    if (IsPunct(t[i], "(")) ++depth;
    if (IsPunct(t[i], ")") && --depth == 0) return i;
  }
  SyntaxNear(t[open].text);
}

// Index of the END closing the CASE at `at`.
std::size_t MatchCase(const Toks& t, std::size_t at, std::size_t end) {
  int depth = 0;
  for (std::size_t i = at; i < end; ++i) {
    if (IsWord(t[i], "CASE")) ++depth;
    if (IsWord(t[i], "END") && --depth == 0) return i;
  }
  SyntaxNear("CASE");
}

// Words that end an operand: nothing that follows one of them continues an expression.
const std::set<std::string>& BoundaryWords() {
  static const std::set<std::string> words = {
      "SELECT",  "FROM",   "WHERE",   "AND",      "OR",        "NOT",    "AS",     "ON",
      "JOIN",    "INNER",  "LEFT",    "RIGHT",    "OUTER",     "FULL",   "CROSS",  "IS",
      "IN",      "LIKE",   "BETWEEN", "ESCAPE",   "THEN",      "ELSE",   "WHEN",   "END",
      "ORDER",   "GROUP",  "BY",      "HAVING",   "ASC",       "DESC",   "SET",    "VALUES",
      "INTO",    "UNION",  "ALL",     "DISTINCT", "TOP",       "LIMIT",  "INSERT", "UPDATE",
      "DELETE",  "EXISTS", "COLLATE", "EXCEPT",   "INTERSECT", "RETURN", "IF",     "BEGIN",
      "DECLARE", "WITH",   "OFFSET",  "GLOB",     "REGEXP",    "MATCH",  "USING",  "NATURAL"};
  return words;
}

bool IsBoundaryWord(const Token& t) {
  return t.kind == Token::Word && BoundaryWords().count(Upper(t.text)) != 0;
}

// --- tokenizer ----------------------------------------------------------------------------

}  // namespace

std::vector<Token> Tokenize(std::string_view s) {
  Toks out;
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      ++i;
      continue;
    }
    if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      while (i < n && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      // Comments nest, as SQL Server reads them.
      int depth = 0;
      std::size_t j = i;
      while (j < n) {
        if (s[j] == '/' && j + 1 < n && s[j + 1] == '*') {
          ++depth;
          j += 2;
        } else if (s[j] == '*' && j + 1 < n && s[j + 1] == '/') {
          j += 2;
          if (--depth == 0) break;
        } else {
          ++j;
        }
      }
      if (depth != 0) Fail(engine_err::Syntax, "Missing end comment mark '*/'.");
      i = j;
      continue;
    }
    const std::size_t start = i;
    if (c == '\'' || ((c == 'N' || c == 'n') && i + 1 < n && s[i + 1] == '\'')) {
      if (c != '\'') ++i;
      std::size_t j = i + 1;
      for (;;) {
        if (j >= n)
          Fail(engine_err::UnclosedQuote, "Unclosed quotation mark after the character string '" +
                                              std::string(s.substr(i + 1)) + "'.");
        if (s[j] == '\'') {
          if (j + 1 < n && s[j + 1] == '\'') {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      out.push_back(Token{Token::String, std::string(s.substr(i, j + 1 - i)), start});
      i = j + 1;
      continue;
    }
    if (c == '[' || c == '"') {
      const char close = c == '[' ? ']' : '"';
      std::string name;
      std::size_t j = i + 1;
      for (;;) {
        if (j >= n)
          Fail(engine_err::UnclosedQuote, "Unclosed quotation mark after the character string '" +
                                              std::string(s.substr(i)) + "'.");
        if (s[j] == close) {
          if (j + 1 < n && s[j + 1] == close) {
            name += close;
            j += 2;
            continue;
          }
          break;
        }
        name += s[j++];
      }
      // Emitted in SQLite's standard quoting, which has an escape for every character.
      std::string q = "\"";
      for (char ch : name) {
        if (ch == '"') q += '"';
        q += ch;
      }
      q += '"';
      out.push_back(Token{Token::Quoted, q, start});
      i = j + 1;
      continue;
    }
    if (std::isdigit(c) ||
        (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      std::size_t j = i;
      if (c == '0' && j + 1 < n && (s[j + 1] == 'x' || s[j + 1] == 'X')) {
        j += 2;
        while (j < n && std::isxdigit(static_cast<unsigned char>(s[j]))) ++j;
      } else {
        while (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
        if (j < n && s[j] == '.') {
          ++j;
          while (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
        }
        if (j < n && (s[j] == 'e' || s[j] == 'E')) {
          std::size_t k = j + 1;
          if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
          if (k < n && std::isdigit(static_cast<unsigned char>(s[k]))) {
            j = k;
            while (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
          }
        }
      }
      out.push_back(Token{Token::Number, std::string(s.substr(i, j - i)), start});
      i = j;
      continue;
    }
    if (c == '@') {
      std::size_t j = i + 1;
      if (j < n && s[j] == '@') ++j;
      while (j < n && IsWordChar(static_cast<unsigned char>(s[j]))) ++j;
      if (j == i + 1) SyntaxNear("@");
      out.push_back(Token{Token::Variable, std::string(s.substr(i, j - i)), start});
      i = j;
      continue;
    }
    if (IsWordStart(c)) {
      std::size_t j = i + 1;
      while (j < n && IsWordChar(static_cast<unsigned char>(s[j]))) ++j;
      out.push_back(Token{Token::Word, std::string(s.substr(i, j - i)), start});
      i = j;
      continue;
    }
    static const char* const two[] = {"<>", "!=", ">=", "<=", "!<", "!>",
                                      "||", "+=", "-=", "*=", "/=", "::"};
    bool matched = false;
    if (i + 1 < n) {
      for (const char* op : two) {
        if (s[i] == op[0] && s[i + 1] == op[1]) {
          out.push_back(Token{Token::Punct, op, start});
          i += 2;
          matched = true;
          break;
        }
      }
    }
    if (matched) continue;
    if (std::string_view("(),.;=<>+-*/%&|^~!").find(static_cast<char>(c)) == std::string_view::npos)
      SyntaxNear(std::string(1, static_cast<char>(c)));
    out.push_back(Token{Token::Punct, std::string(1, static_cast<char>(c)), start});
    ++i;
  }
  return out;
}

namespace {

// --- statement boundaries --------------------------------------------------------------------

const std::set<std::string>& StatementWords() {
  static const std::set<std::string> words = {
      "SELECT", "INSERT", "UPDATE",    "DELETE", "SET",      "DECLARE",  "IF",    "ELSE",
      "RETURN", "EXEC",   "EXECUTE",   "PRINT",  "CREATE",   "DROP",     "ALTER", "TRUNCATE",
      "BEGIN",  "END",    "WHILE",     "COMMIT", "ROLLBACK", "MERGE",    "GRANT", "REVOKE",
      "USE",    "GO",     "RAISERROR", "THROW",  "BREAK",    "CONTINUE", "GOTO",  "WAITFOR"};
  return words;
}

std::vector<Toks> SplitStatements(const Toks& t) {
  std::vector<Toks> out;
  Toks cur;
  int depth = 0;
  int caseDepth = 0;
  bool sawSetInUpdate = false;
  bool sawValuesOrSelect = false;
  auto flush = [&] {
    if (!cur.empty()) out.push_back(std::move(cur));
    cur.clear();
    sawSetInUpdate = false;
    sawValuesOrSelect = false;
  };
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Token& tok = t[i];
    if (IsPunct(tok, "(")) ++depth;
    if (IsPunct(tok, ")")) --depth;
    if (depth == 0 && IsPunct(tok, ";")) {
      flush();
      caseDepth = 0;
      continue;
    }
    if (depth == 0 && tok.kind == Token::Word) {
      const std::string u = Upper(tok.text);
      if (u == "CASE") ++caseDepth;
      if (u == "END" && caseDepth > 0) {
        --caseDepth;
        cur.push_back(tok);
        continue;
      }
      if (caseDepth == 0 && StatementWords().count(u) && !cur.empty()) {
        const std::string first = Upper(cur.front().text);
        const std::string prev =
            cur.back().kind == Token::Word ? Upper(cur.back().text) : cur.back().text;
        bool split = true;
        if (u == "SELECT") {
          if (prev == "UNION" || prev == "ALL" || prev == "EXCEPT" || prev == "INTERSECT" ||
              prev == "AS" || prev == "(")
            split = false;
          if (first == "INSERT" && !sawValuesOrSelect) split = false;
        }
        if (u == "SET" && first == "UPDATE" && !sawSetInUpdate) split = false;
        // BEGIN TRAN / END of a block stay single words; "IF ... BEGIN" splits.
        if ((u == "TRAN" || u == "TRANSACTION") && prev == "BEGIN") split = false;
        // DELETE / UPDATE after ON in a foreign key clause are inside parentheses anyway.
        if (first == "CREATE" && (prev == "AS")) split = false;
        if (split) flush();
      }
      if (!cur.empty() && IsWord(cur.front(), "UPDATE") && u == "SET") sawSetInUpdate = true;
      if (u == "VALUES" || u == "SELECT") sawValuesOrSelect = true;
    }
    cur.push_back(tok);
    if (cur.size() == 1 && tok.kind == Token::Word) {
      const std::string u = Upper(tok.text);
      // A lone BEGIN or END (of a block) is a statement of its own.
      if (u == "END" ||
          (u == "BEGIN" &&
           !(i + 1 < t.size() && (IsWord(t[i + 1], "TRAN") || IsWord(t[i + 1], "TRANSACTION") ||
                                  IsWord(t[i + 1], "TRY") || IsWord(t[i + 1], "CATCH")))))
        flush();
      if (u == "ELSE") flush();
    }
  }
  flush();
  return out;
}

// --- expressions ---------------------------------------------------------------------------

thread_local const ColumnTypeFn* g_columnType = nullptr;

Toks RewriteWords(const Toks& in);

// isNull(a, b) has the type of a: a column of a number type turns b into a number.
void RewriteIsNull(const Toks& in, std::size_t& i, Toks& t) {
  const std::size_t open = i + 1;
  const std::size_t close = MatchParen(in, open, in.size());
  std::size_t comma = 0;
  int depth = 0;
  for (std::size_t k = open + 1; k < close; ++k) {
    if (IsPunct(in[k], "(")) ++depth;
    if (IsPunct(in[k], ")")) --depth;
    if (depth == 0 && IsPunct(in[k], ",")) {
      if (comma) Fail(174, "The isnull function requires 2 argument(s).");
      comma = k;
    }
  }
  if (!comma) Fail(174, "The isnull function requires 2 argument(s).");
  Toks a(in.begin() + static_cast<long>(open) + 1, in.begin() + static_cast<long>(comma));
  Toks b(in.begin() + static_cast<long>(comma) + 1, in.begin() + static_cast<long>(close));
  std::string type;
  const bool column = (a.size() == 1 && a[0].kind == Token::Word) ||
                      (a.size() == 3 && a[0].kind == Token::Word && IsPunct(a[1], ".") &&
                       (a[2].kind == Token::Word || a[2].kind == Token::Quoted));
  if (column && g_columnType && *g_columnType) type = (*g_columnType)(Lower(a.back().text));
  t.push_back(MakeWord("ifnull"));
  t.push_back(MakePunct("("));
  Toks ra = RewriteWords(a);
  t.insert(t.end(), ra.begin(), ra.end());
  t.push_back(MakePunct(","));
  Toks rb = RewriteWords(b);
  static const std::set<std::string> numeric = {"int", "smallint", "tinyint", "bigint", "bit"};
  static const std::set<std::string> real = {"decimal", "numeric", "float", "real", "money"};
  static const std::set<std::string> dates = {"datetime", "smalldatetime", "date", "datetime2"};
  if (numeric.count(type) || real.count(type) || dates.count(type)) {
    t.push_back(MakeWord("vx_convert"));
    t.push_back(MakePunct("("));
    t.push_back(MakeString(Quote(numeric.count(type) ? "bigint"
                                 : real.count(type)  ? "float"
                                                     : "datetime")));
    t.push_back(MakePunct(","));
    t.insert(t.end(), rb.begin(), rb.end());
    t.push_back(MakePunct(")"));
  } else {
    t.insert(t.end(), rb.begin(), rb.end());
  }
  t.push_back(MakePunct(")"));
  i = close;
}

std::string NameText(const Token& t);

bool IsComparison(const Token& t) {
  static const std::set<std::string> ops = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
  return t.kind == Token::Punct && ops.count(t.text) > 0;
}

bool IsDateColumn(const Token& name) {
  if ((name.kind != Token::Word && name.kind != Token::Quoted) || !g_columnType || !*g_columnType)
    return false;
  static const std::set<std::string> dates = {"datetime", "smalldatetime", "date", "datetime2"};
  return dates.count((*g_columnType)(Lower(NameText(name)))) > 0;
}

// Whether the text literal in[i] is compared with a date column (`col op 'x'`, with the
// tokens already written in `out`, or `'x' op [alias.]col`).
bool ComparedWithDateColumn(const Toks& in, std::size_t i, const Toks& out) {
  // A literal that is part of a longer operand ('x' + 1) is left to that expression.
  static const std::set<std::string> arithmetic = {"+", "-", "*", "/", "%", "||"};
  auto isArithmetic = [](const Token& t) {
    return t.kind == Token::Punct && arithmetic.count(t.text) > 0;
  };
  if (i + 1 < in.size() && isArithmetic(in[i + 1])) return false;
  if (out.size() >= 2 && IsComparison(out.back()) && IsDateColumn(out[out.size() - 2])) return true;
  if (!out.empty() && isArithmetic(out.back())) return false;
  if (i + 2 >= in.size() || !IsComparison(in[i + 1])) return false;
  std::size_t j = i + 2;
  if (j + 2 < in.size() && IsPunct(in[j + 1], ".")) j += 2;
  if (j + 1 < in.size() && (IsPunct(in[j + 1], "(") || IsPunct(in[j + 1], "."))) return false;
  return IsDateColumn(in[j]);
}

// SQL Server compares a date column with a text by reading the text as a date: the literal
// becomes the stored form (so that texts compare as dates), or the statement fails as SQL
// Server's does. Done here, not by a function, so that views stay readable by any client.
Token DateLiteral(const Token& literal) {
  // A literal standing for a bound value (:1, :2, ...) has no text to read here: failing
  // makes the engine translate the batch with its literals as written.
  if (!literal.text.empty() && literal.text[0] == ':')
    Unsupported("a bound value compared with a date column");
  std::string text;
  for (std::size_t k = 1; k + 1 < literal.text.size(); ++k) {
    text += literal.text[k];
    if (literal.text[k] == '\'') ++k;
  }
  std::string stored;
  const DateRead read = ReadSqlDate(text, stored);
  if (read != DateRead::Ok) {
    const DateReadError e = ErrorOf(read);
    Fail(e.number, e.message);
  }
  return MakeString(Quote(stored));
}

// Renames and small rewrites that need no operand analysis.
Toks RewriteWords(const Toks& in) {
  Toks t;
  t.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const Token& tok = in[i];
    const bool call = i + 1 < in.size() && IsPunct(in[i + 1], "(");
    if (tok.kind == Token::Variable) {
      const std::string u = Upper(tok.text);
      if (u == "@@IDENTITY") {
        t.push_back(MakeWord("last_insert_rowid"));
        t.push_back(MakePunct("("));
        t.push_back(MakePunct(")"));
      } else if (u == "@@ROWCOUNT") {
        t.push_back(MakeWord("changes"));
        t.push_back(MakePunct("("));
        t.push_back(MakePunct(")"));
      } else if (u.rfind("@@", 0) == 0) {
        Unsupported("the system variable " + tok.text);
      } else {
        Token v = tok;
        v.text = Lower(tok.text);
        t.push_back(v);
      }
      continue;
    }
    if (tok.kind == Token::Punct) {
      if (tok.text == "!<") {
        t.push_back(MakePunct(">="));
        continue;
      }
      if (tok.text == "!>") {
        t.push_back(MakePunct("<="));
        continue;
      }
      if (tok.text == "+=" || tok.text == "-=" || tok.text == "*=" || tok.text == "/=")
        Unsupported("the compound assignment " + tok.text);
      if (tok.text == "::") Unsupported("'::'");
      t.push_back(tok);
      continue;
    }
    if (tok.kind == Token::String && ComparedWithDateColumn(in, i, t)) {
      t.push_back(DateLiteral(tok));
      continue;
    }
    if (tok.kind != Token::Word) {
      t.push_back(tok);
      continue;
    }
    const std::string u = Upper(tok.text);
    // dbo.name: the default schema is the only one.
    if ((u == "DBO") && i + 1 < in.size() && IsPunct(in[i + 1], ".")) {
      ++i;
      continue;
    }
    if (u == "INFORMATION_SCHEMA" && i + 2 < in.size() && IsPunct(in[i + 1], ".")) {
      const std::string v = Upper(in[i + 2].text);
      if (v == "COLUMNS") {
        t.push_back(MakeWord("vx_information_schema_columns"));
        i += 2;
        continue;
      }
      if (v == "TABLES") {
        t.push_back(MakeWord("vx_information_schema_tables"));
        i += 2;
        continue;
      }
      Unsupported("information_schema." + in[i + 2].text);
    }
    // Table hints: SQLite reads without locks anyway.
    if (u == "WITH" && i + 1 < in.size() && IsPunct(in[i + 1], "(") && i + 2 < in.size() &&
        (IsWord(in[i + 2], "NOLOCK") || IsWord(in[i + 2], "READUNCOMMITTED"))) {
      const std::size_t close = MatchParen(in, i + 1, in.size());
      i = close;
      continue;
    }
    if (u == "NOLOCK") Unsupported("the table hint NOLOCK without WITH");
    if (call) {
      if (u == "ISNULL") {
        RewriteIsNull(in, i, t);
        continue;
      }
      if (u == "LEN") {
        t.push_back(MakeWord("vx_len"));
        continue;
      }
      if (u == "SUBSTRING") {
        t.push_back(MakeWord("substr"));
        continue;
      }
      if (u == "LEFT" || u == "RIGHT") {
        // LEFT( as a function, not LEFT JOIN (which is never followed by a parenthesis).
        t.push_back(MakeWord(u == "LEFT" ? "vx_left" : "vx_right"));
        continue;
      }
      if (u == "CHARINDEX") {
        t.push_back(MakeWord("vx_charindex"));
        continue;
      }
      if (u == "CONVERT" || u == "TRY_CONVERT") {
        // convert(type[(n)], expr[, style]) -> vx_convert('type', expr[, style])
        std::size_t j = i + 2;
        if (j >= in.size() || in[j].kind != Token::Word) SyntaxNear(tok.text);
        std::string type = Lower(in[j].text);
        ++j;
        if (j < in.size() && IsPunct(in[j], "(")) {
          const std::size_t close = MatchParen(in, j, in.size());
          type += "(" + Lower(Join(in, j + 1, close)) + ")";
          j = close + 1;
        }
        if (j >= in.size() || !IsPunct(in[j], ",")) SyntaxNear(tok.text);
        t.push_back(MakeWord(u == "CONVERT" ? "vx_convert" : "vx_try_convert"));
        t.push_back(MakePunct("("));
        t.push_back(MakeString(Quote(type)));
        t.push_back(MakePunct(","));
        i = j;
        continue;
      }
      if (u == "DATEADD" || u == "DATEDIFF" || u == "DATEPART" || u == "DATENAME") {
        // The first argument is a date part word: pass it as text.
        std::size_t j = i + 2;
        if (j >= in.size() || in[j].kind != Token::Word) SyntaxNear(tok.text);
        t.push_back(MakeWord("vx_" + Lower(u)));
        t.push_back(MakePunct("("));
        t.push_back(MakeString(Quote(Lower(in[j].text))));
        i = j;
        continue;
      }
      if (u == "GETUTCDATE") {
        t.push_back(MakeWord("vx_getutcdate"));
        continue;
      }
    }
    t.push_back(tok);
  }
  return t;
}

bool IsOperandStart(const Toks& t, std::size_t i, std::size_t e) {
  if (i >= e) return false;
  const Token& x = t[i];
  switch (x.kind) {
    case Token::String:
    case Token::Number:
    case Token::Variable:
    case Token::Quoted:
      return true;
    case Token::Word:
      return !IsBoundaryWord(x) || IsWord(x, "CASE") || IsWord(x, "NULL");
    case Token::Punct:
      if (x.text == "(") return true;
      if (x.text == "-" || x.text == "+" || x.text == "~") return IsOperandStart(t, i + 1, e);
      return false;
  }
  return false;
}

void RewritePlus(const Toks& t, std::size_t b, std::size_t e, Toks& out);

// One primary (with unary signs) starting at i; rewritten into `out`. Returns the index
// after it.
std::size_t ParsePrimary(const Toks& t, std::size_t i, std::size_t e, Toks& out) {
  while (i < e && t[i].kind == Token::Punct &&
         (t[i].text == "-" || t[i].text == "+" || t[i].text == "~")) {
    out.push_back(t[i]);
    ++i;
  }
  if (i >= e) SyntaxNear(t[e - 1].text);
  const Token& x = t[i];
  if (IsPunct(x, "(")) {
    const std::size_t close = MatchParen(t, i, e);
    out.push_back(x);
    RewritePlus(t, i + 1, close, out);
    out.push_back(t[close]);
    return close + 1;
  }
  if (IsWord(x, "CASE")) {
    const std::size_t end = MatchCase(t, i, e);
    out.push_back(x);
    RewritePlus(t, i + 1, end, out);
    out.push_back(t[end]);
    return end + 1;
  }
  out.push_back(x);
  ++i;
  if (x.kind == Token::Word || x.kind == Token::Quoted) {
    while (i + 1 < e && IsPunct(t[i], ".") &&
           (t[i + 1].kind == Token::Word || t[i + 1].kind == Token::Quoted ||
            IsPunct(t[i + 1], "*"))) {
      out.push_back(t[i]);
      out.push_back(t[i + 1]);
      i += 2;
    }
    if (i < e && IsPunct(t[i], "(")) {
      const std::size_t close = MatchParen(t, i, e);
      out.push_back(t[i]);
      RewritePlus(t, i + 1, close, out);
      out.push_back(t[close]);
      i = close + 1;
    }
  }
  return i;
}

// A term: primaries joined by * / %.
std::size_t ParseTerm(const Toks& t, std::size_t i, std::size_t e, Toks& out) {
  i = ParsePrimary(t, i, e, out);
  while (i < e && t[i].kind == Token::Punct &&
         (t[i].text == "*" || t[i].text == "/" || t[i].text == "%") &&
         IsOperandStart(t, i + 1, e)) {
    out.push_back(t[i]);
    i = ParsePrimary(t, i + 1, e, out);
  }
  return i;
}

// SQL Server's + adds numbers and joins texts; which one depends on the operands' types,
// so each + becomes vx_add(a, b), which decides by the values' types as SQL Server does.
void RewritePlus(const Toks& t, std::size_t b, std::size_t e, Toks& out) {
  std::size_t i = b;
  while (i < e) {
    if (!IsOperandStart(t, i, e)) {
      out.push_back(t[i]);
      ++i;
      continue;
    }
    Toks acc;
    i = ParseTerm(t, i, e, acc);
    while (i < e && t[i].kind == Token::Punct && (t[i].text == "+" || t[i].text == "-") &&
           IsOperandStart(t, i + 1, e)) {
      const bool plus = t[i].text == "+";
      Toks rhs;
      i = ParseTerm(t, i + 1, e, rhs);
      if (plus) {
        Toks folded;
        folded.push_back(MakeWord("vx_add"));
        folded.push_back(MakePunct("("));
        folded.insert(folded.end(), acc.begin(), acc.end());
        folded.push_back(MakePunct(","));
        folded.insert(folded.end(), rhs.begin(), rhs.end());
        folded.push_back(MakePunct(")"));
        acc = std::move(folded);
      } else {
        acc.push_back(MakePunct("-"));
        acc.insert(acc.end(), rhs.begin(), rhs.end());
      }
    }
    out.insert(out.end(), acc.begin(), acc.end());
  }
}

// SELECT TOP n ... -> SELECT ... LIMIT n, for the statement's own SELECT.
Toks RewriteTop(const Toks& in) {
  Toks t;
  std::string limit;
  int depth = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (IsPunct(in[i], "(")) ++depth;
    if (IsPunct(in[i], ")")) --depth;
    if (IsWord(in[i], "TOP") && i > 0 &&
        (IsWord(in[i - 1], "SELECT") || IsWord(in[i - 1], "DISTINCT"))) {
      if (depth != 0) Unsupported("TOP in a subquery");
      std::size_t j = i + 1;
      if (j < in.size() && IsPunct(in[j], "(")) {
        const std::size_t close = MatchParen(in, j, in.size());
        limit = Join(in, j + 1, close);
        j = close + 1;
      } else if (j < in.size() && (in[j].kind == Token::Number || in[j].kind == Token::Variable)) {
        limit = in[j].text;
        ++j;
      } else {
        SyntaxNear("TOP");
      }
      if (j < in.size() && (IsWord(in[j], "PERCENT") || IsWord(in[j], "WITH")))
        Unsupported("TOP ... " + in[j].text);
      i = j - 1;
      continue;
    }
    t.push_back(in[i]);
  }
  if (!limit.empty()) {
    t.push_back(MakeWord("LIMIT"));
    t.push_back(MakeWord(limit));
  }
  return t;
}

std::string TranslateExpressionTokens(const Toks& in) {
  Toks w = RewriteTop(RewriteWords(in));
  Toks out;
  RewritePlus(w, 0, w.size(), out);
  return Join(out);
}

// --- CREATE TABLE ----------------------------------------------------------------------------

bool IsTextType(const std::string& t) {
  return t == "char" || t == "varchar" || t == "nchar" || t == "nvarchar" || t == "text" ||
         t == "ntext" || t == "sysname" || t == "uniqueidentifier";
}
bool IsDateType(const std::string& t) {
  return t == "datetime" || t == "smalldatetime" || t == "date" || t == "datetime2";
}
bool IsIntType(const std::string& t) {
  return t == "int" || t == "smallint" || t == "tinyint" || t == "bigint" || t == "bit";
}
bool IsDecimalType(const std::string& t) { return t == "decimal" || t == "numeric"; }
bool IsRealType(const std::string& t) {
  return t == "float" || t == "real" || t == "money" || t == "smallmoney";
}
bool IsSizedTextType(const std::string& t) {
  return t == "char" || t == "varchar" || t == "nchar" || t == "nvarchar";
}

// The stored form of a date: 'yyyy-mm-dd hh:nn:ss.fff', which compares and sorts.
const char* const kStoredDateGlob =
    "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9].[0-9][0-9][0-9]'";
const char* const kStoredDateFormat = "'%Y-%m-%d %H:%M:%f'";

// The CHECK on a date column, named after what it refuses.
const char* const kNoDate = " is no date (yyyy-mm-dd, yyyy-mm-dd hh:mm[:ss[.fff]], 1753 to 9999)";

std::string QuoteName(const std::string& n);

// A date column takes texts of the stored form and, from other SQLite clients, the ISO
// forms that SQLite's own date function reads: date(v, '+0 days') gives back the day of
// v only when v is a day of the calendar (with a valid time, if any), NULL passes, and a
// number never matches its own text. A text that is no such date is refused with a
// readable cause. Lengths and number ranges are not repeated as CHECKs: the engine fits
// every value it writes, and each CHECK would be parsed again by every connection that
// opens the file.
std::string DateCheck(const std::string& col) {
  const std::string c = QuoteName(col);
  return " CONSTRAINT " + QuoteName(col + kNoDate) + " CHECK (date(" + c +
         ", '+0 days') IS substr(" + c + ", 1, 10) AND substr(" + c + ", 1, 4) >= '1753')";
}

std::string NameText(const Token& t) {
  if (t.kind == Token::Quoted) {
    std::string r;
    for (std::size_t i = 1; i + 1 < t.text.size(); ++i) {
      r += t.text[i];
      if (t.text[i] == '"') ++i;
    }
    return r;
  }
  return t.text;
}

std::string QuoteName(const std::string& n) {
  std::string q = "\"";
  for (char c : n) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

const char* kColumnsTable =
    "CREATE TABLE IF NOT EXISTS vx_information_schema_columns (table_catalog TEXT, table_schema "
    "TEXT, table_name TEXT COLLATE NOCASE, column_name TEXT COLLATE NOCASE, ordinal_position "
    "INTEGER, column_default TEXT, is_nullable TEXT, data_type TEXT COLLATE NOCASE, "
    "character_maximum_length INTEGER, numeric_precision INTEGER)";
const char* kTablesTable =
    "CREATE TABLE IF NOT EXISTS vx_information_schema_tables (table_catalog TEXT, table_schema "
    "TEXT, table_name TEXT COLLATE NOCASE, table_type TEXT)";

Statement TranslateCreateTable(const Toks& t) {
  // CREATE TABLE name ( defs ) [ON [PRIMARY]]
  std::size_t i = 2;
  Toks nameToks;
  while (i < t.size() && !IsPunct(t[i], "(")) nameToks.push_back(t[i++]);
  nameToks = RewriteWords(nameToks);
  if (nameToks.size() != 1) SyntaxNear(nameToks.empty() ? "TABLE" : nameToks.back().text);
  const std::string table = NameText(nameToks[0]);
  if (table.rfind("#", 0) == 0) Unsupported("temporary tables (#" + table.substr(1) + ")");
  if (i >= t.size()) SyntaxNear(table);
  const std::size_t close = MatchParen(t, i, t.size());
  for (std::size_t k = close + 1; k < t.size(); ++k)
    if (!(IsWord(t[k], "ON") || IsWord(t[k], "PRIMARY") || IsWord(t[k], "TEXTIMAGE_ON") ||
          t[k].kind == Token::Quoted || t[k].kind == Token::Word))
      SyntaxNear(t[k].text);

  // Split the definitions at top-level commas.
  std::vector<Toks> defs;
  Toks cur;
  int depth = 0;
  for (std::size_t k = i + 1; k < close; ++k) {
    if (IsPunct(t[k], "(")) ++depth;
    if (IsPunct(t[k], ")")) --depth;
    if (depth == 0 && IsPunct(t[k], ",")) {
      defs.push_back(cur);
      cur.clear();
      continue;
    }
    cur.push_back(t[k]);
  }
  if (!cur.empty()) defs.push_back(cur);

  Statement st;
  st.sql.push_back(kColumnsTable);
  st.sql.push_back(kTablesTable);
  std::vector<std::string> colDefs;
  std::vector<std::string> dateCols;
  std::string identityCol;
  std::vector<std::string> meta;
  int ordinal = 0;
  for (Toks& d : defs) {
    if (d.empty()) SyntaxNear(",");
    const std::string head = Upper(d[0].text);
    if (d[0].kind == Token::Word &&
        (head == "CONSTRAINT" || head == "PRIMARY" || head == "FOREIGN" || head == "UNIQUE" ||
         head == "CHECK" || head == "INDEX")) {
      Toks c;
      for (auto& x : d)
        if (!IsWord(x, "CLUSTERED") && !IsWord(x, "NONCLUSTERED")) c.push_back(x);
      colDefs.push_back(TranslateExpressionTokens(c));
      continue;
    }
    if (d.size() < 2 || d[1].kind != Token::Word) SyntaxNear(d[0].text);
    const std::string col = NameText(d[0]);
    const std::string type = Lower(d[1].text);
    std::size_t k = 2;
    std::string typeArgs;
    long maxLen = -2;  // none
    if (k < d.size() && IsPunct(d[k], "(")) {
      const std::size_t c2 = MatchParen(d, k, d.size());
      typeArgs = Join(d, k + 1, c2);
      if (IsTextType(type)) maxLen = Upper(typeArgs) == "MAX" ? -1 : std::atol(typeArgs.c_str());
      k = c2 + 1;
    } else if (type == "char" || type == "varchar" || type == "nchar" || type == "nvarchar") {
      maxLen = 1;
    } else if (type == "text" || type == "ntext") {
      maxLen = 2147483647;
    }
    bool identity = false;
    bool notNull = false;
    bool hasCollate = false;
    std::string defaultSql = "NULL";
    Toks rest;
    for (; k < d.size(); ++k) {
      const std::string w = d[k].kind == Token::Word ? Upper(d[k].text) : std::string();
      if (w == "IDENTITY") {
        identity = true;
        if (k + 1 < d.size() && IsPunct(d[k + 1], "(")) k = MatchParen(d, k + 1, d.size());
        continue;
      }
      if (w == "CLUSTERED" || w == "NONCLUSTERED" || w == "ROWGUIDCOL") continue;
      if (w == "COLLATE") {
        // SQL Server collation names have no SQLite form: case-insensitive is the default.
        hasCollate = true;
        rest.push_back(d[k]);
        if (k + 1 < d.size()) {
          const std::string coll = Upper(d[k + 1].text);
          rest.push_back(MakeWord(
              coll.find("_CS_") != std::string::npos || coll == "BINARY" ? "BINARY" : "NOCASE"));
          ++k;
        }
        continue;
      }
      if (w == "NOT" && k + 1 < d.size() && IsWord(d[k + 1], "NULL")) notNull = true;
      if (w == "DEFAULT") {
        // SQLite needs parentheses around a default that is not a plain literal.
        rest.push_back(d[k]);
        std::size_t j = k + 1;
        Toks expr;
        if (j >= d.size()) SyntaxNear("DEFAULT");
        if (IsPunct(d[j], "(")) {
          const std::size_t c3 = MatchParen(d, j, d.size());
          expr.assign(d.begin() + static_cast<long>(j), d.begin() + static_cast<long>(c3) + 1);
          j = c3 + 1;
        } else if (d[j].kind == Token::Word && j + 1 < d.size() && IsPunct(d[j + 1], "(")) {
          const std::size_t c3 = MatchParen(d, j + 1, d.size());
          expr.assign(d.begin() + static_cast<long>(j), d.begin() + static_cast<long>(c3) + 1);
          j = c3 + 1;
        } else if (IsPunct(d[j], "-") && j + 1 < d.size()) {
          expr.assign(d.begin() + static_cast<long>(j), d.begin() + static_cast<long>(j) + 2);
          j += 2;
        } else {
          expr.push_back(d[j]);
          ++j;
        }
        std::string e = TranslateExpressionTokens(expr);
        // The current time in SQLite's own words, so that any client can insert a row.
        Toks bare = expr;
        while (bare.size() >= 2 && IsPunct(bare.front(), "(") && IsPunct(bare.back(), ")"))
          bare = Toks(bare.begin() + 1, bare.end() - 1);
        const std::string now = bare.empty() ? std::string() : Upper(bare[0].text);
        const bool call = bare.size() == 3 && IsPunct(bare[1], "(") && IsPunct(bare[2], ")");
        if ((call && (now == "GETDATE" || now == "SYSDATETIME")) ||
            (bare.size() == 1 && now == "CURRENT_TIMESTAMP"))
          e = std::string("strftime(") + kStoredDateFormat + ", 'now', 'localtime')";
        else if (call && (now == "GETUTCDATE" || now == "SYSUTCDATETIME"))
          e = std::string("strftime(") + kStoredDateFormat + ", 'now')";
        else if (e.find("vx_") != std::string::npos || e.find("getdate") != std::string::npos)
          Unsupported("the DEFAULT " + Join(expr) + " (SQLite's own functions cannot compute it)");
        rest.push_back(MakeWord("(" + e + ")"));
        defaultSql = Join(expr);
        k = j - 1;
        continue;
      }
      rest.push_back(d[k]);
    }
    std::string def = QuoteName(col) + " ";
    if (identity) {
      if (!identityCol.empty()) SyntaxNear("IDENTITY");
      identityCol = col;
      // The rowid alias: assigned ascending and never reused, as an identity is.
      Toks r2;
      for (std::size_t q = 0; q < rest.size(); ++q) {
        if (IsWord(rest[q], "PRIMARY") && q + 1 < rest.size() && IsWord(rest[q + 1], "KEY")) {
          ++q;
          continue;
        }
        r2.push_back(rest[q]);
      }
      def += "INTEGER PRIMARY KEY AUTOINCREMENT " + Join(r2);
      notNull = true;
    } else {
      def += type;
      if (!typeArgs.empty() && Upper(typeArgs) != "MAX") def += "(" + typeArgs + ")";
      def += " " + TranslateExpressionTokens(rest);
      if (IsTextType(type) && !hasCollate) def += " COLLATE NOCASE";
      if (IsDateType(type)) def += DateCheck(col);
    }
    if (IsDateType(type)) dateCols.push_back(col);
    colDefs.push_back(def);
    ++ordinal;
    meta.push_back("INSERT INTO vx_information_schema_columns VALUES ('vexlan256', 'dbo', " +
                   Quote(table) + ", " + Quote(col) + ", " + std::to_string(ordinal) + ", " +
                   (defaultSql == "NULL" ? std::string("NULL") : Quote(defaultSql)) + ", " +
                   (notNull ? "'NO'" : "'YES'") + ", " + Quote(type) + ", " +
                   (maxLen == -2 ? std::string("NULL") : std::to_string(maxLen)) + ", NULL)");
  }
  // A table-level primary key on the identity column is already the rowid alias.
  std::vector<std::string> finalDefs;
  for (auto& d : colDefs) {
    const std::string u = Upper(d);
    if (!identityCol.empty() && u.rfind("PRIMARY KEY", 0) == 0) {
      std::string inner = Upper(identityCol);
      if (u.find("( " + inner + " )") != std::string::npos ||
          u.find("(" + inner + ")") != std::string::npos ||
          u.find("( \"" + inner + "\" )") != std::string::npos)
        continue;
      d = "UNIQUE" + d.substr(std::string("PRIMARY KEY").size());
    }
    if (!identityCol.empty() && u.rfind("CONSTRAINT", 0) == 0 &&
        u.find("PRIMARY KEY") != std::string::npos)
      continue;
    finalDefs.push_back(d);
  }
  std::string create = "CREATE TABLE " + QuoteName(table) + " (";
  for (std::size_t q = 0; q < finalDefs.size(); ++q) create += (q ? ", " : "") + finalDefs[q];
  create += ")";
  st.sql.push_back(create);
  st.sql.push_back("DELETE FROM vx_information_schema_columns WHERE table_name = " + Quote(table));
  st.sql.push_back("DELETE FROM vx_information_schema_tables WHERE table_name = " + Quote(table));
  st.sql.push_back("INSERT INTO vx_information_schema_tables VALUES ('vexlan256', 'dbo', " +
                   Quote(table) + ", 'BASE TABLE')");
  for (auto& m : meta) st.sql.push_back(m);
  if (!dateCols.empty()) {
    // Dates are kept as 'yyyy-mm-dd hh:nn:ss.fff' so that they compare and sort. The
    // engine writes them so; a date another client writes in a shorter ISO form (which
    // the CHECK lets through) is brought into that form, with SQLite's own strftime.
    std::string set;
    std::string cols;
    std::string when;
    for (auto& c : dateCols) {
      const std::string q = QuoteName(c);
      set += (set.empty() ? "" : ", ") + q + " = strftime(" + kStoredDateFormat + ", " + q + ")";
      cols += (cols.empty() ? "" : ", ") + q;
      when +=
          (when.empty() ? "" : " OR ") + std::string("NEW.") + q + " NOT GLOB " + kStoredDateGlob;
    }
    const std::string body = " WHEN " + when + " BEGIN UPDATE " + QuoteName(table) + " SET " + set +
                             " WHERE rowid = NEW.rowid; END";
    st.sql.push_back("CREATE TRIGGER " + QuoteName("vx_dates_ins_" + table) + " AFTER INSERT ON " +
                     QuoteName(table) + body);
    st.sql.push_back("CREATE TRIGGER " + QuoteName("vx_dates_upd_" + table) + " AFTER UPDATE OF " +
                     cols + " ON " + QuoteName(table) + body);
  }
  return st;
}

// --- procedures --------------------------------------------------------------------------------

Statement TranslateCreateProcedure(const Toks& t, std::string_view source, std::size_t i,
                                   bool replace) {
  Statement st;
  st.kind = Statement::Kind::CreateProcedure;
  st.replace = replace;
  Toks name;
  while (i < t.size() && t[i].kind != Token::Variable && !IsWord(t[i], "AS") && !IsPunct(t[i], "("))
    name.push_back(t[i++]);
  name = RewriteWords(name);
  if (name.size() != 1) SyntaxNear(name.empty() ? "PROCEDURE" : name.back().text);
  st.procName = NameText(name[0]);
  bool paren = false;
  if (i < t.size() && IsPunct(t[i], "(")) {
    paren = true;
    ++i;
  }
  while (i < t.size() && t[i].kind == Token::Variable) {
    ProcParam p;
    p.name = Lower(t[i].text);
    ++i;
    if (i < t.size() && IsWord(t[i], "AS")) ++i;
    if (i >= t.size() || t[i].kind != Token::Word) SyntaxNear(p.name);
    p.type = Lower(t[i].text);
    ++i;
    if (i < t.size() && IsPunct(t[i], "(")) i = MatchParen(t, i, t.size()) + 1;
    if (i < t.size() && IsPunct(t[i], "=")) {
      ++i;
      Toks d;
      if (i < t.size() && IsPunct(t[i], "-")) d.push_back(t[i++]);
      if (i >= t.size()) SyntaxNear("=");
      d.push_back(t[i++]);
      p.hasDefault = true;
      p.defaultSql = TranslateExpressionTokens(d);
    }
    if (i < t.size() && (IsWord(t[i], "OUTPUT") || IsWord(t[i], "OUT")))
      Unsupported("OUTPUT parameters");
    st.procParams.push_back(p);
    if (i < t.size() && IsPunct(t[i], ",")) ++i;
  }
  if (paren) {
    if (i >= t.size() || !IsPunct(t[i], ")")) SyntaxNear(i < t.size() ? t[i].text : st.procName);
    ++i;
  }
  if (i < t.size() && IsWord(t[i], "WITH")) Unsupported("procedure options (WITH ...)");
  if (i >= t.size() || !IsWord(t[i], "AS")) SyntaxNear(i < t.size() ? t[i].text : st.procName);
  ++i;
  if (i >= t.size()) SyntaxNear("AS");
  st.procBody = std::string(source.substr(t[i].pos));
  // The body must translate now, so that a faulty procedure fails when it is created.
  TranslateBatch(st.procBody);
  return st;
}

// --- values written into typed columns ------------------------------------------------------

thread_local const TableColumnsFn* g_tableColumns = nullptr;

const std::vector<ColumnInfo>* TableColumns(const Toks& nameToks) {
  if (!g_tableColumns || !*g_tableColumns) return nullptr;
  Toks n = RewriteWords(nameToks);
  if (n.size() != 1 || (n[0].kind != Token::Word && n[0].kind != Token::Quoted)) return nullptr;
  return (*g_tableColumns)(Lower(NameText(n[0])));
}

const ColumnInfo* FindColumn(const std::vector<ColumnInfo>& cols, const Token& name) {
  if (name.kind != Token::Word && name.kind != Token::Quoted) return nullptr;
  const std::string n = Lower(NameText(name));
  for (const ColumnInfo& c : cols)
    if (c.name == n) return &c;
  return nullptr;
}

// The value expression `e` fitted to the column: the function that converts it as SQL
// Server converts a value for the column's type, or raises SQL Server's error.
void AppendFitted(const ColumnInfo* c, const Toks& e, Toks& out) {
  const bool isDefault = e.size() == 1 && IsWord(e[0], "DEFAULT");
  std::vector<Token> args;
  const char* fn = nullptr;
  if (c && !isDefault) {
    if (IsSizedTextType(c->type) && c->size > 0) {
      fn = "vx_fit_text";
      args = {MakePunct(","), Token{Token::Number, std::to_string(c->size), 0}};
    } else if (IsIntType(c->type)) {
      fn = "vx_fit_int";
      args = {MakePunct(","), MakeString(Quote(c->type))};
    } else if (IsDecimalType(c->type) || IsRealType(c->type)) {
      fn = "vx_fit_number";
      const long p = IsDecimalType(c->type) ? (c->size > 0 ? c->size : 18) : -1;
      const long sc = IsDecimalType(c->type) ? (c->scale >= 0 ? c->scale : 0) : -1;
      args = {MakePunct(","), Token{Token::Number, std::to_string(p), 0},
              MakePunct(","), Token{Token::Number, std::to_string(sc), 0},
              MakePunct(","), MakeString(Quote(c->type))};
    } else if (IsDateType(c->type)) {
      fn = "vx_datetime";
    }
  }
  if (!fn) {
    out.insert(out.end(), e.begin(), e.end());
    return;
  }
  out.push_back(MakeWord(fn));
  out.push_back(MakePunct("("));
  out.insert(out.end(), e.begin(), e.end());
  out.insert(out.end(), args.begin(), args.end());
  out.push_back(MakePunct(")"));
}

// Splits t[b, e) at top-level commas.
std::vector<Toks> SplitCommas(const Toks& t, std::size_t b, std::size_t e) {
  std::vector<Toks> r(1);
  int depth = 0;
  for (std::size_t i = b; i < e; ++i) {
    if (IsPunct(t[i], "(")) ++depth;
    if (IsPunct(t[i], ")")) --depth;
    if (IsWord(t[i], "CASE")) ++depth;
    if (IsWord(t[i], "END") && depth > 0) --depth;
    if (depth == 0 && IsPunct(t[i], ",")) {
      r.emplace_back();
      continue;
    }
    r.back().push_back(t[i]);
  }
  return r;
}

// One SELECT's list t[sel, e), each item fitted to its column; the alias of an item is
// dropped, as it means nothing to an INSERT. False when the list does not match the
// columns.
bool FitOneSelect(const Toks& t, std::size_t sel, std::size_t e,
                  const std::vector<const ColumnInfo*>& targets, Toks& out) {
  int depth = 0;
  std::size_t listEnd = e;
  for (std::size_t i = sel; i < e && listEnd == e; ++i) {
    if (IsPunct(t[i], "(")) ++depth;
    if (IsPunct(t[i], ")")) --depth;
    if (depth == 0 && (IsWord(t[i], "FROM") || IsWord(t[i], "WHERE") || IsWord(t[i], "GROUP") ||
                       IsWord(t[i], "ORDER")))
      listEnd = i;
  }
  std::size_t b = sel + 1;
  if (b < listEnd && (IsWord(t[b], "DISTINCT") || IsWord(t[b], "ALL"))) ++b;
  if (b < listEnd && IsWord(t[b], "TOP")) {
    ++b;
    if (b < listEnd && IsPunct(t[b], "("))
      b = MatchParen(t, b, listEnd) + 1;
    else
      ++b;
  }
  if (b >= listEnd) return false;
  std::vector<Toks> items = SplitCommas(t, b, listEnd);
  if (items.size() != targets.size()) return false;
  out.insert(out.end(), t.begin() + static_cast<long>(sel), t.begin() + static_cast<long>(b));
  for (std::size_t k = 0; k < items.size(); ++k) {
    Toks item = items[k];
    const std::size_t n = item.size();
    if (n >= 3 && IsWord(item[n - 2], "AS")) {
      item.resize(n - 2);
    } else if (n >= 2 &&
               (item[n - 1].kind == Token::Quoted ||
                (item[n - 1].kind == Token::Word && !IsBoundaryWord(item[n - 1]))) &&
               item[n - 2].kind != Token::Punct && !IsBoundaryWord(item[n - 2])) {
      item.resize(n - 1);  // `expr alias`
    }
    if (item.empty()) return false;
    if (k) out.push_back(MakePunct(","));
    AppendFitted(targets[k], item, out);
  }
  out.insert(out.end(), t.begin() + static_cast<long>(listEnd), t.begin() + static_cast<long>(e));
  return true;
}

// The INSERT's SELECT from t[sel] on, each arm of a compound SELECT fitted. Left as it is
// when an arm does not match the columns (SQLite then names the mismatch).
bool FitSelectList(const Toks& t, std::size_t sel, const std::vector<const ColumnInfo*>& targets,
                   Toks& out) {
  int depth = 0;
  std::size_t armStart = sel;
  for (std::size_t i = sel; i <= t.size(); ++i) {
    if (i < t.size()) {
      if (IsPunct(t[i], "(")) ++depth;
      if (IsPunct(t[i], ")")) --depth;
    }
    const bool compound =
        i < t.size() && depth == 0 &&
        (IsWord(t[i], "UNION") || IsWord(t[i], "EXCEPT") || IsWord(t[i], "INTERSECT"));
    if (!compound && i < t.size()) continue;
    if (armStart >= t.size() || !IsWord(t[armStart], "SELECT")) return false;
    if (!FitOneSelect(t, armStart, i, targets, out)) return false;
    if (i == t.size()) break;
    out.push_back(t[i]);
    armStart = i + 1;
    if (armStart < t.size() && IsWord(t[armStart], "ALL")) out.push_back(t[armStart++]);
  }
  return true;
}

// INSERT INTO t (cols) VALUES (...) / SELECT ..., with each value fitted to its column.
Toks FitInsert(const Toks& t) {
  std::size_t i = 1;
  if (i < t.size() && IsWord(t[i], "INTO")) ++i;
  Toks name;
  while (i < t.size() && !IsPunct(t[i], "(") && !IsWord(t[i], "VALUES") &&
         !IsWord(t[i], "SELECT") && !IsWord(t[i], "DEFAULT"))
    name.push_back(t[i++]);
  if (i >= t.size() || name.empty()) return t;
  const std::vector<ColumnInfo>* cols = TableColumns(name);
  if (!cols) return t;
  std::vector<const ColumnInfo*> targets;
  std::size_t j = i;
  Toks out(t.begin(), t.begin() + static_cast<long>(i));
  if (IsPunct(t[i], "(")) {
    const std::size_t close = MatchParen(t, i, t.size());
    for (const Toks& c : SplitCommas(t, i + 1, close)) {
      if (c.size() != 1) return t;
      targets.push_back(FindColumn(*cols, c[0]));
    }
    j = close + 1;
    out.assign(t.begin(), t.begin() + static_cast<long>(j));
  } else if (IsWord(t[i], "VALUES") || IsWord(t[i], "SELECT")) {
    // Without a column list SQL Server takes every column but the identity, in order.
    out.push_back(MakePunct("("));
    for (const ColumnInfo& c : *cols) {
      if (c.identity) continue;
      if (!targets.empty()) out.push_back(MakePunct(","));
      out.push_back(Token{Token::Quoted, QuoteName(c.name), 0});
      targets.push_back(&c);
    }
    out.push_back(MakePunct(")"));
  } else {
    return t;
  }
  if (j < t.size() && IsWord(t[j], "SELECT")) {
    Toks fitted;
    if (!FitSelectList(t, j, targets, fitted)) return t;
    out.insert(out.end(), fitted.begin(), fitted.end());
    return out;
  }
  if (j >= t.size() || !IsWord(t[j], "VALUES")) return t;
  out.push_back(t[j++]);
  while (j < t.size()) {
    if (!IsPunct(t[j], "(")) {
      out.push_back(t[j++]);
      continue;
    }
    const std::size_t end = MatchParen(t, j, t.size());
    std::vector<Toks> values = SplitCommas(t, j + 1, end);
    if (values.size() != targets.size()) return t;  // SQLite names the mismatch
    out.push_back(t[j]);
    for (std::size_t k = 0; k < values.size(); ++k) {
      if (k) out.push_back(MakePunct(","));
      AppendFitted(targets[k], values[k], out);
    }
    out.push_back(t[end]);
    j = end + 1;
  }
  return out;
}

// UPDATE t SET col = value, ... with each value fitted to its column.
Toks FitUpdate(const Toks& t) {
  std::size_t i = 1;
  Toks name;
  while (i < t.size() && !IsWord(t[i], "SET")) name.push_back(t[i++]);
  if (i >= t.size()) return t;
  const std::vector<ColumnInfo>* cols = TableColumns(name);
  if (!cols) return t;
  const std::size_t setAt = i;
  std::size_t end = t.size();
  int depth = 0;
  for (std::size_t k = setAt + 1; k < t.size(); ++k) {
    if (IsPunct(t[k], "(")) ++depth;
    if (IsPunct(t[k], ")")) --depth;
    if (depth == 0 && (IsWord(t[k], "WHERE") || IsWord(t[k], "FROM"))) {
      end = k;
      break;
    }
  }
  Toks out(t.begin(), t.begin() + static_cast<long>(setAt) + 1);
  bool first = true;
  for (const Toks& a : SplitCommas(t, setAt + 1, end)) {
    std::size_t eq = 0;
    while (eq < a.size() && !IsPunct(a[eq], "=")) ++eq;
    if (eq == 0 || eq + 1 >= a.size()) return t;
    if (!first) out.push_back(MakePunct(","));
    first = false;
    out.insert(out.end(), a.begin(), a.begin() + static_cast<long>(eq) + 1);
    AppendFitted(FindColumn(*cols, a[eq - 1]), Toks(a.begin() + static_cast<long>(eq) + 1, a.end()),
                 out);
  }
  out.insert(out.end(), t.begin() + static_cast<long>(end), t.end());
  return out;
}

Statement TranslateStatement(const Toks& t) {
  Statement st;
  const std::string first = t[0].kind == Token::Word ? Upper(t[0].text) : t[0].text;
  auto expr = [&](std::size_t from) {
    Toks e(t.begin() + static_cast<long>(from), t.end());
    if (e.empty()) SyntaxNear(t.back().text);
    return "SELECT " + TranslateExpressionTokens(e);
  };
  if (first == "SELECT" || first == "INSERT" || first == "UPDATE" || first == "DELETE" ||
      first == "WITH") {
    // SELECT @v = expr assigns in SQL Server; it has no SQLite form.
    if (first == "SELECT" && t.size() > 2 && t[1].kind == Token::Variable && IsPunct(t[2], "="))
      Unsupported("assignment in SELECT (SELECT @variable = ...)");
    for (std::size_t k = 0; k + 1 < t.size(); ++k) {
      if (IsWord(t[k], "INTO") && first == "SELECT") Unsupported("SELECT ... INTO");
      if (IsWord(t[k], "OUTPUT") && (first == "INSERT" || first == "UPDATE" || first == "DELETE"))
        Unsupported("the OUTPUT clause");
    }
    if (first == "INSERT")
      st.sql.push_back(TranslateExpressionTokens(FitInsert(t)));
    else if (first == "UPDATE")
      st.sql.push_back(TranslateExpressionTokens(FitUpdate(t)));
    else
      st.sql.push_back(TranslateExpressionTokens(t));
    st.isInsert = first == "INSERT";
    st.isUpdate = first == "UPDATE";
    return st;
  }
  if (first == "SET") {
    if (t.size() >= 2 && t[1].kind == Token::Word) {
      const std::string opt = Upper(t[1].text);
      static const std::set<std::string> harmless = {
          "NOCOUNT",       "ANSI_NULLS", "QUOTED_IDENTIFIER",       "ANSI_PADDING",
          "ANSI_WARNINGS", "ARITHABORT", "CONCAT_NULL_YIELDS_NULL", "XACT_ABORT"};
      if (harmless.count(opt) && t.size() == 3 && (IsWord(t[2], "ON") || IsWord(t[2], "OFF"))) {
        // The engine always behaves as with these options at their usual settings.
        if ((opt == "ANSI_NULLS" || opt == "CONCAT_NULL_YIELDS_NULL" ||
             opt == "QUOTED_IDENTIFIER") &&
            IsWord(t[2], "OFF"))
          Unsupported("SET " + t[1].text + " OFF");
        st.kind = Statement::Kind::Nothing;
        return st;
      }
      Unsupported("SET " + t[1].text);
    }
    if (t.size() >= 4 && t[1].kind == Token::Variable && IsPunct(t[2], "=")) {
      st.kind = Statement::Kind::SetVar;
      st.var = Lower(t[1].text);
      st.expr = expr(3);
      return st;
    }
    SyntaxNear("SET");
  }
  if (first == "DECLARE") {
    if (t.size() < 3 || t[1].kind != Token::Variable) SyntaxNear("DECLARE");
    st.kind = Statement::Kind::Declare;
    st.var = Lower(t[1].text);
    std::size_t k = 2;
    if (k < t.size() && IsWord(t[k], "AS")) ++k;
    if (k >= t.size() || t[k].kind != Token::Word) SyntaxNear(st.var);
    if (IsWord(t[k], "TABLE") || IsWord(t[k], "CURSOR")) Unsupported("DECLARE ... " + t[k].text);
    ++k;
    if (k < t.size() && IsPunct(t[k], "(")) k = MatchParen(t, k, t.size()) + 1;
    if (k < t.size() && IsPunct(t[k], ",")) Unsupported("several variables in one DECLARE");
    if (k < t.size()) {
      if (!IsPunct(t[k], "=")) SyntaxNear(t[k].text);
      st.expr = expr(k + 1);
    }
    return st;
  }
  if (first == "RETURN") {
    st.kind = Statement::Kind::Return;
    if (t.size() > 1) st.expr = expr(1);
    return st;
  }
  if (first == "IF") {
    if (t.size() < 2) SyntaxNear("IF");
    st.kind = Statement::Kind::If;
    Toks e(t.begin() + 1, t.end());
    st.expr = "SELECT CASE WHEN " + TranslateExpressionTokens(e) + " THEN 1 ELSE 0 END";
    return st;
  }
  if (first == "ELSE" && t.size() == 1) {
    st.kind = Statement::Kind::Else;
    return st;
  }
  if (first == "BEGIN") {
    if (t.size() == 1) {
      st.kind = Statement::Kind::Begin;
      return st;
    }
    if (IsWord(t[1], "TRAN") || IsWord(t[1], "TRANSACTION")) {
      // The write lock is taken at once, waiting up to the busy timeout: a transaction
      // that read first could not wait for it later and would fail at its first write.
      st.sql.push_back("BEGIN IMMEDIATE");
      return st;
    }
    Unsupported("BEGIN " + t[1].text);
  }
  if (first == "END" && t.size() == 1) {
    st.kind = Statement::Kind::End;
    return st;
  }
  if (first == "COMMIT" || first == "ROLLBACK") {
    if (t.size() > 2 || (t.size() == 2 && !IsWord(t[1], "TRAN") && !IsWord(t[1], "TRANSACTION") &&
                         !IsWord(t[1], "WORK")))
      Unsupported(first + " of a named transaction");
    st.sql.push_back(first);
    return st;
  }
  if (first == "CREATE" && t.size() > 1) {
    const std::string what = Upper(t[1].text);
    if (what == "TABLE") return TranslateCreateTable(t);
    if (what == "VIEW") {
      // Other SQLite clients read the view too: only SQLite's own functions may be in it.
      Toks v;
      for (std::size_t k = 0; k < t.size(); ++k) {
        if (IsWord(t[k], "GETDATE") && k + 2 < t.size() && IsPunct(t[k + 1], "(") &&
            IsPunct(t[k + 2], ")")) {
          v.push_back(
              MakeWord(std::string("strftime(") + kStoredDateFormat + ", 'now', 'localtime')"));
          k += 2;
          continue;
        }
        v.push_back(t[k]);
      }
      const std::string view = TranslateExpressionTokens(v);
      for (const Token& x : Tokenize(view))
        if (x.kind == Token::Word &&
            (x.text.rfind("vx_", 0) == 0 || Lower(x.text) == "scope_identity"))
          Unsupported("a view that needs this engine's own functions (" + Join(t, 0, 3) +
                      ": + on values, convert, len, left, right, charindex or the date functions), "
                      "which other SQLite clients could not read");
      st.sql.push_back(view);
      return st;
    }
    if (what == "INDEX" || what == "UNIQUE" || what == "CLUSTERED" || what == "NONCLUSTERED") {
      Toks c;
      for (auto& x : t)
        if (!IsWord(x, "CLUSTERED") && !IsWord(x, "NONCLUSTERED")) c.push_back(x);
      st.sql.push_back(TranslateExpressionTokens(c));
      return st;
    }
    Unsupported("CREATE " + t[1].text);
  }
  if (first == "DROP" && t.size() >= 3) {
    const std::string what = Upper(t[1].text);
    if (what == "TABLE" || what == "VIEW" || what == "INDEX") {
      Toks rest = RewriteWords(Toks(t.begin() + 2, t.end()));
      if (rest.size() != 1) Unsupported("DROP " + t[1].text + " of several objects");
      st.sql.push_back("DROP " + what + " " + rest[0].text);
      if (what == "TABLE") {
        const std::string name = Quote(NameText(rest[0]));
        st.sql.push_back("DELETE FROM vx_information_schema_columns WHERE table_name = " + name);
        st.sql.push_back("DELETE FROM vx_information_schema_tables WHERE table_name = " + name);
      }
      return st;
    }
    if (what == "PROCEDURE" || what == "PROC") {
      Toks rest = RewriteWords(Toks(t.begin() + 2, t.end()));
      if (rest.size() != 1) SyntaxNear(t[1].text);
      st.sql.push_back("DELETE FROM vx_procedures WHERE name = " + Quote(NameText(rest[0])));
      return st;
    }
  }
  if (first == "TRUNCATE" && t.size() == 3 && IsWord(t[1], "TABLE")) {
    Toks rest = RewriteWords(Toks(t.begin() + 2, t.end()));
    st.sql.push_back("DELETE FROM " + rest[0].text);
    return st;
  }
  if (first == "GO" || !StatementWords().count(first)) SyntaxNear(t[0].text);
  Unsupported(t[0].kind == Token::Word ? Upper(t[0].text) + " statements" : "'" + t[0].text + "'");
}

}  // namespace

ColumnInfo ParseDeclaredColumn(std::string name, std::string_view declaredType) {
  ColumnInfo c;
  c.name = Lower(name);
  std::string d = Lower(declaredType);
  const std::size_t open = d.find('(');
  if (open != std::string::npos) {
    const std::string args = d.substr(open + 1);
    c.size = args.rfind("max", 0) == 0 ? -1 : std::atol(args.c_str());
    const std::size_t comma = args.find(',');
    if (comma != std::string::npos) c.scale = std::atol(args.c_str() + comma + 1);
    d.resize(open);
  }
  while (!d.empty() && d.back() == ' ') d.pop_back();
  c.type = d;
  return c;
}

std::optional<CheckFailure> ReadCheckName(std::string_view name) {
  const std::size_t n = std::strlen(kNoDate);
  if (name.size() > n && name.substr(name.size() - n) == kNoDate)
    return CheckFailure{
        241, "Conversion failed when converting date and/or time from character string."};
  return std::nullopt;
}

std::vector<Statement> TranslateBatch(std::string_view sql, const ColumnTypeFn& columnType,
                                      const TableColumnsFn& tableColumns,
                                      const std::vector<std::size_t>* placeholders) {
  struct Restore {
    const ColumnTypeFn* prev;
    const TableColumnsFn* prevTables;
    ~Restore() {
      g_columnType = prev;
      g_tableColumns = prevTables;
    }
  } restore{g_columnType, g_tableColumns};
  if (columnType) g_columnType = &columnType;
  if (tableColumns) g_tableColumns = &tableColumns;
  Toks t = Tokenize(sql);
  if (placeholders) {
    // Each stays a literal token of its kind, so it is translated as the literal is.
    std::size_t n = 0;
    for (std::size_t k : *placeholders)
      if (k < t.size()) t[k].text = ":" + std::to_string(++n);
  }
  std::vector<Statement> out;
  // CREATE PROCEDURE takes the rest of its batch as its body, as SQL Server reads it.
  if (t.size() >= 3 && IsWord(t[0], "CREATE")) {
    std::size_t i = 1;
    bool replace = false;
    if (IsWord(t[1], "OR") && t.size() > 3 && IsWord(t[2], "ALTER")) {
      replace = true;
      i = 3;
    }
    if (IsWord(t[i], "PROCEDURE") || IsWord(t[i], "PROC")) {
      out.push_back(TranslateCreateProcedure(t, sql, i + 1, replace));
      return out;
    }
  }
  if (t.size() >= 3 && IsWord(t[0], "ALTER") &&
      (IsWord(t[1], "PROCEDURE") || IsWord(t[1], "PROC"))) {
    out.push_back(TranslateCreateProcedure(t, sql, 2, true));
    return out;
  }
  for (const Toks& s : SplitStatements(t)) {
    for (std::size_t k = 1; k < s.size(); ++k)
      if (IsWord(s[k], "PROCEDURE") && IsWord(s[k - 1], "CREATE"))
        Fail(engine_err::Syntax,
             "'CREATE PROCEDURE' must be the first statement in a query batch.");
    out.push_back(TranslateStatement(s));
  }
  return out;
}

namespace {

bool IsSizedTypeName(const std::string& lower) {
  static const std::set<std::string> names = {
      "char",    "varchar", "nchar", "nvarchar",  "binary",         "varbinary", "decimal",
      "numeric", "dec",     "float", "datetime2", "datetimeoffset", "time",      "character"};
  return names.count(lower) != 0;
}

// Words that end a SELECT's result list, or an ORDER BY / GROUP BY list, at its depth.
bool EndsList(const std::string& u, bool positions) {
  static const std::set<std::string> list = {
      "FROM",   "WHERE",  "GROUP",  "ORDER",  "HAVING", "UNION", "EXCEPT",  "INTERSECT", "LIMIT",
      "OFFSET", "WINDOW", "INSERT", "UPDATE", "DELETE", "SET",   "DECLARE", "IF",        "RETURN"};
  static const std::set<std::string> byList = {
      "LIMIT",  "OFFSET", "HAVING", "UNION",  "EXCEPT", "INTERSECT", "ORDER", "WINDOW",
      "SELECT", "INSERT", "UPDATE", "DELETE", "SET",    "DECLARE",   "IF",    "RETURN"};
  return (positions ? byList : list).count(u) != 0;
}

}  // namespace

std::optional<BoundForm> BindableLiterals(std::string_view sql) {
  // Control bytes would make the markers of the key ambiguous (and a NUL ends SQLite's
  // reading of a text, which a bound value would not).
  for (char ch : sql)
    if (static_cast<unsigned char>(ch) < 3) return std::nullopt;
  Toks t;
  try {
    t = Tokenize(sql);
  } catch (const Error&) {
    return std::nullopt;  // the translation raises it
  }
  enum class Ctx : std::uint8_t { ResultList, Positions, TypeSize };
  std::vector<std::pair<Ctx, int>> open;  // with the parenthesis depth it lives at
  int depth = 0;
  BoundForm f;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Token& x = t[i];
    if (x.kind == Token::Word) {
      const std::string u = Upper(x.text);
      if (u == "CREATE" || u == "ALTER" || u == "DROP") return std::nullopt;
      while (!open.empty() && open.back().second == depth && open.back().first != Ctx::TypeSize &&
             EndsList(u, open.back().first == Ctx::Positions))
        open.pop_back();
      if (u == "SELECT") open.emplace_back(Ctx::ResultList, depth);
      if (u == "BY" && i > 0 &&
          (IsWord(t[i - 1], "ORDER") || IsWord(t[i - 1], "GROUP") || IsWord(t[i - 1], "PARTITION")))
        open.emplace_back(Ctx::Positions, depth);
      continue;
    }
    if (IsPunct(x, "(")) {
      ++depth;
      if (i > 0 && t[i - 1].kind == Token::Word && IsSizedTypeName(Lower(t[i - 1].text)))
        open.emplace_back(Ctx::TypeSize, depth);
      continue;
    }
    if (IsPunct(x, ")")) {
      --depth;
      while (!open.empty() && open.back().second > depth) open.pop_back();
      continue;
    }
    if (IsPunct(x, ";") && depth == 0) {
      open.clear();
      continue;
    }
    if ((x.kind != Token::String && x.kind != Token::Number) || !open.empty()) continue;
    Literal v;
    if (x.kind == Token::Number) {
      // Plain integers only: SQLite's own reading of other numbers is kept.
      if (x.text.size() > 18 || x.text.find_first_not_of("0123456789") != std::string::npos)
        continue;
      v.number = std::stoll(x.text);
    } else {
      v.isText = true;
      for (std::size_t k = 1; k + 1 < x.text.size(); ++k) {
        v.text += x.text[k];
        if (x.text[k] == '\'') ++k;
      }
    }
    const std::size_t begin = x.pos;
    // A text's token leaves out its N prefix.
    const std::size_t end =
        begin + x.text.size() + (x.kind == Token::String && sql[begin] != '\'' ? 1 : 0);
    f.key.append(sql.substr(copied, begin - copied));
    f.key += x.kind == Token::String ? '\x01' : '\x02';
    copied = end;
    f.tokens.push_back(i);
    f.values.push_back(std::move(v));
  }
  if (f.tokens.empty()) return std::nullopt;
  f.key.append(sql.substr(copied));
  return f;
}

std::vector<std::string> SplitScript(std::string_view script) {
  std::vector<std::string> batches;
  std::string cur;
  std::size_t i = 0;
  while (i <= script.size()) {
    std::size_t nl = script.find('\n', i);
    if (nl == std::string_view::npos) nl = script.size();
    std::string_view line = script.substr(i, nl - i);
    std::string_view trimmed = line;
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.front())))
      trimmed.remove_prefix(1);
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back())))
      trimmed.remove_suffix(1);
    if (Upper(trimmed) == "GO") {
      batches.push_back(cur);
      cur.clear();
    } else {
      cur.append(line);
      cur += '\n';
    }
    if (nl >= script.size()) break;
    i = nl + 1;
  }
  batches.push_back(cur);
  std::vector<std::string> out;
  for (auto& b : batches)
    if (b.find_first_not_of(" \t\r\n") != std::string::npos) out.push_back(b);
  return out;
}

}  // namespace vexlan256::db::sqlite
