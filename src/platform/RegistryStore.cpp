/*
 * Keeps registry-like keys and values in an INI file, one section per key. The object holds only
 * the path: each read or write loads the file afresh, and a write then saves the whole document.
 * Strings are stored quoted and integers as "dword:" with hex digits, so each reader can tell its
 * own kind and returns nothing for the other.
 */
#include "platform/RegistryStore.h"

#include "platform/IniFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace platform {

namespace {

// Stands for a key's unnamed value, because an INI entry cannot have an empty key.
constexpr std::string_view kDefaultName = "@";
constexpr std::string_view kDwordPrefix = "dword:";

// Section name of a key: the root's name, a backslash and the key path without
// leading or trailing backslashes.
std::string SectionName(RegRoot root, std::string_view key) {
    // Key "\A\B\" under LocalMachine becomes "HKEY_LOCAL_MACHINE\A\B"; an empty key names the root
    // itself.
    while (!key.empty() && key.front() == '\\')
        key.remove_prefix(1);
    while (!key.empty() && key.back() == '\\')
        key.remove_suffix(1);
    std::string name(RegRootName(root));
    if (!key.empty()) name += "\\" + std::string(key);
    return name;
}

std::string_view ValueName(std::string_view name) {
    return name.empty() ? kDefaultName : name;
}

} // namespace

std::string_view RegRootName(RegRoot root) {
    return root == RegRoot::ClassesRoot ? "HKEY_CLASSES_ROOT" : "HKEY_LOCAL_MACHINE";
}

RegistryStore::RegistryStore(std::string path) : path_(std::move(path)) {}

std::string RegistryStore::DefaultPath() {
    // A variable that is set but empty counts as unset.
    const char* env = std::getenv("VELTARIN_REGISTRY");
    return env && *env ? std::string(env) : std::string("/etc/veltarin/registry.ini");
}

std::string EncodeRegString(std::string_view value) {
    std::string out = "\"";
    for (char c : value) {
        // The quotes keep blanks at the ends from being trimmed by the INI parser, and a string
        // such as "dword:1" from being read as an integer.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Grammar of a stored value:
//   value  := quoted | dword | plain
//   quoted := '"' { char | "\" char } '"'     (the escape keeps the next char)
//   dword  := "dword:" hex8                   (an integer, not a string)
//   plain  := any other text, read as it is
std::optional<std::string> DecodeRegString(std::string_view text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        std::string out;
        for (size_t i = 1; i + 1 < text.size(); ++i) {
            if (text[i] == '\\' && i + 2 < text.size()) ++i;
            out += text[i];
        }
        return out;
    }
    if (text.substr(0, kDwordPrefix.size()) == kDwordPrefix) return std::nullopt;
    return std::string(text);
}

bool RegistryStore::KeyExists(RegRoot root, std::string_view key) const {
    IniFile ini;
    return ini.Load(path_) && ini.HasSection(SectionName(root, key));
}

std::optional<std::string> RegistryStore::ReadString(RegRoot root, std::string_view key,
                                                     std::string_view name) const {
    IniFile ini;
    if (!ini.Load(path_)) return std::nullopt;
    const std::optional<std::string> raw = ini.Read(SectionName(root, key), ValueName(name));
    return raw ? DecodeRegString(*raw) : std::nullopt;
}

std::optional<std::int32_t> RegistryStore::ReadInteger(RegRoot root, std::string_view key,
                                                       std::string_view name) const {
    IniFile ini;
    if (!ini.Load(path_)) return std::nullopt;
    const std::optional<std::string> raw = ini.Read(SectionName(root, key), ValueName(name));
    if (!raw || raw->substr(0, kDwordPrefix.size()) != kDwordPrefix) return std::nullopt;
    const std::string hex = raw->substr(kDwordPrefix.size());
    char* end = nullptr;
    const unsigned long value = std::strtoul(hex.c_str(), &end, 16);
    // Rejects a prefix without digits, text left over after the number and values above 32 bits.
    if (hex.empty() || *end != '\0' || value > 0xFFFFFFFFul) return std::nullopt;
    // The bits are taken over as signed: "dword:ffffffff" reads as -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

bool RegistryStore::WriteRaw(RegRoot root, std::string_view key, std::string_view name,
                             const std::string& encoded) {
    IniFile ini;
    if (!ini.Load(path_)) {
        // A store that exists but cannot be read must not be replaced by a new one.
        std::error_code ec;
        // An error from exists also counts as "may be there", so the write is refused.
        if (std::filesystem::exists(path_, ec) || ec) return false;
        // A failure here is not checked, as Save then cannot create its temporary file and returns
        // false.
        std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
    }
    ini.Write(SectionName(root, key), ValueName(name), encoded);
    return ini.Save(path_, 0644);
}

bool RegistryStore::WriteString(RegRoot root, std::string_view key, std::string_view name,
                                std::string_view value) {
    return WriteRaw(root, key, name, EncodeRegString(value));
}

bool RegistryStore::WriteInteger(RegRoot root, std::string_view key, std::string_view name,
                                 std::int32_t value) {
    char text[16];
    // The cast to unsigned writes a negative number as its 32-bit pattern, so -1 becomes
    // "ffffffff" and ReadInteger gets -1 back.
    std::snprintf(text, sizeof text, "%08x", static_cast<std::uint32_t>(value));
    return WriteRaw(root, key, name, std::string(kDwordPrefix) + text);
}

} // namespace platform
