#include "win32/error_text.h"

#include "win32/fixed_text.h"

#include <memory>

namespace win32 {
namespace {

struct LocalFreer {
    void operator()(wchar_t* text) const noexcept { LocalFree(text); }
};

// Each insert, %1 to %99 with its format (%1!s!) if any, replaced by the subject.
std::wstring filledIn(const std::wstring& text, std::wstring_view subject)
{
    std::wstring filled;
    filled.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool insert = text[at] == L'%' && at + 1 < text.size() && text[at + 1] >= L'1' && text[at + 1] <= L'9';
        if (!insert) {
            filled += text[at];
            continue;
        }
        ++at;
        while (at + 1 < text.size() && text[at + 1] >= L'0' && text[at + 1] <= L'9') {
            ++at;
        }
        if (at + 1 < text.size() && text[at + 1] == L'!') {
            const std::size_t formatEnd = text.find(L'!', at + 2);
            at = formatEnd == std::wstring::npos ? at : formatEnd;
        }
        filled += subject;
    }
    return filled;
}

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
    std::wstring text = filledIn(std::wstring(buffer, length), subject.empty() ? std::wstring_view(L"\u2026") : subject);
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
