/*
 * Turns a failure code of the run into the Bulgarian text shown for it. The texts stand in a table
 * of code ranges, which is scanned from the top until a row contains the code's number. Row ends
 * are named by enumerator or, for some stages, built from a base and a stage number by the small
 * helpers.
 */
#include "updaterun/core/FailureMessages.h"

namespace updaterun {

namespace {

// Both ends belong to the range, and a single code is written as the same value twice. A row whose
// first is above its last would match nothing. The message points to a string literal, so nothing
// has to free it.
struct CodeRange {
    Failure first;
    Failure last;
    const char* message;
};

// Package(4) closes the range that PackageExtract opens.
constexpr Failure Package(int Stage) {
    return StageFailure(FailureBase::Package, Stage);
}
// Databases(5) opens the range that ends at MetadataScript.
constexpr Failure Databases(int Stage) {
    return StageFailure(FailureBase::Databases, Stage);
}
// LoadList(3) closes the range from UpdateFileLoad, and LoadList(6) has a row to itself.
constexpr Failure LoadList(int Stage) {
    return StageFailure(FailureBase::LoadList, Stage);
}

// A code whose number falls inside a range takes that row's text without a row of its own, so
// check the neighbouring ranges when adding one. Two rows may carry the same text, as those of
// SystemDatabaseNotFound and InventoryDatabaseNotFound do.
const CodeRange kMessages[] = {
    {Failure::NoServerPath, Failure::NoServerPath, "Не е намерен пътя до сървъра!"},
    {Failure::ServerMissing, Failure::ServerMissing, "Не е намерен сървъра!"},
    {Failure::ServerConfigMissing, Failure::ServerConfigMissing,
     "Не е намерена конфигурацията на сървъра!"},
    {Failure::SystemDatabaseMissing, Failure::SystemDatabaseMissing, "Системната база липсва!"},
    {Failure::SystemDatabaseNotFound, Failure::SystemDatabaseNotFound,
     "Системната база не може да бъде намерена!"},
    {Failure::InventoryDatabaseNotFound, Failure::InventoryDatabaseNotFound,
     "Системната база не може да бъде намерена!"},
    {Failure::InventoryConfig, Failure::InventoryConfig,
     "Грешка при конфигуриране на системната база!"},
    {Failure::InventoryConnect, Failure::InventoryConnect,
     "Възникнала е грешка при свързване със системната база!"},
    {Failure::InventoryQuery, Failure::InventoryQuery,
     "Възникнала е грешка при извличане на актуалните фирми!"},
    {Failure::ListNotSuitable, Failure::ListNotSuitable,
     "Актуализацията не е подходяща за вашата конфигурация на продуктите!"},
    {Failure::ListAccess, Failure::ListAccess,
     "Възникнала е грешка при достъпа до актуализиращата конфигурация!"},
    {Failure::ListFileAccess, Failure::ListFileAccess,
     "Възникнала е грешка при достъпа до актуализиращата конфигурация!"},
    {Failure::ListVendorMissing, Failure::ListKeyMissing,
     "Липсва системна информация от актуализиращата конфигурация!"},
    {Failure::ListFormatRejected, Failure::ListProductRejected,
     "Нуждаете се от нова версия на актуализиращия модул!"},
    {Failure::ListProductInvalid, Failure::ListProductInvalid,
     "Възникнала е грешка при обработването на актуализиращата конфигурация!"},
    {Failure::NoPackageAddress, Failure::NoPackageAddress,
     "Липсва адрес за сваляне на актуализацията!"},
    {Failure::PackageOpen, Failure::PackageOpen,
     "Възникнала е грешка при отваряне на актуализацията!"},
    {Failure::PackageExtract, Package(4),
     "Възникнала е грешка при извличане на актуализационните файлове!"},
    {Failure::PackageFiles, Failure::PackageItemPath,
     "Възникнала е грешка при актуализиране на файлове!"},
    {Failure::DatabaseUpgrade, Failure::DatabaseUpgrade,
     "Възникнала е грешка при актуализиране на базата!"},
    {Databases(5), Failure::MetadataScript, "Възникнала е грешка при актуализиране на базата!"},
    {Failure::DatabaseNotFound, Failure::DatabaseNotFound, "Базта за актуализиране не е намерена!"},
    {Failure::DatabaseConnect, Failure::DatabaseConnect,
     "Възникнала е грешка при свързване с базата!"},
    {Failure::BeforeScript, Failure::BeforeScript,
     "Възникнала е грешка при изпълнение на инициализиращите скриптове!"},
    {Failure::AfterScript, Failure::AfterScript,
     "Възникнала е грешка при изпълнение на финализиращите скриптове!"},
    {Failure::BackupFailed, Failure::BackupFailed,
     "Архивирането на базата преди актуализирането не беше успешно!"},
    {Failure::DatabaseHeld, Failure::DatabaseHeld,
     "База, останала между две версии при предишно актуализиране, е пропусната!"},
    {Failure::UpdateFileLoad, LoadList(3),
     "Възникнала е грешка при зареждане на актуализиращия файл!"},
    {Failure::ListLoad, Failure::ListLoad,
     "Възникнала е грешка при зареждане на информацията за актуализиране!"},
    {LoadList(6), LoadList(6),
     "Възникнала е грешка при зареждане на информацията за актуализиране!"},
    {Failure::ListAddressMissing, Failure::ListAddressMissing,
     "Липсва конфигурацията за аткуализиране!"},
};

} // namespace

// Compares plain numbers, so a code without an enumerator, such as a stage in the middle of a
// range, still finds its text.
std::string FailureMessage(Failure Code) {
    const int code = Number(Code);
    // The first matching row wins, so a narrow range has to stand above a wider one that contains
    // it.
    for (const CodeRange& range : kMessages)
        if (code >= Number(range.first) && code <= Number(range.last)) return range.message;
    // A code outside the table gives an empty string, which callers can test for.
    return {};
}

} // namespace updaterun
