// SPDX-License-Identifier: GPL-3.0-or-later
// Times cutting a long recording into many pieces, as whole processes
// (start-up included), against references in the same run:
//
// - 20 pieces by a cue sheet: `mp3parvane --split-cue` against `cp` of the
//   whole source (every byte written once);
// - silence: `mp3parvane --split-silence` against one decode of the whole
//   source (`mpg123 -t`).
//
// The source is made once and reused: about 100 MB and 106 minutes of
// 128 kbit/s CBR, minutes of tones and noise, every fifth of them ending in
// 2.5 s of silence. See bench/README.md.

#include "../common/LongMp3.h"
#include "../common/Race.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QStandardPaths>
#include <QTemporaryDir>


namespace {

// A minute of music, and the same ending in 2.5 s of silence, encoded
// without an Info frame so that copies join into one stream; 106 of them.
bool makeSource(const QString &path)
{
    if (QFileInfo(path).size() > 100'000'000)
        return true;
    std::printf("making %s (sox, lame)...\n", qPrintable(path));
    QTemporaryDir tmp;
    const QString music = tmp.filePath(QStringLiteral("music.wav"));
    const QString quiet = tmp.filePath(QStringLiteral("quiet.wav"));
    const QString ending = tmp.filePath(QStringLiteral("ending.wav"));
    if (!run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                                     QStringLiteral("2"), music, QStringLiteral("synth"), QStringLiteral("60"),
                                     QStringLiteral("pinknoise"), QStringLiteral("sine"), QStringLiteral("220-880"),
                                     QStringLiteral("gain"), QStringLiteral("-6")})
        || !run(QStringLiteral("sox"), {music, ending, QStringLiteral("trim"), QStringLiteral("0"), QStringLiteral("57.5"),
                                        QStringLiteral("pad"), QStringLiteral("0"), QStringLiteral("2.5")}))
        return false;
    QByteArray minutes[2];
    for (int i = 0; i < 2; ++i) {
        const QString mp3 = tmp.filePath(QStringLiteral("%1.mp3").arg(i));
        if (!run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"),
                                          QStringLiteral("-t"), i == 0 ? music : ending, mp3}))
            return false;
        QFile in(mp3);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        minutes[i] = in.readAll();
    }
    QFile out(path + QStringLiteral(".part"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (int minute = 1; minute <= 106; ++minute)
        out.write(minutes[minute % 5 == 0 ? 1 : 0]);
    out.close();
    return QFile::rename(path + QStringLiteral(".part"), path);
}

// 20 tracks at uneven places, none at a frame boundary.
QByteArray cueSheet(const QString &sourceName)
{
    QByteArray sheet = "PERFORMER \"Bench\"\r\nTITLE \"Long\"\r\nFILE \"" + sourceName.toUtf8() + "\" MP3\r\n";
    for (int track = 1; track <= 20; ++track) {
        const int frames = track == 1 ? 0 : (track - 1) * (5 * 60 * 75 + 1234) + track * 7;
        sheet += QStringLiteral("  TRACK %1 AUDIO\r\n    TITLE \"Track %1\"\r\n    INDEX 01 %2:%3:%4\r\n")
                     .arg(track, 2, 10, QLatin1Char('0'))
                     .arg(frames / 75 / 60, 2, 10, QLatin1Char('0'))
                     .arg(frames / 75 % 60, 2, 10, QLatin1Char('0'))
                     .arg(frames % 75, 2, 10, QLatin1Char('0'))
                     .toUtf8();
    }
    return sheet;
}

void listPieces(const QString &folder)
{
    QStringList names;
    qint64 bytes = 0;
    for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        it.next();
        names << it.fileName();
        bytes += it.fileInfo().size();
    }
    std::printf("  %-28s %3lld pieces, %lld bytes\n", qPrintable(QDir(folder).dirName() + QLatin1Char('/')),
                qint64(names.size()), bytes);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int rounds = 5;
    if (const qsizetype i = args.indexOf(QStringLiteral("--rounds")); i >= 0 && i + 1 < args.size()) {
        rounds = std::max(1, args.at(i + 1).toInt());
        args.remove(i, 2);
    }
    const QString folder = args.value(0, QStringLiteral("/tmp/parvane-split-many-bench"));
    const QString parvane = QStringLiteral(PARVANE_BINARY);
    QDir().mkpath(folder);
    const QString src = folder + QStringLiteral("/long.mp3");
    if (!makeSource(src))
        return 2;
    const QString sheet = folder + QStringLiteral("/long.cue");
    {
        QFile file(sheet);
        if (!file.open(QIODevice::WriteOnly) || file.write(cueSheet(QStringLiteral("long.mp3"))) < 0)
            return 2;
    }
    QProcess length;
    length.start(parvane, {QStringLiteral("--length"), src});
    length.waitForFinished(-1);
    std::printf("source %s: %lld bytes, %s ms; %d rounds\n", qPrintable(src), QFileInfo(src).size(),
                length.readAllStandardOutput().trimmed().constData(), rounds);
    const bool haveMpg123 = !QStandardPaths::findExecutable(QStringLiteral("mpg123")).isEmpty();
    if (!haveMpg123)
        std::printf("mpg123 not installed: left out\n");

    const QString ours = folder + QStringLiteral("/ours-cue/");
    std::vector<Contender> cue = {
        {QStringLiteral("mp3parvane --split-cue"), parvane,
         {QStringLiteral("--split-cue"), sheet, QStringLiteral("--output-dir"), ours, QStringLiteral("--quiet")}, ours, {}, {}},
        // Every byte of the source written once, as the pieces write it.
        {QStringLiteral("cp"), QStringLiteral("cp"), {src, folder + QStringLiteral("/cp.mp3")},
         folder + QStringLiteral("/cp.mp3"), {}, {}},
    };
    if (!race("20 pieces by a cue sheet", cue, rounds))
        return 1;
    listPieces(ours);

    const QString oursSilence = folder + QStringLiteral("/ours-silence/");
    std::vector<Contender> silence = {
        {QStringLiteral("mp3parvane --split-silence"), parvane,
         {QStringLiteral("--split-silence"), src, QStringLiteral("--threshold"), QStringLiteral("-48"),
          QStringLiteral("--min-silence"), QStringLiteral("2"), QStringLiteral("--output-dir"), oursSilence,
          QStringLiteral("--quiet")},
         oursSilence, {}, {}},
    };
    if (haveMpg123) {
        silence.push_back({QStringLiteral("mpg123 -t (one decode)"), QStringLiteral("mpg123"),
                           {QStringLiteral("-q"), QStringLiteral("-t"), src}, QString(), {}, {}});
    }
    if (!race("pieces at silences of 2 s below -48 dBFS", silence, rounds))
        return 1;
    listPieces(oursSilence);

    // A plan of 100,000 pieces, printed and not written, against one scan of
    // the source (what any plan of it needs first); then its peak memory.
    const QStringList plan = {QStringLiteral("--split-every"), QStringLiteral("2806smp"), src,
                              QStringLiteral("--dry-run"), QStringLiteral("--output-dir"),
                              folder};
    std::vector<Contender> planning = {
        {QStringLiteral("mp3parvane --split-every --dry-run"), parvane, plan, QString(), {}, {}},
        {QStringLiteral("mp3parvane --length (one scan)"), parvane, {QStringLiteral("--length"), src}, QString(), {}, {}},
    };
    if (!race("100,000 planned pieces", planning, rounds))
        return 1;
    const long peak = peakMemoryKiB(parvane, plan);
    std::printf("peak memory of the plan: %ld KiB\n", peak);
    recordFigure("100,000 planned pieces", "peak memory (MB)", peak / 1024.0);

    // The source stays for the next run; the pieces go.
    for (const QString &name : {QStringLiteral("ours-cue"), QStringLiteral("ours-silence")})
        QDir(folder + QLatin1Char('/') + name).removeRecursively();
    QFile::remove(folder + QStringLiteral("/cp.mp3"));
    return 0;
}
