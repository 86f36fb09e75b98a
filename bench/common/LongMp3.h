// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the benchmarks share besides their timing (Timing.h): a long MP3
// made once and reused, and running a tool.

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

inline bool run(const QString &program, const QStringList &args, const QString &stdoutFile = QString())
{
    QProcess p;
    if (!stdoutFile.isEmpty())
        p.setStandardOutputFile(stdoutFile);
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// A clean 128 kbit/s CBR stream of about 100 MB: one minute of tones and
// noise encoded once, its frames repeated (without an Info frame, so the
// copies join into one valid stream), behind an ID3v2 tag.
inline bool makeLongMp3(const QString &path)
{
    if (QFileInfo(path).size() > 100'000'000)
        return true;
    QTemporaryDir tmp;
    const QString wav = tmp.filePath(QStringLiteral("minute.wav"));
    const QString mp3 = tmp.filePath(QStringLiteral("minute.mp3"));
    std::printf("making %s (sox, lame)...\n", qPrintable(path));
    if (!run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                     QStringLiteral("-c"), QStringLiteral("2"), wav, QStringLiteral("synth"),
                                     QStringLiteral("60"), QStringLiteral("pinknoise"), QStringLiteral("sine"),
                                     QStringLiteral("220-880"), QStringLiteral("gain"), QStringLiteral("-6")})
        || !run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"),
                                         QStringLiteral("-t"), wav, mp3}))
        return false;
    QFile in(mp3);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray minute = in.readAll();
    QFile out(path + QStringLiteral(".part"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    out.write(QByteArray("ID3\x04\x00\x00\x00\x00\x08\x00", 10)); // 1 KiB tag of padding
    out.write(QByteArray(1024, '\0'));
    while (out.size() < 101'000'000)
        out.write(minute);
    out.close();
    return QFile::rename(path + QStringLiteral(".part"), path);
}
