// SPDX-License-Identifier: GPL-3.0-or-later
// How fast a song list of a large folder is made: the whole text-file run
// (create Tempfile.txt, search, sort, group, write, close) against
//   find DIR -maxdepth 1 -type f -printf '%f\n' | sort -f > FILE
// in the same run, and the run's peak memory.
//
//   song_list_bench [FOLDER] [--rounds N] [--keep-list]
//
// FOLDER (default /tmp/parvane-song-list-bench) receives 100,000 empty files
// named "Artist NNN - Title NNNNN.mp3" (reused when already there). With
// --keep-list, the last Tempfile.txt is left in it to look at.

#include "bench/common/Timing.h"
#include "songlist/ListTextFile.h"
#include "songlist/SongList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kFiles = 100000;
constexpr int kArtists = 3000;

// Some artists carry accents, hyphens or apostrophes, as real folders do.
QByteArray artistName(int n)
{
    static const char *const kinds[] = {"Artist", "\xc3\x89lise", "Co-op", "O'Brien", "Zo\xc3\xab", "artist"};
    return QByteArray(kinds[n % 6]) + ' ' + QByteArray::number(n).rightJustified(3, '0');
}

bool makeFolder(const QString &folder)
{
    QDir dir(folder);
    if (dir.exists() && dir.entryList(QDir::Files | QDir::Hidden).size() == kFiles)
        return true;
    dir.removeRecursively();
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray base = QFile::encodeName(folder) + '/';
    for (int i = 0; i < kFiles; ++i) {
        const QByteArray name = artistName(i % kArtists) + " - Title " + QByteArray::number(i).rightJustified(5, '0')
                                + (i % 7 == 0 ? " (Live at Caf\xc3\xa9)" : "") + ".mp3";
        const int fd = ::open((base + name).constData(), O_CREAT | O_WRONLY, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

// The text-file run of the song list window, without the window.
int ourRun(const QString &folder)
{
    ListTextFile file(SongList::textFilePath(folder));
    QList<QByteArray> names = SongList::searchFolder(folder, QStringLiteral("MP3"));
    SongList::sortNames(names);
    const QList<QByteArray> lines = SongList::groupLines(names, QStringLiteral("-"));
    for (const QByteArray &line : lines)
        file.writeLine(line);
    file.close();
    return static_cast<int>(lines.size());
}

void referenceRun(const QString &folder, const QString &output)
{
    QProcess shell;
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                       QStringLiteral("find \"$1\" -maxdepth 1 -type f -printf '%f\\n' | sort -f > \"$2\""),
                                       QStringLiteral("sh"), folder, output});
    shell.waitForFinished(-1);
}

// The process's peak resident memory so far. VmHWM belongs to the current
// program image (getrusage's ru_maxrss would carry over the peak of the
// parent that forked it).
long peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Peak memory of a fresh process of this program doing `mode` once.
long childPeakKiB(const QString &mode, const QString &folder)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {mode, folder});
    child.waitForFinished(-1);
    return child.readAllStandardOutput().trimmed().toLong();
}

// Peak memory of the largest process of the reference pipeline, from
// /usr/bin/time; -1 when it is not installed.
long referencePeakKiB(const QString &folder, const QString &output)
{
    QProcess time;
    time.start(QStringLiteral("/usr/bin/time"),
               {QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral("find \"$1\" -maxdepth 1 -type f -printf '%f\\n' | sort -f > \"$2\""),
                QStringLiteral("sh"), folder, output});
    if (!time.waitForFinished(-1) || time.exitCode() != 0)
        return -1;
    return time.readAllStandardError().trimmed().split('\n').constLast().toLong();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    // The child modes for the memory figures: print the peak and leave.
    if (args.size() == 2 && (args[0] == QLatin1String("--once") || args[0] == QLatin1String("--idle"))) {
        if (args[0] == QLatin1String("--once"))
            ourRun(args[1]);
        std::printf("%ld\n", peakKiB());
        return 0;
    }

    int rounds = 5;
    if (const qsizetype at = args.indexOf(QStringLiteral("--rounds")); at >= 0 && at + 1 < args.size()) {
        rounds = args[at + 1].toInt();
        args.remove(at, 2);
    }
    const bool keepList = args.removeAll(QStringLiteral("--keep-list")) > 0;
    const QString folder = args.value(0, QStringLiteral("/tmp/parvane-song-list-bench"));
    if (!makeFolder(folder)) {
        std::fprintf(stderr, "cannot make the folder %s\n", qPrintable(folder));
        return 1;
    }
    const QString reference = QDir::temp().filePath(QStringLiteral("parvane-song-list-reference.txt"));

    // Warm the directory cache once, both ways.
    ourRun(folder);
    referenceRun(folder, reference);

    std::vector<double> ours;
    std::vector<double> theirs;
    int lines = 0;
    for (int round = 0; round < rounds; ++round) {
        // Take turns going first.
        for (const size_t turn : turnOrder(round, 2)) {
            if (turn == 0)
                ours.push_back(seconds([&] { lines = ourRun(folder); }));
            else
                theirs.push_back(seconds([&] { referenceRun(folder, reference); }));
        }
        std::printf("round %d: song list %.3f s, find | sort -f %.3f s\n", round + 1, ours.back(), theirs.back());
    }
    const double ourMedian = median(ours);
    const double theirMedian = median(theirs);
    std::printf("%d files, %d lines in Tempfile.txt\n", kFiles, lines);
    std::printf("medians: song list %.3f s, find | sort -f %.3f s, ratio %.2f\n", ourMedian, theirMedian,
                ourMedian / theirMedian);
    std::printf("best: song list %.3f s, find | sort -f %.3f s, ratio %.2f\n", fastest(ours), fastest(theirs),
                fastest(ours) / fastest(theirs));

    const long idle = childPeakKiB(QStringLiteral("--idle"), folder);
    const long once = childPeakKiB(QStringLiteral("--once"), folder);
    std::printf("peak RSS: a fresh process %ld KiB, after one song list %ld KiB (+%ld KiB); "
                "find | sort -f %ld KiB\n",
                idle, once, once - idle, referencePeakKiB(folder, reference));
    QFile::remove(reference);
    if (!keepList)
        QFile::remove(SongList::textFilePath(folder));
    return 0;
}
