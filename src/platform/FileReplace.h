#pragma once

// Replacing files so that a reader only ever sees the old or the new
// content: the new bytes go to a temporary file beside the target, reach the
// disk, and a rename puts them in place.

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

// Writes Data as Path: a temporary file in Path's folder is written, given
// Mode, flushed to disk and renamed over Path; the folder is flushed too.
// Throws std::runtime_error naming Path and the reason; on failure Path is
// as it was and the temporary file is gone.
void WriteFileReplacing(const std::string& Path, std::string_view Data, mode_t Mode);
// The same with the bytes of the file Source, copied a piece at a time.
void CopyFileReplacing(const std::string& Path, const std::string& Source, mode_t Mode);

// The permission bits of an existing file, or nothing.
std::optional<mode_t> FileMode(const std::string& Path);

// Renames From to To unless To exists (then nothing happens); false when
// nothing was renamed.
bool RenameNoReplace(const std::string& From, const std::string& To);

// Keeps the file From also under the name To unless To exists: a second
// link when the file system allows one (From stays in place, so a reader
// never finds it missing), else a rename.
enum class AsideKind : int { None = 0, Linked = 1, Moved = 2 };
AsideKind KeepAside(const std::string& From, const std::string& To);

} // namespace platform
