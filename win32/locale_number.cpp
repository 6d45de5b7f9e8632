#include "win32/locale_number.h"

#include <windows.h>

#include <iterator>

namespace win32 {
namespace {

UINT localeNumberInfo(LCTYPE type, UINT fallback) noexcept
{
    DWORD value = 0;
    return GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type | LOCALE_RETURN_NUMBER, reinterpret_cast<wchar_t*>(&value),
                           sizeof value / sizeof(wchar_t)) != 0
               ? value
               : fallback;
}

} // namespace

UINT numberGrouping(const wchar_t* text) noexcept
{
    UINT value = 0;
    bool repeats = false;
    for (const wchar_t* at = text; *at != L'\0'; ++at) {
        if (*at == L'0' && at[1] == L'\0' && at != text) {
            repeats = true;
        } else if (*at >= L'1' && *at <= L'9') {
            value = value * 10 + static_cast<UINT>(*at - L'0');
        }
    }
    return repeats ? value : value * 10;
}

std::wstring localeNumber(std::uint64_t value)
{
    std::wstring digits = std::to_wstring(value);
    wchar_t decimal[8] = L".";
    wchar_t thousands[8] = L",";
    wchar_t groups[16] = L"3;0";
    GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, decimal, static_cast<int>(std::size(decimal)));
    GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, thousands, static_cast<int>(std::size(thousands)));
    GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SGROUPING, groups, static_cast<int>(std::size(groups)));
    NUMBERFMTW format{};
    format.NumDigits = 0;
    format.LeadingZero = localeNumberInfo(LOCALE_ILZERO, 1);
    format.Grouping = numberGrouping(groups);
    format.lpDecimalSep = decimal;
    format.lpThousandSep = thousands;
    format.NegativeOrder = localeNumberInfo(LOCALE_INEGNUMBER, 1);
    wchar_t written[64];
    if (GetNumberFormatEx(LOCALE_NAME_USER_DEFAULT, 0, digits.c_str(), &format, written,
                          static_cast<int>(std::size(written))) == 0) {
        return digits;
    }
    return written;
}

} // namespace win32
