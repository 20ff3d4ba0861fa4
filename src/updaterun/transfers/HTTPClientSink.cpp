/*
 * Receives one HTTP reply from curl and writes its body into the package file. ReadHeader collects
 * the status line and the headers of interest; the first body bytes make WriteBody call
 * CheckReply, which fixes where the body goes, and later ones are written straight on.
 * TransferInfo runs in between and can end the transfer. The callbacks can only tell curl to stop,
 * so the reason is left in Verdict, WriteErrno, Cancelled or TimedOut for whoever started the
 * transfer.
 */
#include "updaterun/transfers/HTTPClientSink.h"

#include "platform/Termination.h"
#include "updaterun/transfers/HTTPClientOrigin.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <string_view>

#include <unistd.h>

namespace updaterun {

bool TTransferSink::CheckReply() {
    // Set before the outcome is known, so the check runs once per try; the worker runs it itself
    // when no body came.
    Checked = true;
    long status = 0;
    curl_easy_getinfo(Handle, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    curl_easy_getinfo(Handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    const TRangeDecision decision =
        DecideRangeReply(status, ContentRange, length, Offset, KnownTotal, MaxBytes);
    Verdict = decision.Verdict;
    Expected = decision.Expected;
    // An error page is not a package, nor a body past the bound: stop before
    // reading it.
    if (decision.Verdict != TRangeVerdict::Accept) return false;
    if (decision.StartOver) {
        if (::ftruncate(Fd, 0) != 0) {
            WriteErrno = errno;
            return false;
        }
        Offset = 0;
        Restarted = true;
    }
    Whole = status != 206;
    return true;
}

void TTransferSink::Attach() {
    curl_easy_setopt(Handle, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(Handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(Handle, CURLOPT_HEADERFUNCTION, ReadHeader);
    curl_easy_setopt(Handle, CURLOPT_HEADERDATA, this);
    // curl leaves progress calls off by default; without this line TransferInfo never runs, and
    // neither Cancel nor MaxSeconds takes effect.
    curl_easy_setopt(Handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(Handle, CURLOPT_XFERINFOFUNCTION, TransferInfo);
    curl_easy_setopt(Handle, CURLOPT_XFERINFODATA, this);
}

size_t TTransferSink::WriteBody(char* Data, size_t Size, size_t Count, void* User) {
    auto* sink = static_cast<TTransferSink*>(User);
    const size_t bytes = Size * Count;
    if (!sink->Checked && !sink->CheckReply()) return CURL_WRITEFUNC_ERROR;
    // A body may come without a length, so the bound is checked for each block before it is
    // written; a file of exactly MaxBytes is accepted.
    if (sink->MaxBytes != 0 && sink->Offset + sink->Written + bytes > sink->MaxBytes) {
        sink->Verdict = TRangeVerdict::TooLarge;
        return CURL_WRITEFUNC_ERROR;
    }
    for (size_t done = 0; done < bytes;) {
        // pwrite may take only part of a block. Written advances with it, so the rest follows on
        // and the count stays right even when a later write fails.
        const ssize_t w = ::pwrite(sink->Fd, Data + done, bytes - done,
                                   static_cast<off_t>(sink->Offset + sink->Written));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // A return of 0 sets no errno, so it is reported as a full disk.
            sink->WriteErrno = w < 0 ? errno : ENOSPC;
            return CURL_WRITEFUNC_ERROR;
        }
        done += static_cast<size_t>(w);
        sink->Written += static_cast<std::uint64_t>(w);
    }
    return bytes;
}

size_t TTransferSink::ReadHeader(char* Data, size_t Size, size_t Count, void* User) {
    auto* sink = static_cast<TTransferSink*>(User);
    const size_t bytes = Size * Count;
    std::string_view line(Data, bytes);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        // A redirect or an interim reply sends headers of its own; the fields are cleared so that
        // they describe the last reply alone.
        sink->StatusLine.assign(line);
        sink->ContentRange.clear();
        sink->ETag.clear();
        sink->LastModified.clear();
        return bytes;
    }
    // "Name: value" for a name written in any case: the value, blanks cut.
    const auto value = [line](std::string_view Name) -> std::optional<std::string_view> {
        if (line.size() <= Name.size() || line[Name.size()] != ':' ||
            !std::equal(Name.begin(), Name.end(), line.begin(), [](char a, char b) {
                // Only the received name is lowered, so Name must be given in lower case.
                return a == std::tolower(static_cast<unsigned char>(b));
            }))
            return std::nullopt;
        std::string_view rest = line.substr(Name.size() + 1);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
            rest.remove_prefix(1);
        return rest;
    };
    if (const auto range = value("content-range")) sink->ContentRange.assign(*range);
    if (const auto etag = value("etag")) sink->ETag.assign(etag->substr(0, kMaxValidatorBytes));
    if (const auto modified = value("last-modified"))
        sink->LastModified.assign(modified->substr(0, kMaxValidatorBytes));
    return bytes;
}

int TTransferSink::TransferInfo(void* User, curl_off_t Total, curl_off_t Now, curl_off_t,
                                curl_off_t) {
    auto* sink = static_cast<TTransferSink*>(User);
    if (sink->Abort->load() || platform::TerminationRequested()) {
        // A nonzero return makes curl give up with one code for cancel and time bound alike; the
        // flag tells them apart.
        sink->Cancelled = true;
        return 1;
    }
    if (sink->MaxSeconds > 0 &&
        ElapsedSeconds(sink->Start) >= static_cast<double>(sink->MaxSeconds)) {
        sink->TimedOut = true;
        return 1;
    }
    // Positions in the file: the bytes before this try's body count.
    const auto offset = static_cast<std::int64_t>(sink->Offset);
    // With 600 bytes kept, a body of 400 and 100 of them received, total is 1000 and position 700.
    const std::int64_t total = Total > 0 ? offset + Total : 0;
    const std::int64_t position = offset + Now;
    if (sink->Progress.Due(total, position, std::chrono::steady_clock::now()))
        sink->Report(total, position);
    return 0;
}

} // namespace updaterun
