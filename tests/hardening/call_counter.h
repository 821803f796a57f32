/* Counts what code does that a host would feel: heap allocations, file operations, locks
 * and other system calls, while a counting window is open. Built as a shared library that
 * the test links ahead of the C library, so its definitions of malloc, open,
 * pthread_mutex_lock and the rest stand in for the C library's in every library the
 * process loads, a plug-in loaded later included (operator new reaches malloc); each
 * counts, then calls the original. Written in C, as the C library's own declarations are. */
#ifndef VELKOR_CALL_COUNTER_H
#define VELKOR_CALL_COUNTER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct VelkorCallCounts {
    uint64_t allocations;    /* malloc, calloc, realloc, free and the aligned forms */
    uint64_t fileOperations; /* open, fopen, read, write, stat, rename, unlink, ... */
    uint64_t locks;          /* mutex, read-write lock, spin lock, semaphore, condition */
    uint64_t systemCalls;    /* time, sleep, memory mapping, syscall() */
    char first[64];          /* the first function counted, for a readable failure */
};

/* Opens and closes the counting window; windows do not nest. */
void velkorCountingBegin(void);
void velkorCountingEnd(void);
/* What was counted since the last reset. */
struct VelkorCallCounts velkorCounts(void);
void velkorResetCounts(void);

#ifdef __cplusplus
}
#endif

#endif
