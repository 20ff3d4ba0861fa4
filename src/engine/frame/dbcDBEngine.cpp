/*
 * Holds the SELECT test and the base connection's default behaviour: the connect and disconnect
 * steps raise their event only when a handler is set, and creating a database reports an error
 * with the concrete class name and returns false.
 */
#include "engine/frame/dbcDBEngine.h"

#include "engine/frame/EngineHooks.h"

namespace engine {

// Compares only the first six characters after the blanks, so "  select 1" and "SELECTED" are both
// true, while an empty text or one that opens with WITH is false.
bool IsSelectStatement(const std::string& text) {
    std::size_t b = 0;
    // The unsigned cast keeps bytes from 0x80 up from counting as blanks where char is signed.
    while (b < text.size() && static_cast<unsigned char>(text[b]) <= ' ')
        ++b;
    static const char select[] = "SELECT";
    for (std::size_t k = 0; k < sizeof select - 1; ++k) {
        if (b + k >= text.size()) return false;
        char c = text[b + k];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != select[k]) return false;
    }
    return true;
}

TDBCCustomConnection::TDBCCustomConnection()
    : FConnectionOptions(std::make_unique<TConnectionOptions>()),
      FEngineOptions(std::make_unique<TIBEngineOptions>()) {}

TDBCCustomConnection::~TDBCCustomConnection() = default;

void TDBCCustomConnection::DoBeforeConnect() {
    if (OnBeforeConnect) OnBeforeConnect(this);
}

void TDBCCustomConnection::DoBeforeDisconnect() {
    if (OnBeforeDisconnect) OnBeforeDisconnect(this);
}

void TDBCCustomConnection::DoAfterConnect() {
    // Server types 3 and 4 would run their session setup statements here;
    // only InterBase/Firebird is driven, which needs none.
    if (OnAfterConnect) OnAfterConnect(this);
}

void TDBCCustomConnection::DoAfterDisconnect() {
    if (OnAfterDisconnect) OnAfterDisconnect(this);
}

bool TDBCCustomConnection::CreateDatabase() {
    ErrorMessage(std::string("CREATE DATABASE not implemented (") + ClassName() + ").");
    return false;
}

void TDBCCustomConnection::ErrorMessage(const std::string& text) {
    if (OnErrorMessage) {
        OnErrorMessage(this, text);
    } else {
        ShowEngineMessage(text);
    }
}

} // namespace engine
