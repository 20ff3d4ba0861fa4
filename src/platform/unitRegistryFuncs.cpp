/*
 * Thin wrappers that turn registry reads and writes into calls on a RegistryStore. Store() builds
 * a new object at the default path for each operation, so the wrappers share no state of their
 * own. Reads turn a missing value into an empty string, so a caller cannot tell it from a value
 * stored empty.
 */
#include "platform/unitRegistryFuncs.h"

namespace platform {

namespace {

RegistryStore Store() {
    return RegistryStore(RegistryStore::DefaultPath());
}

} // namespace

std::string ReadAssociationCommand(const std::string& Ext) {
    const RegistryStore store = Store();
    const std::string progId = store.ReadString(RegRoot::ClassesRoot, Ext, "").value_or("");
    // Stops here because an empty identifier would make the next key "\shell\open\command", with
    // no program in it. An extension whose default value is "abcfile" leads to
    // "abcfile\shell\open\command".
    if (progId.empty()) return {};
    return store.ReadString(RegRoot::ClassesRoot, progId + "\\shell\\open\\command", "")
        .value_or("");
}

std::string ReadCompanyString(const std::string& Name) {
    return ReadRegString(kCompanyKey, Name);
}

void WriteCompanyString(const std::string& Name, const std::string& Value) {
    WriteRegString(RegRoot::LocalMachine, kCompanyKey, Name, Value);
}

std::string ReadRegString(const std::string& Key, const std::string& Name) {
    return Store().ReadString(RegRoot::LocalMachine, Key, Name).value_or("");
}

void WriteRegString(RegRoot Root, const std::string& Key, const std::string& Name,
                    const std::string& Value) {
    Store().WriteString(Root, Key, Name, Value);
}

void WriteRegInteger(RegRoot Root, const std::string& Key, const std::string& Name,
                     std::int32_t Value) {
    Store().WriteInteger(Root, Key, Name, Value);
}

void ClassesWriteString(const std::string& Key, const std::string& Name, const std::string& Value) {
    WriteRegString(RegRoot::ClassesRoot, Key, Name, Value);
}

void ClassesWriteInteger(const std::string& Key, const std::string& Name, std::int32_t Value) {
    WriteRegInteger(RegRoot::ClassesRoot, Key, Name, Value);
}

} // namespace platform
