// The list of public classes, in the order of the type library.
#include "classes/classes.hpp"

namespace vexlan256 {

#define VEXLAN256_CLASSES(X)                                                                      \
  X(decrypt)                                                                                      \
  X(OleDB) X(cccheck) X(InIPrefs) X(WordDoc) X(dllInfo) X(MailMerge) X(cMD5) X(Encoder)           \
      X(orderNumber) X(ReportPageInstanceTpParam) X(ReportOriginalParameter) X(dedupe) X(address) \
          X(ReportParameter) X(ReportParameterSet) X(Helper) X(ReportPageInstance) X(Report)      \
              X(RegEx) X(Codes)

const std::vector<const ClassInfo*>& AllClasses() {
#define VEXLAN256_ADD(name) &name##Class(),
  static const std::vector<const ClassInfo*> all = {VEXLAN256_CLASSES(VEXLAN256_ADD)};
#undef VEXLAN256_ADD
  return all;
}

}  // namespace vexlan256
