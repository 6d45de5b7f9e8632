#include "win32/error_text.h"

#include "win32/fixed_text.h"
#include "win32/inserts.h"

#include <memory>

namespace win32 {
namespace {

struct LocalFreer {
    void operator()(wchar_t* text) const noexcept { LocalFree(text); }
};

} // namespace

std::wstring errorText(DWORD error, std::wstring_view subject)
{
    wchar_t* buffer = nullptr;
    // FORMAT_MESSAGE_IGNORE_INSERTS: the inserts are filled in below, where an insert that the
    // system's text has and the subject does not cannot read past what was given.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    const std::unique_ptr<wchar_t, LocalFreer> owner(buffer);
    if (length == 0) {
        return {};
    }
    // Every insert is the subject.
    const std::wstring_view insert = subject.empty() ? std::wstring_view(L"\u2026") : subject;
    std::wstring text;
    fillInsertsBy(
        std::wstring_view(buffer, length), [insert](std::size_t) { return std::optional(insert); },
        [&text](std::wstring_view part) { text += part; });
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
        text.pop_back();
    }
    return text;
}

std::wstring errorCode(DWORD error)
{
    if ((error & 0x80000000U) == 0) {
        return std::to_wstring(error);
    }
    return std::wstring(HexNumber(error, 8).view());
}

} // namespace win32
