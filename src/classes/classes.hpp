// The dispatch table of each public class, defined beside its façade.
#pragma once

#include "core/dispatch.hpp"

namespace vexlan256 {

const ClassInfo& decryptClass();
const ClassInfo& OleDBClass();
const ClassInfo& cccheckClass();
const ClassInfo& InIPrefsClass();
const ClassInfo& WordDocClass();
const ClassInfo& dllInfoClass();
const ClassInfo& MailMergeClass();
const ClassInfo& cMD5Class();
const ClassInfo& EncoderClass();
const ClassInfo& orderNumberClass();
const ClassInfo& ReportPageInstanceTpParamClass();
const ClassInfo& ReportOriginalParameterClass();
const ClassInfo& dedupeClass();
const ClassInfo& addressClass();
const ClassInfo& ReportParameterClass();
const ClassInfo& ReportParameterSetClass();
const ClassInfo& HelperClass();
const ClassInfo& ReportPageInstanceClass();
const ClassInfo& ReportClass();
const ClassInfo& RegExClass();
const ClassInfo& CodesClass();

}  // namespace vexlan256
