// Class `address`: the name and address display formats. The work is done in
// contacts/names.
#include "classes/address_parts.hpp"
#include "classes/struct_args.hpp"
#include "contacts/names/name_formats.hpp"

namespace vexlan256 {

Text address::DisplayAddressName(Text& Address1, Text& Town, Text& County) {
  return names::DisplayAddressNameTrapped(Address1, Town, County, LastError);
}

Text address::GetInitials(Text& sInput) { return names::Initials(sInput); }

namespace {
Text Format(names::NameForm form, NameFormatArgs& a) {
  return names::FormatName(form, {a.Title, a.Surname, a.Forenames, a.Honour, a.Initials},
                           a.connectionString);
}
}  // namespace

Text address::GetSalutationName(NameFormatArgs& a) {
  return Format(names::NameForm::Salutation, a);
}
Text address::GetKnownAsName(NameFormatArgs& a) { return Format(names::NameForm::KnownAs, a); }
Text address::GetLabelName(NameFormatArgs& a) { return Format(names::NameForm::Label, a); }

Text address::GetFirstWord(Variant& sWord) { return names::FirstWord(sWord); }

void AddAddressNameMembers(ClassBuilder<address>& b) {
  using P = ParamInfo;
  b.Method(u"DisplayAddressName",
           {P{u"Address1", VarType::String, true}, P{u"Town", VarType::String, true},
            P{u"County", VarType::String, true}},
           VarType::String, [](address& self, Args& a) {
             Text parts[3];
             for (std::size_t i = 0; i < 3; ++i) parts[i] = a.missing(i) ? Text() : a.text(i);
             return Variant(self.DisplayAddressName(parts[0], parts[1], parts[2]));
           });
  b.Method(u"GetInitials", {P{u"sInput", VarType::String}}, VarType::Variant,
           [](address& self, Args& a) {
             Text input = a.text(0);
             return Variant(self.GetInitials(input));
           });
  using N = NameFormatArgs;
  const std::vector<StructField<N>> fields{
      {u"Title", &N::Title},         {u"Surname", &N::Surname},
      {u"Forenames", &N::Forenames}, {u"Honour", &N::Honour},
      {u"Initials", &N::Initials},   {u"connectionString", &N::connectionString}};
  StructMethod<address, N>(b, u"GetSalutationName", fields, VarType::Variant,
                           &address::GetSalutationName);
  StructMethod<address, N>(b, u"GetKnownAsName", fields, VarType::Variant,
                           &address::GetKnownAsName);
  StructMethod<address, N>(b, u"GetLabelName", fields, VarType::Variant, &address::GetLabelName);
  b.Method(u"GetFirstWord", {P{u"sWord", VarType::Variant}}, VarType::String,
           [](address& self, Args& a) {
             Variant word = a[0];
             Text first = self.GetFirstWord(word);
             a[0] = word;
             return Variant(first);
           });
}

}  // namespace vexlan256
