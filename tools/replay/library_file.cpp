/*
 * Looks for a library file that is cut short, by checking that its tables and the parts they name
 * end within the file. refuseLibraryFile() loads the whole file and picks checkElf() or checkPe()
 * by the leading bytes; both hand their tables to checkTable(), which stops at the first entry
 * that reaches too far. An empty string means nothing was found to refuse, which is also the
 * answer for an unrecognised format. Numbers are read little-endian unless checkElf() finds that
 * the file says otherwise.
 */
#include "replay/library_file.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace velkor::replay {

namespace {

// The file's bytes and how to read its numbers, each read checked against its end.
class Bytes {
public:
    explicit Bytes(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

    std::uint64_t size() const { return bytes_.size(); }
    void setBigEndian(bool big) { big_ = big; }

    // Compares by subtraction because offset + length, both taken from the file, could wrap round.
    // With a size of 100, offset 90 and length 20 fail as 20 > 10; offset 100 with length 0
    // passes.
    bool holds(std::uint64_t offset, std::uint64_t length) const {
        return offset <= size() && length <= size() - offset;
    }

    // The number of count bytes at offset; 0 past the end (callers check holds() first).
    std::uint64_t number(std::uint64_t offset, int count) const {
        if (!holds(offset, static_cast<std::uint64_t>(count))) {
            return 0;
        }
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i) {
            // Takes the most significant byte first in either order. The bytes 34 12 read
            // little-endian visit index 1, then 0, and give 0x1234; big-endian they give 0x3412.
            const int at = big_ ? i : count - 1 - i;
            value = value << 8 | bytes_[offset + static_cast<std::uint64_t>(at)];
        }
        return value;
    }

private:
    std::vector<unsigned char> bytes_;
    bool big_ = false;
};

std::string cutShort(const std::string& what, std::uint64_t end, std::uint64_t size) {
    return "it is cut short: " + what + " reaches byte " + std::to_string(end) +
           ", and the file ends at " + std::to_string(size);
}

// The part of the file a table's entry names; a length of 0 names none.
struct Extent {
    std::uint64_t offset;
    std::uint64_t length;
};

// A table of count entries of size bytes at offset, which must lie within the file, and the
// part of the file each entry names (extentOf, given where the entry is), which must too.
template <typename ExtentOf>
std::string checkTable(const Bytes& file, const std::string& table, const std::string& entry,
                       std::uint64_t offset, std::uint64_t count, std::uint64_t size,
                       ExtentOf extentOf) {
    // With no entries the table's offset and entry size mean nothing, so they are not checked.
    if (count == 0) {
        return {};
    }
    // The tests run in this order on purpose: a size of 0 must be caught before the division, and
    // the division bounds count before count * size is formed for holds(). In a file of 1000
    // bytes, 16 entries of 64 fail at once, since 1000 / 64 is 15.
    if (size == 0 || count > file.size() / size || !file.holds(offset, count * size)) {
        return cutShort("its " + table, offset + count * size, file.size());
    }
    for (std::uint64_t e = 0; e < count; ++e) {
        const Extent part = extentOf(offset + e * size);
        if (part.length != 0 && !file.holds(part.offset, part.length)) {
            return cutShort(entry + " " + std::to_string(e), part.offset + part.length,
                            file.size());
        }
    }
    return {};
}

// Takes the file by non-const reference because it sets the byte order for the reads that follow.
// The two bytes read before that are single, so the order does not affect them.
std::string checkElf(Bytes& file) {
    if (!file.holds(0, 16)) {
        return cutShort("its ELF identification", 16, file.size());
    }
    const auto wordSize = file.number(4, 1);  // 1: 32-bit, 2: 64-bit
    const auto order = file.number(5, 1);     // 1: little-endian, 2: big-endian
    if ((wordSize != 1 && wordSize != 2) || (order != 1 && order != 2)) {
        return {};  // the loader says what is wrong with it
    }
    file.setBigEndian(order == 2);
    const bool wide = wordSize == 2;
    const std::uint64_t headerSize = wide ? 64 : 52;
    if (!file.holds(0, headerSize)) {
        return cutShort("its ELF header", headerSize, file.size());
    }
    // Offsets and lengths in the header are as wide as the file's word, while the entry sizes and
    // counts take 2 bytes in both layouts, which is why only their positions change.
    const int word = wide ? 8 : 4;
    const std::uint64_t segmentsAt = file.number(wide ? 32 : 28, word);
    const std::uint64_t sectionsAt = file.number(wide ? 40 : 32, word);
    const std::uint64_t segmentSize = file.number(wide ? 54 : 42, 2);
    const std::uint64_t segments = file.number(wide ? 56 : 44, 2);
    const std::uint64_t sectionSize = file.number(wide ? 58 : 46, 2);
    const std::uint64_t sections = file.number(wide ? 60 : 48, 2);
    const std::string refusal =
        checkTable(file, "program header table", "segment", segmentsAt, segments, segmentSize,
                   [&](std::uint64_t at) {
                       // The length is the segment's size in the file, not its size in memory,
                       // which may be larger because the loader fills the rest with zeros.
                       return Extent{file.number(at + (wide ? 8 : 4), word),
                                     file.number(at + (wide ? 32 : 16), word)};
                   });
    // A section table offset of 0 means that the file has none, so the result of the segment
    // check, here empty, is final.
    if (!refusal.empty() || sectionsAt == 0) {
        return refusal;
    }
    constexpr std::uint64_t kNoBits = 8;  // a section that takes no room in the file
    return checkTable(file, "section header table", "section", sectionsAt, sections, sectionSize,
                      [&](std::uint64_t at) {
                          // A section such as .bss still records a size, though no bytes stand
                          // behind it; checking that size against the file would refuse a complete
                          // library.
                          return file.number(at + 4, 4) == kNoBits
                                     ? Extent{0, 0}
                                     : Extent{file.number(at + (wide ? 24 : 16), word),
                                              file.number(at + (wide ? 32 : 20), word)};
                      });
}

std::string checkPe(const Bytes& file) {
    constexpr std::uint64_t kPeOffsetField = 0x3c;
    if (!file.holds(kPeOffsetField, 4)) {
        return cutShort("its DOS header", kPeOffsetField + 4, file.size());
    }
    const std::uint64_t pe = file.number(kPeOffsetField, 4);
    constexpr std::uint64_t kSignatureAndHeader = 4 + 20;
    if (!file.holds(pe, kSignatureAndHeader)) {
        return cutShort("its PE header", pe + kSignatureAndHeader, file.size());
    }
    // The signature is read little-endian, so the bytes 50 45 00 00 give 0x4550. A file without it
    // is left to the loader.
    if (file.number(pe, 4) != 0x4550) {  // "PE\0\0"
        return {};
    }
    const std::uint64_t sections = file.number(pe + 6, 2);
    const std::uint64_t optionalSize = file.number(pe + 20, 2);
    const std::uint64_t optionalAt = pe + kSignatureAndHeader;
    if (!file.holds(optionalAt, optionalSize)) {
        return cutShort("its optional header", optionalAt + optionalSize, file.size());
    }
    // The section table follows the optional header directly, so its place depends on the size
    // stated for that header. With pe at 128 and an optional header of 240 bytes, the table starts
    // at 128 + 24 + 240 = 392, and three sections end it at 512.
    constexpr std::uint64_t kSectionHeader = 40;
    return checkTable(file, "section table", "section", optionalAt + optionalSize, sections,
                      kSectionHeader, [&file](std::uint64_t at) {
                          // PointerToRawData, SizeOfRawData
                          return Extent{file.number(at + 20, 4), file.number(at + 16, 4)};
                      });
}

}  // namespace

std::string refuseLibraryFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    Bytes file{std::vector<unsigned char>(std::istreambuf_iterator<char>(stream),
                                          std::istreambuf_iterator<char>())};
    if (stream.bad()) {
        return "it cannot be read";
    }
    // The byte order is still the little-endian default here, so the constants hold the leading
    // bytes reversed. A file too short for either test falls through to the empty answer.
    if (file.holds(0, 4) && file.number(0, 4) == 0x464c457f) {  // "\x7f" "ELF"
        return checkElf(file);
    }
    if (file.holds(0, 2) && file.number(0, 2) == 0x5a4d) {  // "MZ"
        return checkPe(file);
    }
    return {};
}

}  // namespace velkor::replay
