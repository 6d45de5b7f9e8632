#include "crash/exception_description.h"

#include "messages/messages.h"

#include <cstdint>
#include <string_view>

namespace crash {
namespace {

struct KnownException {
    DWORD code;
    UINT meaning;
};

// The codes that a crashing library raises in practice. The system's own texts for them come
// from FormatMessage, which needs the heap.
constexpr KnownException kKnownExceptions[] = {
    {EXCEPTION_ACCESS_VIOLATION, IDS_MEANING_ACCESS_VIOLATION},
    {EXCEPTION_STACK_OVERFLOW, IDS_MEANING_STACK_OVERFLOW},
    {EXCEPTION_ILLEGAL_INSTRUCTION, IDS_MEANING_ILLEGAL_INSTRUCTION},
    {EXCEPTION_PRIV_INSTRUCTION, IDS_MEANING_PRIV_INSTRUCTION},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, IDS_MEANING_INT_DIVIDE_BY_ZERO},
    {EXCEPTION_INT_OVERFLOW, IDS_MEANING_INT_OVERFLOW},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, IDS_MEANING_FLT_DIVIDE_BY_ZERO},
    {EXCEPTION_FLT_INVALID_OPERATION, IDS_MEANING_FLT_INVALID_OPERATION},
    {EXCEPTION_FLT_OVERFLOW, IDS_MEANING_FLT_OVERFLOW},
    {EXCEPTION_FLT_UNDERFLOW, IDS_MEANING_FLT_UNDERFLOW},
    {EXCEPTION_FLT_INEXACT_RESULT, IDS_MEANING_FLT_INEXACT_RESULT},
    {EXCEPTION_FLT_DENORMAL_OPERAND, IDS_MEANING_FLT_DENORMAL_OPERAND},
    {EXCEPTION_FLT_STACK_CHECK, IDS_MEANING_FLT_STACK_CHECK},
    {EXCEPTION_IN_PAGE_ERROR, IDS_MEANING_IN_PAGE_ERROR},
    {EXCEPTION_DATATYPE_MISALIGNMENT, IDS_MEANING_DATATYPE_MISALIGNMENT},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, IDS_MEANING_ARRAY_BOUNDS_EXCEEDED},
    {EXCEPTION_BREAKPOINT, IDS_MEANING_BREAKPOINT},
    {EXCEPTION_NONCONTINUABLE_EXCEPTION, IDS_MEANING_NONCONTINUABLE_EXCEPTION},
    {EXCEPTION_INVALID_DISPOSITION, IDS_MEANING_INVALID_DISPOSITION},
    {0xC0000374, IDS_MEANING_HEAP_CORRUPTION},
    {0xC0000409, IDS_MEANING_STACK_BUFFER_OVERRUN},
    {0xE06D7363, IDS_MEANING_VISUAL_CPP_EXCEPTION},
    {0x20474343, IDS_MEANING_GCC_EXCEPTION},
    {0x0EEDFADE, IDS_MEANING_DELPHI_EXCEPTION},
};

UINT meaningOf(DWORD code) noexcept
{
    for (const KnownException& known : kKnownExceptions) {
        if (known.code == code) {
            return known.meaning;
        }
    }
    return IDS_MEANING_UNKNOWN;
}

constexpr int kAddressDigits = 2 * sizeof(void*);

// For an access violation the system says what was done, and to which address.
UINT firstLineFor(const EXCEPTION_RECORD& record) noexcept
{
    if (record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record.NumberParameters < 2) {
        return IDS_EXCEPTION;
    }
    switch (record.ExceptionInformation[0]) {
    case 0:
        return IDS_EXCEPTION_READING;
    case 1:
        return IDS_EXCEPTION_WRITING;
    case 8:
        return IDS_EXCEPTION_EXECUTING;
    default:
        return IDS_EXCEPTION_AT;
    }
}

} // namespace

HMODULE moduleAt(const void* address) noexcept
{
    HMODULE module = nullptr;
    // For a null address the system answers with the program's own module.
    if (address == nullptr ||
        !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<const wchar_t*>(address), &module)) {
        return nullptr;
    }
    return module;
}

void describeException(const EXCEPTION_RECORD& record, LANGID language, win32::FixedText& text) noexcept
{
    // The meaning is a message of its own; it is filled in first, into a text of its own.
    win32::FixedText meaning;
    messages::appendText(meaning, language, meaningOf(record.ExceptionCode));
    const win32::HexNumber code(record.ExceptionCode, 8);
    const win32::HexNumber accessed(record.NumberParameters >= 2 ? record.ExceptionInformation[1] : 0, kAddressDigits);
    messages::appendText(text, language, firstLineFor(record), {code.view(), meaning.c_str(), accessed.view()});
    text << L"\n";

    const auto address = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
    const HMODULE module = moduleAt(record.ExceptionAddress);
    wchar_t path[MAX_PATH] = {};
    if (module == nullptr || GetModuleFileNameW(module, path, MAX_PATH) == 0) {
        messages::appendText(text, language, IDS_EXCEPTION_OUTSIDE_MODULES,
                             {win32::HexNumber(address, kAddressDigits).view()});
        return;
    }
    const wchar_t* name = path;
    for (const wchar_t* at = path; *at != L'\0'; ++at) {
        if (*at == L'\\' || *at == L'/') {
            name = at + 1;
        }
    }
    const win32::HexNumber offset(address - reinterpret_cast<std::uintptr_t>(module), 8);
    messages::appendText(text, language, IDS_EXCEPTION_IN_MODULE, {name, offset.view()});
}

} // namespace crash
