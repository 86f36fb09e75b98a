// SPDX-License-Identifier: GPL-3.0-or-later
// How fast copyRange copies a large range, measured against dd with the same
// block size on the same file in the same run, and whether its memory grows
// with the size of the range.
//
//   split_copy_bench [FOLDER] [--rounds N] [--keep-source]
//
// FOLDER (default /tmp) receives a source a little over 1 GiB (reused when
// one of the right size is already there) and the two copies. The copies are
// removed at the end, the source too unless --keep-source is given.

#include "bench/common/Timing.h"
#include "piece/SegmentFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr qint64 Block = 8192;
constexpr qint64 RangeBlocks = 131072; // 1 GiB
constexpr qint64 SkipBlocks = 1024; // the range starts 8 MiB into the source
constexpr qint64 SourceSize = (RangeBlocks + 2 * SkipBlocks) * Block;

long peakRssKiB()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool makeSource(const QString &path)
{
    if (QFileInfo(path).size() == SourceSize)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot create %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    QRandomGenerator random(7);
    for (qint64 done = 0; done < SourceSize; done += chunk.size()) {
        random.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
        if (file.write(chunk) != chunk.size()) {
            std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
            return false;
        }
    }
    return file.flush();
}

// Reads the whole file once so that every round finds it in the page cache.
void warmCache(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    while (file.read(chunk.data(), chunk.size()) > 0) {
    }
}

bool sameBytes(const QString &a, const QString &b)
{
    QFile fileA(a);
    QFile fileB(b);
    if (!fileA.open(QIODevice::ReadOnly) || !fileB.open(QIODevice::ReadOnly) || fileA.size() != fileB.size())
        return false;
    while (!fileA.atEnd()) {
        if (fileA.read(1 << 20) != fileB.read(1 << 20))
            return false;
    }
    return true;
}

// Each timed copy starts with no earlier output and no write-back pending,
// so it pays only for its own writes.
void prepareOutput(const QString &output)
{
    QFile::remove(output);
    ::sync();
}

Timing timeOurs(const QString &source, const QString &output)
{
    prepareOutput(output);
    CopyResult result;
    const Timing timing = timed(RUSAGE_SELF, [&] {
        result = copyRange(source, output, SkipBlocks * Block, RangeBlocks * Block);
        return result.status == CopyResult::Status::Ok && result.bytesWritten == RangeBlocks * Block;
    });
    if (timing.wall < 0)
        std::fprintf(stderr, "copyRange failed: %s\n", qPrintable(result.errorText));
    return timing;
}

Timing timeDd(const QString &source, const QString &output)
{
    prepareOutput(output);
    const QStringList arguments = {
        QStringLiteral("if=") + source,
        QStringLiteral("of=") + output,
        QStringLiteral("bs=%1").arg(Block),
        QStringLiteral("skip=%1").arg(SkipBlocks),
        QStringLiteral("count=%1").arg(RangeBlocks),
        QStringLiteral("status=none"),
    };
    int exitCode = 0;
    const Timing timing = timed(RUSAGE_CHILDREN, [&] {
        exitCode = QProcess::execute(QStringLiteral("dd"), arguments);
        return exitCode == 0;
    });
    if (timing.wall < 0)
        std::fprintf(stderr, "dd failed with exit code %d\n", exitCode);
    return timing;
}

// Run in a fresh process, so the peak it reports belongs to this one copy.
int copyOnce(const QStringList &args)
{
    const long before = peakRssKiB();
    const CopyResult result = copyRange(args.at(0), args.at(1), args.at(2).toLongLong(), args.at(3).toLongLong());
    std::printf("%ld %ld %lld\n", before, peakRssKiB(), static_cast<long long>(result.bytesWritten));
    return result.status == CopyResult::Status::Ok ? 0 : 1;
}

struct RssFigures
{
    long before = 0;
    long after = 0;
    qint64 bytes = 0;
};

RssFigures measureRss(const QString &source, const QString &output, qint64 count)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--copy-once"), source, output, QString::number(SkipBlocks * Block), QString::number(count)});
    child.waitForFinished(-1);
    RssFigures figures;
    const QList<QByteArray> fields = child.readAllStandardOutput().simplified().split(' ');
    if (fields.size() == 3) {
        figures.before = fields.at(0).toLong();
        figures.after = fields.at(1).toLong();
        figures.bytes = fields.at(2).toLongLong();
    }
    QFile::remove(output);
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.value(0) == QLatin1String("--copy-once") && args.size() == 5)
        return copyOnce(args.mid(1));

    int rounds = 5;
    bool keepSource = false;
    QString folder = QStringLiteral("/tmp");
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--keep-source"))
            keepSource = true;
        else
            folder = args.at(i);
    }

    const QDir dir(folder);
    const QString source = dir.filePath(QStringLiteral("parvane-bench-source.bin"));
    const QString ours = dir.filePath(QStringLiteral("parvane-bench-ours.mp3"));
    const QString reference = dir.filePath(QStringLiteral("parvane-bench-dd.mp3"));

    std::printf("source %s, %lld bytes; range of %lld bytes at offset %lld, blocks of %lld\n", qPrintable(source),
                static_cast<long long>(SourceSize), static_cast<long long>(RangeBlocks * Block),
                static_cast<long long>(SkipBlocks * Block), static_cast<long long>(Block));
    if (!makeSource(source))
        return 1;
    warmCache(source);

    // One untimed run of each warms the page cache for the written files too.
    if (timeOurs(source, ours).wall < 0 || timeDd(source, reference).wall < 0)
        return 1;
    if (!sameBytes(ours, reference)) {
        std::fprintf(stderr, "copyRange and dd produced different files\n");
        return 1;
    }

    std::vector<double> oursTimes;
    std::vector<double> ddTimes;
    std::vector<double> oursCpu;
    std::vector<double> ddCpu;
    for (int round = 0; round < rounds; ++round) {
        // Take turns going first, so neither always inherits the other's
        // write-back.
        Timing a;
        Timing b;
        for (const size_t turn : turnOrder(round, 2)) {
            if (turn == 0)
                a = timeOurs(source, ours);
            else
                b = timeDd(source, reference);
        }
        if (a.wall < 0 || b.wall < 0)
            return 1;
        oursTimes.push_back(a.wall);
        ddTimes.push_back(b.wall);
        oursCpu.push_back(a.cpu);
        ddCpu.push_back(b.cpu);
        std::printf("round %d: copyRange %.3f s (cpu %.3f), dd %.3f s (cpu %.3f), ratio %.3f (cpu %.3f)\n", round + 1,
                    a.wall, a.cpu, b.wall, b.cpu, a.wall / b.wall, a.cpu / b.cpu);
    }
    QFile::remove(ours);
    QFile::remove(reference);

    const double oursMedian = median(oursTimes);
    const double ddMedian = median(ddTimes);
    const double gib = static_cast<double>(RangeBlocks * Block) / (1 << 30);
    std::printf("median: copyRange %.3f s (%.2f GiB/s), dd %.3f s (%.2f GiB/s)\n", oursMedian, gib / oursMedian,
                ddMedian, gib / ddMedian);
    std::printf("ratio copyRange/dd (medians): %.3f  (best of each: %.3f)\n", oursMedian / ddMedian,
                fastest(oursTimes) / fastest(ddTimes));
    std::printf("cpu time (user+system), medians: copyRange %.3f s, dd %.3f s, ratio %.3f\n", median(oursCpu),
                median(ddCpu), median(oursCpu) / median(ddCpu));

    const RssFigures small = measureRss(source, ours, 1 << 20);
    const RssFigures large = measureRss(source, ours, RangeBlocks * Block);
    std::printf("peak RSS, fresh process: 1 MiB range %ld KiB (%ld before the copy), 1 GiB range %ld KiB (%ld before)\n",
                small.after, small.before, large.after, large.before);
    std::printf("peak RSS growth from 1 MiB to 1 GiB range: %ld KiB\n", large.after - small.after);
    if (small.bytes != (1 << 20) || large.bytes != RangeBlocks * Block) {
        std::fprintf(stderr, "a measured copy did not complete\n");
        return 1;
    }

    if (!keepSource)
        QFile::remove(source);
    return 0;
}
