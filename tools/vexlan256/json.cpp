#include "json.hpp"

#include <cstdio>

namespace vexlan256::json {

const Value* Value::Find(TextView key) const {
  for (const auto& [k, v] : object)
    if (k == key) return &v;
  return nullptr;
}

namespace {

struct Parser {
  std::string_view s;
  std::size_t i = 0;
  std::string error;
  int depth = 0;

  void Space() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  }
  bool Fail(const char* what) {
    if (error.empty()) error = std::string(what) + " at offset " + std::to_string(i);
    return false;
  }
  bool Literal(std::string_view word) {
    if (s.substr(i, word.size()) != word) return Fail("invalid literal");
    i += word.size();
    return true;
  }
  bool Hex4(unsigned& out) {
    if (i + 4 > s.size()) return Fail("short \\u escape");
    out = 0;
    for (int k = 0; k < 4; ++k) {
      char c = s[i++];
      out <<= 4;
      if (c >= '0' && c <= '9')
        out |= c - '0';
      else if (c >= 'a' && c <= 'f')
        out |= c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        out |= c - 'A' + 10;
      else
        return Fail("bad \\u escape");
    }
    return true;
  }
  bool String(Text& out) {
    ++i;  // opening quote
    std::size_t runStart = i;
    auto flush = [&] {
      if (i > runStart) out += FromUtf8(s.substr(runStart, i - runStart));
    };
    while (i < s.size()) {
      char c = s[i];
      if (c == '"') {
        flush();
        ++i;
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in string");
      if (c != '\\') {
        ++i;
        continue;
      }
      flush();
      ++i;
      if (i >= s.size()) return Fail("unterminated escape");
      char e = s[i++];
      switch (e) {
        case '"':
          out += u'"';
          break;
        case '\\':
          out += u'\\';
          break;
        case '/':
          out += u'/';
          break;
        case 'b':
          out += u'\b';
          break;
        case 'f':
          out += u'\f';
          break;
        case 'n':
          out += u'\n';
          break;
        case 'r':
          out += u'\r';
          break;
        case 't':
          out += u'\t';
          break;
        case 'u': {
          unsigned cu = 0;
          if (!Hex4(cu)) return false;
          out += static_cast<char16_t>(cu);  // surrogates, paired or not, as they are
          break;
        }
        default:
          return Fail("bad escape");
      }
      runStart = i;
    }
    return Fail("unterminated string");
  }
  bool Number(std::string& out) {
    std::size_t b = i;
    if (i < s.size() && s[i] == '-') ++i;
    if (i >= s.size() || !(s[i] >= '0' && s[i] <= '9')) return Fail("bad number");
    if (s[i] == '0')
      ++i;
    else
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i < s.size() && s[i] == '.') {
      ++i;
      if (i >= s.size() || !(s[i] >= '0' && s[i] <= '9')) return Fail("bad number");
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
      ++i;
      if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
      if (i >= s.size() || !(s[i] >= '0' && s[i] <= '9')) return Fail("bad number");
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    }
    out = std::string(s.substr(b, i - b));
    return true;
  }
  bool Parse(Value& v) {
    if (++depth > 200) return Fail("nested too deeply");
    Space();
    if (i >= s.size()) return Fail("unexpected end");
    char c = s[i];
    bool ok = true;
    if (c == '{') {
      v.kind = Value::Kind::Object;
      ++i;
      Space();
      if (i < s.size() && s[i] == '}') {
        ++i;
      } else {
        while (ok) {
          Space();
          if (i >= s.size() || s[i] != '"') return Fail("expected a key");
          Text key;
          if (!String(key)) return false;
          Space();
          if (i >= s.size() || s[i] != ':') return Fail("expected ':'");
          ++i;
          Value item;
          if (!Parse(item)) return false;
          v.object.push_back({std::move(key), std::move(item)});
          Space();
          if (i < s.size() && s[i] == ',') {
            ++i;
            continue;
          }
          if (i < s.size() && s[i] == '}') {
            ++i;
            break;
          }
          return Fail("expected ',' or '}'");
        }
      }
    } else if (c == '[') {
      v.kind = Value::Kind::Array;
      ++i;
      Space();
      if (i < s.size() && s[i] == ']') {
        ++i;
      } else {
        while (true) {
          Value item;
          if (!Parse(item)) return false;
          v.array.push_back(std::move(item));
          Space();
          if (i < s.size() && s[i] == ',') {
            ++i;
            continue;
          }
          if (i < s.size() && s[i] == ']') {
            ++i;
            break;
          }
          return Fail("expected ',' or ']'");
        }
      }
    } else if (c == '"') {
      v.kind = Value::Kind::String;
      ok = String(v.string);
    } else if (c == 't') {
      v.kind = Value::Kind::Bool;
      v.boolean = true;
      ok = Literal("true");
    } else if (c == 'f') {
      v.kind = Value::Kind::Bool;
      ok = Literal("false");
    } else if (c == 'n') {
      ok = Literal("null");
    } else {
      v.kind = Value::Kind::Number;
      ok = Number(v.number);
    }
    --depth;
    return ok;
  }
};

void AppendUnit(std::string& out, unsigned cu) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\u%04x", cu);
  out += buf;
}

}  // namespace

bool Parse(std::string_view in, Value& out, std::string& error) {
  Parser p;
  p.s = in;
  out = Value();
  if (!p.Parse(out)) {
    error = p.error;
    return false;
  }
  p.Space();
  if (p.i != in.size()) {
    error = "unexpected text after the value at offset " + std::to_string(p.i);
    return false;
  }
  return true;
}

std::string Quote(TextView s) {
  std::string out = "\"";
  std::size_t run = 0;  // start of the run of plain code units
  auto flush = [&](std::size_t end) {
    if (end > run) out += ToUtf8(s.substr(run, end - run));
  };
  for (std::size_t k = 0; k < s.size(); ++k) {
    char16_t c = s[k];
    bool high = c >= 0xD800 && c < 0xDC00;
    bool low = c >= 0xDC00 && c < 0xE000;
    if (high && k + 1 < s.size() && s[k + 1] >= 0xDC00 && s[k + 1] < 0xE000) {
      ++k;  // a proper pair is written as UTF-8
      continue;
    }
    if (c == u'"' || c == u'\\' || c < 0x20 || high || low) {
      flush(k);
      switch (c) {
        case u'"':
          out += "\\\"";
          break;
        case u'\\':
          out += "\\\\";
          break;
        case u'\n':
          out += "\\n";
          break;
        case u'\r':
          out += "\\r";
          break;
        case u'\t':
          out += "\\t";
          break;
        default:
          AppendUnit(out, c);
      }
      run = k + 1;
    }
  }
  flush(s.size());
  out += '"';
  return out;
}

std::string Write(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Null:
      return "null";
    case Value::Kind::Bool:
      return v.boolean ? "true" : "false";
    case Value::Kind::Number:
      return v.number;
    case Value::Kind::String:
      return Quote(v.string);
    case Value::Kind::Array: {
      std::string out = "[";
      for (std::size_t k = 0; k < v.array.size(); ++k) {
        if (k) out += ',';
        out += Write(v.array[k]);
      }
      return out + "]";
    }
    case Value::Kind::Object: {
      std::string out = "{";
      for (std::size_t k = 0; k < v.object.size(); ++k) {
        if (k) out += ',';
        out += Quote(v.object[k].first);
        out += ':';
        out += Write(v.object[k].second);
      }
      return out + "}";
    }
  }
  return "null";
}

Value Str(Text s) {
  Value v;
  v.kind = Value::Kind::String;
  v.string = std::move(s);
  return v;
}
Value Num(std::string literal) {
  Value v;
  v.kind = Value::Kind::Number;
  v.number = std::move(literal);
  return v;
}
Value Bool(bool b) {
  Value v;
  v.kind = Value::Kind::Bool;
  v.boolean = b;
  return v;
}
Value Obj(std::vector<Member> members) {
  Value v;
  v.kind = Value::Kind::Object;
  v.object = std::move(members);
  return v;
}

}  // namespace vexlan256::json
