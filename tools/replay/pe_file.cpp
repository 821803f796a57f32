/*
 * Finds out which processor a Windows program or library is built for, reading only a few header
 * bytes. readPeFile goes from the DOS header, through the offset stored there, to the PE signature
 * and the machine field behind it, and gives up as NotPe at the first read or check that fails.
 * bitsOf and machineName turn its result into a width and a printable name without touching the
 * file.
 */
#include "replay/pe_file.h"

#include <array>
#include <cstdio>
#include <fstream>

namespace velkor::replay {

namespace {

constexpr std::uint16_t kMachineI386 = 0x014c;
constexpr std::uint16_t kMachineX86_64 = 0x8664;
// Where the DOS header keeps the offset of the PE signature.
constexpr std::streamoff kPeOffsetField = 0x3c;

// Works from the last byte down, so the bytes 64 86 give 0x86 and then 0x8664, whatever the byte
// order of this machine. A count above 4 would push bytes out of the 32-bit value.
std::uint32_t littleEndian(const unsigned char* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = value << 8 | bytes[i];
    }
    return value;
}

template <std::size_t N>
bool readAt(std::ifstream& file, std::streamoff offset, std::array<unsigned char, N>& bytes) {
    file.seekg(offset);
    file.read(reinterpret_cast<char*>(bytes.data()), N);
    // A read that gets fewer than N bytes sets failbit, so a truncated file, an offset past the
    // end and a file that did not open all give false.
    return file.good();
}

}  // namespace

PeFile readPeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::array<unsigned char, 2> dosSignature{};
    std::array<unsigned char, 4> peOffset{};
    if (!readAt(file, 0, dosSignature) || dosSignature[0] != 'M' || dosSignature[1] != 'Z' ||
        !readAt(file, kPeOffsetField, peOffset)) {
        return {};
    }
    // The PE signature "PE\0\0", then the COFF header, which starts with the machine.
    std::array<unsigned char, 6> peHeader{};
    if (!readAt(file, static_cast<std::streamoff>(littleEndian(peOffset.data(), 4)), peHeader) ||
        peHeader[0] != 'P' || peHeader[1] != 'E' || peHeader[2] != 0 || peHeader[3] != 0) {
        return {};
    }
    const auto code = static_cast<std::uint16_t>(littleEndian(peHeader.data() + 4, 2));
    switch (code) {
        case kMachineI386:
            return {PeMachine::I386, code};
        case kMachineX86_64:
            return {PeMachine::X86_64, code};
        default:
            return {PeMachine::Other, code};
    }
}

int bitsOf(PeMachine machine) {
    switch (machine) {
        case PeMachine::I386:
            return 32;
        case PeMachine::X86_64:
            return 64;
        default:
            return 0;
    }
}

std::string machineName(std::uint16_t machineCode) {
    switch (machineCode) {
        case kMachineI386:
            return "i386";
        case kMachineX86_64:
            return "x86-64";
        case 0xaa64:
            return "ARM64";
        case 0x01c4:
            return "ARM";
        case 0x0200:
            return "Itanium";
        default: {
            char text[16];
            std::snprintf(text, sizeof text, "0x%04x", machineCode);
            return std::string("machine ") + text;
        }
    }
}

}  // namespace velkor::replay
