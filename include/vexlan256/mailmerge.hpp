// Class `MailMerge`: the catalogue of merge fields a user group may use, e-mail texts
// with their merge markers filled in for one recipient, and e-mail lookups.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "vexlan256/mailmerge_args.hpp"
#include "vexlan256/object.hpp"
#include "vexlan256/settings.hpp"

namespace vexlan256 {

class MailMerge : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  // ---- Common members: they set the thread's shared settings ----
  void SysDebug(bool& bDebug);
  void OnErrorOnly(bool& bErrOnly);
  void RemoteHostIP(Text& IPAddress);
  void Connection(Text& connectionString);
  void TextID(std::int32_t& TxtID);

  // The statement the last data method built, and its failure text.
  Text LastSql;
  Text LastError;
  // While true, every BuildEmailText reloads the statement list for its group.
  bool clearSqlMergeObj = true;
  // While true, every GetMergeFields loads the field list.
  bool clearMergeObj = true;

  // ---- Merge field catalogue ----
  // Add a marker with its description (or statement); raise 457 on a marker already
  // there.
  void addMergeField(Variant& Description, Variant& MergeField);
  void addSqlField(Variant& sql, Variant& MergeField);
  // One HTML option per offered field, captions from the "MailMerge" labels.
  Text ReturnMergeOptionsList();
  void ClearMergeList();
  void ClearSqlList();
  // Loads the fields the group may use. Trapped (number form).
  void GetMergeFields(GetMergeFieldsArgs& a);
  void GetMergeFields(GetMergeFieldsArgs&& a) { GetMergeFields(a); }

  // ---- E-mail texts and lookups ----
  // The body with every marker replaced by the recipient's value; empty when a value is
  // missing and ReturnIfMergeValuesFalse is true. Trapped (number form).
  Text BuildEmailText(BuildEmailTextArgs& a);
  Text BuildEmailText(BuildEmailTextArgs&& a) { return BuildEmailText(a); }
  // HTML options naming the recipients of the listed e-mail rows ("company forenames
  // surname (address)", encoded), by surname or company name. Trapped (number form).
  Text GetEmailAddresses(GetEmailAddressesArgs& a);
  Text GetEmailAddresses(GetEmailAddressesArgs&& a) { return GetEmailAddresses(a); }
  // The stored address when it is a valid one, else empty. Trapped (number form).
  Text GetEmailAddress(std::int32_t& emailRef);
  // The e-mail row's individual number, 0 if none.
  std::int32_t GetIndividualRef(std::int32_t& emailRef);
  bool CheckEmailAddress(Text& emailAddress);

 private:
  void LoadSqlFields(std::int32_t group);
  std::int32_t GetMemberRef(std::int32_t individual, std::int32_t organisation);

  // Insertion-ordered marker lists; keys compare exactly.
  std::vector<std::pair<Text, Text>> MergeFieldList_;  // marker -> description
  std::vector<std::pair<Text, Text>> MergeSqlList_;    // marker -> SQL statement
};

}  // namespace vexlan256
