#include "common/plugin_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace velkor::host {

namespace {

#if defined(_WIN32)
std::string lastErrorText() {
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 && text ? std::string(text, length) : std::string();
    if (text) {
        LocalFree(text);
    }
    // Some system texts hold an unfilled "%1" where the file's name goes ("%1 is not a valid
    // Win32 application"); the caller names the file, so the text says "the file".
    for (std::size_t at = message.find("%1"); at != std::string::npos; at = message.find("%1")) {
        message.replace(at, 2, "the file");
    }
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(code)
                           : message + " (error " + std::to_string(code) + ")";
}

void* findSymbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

// The path in the ANSI code page, as LoadLibraryA reads it, made wide so that a path of
// more than MAX_PATH characters loads too.
std::wstring widePath(const std::string& path) {
    const int size = static_cast<int>(path.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, path.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.data(), size, wide.data(), length);
    return wide;
}
#else
void* findSymbol(void* handle, const char* name) {
    return dlsym(handle, name);
}
#endif

template <typename Function>
bool lookUp(void* handle, const char* name, Function& function, std::string& error) {
    void* symbol = findSymbol(handle, name);
    if (symbol == nullptr) {
        error = "does not export " + std::string(name);
        return false;
    }
    function = reinterpret_cast<Function>(symbol);
    return true;
}

}  // namespace

const char* libraryExtension() {
#if defined(_WIN32)
    return ".dll";
#else
    return ".so";
#endif
}

PluginLibrary::~PluginLibrary() {
    if (handle_ != nullptr) {
#if defined(_WIN32)
        FreeLibrary(static_cast<HMODULE>(handle_));
#else
        dlclose(handle_);
#endif
    }
}

bool PluginLibrary::open(const std::string& path) {
#if defined(_WIN32)
    handle_ = reinterpret_cast<void*>(LoadLibraryW(widePath(path).c_str()));
    if (handle_ == nullptr) {
        error_ = "cannot be loaded: " + lastErrorText();
        return false;
    }
#else
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        error_ = std::string("cannot be loaded: ") + (reason ? reason : "unknown reason");
        return false;
    }
#endif
    // Every entry point of the list, in its order; the first one missing is reported.
    EntryPoints& e = entryPoints_;
#define VELKOR_LOOK_UP(name) &&lookUp(handle_, #name, e.name, error_)
    return true VELKOR_FOR_EACH_ENTRY_POINT(VELKOR_LOOK_UP);
#undef VELKOR_LOOK_UP
}

}  // namespace velkor::host
