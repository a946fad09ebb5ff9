// Where a registered component lives and which version its file carries, read from
// the registry store that registration writes.
#pragma once

#include "vexlan256/text.hpp"

namespace vexlan256::utilities {

// The file that implements the class registered as `progId`: the local (out-of-process)
// server when one is registered, else the in-process server; the empty text when the
// class or its server is not registered.
Text ComponentPath(TextView progId);

// The file version of ComponentPath(progId), or the empty text.
Text ComponentVersion(TextView progId);

}  // namespace vexlan256::utilities
