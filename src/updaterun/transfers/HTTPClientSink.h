#pragma once

// One try of a download as curl's callbacks see it: the reply's headers are
// read, the reply is checked against the range asked for before its first
// byte is kept, the body is written into the package file, and the transfer
// is aborted (cancel, termination, time bound) or its progress reported.

#include "updaterun/transfers/HTTPClientProgress.h"
#include "updaterun/transfers/RangeReply.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace updaterun {

struct TTransferSink {
    CURL* Handle = nullptr;
    int Fd = -1;
    std::atomic<bool>* Abort = nullptr;
    std::function<void(std::int64_t Total, std::int64_t Position)> Report;
    std::string StatusLine;
    std::string ContentRange;
    bool Checked = false;
    // Whether the reply may fill the file; TooLarge also when its body
    // grows past MaxBytes.
    TRangeVerdict Verdict = TRangeVerdict::Accept;
    bool Whole = false; // an accepted reply with the whole body
    // The validators of this reply, and the whole body's size as the
    // transfer's first reply gave it (0: unknown).
    std::string ETag;
    std::string LastModified;
    std::uint64_t KnownTotal = 0;
    bool Restarted = false;
    int WriteErrno = 0;
    bool Cancelled = false;
    // Where in the file this try's body starts, and the bytes written since.
    std::uint64_t Offset = 0;
    std::uint64_t Written = 0;
    // The size of the whole body when the reply tells it (0: unknown).
    std::uint64_t Expected = 0;
    // The most bytes the file may have (0: no bound).
    std::uint64_t MaxBytes = 0;
    // The longest the transfer may take from Start (0: no bound), and
    // whether it took longer.
    long MaxSeconds = 0;
    std::chrono::steady_clock::time_point Start;
    bool TimedOut = false;
    TProgressThrottle Progress;

    // Whether the reply may fill the file: a success, and for a partial
    // reply exactly the rest of the body from where the file ends. A whole
    // body (200) for a Range request starts the file over.
    bool CheckReply();

    // Makes Handle call this sink's callbacks.
    void Attach();

    // curl's callbacks; User is the sink.
    static size_t WriteBody(char* Data, size_t Size, size_t Count, void* User);
    // Keeps the last status line of the reply ("HTTP/1.1 404 Not Found"),
    // its Content-Range and its validators.
    static size_t ReadHeader(char* Data, size_t Size, size_t Count, void* User);
    // Called by curl often while bytes arrive and about once a second while
    // none do: the place to abort, and to report progress now and then.
    static int TransferInfo(void* User, curl_off_t Total, curl_off_t Now, curl_off_t, curl_off_t);
};

} // namespace updaterun
