#pragma once

#include "app/whole_paste.h"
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
// Which box a refusal is about: those of the log box say what to do with a log instead.
enum class RefusedBox { Log, Other };

// A pasted or dragged text would make the box's text `characters` long, more than the `most`
// that was checked.
std::wstring textTooLongRefusal(RefusedBox box, std::size_t characters, std::size_t most);
// The box kept less of a text than it was given, and has its text of before back (putBack), or
// holds part of it.
std::wstring notTakenWholeRefusal(RefusedBox box, bool putBack);
// The system could not say which files a drop or a paste named; error says why.
std::wstring filesNotReadRefusal(DWORD error);
// What a paste into the box could not do, and why.
std::wstring pasteRefusal(RefusedBox box, const PasteRefusal& refusal);
// The same where there is no memory to say more: that there was none. Needs no heap.
const wchar_t* pasteRefusalWithoutHeap(RefusedBox box, const PasteRefusal& refusal) noexcept;
// A dragged text holds nothing.
std::wstring emptyTextRefusal();
// The system could not hand over what was dropped; error (a system error or an HRESULT) says why.
std::wstring dropNotReadRefusal(bool files, DWORD error);

} // namespace app
