#include "contacts/names/name_formats.hpp"

#include "data_access/data_access.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256::names {

Text DisplayAddressName(TextView address1, TextView town, TextView county) {
  Text out;
  for (int i = 0; i < 3; ++i) {
    Text part = Trim(i == 0 ? address1 : i == 1 ? town : county);
    if (part.empty()) continue;
    out += i == 2 ? ToUpperAscii(part) : part;
    out += u", ";
  }
  // Dropping the trailing ", " of an empty result is the host language's
  // invalid-argument failure; callers rely on it to see that nothing was given.
  if (out.size() < 2) Raise(err::InvalidArgument);
  out.resize(out.size() - 2);
  return out;
}

Text DisplayAddressNameTrapped(TextView address1, TextView town, TextView county, Text& lastError) {
  Text result;
  WithFailureTrap([&] { result = DisplayAddressName(address1, town, county); },
                  [&](const Error& e) {
                    result.clear();
                    lastError = NamedNumberForm(u"DisplayAddressName", e);
                  });
  return result;
}

namespace {
// The character at `i`: a surrogate pair is one character, never split.
TextView CharacterAt(TextView s, std::size_t i) {
  const bool pair = s[i] >= 0xD800 && s[i] < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
                    s[i + 1] < 0xE000;
  return s.substr(i, pair ? 2 : 1);
}
}  // namespace

Text Initials(TextView input) {
  if (input.empty()) return {};
  Text out(CharacterAt(input, 0));
  for (std::size_t i = 0; i < input.size(); ++i) {
    char16_t c = input[i];
    if (c != u' ' && c != u'.' && c != u'-') continue;
    out += c;
    if (i + 1 < input.size()) out += CharacterAt(input, i + 1);
    out = ToUpperAscii(out);
  }
  return out;
}

Text FirstWord(Variant& word) {
  Text w = word.IsMissing() ? Text() : word.ToTextOrEmpty();
  if (w.empty()) {
    word = Variant(Text());
    return {};
  }
  auto space = w.find(u' ');
  if (space != Text::npos) {
    w = Trim(TextView(w).substr(0, space));
    word = Variant(w);
  }
  return w;
}

namespace {

struct Template {
  const char16_t* sql;
  const char16_t* fallback;
};

Template TemplateOf(NameForm form) {
  switch (form) {
    case NameForm::Salutation:
      return {u"SELECT value FROM app_profile WHERE section = 'LabelName' AND entry = 'Salutation'",
              u"<Title> <Surname>"};
    case NameForm::KnownAs:
      return {u"SELECT value FROM app_profile WHERE section = 'LabelName' AND entry = 'KnownAs'",
              u"<Forename1>"};
    case NameForm::Label:
      break;
  }
  return {u"SELECT value FROM app_profile WHERE section = 'LabelName' AND entry = 'Label'",
          u"<Title> <Surname>"};
}

}  // namespace

Text FormatName(NameForm form, NameParts p, const Text& connectionString) {
  ApplyConnectionString(connectionString);
  Template t = TemplateOf(form);
  // No row and an empty value both read as false, whose text is "False".
  Text s = LookupValue(t.sql).ToText();
  if (s == u"False") s = t.fallback;
  s = ReplaceAll(s, u"<Title>", p.title);
  s = ReplaceAll(s, u"<Surname>", p.surname);
  s = ReplaceAll(s, u"<Forenames>", p.forenames);
  s = ReplaceAll(s, u"<Honours>", p.honour);
  s = ReplaceAll(s, u"<Initials>", p.initials);
  if (form == NameForm::KnownAs) {
    // The first word is taken from (and written back into) the caller's forenames
    // whether or not the template uses it.
    Variant word(p.forenames);
    Text first = FirstWord(word);
    p.forenames = word.ToTextOrEmpty();
    s = ReplaceAll(s, u"<Forename1>", first);
  }
  return Trim(s);
}

}  // namespace vexlan256::names
