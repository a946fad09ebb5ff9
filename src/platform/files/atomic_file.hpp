// Whole-file reads, and the one way the library replaces a file: the new bytes are
// written to a temporary file beside it, flushed to the disk and renamed over it, so a
// reader sees the old file or the new one, never a part. Updates that read, edit and
// replace a file hold an exclusive lock on a companion lock file (PATH.lock), so that
// concurrent updaters in threads or processes run one after the other.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vexlan256::platform {

// The file's bytes; nothing when it is missing, is not a regular file or cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// The file a save to `path` replaces: a symbolic link is followed (to the end of a chain
// of links, also to a target that does not exist yet), so the file it names is replaced
// and the link stays.
std::string SaveTarget(const std::string& path);

// Replaces the file at `path` (after SaveTarget) with `bytes`, or makes it. Only a
// regular file or a new name is replaced: a folder, a device, a socket or a FIFO is
// refused with 75. An existing file keeps its permissions (and, where allowed, its
// owner); a new one gets 0666 less the umask, which is never changed. The file and
// then its folder are flushed to the disk. Temporary files are named
// ".vexlan256-save-PID-XXXXXX"; those of a process that is gone (a save that was
// killed) are removed by the next save to the folder. Raises 76 (path not found) for a
// missing folder, 70 (permission denied) for a file or folder that cannot be written,
// 75 for another failed write, with `what` and the path in the description; the file
// is then left as it was.
void ReplaceFile(const std::string& path, const std::string& bytes,
                 const char* what = "cannot write the file");

// Calls `edit` with the current bytes (nothing when the file does not exist) under the
// lock; when it returns new bytes they replace the file as ReplaceFile does. Raises as
// ReplaceFile, and 70 also for an existing file with no write permission bit (read-only,
// also for the superuser). The lock file stays in place: removing it would let two
// updaters lock different files.
void LockedUpdate(
    const std::string& path,
    const std::function<std::optional<std::string>(const std::optional<std::string>&)>& edit);

}  // namespace vexlan256::platform
