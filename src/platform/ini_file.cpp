#include "platform/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace velkor::ini {

namespace {

bool isBlank(char c) noexcept {
    return c == ' ' || c == '\t';
}

// Narrows the view without touching the text. The length is tested first, so an all-blank text
// ends at length 0 and nothing outside it is read.
void trim(const char*& text, std::size_t& length) noexcept {
    while (length > 0 && isBlank(*text)) {
        ++text;
        --length;
    }
    while (length > 0 && isBlank(text[length - 1])) {
        --length;
    }
}

// The name is a slice of a line without a terminator, so the lengths must agree before the
// characters are compared: "KEY" matches "key", "key2" does not.
bool sameName(const char* name, std::size_t length, const char* wanted) noexcept {
    return std::strlen(wanted) == length && strncasecmp(name, wanted, length) == 0;
}

// Reads one line: up to kLineBufferSize - 1 characters into line, the rest passed over.
// Line ends are not stored. Returns false at the end of the file.
struct Line {
    char text[kLineBufferSize];
    std::size_t length;     // characters kept, without the line end
    std::size_t byteCount;  // bytes the whole line takes in the file, line end included
    bool ended;             // a line feed ended it
    bool endsInReturn;      // its last byte before any line feed is a carriage return
};

bool readLine(std::FILE* file, Line& line) noexcept {
    line.length = 0;
    line.byteCount = 0;
    line.ended = false;
    line.endsInReturn = false;
    int c;
    // Only this thread reads the stream, so no lock is taken per character: a line of
    // 100 MB is passed over four times as fast.
    while ((c = getc_unlocked(file)) != EOF) {
        ++line.byteCount;
        if (c == '\n') {
            line.ended = true;
            break;
        }
        if (line.length < kLineBufferSize - 1) {
            line.text[line.length++] = static_cast<char>(c);
        }
        line.endsInReturn = c == '\r';
    }
    if (line.length > 0 && line.text[line.length - 1] == '\r') {
        --line.length;
    }
    line.text[line.length] = '\0';
    return line.byteCount > 0;
}

// Where a write goes in the present file.
struct WritePlan {
    bool keyFound = false;
    char keyName[kLineBufferSize] = {};  // as the file spells it, kept when replaced
    long keyLineStart = 0;               // the key's line, to be replaced
    long keyLineEnd = 0;
    bool sectionFound = false;
    long sectionEnd = 0;               // after the section's last non-blank line
    bool sectionEndsLine = true;       // that line has a line end
    bool sectionEndsInReturn = false;  // it has none, and its last byte is a carriage return
    long fileSize = 0;
    bool fileEndsLine = true;
    bool fileEndsInReturn = false;
};

WritePlan planWrite(std::FILE* file, const char* section, const char* key) noexcept {
    WritePlan plan;
    Line line;
    long offset = 0;
    bool inSection = false;
    bool sectionDone = false;
    while (readLine(file, line)) {
        const long start = offset;
        offset += static_cast<long>(line.byteCount);
        const ParsedLine parsed = parseLine(line.text, line.length);
        if (parsed.kind == LineKind::Section) {
            if (inSection) {
                sectionDone = true;
            }
            inSection = !sectionDone && sameName(parsed.name, parsed.nameLength, section);
            if (inSection) {
                plan.sectionFound = true;
                plan.sectionEnd = offset;
                plan.sectionEndsLine = line.ended;
                plan.sectionEndsInReturn = line.endsInReturn;
            }
        } else if (inSection && parsed.kind != LineKind::Blank) {
            plan.sectionEnd = offset;
            plan.sectionEndsLine = line.ended;
            plan.sectionEndsInReturn = line.endsInReturn;
            if (!plan.keyFound && parsed.kind == LineKind::Entry &&
                sameName(parsed.name, parsed.nameLength, key)) {
                plan.keyFound = true;
                std::memcpy(plan.keyName, parsed.name, parsed.nameLength);
                plan.keyName[parsed.nameLength] = '\0';
                plan.keyLineStart = start;
                plan.keyLineEnd = offset;
            }
        }
        plan.fileEndsLine = line.ended;
        plan.fileEndsInReturn = line.endsInReturn;
    }
    plan.fileSize = offset;
    return plan;
}

// write may take only part of the data, so the rest is offered again until nothing is left; a
// result of zero or below gives up.
bool writeAll(int fd, const char* data, std::size_t size) noexcept {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool writeText(int fd, const char* text) noexcept {
    return writeAll(fd, text, std::strlen(text));
}

// Copies bytes [from, to) of the old file.
bool copyRange(std::FILE* file, int fd, long from, long to) noexcept {
    // The scan in planWrite left the stream at its end, and the ranges skip the replaced line, so
    // each copy seeks first.
    if (std::fseek(file, from, SEEK_SET) != 0) {
        return false;
    }
    char chunk[4096];
    long left = to - from;
    while (left > 0) {
        const std::size_t want =
            left < static_cast<long>(sizeof chunk) ? static_cast<std::size_t>(left) : sizeof chunk;
        const std::size_t got = std::fread(chunk, 1, want, file);
        // Reading nothing while bytes are still due means an error or a shortened file, and the
        // copy fails rather than lose the rest.
        if (got == 0 || !writeAll(fd, chunk, got)) {
            return false;
        }
        left -= static_cast<long>(got);
    }
    return true;
}

// Ends a last line that has no line end, before more lines follow it. A carriage return it
// ends in already reads as the first half of a line end, so only the line feed is added:
// the line then reads as it did.
bool endLine(int fd, bool endsInReturn) noexcept {
    return writeText(fd, endsInReturn ? "\n" : "\r\n");
}

bool writeEntry(int fd, const char* key, const char* value) noexcept {
    return writeText(fd, key) && writeText(fd, "=") && writeText(fd, value) &&
           writeText(fd, "\r\n");
}

bool writeReplacement(std::FILE* old, const WritePlan& plan, int fd, const char* section,
                      const char* key, const char* value) noexcept {
    if (plan.keyFound) {
        return copyRange(old, fd, 0, plan.keyLineStart) && writeEntry(fd, plan.keyName, value) &&
               copyRange(old, fd, plan.keyLineEnd, plan.fileSize);
    }
    if (plan.sectionFound) {
        return copyRange(old, fd, 0, plan.sectionEnd) &&
               (plan.sectionEndsLine || endLine(fd, plan.sectionEndsInReturn)) &&
               writeEntry(fd, key, value) && copyRange(old, fd, plan.sectionEnd, plan.fileSize);
    }
    return copyRange(old, fd, 0, plan.fileSize) &&
           (plan.fileEndsLine || endLine(fd, plan.fileEndsInReturn)) && writeText(fd, "[") &&
           writeText(fd, section) && writeText(fd, "]\r\n") && writeEntry(fd, key, value);
}

}  // namespace

ParsedLine parseLine(const char* line, std::size_t length) noexcept {
    // A line with no '=' that is neither blank, comment nor header keeps this result, with null
    // pointers.
    ParsedLine parsed{LineKind::Other, nullptr, 0, nullptr, 0};
    trim(line, length);
    if (length == 0) {
        parsed.kind = LineKind::Blank;
        return parsed;
    }
    if (line[0] == ';') {
        parsed.kind = LineKind::Comment;
        return parsed;
    }
    if (line[0] == '[') {
        const char* close = static_cast<const char*>(std::memchr(line, ']', length));
        parsed.kind = LineKind::Section;
        parsed.name = line + 1;
        // A missing ']' is accepted: "[Abc" gives the name "Abc". Text after the first ']' is
        // ignored.
        parsed.nameLength = close ? static_cast<std::size_t>(close - line - 1) : length - 1;
        trim(parsed.name, parsed.nameLength);
        return parsed;
    }
    // The first '=' splits the line, so "a = b=c" gives the name "a" and the value "b=c".
    const char* equals = static_cast<const char*>(std::memchr(line, '=', length));
    if (equals == nullptr) {
        return parsed;
    }
    parsed.kind = LineKind::Entry;
    parsed.name = line;
    parsed.nameLength = static_cast<std::size_t>(equals - line);
    trim(parsed.name, parsed.nameLength);
    parsed.value = equals + 1;
    parsed.valueLength = static_cast<std::size_t>(line + length - (equals + 1));
    trim(parsed.value, parsed.valueLength);
    return parsed;
}

// value is written only when the key is found, so a caller's earlier content survives a false
// result. valueSize must be at least 1 to hold the terminator.
bool readValue(const char* path, const char* section, const char* key, char* value,
               std::size_t valueSize) noexcept {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    Line line;
    bool inSection = false;
    bool found = false;
    while (!found && readLine(file, line)) {
        const ParsedLine parsed = parseLine(line.text, line.length);
        if (parsed.kind == LineKind::Section) {
            inSection = sameName(parsed.name, parsed.nameLength, section);
        } else if (inSection && parsed.kind == LineKind::Entry &&
                   sameName(parsed.name, parsed.nameLength, key)) {
            // With valueSize 4, the value "12345" is kept as "123".
            const std::size_t kept =
                parsed.valueLength < valueSize - 1 ? parsed.valueLength : valueSize - 1;
            std::memcpy(value, parsed.value, kept);
            value[kept] = '\0';
            found = true;
        }
    }
    std::fclose(file);
    return found;
}

bool writeValue(const char* path, const char* section, const char* key,
                const char* value) noexcept {
    // The new file is written beside the old one and then takes its place.
    static std::atomic<unsigned> writeCount{0};
    char tempPath[4096 + 64];
    // The process id separates processes and the counter separates calls within one. Staying in
    // the target's directory lets rename work within one file system.
    const int printed = std::snprintf(tempPath, sizeof tempPath, "%s.%ld.%u.tmp", path,
                                      static_cast<long>(::getpid()), writeCount++);
    if (printed < 0 || static_cast<std::size_t>(printed) >= sizeof tempPath) {
        return false;
    }

    std::FILE* old = std::fopen(path, "rb");
    struct stat oldStat {};
    // Only a regular file counts as the old one; a directory or device is closed and then refused
    // below.
    const bool haveOld =
        old != nullptr && ::fstat(fileno(old), &oldStat) == 0 && S_ISREG(oldStat.st_mode);
    if (old != nullptr && !haveOld) {
        std::fclose(old);
        old = nullptr;
    }
    if (old == nullptr && ::access(path, F_OK) == 0) {
        return false;  // something is there that cannot be read as a file: keep it
    }

    // O_EXCL fails on a name that already exists, so no other writer's temporary file is
    // overwritten.
    const int fd = ::open(tempPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (old != nullptr) {
            std::fclose(old);
        }
        return false;
    }
    bool ok;
    if (old != nullptr) {
        const WritePlan plan = planWrite(old, section, key);
        // The new file takes over the old one's permission bits, which the rename would otherwise
        // replace with those of a fresh file.
        ok = writeReplacement(old, plan, fd, section, key, value) &&
             ::fchmod(fd, oldStat.st_mode & 07777) == 0;
        std::fclose(old);
    } else {
        ok = writeText(fd, "[") && writeText(fd, section) && writeText(fd, "]\r\n") &&
             writeEntry(fd, key, value);
    }
    // The call stands before "&& ok" so that it runs even after a failure; close below must do so
    // too, to free the descriptor. Syncing first puts the contents on disk before the name changes
    // over.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tempPath, path) == 0;
    if (!ok) {
        ::unlink(tempPath);
    }
    return ok;
}

}  // namespace velkor::ini
