#include "reports/render_url.hpp"

#include "ciphers/md5.hpp"
#include "vexlan256/reportparameterset.hpp"

namespace vexlan256::reports {

namespace {

Text Digest(const Text& value, const Text& hashKey) { return ciphers::Md5Hex(value + hashKey); }

bool IsAlphanumeric(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

void AppendChecked(Text& q, const Text& passName, TextView suffix, std::int32_t index,
                   const Text& value, const Text& digest) {
  q += passName;
  q += suffix;
  q += u'=';
  q += EncodeUrlValue(value);
  q += u"&PCheckSum";
  q += ToText(index);
  q += suffix;
  q += u'=';
  q += digest;
}

}  // namespace

Text EncodeUrlValue(TextView s) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  Text out;
  out.reserve(s.size());
  for (char16_t c : s) {
    if (IsAlphanumeric(c)) {
      out += c;
    } else if (c == u' ') {
      out += u'+';
    } else {
      const int code = Cp1252Code(c);
      out += u'%';
      out += kHex[(code >> 4) & 0xF];
      out += kHex[code & 0xF];
    }
  }
  return out;
}

Text BuildDateCheck(double date, std::int32_t index, const Text& passName, const Text& hashKey) {
  const DateParts d = SplitDate(date);
  Text out;
  const std::pair<const char16_t*, int> parts[] = {{u"D", d.day}, {u"M", d.month}, {u"Y", d.year}};
  for (const auto& [suffix, number] : parts) {
    const Text value = ToText(number);
    out += u'&';
    AppendChecked(out, passName, suffix, index, value, Digest(value, hashKey));
  }
  out += u"&PCheckSumDateCheck";
  out += ToText(index);
  out += u"=Y";
  return out;
}

Text ReportRenderURL(const ReportFields& r, const Text& hashKey, std::int32_t pageInstanceRef) {
  const std::int32_t number = pageInstanceRef != 0 ? pageInstanceRef : r.CurrentPageInstanceRef;
  const auto& page = r.PageInstances.Item(Variant(ToText(number)));
  const auto set = page->ParameterSet();
  const std::int16_t n = set->ParameterCount();
  Text q;
  // The whole-value checksum computed last; the stored-value branch sends it once more
  // after its parameter, which render pages check.
  Text lastDigest;
  for (std::int32_t i = 1; i <= n; ++i) {
    Variant position(i);
    const auto p = set->Item(position);
    if (i > 1) q += u'&';
    const Text pass = p->ParameterDefPassName();
    Variant stored = p->ParameterValue();
    Variant definitionName(p->ParameterDefName());
    Text value;
    bool fromStored = false;
    // A stored value may name a temporary value supplied at render time; else the
    // user-defined value of the definition's name; else the stored value itself.
    if (page->CheckInstanceTempParameterExists(stored)) {
      value = page->PageInstanceTempParameterItem(stored)->ParameterValue;
    } else if (page->CheckInstanceUserDefinedParameterExists(definitionName)) {
      value = page->PageInstanceUserDefinedParameterItem(definitionName)->ParameterValue;
    } else {
      value = stored.text();
      fromStored = true;
    }
    if (!(fromStored && value == u"[/NULL]")) {
      lastDigest = Digest(value, hashKey);
      AppendChecked(q, pass, u"", i, value, lastDigest);
      const ReportParameterDataType type = p->ParameterDataType();
      double date = 0;
      if ((type == rpdtDateTime || type == rpdtDate) && ParseDate(value, date))
        q += BuildDateCheck(date, i, pass, hashKey);
    }
    if (fromStored) {
      q += u"&PCheckSum";
      q += ToText(i);
      q += u'=';
      q += lastDigest;
    }
  }
  q += u"&ParamCount=";
  q += ToText(n);
  return r.RenderPageName + u"?" + q;
}

}  // namespace vexlan256::reports
