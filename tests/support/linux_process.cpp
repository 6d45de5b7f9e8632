#include "tests/support/linux_process.h"

#include <fstream>
#include <ios>
#include <iterator>

namespace zelk_test {

std::filesystem::path linuxProcessFolder(std::string_view programName, std::string_view marker)
{
    for (const auto& entry : std::filesystem::directory_iterator(L"Z:\\proc")) {
        const std::wstring name = entry.path().filename().wstring();
        if (name.find_first_not_of(L"0123456789") != std::wstring::npos) {
            continue;
        }
        std::ifstream file(entry.path() / L"cmdline", std::ios::binary);
        std::string commandLine;
        try {
            commandLine.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        } catch (const std::ios_base::failure&) {
            // A process that ended between the listing and the read: the read fails (the stream
            // buffer throws whatever the stream's exception mask), and it is not the one sought.
            continue;
        }
        const std::string_view program(commandLine.c_str());
        if (program.size() >= programName.size() &&
            program.substr(program.size() - programName.size()) == programName &&
            commandLine.find(marker) != std::string::npos) {
            return entry.path();
        }
    }
    return {};
}

long linuxStatusKilobytes(const std::filesystem::path& process, std::string_view field)
{
    std::ifstream status(process / L"status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(prefix, 0) == 0) {
            return std::stol(line.substr(prefix.size()));
        }
    }
    return -1;
}

} // namespace zelk_test
