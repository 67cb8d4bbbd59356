#include "common/ChildProcesses.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ostrel::test {

std::vector<std::pair<long, std::string>> childProcesses(long parent)
{
    std::vector<std::pair<long, std::string>> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // Read through the stream, which takes a process that ends between
        // the open and the read (ESRCH) for an empty line; the file buffer
        // itself throws then.
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        std::getline(stat, text);
        // "pid (name) state ppid ...": the name may hold spaces and brackets.
        const size_t open = text.find('('), close = text.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream rest(text.substr(close + 2));
        std::string state;
        long parentOf = 0;
        rest >> state >> parentOf;
        if (parentOf == parent && state != "Z")
            found.emplace_back(std::stol(name), text.substr(open + 1, close - open - 1));
    }
    return found;
}

} // namespace ostrel::test
