#pragma once
// How long a test waits on what the program under test does before it
// takes it as hung. A loaded machine (a small CI runner, a sanitized build,
// many test programs side by side) may take many times longer than an idle
// one for any step, so no wait guesses at a speed: each lasts as long as
// the test program may run at all, the limit its test runner kills it at
// (OSTREL_TEST_HANG_LIMIT_SECONDS, which the test's definition sets), and
// a wait that ends sooner ends because what it waits for came.

#include <chrono>

namespace ostrel::test {

int hangLimitMs();
std::chrono::milliseconds hangLimit();

// Starts a watcher that, shortly before the test runner would kill this
// program, writes the running test's name and every thread's stack (gdb)
// to the standard error, so a hang shows where it hangs.
void watchForHang();

// Writes every thread's stack of the process (gdb) to the standard error,
// headed by what; for a process about to be killed as hung.
void printStacks(long pid, const char* what);

// Has a crash of this program (a segmentation fault, a bus error, an illegal
// instruction, a floating-point trap) write every thread's stack before the
// program ends with that signal, so that a crash seen once on a loaded
// machine shows where it happened. Left to AddressSanitizer's own report
// where its runtime is linked.
void printStacksOnCrash();

} // namespace ostrel::test
