#pragma once

#include "app/box_outcome.h"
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

// The box kept less of a text than it was given, and has its text of before back (putBack), or
// holds part of it.
std::wstring notTakenWholeRefusal(RefusedBox box, bool putBack);
// What the box did not take of a paste or a drop, and why.
std::wstring refusalText(RefusedBox box, const Refusal& refusal);
// The same where there is no memory to say more: that there was none. Needs no heap.
const wchar_t* refusalTextWithoutHeap(RefusedBox box, const Refusal& refusal) noexcept;

} // namespace app
