#include "platform/regex/regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <memory>
#include <string>

#include "vexlan256/error.hpp"

namespace vexlan256::platform {

namespace {

// Backtracking budget: a few hundred milliseconds at worst, far beyond any sane use.
constexpr std::uint32_t kMatchLimit = 2'000'000;
constexpr std::uint32_t kDepthLimit = 10'000;
constexpr std::uint32_t kHeapLimitKiB = 64 * 1024;

constexpr std::int32_t kRegexSyntax = 5017;

Text PcreMessage(int code) {
  PCRE2_UCHAR16 buf[256];
  int n = pcre2_get_error_message(code, buf, 256);
  if (n < 0) return u"error " + ToText(code);
  return Text(reinterpret_cast<const char16_t*>(buf), static_cast<std::size_t>(n));
}

struct CodeFree {
  void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDataFree {
  void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};
struct CompileContextFree {
  void operator()(pcre2_compile_context* c) const { pcre2_compile_context_free(c); }
};
struct MatchContextFree {
  void operator()(pcre2_match_context* c) const { pcre2_match_context_free(c); }
};

bool IsClassEscape(char16_t c) {
  return c == u'd' || c == u'D' || c == u'w' || c == u'W' || c == u's' || c == u'S';
}

// JavaScript's \s also takes the Unicode spaces; PCRE2's (without UCP) only ASCII ones.
// (Escapes in the \uHHHH form, the one this reading of \x and \u takes.)
constexpr const char16_t* kJsSpaces =
    u"\\s\\u00A0\\u1680\\u2000-\\u200A\\u2028\\u2029\\u202F\\u205F\\u3000\\uFEFF";

// Patterns are written in the JavaScript (ECMAScript 3) dialect that the host's RegExp
// object reads; PCRE2 reads a few of its forms otherwise or refuses them. The pattern is
// rewritten for PCRE2 where they differ:
//
// | pattern          | JavaScript                        | PCRE2 unchanged             |
// |------------------|-----------------------------------|-----------------------------|
// | [\w-.] [a-\d]    | '-' next to a class escape is a   | refused: invalid range      |
// |                  | literal hyphen                    |                             |
// | []               | matches nothing                   | ']' is a member; unclosed   |
// | [^]              | matches any character             | '^' and ']' members         |
// | \v               | vertical tab (U+000B) only        | any vertical space          |
// | \s, \S           | also the Unicode spaces (U+00A0,  | ASCII spaces only           |
// |                  | U+2000-U+200A, U+FEFF, ...)       |                             |
// | \q, \e, \k, ...  | a letter without a meaning stands | refused, or another meaning |
// |                  | for itself                        | (\e escape, \k name)        |
//
// Everything else is passed on, so patterns invalid in both (an unclosed group, a
// range out of order, a quantifier with nothing to repeat) are still refused.
Text JavaScriptPattern(TextView p) {
  Text out;
  out.reserve(p.size() + 8);
  bool inClass = false;
  bool classStart = false;  // just after '[' or '[^'
  bool lastWasClassEscape = false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char16_t c = p[i];
    if (c == u'\\' && i + 1 < p.size()) {
      const char16_t e = p[++i];
      const bool classEscape = IsClassEscape(e);
      if (inClass && classEscape && !out.empty() && out.back() == u'-' && out.size() >= 2 &&
          out[out.size() - 2] != u'[' && out[out.size() - 2] != u'^' &&
          out[out.size() - 2] != u'\\') {
        out.pop_back();  // "a-\d": the hyphen is a literal
        out += u"\\-";
      }
      if (e == u'v') {
        out += u"\\x0B";
      } else if (e == u's') {
        out += inClass ? Text(kJsSpaces) : u"[" + Text(kJsSpaces) + u"]";
      } else if (e == u'S' && !inClass) {
        out += u"[^" + Text(kJsSpaces) + u"]";
      } else if (((e >= u'a' && e <= u'z') || (e >= u'A' && e <= u'Z')) &&
                 Text(u"bBdDwWsSfnrtvcxu").find(e) == Text::npos) {
        out += e;  // an identity escape: the letter itself
      } else {
        out += u'\\';
        out += e;
      }
      lastWasClassEscape = classEscape;
      classStart = false;
      continue;
    }
    if (!inClass && c == u'[') {
      if (p.substr(i, 2) == u"[]") {
        out += u"(?!)";
        ++i;
        continue;
      }
      if (p.substr(i, 3) == u"[^]") {
        out += u"[\\s\\S]";
        i += 2;
        continue;
      }
      inClass = true;
      classStart = true;
      out += c;
      if (i + 1 < p.size() && p[i + 1] == u'^') out += p[++i];
      lastWasClassEscape = false;
      continue;
    }
    if (inClass && c == u']' && !classStart) {
      inClass = false;
      out += c;
      lastWasClassEscape = false;
      continue;
    }
    if (inClass && c == u'-' && lastWasClassEscape && i + 1 < p.size() && p[i + 1] != u']') {
      out += u"\\-";  // "\w-x": the hyphen is a literal
      lastWasClassEscape = false;
      classStart = false;
      continue;
    }
    out += c;
    lastWasClassEscape = false;
    classStart = false;
  }
  return out;
}

}  // namespace

bool RegexTest(TextView pattern, TextView subject, RegexOptions options) {
  // JavaScript reading: \uHHHH and \xHH escapes, an unset back reference matches the
  // empty text, $ only at the very end; '.' stops at a line feed only. Texts are
  // UTF-16 with lone surrogates allowed, as the host's texts are.
  std::uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX |
                        PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY;
  if (options.ignoreCase) flags |= PCRE2_CASELESS;

  std::unique_ptr<pcre2_compile_context, CompileContextFree> cctx(
      pcre2_compile_context_create(nullptr));
  pcre2_set_newline(cctx.get(), PCRE2_NEWLINE_LF);

  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  const Text translated = JavaScriptPattern(pattern);
  std::unique_ptr<pcre2_code, CodeFree> code(
      pcre2_compile(reinterpret_cast<PCRE2_SPTR16>(translated.data()), translated.size(), flags,
                    &errorCode, &errorOffset, cctx.get()));
  if (!code)
    Raise(kRegexSyntax,
          u"Syntax error in regular expression: " + PcreMessage(errorCode) + u" at offset " +
              ToText(static_cast<std::int64_t>(errorOffset)),
          u"vexlan256");

  std::unique_ptr<pcre2_match_context, MatchContextFree> mctx(pcre2_match_context_create(nullptr));
  pcre2_set_match_limit(mctx.get(), kMatchLimit);
  pcre2_set_depth_limit(mctx.get(), kDepthLimit);
  pcre2_set_heap_limit(mctx.get(), kHeapLimitKiB);

  std::unique_ptr<pcre2_match_data, MatchDataFree> md(
      pcre2_match_data_create_from_pattern(code.get(), nullptr));
  // An empty subject still needs a valid pointer.
  static const char16_t kEmpty = 0;
  const char16_t* data = subject.empty() ? &kEmpty : subject.data();
  int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR16>(data), subject.size(), 0, 0,
                       md.get(), mctx.get());
  if (rc >= 0) return true;
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT)
    Raise(err::Library,
          u"Regular expression too complex for this text: " + PcreMessage(rc) +
              u" (the pattern backtracks too much)",
          u"vexlan256");
  Raise(err::Library, u"Regular expression match failed: " + PcreMessage(rc), u"vexlan256");
}

}  // namespace vexlan256::platform
