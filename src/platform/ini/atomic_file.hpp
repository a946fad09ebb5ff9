// Whole-file reads, and updates that replace a file atomically while holding an
// exclusive lock on a companion lock file (PATH.lock), so that concurrent updaters in
// threads or processes run one after the other and readers never see a partial file.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vexlan256::platform {

// The file's bytes; nothing when it is missing, is not a regular file or cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Calls `edit` with the current bytes (nothing when the file does not exist) under the
// lock; when it returns new bytes they replace the file (permissions kept, a new file
// gets 0666 less the umask). Raises 76 (path not found) for a missing folder, 70
// (permission denied) for a file or folder that cannot be written (a file with no write
// permission bit counts as read-only, also for the superuser), 75 for a path that
// is a directory or another failed write; the file is then left as it was. The lock
// file stays in place: removing it would let two updaters lock different files.
void LockedUpdate(
    const std::string& path,
    const std::function<std::optional<std::string>(const std::optional<std::string>&)>& edit);

}  // namespace vexlan256::platform
