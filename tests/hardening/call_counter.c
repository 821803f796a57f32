/*
 * Replaces the C library's heap, file, lock and some other system functions with versions that
 * count the call by kind and then pass it on. Heap calls go to glibc's own entry points, the rest
 * to the next definition that dlsym finds. Calls are passed on at all times but counted only
 * between velkorCountingBegin and velkorCountingEnd, and the counts add up until they are reset.
 * The flag and counts are plain statics, so the numbers are exact only while one thread makes
 * calls. The macro has to precede the first include, as RTLD_NEXT and O_TMPFILE depend on it.
 */
#define _GNU_SOURCE
#include "call_counter.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

/* glibc's own allocator entry points, which the replacements below forward to. */
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
/* Serves memalign, aligned_alloc and posix_memalign alike. */
void* __libc_memalign(size_t alignment, size_t size);

/* Zero at start, so what the process does before the measured section is not counted. */
static int counting;
static struct VelkorCallCounts counts;

/* Every replacement passes through here. It must not call a function that is itself replaced, or
   it would call itself without end. */
static void note(uint64_t* kind, const char* name) {
    if (!counting) {
        return;
    }
    /* A sum of zero means this is the first counted call, whose name is kept to show where to
       look. The test has to come before the increment, which ends that condition. */
    if (counts.allocations + counts.fileOperations + counts.locks + counts.systemCalls == 0) {
        /* strncpy adds no terminator when the name fills the space. The last byte is left alone
           and stays zero from the static start or the last reset. */
        strncpy(counts.first, name, sizeof counts.first - 1);
    }
    ++*kind;
}

/* These four choose the counter, and FORWARD takes one of them as its kind. */
#define ALLOCATION(name) note(&counts.allocations, name)
#define FILE_OPERATION(name) note(&counts.fileOperations, name)
#define LOCK(name) note(&counts.locks, name)
#define SYSTEM_CALL(name) note(&counts.systemCalls, name)

/* A function whose original the C library has: count, then call it. */
#define FORWARD(kind, result, name, parameters, arguments) \
    result name parameters {                               \
        kind(#name);                                       \
        static result(*real) parameters;                   \
        if (real == NULL) {                                \
            *(void**)&real = dlsym(RTLD_NEXT, #name);      \
        }                                                  \
        return real arguments;                             \
    }

/* Doesn't clear the counts, so several measured sections add up unless velkorResetCounts is called
   between them. */
void velkorCountingBegin(void) {
    counting = 1;
}
void velkorCountingEnd(void) {
    counting = 0;
}
/* Returns a copy, which later calls don't change. */
struct VelkorCallCounts velkorCounts(void) {
    return counts;
}
/* Clears the first name as well, so the next counted call is recorded as the first. Whether
   counting is on stays as it was. */
void velkorResetCounts(void) {
    memset(&counts, 0, sizeof counts);
}

/* Heap */
void* malloc(size_t size) {
    /* Heap functions don't use dlsym as the others do: dlsym may allocate, which would lead
       straight back here. */
    ALLOCATION("malloc");
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    ALLOCATION("calloc");
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
    ALLOCATION("realloc");
    return __libc_realloc(block, size);
}
void free(void* block) {
    /* Freeing NULL does nothing and isn't counted. Other frees share the counter with allocations,
       so one malloc and its free make 2. */
    if (block != NULL) {
        ALLOCATION("free");
    }
    __libc_free(block);
}
void* memalign(size_t alignment, size_t size) {
    ALLOCATION("memalign");
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    ALLOCATION("aligned_alloc");
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** block, size_t alignment, size_t size) {
    ALLOCATION("posix_memalign");
    /* The alignment must be a multiple of the pointer size and a power of two. With 8-byte
       pointers 24 passes the first test, but 24 & 23 is 16, so it is refused; 16 & 15 is 0, so 16
       is accepted. */
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    *block = __libc_memalign(alignment, size);
    /* The error is the return value here, unlike malloc, which returns NULL. */
    return *block == NULL ? ENOMEM : 0;
}

/* Files. open and openat take a mode only when they may create a file. */
static mode_t modeArgument(int flags, va_list more) {
    /* Reading an argument the caller didn't pass is undefined, so the flags decide. O_TMPFILE is
       made of several bits and shares one with O_DIRECTORY, so all of them must be set; a plain
       folder open would otherwise count as creating. */
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        return va_arg(more, mode_t);
    }
    return 0;
}
/* FORWARD can't serve open, because a variable argument list can't be passed on as it stands. The
   mode is taken out first and handed over as a normal argument, 0 when there was none. */
#define FORWARD_OPEN(name)                             \
    int name(const char* path, int flags, ...) {       \
        FILE_OPERATION(#name);                         \
        va_list more;                                  \
        va_start(more, flags);                         \
        const mode_t mode = modeArgument(flags, more); \
        va_end(more);                                  \
        static int (*real)(const char*, int, ...);     \
        if (real == NULL) {                            \
            *(void**)&real = dlsym(RTLD_NEXT, #name);  \
        }                                              \
        return real(path, flags, mode);                \
    }
FORWARD_OPEN(open)
FORWARD_OPEN(open64)
int openat(int folder, const char* path, int flags, ...) {
    FILE_OPERATION("openat");
    va_list more;
    va_start(more, flags);
    const mode_t mode = modeArgument(flags, more);
    va_end(more);
    /* Kept between calls, so the lookup is done only once. */
    static int (*real)(int, const char*, int, ...);
    if (real == NULL) {
        *(void**)&real = dlsym(RTLD_NEXT, "openat");
    }
    return real(folder, path, flags, mode);
}
/* The first list declares the parameters and the second passes the same names on, so both must
   keep the same order. */
FORWARD(FILE_OPERATION, int, creat, (const char* path, mode_t mode), (path, mode))
FORWARD(FILE_OPERATION, FILE*, fopen, (const char* path, const char* mode), (path, mode))
FORWARD(FILE_OPERATION, FILE*, fopen64, (const char* path, const char* mode), (path, mode))
FORWARD(FILE_OPERATION, FILE*, freopen, (const char* path, const char* mode, FILE* file),
        (path, mode, file))
FORWARD(FILE_OPERATION, FILE*, fdopen, (int fd, const char* mode), (fd, mode))
FORWARD(FILE_OPERATION, int, fclose, (FILE * file), (file))
FORWARD(FILE_OPERATION, size_t, fread, (void* data, size_t size, size_t count, FILE* file),
        (data, size, count, file))
FORWARD(FILE_OPERATION, size_t, fwrite, (const void* data, size_t size, size_t count, FILE* file),
        (data, size, count, file))
FORWARD(FILE_OPERATION, int, fgetc, (FILE * file), (file))
FORWARD(FILE_OPERATION, int, getc, (FILE * file), (file))
FORWARD(FILE_OPERATION, int, getc_unlocked, (FILE * file), (file))
FORWARD(FILE_OPERATION, char*, fgets, (char* text, int size, FILE* file), (text, size, file))
FORWARD(FILE_OPERATION, int, fputs, (const char* text, FILE* file), (text, file))
FORWARD(FILE_OPERATION, int, fflush, (FILE * file), (file))
FORWARD(FILE_OPERATION, int, fseek, (FILE * file, long offset, int whence), (file, offset, whence))
FORWARD(FILE_OPERATION, ssize_t, read, (int fd, void* data, size_t size), (fd, data, size))
FORWARD(FILE_OPERATION, ssize_t, write, (int fd, const void* data, size_t size), (fd, data, size))
FORWARD(FILE_OPERATION, ssize_t, pread, (int fd, void* data, size_t size, off_t at),
        (fd, data, size, at))
FORWARD(FILE_OPERATION, ssize_t, pwrite, (int fd, const void* data, size_t size, off_t at),
        (fd, data, size, at))
FORWARD(FILE_OPERATION, int, close, (int fd), (fd))
FORWARD(FILE_OPERATION, off_t, lseek, (int fd, off_t offset, int whence), (fd, offset, whence))
FORWARD(FILE_OPERATION, int, fsync, (int fd), (fd))
FORWARD(FILE_OPERATION, int, stat, (const char* path, struct stat* found), (path, found))
FORWARD(FILE_OPERATION, int, lstat, (const char* path, struct stat* found), (path, found))
FORWARD(FILE_OPERATION, int, fstat, (int fd, struct stat* found), (fd, found))
FORWARD(FILE_OPERATION, int, access, (const char* path, int mode), (path, mode))
FORWARD(FILE_OPERATION, int, rename, (const char* from, const char* to), (from, to))
FORWARD(FILE_OPERATION, int, unlink, (const char* path), (path))
FORWARD(FILE_OPERATION, int, mkdir, (const char* path, mode_t mode), (path, mode))
FORWARD(FILE_OPERATION, int, fchmod, (int fd, mode_t mode), (fd, mode))

/* Locks */
FORWARD(LOCK, int, pthread_mutex_lock, (pthread_mutex_t * mutex), (mutex))
FORWARD(LOCK, int, pthread_mutex_trylock, (pthread_mutex_t * mutex), (mutex))
FORWARD(LOCK, int, pthread_rwlock_rdlock, (pthread_rwlock_t * lock), (lock))
FORWARD(LOCK, int, pthread_rwlock_wrlock, (pthread_rwlock_t * lock), (lock))
FORWARD(LOCK, int, pthread_spin_lock, (pthread_spinlock_t * spin), (spin))
FORWARD(LOCK, int, sem_wait, (sem_t * semaphore), (semaphore))
FORWARD(LOCK, int, pthread_cond_wait, (pthread_cond_t * condition, pthread_mutex_t* mutex),
        (condition, mutex))

/* Other system calls */
FORWARD(SYSTEM_CALL, int, clock_gettime, (clockid_t clock, struct timespec* now), (clock, now))
FORWARD(SYSTEM_CALL, time_t, time, (time_t * now), (now))
FORWARD(SYSTEM_CALL, int, nanosleep, (const struct timespec* wait, struct timespec* left),
        (wait, left))
FORWARD(SYSTEM_CALL, int, usleep, (useconds_t wait), (wait))
FORWARD(SYSTEM_CALL, void*, mmap,
        (void* at, size_t size, int protection, int flags, int fd, off_t offset),
        (at, size, protection, flags, fd, offset))
FORWARD(SYSTEM_CALL, int, munmap, (void* at, size_t size), (at, size))
FORWARD(SYSTEM_CALL, pid_t, getpid, (void), ())

long syscall(long number, ...) {
    SYSTEM_CALL("syscall");
    va_list more;
    va_start(more, number);
    /* The call number alone tells how many arguments matter, and Linux takes at most six, so six
       are read and passed on for each call. */
    long arguments[6];
    for (int i = 0; i < 6; ++i) {
        arguments[i] = va_arg(more, long);
    }
    va_end(more);
    static long (*real)(long, ...);
    if (real == NULL) {
        *(void**)&real = dlsym(RTLD_NEXT, "syscall");
    }
    return real(number, arguments[0], arguments[1], arguments[2], arguments[3], arguments[4],
                arguments[5]);
}
