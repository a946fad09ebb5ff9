// The lookup-value select that every form's type lists use, and the e-mail field.
#include "contacts/forms/query.hpp"
#include "contacts/forms/rows.hpp"
#include "core/text_helpers.hpp"
#include "data_access/data_access.hpp"
#include "data_access/web_text.hpp"

namespace vexlan256::forms {

namespace {

// Whole numbers separated by commas, blanks around an item allowed: the only form in
// which a list of references may enter the statement.
bool IsReferenceList(TextView s) {
  std::size_t i = 0;
  auto blanks = [&] {
    while (i < s.size() && s[i] == u' ') ++i;
  };
  for (;;) {
    blanks();
    if (i < s.size() && s[i] == u'-') ++i;
    std::size_t digits = i;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') ++i;
    if (i == digits) return false;
    blanks();
    if (i == s.size()) return true;
    if (s[i] != u',') return false;
    ++i;
  }
}

Text TruthText(bool b) { return b ? u"True" : u"False"; }

}  // namespace

Variant AddressDropDownList(FormObject& self, AddressDropDownListArgs& a) {
  Text built;  // the select so far; nothing until the first row is read
  bool started = false;
  Text sql;
  auto trace = [&] {
    Text t = u"Query:";
    Put(t, sql, u"<br>Contains:", u"<br>Contains Bool:");
    return t;
  };
  WithFailureTrap(
      [&] {
        ApplyConnectionString(a.connectionString);
        Text filter;
        if (!a.ContainsLookupType.empty())
          Put(filter, u" AND ", a.ContainsBoolean ? u"" : u"NOT ", u" lookup_code LIKE '",
              SqlQuote(a.ContainsLookupType), u"%'");
        sql = u"SELECT lookup_ref, lookup_full_desc FROM lookup WHERE lookup_ref IN (";
        Put(sql, a.AddressTypes, u") ", filter, u" ORDER BY lookup_full_desc");
        if (!IsReferenceList(a.AddressTypes))
          Raise(err::InvalidArgument,
                u"The list of lookup references is not a list of whole numbers");
        LookupRows rows(sql);
        if (!rows->Eof()) {
          const Text id = HtmlEncode(a.SelectID);
          Put(built, u"<select class=\"AnswerText\" id=\"", id, u"\" name=\"", id, u"\">", kCrlf);
          started = true;
        }
        for (; !rows->Eof(); rows->MoveNext()) {
          Variant ref = rows->Field(u"lookup_ref");
          Text refText = ref.ToText();
          Put(built, u"\t<option value=\"", refText, u"\"",
              ref == Variant(a.DefaultID) ? u" selected" : u"", u">",
              GetWebText(u"Lookup", refText, rows->Field(u"lookup_full_desc").ToText())
                  .ToTextOrEmpty(),
              u"</option>", kCrlf);
        }
        if (started) Put(built, u"</select>");
        ThreadSettings& t = ThreadSettings::Current();
        if (t.SysDebug && !t.OnErrorOnly) self.LastError = trace();
      },
      [&](const Error& e) {
        Text text = NumberForm(e);
        Put(text, kCrlf, trace());
        self.LastError = std::move(text);
      });
  return started ? Variant(std::move(built)) : Variant();
}

Text BuildEmail(FormObject& self, BuildEmailArgs& a) {
  Text out;
  auto arguments = [&] {
    Text t = u"sfEmail: ";
    Put(t, a.sfEmail, kCrlf, u"Main: ", TruthText(a.Main), kCrlf, u"ReadOnly: ",
        TruthText(a.readOnly), kCrlf, u"sfEmailType: ", Num(a.sfEmailType), kCrlf,
        u"sfEmailTypeList: ", a.sfEmailTypeList, kCrlf, u"NoMain: ", TruthText(a.NoMain), kCrlf,
        u"sfContainsBoolean: ", TruthText(a.sfContainsBoolean), kCrlf, u"sfContainsLookupType: ",
        a.sfContainsLookupType, kCrlf, u"ConnectionString: ");
    return t;
  };
  WithFailureTrap(
      [&] {
        ApplyConnectionString(a.connectionString);
        Line(out, u"<tr>");
        Put(out, u"   <td class=\"Text\">");
        if (a.readOnly) Put(out, kPadlock, u" ");
        Put(out, GetWebText(u"General", u"Email", u"Email:").ToTextOrEmpty(), u"&nbsp;&nbsp;",
            u"   </td>", kCrlf);
        Put(out, u"   <td class=\"Text\">", EmailInput(a.sfEmail, a.readOnly ? u" readonly" : u""),
            u"   </td>", kCrlf);
        Line(out, u"</tr>");

        TypeBlock(self, out,
                  {.name = u"EmailType",
                   .label = u"EmailType",
                   .captionDefault = u"Email Type",
                   .codeFilter = a.sfContainsLookupType,
                   .containsBoolean = a.sfContainsBoolean,
                   .twoColumn = true},
                  a.sfEmailTypeList, a.sfEmailType);

        if (a.NoMain) {
          Line(out, u" <input type=\"hidden\" id=\"main\" name=\"main\" value=\"N\">");
        } else {
          Line(out, u"<tr>");
          Put(out, u" <td class=\"Text\" align=left>", Caption(u"EmailDefault", u"Default Email:"),
              u"&nbsp;&nbsp;</td>", kCrlf);
          Line(out, u" <td class=\"Text\" align=left>");
          if (a.Main) {
            Put(out, u" ", kTick, kCrlf);
            Line(out, u" <input type=\"hidden\" id=\"main\" name=\"main\" value=\"Y\">");
          } else {
            Line(out, u" <input type=\"checkbox\" id=\"main\" name=\"main\" value=\"Y\">");
          }
          Line(out, u"   </td>");
          Line(out, u"</tr>");
        }
        ThreadSettings& t = ThreadSettings::Current();
        if (t.SysDebug && !t.OnErrorOnly) self.LastError = arguments();
      },
      [&](const Error& e) {
        Text text = NumberForm(e);
        Put(text, kCrlf, arguments());
        self.LastError = std::move(text);
      });
  return out;
}

}  // namespace vexlan256::forms
