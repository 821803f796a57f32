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

// A part of count items of length bytes at offset, which must lie within the file.
std::string checkTable(const Bytes& file, const std::string& what, std::uint64_t offset,
                       std::uint64_t count, std::uint64_t length) {
    if (count == 0) {
        return {};
    }
    if (length == 0 || count > file.size() / length || !file.holds(offset, count * length)) {
        return cutShort(what, offset + count * length, file.size());
    }
    return {};
}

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
    const int word = wide ? 8 : 4;
    const std::uint64_t segmentsAt = file.number(wide ? 32 : 28, word);
    const std::uint64_t sectionsAt = file.number(wide ? 40 : 32, word);
    const std::uint64_t segmentSize = file.number(wide ? 54 : 42, 2);
    const std::uint64_t segments = file.number(wide ? 56 : 44, 2);
    const std::uint64_t sectionSize = file.number(wide ? 58 : 46, 2);
    const std::uint64_t sections = file.number(wide ? 60 : 48, 2);
    if (std::string refusal =
            checkTable(file, "its program header table", segmentsAt, segments, segmentSize);
        !refusal.empty()) {
        return refusal;
    }
    for (std::uint64_t s = 0; s < segments; ++s) {
        const std::uint64_t at = segmentsAt + s * segmentSize;
        const std::uint64_t offset = file.number(at + (wide ? 8 : 4), word);
        const std::uint64_t length = file.number(at + (wide ? 32 : 16), word);
        if (!file.holds(offset, length)) {
            return cutShort("segment " + std::to_string(s), offset + length, file.size());
        }
    }
    if (sectionsAt == 0) {
        return {};
    }
    if (std::string refusal =
            checkTable(file, "its section header table", sectionsAt, sections, sectionSize);
        !refusal.empty()) {
        return refusal;
    }
    constexpr std::uint64_t kNoBits = 8;  // a section that takes no room in the file
    for (std::uint64_t s = 0; s < sections; ++s) {
        const std::uint64_t at = sectionsAt + s * sectionSize;
        const std::uint64_t type = file.number(at + 4, 4);
        const std::uint64_t offset = file.number(at + (wide ? 24 : 16), word);
        const std::uint64_t length = file.number(at + (wide ? 32 : 20), word);
        if (type != kNoBits && !file.holds(offset, length)) {
            return cutShort("section " + std::to_string(s), offset + length, file.size());
        }
    }
    return {};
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
    if (file.number(pe, 4) != 0x4550) {  // "PE\0\0"
        return {};
    }
    const std::uint64_t sections = file.number(pe + 6, 2);
    const std::uint64_t optionalSize = file.number(pe + 20, 2);
    const std::uint64_t optionalAt = pe + kSignatureAndHeader;
    if (!file.holds(optionalAt, optionalSize)) {
        return cutShort("its optional header", optionalAt + optionalSize, file.size());
    }
    constexpr std::uint64_t kSectionHeader = 40;
    const std::uint64_t tableAt = optionalAt + optionalSize;
    if (std::string refusal =
            checkTable(file, "its section table", tableAt, sections, kSectionHeader);
        !refusal.empty()) {
        return refusal;
    }
    for (std::uint64_t s = 0; s < sections; ++s) {
        const std::uint64_t at = tableAt + s * kSectionHeader;
        const std::uint64_t length = file.number(at + 16, 4);  // SizeOfRawData
        const std::uint64_t offset = file.number(at + 20, 4);  // PointerToRawData
        if (length != 0 && !file.holds(offset, length)) {
            return cutShort("section " + std::to_string(s), offset + length, file.size());
        }
    }
    return {};
}

}  // namespace

std::string refuseLibraryFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    Bytes file{std::vector<unsigned char>(std::istreambuf_iterator<char>(stream),
                                          std::istreambuf_iterator<char>())};
    if (stream.bad()) {
        return "it cannot be read";
    }
    if (file.holds(0, 4) && file.number(0, 4) == 0x464c457f) {  // "\x7f" "ELF"
        return checkElf(file);
    }
    if (file.holds(0, 2) && file.number(0, 2) == 0x5a4d) {  // "MZ"
        return checkPe(file);
    }
    return {};
}

}  // namespace velkor::replay
