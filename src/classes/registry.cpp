// The list of public classes, in the order of the type library.
#include "classes/classes.hpp"

namespace vexlan256 {

const std::vector<const ClassInfo*>& AllClasses() {
  static const std::vector<const ClassInfo*> all = {
      &decryptClass(),
      &OleDBClass(),
      &cccheckClass(),
      &InIPrefsClass(),
      &WordDocClass(),
      &dllInfoClass(),
      &MailMergeClass(),
      &cMD5Class(),
      &EncoderClass(),
      &orderNumberClass(),
      &ReportPageInstanceTpParamClass(),
      &ReportOriginalParameterClass(),
      &dedupeClass(),
      &addressClass(),
      &ReportParameterClass(),
      &ReportParameterSetClass(),
      &HelperClass(),
      &ReportPageInstanceClass(),
      &ReportClass(),
      &RegExClass(),
      &CodesClass(),
  };
  return all;
}

}  // namespace vexlan256
