#pragma once

#include "upload/reply_buffer.h"

#include <optional>
#include <string>

namespace upload {

// The upload library's one entry. Its arguments are the ADIF text, the call sign, the password
// and the reply buffer, each NUL-terminated library text; they are char*, not const char*,
// because the library may write into its copies. On 32-bit x86 the library should export it
// stdcall; the call copes with cdecl too.
using SendZelkEntry = void(__stdcall*)(char* adif, char* callsign, char* password, char* reply);

// The file name by which the program loads the upload library, with no folder: the platform's
// library search decides where it is found.
inline constexpr wchar_t kZelkLibraryFileName[] = L"zelk.DLL";

// The binding to the upload library and what the library needs of its host for the whole run:
// the window's thread in a single-threaded apartment, and the reply buffer. All are made at
// first use and kept for the rest of the run.
class ZelkLibrary {
public:
    explicit ZelkLibrary(std::wstring fileName = kZelkLibraryFileName);

    // Loads the library and looks up its entry the first time it succeeds; after that, the
    // address it found. The library is never unloaded: it may keep state or threads of its own
    // for as long as the process runs. Throws SendFailure and stays unbound, so that the next
    // call tries again.
    SendZelkEntry entry();

    // Throws SendFailure when it cannot be made; the next call tries again.
    ReplyBuffer& replyBuffer();

private:
    std::wstring fileName_;
    bool inApartment_ = false;
    SendZelkEntry entry_ = nullptr;
    std::optional<ReplyBuffer> replyBuffer_;
};

} // namespace upload
