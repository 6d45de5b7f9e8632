#pragma once

#include "win32/text_file.h"

#include <windows.h>

#include <cstddef>
#include <string>

namespace app {

// What the user is told where a dropped or pasted log is refused. Each ends by saying that the
// log box keeps its text. Throw std::bad_alloc.

// The file at path could not be taken as a log, for the reason given.
std::wstring fileRefusal(const win32::TextFileError& error, const std::wstring& path);
// More than one file, or none, was dropped or pasted.
std::wstring notOneFileRefusal();
// A pasted or dragged text would make the log `characters` long, more than the box takes.
std::wstring textTooLongRefusal(std::size_t characters);
// The clipboard holds a text, but the system could not hand it over: most likely one far too
// large for this build.
std::wstring clipboardTextNotTakenRefusal();
// A dragged text holds nothing.
std::wstring emptyTextRefusal();
// The system could not hand over what was dropped; error (a system error or an HRESULT) says why.
std::wstring dropNotReadRefusal(bool files, DWORD error);

} // namespace app
