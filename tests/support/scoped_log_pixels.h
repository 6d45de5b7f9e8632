#pragma once

#include <windows.h>

namespace zelk_test {

// Sets the dpi for the programs started while it lives, and puts the old value back. Wine 8 takes
// the system's dpi from LogPixels under HKEY_CURRENT_CONFIG\Software\Fonts when a program starts.
class ScopedLogPixels {
public:
    explicit ScopedLogPixels(DWORD dpi)
    {
        // The key that 64-bit Wine reads, from a 32-bit test as well.
        RegCreateKeyExW(HKEY_CURRENT_CONFIG, L"Software\\Fonts", 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_WOW64_64KEY, nullptr, &key_, nullptr);
        DWORD size = sizeof previous_;
        hadValue_ = RegQueryValueExW(key_, kValue, nullptr, nullptr, reinterpret_cast<BYTE*>(&previous_), &size) ==
                    ERROR_SUCCESS;
        set(dpi);
    }
    ScopedLogPixels(const ScopedLogPixels&) = delete;
    ScopedLogPixels& operator=(const ScopedLogPixels&) = delete;
    ~ScopedLogPixels()
    {
        if (hadValue_) {
            set(previous_);
        } else {
            RegDeleteValueW(key_, kValue);
        }
        RegCloseKey(key_);
    }

private:
    static constexpr wchar_t kValue[] = L"LogPixels";
    void set(DWORD dpi) const
    {
        RegSetValueExW(key_, kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
    }

    HKEY key_ = nullptr;
    DWORD previous_ = 96;
    bool hadValue_ = false;
};

} // namespace zelk_test
