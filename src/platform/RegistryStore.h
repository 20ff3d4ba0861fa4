#pragma once

// The machine-wide registry values of the module family (install paths, the
// update-file association) kept in an INI file. Each section is one key,
// named by its root and path ("HKEY_LOCAL_MACHINE\SOFTWARE\Veltarin"); each
// entry is one value: "@" is the key's default value, strings are written
// in double quotes (a backslash before a quote or a backslash), 32-bit
// integers as dword:xxxxxxxx. An unquoted value reads as a string, so an administrator can
// write install paths by hand.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class RegRoot { ClassesRoot, LocalMachine };

std::string_view RegRootName(RegRoot root);

class RegistryStore {
public:
    explicit RegistryStore(std::string path);
    // The store of this machine: $VELTARIN_REGISTRY, else /etc/veltarin/registry.ini.
    static std::string DefaultPath();

    const std::string& Path() const { return path_; }

    bool KeyExists(RegRoot root, std::string_view key) const;
    // The string value; nothing when the key or value is missing or the value
    // is not a string. An empty name is the default value.
    std::optional<std::string> ReadString(RegRoot root, std::string_view key,
                                          std::string_view name) const;
    std::optional<std::int32_t> ReadInteger(RegRoot root, std::string_view key,
                                            std::string_view name) const;
    // Create the key when needed and write the value; false when the store
    // cannot be written.
    bool WriteString(RegRoot root, std::string_view key, std::string_view name,
                     std::string_view value);
    bool WriteInteger(RegRoot root, std::string_view key, std::string_view name,
                      std::int32_t value);

private:
    bool WriteRaw(RegRoot root, std::string_view key, std::string_view name,
                  const std::string& encoded);

    std::string path_;
};

// Encoding of a string value in the store, and its reverse (nothing when the
// text is not a string value).
std::string EncodeRegString(std::string_view value);
std::optional<std::string> DecodeRegString(std::string_view text);

} // namespace platform
