// What the interrupt cleanup (interrupt_cleanup.cpp) asks of the system, one function a step;
// interrupt_cleanup_posix.cpp and interrupt_cleanup_windows.cpp give them, with the hookup
// of the interrupts. Each may run in a POSIX signal handler, so does only what is safe
// there.
#pragma once

#include <cstdint>

namespace velkor::cleanup::system {

// A noted process (interrupt_cleanup.h's Process, as an integer) ended at once.
void endProcess(std::intptr_t process);
// Waits until that process has ended.
void awaitProcess(std::intptr_t process);
// The file removed; descriptor, when not -1, is the one it is open on.
void removeFile(const char* path, int descriptor);
// Every file in the folder removed.
void removeContents(const char* path);
// The folder removed, when empty.
void removeFolder(const char* path);

}  // namespace velkor::cleanup::system
