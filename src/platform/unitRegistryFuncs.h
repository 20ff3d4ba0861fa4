#pragma once

// Registry routines of the updater over the machine's registry store. Every
// operation opens the store for itself; none fails loudly: a missing key reads
// as an empty string and a store that cannot be written is left alone.

#include "platform/RegistryStore.h"

#include <cstdint>
#include <string>

namespace platform {

// The maker's machine-wide key (under HKEY_LOCAL_MACHINE).
inline constexpr char kCompanyKey[] = "SOFTWARE\\Veltarin";

// Command of the shell's "open" verb for files of extension Ext; empty when
// the extension or its program identifier has none.
std::string ReadAssociationCommand(const std::string& Ext);

std::string ReadCompanyString(const std::string& Name);
void WriteCompanyString(const std::string& Name, const std::string& Value);

// A string value under HKEY_LOCAL_MACHINE; empty when missing.
std::string ReadRegString(const std::string& Key, const std::string& Name);
// Creates Key when needed and writes the value (empty Name: the default value).
void WriteRegString(RegRoot Root, const std::string& Key, const std::string& Name,
                    const std::string& Value);
void WriteRegInteger(RegRoot Root, const std::string& Key, const std::string& Name,
                     std::int32_t Value);

void ClassesWriteString(const std::string& Key, const std::string& Name, const std::string& Value);
void ClassesWriteInteger(const std::string& Key, const std::string& Name, std::int32_t Value);

} // namespace platform
