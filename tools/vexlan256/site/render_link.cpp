// The sample render page's check of a report link: the signature over the whole link,
// then each value's checksum, the date parts and the parameter count.
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/crypto/hmac.hpp"
#include "reports/link_signature.hpp"
#include "site/layout.hpp"
#include "site/other_pages.hpp"
#include "vexlan256/cmd5.hpp"

namespace vexlan256::site {

namespace {

// Day, month and year of a date as the report parameters hold it (yyyy-mm-dd, or
// dd/mm/yyyy in the regional form).
std::optional<std::array<int, 3>> DateParts(const std::string& s) {
  int d = 0, m = 0, y = 0;
  char tail = 0;
  // A time may follow the date after a blank (date and time parameters).
  auto ok = [&](int n) { return n == 3 || (n == 4 && (tail == ' ' || tail == 'T')); };
  if (ok(std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail)) ||
      ok(std::sscanf(s.c_str(), "%2d/%2d/%4d%c", &d, &m, &y, &tail)))
    if (m >= 1 && m <= 12 && d >= 1 && d <= 31) return std::array<int, 3>{d, m, y};
  // A time alone is a date too: the day the date serial numbers count from.
  int h = 0, min = 0;
  if (std::sscanf(s.c_str(), "%2d:%2d", &h, &min) == 2 && h >= 0 && h < 24 && min >= 0 && min < 60)
    return std::array<int, 3>{30, 12, 1899};
  return std::nullopt;
}

struct Pair {
  std::string key;
  Text value;
};

// Each value's checksum as the report classes make it, the date parts and the count.
std::string CheckValues(const std::vector<Pair>& pairs, const Text& hashKey,
                        std::map<std::string, std::string>* values) {
  auto md5 = std::dynamic_pointer_cast<cMD5>(CreateObject(u"vexlan256.cMD5"));
  auto digest = [&](const Text& value) {
    Text message = value + hashKey;
    return ToUtf8(md5->md5(message));
  };
  // The value waiting for its checksum, the first checksum of each parameter number,
  // the most recent whole-value digest (a parameter that sends no value repeats it), and
  // the date parts seen per parameter number.
  std::optional<Pair> pending;
  std::map<std::string, std::string> firstSum;
  std::map<std::string, Text> valueOf;
  std::map<std::string, std::map<char, int>> parts;
  std::map<std::string, bool> dateChecked;
  std::string lastDigest;
  std::optional<int> paramCount;
  std::set<int> numbered;  // parameter numbers that carried a checksum
  const std::string sum = "PCheckSum";
  for (const Pair& p : pairs) {
    const std::string v = ToUtf8(p.value);
    if (p.key == "ParamCount") {
      paramCount = ParseNumber(v);
      if (!paramCount || *paramCount < 0) return "the parameter count is not a number";
      continue;
    }
    if (p.key.rfind(sum + "DateCheck", 0) == 0) {
      if (v != "Y") return "a date check is not Y";
      dateChecked[p.key.substr(sum.size() + 9)] = true;
      continue;
    }
    if (p.key.rfind(sum, 0) != 0) {
      if (pending) return "the value of " + pending->key + " has no checksum";
      pending = p;
      continue;
    }
    std::string number = p.key.substr(sum.size());
    char part = 0;
    if (!number.empty() && (number.back() == 'D' || number.back() == 'M' || number.back() == 'Y')) {
      part = number.back();
      number.pop_back();
    }
    if (number.empty() || !ParseNumber(number)) return "a checksum has no parameter number";
    numbered.insert(*ParseNumber(number));
    if (!pending) {
      // A repeated checksum of a parameter already checked, or of a parameter that sent
      // no value: it must be the digest of that parameter or the latest one.
      if (part || (v != lastDigest && (!firstSum.count(number) || firstSum[number] != v)))
        return "checksum " + p.key + " belongs to no value";
      continue;
    }
    const std::string expected = digest(pending->value);
    if (expected != v) return "the value of " + pending->key + " has been changed";
    if (part) {
      parts[number][part] = ParseNumber(ToUtf8(pending->value)).value_or(-1);
    } else {
      firstSum[number] = expected;
      lastDigest = expected;
      valueOf[number] = pending->value;
      if (values) (*values)[pending->key] = ToUtf8(pending->value);
    }
    pending.reset();
  }
  if (pending) return "the value of " + pending->key + " has no checksum";
  if (!paramCount) return "the parameter count is missing";
  for (int i : numbered)
    if (i < 1 || i > *paramCount) return "there are more values than the parameter count says";
  if (static_cast<int>(numbered.size()) != *paramCount) return "values are missing from the link";
  // Date parts: all three, checked, and the same date as the whole value.
  for (const auto& [number, got] : parts) {
    if (!dateChecked[number] || got.size() != 3)
      return "the date parts of parameter " + number + " are incomplete";
    auto date = DateParts(ToUtf8(valueOf[number]));
    if (!date || (*date)[0] != got.at('D') || (*date)[1] != got.at('M') ||
        (*date)[2] != got.at('Y'))
      return "the date parts of parameter " + number + " do not match its date";
  }
  for (const auto& [number, on] : dateChecked)
    if (on && !parts.count(number)) return "a date check has no date parts";
  return {};
}

}  // namespace

std::string VerifyRenderQuery(const std::string& renderPage, const std::string& query,
                              const Text& hashKey, std::map<std::string, std::string>* values) {
  // The signature is the last pair; it covers every pair before it.
  const std::string sigKey = "&LinkSignature=";
  const std::size_t at = ("&" + query).rfind(sigKey);
  if (at == std::string::npos)
    return "the link has no signature (a link made before links were signed?)";
  const std::string signature = query.substr(at + sigKey.size() - 1);
  const std::string signedPart = at == 0 ? "" : query.substr(0, at - 1);
  auto decoded = reports::DecodeQuery(FromUtf8(signedPart));
  if (!decoded) return "a part of the link is not encoded properly";
  std::vector<Pair> pairs;
  for (const auto& [name, value] : *decoded) pairs.push_back({ToUtf8(name), value});
  // The report and the page close the signed part.
  if (pairs.size() < 3 || pairs[pairs.size() - 2].key != "ReportRef" ||
      pairs.back().key != "PageRef" || !ParseNumber(ToUtf8(pairs.back().value)) ||
      !ParseNumber(ToUtf8(pairs[pairs.size() - 2].value)))
    return "the link does not name its report and page";
  const std::vector<Pair> parameters(pairs.begin(), pairs.end() - 2);
  if (std::string wrong = CheckValues(parameters, hashKey, values); !wrong.empty()) return wrong;
  const Text expected = reports::LinkSignature(FromUtf8(renderPage), *decoded, hashKey);
  if (!crypto::ConstantTimeEqual(ToUtf8(expected), signature))
    return "the link's signature does not match: its render page, report, page, names, their "
           "order or their number were changed";
  return {};
}

}  // namespace vexlan256::site
