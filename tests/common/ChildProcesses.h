#pragma once
// The processes a process started that still run, read from /proc.

#include <string>
#include <utility>
#include <vector>

namespace ostrel::test {

// The running (not ended) children of `parent`, by process id and name.
std::vector<std::pair<long, std::string>> childProcesses(long parent);

} // namespace ostrel::test
