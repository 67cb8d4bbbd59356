#pragma once
// What a test program learns of the build that made it: where that build
// keeps its screenshots and its application, and whether it is the
// sanitized one. It is found when the program runs, from its own place
// (<build>/tests/<program>) and the runtime it was linked with, never
// compiled in: the plain and the sanitized build then compile the tests'
// code alike, and the second takes the first's objects from the compiler
// cache.

#include <QString>

namespace ostrel::test {

// The build folder this test program lies in.
QString buildFolder();

// <build>/screenshots/<relative>.
QString screenshotPath(const QString& relative);

// The source tree the build was configured from (its CMake cache says).
QString sourceFolder();

// The application built beside the tests, <build>/src/ostrel.
QString builtOstrel();

// Whether the program under test runs with AddressSanitizer (its runtime
// was linked in): its allocator keeps freed memory in quarantine and its
// threads run several times slower.
bool addressSanitizerLinked();

} // namespace ostrel::test
