/*
 * Moves whole blobs between a std::string and the database through the client library's segment
 * calls. Both functions open a handle inside a BlobHandle, loop over segments, checking the status
 * of each call, and finish with an explicit Close. If a step throws, the BlobHandle destructor
 * disposes of the handle instead, so a half-written blob is cancelled and not kept.
 */
#include "platform/FbBlob.h"

#include <algorithm>

namespace platform {

namespace {

// An open blob handle; cancelled (a new blob) or closed (a read one) when
// the owner did not close it.
class BlobHandle {
public:
    BlobHandle(const FbClient& client, bool created) : FClient(client), FCreated(created) {}
    ~BlobHandle() {
        if (!FHandle) return;
        FbStatus status;
        if (FCreated) {
            FClient.Api().cancel_blob(status.Vec(), &FHandle);
        } else {
            FClient.Api().close_blob(status.Vec(), &FHandle);
        }
    }
    BlobHandle(const BlobHandle&) = delete;
    BlobHandle& operator=(const BlobHandle&) = delete;

    isc_blob_handle* Ptr() { return &FHandle; }
    void Close() {
        FbStatus status;
        FClient.Api().close_blob(status.Vec(), &FHandle);
        FClient.Check(status.v);
        FHandle = 0;
    }

private:
    const FbClient& FClient;
    bool FCreated;
    isc_blob_handle FHandle = 0;
};

// Must fit the unsigned short length of a segment call, whose maximum is 65535. A value of 70000
// bytes is written as 32768, 32768 and 4464.
constexpr std::size_t SegmentSize = 32768;

} // namespace

ISC_QUAD WriteBlob(const FbClient& client, isc_db_handle* database, isc_tr_handle* transaction,
                   const std::string& bytes) {
    ISC_QUAD id{};
    BlobHandle blob(client, true);
    FbStatus status;
    client.Api().create_blob2(status.Vec(), database, transaction, blob.Ptr(), &id, 0, nullptr);
    client.Check(status.v);
    for (std::size_t offset = 0; offset < bytes.size(); offset += SegmentSize) {
        const std::size_t n = std::min(SegmentSize, bytes.size() - offset);
        client.Api().put_segment(status.Vec(), blob.Ptr(), static_cast<unsigned short>(n),
                                 bytes.data() + offset);
        client.Check(status.v);
    }
    // Closing is what completes the new blob, so it comes before the id is returned, and a failure
    // here throws.
    blob.Close();
    return id;
}

std::string ReadBlob(const FbClient& client, isc_db_handle* database, isc_tr_handle* transaction,
                     ISC_QUAD id) {
    BlobHandle blob(client, false);
    FbStatus status;
    client.Api().open_blob2(status.Vec(), database, transaction, blob.Ptr(), &id, 0, nullptr);
    client.Check(status.v);
    std::string bytes;
    char segment[SegmentSize];
    for (;;) {
        unsigned short length = 0;
        const ISC_STATUS rc =
            client.Api().get_segment(status.Vec(), blob.Ptr(), &length,
                                     static_cast<unsigned short>(sizeof segment), segment);
        if (rc == isc_segstr_eof) break;
        // isc_segment is no error: the segment was longer than the buffer, and the next call
        // delivers its remainder.
        if (rc != 0 && rc != isc_segment) client.Check(status.v);
        bytes.append(segment, length);
    }
    blob.Close();
    return bytes;
}

} // namespace platform
