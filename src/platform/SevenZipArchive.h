#pragma once

// A password-protected 7z archive read through the 7-Zip program (7zz or 7z),
// which is the only thing on this platform that decrypts 7z. The archive
// bytes go to a private temporary folder for the program to read; the
// password reaches the program through its standard input only, never its
// command line or environment. Items keep the archive's order and their
// stored paths. An archive on disk is read where it is; archive bytes held in
// memory go to a private temporary folder first. Extraction decompresses the
// whole archive in one pass of the program and writes the items the caller
// wants to files of that private folder, one at a time, so that no item is
// held in memory unless the caller asks for its bytes.

#include "platform/PrivateTempDir.h"
#include "platform/SevenZipListing.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class ArchiveFailure : int {
    ProgramMissing = 1, // the program cannot be run: "Error loading library %s"
    NotSevenZip = 2,    // it is not 7-Zip: "%s is not a 7z library"
    WrongPassword = 3,
    Damaged = 4,      // damaged, truncated or not a 7z archive
    UnsafePath = 5,   // an item path that is absolute or climbs out with ".."
    System = 6,       // temporary folder, pipes
    TooManyItems = 7, // more items than an archive of ours ever holds
    NotEncrypted = 8, // a file item whose data is not encrypted with the password
};

// The most items an archive may list; a larger one is refused when opened.
inline constexpr std::size_t kMaxArchiveItems = 10000;

class ArchiveError : public std::runtime_error {
public:
    ArchiveError(ArchiveFailure Kind, const std::string& Message)
        : std::runtime_error(Message), kind_(Kind) {}
    ArchiveFailure Kind() const { return kind_; }

private:
    ArchiveFailure kind_;
};

class SevenZipArchive {
public:
    // Total and completed unpacked bytes of the extraction pass.
    using ProgressEvent = std::function<void(std::uint64_t Total, std::uint64_t Completed)>;
    // Which items the extraction pass keeps (all when empty).
    using KeepFilter = std::function<bool(std::size_t Index, const SevenZipItem& Item)>;

    // Program: the 7-Zip program's path.
    explicit SevenZipArchive(std::string Program);
    ~SevenZipArchive();
    SevenZipArchive(const SevenZipArchive&) = delete;
    SevenZipArchive& operator=(const SevenZipArchive&) = delete;

    void SetPassword(std::string Password) { password_ = std::move(Password); }
    void SetProgress(ProgressEvent Progress) { progress_ = std::move(Progress); }

    // Opens archive bytes held in memory and lists its items. Throws
    // ArchiveError (ProgramMissing, NotSevenZip, WrongPassword for encrypted
    // headers, Damaged, TooManyItems past kMaxArchiveItems, System).
    void Open(std::string_view Data);
    // Opens the archive file Path where it is (no copy); the same failures.
    // The file must stay as it is until Close.
    void OpenFile(const std::string& Path);
    // Throws ArchiveError (NotEncrypted) naming the first file item that is
    // not encrypted. Whoever can write an archive without knowing the
    // password can only add such items, so an archive with one is not the
    // maker's. Folders and empty files carry no data (7-Zip never encrypts
    // an empty file) and pass; what an empty item may be is the reader's
    // concern. Unencrypted headers are allowed.
    void RequireEncryptedItems() const;
    // Forgets the items and removes the temporary folder.
    void Close();
    bool IsOpen() const { return static_cast<bool>(dir_); }

    std::size_t Count() const { return items_.size(); }
    const SevenZipItem& Item(std::size_t Index) const { return items_.at(Index); }

    // The one decompression pass: keeps the data of every item Keep accepts
    // (never an unsafe one) in a file of the private folder. Throws
    // ArchiveError (WrongPassword, Damaged, System when a file cannot be
    // written).
    void ExtractAll(const KeepFilter& Keep = {});
    // The same pass, which also gives the SHA-256 (lower-case hex) of every
    // item's data, kept or not, by index (a folder's is that of no data).
    std::vector<std::string> ExtractAllWithDigests(const KeepFilter& Keep = {});
    // The data of item Index (empty for a folder), read from what the pass
    // kept, which is then given up; runs the pass first when the item is
    // not held. Throws ArchiveError: UnsafePath for an item that must not be
    // written, or the failures of the pass.
    void Extract(std::size_t Index, std::string& Out);
    // The file that holds the data of item Index (a file item), kept until
    // Close; runs the pass first when the item is not held. The same
    // failures as Extract.
    std::string ExtractedFile(std::size_t Index);

private:
    [[noreturn]] void Fail(const std::string& Errors) const;
    void List();
    void Hold(std::size_t Index);
    std::string ItemFile(std::size_t Index) const;
    std::string RunChecked(const std::vector<std::string>& Args, bool WantListing,
                           const std::function<void(std::string_view)>& Output);

    std::string program_;
    std::string password_;
    ProgressEvent progress_;
    // Each piece of an item's data as the extraction pass streams it, kept
    // or not (an item without data has no piece).
    std::function<void(std::size_t Index, std::string_view Data)> itemData_;
    std::unique_ptr<PrivateTempDir> dir_;
    std::string archivePath_;
    std::vector<SevenZipItem> items_;
    std::vector<bool> held_;
    bool passDone_ = false;
};

} // namespace platform
