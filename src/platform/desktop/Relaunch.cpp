#include "platform/desktop/Relaunch.h"

#include <QProcess>
#include <QStringList>

namespace ostrel {

bool Relaunch::afterExit(const QString& program, qint64 pid)
{
    // $0 is the program, $1 the process to outlive. A process that has
    // ended but is not yet reaped still answers kill -0; its state is Z.
    static const QString script = QStringLiteral(
        "sleep 0.5\n"
        "tries=0\n"
        "while [ \"$tries\" -lt 95 ] && kill -0 \"$1\" 2>/dev/null &&\n"
        "      [ \"$(sed 's/.*) //; s/ .*//' \"/proc/$1/stat\" 2>/dev/null)\" != Z ]; do\n"
        "  sleep 0.1\n"
        "  tries=$((tries + 1))\n"
        "done\n"
        "exec \"$0\"\n");
    return QProcess::startDetached(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"), script, program, QString::number(pid)});
}

} // namespace ostrel
