// SPDX-License-Identifier: GPL-3.0-or-later
// Times mp3parvane's command line as whole processes, start-up included,
// against the usual tools doing the same work in the same run: dd for a cut
// by bytes, dd and ffmpeg for a cut by time of a VBR source, find | sort for
// a song list. See bench/README.md.

#include "../common/Race.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Waits without a limit, since the default of 30 seconds could end before a long run does. The
// exit status is not reported: a program that fails or cannot start simply gives whatever it
// printed, often nothing. Trimming takes off the line end behind a printed length.
QByteArray processOutput(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return p.readAllStandardOutput().trimmed();
}

// cmp -s prints nothing and exits with 0 only for identical files. Different or missing files, or
// a cmp that cannot be started, all give false.
bool sameFiles(const QString &a, const QString &b)
{
    return QProcess::execute(QStringLiteral("cmp"), {QStringLiteral("-s"), a, b}) == 0;
}

// A VBR source of 100 minutes (about 100 MB) with a Xing frame and LAME tag
// and an ID3v2 tag, as lame writes it; made once (sox and lame, a few
// minutes) and kept.
bool makeVbrSource(const QString &path)
{
    // A file that does not exist has size 0 here and so gets made.
    if (QFileInfo(path).size() > 90'000'000)
        return true;
    std::printf("making %s (sox | lame -V 2, 100 minutes)...\n", qPrintable(path));
    std::fflush(stdout);
    // The encoder writes under another name and the file is renamed when complete, so an
    // interrupted run leaves no short file that looks like the finished source.
    const QString part = path + QStringLiteral(".part");
    // The path is passed behind the script and reaches it as "$0", so the shell never parses it
    // and blanks or quotes in it do no harm. The 6000 seconds of synth are the 100 minutes.
    const int status = QProcess::execute(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral("sox -n -r 44100 -c 2 -b 16 -t wav - synth 6000 pinknoise sine 220-880 gain -6 2>/dev/null"
                        " | lame --quiet -V 2 --tt 'Long Test' --ta Parvane - \"$0\""),
         part});
    return status == 0 && QFile::rename(part, path);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int rounds = 5;
    // Each option is taken out together with its value, wherever it stands, so that what remains
    // is the source and the folder by position. A value that is not a number converts to 0 and is
    // raised to 1 round.
    if (const qsizetype i = args.indexOf(QStringLiteral("--rounds")); i >= 0 && i + 1 < args.size()) {
        rounds = std::max(1, args.at(i + 1).toInt());
        args.remove(i, 2);
    }
    QString vbrArgument;
    if (const qsizetype i = args.indexOf(QStringLiteral("--vbr")); i >= 0 && i + 1 < args.size()) {
        vbrArgument = args.at(i + 1);
        args.remove(i, 2);
    }
    const QString source = args.value(0, QStringLiteral("/tmp/parvane-open-length-bench.mp3"));
    const QString folder = args.value(1, QStringLiteral("/tmp/parvane-command-line-bench"));
    const QString parvane = QStringLiteral(PARVANE_BINARY);
    if (!QFileInfo(source).isFile()) {
        std::fprintf(stderr, "no source %s: run open_length_bench once to make it, or name an MP3\n",
                     qPrintable(source));
        return 2;
    }
    QDir().mkpath(folder);
    const QString src = folder + QStringLiteral("/source.mp3");
    // QFile::copy refuses to replace an existing file, and a run that stopped early leaves its
    // copy behind.
    QFile::remove(src);
    if (!QFile::copy(source, src))
        return 2;
    const qint64 size = QFileInfo(src).size();
    std::printf("source %s: %lld bytes, %s ms; %d rounds\n", qPrintable(source), size,
                processOutput(parvane, {QStringLiteral("--length"), src}).constData(), rounds);

    // A cut of 90 MB by bytes: 10986 blocks of 8192 from 8 MiB in.
    const qint64 first = 1024LL * 8192;
    // 10986 * 8192 is 89,997,312 bytes, so the range is 8,388,608 to 98,385,920 and the source
    // must be at least that long, or --split-bytes refuses it. The skip and count of both dd
    // commands and the title of the race repeat these numbers and change with them.
    const qint64 end = first + 10986LL * 8192;
    std::vector<Contender> bytes = {
        {QStringLiteral("mp3parvane --split-bytes"), parvane,
         {QStringLiteral("--split-bytes"), QStringLiteral("%1:%2").arg(first).arg(end), src, QStringLiteral("--output"),
          folder + QStringLiteral("/ours.mp3")},
         folder + QStringLiteral("/ours.mp3"), {}, {}},
        {QStringLiteral("dd bs=8192"), QStringLiteral("dd"),
         {QStringLiteral("if=") + src, QStringLiteral("of=") + folder + QStringLiteral("/dd.mp3"),
          QStringLiteral("bs=8192"), QStringLiteral("skip=1024"), QStringLiteral("count=10986"),
          QStringLiteral("status=none")},
         folder + QStringLiteral("/dd.mp3"), {}, {}},
        // The same with the promise every file of ours keeps: its bytes are
        // on the disk before it takes its name.
        {QStringLiteral("dd bs=8192 conv=fdatasync"), QStringLiteral("dd"),
         {QStringLiteral("if=") + src, QStringLiteral("of=") + folder + QStringLiteral("/dd-synced.mp3"),
          QStringLiteral("bs=8192"), QStringLiteral("skip=1024"), QStringLiteral("count=10986"),
          QStringLiteral("conv=fdatasync"), QStringLiteral("status=none")},
         folder + QStringLiteral("/dd-synced.mp3"), {}, {}},
        // What starting the program costs on its own, copying nothing.
        {QStringLiteral("mp3parvane --version"), parvane, {QStringLiteral("--version")}, QString(), {}, {}},
    };
    if (!race("90 MB by bytes (89,997,312 bytes)", bytes, rounds))
        return 1;
    // Shows that the two did the same work. A "NO" is only printed; the run goes on.
    std::printf("same bytes as dd: %s\n",
                sameFiles(folder + QStringLiteral("/ours.mp3"), folder + QStringLiteral("/dd.mp3")) ? "yes" : "NO");

    // A cut of 90 minutes by time, from 8:00 to 98:00, of a VBR source.
    const QString vbrSource = vbrArgument.isEmpty() ? QStringLiteral("/tmp/parvane-command-line-vbr.mp3") : vbrArgument;
    if (!makeVbrSource(vbrSource)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(vbrSource));
        return 2;
    }
    const QString vbr = folder + QStringLiteral("/vbr.mp3");
    QFile::remove(vbr);
    if (!QFile::copy(vbrSource, vbr))
        return 2;
    std::printf("\nVBR source %s: %lld bytes, %s ms\n", qPrintable(vbrSource), QFileInfo(vbr).size(),
                processOutput(parvane, {QStringLiteral("--length"), vbr}).constData());
    // The frames from 8:00 to 98:00 as they stand (behind the piece's Info
    // frame): the bytes dd copies, which the sample-exact piece holds too
    // (with the few frames before them that settle the decoder, and its
    // header).
    const QString frames = folder + QStringLiteral("/frames.mp3");
    processOutput(parvane, {QStringLiteral("--split-time"), QStringLiteral("8:00-98:00"), vbr,
                            QStringLiteral("--whole-frames"), QStringLiteral("--output"), frames});
    QFile sourceFile(vbr);
    QFile framesFile(frames);
    if (!sourceFile.open(QIODevice::ReadOnly) || !framesFile.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray sourceBytes = sourceFile.readAll();
    const QByteArray framesBytes = framesFile.readAll();
    // The piece's frames stand behind an Info frame of its own: found by
    // where the bytes behind it lie in the source.
    constexpr qsizetype kProbe = 4096;
    // Looks up the second block of 4096 bytes in the source, because the first may begin with
    // bytes the source does not have at that place. The size test makes sure the block is full: a
    // shorter one could match by chance, and an empty one is found at 0.
    const qint64 probeAt = framesBytes.size() > 2 * kProbe ? sourceBytes.indexOf(framesBytes.mid(kProbe, kProbe)) : -1;
    if (probeAt < 0)
        return 2;
    // Finds the smallest number of leading bytes to drop so that the rest of the first block
    // equals the source just before probeAt. With 417 differing bytes in front it stops at 417,
    // and the range starts at probeAt - 4096 + 417, which is probeAt - 3679. If nothing matches it
    // ends at 4096, and the range starts at probeAt itself.
    qsizetype infoSize = 0;
    while (infoSize < kProbe
           && sourceBytes.mid(probeAt - kProbe + infoSize, kProbe - infoSize) != framesBytes.mid(infoSize, kProbe - infoSize))
        ++infoSize;
    const qint64 rangeStart = probeAt - kProbe + infoSize;
    const qint64 rangeSize = framesBytes.size() - infoSize;
    {
        // The inner block closes the file, which puts its bytes out before cmp reads it further
        // down.
        QFile audioOnly(folder + QStringLiteral("/frames-audio.mp3"));
        if (!audioOnly.open(QIODevice::WriteOnly) || audioOnly.write(framesBytes.mid(infoSize)) != rangeSize)
            return 2;
    }
    std::printf("the frames from 8:00 to 98:00: %lld bytes from byte %lld\n", rangeSize, rangeStart);
    // The iflag makes dd count skip and count in bytes instead of blocks, so a range that starts
    // and ends anywhere can be copied with any block size.
    const auto ddRange = [&](const QString &label, const QString &blockSize, const QString &out,
                             const QStringList &more = {}) {
        return Contender{label, QStringLiteral("dd"),
                         QStringList{QStringLiteral("if=") + vbr, QStringLiteral("of=") + out,
                                     QStringLiteral("bs=") + blockSize, QStringLiteral("iflag=skip_bytes,count_bytes"),
                                     QStringLiteral("skip=%1").arg(rangeStart), QStringLiteral("count=%1").arg(rangeSize),
                                     QStringLiteral("status=none")}
                             + more,
                         out, {}, {}};
    };
    // Each contender writes to a file of its own, so the results can be compared after the race.
    std::vector<Contender> times = {
        {QStringLiteral("mp3parvane --split-time"), parvane,
         {QStringLiteral("--split-time"), QStringLiteral("8:00-98:00"), vbr, QStringLiteral("--output"),
          folder + QStringLiteral("/ours-time.mp3")},
         folder + QStringLiteral("/ours-time.mp3"), {}, {}},
        ddRange(QStringLiteral("dd bs=8192 (the same frames)"), QStringLiteral("8192"), folder + QStringLiteral("/dd-time.mp3")),
        ddRange(QStringLiteral("dd bs=1M (the same frames)"), QStringLiteral("1M"), folder + QStringLiteral("/dd1m-time.mp3")),
        // Our files reach the disk before they take their names; dd's when
        // asked.
        ddRange(QStringLiteral("dd bs=8192 conv=fdatasync (the same frames)"), QStringLiteral("8192"),
                folder + QStringLiteral("/dd-synced-time.mp3"), {QStringLiteral("conv=fdatasync")}),
        {QStringLiteral("mp3parvane --split-time --whole-frames"), parvane,
         {QStringLiteral("--split-time"), QStringLiteral("8:00-98:00"), vbr, QStringLiteral("--whole-frames"),
          QStringLiteral("--output"), folder + QStringLiteral("/ours-frames.mp3")},
         folder + QStringLiteral("/ours-frames.mp3"), {}, {}},
    };
    if (!QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        // 480 and 5880 seconds are 8:00 and 98:00. -y replaces the file of the round before
        // without asking, -nostdin keeps ffmpeg from reading the terminal, and -c copy passes the
        // audio on without encoding it again.
        times.push_back({QStringLiteral("ffmpeg -ss -to -c copy"), QStringLiteral("ffmpeg"),
                         {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
                          QStringLiteral("-ss"), QStringLiteral("480"), QStringLiteral("-to"), QStringLiteral("5880"),
                          QStringLiteral("-i"), vbr, QStringLiteral("-c"), QStringLiteral("copy"),
                          folder + QStringLiteral("/ffmpeg.mp3")},
                         folder + QStringLiteral("/ffmpeg.mp3"), {}, {}});
    } else {
        std::printf("ffmpeg not installed: left out\n");
    }
    if (!race("90 minutes by time of a VBR source (8:00 to 98:00)", times, rounds))
        return 1;
    // Also a check on rangeStart and rangeSize: had they been worked out wrongly, dd's copy would
    // differ from the bytes written to frames-audio.mp3.
    std::printf("dd copied the frames from 8:00 to 98:00: %s\n",
                sameFiles(folder + QStringLiteral("/dd-time.mp3"), folder + QStringLiteral("/frames-audio.mp3")) ? "yes" : "NO");
    for (const QString &name :
         {QStringLiteral("ours-time.mp3"), QStringLiteral("ours-frames.mp3"), QStringLiteral("ffmpeg.mp3")}) {
        const QString path = folder + QLatin1Char('/') + name;
        if (QFileInfo::exists(path)) {
            std::printf("%-22s %11lld bytes, %s ms as a gapless player plays it\n", qPrintable(name),
                        QFileInfo(path).size(),
                        processOutput(parvane, {QStringLiteral("--length"), path}).constData());
        }
    }

    // A song list of 100,000 files.
    const QString songs = folder + QStringLiteral("/songs");
    QDir().mkpath(songs);
    QProcess probe;
    // Tries the option on the folder before the costly step of filling it. A status other than 0
    // skips this race and prints the program's own message as the reason.
    probe.start(parvane, {QStringLiteral("--song-list"), songs});
    probe.waitForFinished(-1);
    if (probe.exitCode() != 0) {
        std::printf("\n== song list: left out, %s", probe.readAllStandardError().constData());
    } else {
        std::printf("\nmaking 100,000 files...\n");
        // The number i keeps the names distinct, while i % 997 spreads them over 997 artists with
        // about 100 titles each: 1000 becomes "Artist 3 - Title 1000.mp3". The files stay empty,
        // and each is closed at the end of its turn, so open files do not pile up.
        for (int i = 0; i < 100000; ++i) {
            QFile f(songs + QStringLiteral("/Artist %1 - Title %2.mp3").arg(i % 997).arg(i));
            f.open(QIODevice::WriteOnly);
        }
        // find matches what --song-list lists by default: .mp3 in any letter case. Both contenders
        // print their list, so neither names an output file.
        std::vector<Contender> lists = {
            {QStringLiteral("mp3parvane --song-list"), parvane, {QStringLiteral("--song-list"), songs}, QString(), {},
             {}},
            {QStringLiteral("find | sort -f"), QStringLiteral("sh"),
             {QStringLiteral("-c"), QStringLiteral("find \"$0\" -maxdepth 1 -type f -iname '*.mp3' -printf '%f\\n' | sort -f"),
              songs},
             QString(), {}, {}},
        };
        if (!race("song list of 100,000 files", lists, rounds))
            return 1;
    }
    // Removes the folder with everything in it, so it must not be one that holds anything else.
    // The default sources lie outside and stay for the next run. The early returns above skip this
    // and leave the files.
    QDir(folder).removeRecursively();
    return 0;
}
