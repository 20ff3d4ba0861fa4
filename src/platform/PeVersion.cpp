#include "platform/PeVersion.h"

#include <array>
#include <fstream>
#include <vector>

namespace platform {
namespace {

constexpr std::uint16_t kPe32Magic = 0x10b;
constexpr std::uint16_t kPe32PlusMagic = 0x20b;
constexpr std::uint32_t kResourceDirIndex = 2;
constexpr std::uint32_t kRtVersion = 16;
constexpr std::uint32_t kSubdirFlag = 0x80000000u;
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BDu;
constexpr std::size_t kFixedInfoSize = 52;
// Limits on the entries looked at per resource directory level, against damaged files.
constexpr std::size_t kMaxTypes = 4096;
constexpr std::size_t kMaxEntriesTried = 64;

std::uint16_t Le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Bounds-checked reads from the file: a read that would pass the end fails.
class FileReader {
public:
    explicit FileReader(const std::string& FileName) : In(FileName, std::ios::binary) {
        if (!In) return;
        In.seekg(0, std::ios::end);
        const auto End = In.tellg();
        if (End < 0) return;
        Size = static_cast<std::uint64_t>(End);
        Ok = true;
    }

    bool IsOpen() const { return Ok; }

    bool Read(std::uint64_t Offset, void* Dest, std::size_t Count) {
        if (!Ok || Offset > Size || Count > Size - Offset) return false;
        In.clear();
        In.seekg(static_cast<std::streamoff>(Offset));
        In.read(static_cast<char*>(Dest), static_cast<std::streamsize>(Count));
        return static_cast<std::size_t>(In.gcount()) == Count;
    }

    std::optional<std::uint16_t> U16(std::uint64_t Offset) {
        unsigned char B[2];
        if (!Read(Offset, B, sizeof B)) return std::nullopt;
        return Le16(B);
    }

    std::optional<std::uint32_t> U32(std::uint64_t Offset) {
        unsigned char B[4];
        if (!Read(Offset, B, sizeof B)) return std::nullopt;
        return Le32(B);
    }

private:
    std::ifstream In;
    std::uint64_t Size = 0;
    bool Ok = false;
};

struct Section {
    std::uint32_t VirtualAddress;
    std::uint32_t VirtualSize;
    std::uint32_t RawSize;
    std::uint32_t RawOffset;
};

// Maps a relative virtual address with Count bytes behind it to a file offset; the whole
// range must lie in the raw data of one section.
std::optional<std::uint64_t> RvaToOffset(const std::vector<Section>& Sections, std::uint64_t Rva,
                                         std::uint32_t Count) {
    for (const Section& S : Sections) {
        if (Rva < S.VirtualAddress) continue;
        const std::uint64_t Delta = Rva - S.VirtualAddress;
        if (Delta + Count > S.RawSize) continue;
        return std::uint64_t{S.RawOffset} + Delta;
    }
    return std::nullopt;
}

struct Layout {
    std::vector<Section> Sections;
    std::uint32_t ResourceRva = 0;
    std::uint32_t ResourceSize = 0;
};

// Headers: "MZ" ... e_lfanew at 0x3C -> "PE\0\0", COFF header (20 bytes: section count at 2,
// optional header size at 16), optional header (magic 0x10b or 0x20b, directory count and
// data directories of 8 bytes), section table (40 bytes per section).
std::optional<Layout> ReadLayout(FileReader& F) {
    const auto Mz = F.U16(0);
    const auto PeOffset = F.U32(0x3C);
    if (!Mz || *Mz != 0x5A4D || !PeOffset) return std::nullopt;
    const auto PeSig = F.U32(*PeOffset);
    if (!PeSig || *PeSig != 0x00004550) return std::nullopt;

    const std::uint64_t Coff = std::uint64_t{*PeOffset} + 4;
    const auto SectionCount = F.U16(Coff + 2);
    const auto OptSize = F.U16(Coff + 16);
    if (!SectionCount || !OptSize) return std::nullopt;

    const std::uint64_t Opt = Coff + 20;
    const auto Magic = F.U16(Opt);
    if (!Magic) return std::nullopt;
    std::uint64_t CountField = 0;
    if (*Magic == kPe32Magic)
        CountField = 92;
    else if (*Magic == kPe32PlusMagic)
        CountField = 108;
    else
        return std::nullopt;
    const std::uint64_t DirsStart = CountField + 4;
    const std::uint64_t DirEnd = DirsStart + (kResourceDirIndex + 1) * 8;
    const auto DirCount = F.U32(Opt + CountField);
    if (!DirCount || *DirCount <= kResourceDirIndex || *OptSize < DirEnd) return std::nullopt;

    Layout L;
    const auto Rva = F.U32(Opt + DirsStart + kResourceDirIndex * 8);
    const auto Size = F.U32(Opt + DirsStart + kResourceDirIndex * 8 + 4);
    if (!Rva || !Size || *Rva == 0 || *Size == 0) return std::nullopt;
    L.ResourceRva = *Rva;
    L.ResourceSize = *Size;

    const std::uint64_t Table = Opt + *OptSize;
    for (std::uint16_t I = 0; I < *SectionCount; ++I) {
        std::array<unsigned char, 40> H;
        if (!F.Read(Table + std::uint64_t{I} * 40, H.data(), H.size())) return std::nullopt;
        L.Sections.push_back({Le32(&H[12]), Le32(&H[8]), Le32(&H[16]), Le32(&H[20])});
    }
    return L;
}

// VS_VERSIONINFO: wLength, wValueLength, wType, L"VS_VERSION_INFO\0", padding to 4 bytes,
// VS_FIXEDFILEINFO (signature 0xFEEF04BD, struct version, file version MS, file version LS, ...).
std::optional<PeFileVersion> ParseVersionInfo(const std::vector<unsigned char>& B) {
    static constexpr char Key[] = "VS_VERSION_INFO";
    constexpr std::size_t KeyChars = sizeof Key; // with the terminating zero
    constexpr std::size_t ValueStart = (6 + KeyChars * 2 + 3) & ~std::size_t{3};
    if (B.size() < ValueStart + kFixedInfoSize) return std::nullopt;
    const std::size_t Length = Le16(&B[0]);
    if (Length < ValueStart + kFixedInfoSize || Length > B.size()) return std::nullopt;
    if (Le16(&B[2]) < kFixedInfoSize) return std::nullopt;
    for (std::size_t I = 0; I < KeyChars; ++I)
        if (Le16(&B[6 + I * 2]) != static_cast<unsigned char>(Key[I])) return std::nullopt;
    const unsigned char* Fixed = &B[ValueStart];
    if (Le32(Fixed) != kFixedInfoSignature) return std::nullopt;
    const std::uint32_t Ms = Le32(Fixed + 8);
    const std::uint32_t Ls = Le32(Fixed + 12);
    return PeFileVersion{static_cast<std::uint16_t>(Ms >> 16), static_cast<std::uint16_t>(Ms),
                         static_cast<std::uint16_t>(Ls >> 16), static_cast<std::uint16_t>(Ls)};
}

class ResourceWalker {
public:
    ResourceWalker(FileReader& F, const Layout& L) : F(F), L(L) {}

    // Resource tree: type -> name -> language -> data entry. The first RT_VERSION type entry
    // is used; below it the first entries that lead to a readable version block win.
    std::optional<PeFileVersion> Find() {
        for (const auto& [Id, Names] : Entries(0, kMaxTypes)) {
            if (Id != kRtVersion) continue;
            if (!(Names & kSubdirFlag)) return std::nullopt;
            for (const auto& [NameId, Langs] : Entries(Names & ~kSubdirFlag, kMaxEntriesTried)) {
                if (!(Langs & kSubdirFlag)) continue;
                for (const auto& [LangId, Leaf] : Entries(Langs & ~kSubdirFlag, kMaxEntriesTried))
                    if (!(Leaf & kSubdirFlag))
                        if (auto V = ReadLeaf(Leaf)) return V;
            }
            return std::nullopt;
        }
        return std::nullopt;
    }

private:
    FileReader& F;
    const Layout& L;

    // Directory (16 bytes, named and id entry counts at 12 and 14) followed by 8-byte
    // entries (name or id, offset of a subdirectory with the high bit set or of a data entry).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Entries(std::uint32_t DirOffset,
                                                                 std::size_t Max) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> Out;
        unsigned char H[16];
        if (!ReadResource(DirOffset, H, sizeof H)) return Out;
        const std::size_t Count = std::size_t{Le16(&H[12])} + Le16(&H[14]);
        for (std::size_t I = 0; I < Count && I < Max; ++I) {
            unsigned char E[8];
            if (!ReadResource(DirOffset + 16 + static_cast<std::uint64_t>(I) * 8, E, sizeof E))
                break;
            Out.emplace_back(Le32(E), Le32(E + 4));
        }
        return Out;
    }

    // Data entry: RVA of the data, its size, code page, reserved.
    std::optional<PeFileVersion> ReadLeaf(std::uint32_t EntryOffset) {
        unsigned char E[16];
        if (!ReadResource(EntryOffset, E, sizeof E)) return std::nullopt;
        const std::uint32_t DataRva = Le32(E);
        const std::uint32_t DataSize = Le32(E + 4);
        if (DataSize < kFixedInfoSize || DataSize > 0xFFFF) return std::nullopt;
        const auto Offset = RvaToOffset(L.Sections, DataRva, DataSize);
        if (!Offset) return std::nullopt;
        std::vector<unsigned char> Block(DataSize);
        if (!F.Read(*Offset, Block.data(), Block.size())) return std::nullopt;
        return ParseVersionInfo(Block);
    }

    // Reads within the resource directory; offsets are relative to its start.
    bool ReadResource(std::uint64_t Offset, void* Dest, std::uint32_t Count) {
        if (Offset > L.ResourceSize || Count > L.ResourceSize - Offset) return false;
        const auto FileOffset = RvaToOffset(L.Sections, L.ResourceRva + Offset, Count);
        return FileOffset && F.Read(*FileOffset, Dest, Count);
    }
};

} // namespace

std::optional<PeFileVersion> ReadPeFileVersion(const std::string& FileName) {
    FileReader F(FileName);
    if (!F.IsOpen()) return std::nullopt;
    const auto L = ReadLayout(F);
    if (!L) return std::nullopt;
    return ResourceWalker(F, *L).Find();
}

} // namespace platform
