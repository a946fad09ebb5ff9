// cMD5.md5 on 1 MB of text against OpenSSL's MD5 of the same message bytes.
#include <benchmark/benchmark.h>
#include <openssl/md5.h>

#include <random>
#include <string>

#include "vexlan256/cmd5.hpp"

namespace {

// 1 MB of message: one byte per code unit, printable text with a few characters
// above U+00FF (of which only the low byte is digested).
const vexlan256::Text& Message() {
  static const vexlan256::Text text = [] {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> ch(32, 126), rare(0, 99);
    vexlan256::Text t(1 << 20, u' ');
    for (auto& c : t) c = rare(rng) == 0 ? u'\u20AC' : static_cast<char16_t>(ch(rng));
    return t;
  }();
  return text;
}

void BM_Md5Library(benchmark::State& state) {
  vexlan256::cMD5 md5;
  vexlan256::Text message = Message();
  for (auto _ : state) benchmark::DoNotOptimize(md5.md5(message));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * message.size()));
}

void BM_Md5OpenSSL(benchmark::State& state) {
  // The same bytes the library digests, prepared once (the library converts as it goes).
  std::string bytes;
  for (char16_t c : Message()) bytes += static_cast<char>(c & 0xFF);
  unsigned char digest[MD5_DIGEST_LENGTH];
  for (auto _ : state) {
    // The low-level MD5 interface is deprecated in OpenSSL 3 but is its fastest path.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    MD5(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
#pragma GCC diagnostic pop
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(BM_Md5Library);
BENCHMARK(BM_Md5OpenSSL);

}  // namespace

BENCHMARK_MAIN();
