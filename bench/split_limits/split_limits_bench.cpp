// SPDX-License-Identifier: GPL-3.0-or-later
// Splits at the limits, as whole processes (start-up included), each
// against a reference doing the same work in the same run:
//
// - the cut by time of the 106-minute CBR source, 5:00 to 95:00, exact and
//   at whole frames, against `dd bs=8192` of the same frames;
// - 2,000 and 10,000 pieces by a cue sheet against `split -n` of the source
//   into as many files (every byte written once);
// - the search for silences in an hour with a pause every 6 minutes against
//   one `mpg123 -t` decode;
// - 2,000 chapters against the same split with --no-tags;
// - the short pieces of 45,000 silences joined (--min-length 10) against
//   the same plan without joining (--min-length 0), both --dry-run;
// - 1,000 sources cut in two against 1,000 `cp` of each;
// - and the peak memory of 3,611 pieces of a source with a 2 MB cover.
//
// The sources are made once (from the long source of split_many_bench, sox
// and lame) in /tmp/parvane-split-limits-bench and kept. See README.md.

#include "../common/LongMp3.h"
#include "../common/Race.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <taglib/attachedpictureframe.h>
#include <taglib/chapterframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tableofcontentsframe.h>
#include <taglib/textidentificationframe.h>

#include <unistd.h>

namespace {

QString parvane()
{
    return QStringLiteral(PARVANE_BINARY);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path + QStringLiteral(".part"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    QFile::remove(path);
    return QFile::rename(path + QStringLiteral(".part"), path);
}

// A minute of sound encoded alone (128 kbit/s CBR, no Info frame), its
// frames' bytes.
QByteArray encodedMinute(const QString &wav)
{
    QTemporaryDir tmp;
    const QString mp3 = tmp.filePath(QStringLiteral("m.mp3"));
    if (!run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"),
                                      QStringLiteral("-t"), wav, mp3}))
        return {};
    return readAll(mp3);
}

// An hour of music with 2.5 s of silence at the end of every sixth minute.
bool makeHour(const QString &path)
{
    if (QFileInfo::exists(path))
        return true;
    std::printf("making %s (sox, lame)...\n", qPrintable(path));
    QTemporaryDir tmp;
    const QString music = tmp.filePath(QStringLiteral("music.wav"));
    const QString ending = tmp.filePath(QStringLiteral("ending.wav"));
    if (!run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                     QStringLiteral("-c"), QStringLiteral("2"), music, QStringLiteral("synth"),
                                     QStringLiteral("60"), QStringLiteral("pinknoise"), QStringLiteral("sine"),
                                     QStringLiteral("220-880"), QStringLiteral("gain"), QStringLiteral("-6")})
        || !run(QStringLiteral("sox"), {music, ending, QStringLiteral("trim"), QStringLiteral("0"),
                                        QStringLiteral("57.5"), QStringLiteral("pad"), QStringLiteral("0"),
                                        QStringLiteral("2.5")}))
        return false;
    const QByteArray minutes[2] = {encodedMinute(music), encodedMinute(ending)};
    if (minutes[0].isEmpty() || minutes[1].isEmpty())
        return false;
    QByteArray hour;
    for (int minute = 1; minute <= 60; ++minute)
        hour += minutes[minute % 6 == 0 ? 1 : 0];
    return writeAll(path, hour);
}

// 106 minutes of pulses: 0.07 s of a tone, 0.07 s of silence, about
// 45,000 silences.
bool makePulses(const QString &path)
{
    if (QFileInfo::exists(path))
        return true;
    std::printf("making %s (sox, lame)...\n", qPrintable(path));
    QTemporaryDir tmp;
    const QString wav = tmp.filePath(QStringLiteral("pulses.wav"));
    if (!run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                     QStringLiteral("-c"), QStringLiteral("2"), wav, QStringLiteral("synth"),
                                     QStringLiteral("0.07"), QStringLiteral("sine"), QStringLiteral("440"),
                                     QStringLiteral("gain"), QStringLiteral("-6"), QStringLiteral("pad"),
                                     QStringLiteral("0"), QStringLiteral("0.07"), QStringLiteral("repeat"),
                                     QStringLiteral("427")}))
        return false;
    const QByteArray minute = encodedMinute(wav);
    return !minute.isEmpty() && writeAll(path, minute.repeated(106));
}

// The long source with 2,000 chapters in its ID3v2 tag, each titled, under
// tables of contents.
bool makeChapters(const QString &source, const QString &path, qint64 lengthMs)
{
    if (QFileInfo::exists(path))
        return true;
    std::printf("making %s (2,000 chapters)...\n", qPrintable(path));
    const QString part = path + QStringLiteral(".part.mp3");
    QFile::remove(part);
    if (!QFile::copy(source, part))
        return false;
    {
        TagLib::MPEG::File file(QFile::encodeName(part).constData(), false);
        TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
        tag->setTitle("Chapters");
        // A table lists at most 255 elements: a top table of 8 tables of
        // 250 chapters each.
        auto *top = new TagLib::ID3v2::TableOfContentsFrame("toc");
        top->setIsTopLevel(true);
        top->setIsOrdered(true);
        TagLib::ID3v2::TableOfContentsFrame *table = nullptr;
        for (int i = 0; i < 2000; ++i) {
            if (i % 250 == 0) {
                const QByteArray part = "part" + QByteArray::number(i / 250);
                table = new TagLib::ID3v2::TableOfContentsFrame(TagLib::ByteVector(part.constData()));
                table->setIsOrdered(true);
                tag->addFrame(table);
                top->addChildElement(TagLib::ByteVector(part.constData()));
            }
            const QByteArray id = "ch" + QByteArray::number(i);
            auto *chapter = new TagLib::ID3v2::ChapterFrame(TagLib::ByteVector(id.constData()), uint(lengthMs * i / 2000),
                                                            uint(lengthMs * (i + 1) / 2000), 0xffffffffu, 0xffffffffu);
            auto *title = new TagLib::ID3v2::TextIdentificationFrame("TIT2", TagLib::String::UTF8);
            title->setText(TagLib::String(("Chapter " + std::to_string(i + 1)).c_str()));
            chapter->addEmbeddedFrame(title);
            tag->addFrame(chapter);
            table->addChildElement(TagLib::ByteVector(id.constData()));
        }
        tag->addFrame(top);
        if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers))
            return false;
    }
    return QFile::rename(part, path);
}

// Ten minutes of the long source behind an ID3v2 tag with a 2 MB picture.
bool makeCovered(const QString &source, const QString &path)
{
    if (QFileInfo::exists(path))
        return true;
    std::printf("making %s (a 2 MB cover)...\n", qPrintable(path));
    const QString part = path + QStringLiteral(".part.mp3");
    if (!run(parvane(), {QStringLiteral("--split-time"), QStringLiteral("0:00-10:00"), source,
                         QStringLiteral("--whole-frames"), QStringLiteral("--output"), part}))
        return false;
    {
        TagLib::MPEG::File file(QFile::encodeName(part).constData(), false);
        TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
        tag->setTitle("Covered");
        QByteArray picture(2 * 1024 * 1024, '\0');
        QRandomGenerator random(37);
        for (char &c : picture)
            c = char(random.bounded(256));
        picture.replace(0, 3, "\xFF\xD8\xFF");
        auto *frame = new TagLib::ID3v2::AttachedPictureFrame;
        frame->setMimeType("image/jpeg");
        frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        frame->setPicture(TagLib::ByteVector(picture.constData(), uint(picture.size())));
        tag->addFrame(frame);
        if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers))
            return false;
    }
    return QFile::rename(part, path);
}

// A sheet of `count` tracks of the same length over the source.
bool makeSheet(const QString &path, const QString &sourceName, int count, qint64 lengthMs)
{
    QByteArray sheet = "TITLE \"Limits\"\r\nFILE \"" + sourceName.toUtf8() + "\" MP3\r\n";
    const qint64 cueFrames = lengthMs * 75 / 1000;
    for (int track = 0; track < count; ++track) {
        const qint64 at = cueFrames * track / count;
        sheet += QStringLiteral("  TRACK %1 AUDIO\r\n    TITLE \"Track %1\"\r\n    INDEX 01 %2:%3:%4\r\n")
                     .arg(track + 1)
                     .arg(at / 75 / 60, 2, 10, QLatin1Char('0'))
                     .arg(at / 75 % 60, 2, 10, QLatin1Char('0'))
                     .arg(at % 75, 2, 10, QLatin1Char('0'))
                     .toUtf8();
    }
    return writeAll(path, sheet);
}

// Where the frames of a whole-frame piece (behind its own Info frame) lie
// in the source: their first byte and their size; -1 when not found.
std::pair<qint64, qint64> framesInSource(const QByteArray &source, const QByteArray &piece, qint64 near)
{
    // The source repeats one minute: the bytes are looked for from about
    // where the piece starts, not from the first minute that holds them.
    constexpr qsizetype kProbe = 4096;
    const qint64 probeAt = piece.size() > 2 * kProbe ? source.indexOf(piece.mid(kProbe, kProbe), near) : -1;
    if (probeAt < 0)
        return {-1, 0};
    qsizetype infoSize = 0;
    while (infoSize < kProbe
           && source.mid(probeAt - kProbe + infoSize, kProbe - infoSize) != piece.mid(infoSize, kProbe - infoSize))
        ++infoSize;
    return {probeAt - kProbe + infoSize, piece.size() - infoSize};
}

Contender ours(const QString &label, const QStringList &args, const QString &output)
{
    return {label, parvane(), args, output, {}, {}};
}

Contender shell(const QString &label, const QString &script, const QStringList &args, const QString &output)
{
    return {label, QStringLiteral("sh"), QStringList{QStringLiteral("-c"), script} + args, output, {}, {}};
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
    // --race WORDS: only the races whose title holds them.
    QString only;
    if (const qsizetype i = args.indexOf(QStringLiteral("--race")); i >= 0 && i + 1 < args.size()) {
        only = args.at(i + 1);
        args.remove(i, 2);
    }
    const auto wanted = [&only](const char *title) { return only.isEmpty() || QString::fromUtf8(title).contains(only); };
    const QString longSource = args.value(0, QStringLiteral("/tmp/parvane-split-many-bench/long.mp3"));
    const QString folder = args.value(1, QStringLiteral("/tmp/parvane-split-limits-bench"));
    if (!QFileInfo(longSource).isFile()) {
        std::fprintf(stderr, "no source %s: run split_many_bench once to make it\n", qPrintable(longSource));
        return 2;
    }
    QDir().mkpath(folder);
    const QString src = folder + QStringLiteral("/long.mp3");
    if (!QFileInfo::exists(src) && ::link(QFile::encodeName(longSource).constData(), QFile::encodeName(src).constData()) != 0
        && !QFile::copy(longSource, src))
        return 2;
    QProcess length;
    length.start(parvane(), {QStringLiteral("--length"), src});
    length.waitForFinished(-1);
    const qint64 lengthMs = length.readAllStandardOutput().trimmed().toLongLong();
    std::printf("source %s: %lld bytes, %lld ms; %d rounds\n", qPrintable(src), QFileInfo(src).size(), lengthMs,
                rounds);
    const QString hour = folder + QStringLiteral("/hour.mp3");
    const QString pulses = folder + QStringLiteral("/pulses.mp3");
    const QString chapters = folder + QStringLiteral("/chapters.mp3");
    const QString covered = folder + QStringLiteral("/covered.mp3");
    if (lengthMs <= 0 || !makeHour(hour) || !makePulses(pulses) || !makeChapters(src, chapters, lengthMs)
        || !makeCovered(src, covered))
        return 2;
    const QString out = folder + QStringLiteral("/out/");
    const QString ref = folder + QStringLiteral("/ref/");

    // The cut by time: the frames from 5:00 to 95:00, as dd copies them.
    const QString frames = folder + QStringLiteral("/frames.mp3");
    if (!run(parvane(), {QStringLiteral("--split-time"), QStringLiteral("5:00-95:00"), src,
                         QStringLiteral("--whole-frames"), QStringLiteral("--output"), frames}))
        return 2;
    const QByteArray sourceBytes = readAll(src);
    const auto [rangeStart, rangeSize] =
        framesInSource(sourceBytes, readAll(frames), sourceBytes.size() * (5 * 60 * 1000 - 2000) / lengthMs);
    QFile::remove(frames);
    if (rangeStart < 0)
        return 2;
    std::printf("the frames from 5:00 to 95:00: %lld bytes from byte %lld\n", rangeSize, rangeStart);
    std::vector<Contender> cut = {
        ours(QStringLiteral("mp3parvane --split-time"),
             {QStringLiteral("--split-time"), QStringLiteral("5:00-95:00"), src, QStringLiteral("--output"),
              folder + QStringLiteral("/ours.mp3")},
             folder + QStringLiteral("/ours.mp3")),
        ours(QStringLiteral("mp3parvane --split-time --whole-frames"),
             {QStringLiteral("--split-time"), QStringLiteral("5:00-95:00"), src, QStringLiteral("--whole-frames"),
              QStringLiteral("--output"), folder + QStringLiteral("/ours-frames.mp3")},
             folder + QStringLiteral("/ours-frames.mp3")),
        {QStringLiteral("dd bs=8192"), QStringLiteral("dd"),
         {QStringLiteral("if=") + src, QStringLiteral("of=") + folder + QStringLiteral("/dd.mp3"),
          QStringLiteral("bs=8192"), QStringLiteral("iflag=skip_bytes,count_bytes"),
          QStringLiteral("skip=%1").arg(rangeStart), QStringLiteral("count=%1").arg(rangeSize),
          QStringLiteral("status=none")},
         folder + QStringLiteral("/dd.mp3"), {}, {}},
    };
    if (wanted("the CBR source by time, 5:00 to 95:00") && !race("the CBR source by time, 5:00 to 95:00", cut, rounds))
        return 1;
    for (const char *name : {"/ours.mp3", "/ours-frames.mp3", "/dd.mp3"})
        QFile::remove(folder + QLatin1String(name));

    // Thousands of pieces by a cue sheet, against as many files of the
    // same bytes.
    for (const int count : {2000, 10000}) {
        const QString sheet = folder + QStringLiteral("/tracks%1.cue").arg(count);
        if (!makeSheet(sheet, QStringLiteral("long.mp3"), count, lengthMs))
            return 2;
        std::vector<Contender> field = {
            ours(QStringLiteral("mp3parvane --split-cue"),
                 {QStringLiteral("--split-cue"), sheet, QStringLiteral("--output-dir"), out, QStringLiteral("--quiet")},
                 out),
            shell(QStringLiteral("split -n %1").arg(count), QStringLiteral("cd \"$1\" && split -a 5 -n \"$2\" \"$0\""),
                  {src, ref, QString::number(count)}, ref),
        };
        const QByteArray title = QStringLiteral("%1 pieces by a cue sheet").arg(count).toUtf8();
        if (wanted(title.constData()) && !race(title.constData(), field, rounds))
            return 1;
    }

    // The search for silences in an hour, against one decode.
    if (!QStandardPaths::findExecutable(QStringLiteral("mpg123")).isEmpty()) {
        std::vector<Contender> silence = {
            ours(QStringLiteral("mp3parvane --split-silence"),
                 {QStringLiteral("--split-silence"), hour, QStringLiteral("--output-dir"), out, QStringLiteral("--quiet")},
                 out),
            {QStringLiteral("mpg123 -t"), QStringLiteral("mpg123"), {QStringLiteral("-q"), QStringLiteral("-t"), hour},
             QString(), {}, {}},
        };
        if (wanted("an hour with a pause every 6 minutes by silence")
            && !race("an hour with a pause every 6 minutes by silence", silence, rounds))
            return 1;
    } else {
        std::printf("mpg123 not installed: the search for silences left out\n");
    }

    // 2,000 chapters, with their tags and without.
    std::vector<Contender> byChapters = {
        ours(QStringLiteral("mp3parvane --split-chapters"),
             {QStringLiteral("--split-chapters"), chapters, QStringLiteral("--output-dir"), out, QStringLiteral("--quiet")},
             out),
        ours(QStringLiteral("mp3parvane --split-chapters --no-tags"),
             {QStringLiteral("--split-chapters"), chapters, QStringLiteral("--no-tags"), QStringLiteral("--output-dir"),
              ref, QStringLiteral("--quiet")},
             ref),
    };
    if (wanted("2,000 chapters") && !race("2,000 chapters", byChapters, rounds))
        return 1;

    // The short pieces of 45,000 silences joined, against the plan that
    // joins none (both printed, nothing written).
    const QStringList silences = {QStringLiteral("--split-silence"), pulses, QStringLiteral("--min-silence"),
                                  QStringLiteral("0.05"), QStringLiteral("--dry-run"), QStringLiteral("--output-dir"),
                                  folder};
    std::vector<Contender> joining = {
        ours(QStringLiteral("mp3parvane --min-length 10"), silences + QStringList{QStringLiteral("--min-length"), QStringLiteral("10")},
             QString()),
        ours(QStringLiteral("mp3parvane --min-length 0"), silences + QStringList{QStringLiteral("--min-length"), QStringLiteral("0")},
             QString()),
    };
    if (wanted("45,000 silences") && !race("45,000 silences", joining, rounds))
        return 1;

    // 1,000 sources cut in two, against a copy of each.
    const QString shelf = folder + QStringLiteral("/shelf");
    QStringList sources;
    QDir().mkpath(shelf);
    const QString snippet = shelf + QStringLiteral("/0000.mp3");
    if (!QFileInfo::exists(snippet)
        && !run(parvane(), {QStringLiteral("--split-time"), QStringLiteral("0:00-0:06"), src,
                            QStringLiteral("--whole-frames"), QStringLiteral("--output"), snippet}))
        return 2;
    const QByteArray snippetBytes = readAll(snippet);
    for (int i = 0; i < 1000; ++i) {
        sources << shelf + QStringLiteral("/%1.mp3").arg(i, 4, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(sources.back()) && !writeAll(sources.back(), snippetBytes))
            return 2;
    }
    std::vector<Contender> shelfRace = {
        ours(QStringLiteral("mp3parvane --split-parts 2"),
             QStringList{QStringLiteral("--split-parts"), QStringLiteral("2")} + sources
                 + QStringList{QStringLiteral("--output-dir"), out, QStringLiteral("--quiet")},
             out),
        shell(QStringLiteral("1,000 x cp"), QStringLiteral("d=\"$0\"; for f in \"$@\"; do cp \"$f\" \"$d\"; done"),
              QStringList{ref} + sources, ref),
    };
    if (wanted("1,000 sources in two") && !race("1,000 sources in two", shelfRace, rounds))
        return 1;

    // 3,611 pieces of a source with a 2 MB cover: the peak memory of one run.
    if (!wanted("3,611 pieces with a 2 MB cover"))
        return 0;
    sayProgress("3,611 pieces with a 2 MB cover", QStringLiteral("one run, its peak memory"));
    resetOutput(out);
    const long peak = peakMemoryKiB(parvane(), {QStringLiteral("--split-parts"), QStringLiteral("3611"), covered,
                                                QStringLiteral("--output-dir"), out, QStringLiteral("--quiet")});
    std::printf("\n== 3,611 pieces with a 2 MB cover\npeak memory: %ld KiB\n", peak);
    recordFigure("3,611 pieces with a 2 MB cover", "peak memory (MB)", peak / 1024.0);

    QDir(out).removeRecursively();
    QDir(ref).removeRecursively();
    return peak < 0 ? 1 : 0;
}
