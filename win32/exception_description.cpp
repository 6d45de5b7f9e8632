#include "win32/exception_description.h"

#include <cstdint>

namespace win32 {
namespace {

struct KnownException {
    DWORD code;
    const wchar_t* meaning;
};

// The codes that a crashing library raises in practice. The system's own texts for them come
// from FormatMessage, which needs the heap.
constexpr KnownException kKnownExceptions[] = {
    {EXCEPTION_ACCESS_VIOLATION, L"an access violation"},
    {EXCEPTION_STACK_OVERFLOW, L"a stack overflow"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, L"an illegal instruction"},
    {EXCEPTION_PRIV_INSTRUCTION, L"a privileged instruction"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, L"an integer division by zero"},
    {EXCEPTION_INT_OVERFLOW, L"an integer overflow"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, L"a floating-point division by zero"},
    {EXCEPTION_FLT_INVALID_OPERATION, L"an invalid floating-point operation"},
    {EXCEPTION_FLT_OVERFLOW, L"a floating-point overflow"},
    {EXCEPTION_FLT_UNDERFLOW, L"a floating-point underflow"},
    {EXCEPTION_FLT_INEXACT_RESULT, L"an inexact floating-point result"},
    {EXCEPTION_FLT_DENORMAL_OPERAND, L"a denormal floating-point operand"},
    {EXCEPTION_FLT_STACK_CHECK, L"a floating-point stack overflow or underflow"},
    {EXCEPTION_IN_PAGE_ERROR, L"a page of memory could not be read in"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, L"a misaligned memory access"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, L"an array index out of bounds"},
    {EXCEPTION_BREAKPOINT, L"a breakpoint"},
    {EXCEPTION_NONCONTINUABLE_EXCEPTION, L"an attempt to continue after an exception that forbids it"},
    {EXCEPTION_INVALID_DISPOSITION, L"an exception handler that gave an invalid answer"},
    {0xC0000374, L"a corrupted heap"},
    {0xC0000409, L"a stack buffer overrun"},
    {0xE06D7363, L"a Visual C++ exception that nothing caught"},
    {0x20474343, L"a GCC C++ exception that nothing caught"},
    {0x0EEDFADE, L"a Delphi exception that nothing caught"},
};

const wchar_t* meaningOf(DWORD code) noexcept
{
    for (const KnownException& known : kKnownExceptions) {
        if (known.code == code) {
            return known.meaning;
        }
    }
    return L"an exception that nothing handled";
}

constexpr int kAddressDigits = 2 * sizeof(void*);

// For an access violation the system says what was done, and to which address.
void describeAccess(const EXCEPTION_RECORD& record, FixedText& text) noexcept
{
    if (record.NumberParameters < 2) {
        return;
    }
    switch (record.ExceptionInformation[0]) {
    case 0:
        text << L" (reading ";
        break;
    case 1:
        text << L" (writing ";
        break;
    case 8:
        text << L" (running code at ";
        break;
    default:
        text << L" (at ";
        break;
    }
    text.appendHex(record.ExceptionInformation[1], kAddressDigits) << L")";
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

void describeException(const EXCEPTION_RECORD& record, FixedText& text) noexcept
{
    text << L"Exception ";
    text.appendHex(record.ExceptionCode, 8) << L": " << meaningOf(record.ExceptionCode);
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
        describeAccess(record, text);
    }
    text << L".\n";

    const auto address = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
    const HMODULE module = moduleAt(record.ExceptionAddress);
    wchar_t path[MAX_PATH] = {};
    if (module == nullptr || GetModuleFileNameW(module, path, MAX_PATH) == 0) {
        text << L"It happened outside every module, at address ";
        text.appendHex(address, kAddressDigits) << L".";
        return;
    }
    const wchar_t* name = path;
    for (const wchar_t* at = path; *at != L'\0'; ++at) {
        if (*at == L'\\' || *at == L'/') {
            name = at + 1;
        }
    }
    text << L"It happened in " << name << L" at offset ";
    text.appendHex(address - reinterpret_cast<std::uintptr_t>(module), 8) << L".";
}

} // namespace win32
