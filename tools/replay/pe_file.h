// What a file says of itself in its PE header: whether it is a Windows program or library,
// and for which processor, so that a library is told apart by its contents and not by the
// extension of its name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace velkor::replay {

enum class PeMachine {
    NotPe,   // no PE file (an ELF library, a text, too short, unreadable)
    I386,    // 32-bit x86
    X86_64,  // 64-bit x86
    Other,   // a PE file for another processor
};

struct PeFile {
    PeMachine machine = PeMachine::NotPe;
    std::uint16_t machineCode = 0;  // the header's machine field, as it stands
};

PeFile readPeFile(const std::filesystem::path& path);

// 32 or 64 for the machines a Windows build of the plug-in is made for, else 0.
int bitsOf(PeMachine machine);

// The processor's usual name for a machine code ("ARM64"), or the code in hexadecimal.
std::string machineName(std::uint16_t machineCode);

}  // namespace velkor::replay
