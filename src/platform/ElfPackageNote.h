#pragma once

// The package note of a Linux executable: a ".note.package" ELF note of
// owner "FDO" whose descriptor is a JSON object describing the package the
// file belongs to ({"type":"deb","name":"renoval","version":"1.4.2",...}),
// as `ld --package-metadata` writes it. The updater reads the version of a
// module's Linux executable from it.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The note's JSON text of FileName: found through the section table (a
// section named ".note.package"), else through the PT_NOTE segments. Nothing
// when the file is missing, is not ELF, carries no such note or is damaged;
// every read is checked against the file size.
std::optional<std::string> ReadElfPackageNote(const std::string& FileName);

// The string value of Key in a JSON object's top level (escapes decoded);
// nothing when Json is not an object, lacks the key or its value is not a
// string.
std::optional<std::string> JsonStringField(std::string_view Json, std::string_view Key);

// The version in the package note of FileName as four dotted numbers: the
// leading numeric parts of its "version" ("2.1.0-1" gives "2.1.0.0", an
// epoch "1:" is dropped); nothing without a note, a version or a leading
// number.
std::optional<std::string> ReadElfPackageVersion(const std::string& FileName);

} // namespace platform
