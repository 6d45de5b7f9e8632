// A stand-in for the closed upload library, for demonstration and tests. It sends nothing
// anywhere: it only says what it was given, without the password.

#include "upload/zelk_library.h"

#include <windows.h>

#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace {

// The reply buffer's bytes, its NUL included, as the program promises them.
constexpr std::size_t kReplyCapacity = 1001;

// ADIF tags are not case-sensitive: <EOR>, <eor> and <Eor> all end a record.
std::size_t countRecords(const char* adif)
{
    constexpr char kEndOfRecord[] = "<eor>";
    constexpr std::size_t kLength = sizeof kEndOfRecord - 1;
    std::size_t count = 0;
    for (const char* at = adif; *at != '\0'; ++at) {
        std::size_t matched = 0;
        while (matched < kLength && at[matched] != '\0' &&
               std::tolower(static_cast<unsigned char>(at[matched])) == kEndOfRecord[matched]) {
            ++matched;
        }
        if (matched == kLength) {
            ++count;
        }
    }
    return count;
}

} // namespace

extern "C" void __stdcall SendZELK(char* adif, char* callsign, char* password, char* reply)
{
    static_cast<void>(password);
    const std::size_t records = countRecords(adif);
    // snprintf never writes more than it is given room for, its NUL included, so a long call
    // sign only shortens the reply.
    std::snprintf(reply, kReplyCapacity,
                  "Zelk stand-in library: %zu record%s (%zu bytes of ADIF) for call sign \"%s\" "
                  "received. This is not the Zelk upload library: nothing was sent anywhere.",
                  records, records == 1 ? "" : "s", std::strlen(adif), callsign);
}

static_assert(std::is_same_v<decltype(&SendZELK), upload::SendZelkEntry>,
              "SendZELK must have the signature with which the program calls it");
