#include "win32/text_file.h"

#include "win32/long_path.h"
#include "win32/unique_handle.h"

#include <climits>
#include <cstdint>
#include <exception>
#include <limits>
#include <string_view>

namespace win32 {
namespace {

using Reason = TextFileError::Reason;

// The platform's conversions and its edit controls count in int.
constexpr std::uint64_t kMostCharacters = INT_MAX;
constexpr std::uint64_t kMostBytesPerCharacter = 3;

template <typename Text>
void resizeFor(Text& text, std::size_t length)
{
    try {
        text.resize(length);
    } catch (const std::exception&) {
        // std::bad_alloc, or std::length_error where a 32-bit process cannot address the length.
        throw TextFileError(Reason::NoMemory, ERROR_NOT_ENOUGH_MEMORY);
    }
}

std::string fileBytes(const std::wstring& givenPath, std::uint64_t mostCharacters)
{
    const std::wstring path = extendedLengthPath(givenPath);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw TextFileError(Reason::Folder);
    }
    // A logging program may still have its log open for writing.
    const HANDLE opened = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        throw TextFileError(Reason::Unreadable, GetLastError());
    }
    const UniqueKernelHandle file(opened);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) {
        throw TextFileError(Reason::Unreadable, GetLastError());
    }
    // No encoding takes more than three bytes for a character (UTF-8, for most of the BMP), and a
    // byte-order mark takes three at most: a file larger than that for the most characters holds
    // more of them, and is not read at all.
    const auto byteCount = static_cast<std::uint64_t>(size.QuadPart);
    if (byteCount > kMostBytesPerCharacter * (mostCharacters + 1) || byteCount > std::numeric_limits<std::size_t>::max()) {
        throw TextFileError::overLimit(Reason::TooManyBytes, byteCount);
    }
    std::string bytes;
    resizeFor(bytes, static_cast<std::size_t>(byteCount));
    std::size_t read = 0;
    while (read < bytes.size()) {
        constexpr std::size_t kChunk = std::size_t{64} * 1024 * 1024;
        DWORD chunk = 0;
        const auto wanted = static_cast<DWORD>(bytes.size() - read < kChunk ? bytes.size() - read : kChunk);
        if (!ReadFile(file.get(), bytes.data() + read, wanted, &chunk, nullptr)) {
            throw TextFileError(Reason::Unreadable, GetLastError());
        }
        if (chunk == 0) {
            // The file became shorter while it was read.
            bytes.resize(read);
            break;
        }
        read += chunk;
    }
    return bytes;
}

// False if the bytes are not valid in the code page and the flags tell the conversion to refuse
// them.
bool decodeInto(std::wstring& text, UINT codePage, DWORD flags, std::string_view bytes, std::uint64_t mostCharacters)
{
    if (bytes.empty()) {
        return true;
    }
    // The conversions count in int. Only a 64-bit process that read more than 2 GiB of a log,
    // more than any build's most characters let through, comes into the branch.
    if (bytes.size() > kMostCharacters) {
        throw TextFileError::overLimit(Reason::TooManyBytes, static_cast<std::uint64_t>(bytes.size()));
    }
    const auto byteLength = static_cast<int>(bytes.size());
    // No code page makes more characters than bytes, so room for that many will do in one pass.
    // Where that is more than the most, the characters are counted first.
    std::size_t room = bytes.size();
    if (room > mostCharacters) {
        const int length = MultiByteToWideChar(codePage, flags, bytes.data(), byteLength, nullptr, 0);
        if (length == 0) {
            if (GetLastError() == ERROR_NO_UNICODE_TRANSLATION) {
                return false;
            }
            // The conversion's other failures are for flags, code pages and buffers that this code
            // never gives it.
            throw TextFileError(Reason::Unreadable, GetLastError()); // GCOVR_EXCL_LINE
        }
        if (static_cast<std::uint64_t>(length) > mostCharacters) {
            throw TextFileError::overLimit(Reason::TooManyCharacters, static_cast<std::uint64_t>(length));
        }
        room = static_cast<std::size_t>(length);
    }
    resizeFor(text, room);
    const int length =
        MultiByteToWideChar(codePage, flags, bytes.data(), byteLength, text.data(), static_cast<int>(text.size()));
    if (length == 0) {
        if (GetLastError() == ERROR_NO_UNICODE_TRANSLATION) {
            return false;
        }
        // As above: for arguments that this code never gives.
        throw TextFileError(Reason::Unreadable, GetLastError()); // GCOVR_EXCL_LINE
    }
    text.resize(static_cast<std::size_t>(length));
    return true;
}

// The UTF-16 units of UTF-8 that may be ill-formed, handed to emit one by one. Each well-formed
// sequence is its character; each maximal part of an ill-formed one, a lead byte with those of
// the continuation bytes that its sequence allows, is one U+FFFD, as Unicode recommends. The
// platform's conversion leaves the number of U+FFFD to each Windows and Wine: this way it is the
// same everywhere, and as the README says.
template <typename Emit>
void forEachUtf8Unit(std::string_view bytes, Emit emit)
{
    constexpr wchar_t kReplacement = 0xFFFD;
    for (std::size_t index = 0; index < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[index]);
        if (lead < 0x80) {
            emit(static_cast<wchar_t>(lead));
            ++index;
            continue;
        }
        // How long the lead byte's sequence is, and the range of the byte after it (Unicode's
        // table 3-7); every later byte is 0x80 to 0xBF.
        std::size_t length = 0;
        unsigned char secondLowest = 0x80;
        unsigned char secondHighest = 0xBF;
        std::uint32_t value = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1FU;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            secondLowest = lead == 0xE0 ? 0xA0 : 0x80;
            secondHighest = lead == 0xED ? 0x9F : 0xBF;
            value = lead & 0x0FU;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            secondLowest = lead == 0xF0 ? 0x90 : 0x80;
            secondHighest = lead == 0xF4 ? 0x8F : 0xBF;
            value = lead & 0x07U;
        } else {
            emit(kReplacement);
            ++index;
            continue;
        }
        std::size_t taken = 1;
        for (; taken < length && index + taken < bytes.size(); ++taken) {
            const auto next = static_cast<unsigned char>(bytes[index + taken]);
            if (next < (taken == 1 ? secondLowest : 0x80) || next > (taken == 1 ? secondHighest : 0xBF)) {
                break;
            }
            value = (value << 6) | (next & 0x3FU);
        }
        index += taken;
        if (taken < length) {
            emit(kReplacement);
        } else if (value >= 0x10000) {
            emit(static_cast<wchar_t>(0xD800 + ((value - 0x10000) >> 10)));
            emit(static_cast<wchar_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
        } else {
            emit(static_cast<wchar_t>(value));
        }
    }
}

std::wstring utf8WithReplacements(std::string_view bytes, std::uint64_t mostCharacters)
{
    std::uint64_t length = 0;
    forEachUtf8Unit(bytes, [&length](wchar_t) { ++length; });
    if (length > mostCharacters) {
        throw TextFileError::overLimit(Reason::TooManyCharacters, length);
    }
    std::wstring text;
    resizeFor(text, static_cast<std::size_t>(length));
    std::size_t at = 0;
    forEachUtf8Unit(bytes, [&text, &at](wchar_t unit) { text[at++] = unit; });
    return text;
}

std::wstring utf16(std::string_view bytes, bool bigEndian, std::uint64_t mostCharacters)
{
    if (bytes.size() / 2 > mostCharacters) {
        throw TextFileError::overLimit(Reason::TooManyCharacters, static_cast<std::uint64_t>(bytes.size() / 2));
    }
    std::wstring text;
    resizeFor(text, bytes.size() / 2);
    for (std::size_t index = 0; index < text.size(); ++index) {
        const auto first = static_cast<unsigned char>(bytes[2 * index]);
        const auto second = static_cast<unsigned char>(bytes[2 * index + 1]);
        text[index] = static_cast<wchar_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return text;
}

std::wstring decoded(std::string_view bytes, std::uint64_t mostCharacters)
{
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
    constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
    std::wstring text;
    if (bytes.starts_with(kUtf8Mark)) {
        text = utf8WithReplacements(bytes.substr(kUtf8Mark.size()), mostCharacters);
    } else if (bytes.starts_with(kUtf16LeMark)) {
        text = utf16(bytes.substr(kUtf16LeMark.size()), false, mostCharacters);
    } else if (bytes.starts_with(kUtf16BeMark)) {
        text = utf16(bytes.substr(kUtf16BeMark.size()), true, mostCharacters);
    } else if (!decodeInto(text, CP_UTF8, MB_ERR_INVALID_CHARS, bytes, mostCharacters) &&
               !decodeInto(text, CP_ACP, 0, bytes, mostCharacters)) {
        // The system's code page takes every byte: where the system says that it did not, what the
        // UTF-8 attempt left in the text is no reading of the file.
        throw TextFileError(Reason::Unreadable, GetLastError());
    }
    return text;
}

} // namespace

std::wstring readTextFile(const std::wstring& path, std::size_t mostCharacters)
{
    const std::uint64_t most = mostCharacters < kMostCharacters ? mostCharacters : kMostCharacters;
    std::wstring text = decoded(fileBytes(path, most), most);
    if (text.empty()) {
        throw TextFileError(Reason::Empty);
    }
    // A box's text ends at its first NUL; a file that holds one is not text, or not in a form
    // that the box can hold.
    if (text.find(L'\0') != std::wstring::npos) {
        throw TextFileError(Reason::NotText);
    }
    return text;
}

} // namespace win32
