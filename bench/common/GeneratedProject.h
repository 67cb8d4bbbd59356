#pragma once
// A project package, as the benchmarks that run the application open it,
// holding a generated 60 fps recording (ffmpeg's testsrc2, encoded with x264
// with the options given) and no stored state.

#include "model/ProjectState.h"
#include "storage/ProjectPackage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSize>
#include <QStringList>

#include <cstdio>

namespace ostrel::bench {

// "Bench.ostrel" in `folder`; empty when ffmpeg fails.
inline QString makeGeneratedProject(const QDir& folder, QSize size, int seconds, const QStringList& x264Options)
{
    const QString movie = folder.filePath(QStringLiteral("Screen.mov"));
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{"-y", "-v", "error", "-nostdin", "-f", "lavfi", "-i",
                             QStringLiteral("testsrc2=size=%1x%2:rate=60:duration=%3")
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(seconds),
                             "-c:v", "libx264"}
                     + x264Options + QStringList{"-pix_fmt", "yuv420p", "-f", "mov", movie});
    if (!ffmpeg.waitForFinished(-1) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg could not make the recording\n");
        return {};
    }
    const QString package = folder.filePath(QStringLiteral("Bench.ostrel"));
    ProjectPackage::create(package, movie, std::nullopt, ProjectState{});
    QFile::remove(movie);
    return package;
}

} // namespace ostrel::bench
