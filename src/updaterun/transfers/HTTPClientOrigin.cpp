/*
 * Ties a partial file to the reply it came from by keeping two validators and a size in an
 * extended attribute, split by newlines. LoadOrigin reads them back before a resume and IfRange
 * turns them into a request header. MergeOrigin decides what a new reply changes before SaveOrigin
 * stores it.
 */
#include "updaterun/transfers/HTTPClientOrigin.h"

#include <charconv>
#include <string_view>

#include <sys/xattr.h>

namespace updaterun {

namespace {

constexpr char kOriginAttribute[] = "user.renoval.origin";

} // namespace

std::string TOrigin::IfRange() const {
    if (!ETag.empty() && !ETag.starts_with("W/")) return "If-Range: " + ETag;
    if (!LastModified.empty()) return "If-Range: " + LastModified;
    return {};
}

TOrigin LoadOrigin(int Fd) {
    // Two validators of at most 256 bytes, two newlines and a size of up to 20 digits take 534
    // bytes, so 768 hold them.
    char buffer[3 * kMaxValidatorBytes];
    const ssize_t got = ::fgetxattr(Fd, kOriginAttribute, buffer, sizeof buffer);
    TOrigin origin;
    if (got <= 0) return origin;
    const std::string_view text(buffer, static_cast<std::size_t>(got));
    const std::size_t first = text.find('\n');
    const std::size_t second = first == std::string_view::npos ? first : text.find('\n', first + 1);
    if (second == std::string_view::npos) return origin;
    origin.ETag = text.substr(0, first);
    origin.LastModified = text.substr(first + 1, second - first - 1);
    const std::string_view total = text.substr(second + 1);
    // Text that is no number leaves Total at 0, which means unknown.
    std::from_chars(total.data(), total.data() + total.size(), origin.Total);
    return origin;
}

void SaveOrigin(int Fd, const TOrigin& Origin) {
    const std::string text =
        Origin.ETag + "\n" + Origin.LastModified + "\n" + std::to_string(Origin.Total);
    ::fsetxattr(Fd, kOriginAttribute, text.data(), text.size(), 0);
}

TOrigin MergeOrigin(const TOrigin& Known, const TOrigin& Reply, bool Whole) {
    if (Whole) return Reply;
    TOrigin origin = Known;
    if (origin.Total == 0) origin.Total = Reply.Total;
    // Validators are taken as a pair, so the ETag of one reply never joins the date of another.
    if (origin.ETag.empty() && origin.LastModified.empty()) {
        origin.ETag = Reply.ETag;
        origin.LastModified = Reply.LastModified;
    }
    return origin;
}

} // namespace updaterun
