// The notes of what an interrupt removes, and the removal itself, the same on every system;
// the hookup of the interrupts and the system calls are interrupt_cleanup_posix.cpp's and
// interrupt_cleanup_windows.cpp's.
#include "common/interrupt_cleanup.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/interrupt_cleanup_system.h"

namespace velkor::cleanup {

namespace {

// kTaken marks a slot still being filled; no pass of removeEverything matches it, so half-written
// fields are not acted on.
enum Kind : int { kFree = 0, kTaken, kFile, kFolder, kFolderWithContents, kProcess };

// The fields are atomic because an interrupt may read them in the middle of other work. kind
// guards the rest: it is stored last with release and loaded first with acquire, so the other
// fields can be relaxed.
struct Slot {
    std::atomic<int> kind{kFree};
    std::atomic<char*> path{nullptr};
    std::atomic<std::intptr_t> process{0};
    std::atomic<int> descriptor{-1};
    std::atomic<unsigned> order{0};  // folders are removed latest first
};

// Enough for every output of a check and its workers.
constexpr int kSlots = 1024;
Slot slots[kSlots];
std::atomic<unsigned> nextOrder{1};

bool isFolder(int kind) {
    return kind == kFolder || kind == kFolderWithContents;
}

// Returns the slot's index, or -1 when memory or slots run out. The path is copied here, so the
// caller's buffer need not outlive the call and the removal needs no allocation.
int note(Kind kind, const char* path, std::intptr_t process, int descriptor) {
    char* copy = nullptr;
    if (path != nullptr) {
        const std::size_t size = std::strlen(path) + 1;
        copy = static_cast<char*>(std::malloc(size));
        if (copy == nullptr) {
            return -1;
        }
        std::memcpy(copy, path, size);
    }
    for (int i = 0; i < kSlots; ++i) {
        // A failed exchange overwrites expected with the kind it found, so it is set anew for each
        // slot.
        int expected = kFree;
        if (slots[i].kind.compare_exchange_strong(expected, kTaken, std::memory_order_acq_rel)) {
            slots[i].path.store(copy, std::memory_order_relaxed);
            slots[i].process.store(process, std::memory_order_relaxed);
            slots[i].descriptor.store(descriptor, std::memory_order_relaxed);
            slots[i].order.store(nextOrder.fetch_add(1, std::memory_order_relaxed),
                                 std::memory_order_relaxed);
            slots[i].kind.store(kind, std::memory_order_release);
            return i;
        }
    }
    std::free(copy);
    return -1;
}

}  // namespace

// Only the system's steps, on what the slots hold: on POSIX this runs in a signal handler.
// The paths are not freed: the tool exits next.
void removeEverything() {
    // Every worker is told to end before any is waited for, so they stop side by side. Workers go
    // before files and folders, as a live one could still be writing there.
    for (Slot& slot : slots) {
        if (slot.kind.load(std::memory_order_acquire) == kProcess) {
            system::endProcess(slot.process.load(std::memory_order_relaxed));
        }
    }
    for (Slot& slot : slots) {
        if (slot.kind.load(std::memory_order_acquire) == kProcess) {
            system::awaitProcess(slot.process.load(std::memory_order_relaxed));
            slot.kind.store(kFree, std::memory_order_release);
        }
    }
    for (Slot& slot : slots) {
        if (slot.kind.load(std::memory_order_acquire) == kFile) {
            system::removeFile(slot.path.load(std::memory_order_relaxed),
                               slot.descriptor.load(std::memory_order_relaxed));
            slot.kind.store(kFree, std::memory_order_release);
        }
    }
    // Picks the highest order by a fresh scan each round, which needs no sorting or extra storage.
    // With a folder noted as 5 and its subfolder as 6, 6 goes first and leaves 5 empty. Each round
    // frees the slot it picked, and so the search runs out.
    for (;;) {
        Slot* latest = nullptr;
        for (Slot& slot : slots) {
            if (isFolder(slot.kind.load(std::memory_order_acquire)) &&
                (latest == nullptr || slot.order.load(std::memory_order_relaxed) >
                                          latest->order.load(std::memory_order_relaxed))) {
                latest = &slot;
            }
        }
        if (latest == nullptr) {
            break;
        }
        if (latest->kind.load(std::memory_order_relaxed) == kFolderWithContents) {
            system::removeContents(latest->path.load(std::memory_order_relaxed));
        }
        system::removeFolder(latest->path.load(std::memory_order_relaxed));
        latest->kind.store(kFree, std::memory_order_release);
    }
}

int noteFile(const char* path, int descriptor) {
    return note(kFile, path, 0, descriptor);
}

int noteFolder(const char* path, bool withContents) {
    return note(withContents ? kFolderWithContents : kFolder, path, 0, -1);
}

int noteProcess(Process process) {
#if defined(_WIN32)
    const auto value = reinterpret_cast<std::intptr_t>(process);  // a handle
#else
    const auto value = static_cast<std::intptr_t>(process);  // a process id
#endif
    return note(kProcess, nullptr, value, -1);
}

// Takes the -1 of a failed note without effect. Give a note up only once, as its slot may since
// hold another item.
void forget(int note) {
    if (note < 0 || note >= kSlots) {
        return;
    }
    Slot& slot = slots[note];
    // The path is read before the slot is freed, because a new note may then claim the slot and
    // overwrite it. A process has a null path, which free ignores.
    char* path = slot.path.load(std::memory_order_relaxed);
    slot.kind.store(kFree, std::memory_order_release);
    std::free(path);
}

}  // namespace velkor::cleanup
