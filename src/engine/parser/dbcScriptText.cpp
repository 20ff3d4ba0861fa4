#include "engine/parser/dbcScriptText.h"

#include "platform/HugePages.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

std::size_t CountLineFeeds(std::string_view Text) noexcept {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr std::uint64_t kLf = kOnes * std::uint64_t('\n');
    const char* p = Text.data();
    const std::size_t n = Text.size();
    std::size_t count = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: each LF adds one to its byte lane, for at
    // most 255 blocks (a lane cannot overflow), then the lanes are summed.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= n) {
        const std::size_t blocks = std::min<std::size_t>((n - i) / 16, 255);
        __m128i lanes = zero;
        for (std::size_t b = 0; b < blocks; ++b, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(v, lf));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        count += std::size_t(_mm_cvtsi128_si64(sums)) +
                 std::size_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        const std::uint64_t x = w ^ kLf; // a zero byte where an LF is
        // The high bit of each byte that is not zero, then one bit per zero
        // byte in the low bit of its byte, summed by the multiplication.
        const std::uint64_t nonZero = ((x & kLow7) + kLow7) | x;
        const std::uint64_t zeros = (~nonZero >> 7) & kOnes;
        count += std::size_t((zeros * kOnes) >> 56);
    }
    for (; i < n; ++i)
        count += p[i] == '\n';
    return count;
}

TScriptText TScriptText::FromLines(const std::vector<std::string>& Lines) {
    TScriptText r;
    std::size_t total = 0;
    for (const auto& s : Lines)
        total += s.size() + 2;
    r.Text.reserve(total);
    for (const auto& s : Lines) {
        r.Text += s;
        r.Text += "\r\n";
    }
    r.LineCount = std::int32_t(Lines.size());
    return r;
}

TScriptText TScriptText::FromRaw(std::string Raw) {
    TScriptText r;
    const char* p = Raw.data();
    const std::size_t n = Raw.size();
    // Count the lines and the line ends that are not CR LF yet.
    std::size_t lines = 0;
    std::size_t bare = 0;
    std::size_t bareLf = 0;
    // A text without CR (the usual script on this system) has a line end at
    // every LF, and every one of them is bare: counted and copied by the
    // library's searches instead of byte by byte.
    const bool lfOnly = std::memchr(p, '\r', n) == nullptr;
    if (lfOnly) {
        lines = bare = bareLf = CountLineFeeds(std::string_view(p, n));
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            const char c = p[i];
            if (c != '\r' && c != '\n') continue;
            ++lines;
            if (c == '\r' && i + 1 < n && p[i + 1] == '\n')
                ++i;
            else {
                ++bare;
                if (c == '\n') ++bareLf;
            }
        }
    }
    const bool open = n > 0 && p[n - 1] != '\r' && p[n - 1] != '\n';
    if (open) ++lines;
    if (bareLf * 2 > lines - (open ? 1 : 0)) r.LineBreak = "\n";
    r.LineCount = std::int32_t(lines);
    if (bare == 0 && !open) {
        r.Text = std::move(Raw);
        return r;
    }
    TScriptJoiner joiner;
    joiner.Reserve(n + bare + (open ? 2 : 0));
    joiner.Add(std::string_view(p, n));
    return joiner.Finish();
}

std::string TScriptText::ReadAll(std::istream& Stream) {
    std::string text;
    std::streambuf* buf = Stream.rdbuf();
    if (buf == nullptr) return text;
    // A seekable stream tells its size, so the text gets its room at once.
    const auto here = buf->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here != std::streampos(-1)) {
        const auto end = buf->pubseekoff(0, std::ios::end, std::ios::in);
        buf->pubseekpos(here, std::ios::in);
        if (end != std::streampos(-1) && end > here) {
            text.reserve(std::size_t(end - here));
            platform::AdviseHugePages(text.data(), text.capacity());
        }
    }
    char chunk[1 << 16];
    for (;;) {
        const std::streamsize got = buf->sgetn(chunk, std::streamsize(sizeof chunk));
        if (got <= 0) break;
        text.append(chunk, std::size_t(got));
    }
    return text;
}

TScriptText TScriptText::FromStream(std::istream& Stream) {
    TScriptJoiner joiner;
    std::streambuf* buf = Stream.rdbuf();
    if (buf == nullptr) return joiner.Finish();
    // A seekable stream tells its size; a sixteenth more leaves room for the
    // CR of LF-only lines of average length.
    const auto here = buf->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here != std::streampos(-1)) {
        const auto end = buf->pubseekoff(0, std::ios::end, std::ios::in);
        buf->pubseekpos(here, std::ios::in);
        if (end != std::streampos(-1) && end > here) {
            const auto size = std::size_t(end - here);
            joiner.Reserve(size + size / 16 + 2);
        }
    }
    char chunk[1 << 16];
    for (;;) {
        const std::streamsize got = buf->sgetn(chunk, std::streamsize(sizeof chunk));
        if (got <= 0) break;
        joiner.Add(std::string_view(chunk, std::size_t(got)));
    }
    return joiner.Finish();
}

void TScriptJoiner::Reserve(std::size_t Bytes) {
    if (Bytes <= FScript.Text.capacity()) return;
    FScript.Text.reserve(Bytes);
    platform::AdviseHugePages(FScript.Text.data(), FScript.Text.capacity());
}

void TScriptJoiner::EndLine(bool BareLf) {
    FScript.Text += "\r\n";
    ++FLines;
    if (BareLf) ++FBareLf;
    FOpen = false;
}

void TScriptJoiner::Add(std::string_view Piece) {
    const char* p = Piece.data();
    const std::size_t n = Piece.size();
    std::size_t i = 0;
    // The LF of a CR LF split between two pieces.
    if (FAfterCr && n > 0 && p[0] == '\n') i = 1;
    if (n > 0) FAfterCr = false;
    std::size_t start = i;
    if (std::memchr(p + i, '\r', n - i) == nullptr) {
        // No CR (the usual script on this system): every LF ends a line.
        while (const void* lf = std::memchr(p + start, '\n', n - start)) {
            const std::size_t at = std::size_t(static_cast<const char*>(lf) - p);
            FScript.Text.append(p + start, at - start);
            EndLine(true);
            start = at + 1;
        }
    } else {
        for (; i < n; ++i) {
            const char c = p[i];
            if (c != '\r' && c != '\n') continue;
            FScript.Text.append(p + start, i - start);
            EndLine(c == '\n');
            if (c == '\r') {
                if (i + 1 == n)
                    FAfterCr = true;
                else if (p[i + 1] == '\n')
                    ++i;
            }
            start = i + 1;
        }
    }
    if (start < n) {
        FScript.Text.append(p + start, n - start);
        FOpen = true;
    }
}

TScriptText TScriptJoiner::Finish() {
    const bool open = FOpen;
    if (open) EndLine(false);
    if (FBareLf * 2 > FLines - (open ? 1 : 0)) FScript.LineBreak = "\n";
    FScript.LineCount = std::int32_t(FLines);
    return std::move(FScript);
}

} // namespace engine
