/*
 * Creates, copies, lists and deletes files through wide Windows calls, each given a path that
 * extended() has made absolute and prefixed. Listing and removal both recurse through
 * forEachEntry, which hands plain paths without the prefix to its visitor. A failed call ends in
 * fail(), which turns the thread's last error into an exception.
 */
#include "file_tree.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

namespace fs = std::filesystem;

namespace velkor::windows_test {

namespace {

// The absolute path with the prefix that lifts the length limit. Behind the prefix no
// separator is converted, so every one must be a backslash already.
std::wstring extended(const fs::path& path) {
    std::wstring text = fs::absolute(path).wstring();
    std::replace(text.begin(), text.end(), L'/', L'\\');
    return L"\\\\?\\" + text;
}

[[noreturn]] void fail(const char* what, const fs::path& path) {
    throw std::runtime_error(std::string(what) + " " + path.string() + ": error " +
                             std::to_string(GetLastError()));
}

// Calls visit(path, isFolder) for every entry of the folder, "." and ".." left out.
template <typename Visit>
void forEachEntry(const fs::path& folder, Visit visit) {
    // The pattern "\*" matches every entry, and the first one is already in found when the search
    // opens, so the loop visits before it asks for the next.
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((extended(folder) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        fail("cannot list", folder);
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            visit(folder / name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

void makeFolders(const fs::path& folder) {
    fs::path partial;
    for (const fs::path& part : fs::absolute(folder)) {
        partial /= part;
        // For C:\a\b the parts are "C:", "\", "a" and "b": the first two only build the root,
        // which cannot be created, so creation starts at C:\a.
        if (partial == partial.root_path()) {
            continue;
        }
        // A folder that already exists is no failure, so repeated calls are harmless.
        if (!CreateDirectoryW(extended(partial).c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            fail("cannot create the folder", partial);
        }
    }
}

void copyFile(const fs::path& from, const fs::path& to) {
    if (!CopyFileW(extended(from).c_str(), extended(to).c_str(), FALSE)) {
        fail("cannot copy to", to);
    }
}

std::vector<fs::path> filesBelow(const fs::path& folder) {
    std::vector<fs::path> found;
    forEachEntry(folder, [&](const fs::path& entry, bool isFolder) {
        // Folders are descended into but not listed themselves, so an empty one adds nothing.
        if (isFolder) {
            const std::vector<fs::path> below = filesBelow(entry);
            found.insert(found.end(), below.begin(), below.end());
        } else {
            found.push_back(entry);
        }
    });
    return found;
}

void removeTree(const fs::path& folder) {
    if (GetFileAttributesW(extended(folder).c_str()) == INVALID_FILE_ATTRIBUTES) {
        return;
    }
    forEachEntry(folder, [](const fs::path& entry, bool isFolder) {
        if (isFolder) {
            removeTree(entry);
        } else if (!DeleteFileW(extended(entry).c_str())) {
            fail("cannot delete", entry);
        }
    });
    // RemoveDirectoryW takes only an empty folder, so this must follow the loop, which has also
    // closed its search handle by now.
    if (!RemoveDirectoryW(extended(folder).c_str())) {
        fail("cannot remove the folder", folder);
    }
}

}  // namespace velkor::windows_test
