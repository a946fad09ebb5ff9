// The list of public classes, in the order of the type library.
#include "classes/classes.hpp"

namespace vexlan256 {

// Until every façade is built, a class whose table is not linked in is left out.
#define VEXLAN256_CLASSES(X)                                                                      \
  X(decrypt)                                                                                      \
  X(OleDB) X(cccheck) X(InIPrefs) X(WordDoc) X(dllInfo) X(MailMerge) X(cMD5) X(Encoder)           \
      X(orderNumber) X(ReportPageInstanceTpParam) X(ReportOriginalParameter) X(dedupe) X(address) \
          X(ReportParameter) X(ReportParameterSet) X(Helper) X(ReportPageInstance) X(Report)      \
              X(RegEx) X(Codes)

#define VEXLAN256_WEAK(name) __attribute__((weak)) const ClassInfo& name##Class();
VEXLAN256_CLASSES(VEXLAN256_WEAK)

const std::vector<const ClassInfo*>& AllClasses() {
  static const std::vector<const ClassInfo*> all = [] {
    std::vector<const ClassInfo*> v;
#define VEXLAN256_ADD(name) \
  if (&name##Class) v.push_back(&name##Class());
    VEXLAN256_CLASSES(VEXLAN256_ADD)
    return v;
  }();
  return all;
}

}  // namespace vexlan256
