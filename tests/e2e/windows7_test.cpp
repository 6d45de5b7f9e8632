// The program as Windows 7 SP1 without update KB2533623 runs it, which has no search flags for
// the loader: each system library that it loads must still come from the system folder, named by
// its full path, with its own dependencies looked for there first. The stand-in loader records
// what the program asked of it.

#include "tests/e2e/upload_program.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zelk_test {
namespace {

TEST(Windows7SystemLibraryTest, SystemLibrariesAreLoadedFromTheSystemFolderByTheirFullPath)
{
    if (!environmentVariable(L"ZELK_TESTED_PROGRAM")) {
        GTEST_SKIP() << "runs against the build for Windows 7 (the ctest entry e2e_tests_windows7)";
    }
    const TempFolder records;
    const auto record = records.path() / L"loader.txt";
    const ScopedEnvironmentVariable recorded(L"ZELK_WINDOWS7_LOADER_RECORD", record.wstring());
    const UploadProgram program;
    // The press loads COM, and the drop the shell.
    const auto log = program.folder() / L"log.adi";
    writeFile(log, "<CALL:4>Q1AB <EOR>");
    program.dropFromInside({log});
    ASSERT_TRUE(waitUntil([&] { return program.text(app::ControlId::txtADIF) == L"<CALL:4>Q1AB <EOR>"; }));

    wchar_t folder[MAX_PATH]{};
    ASSERT_NE(GetSystemDirectoryW(folder, MAX_PATH), 0U);
    const std::string systemFolder = utf8FromWide(std::wstring(folder) + L"\\");
    std::istringstream lines(readFile(record));
    std::vector<std::string> loaded;
    for (std::string line; std::getline(lines, line);) {
        SCOPED_TRACE(line);
        const std::size_t space = line.find(' ');
        ASSERT_NE(space, std::string::npos);
        EXPECT_EQ(std::stoul(line.substr(0, space), nullptr, 16), static_cast<unsigned long>(LOAD_WITH_ALTERED_SEARCH_PATH));
        const std::string path = line.substr(space + 1);
        EXPECT_EQ(_strnicmp(path.c_str(), systemFolder.c_str(), systemFolder.size()), 0) << "not from the system folder";
        loaded.push_back(path.substr(path.find_last_of('\\') + 1));
    }
    for (const char* library : {"ole32.dll", "shell32.dll"}) {
        EXPECT_NE(std::find(loaded.begin(), loaded.end(), library), loaded.end()) << library << " was not loaded";
    }
}

} // namespace
} // namespace zelk_test
