#pragma once

#include "win32/fixed_text.h"

#include <windows.h>

namespace crash {

// Describes an exception for a person, in the given language of the program's messages: its
// code in hex and what it means, and the module and offset where it happened. Needs no heap.
void describeException(const EXCEPTION_RECORD& record, LANGID language, win32::FixedText& text) noexcept;

// The module whose image holds the address; null if none does. Needs no heap.
HMODULE moduleAt(const void* address) noexcept;

} // namespace crash
