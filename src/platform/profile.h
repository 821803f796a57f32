// The calls the settings file needs from the platform: an existence test, and INI reading
// and writing by section and key.
// Windows has them as profile calls; elsewhere the project's own INI file code stands in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velkor::platform {

// Anything found at the path counts as present.
bool fileExists(const char* path) noexcept;

// The integer the key's value text holds; fallback when the file, section or key is
// missing.
int32_t readProfileInt(const char* section, const char* key, int32_t fallback,
                       const char* path) noexcept;

// The key's value text, cut to size - 1 characters and terminated; fallback when the file,
// section or key is missing. Returns the length copied.
std::size_t readProfileString(const char* section, const char* key, const char* fallback,
                              char* buffer, std::size_t size, const char* path) noexcept;

// Sets the key's value text, creating the file and the section when missing. The result
// is not reported: a failed write leaves everything as it was.
void writeProfileString(const char* section, const char* key, const char* value,
                        const char* path) noexcept;

// Where each profile write replaces the whole file (the project's own INI code), a new
// settings file is filled as a draft beside it and then put in place whole, so a full
// disk never leaves a file holding only some of the keys.
inline constexpr bool kProfileFilesMadeFromDraft =
#if defined(_WIN32)
    false;
#else
    true;
#endif

// A name beside path for the draft of a new file, of this process's own.
std::string draftPathFor(const std::string& path);

// Puts the draft in place at path unless something is there by now; the draft is gone
// afterwards either way.
void publishDraft(const std::string& draft, const std::string& path) noexcept;

// Removes a draft that is not to be used.
void discardDraft(const std::string& draft) noexcept;

}  // namespace velkor::platform
