// Whole-value blob transfer: a value written into a new blob, and a blob
// read into memory.
#pragma once

#include "platform/FbClient.h"

#include <string>

namespace platform {

// Creates a blob holding bytes and returns its id.
ISC_QUAD WriteBlob(const FbClient& client, isc_db_handle* database, isc_tr_handle* transaction,
                   const std::string& bytes);

// The contents of the blob with that id.
std::string ReadBlob(const FbClient& client, isc_db_handle* database, isc_tr_handle* transaction,
                     ISC_QUAD id);

} // namespace platform
