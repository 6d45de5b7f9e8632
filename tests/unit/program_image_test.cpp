// The built program carries the platform's exploit mitigations: read from its file, as the
// loader reads them.

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Parses the built executable's headers, import tables and manifest, and the build's list of
// compile commands, and checks each with gtest. ProgramImage keeps the file's bytes; its methods
// step from the DOS header to the NT headers, the optional header and the section table, and
// fileOffset turns the addresses found there into file offsets for imports. The import tests
// compare the resulting set with a text list or with a second build's set. The pointer size of the
// tests themselves decides which header layout is expected, so tests and program must be built for
// the same width.
constexpr bool kIs64BitBuild = sizeof(void*) == 8;

// A built program's file, read as the loader reads it.
class ProgramImage {
public:
    explicit ProgramImage(const std::filesystem::path& program) : image(zelk_test::readFile(program)) {}

    // Offsets in this class count from the first byte of the file, not of the image mapped in
    // memory, where sections lie at other places.
    const std::string image;

    // Copies the bytes out with memcpy, since an offset need not be aligned for Value; Value must
    // be a plain, trivially copyable type.
    template <typename Value>
    Value at(std::size_t offset) const
    {
        Value value{};
        // A 4-byte value at offset 96 of a 100-byte image still fits; at 98 it would end at 102,
        // so the test fails and the caller goes on with a zeroed value.
        if (offset + sizeof value > image.size()) {
            ADD_FAILURE() << "the image ends before offset " << offset;
            return value;
        }
        std::memcpy(&value, image.data() + offset, sizeof value);
        return value;
    }

    // A wrong signature is recorded but does not stop the caller, which still gets the offset.
    [[nodiscard]] std::size_t ntHeaders() const
    {
        const auto header = at<std::uint32_t>(offsetof(IMAGE_DOS_HEADER, e_lfanew));
        EXPECT_EQ(at<std::uint32_t>(header), IMAGE_NT_SIGNATURE);
        return header;
    }

    [[nodiscard]] std::size_t optionalHeader() const
    {
        // The optional header follows the 4-byte signature and the 20-byte file header, so it
        // starts 24 bytes after the NT headers.
        const std::size_t optional = ntHeaders() + sizeof(std::uint32_t) + sizeof(IMAGE_FILE_HEADER);
        EXPECT_EQ(at<std::uint16_t>(optional),
                  kIs64BitBuild ? IMAGE_NT_OPTIONAL_HDR64_MAGIC : IMAGE_NT_OPTIONAL_HDR32_MAGIC);
        return optional;
    }

    // DllCharacteristics stands at the same place in the optional header of 32-bit and 64-bit images.
    [[nodiscard]] std::uint16_t dllCharacteristics() const
    {
        return at<std::uint16_t>(optionalHeader() + offsetof(IMAGE_OPTIONAL_HEADER32, DllCharacteristics));
    }

    // Where the bytes of a relative virtual address stand in the file.
    [[nodiscard]] std::size_t fileOffset(std::uint32_t rva) const
    {
        const auto fileHeader = at<IMAGE_FILE_HEADER>(ntHeaders() + sizeof(std::uint32_t));
        // The section table follows the optional header, whose length is taken from the file
        // header because its number of data directories can vary.
        const std::size_t sections = optionalHeader() + fileHeader.SizeOfOptionalHeader;
        for (std::size_t index = 0; index < fileHeader.NumberOfSections; ++index) {
            const auto section = at<IMAGE_SECTION_HEADER>(sections + index * sizeof(IMAGE_SECTION_HEADER));
            // Only bytes present in the file count, hence SizeOfRawData: the loader fills the rest
            // of a section with zeros. With a section at address 0x1000 whose data starts at file
            // offset 0x400, address 0x1010 gives 0x410.
            if (rva >= section.VirtualAddress && rva < section.VirtualAddress + section.SizeOfRawData) {
                return section.PointerToRawData + (rva - section.VirtualAddress);
            }
        }
        ADD_FAILURE() << "no section holds address " << rva;
        // The image's size is an offset that holds nothing: at() fails on it and textAt() gives an
        // empty text.
        return image.size();
    }

    [[nodiscard]] std::string textAt(std::size_t offset) const
    {
        // A text that lacks its NUL ends with the image, since c_str() puts a NUL after the last
        // byte.
        return offset < image.size() ? std::string(image.c_str() + offset) : std::string();
    }

    using Thunk = std::conditional_t<kIs64BitBuild, std::uint64_t, std::uint32_t>;
    using OptionalHeader = std::conditional_t<kIs64BitBuild, IMAGE_OPTIONAL_HEADER64, IMAGE_OPTIONAL_HEADER32>;

    // Every function that the loader must find for the program to start, as "library function",
    // the library's name in lower case; by ordinal as "library #ordinal".
    [[nodiscard]] std::set<std::string> imports() const
    {
        // DataDirectory stands further in for 64-bit images, which have wider fields before it, so
        // the layout of this build's width is needed here, unlike for DllCharacteristics.
        const auto directory = at<IMAGE_DATA_DIRECTORY>(optionalHeader() + offsetof(OptionalHeader, DataDirectory) +
                                                        IMAGE_DIRECTORY_ENTRY_IMPORT * sizeof(IMAGE_DATA_DIRECTORY));
        std::set<std::string> found;
        for (std::size_t descriptor = fileOffset(directory.VirtualAddress);; descriptor += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
            const auto entry = at<IMAGE_IMPORT_DESCRIPTOR>(descriptor);
            // The table ends with a zeroed descriptor. HasFailure covers the whole running test,
            // so a bad address, or a failure recorded earlier in the test, ends the walk too
            // instead of letting it run on through wrong data.
            if (entry.Name == 0 || testing::Test::HasFailure()) {
                break;
            }
            std::string library = textAt(fileOffset(entry.Name));
            // Library names are compared without regard to case, and importList lowers its own in
            // the same way; function names keep their case, which matters to the loader.
            std::transform(library.begin(), library.end(), library.begin(),
                           [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
            // OriginalFirstThunk leads to the table of names. Some linkers leave it zero, and then
            // the table at FirstThunk holds the same values in the file, before the loader puts
            // addresses there.
            const std::uint32_t names = entry.OriginalFirstThunk != 0 ? entry.OriginalFirstThunk : entry.FirstThunk;
            for (std::size_t thunk = fileOffset(names);; thunk += sizeof(Thunk)) {
                const auto value = at<Thunk>(thunk);
                if (value == 0 || testing::Test::HasFailure()) {
                    break;
                }
                // The top bit, 31 or 63 by width, marks an import by ordinal, whose number is in
                // the low 16 bits: 0x80000011 in a 32-bit image becomes "#17".
                constexpr Thunk kByOrdinal = Thunk{1} << (sizeof(Thunk) * 8 - 1);
                std::string function = library;
                function += ' ';
                if ((value & kByOrdinal) != 0) {
                    function += '#';
                    function += std::to_string(value & 0xFFFF);
                } else {
                    // Otherwise the value is the address of a 2-byte hint with the name behind it;
                    // the offset of Name skips the hint.
                    function += textAt(fileOffset(static_cast<std::uint32_t>(value)) +
                                       offsetof(IMAGE_IMPORT_BY_NAME, Name));
                }
                found.insert(function);
            }
        }
        return found;
    }
};

class ProgramImageTest : public ::testing::Test {
protected:
    // gtest makes a new fixture for each test, so the program's file is read again for each.
    const ProgramImage program{zelk_test::buildOutputFolder() / L"zelk-upload.exe"};
};

// The Windows versions that the list of imports names, oldest first.
constexpr std::array<const char*, 8> kWindowsVersions{"2000", "XP", "Vista", "7", "8", "8.1", "10", "11"};
// An index into kWindowsVersions, so a version put in before "7" must move it too.
constexpr std::size_t kOldestSupported = 3; // Windows 7 SP1

// The list kept beside the sources: each function that the program may import, with the oldest
// Windows that has it, as Microsoft's documentation gives its "minimum supported client".
std::map<std::string, std::size_t> importList()
{
    std::ifstream file(zelk_test::buildOutputFolder() / L"windows_imports.txt");
    // Without the file the failure is recorded and the list comes back empty.
    EXPECT_TRUE(file) << "windows_imports.txt is missing beside the tests";
    std::map<std::string, std::size_t> list;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string library;
        std::string function;
        std::string windows;
        std::string version;
        // Blank lines and lines that start with '#' are passed over.
        if (!(fields >> library) || library.starts_with('#')) {
            continue;
        }
        // A line "KERNEL32.dll CreateFileW Windows XP" gives the key "kernel32.dll CreateFileW"
        // with the value 1. Words after the version are not read.
        fields >> function >> windows >> version;
        const auto* known = std::find(kWindowsVersions.begin(), kWindowsVersions.end(), version);
        EXPECT_TRUE(windows == "Windows" && known != kWindowsVersions.end()) << "unreadable line: " << line;
        std::transform(library.begin(), library.end(), library.begin(),
                       [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
        // The key must be spelled just as ProgramImage::imports() spells it. An unknown version
        // gets the index 8, past the last one, and so counts as too new; of two lines for one
        // function, the later wins.
        list[library + " " + function] = static_cast<std::size_t>(known - kWindowsVersions.begin());
    }
    return list;
}

#if !defined(_MSC_VER)
// The build that sees the system as Windows 7 SP1 without update KB2533623 does: its loader's two
// functions come from the stand-in loader, and none from kernel32.
TEST(Windows7ProgramImageTest, TakesTheLoadersFunctionsFromTheStandInLoaderAndTheRestFromTheSystem)
{
    const ProgramImage windows7(zelk_test::buildOutputFolder() / L"windows7" / L"zelk-upload.exe");
    const std::set<std::string> imported = windows7.imports();
    for (const char* function : {"LoadLibraryExW", "GetProcAddress"}) {
        EXPECT_TRUE(imported.contains(std::string("windows7-loader.dll ") + function)) << function;
        EXPECT_FALSE(imported.contains(std::string("kernel32.dll ") + function)) << function;
    }
    const std::set<std::string> own = ProgramImage(zelk_test::buildOutputFolder() / L"zelk-upload.exe").imports();
    for (const std::string& function : own) {
        // The space in front makes the whole function name match, whatever the library. The
        // comparison goes one way: the Windows 7 build may import more than the program does.
        if (!function.ends_with(" LoadLibraryExW") && !function.ends_with(" GetProcAddress")) {
            EXPECT_TRUE(imported.contains(function)) << function << " is imported as the program imports it";
        }
    }
}
#endif

TEST_F(ProgramImageTest, AsksForAddressSpaceRandomisationAndNoExecutableData)
{
    // Keeps dllCharacteristics() right, which uses the 32-bit layout for both widths.
    static_assert(offsetof(IMAGE_OPTIONAL_HEADER32, DllCharacteristics) ==
                  offsetof(IMAGE_OPTIONAL_HEADER64, DllCharacteristics));
    const std::uint16_t flags = program.dllCharacteristics();
    EXPECT_TRUE(flags & IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE);
    EXPECT_TRUE(flags & IMAGE_DLLCHARACTERISTICS_NX_COMPAT);
    // An equality, not just a test for the flag: it must be set in a 64-bit build and clear in a
    // 32-bit one.
    EXPECT_EQ((flags & IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA) != 0, kIs64BitBuild);
}

TEST_F(ProgramImageTest, ImportsNothingThatWindows7Lacks)
{
#if defined(ZELK_COVERAGE)
    GTEST_SKIP() << "left out of the coverage build: gcov's runtime imports C runtime functions that the shipped "
                    "program does not, and the shipped build keeps this check";
#endif
    const std::set<std::string> imported = program.imports();
    // With no imports the loop below would check nothing and pass.
    ASSERT_FALSE(imported.empty());
    const std::map<std::string, std::size_t> list = importList();
    for (const std::string& function : imported) {
        const auto entry = list.find(function);
        if (entry == list.end()) {
            ADD_FAILURE() << function << " is imported but not in windows_imports.txt: add it with the oldest Windows "
                          << "that has it, or take it at run time";
        } else {
            // Versions are compared by index: "Vista" is 2 and passes, "8" is 4 and fails. Entries
            // of the list that the program does not import are ignored.
            EXPECT_LE(entry->second, kOldestSupported)
                << function << " needs Windows " << kWindowsVersions[entry->second]
                << ": take it from its library at run time, with a fallback";
        }
    }
}

// The manifest as the built program carries it.
std::string manifestOf(const std::filesystem::path& program)
{
    // Mapped as data, the program does not run, and its resources can still be found.
    const HMODULE image = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    EXPECT_NE(image, nullptr);
    // An executable's own manifest has the resource number 1.
    const HRSRC resource = image != nullptr ? FindResourceW(image, MAKEINTRESOURCEW(1), RT_MANIFEST) : nullptr;
    const HGLOBAL loaded = resource != nullptr ? LoadResource(image, resource) : nullptr;
    std::string manifest;
    if (loaded != nullptr) {
        // The bytes belong to the mapping, so they are copied before FreeLibrary; their length
        // comes from SizeofResource because no NUL ends them.
        manifest.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(image, resource));
    }
    if (image != nullptr) {
        FreeLibrary(image);
    }
    return manifest;
}

// The text of the manifest's one element of that name.
std::string elementText(const std::string& manifest, const std::string& name)
{
    // The space after the name keeps "dpiAware" from matching "<dpiAwareness", and means that the
    // element must carry an attribute, such as its xmlns.
    const std::size_t open = manifest.find("<" + name + " ");
    const std::size_t start = manifest.find('>', open);
    const std::size_t end = manifest.find("</" + name + ">", start);
    EXPECT_NE(open, std::string::npos) << "no " << name;
    // The text lies between the '>' of the opening tag and the closing tag; an element that is
    // missing or not closed gives an empty text.
    return open != std::string::npos && end != std::string::npos ? manifest.substr(start + 1, end - start - 1) : "";
}

std::string lowerCase(std::string text)
{
    // tolower is undefined for negative values, so each char goes through unsigned char first.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return text;
}

// Windows reads dpiAwareness as a list and takes the first value that it knows; from Windows 10
// 1607 on, where the element is present, dpiAware is not read at all.
TEST(ManifestTest, EveryWindowsTakesThePerMonitorAwarenessThatItKnows)
{
    const std::string manifest = manifestOf(zelk_test::buildOutputFolder() / L"zelk-upload.exe");
    ASSERT_FALSE(manifest.empty());
    std::vector<std::string> listed;
    std::istringstream values(elementText(manifest, "dpiAwareness"));
    for (std::string value; std::getline(values, value, ',');) {
        // Spaces around a value are cut off; a value of nothing but spaces becomes empty.
        value.erase(0, value.find_first_not_of(' '));
        value.erase(value.find_last_not_of(' ') + 1);
        listed.push_back(lowerCase(value));
    }
    const struct {
        const char* windows;
        std::set<std::string> knows;
        const char* takes;
    } systems[] = {
        {"10 1607", {"unaware", "system", "permonitor"}, "permonitor"},
        {"10 1703 and later", {"unaware", "system", "permonitor", "permonitorv2"}, "permonitorv2"},
    };
    for (const auto& system : systems) {
        // Searches in the order of the manifest's list, not of what the system knows. From
        // "PerMonitorV2, PerMonitor", 1607 skips the first and takes the second, while 1703 takes
        // the first; in the reverse order 1703 would get "permonitor" and fail.
        const auto taken = std::find_if(listed.begin(), listed.end(),
                                        [&](const std::string& value) { return system.knows.contains(value); });
        // Must stop the test here, because the next line dereferences the iterator.
        ASSERT_NE(taken, listed.end()) << "Windows " << system.windows << " knows none of the list";
        EXPECT_EQ(*taken, system.takes) << "Windows " << system.windows;
    }
    // Windows 8.1 reads dpiAware alone, and Windows 7 and 8 take its "true".
    EXPECT_EQ(lowerCase(elementText(manifest, "dpiAware")), "true/pm");
    EXPECT_EQ(manifest.find("<activeCodePage"), std::string::npos) << "the library takes the system's code page";
}

// The protector and the fortified functions are the compiler's work: the flags must reach every
// compile of the program's own code. (The protector's failure handlers are linked in whatever the
// flags, so the image alone cannot show it.)
TEST(CompileCommandsTest, EveryFileOfTheProgramIsCompiledWithTheStackProtectorAndFortifiedFunctions)
{
    const auto commands = zelk_test::buildOutputFolder().parent_path() / L"compile_commands.json";
    if (!std::filesystem::exists(commands)) {
#if defined(_MSC_VER)
        GTEST_SKIP() << "the Visual Studio generator writes no compile_commands.json";
#endif
        FAIL() << "no " << commands << ": CMAKE_EXPORT_COMPILE_COMMANDS is off";
    }
#if defined(_MSC_VER)
    const std::string flags[] = {"/GS"};
#else
    const std::string flags[] = {"-fstack-protector-strong", "-D_FORTIFY_SOURCE=2"};
#endif
    const std::string json = zelk_test::readFile(commands);
    std::size_t checked = 0;
    // Each entry is {"directory": ..., "command": ..., "file": ..., "output": ...}.
    for (std::size_t entry = json.find('{'); entry != std::string::npos; entry = json.find('{', entry + 1)) {
        // An entry is taken to run to the next '}', which holds only while no path or command
        // contains a brace.
        const std::string text = json.substr(entry, json.find('}', entry) - entry);
        const std::size_t file = text.find("\"file\"");
        if (file == std::string::npos) {
            continue;
        }
        // Starts at the "file" field, which leaves out the command before it: include paths there
        // could name the program's folders for a file that is not the program's.
        const std::string path = text.substr(file);
        const bool ofTheProgram = [&path] {
            for (const char* folder : {"/app/", "/crash/", "/messages/", "/upload/", "/win32/"}) {
                if (path.find(folder) != std::string::npos) {
                    return true;
                }
            }
            return false;
        }();
        // The closing quote makes sure that the name ends in .cpp.
        if (!ofTheProgram || path.find(".cpp\"") == std::string::npos) {
            continue;
        }
        ++checked;
        for (const std::string& flag : flags) {
            // Searched in the whole entry, since the flags stand in the command.
            EXPECT_NE(text.find(flag), std::string::npos) << flag << " is missing from " << path;
        }
    }
    // If the folders were renamed or the format changed, no entry would match and the loop would
    // pass without checking; this lower bound makes that fail.
    EXPECT_GT(checked, 10U);
}

} // namespace
