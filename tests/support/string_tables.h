#pragma once

#include <windows.h>

#include <map>
#include <string>

namespace zelk_test {

// A language's messages by id.
using StringTable = std::map<UINT, std::wstring>;

// Every message of every language in the string tables of an image loaded as a data file, as the
// resource loader reads them: the ids that the program defines a text for, and no other.
std::map<LANGID, StringTable> stringTablesOf(HMODULE image);

} // namespace zelk_test
