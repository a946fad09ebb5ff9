// Class `cccheck`: payment card number and expiry check.
#pragma once

#include "vexlan256/object.hpp"

namespace vexlan256 {

class cccheck : public Dispatchable {
 public:
  const ClassInfo& Class() const override;

  // Checks a card number against the card type the user chose and its expiry date.
  //   ccnumber   the card number; every character other than 0-9 (spaces, dashes) is
  //              dropped before the checks.
  //   cctype     the card type code, letter case ignored:
  //                V   Visa              13 or 16 digits, prefix 4
  //                M   MasterCard        16 digits, prefixes 51-55
  //                A   American Express  15 digits, prefixes 34, 37
  //                C   Diners Club       14 digits, prefixes 300-305, 36, 38
  //                D   Discover          16 digits, prefix 6011
  //                E   enRoute           15 digits, prefixes 2014, 2149
  //                J   JCB               15 or 16 digits, prefixes 3, 2131, 1800
  //                SW  Switch            16, 18 or 19 digits, any prefix
  //                DE  Visa Delta        13 or 16 digits, prefix 4
  //                O   any other card: accepted with no check at all
  //              any other code is an unknown card type.
  //   Exp_Month  expiry month, 1-12, as text (not changed); the card is valid through it.
  //   Exp_Year   expiry year, four digits, as text (not changed).
  // Returns "True", or the failed checks ("Wrong card type;Wrong length;Wrong checksum;
  // Unknown cardtype;Invalid expiry date", those that apply, in that order). An empty
  // month or year is an invalid expiry date; one that is not a 16-bit whole number
  // raises 13 or 6.
  Text fCheckCC(Text ccnumber, Text cctype, Text& Exp_Month, Text& Exp_Year);
};

}  // namespace vexlan256
