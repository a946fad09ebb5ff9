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
  std::unique_ptr<pcre2_code, CodeFree> code(
      pcre2_compile(reinterpret_cast<PCRE2_SPTR16>(pattern.data()), pattern.size(), flags,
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
