// HtmlEncode on 1 MB of mixed text against a plain copy of the same text.
#include <benchmark/benchmark.h>

#include <mustache.hpp>
#include <random>
#include <string>

#include "core/text_helpers.hpp"
#include "vexlan256/text.hpp"

namespace {

const vexlan256::Text& MixedText() {
  static const vexlan256::Text text = [] {
    // Names, addresses and notes as a site's pages hold them: mostly plain words,
    // with accented letters, quotes, ampersands, markup and line breaks among them.
    const char16_t* pieces[] = {u"Flat 3, 12 High Street",
                                u"Mrs J. O'Brien",
                                u"Cr\u00e8me & Co Ltd",
                                u"<b>Note:</b> call after 5pm",
                                u"Z\u00fcrich",
                                u"\"Rose Cottage\"",
                                u"\r\n",
                                u"Price \u20ac12",
                                u"it\u2019s done",
                                u"Westminster, London SW1A 2AA",
                                u"membership renewed for 2027",
                                u"tel. 020 7946 0000",
                                u" "};
    std::mt19937 rng(42);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    vexlan256::Text t;
    while (t.size() < 512 * 1024) t += pieces[pick(rng)], t += u' ';
    t.resize(512 * 1024);  // 512 K code units = 1 MB
    return t;
  }();
  return text;
}

void BM_HtmlEncode(benchmark::State& state) {
  const auto& text = MixedText();
  for (auto _ : state) benchmark::DoNotOptimize(vexlan256::HtmlEncode(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 2));
}

void BM_PlainCopy(benchmark::State& state) {
  const auto& text = MixedText();
  for (auto _ : state) {
    vexlan256::Text copy = text;
    benchmark::DoNotOptimize(copy);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 2));
}

// The same size of plain text (nothing to encode): the cost of the scan alone.
void BM_HtmlEncodePlain(benchmark::State& state) {
  vexlan256::Text text(512 * 1024, u'a');
  for (std::size_t i = 0; i < text.size(); i += 7) text[i] = u' ';
  for (auto _ : state) benchmark::DoNotOptimize(vexlan256::HtmlEncode(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size() * 2));
}

// The HTML escape of kainjow mustache on the same text in UTF-8: what a page that
// renders its forms with that engine would run instead.
void BM_MustacheEscape(benchmark::State& state) {
  const std::string text = vexlan256::ToUtf8(MixedText());
  for (auto _ : state) benchmark::DoNotOptimize(kainjow::mustache::html_escape(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_HtmlEncode);
BENCHMARK(BM_MustacheEscape);
BENCHMARK(BM_HtmlEncodePlain);
BENCHMARK(BM_PlainCopy);

}  // namespace

BENCHMARK_MAIN();
