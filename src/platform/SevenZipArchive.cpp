/*
 * Reads 7z archives by running an external 7-Zip program, once to list the items and again to
 * write their contents to its standard output. Open or OpenFile must come first: they create a
 * private temporary folder and fill items_ through List. ExtractAll then cuts the one output
 * stream into items by the listed sizes and writes each kept item to its own file in that folder.
 * Extract and ExtractedFile go through Hold, which starts a pass when the wanted file is not
 * there. held_ tells which items are at hand, and passDone_ whether a pass has succeeded since
 * opening. Failures are mostly thrown as ArchiveError with a kind that callers can tell apart.
 */
#include "platform/SevenZipArchive.h"

#include "platform/ChildProcess.h"
#include "platform/FileDescriptor.h"
#include "platform/Signature.h"
#include "support/StringFuncs.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace platform {
namespace {

// The program's messages in UTF-8 whatever the user's locale is.
const std::vector<std::string> kChildEnv = {"LC_ALL=C.UTF-8"};

// Progress is reported about every 1/256 of the work and at the end.
constexpr std::uint64_t kProgressSteps = 256;

// The program's error lines, one line of text, with the temporary folder's
// path left out.
std::string Reason(const std::string& Errors, const std::string& ArchivePath) {
    std::string out;
    std::size_t start = 0;
    while (start < Errors.size()) {
        std::size_t end = Errors.find('\n', start);
        if (end == std::string::npos) end = Errors.size();
        std::string line = Errors.substr(start, end - start);
        start = end + 1;
        for (std::size_t at; (at = line.find(ArchivePath)) != std::string::npos;)
            line.replace(at, ArchivePath.size(), "archive");
        line = support::Trimmed(line);
        if (line.empty()) continue;
        // Once the path is replaced, lines that merely name the archive or head the error list
        // come down to these fixed forms. They say nothing about the cause.
        if (line == "archive" || line == "ERROR: archive" || line == "ERRORS:" ||
            line == "ERROR: archive : archive")
            continue;
        if (!out.empty()) out += "; ";
        out += line;
    }
    if (out.size() > 300) out = out.substr(0, 300) + "...";
    return out;
}

} // namespace

SevenZipArchive::SevenZipArchive(std::string Program) : program_(std::move(Program)) {}

SevenZipArchive::~SevenZipArchive() = default;

// Turns the error output of a failed run into an exception and does not return. The password
// message is looked for first, since everything else is reported as Damaged.
void SevenZipArchive::Fail(const std::string& Errors) const {
    if (Errors.find("Wrong password") != std::string::npos)
        throw ArchiveError(ArchiveFailure::WrongPassword,
                           "Wrong password for the archive, or its encrypted data is damaged");
    const std::string reason = Reason(Errors, archivePath_);
    throw ArchiveError(ArchiveFailure::Damaged,
                       "Damaged or truncated archive" + (reason.empty() ? "" : ": " + reason));
}

std::string SevenZipArchive::RunChecked(const std::vector<std::string>& Args, bool WantListing,
                                        const std::function<void(std::string_view)>& Output) {
    // The password is handed over as one line ended by "\n", and a line break inside it would cut
    // it short. It is not among the arguments, where other users could see it in the process list.
    if (password_.find_first_of("\r\n") != std::string::npos)
        throw ArchiveError(ArchiveFailure::WrongPassword,
                           "The archive password cannot contain a line break");
    std::string listing;
    ChildProcess child;
    ChildProcess::Result result;
    try {
        // A listing is collected whole in memory, while item contents go to Output chunk by chunk
        // and are not gathered here.
        result = child.Run(program_, Args, kChildEnv, password_ + "\n",
                           WantListing ? [&](std::string_view chunk) { listing.append(chunk); }
                                       : Output);
    } catch (const ArchiveError&) {
        // Output may itself throw an ArchiveError, for example when a file cannot be written. It
        // must pass unchanged and not be turned into a System failure by the next handler.
        throw;
    } catch (const std::exception& e) {
        throw ArchiveError(ArchiveFailure::System, e.what());
    }
    char text[1024];
    if (result.StartError != 0) {
        std::snprintf(text, sizeof text, "Error loading library %s", program_.c_str());
        throw ArchiveError(ArchiveFailure::ProgramMissing, text);
    }
    // Tested before the exit code, so that some other program under this name is reported as such
    // and not as a damaged archive. An extraction has no such test, as its output is the items'
    // contents.
    if (WantListing) {
        // Every run of 7-Zip starts its output with its banner, whether the
        // archive opens or not.
        const auto first = listing.find_first_not_of(" \r\n");
        if (first == std::string::npos || listing.compare(first, 5, "7-Zip") != 0) {
            std::snprintf(text, sizeof text, "%s is not a 7z library", program_.c_str());
            throw ArchiveError(ArchiveFailure::NotSevenZip, text);
        }
    }
    if (result.ExitCode != 0) Fail(result.Error);
    return listing;
}

void SevenZipArchive::Open(std::string_view Data) {
    // Drops the archive opened before, with its folder and extracted files, so one object serves
    // one archive at a time.
    Close();
    try {
        dir_ = std::make_unique<PrivateTempDir>("renoval-7z");
        archivePath_ = dir_->WriteFile("package.7z", Data);
    } catch (const std::exception& e) {
        Close();
        throw ArchiveError(ArchiveFailure::System, e.what());
    }
    List();
}

// Unlike Open, makes no copy: each later pass reads the archive at Path again, so the file must
// stay in place and unchanged until Close.
void SevenZipArchive::OpenFile(const std::string& Path) {
    Close();
    try {
        // The folder receives the extracted items only.
        dir_ = std::make_unique<PrivateTempDir>("renoval-7z");
    } catch (const std::exception& e) {
        Close();
        throw ArchiveError(ArchiveFailure::System, e.what());
    }
    archivePath_ = Path;
    List();
}

void SevenZipArchive::List() {
    try {
        // The "--" ends the switches, so an archive path that starts with "-" is still taken as a
        // path. The UTF-8 switch fixes the encoding of the item names that are parsed next.
        const std::string text =
            RunChecked({program_, "l", "-slt", "-t7z", "-sccUTF-8", "--", archivePath_}, true, {});
        SevenZipListing listing = ParseSevenZipListing(text);
        if (listing.Type != "7z")
            throw ArchiveError(ArchiveFailure::Damaged, "Damaged or truncated archive: not 7z");
        if (listing.Items.size() > kMaxArchiveItems)
            throw ArchiveError(ArchiveFailure::TooManyItems,
                               "The archive has " + std::to_string(listing.Items.size()) +
                                   " items; an archive may have " +
                                   std::to_string(kMaxArchiveItems) + " at most");
        // Reached only when every check has passed. On a failure both handlers call Close, which
        // leaves the object as if nothing had been opened.
        items_ = std::move(listing.Items);
    } catch (const ListingError& e) {
        Close();
        throw ArchiveError(ArchiveFailure::Damaged,
                           std::string("Damaged or truncated archive: ") + e.what());
    } catch (...) {
        Close();
        throw;
    }
    // Folders have no file to extract, so they count as held from the start and never cause a pass
    // of their own after the first one.
    held_.assign(items_.size(), false);
    for (std::size_t i = 0; i < items_.size(); ++i)
        held_[i] = items_[i].IsFolder;
}

// Judges by the listing alone, so it can run before anything is extracted. It throws at the first
// item that breaks the rule.
void SevenZipArchive::RequireEncryptedItems() const {
    for (const SevenZipItem& item : items_) {
        // 7-Zip never encrypts an empty file: it carries no data to protect.
        if (item.IsFolder || item.Encrypted || item.Size == 0) continue;
        throw ArchiveError(ArchiveFailure::NotEncrypted,
                           "The archive item \"" + item.Path +
                               "\" is not encrypted with the password; an archive with "
                               "unencrypted items is refused");
    }
}

// Can be called at any time, also with nothing open. ExtractAll tells by the empty dir_ that there
// is no archive.
void SevenZipArchive::Close() {
    items_.clear();
    passDone_ = false;
    held_.clear();
    archivePath_.clear();
    dir_.reset();
}

// Gives one digest per item, in archive order. Items that Keep leaves out are hashed too, because
// itemData_ sees all bytes of the pass, whether or not they go to a file. A folder or empty item
// gets a digest to which no data was added.
std::vector<std::string> SevenZipArchive::ExtractAllWithDigests(const KeepFilter& Keep) {
    std::vector<Sha256Stream> streams(items_.size());
    itemData_ = [&streams](std::size_t Index, std::string_view Data) {
        streams.at(Index).Update(Data);
    };
    // The streams end with this call: the pass must not feed them later.
    struct Detach {
        SevenZipArchive& Archive;
        // Done in a destructor so that it also happens when ExtractAll throws.
        ~Detach() { Archive.itemData_ = {}; }
    } detach{*this};
    ExtractAll(Keep);
    std::vector<std::string> digests;
    digests.reserve(streams.size());
    for (Sha256Stream& stream : streams)
        digests.push_back(stream.Hex());
    return digests;
}

// The name comes from the index and not from the item's path, so nothing in the archive decides
// where a file is written, and equal paths do not collide.
std::string SevenZipArchive::ItemFile(std::size_t Index) const {
    return dir_->Path() + "/item-" + std::to_string(Index);
}

void SevenZipArchive::ExtractAll(const KeepFilter& Keep) {
    if (!dir_) throw ArchiveError(ArchiveFailure::System, "The archive is not open");
    // With -so the program writes the contents of the items one after the
    // other in archive order; the listed sizes cut them apart, and each kept
    // item goes to a file of its own as it arrives.
    std::uint64_t total = 0;
    std::vector<bool> keep(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const SevenZipItem& item = items_[i];
        if (item.IsFolder) continue;
        // Counts items that are not kept as well, since the program writes them out all the same
        // and completed is compared with this sum at the end.
        total += item.Size;
        keep[i] = !item.UnsafePath && (!Keep || Keep(i, item));
        // The file is about to be emptied and written again, so the item does not count as held
        // until the whole pass has succeeded.
        if (keep[i]) held_[i] = false;
    }
    if (progress_) progress_(total, 0);

    std::uint64_t completed = 0, reported = 0;
    std::size_t index = 0;
    std::uint64_t leftInItem = 0;
    bool overflow = false;
    int fd = -1;
    auto closeItem = [&] {
        if (fd >= 0 && ::close(fd) != 0)
            throw ArchiveError(ArchiveFailure::System, "cannot write an extracted item: " +
                                                           std::string(std::strerror(errno)));
        fd = -1;
    };
    // Opens the file of the item at index, empty, when the item is kept.
    auto openItem = [&] {
        if (index >= items_.size() || !keep[index]) return;
        const std::string file = ItemFile(index);
        // O_TRUNC clears what an earlier pass left, and O_NOFOLLOW refuses a symbolic link in the
        // file's place.
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            throw ArchiveError(ArchiveFailure::System,
                               "cannot create " + file + ": " + std::strerror(errno));
    };
    // Moves index to the next item that has bytes and opens its file. Folders and empty items must
    // be passed over here: with leftInItem at 0 the output loop would take 0 bytes per round and
    // never end.
    auto advance = [&] {
        while (index < items_.size() && (items_[index].IsFolder || items_[index].Size == 0)) {
            // An empty item is an empty file.
            if (!items_[index].IsFolder) {
                openItem();
                closeItem();
            }
            ++index;
        }
        if (index < items_.size()) {
            leftInItem = items_[index].Size;
            openItem();
        }
    };
    // Chunks do not respect item borders. With items of 5 and 3 bytes and one chunk of 8, the
    // first round takes min(5, 8) = 5 bytes and advances, and the second takes the last 3.
    auto output = [&](std::string_view chunk) {
        while (!chunk.empty()) {
            if (index >= items_.size()) {
                // More bytes arrived than the list promises. They are dropped, and the pass fails
                // after the program has ended.
                overflow = true;
                return;
            }
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(leftInItem, chunk.size()));
            if (fd >= 0 && !WriteAll(fd, chunk.substr(0, n)))
                throw ArchiveError(ArchiveFailure::System, "cannot write the extracted item \"" +
                                                               items_[index].Path +
                                                               "\": " + std::strerror(errno));
            // Called whether or not the item has a file, which is what lets the digests cover
            // every item.
            if (itemData_) itemData_(index, chunk.substr(0, n));
            chunk.remove_prefix(n);
            leftInItem -= n;
            completed += n;
            if (leftInItem == 0) {
                closeItem();
                ++index;
                advance();
            }
        }
        // For a total of 1000000 bytes the step is 3906 + 1 = 3907. The added 1 keeps the step
        // above zero when the total is under 256.
        if (progress_ && completed - reported >= total / kProgressSteps + 1) {
            reported = completed;
            progress_(total, completed);
        }
    };
    try {
        advance();
        // One decoding thread: several hold a buffer of tens of megabytes
        // each, and the items are written as they come anyway.
        RunChecked({program_, "e", "-so", "-t7z", "-bd", "-mmt=1", "-sccUTF-8", "--", archivePath_},
                   false, output);
        closeItem();
        // Checked after RunChecked, so a wrong password or an error the program reports itself
        // comes first. This catches a program that ends well but gives too few or too many bytes.
        if (overflow || completed != total)
            throw ArchiveError(ArchiveFailure::Damaged,
                               "Damaged archive: its contents do not match its item list");
    } catch (...) {
        if (fd >= 0) ::close(fd);
        // Removes the files of this pass, finished or not. Their held_ flags were cleared above,
        // so a later call extracts them again.
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (keep[i]) ::unlink(ItemFile(i).c_str());
        throw;
    }
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (keep[i]) held_[i] = true;
    // Set after a filtered pass too; from then on Hold fetches a missing item alone.
    passDone_ = true;
    // Gives the final report, unless the last chunk has already reported the full count.
    if (progress_ && reported != completed) progress_(total, completed);
}

// Makes sure that the item's file is in the folder. An index out of range throws
// std::out_of_range. An unsafe path is an error here, while ExtractAll just leaves such an item
// out.
void SevenZipArchive::Hold(std::size_t Index) {
    const SevenZipItem& item = items_.at(Index);
    if (item.UnsafePath)
        throw ArchiveError(ArchiveFailure::UnsafePath,
                           "Unsafe item path in the archive: \"" + item.Path + "\"");
    // The first extraction runs the one pass for every item; an item given
    // out before or left out by the caller's filter costs a pass of its own.
    if (!passDone_)
        ExtractAll();
    else if (!held_[Index])
        ExtractAll([Index](std::size_t i, const SevenZipItem&) { return i == Index; });
}

// Moves the item into memory and deletes its file, so asking for the same item again costs another
// pass through the archive. A folder gives an empty string.
void SevenZipArchive::Extract(std::size_t Index, std::string& Out) {
    Hold(Index);
    Out.clear();
    if (items_[Index].IsFolder) return;
    const std::string file = ItemFile(Index);
    std::ifstream in(file, std::ios::binary);
    Out.resize(static_cast<std::size_t>(items_[Index].Size));
    // The file must hold at least the listed number of bytes; a short read fails, and Out is left
    // empty.
    if (!in || !in.read(Out.data(), static_cast<std::streamsize>(Out.size()))) {
        Out.clear();
        throw ArchiveError(ArchiveFailure::System,
                           "cannot read the extracted item \"" + items_[Index].Path + "\"");
    }
    in.close();
    ::unlink(file.c_str());
    held_[Index] = false;
}

// Leaves the file in place and still held, so repeated calls are cheap. The path serves until
// Extract takes the same item or the archive is closed or replaced by another.
std::string SevenZipArchive::ExtractedFile(std::size_t Index) {
    Hold(Index);
    if (items_[Index].IsFolder)
        throw ArchiveError(ArchiveFailure::System,
                           "The archive item \"" + items_[Index].Path + "\" is a folder");
    return ItemFile(Index);
}

} // namespace platform
