#pragma once
// The ostrel executable's whole life: single instance, services, delegate
// and the event loop. Returns the process's exit code.

namespace ostrel {

int runApplication(int argc, char** argv);

} // namespace ostrel
