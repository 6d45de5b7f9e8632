#pragma once

// The Linux process under a Wine process, seen through drive Z:. Wine answers the usual Windows
// counters of memory and handles with zeros; the Linux process's status has the true figures.
// (Z:\proc\self would be the Wine server's, which opens the file.)

#include <filesystem>
#include <string>
#include <string_view>

namespace zelk_test {

// The /proc folder of the Wine process of the given program whose command line also holds the
// marker; empty if there is none. (A launcher such as timeout has both in its command line too,
// but not as its program.)
std::filesystem::path linuxProcessFolder(std::string_view programName, std::string_view marker);

// A kB figure of the process's status file, such as VmRSS, VmHWM or RssAnon; -1 if it has none.
long linuxStatusKilobytes(const std::filesystem::path& process, std::string_view field);

} // namespace zelk_test
