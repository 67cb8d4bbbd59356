#include "common/HangLimit.h"
#include "common/BuildFolder.h"
#include "common/ChildProcesses.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ostrel::test {
namespace {

// Run by hand, with no runner to kill it, a test program gets as long as
// the suite gives its longest ones.
constexpr int kUnsetLimitSeconds = 900;

int limitSeconds()
{
    const char* set = std::getenv("OSTREL_TEST_HANG_LIMIT_SECONDS");
    const int seconds = set ? std::atoi(set) : 0;
    return seconds > 0 ? seconds : kUnsetLimitSeconds;
}


// The gdb command that writes every thread's stack of the process to the
// standard error. The program's own file as it runs (/proc/PID/exe), even
// when a rebuild has replaced the one on the disk since.
std::string stacksCommand(long pid)
{
    return "gdb -batch -nx /proc/" + std::to_string(pid) + "/exe -p " + std::to_string(pid)
        + " -ex 'set pagination off' -ex 'thread apply all bt' 1>&2 2>/dev/null </dev/null";
}

// The command the crash handler runs, made beforehand: a signal handler may
// only fork, exec and wait.
char crashCommand[512];

void onCrash(int signal)
{
    static const char header[] = "\n=== the test program crashed: every thread's stack ===\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, header, sizeof header - 1);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", crashCommand, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (child > 0) {
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    // The handler was reset on entry: the signal now ends the program as
    // it would have.
    ::raise(signal);
}

} // namespace

int hangLimitMs()
{
    return limitSeconds() * 1000;
}

std::chrono::milliseconds hangLimit()
{
    return std::chrono::milliseconds(hangLimitMs());
}

void printStacks(long pid, const char* what)
{
    std::fprintf(stderr, "\n=== %s: every thread's stack of process %ld ===\n", what, pid);
    std::fflush(stderr);
    if (std::system(stacksCommand(pid).c_str()) != 0)
        std::fprintf(stderr, "(gdb could not read the stacks)\n");
    std::fflush(stderr);
}

void printStacksOnCrash()
{
    if (addressSanitizerLinked())
        return;
    std::snprintf(crashCommand, sizeof crashCommand, "%s", stacksCommand(long(::getpid())).c_str());
    struct sigaction action = {};
    action.sa_handler = onCrash;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE})
        ::sigaction(signal, &action, nullptr);
}

void watchForHang()
{
    if (!std::getenv("OSTREL_TEST_HANG_LIMIT_SECONDS"))
        return;
    // Early enough that gdb is done before the runner's kill.
    const int seconds = limitSeconds() - std::min(60, limitSeconds() / 5);
    std::thread([seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        const ::testing::TestInfo* running = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = running
            ? std::string(running->test_suite_name()) + "." + running->name()
            : std::string("(between tests)");
        std::fprintf(stderr, "\n=== %s still runs %d s after the program started; it is about to be killed ===\n",
                     name.c_str(), seconds);
        printStacks(long(::getpid()), "the test program");
        for (const auto& [pid, name] : childProcesses(long(::getpid())))
            if (name != "gdb" && name != "sh")
                printStacks(pid, ("its child " + name).c_str());
    }).detach();
}

} // namespace ostrel::test
