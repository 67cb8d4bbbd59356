#include "common/ChildProcesses.h"

#include <filesystem>
#include <fstream>
#include <iterator>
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
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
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
