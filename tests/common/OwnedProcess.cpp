/*
 * Has the kernel kill a started child when its parent dies, set up in the child before exec.
 */
#include "common/OwnedProcess.h"

#include <QProcess>

#include <sys/prctl.h>

#include <csignal>

namespace ostrel::test {

void endWithThisProgram(QProcess& process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

} // namespace ostrel::test
