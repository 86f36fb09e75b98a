// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/SplitCommand.h"

#include "cli/Messages.h"
#include "base/OutputFolder.h"
#include "cli/ProgressLine.h"
#include "cli/SourceFile.h"
#include "cli/StandardOutput.h"
#include "plan/PieceMaker.h"
#include "base/FileIdentity.h"
#include "base/OutputFile.h"
#include "base/Text.h"
#include "mpeg/MpegScan.h"
#include "piece/FrameCut.h"
#include "piece/PieceTags.h"
#include "piece/SegmentFiles.h"
#include "piece/TrackTime.h"
#include "plan/CueSheet.h"
#include "plan/PiecePlan.h"
#include "plan/QuietPlaces.h"
#include "plan/SilenceFinder.h"
#include "plan/TargetCheck.h"
#include "plan/TextFile.h"
#include "plan/TrackList.h"

#include <QDir>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <map>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Seconds with an optional fraction: "2", "0.5".
std::optional<double> parseSeconds(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{1,6}(\\.[0-9]{1,6})?$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return text.toDouble();
}

// Decibels below full scale: "-48", "-48.5", "-48dB", "-48 dBFS".
std::optional<double> parseDecibels(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^([+-]?[0-9]{1,3}(\\.[0-9]{1,3})?) ?(dB|dBFS)?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toDouble();
}

// The source's name without its folder and extension: {source}.
QString baseName(const QString &path)
{
    const QString name = fileNamePart(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// A name as a path from the root, "." and ".." taken out by their text.
QString absolutePath(const QString &name)
{
    return QDir::cleanPath(name.startsWith(QLatin1Char('/')) ? name : QDir::currentPath() + QLatin1Char('/') + name);
}

// "pieces 1 to 3 were made", "pieces 1 and 2 were made", "piece 1 was
// made", "no piece was made".
QString madeSoFar(int made)
{
    if (made == 0)
        return QStringLiteral("no piece was made");
    if (made == 1)
        return QStringLiteral("piece 1 was made");
    if (made == 2)
        return QStringLiteral("pieces 1 and 2 were made");
    return QStringLiteral("pieces 1 to %1 were made").arg(made);
}

// What follows a failure at piece `index` (from 0): the pieces made before
// it, and that none follows (said only when some were made).
QString madeBefore(int index)
{
    return index == 0 ? madeSoFar(0) : QStringLiteral("%1, none after it").arg(madeSoFar(index));
}

class SplitRun
{
public:
    // `owner` is its place among the run's sources, `several` whether
    // there are more: its pieces and messages then name it.
    SplitRun(const SplitRequest &request, int owner, bool several)
        : m_request(request),
          m_progress(!request.quiet),
          m_owner(owner),
          m_several(several),
          m_reportToStandardError(request.writeCue && isStandardOutput(*request.writeCue)),
          m_existing(request.noOverwrite ? OutputFile::Existing::Keep : OutputFile::Existing::Replace)
    {
    }

    // In steps: the values, then the source read and the pieces planned,
    // then (once every target of the run is checked) the pieces written.
    int checkValues();
    int prepare();
    // The files it will write, and those it reads, for the one check of
    // every target (checkTargets); then what that check found of them.
    void addTargets(std::vector<Target> &targets, std::vector<GuardedFile> &guarded) const;
    void takeReport(const TargetReport &report, size_t firstTarget);
    // Lets go of the source's descriptor until its pieces are written, so
    // that a run of many sources holds one at a time; writePieces opens it
    // again and checks that it is still the file that was planned.
    void closeSource();
    int writePieces();
    const QString &source() const { return m_source; }
    // The sources of the run whose pieces were all made before this one's.
    void setSplitBefore(const QStringList &sources) { m_splitBefore = sources; }
    // Where the report of what is made goes: standard error when the cue
    // sheet is written to standard output, which then holds the sheet alone.
    bool reportsToStandardError() const;

private:
    int checkTags();
    int findSource();
    int plan();
    int snapPlaces();
    int findQuiet();
    int trimQuiet();
    int checkSheetPlaces();
    int reopenSource();
    int writeSheet();
    QString pieceLabel(int index) const;
    QByteArray interruptText(const QString &what) const;
    void say(const QString &text);
    void sayEncoding(const QString &what, const QString &path, const QString &looksLike);

    const SplitRequest &m_request;
    ProgressLine m_progress;
    int m_owner = 0;
    bool m_several = false;
    bool m_reportToStandardError = false; // the sheet goes to standard output
    QStringList m_splitBefore;

    // The values, once checked.
    NamePattern m_pattern;
    std::vector<TrackTime> m_places; // --split-at
    QStringList m_placeTexts;
    TrackTime m_every;
    qint64 m_parts = 0; // --split-parts
    PieceKind m_kind = PieceKind::Exact;
    int m_layer = 0; // of the source's first frame
    SilenceSettings m_silence;
    double m_minLengthSeconds = 10.0;
    double m_snapSeconds = 0; // --snap: how far a place may move to the quiet
    std::optional<SilenceSearch> m_quiet; // every quiet stretch, for --snap and --trim-silence

    QString m_sheetPath;
    CueSheet m_sheet;
    QString m_listPath; // --split-list
    TrackList m_list;
    QString m_source;
    struct stat m_sourceInfo = {};
    MpegFile m_file;
    MpegScan m_scan;
    long m_rate = 0;
    qint64 m_length = 0;
    PiecePlan m_plan;
    QString m_folder; // where the pieces go
    QMap<QString, QString> m_tagTexts;        // --tag: each name's value as given
    QMap<QString, NamePattern> m_tagPatterns; // the title and track among them, with their fields
    NameFields m_nameFields;
    QStringList m_paths;
    // Keep: no existing file is replaced (each commit refuses a name that
    // exists, atomically).
    OutputFile::Existing m_existing = OutputFile::Existing::Replace;
    std::vector<bool> m_replaces; // whether each piece replaces a file that exists
};

void SplitRun::sayEncoding(const QString &what, const QString &path, const QString &looksLike)
{
    // Titles read in the wrong encoding name the pieces wrongly: a word
    // even when quiet.
    if (looksLike.isEmpty())
        return;
    printError(QStringLiteral("%1 %2 is not UTF-8, so it is read as Windows-1252 (Latin-1), but it looks like %3: if its titles "
                              "come out wrong, give --cue-encoding %3\n")
                   .arg(what, path, looksLike));
}

bool SplitRun::reportsToStandardError() const
{
    return m_reportToStandardError;
}

void SplitRun::say(const QString &text)
{
    if (m_request.quiet)
        return;
    m_progress.clear();
    if (reportsToStandardError()) {
        const QByteArray bytes = nameBytes(text);
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        return;
    }
    printOut(text);
    // A script that watches the output sees each piece as it is made.
    std::fflush(stdout);
}

QString SplitRun::pieceLabel(int index) const
{
    return m_several ? QStringLiteral("piece %1 of %2").arg(index + 1).arg(m_source)
                     : QStringLiteral("piece %1").arg(index + 1);
}

int SplitRun::checkValues()
{
    const SplitRequest &r = m_request;
    QString problem;
    const std::optional<NamePattern> pattern = NamePattern::parse(r.name.value_or(kDefaultNamePattern), &problem);
    if (!pattern)
        return badUsage(problem);
    m_pattern = *pattern;
    if (r.outputDir && r.outputDir->isEmpty())
        return badUsage(QStringLiteral("--output-dir needs a folder"));
    if (r.writeCue && r.writeCue->isEmpty())
        return badUsage(QStringLiteral("--write-cue needs a file name"));

    if (int status = checkTags(); status != Done)
        return status;
    if (r.cueEncoding && !isTextEncoding(r.cueEncoding->toLatin1())) {
        return badUsage(QStringLiteral("--cue-encoding '%1' is not an encoding known here; names such as "
                                       "windows-1251, Shift_JIS, GBK or KOI8-R are")
                            .arg(*r.cueEncoding));
    }

    m_kind = r.wholeFrames ? PieceKind::WholeFrames : PieceKind::Exact;
    if (r.threshold) {
        if (r.mode != u"split-silence" && !r.snap && !r.trimSilence)
            return badUsage(QStringLiteral("--threshold needs --snap or --trim-silence with --%1").arg(r.mode));
        const std::optional<double> db = parseDecibels(*r.threshold);
        if (!db || *db > 0) {
            return badUsage(QStringLiteral("--threshold '%1' is not a level in dB at or below 0 (such as -48)")
                                .arg(*r.threshold));
        }
        m_silence.thresholdDb = *db;
    }
    if (r.snap) {
        const std::optional<double> seconds = parseSeconds(*r.snap);
        if (!seconds || *seconds <= 0)
            return badUsage(QStringLiteral("--snap '%1' is not a number of seconds above 0").arg(*r.snap));
        m_snapSeconds = *seconds;
    }
    if (r.mode == u"split-at") {
        const QStringList times = r.value.split(QLatin1Char(','));
        for (const QString &text : times) {
            const std::optional<TrackTime> place = parsePlace(text.trimmed());
            if (!place) {
                return badUsage(QStringLiteral("'%1' is not a time; --split-at takes places T1,T2,... each in "
                                               "milliseconds (90500 or 90500ms), seconds (90.5s), "
                                               "[h:]mm:ss[.fff], samples (44100smp) or end-PLACE before "
                                               "the end")
                                    .arg(text));
            }
            if (place->value == 0 && !place->fromEnd)
                return badUsage(QStringLiteral("--split-at %1: %2 is the start, so the piece before it would be "
                                               "empty").arg(r.value, text.trimmed()));
            // Places in one unit are compared now; a time and a count of
            // samples once the rate is known.
            if (!m_places.empty() && m_places.back().unit == place->unit && !m_places.back().fromEnd
                && !place->fromEnd && m_places.back().value >= place->value)
                return badUsage(QStringLiteral("--split-at %1: %2 does not come after %3: the places must rise")
                                    .arg(r.value, text.trimmed(), m_placeTexts.constLast()));
            m_places.push_back(*place);
            m_placeTexts << text.trimmed();
        }
    } else if (r.mode == u"split-every") {
        const std::optional<TrackTime> length = parseTrackTime(r.value);
        if (!length || length->value == 0) {
            return badUsage(QStringLiteral("'%1' is not a length of a piece; a length is milliseconds (500 or "
                                           "500ms), seconds (30s), [h:]mm:ss[.fff] or samples (44100smp), "
                                           "more than 0")
                                .arg(r.value));
        }
        m_every = *length;
    } else if (r.mode == u"split-parts") {
        static const QRegularExpression count(QStringLiteral("^[0-9]{1,9}$"));
        if (!count.match(r.value).hasMatch() || r.value.toLongLong() < 1)
            return badUsage(QStringLiteral("'%1' is not a number of pieces; --split-parts takes a whole number, 1 "
                                           "or more").arg(r.value));
        m_parts = r.value.toLongLong();
    } else if (r.mode == u"split-silence") {
        if (r.minSilence) {
            const std::optional<double> seconds = parseSeconds(*r.minSilence);
            if (!seconds || *seconds <= 0)
                return badUsage(QStringLiteral("--min-silence '%1' is not a number of seconds above 0").arg(*r.minSilence));
            m_silence.minimumSeconds = *seconds;
        }
        if (r.minLength) {
            const std::optional<double> seconds = parseSeconds(*r.minLength);
            if (!seconds)
                return badUsage(QStringLiteral("--min-length '%1' is not a number of seconds").arg(*r.minLength));
            m_minLengthSeconds = *seconds;
        }
    }

    const qsizetype sources = r.positional.size();
    const bool several = r.mode == u"split-every" || r.mode == u"split-parts" || r.mode == u"split-chapters"
                         || r.mode == u"split-silence";
    if (r.mode == u"split-cue" ? sources > 1 : several ? sources < 1 : sources != 1) {
        return badUsage(r.mode == u"split-cue" ? QStringLiteral("--split-cue takes at most one SOURCE file")
                        : several          ? QStringLiteral("--%1 needs a SOURCE file").arg(r.mode)
                                           : QStringLiteral("--%1 needs exactly one SOURCE file").arg(r.mode));
    }
    return Done;
}

int SplitRun::checkTags()
{
    const SplitRequest &r = m_request;
    if (r.tagValues.isEmpty())
        return Done;
    if (!r.tags)
        return badUsage(QStringLiteral("--tag and --no-tags cannot be used together"));
    if (r.wholeFrames)
        return badUsage(QStringLiteral("--tag and --whole-frames cannot be used together: pieces at whole frames "
                                       "keep the source's bytes as they are"));
    static const QStringList names = {QStringLiteral("artist"), QStringLiteral("album"),   QStringLiteral("albumartist"),
                                      QStringLiteral("year"),   QStringLiteral("genre"),   QStringLiteral("comment"),
                                      QStringLiteral("title"),  QStringLiteral("track")};
    for (const QString &given : r.tagValues) {
        const qsizetype equals = given.indexOf(QLatin1Char('='));
        const QString name = given.left(equals);
        if (equals < 0 || !names.contains(name)) {
            return badUsage(QStringLiteral("--tag '%1': %2; the tags are artist, album, albumartist, year, genre, "
                                           "comment, title and track")
                                .arg(given, equals < 0 ? QStringLiteral("it is not NAME=VALUE")
                                                       : QStringLiteral("there is no tag '%1'").arg(name)));
        }
        if (m_tagTexts.contains(name))
            return badUsage(QStringLiteral("--tag %1 is given more than once").arg(name));
        // A title and a track number may hold the fields of a name; the
        // others are taken as written.
        const QString value = given.mid(equals + 1);
        QString problem;
        std::optional<NamePattern> text = NamePattern::parseText(QString(), &problem);
        if (name == u"title")
            text = NamePattern::parseText(value, &problem);
        else if (name == u"track")
            text = NamePattern::parseText(value, &problem,
                                          {QStringLiteral("n"), QStringLiteral("track"), QStringLiteral("total")});
        if (!text)
            return badUsage(QStringLiteral("--tag %1=%2").arg(name, problem));
        m_tagTexts.insert(name, value);
        if (name == u"title" || name == u"track")
            m_tagPatterns.insert(name, *text);
    }
    return Done;
}

int SplitRun::findSource()
{
    if (m_request.mode == u"split-cue") {
        m_sheetPath = m_request.value;
        const CueSheetResult read = readCueSheet(m_sheetPath, m_request.cueEncoding.value_or(QString()).toLatin1());
        if (!read.problem.isEmpty())
            return fail(QStringLiteral("cannot read the cue sheet %1: %2").arg(m_sheetPath, read.problem));
        sayEncoding(QStringLiteral("the cue sheet"), m_sheetPath, read.looksLike);
        m_sheet = read.sheet;
        if (!m_request.positional.isEmpty()) {
            m_source = m_request.positional.constFirst();
        } else if (m_sheet.file.isEmpty()) {
            return fail(QStringLiteral("the cue sheet %1 names no FILE: give the SOURCE after the sheet").arg(m_sheetPath));
        } else if (!staysBeside(m_sheet.file)) {
            // A sheet that came with a download must not choose where, on
            // the user's disk, its pieces read from and land.
            return fail(QStringLiteral("the cue sheet %1 names %2 on line %3, outside the sheet's own folder: a "
                                       "sheet's FILE must lie beside it or below; give the SOURCE after the "
                                       "sheet to split that file")
                            .arg(m_sheetPath, m_sheet.file)
                            .arg(m_sheet.fileLine));
        } else {
            // The sheet names its recording relative to where it lies, by
            // the bytes it holds. A sheet in Latin-1 beside a recording
            // whose name was since made UTF-8 (as unpacking an archive
            // does) names it by the same characters.
            // A sheet read from a descriptor (/dev/stdin, a pipe) has no
            // folder of its own: its FILE is in the current one.
            const QString sheetFolder = namesDescriptor(m_sheetPath) ? QString() : folderPart(m_sheetPath);
            m_source = joinPath(sheetFolder, m_sheet.file);
            struct stat given = {};
            if (holdsNameBytes(m_sheet.file) && ::lstat(nameBytes(m_source).constData(), &given) != 0) {
                const QString asText = joinPath(sheetFolder, QString::fromLatin1(nameBytes(m_sheet.file)));
                if (::lstat(nameBytes(asText).constData(), &given) == 0)
                    m_source = asText;
            }
        }
    } else {
        if (m_request.mode == u"split-list") {
            m_listPath = m_request.value;
            const TrackListResult read = readTrackList(m_listPath, m_request.cueEncoding.value_or(QString()).toLatin1(),
                                                       m_request.listLengths ? TimesAre::Lengths : TimesAre::Starts);
            if (!read.problem.isEmpty())
                return fail(QStringLiteral("cannot read the track list %1: %2").arg(m_listPath, read.problem));
            sayEncoding(QStringLiteral("the track list"), m_listPath, read.looksLike);
            m_list = read.list;
            if (const QString skipped = skippedLinesText(m_list); !skipped.isEmpty())
                say(QStringLiteral("%1: %2\n").arg(m_listPath, skipped));
        }
        m_source = m_request.positional.constFirst();
    }

    // The source is opened once: the plan, the frames, the tags and the
    // silence search all read it through this descriptor, and a change to
    // it during the run is seen against what fstat found now. What is not
    // a regular file is refused at once, without waiting for a writer.
    QString problem;
    m_file = openSourceFile(m_source, problem);
    if (!m_file.isOpen())
        return fail(problem);
    m_sourceInfo = m_file.info;
    m_scan = scanMpegFile(m_file, FrameIndex::EveryFrame);
    const SourceTimeline timeline = sourceTimeline(m_scan);
    if (!timeline.problem.isEmpty())
        return fail(QStringLiteral("cannot split %1: %2").arg(m_source, timeline.problem));
    // Layer I and II frames stand alone: cut at frames, as they stand.
    m_layer = firstFrameLayer(m_file, m_scan);
    if (m_kind == PieceKind::Exact && framesStandAlone(m_layer))
        m_kind = PieceKind::StandAloneFrames;
    m_rate = timeline.rate;
    m_length = timeline.length;
    return Done;
}

int SplitRun::plan()
{
    const QString &mode = m_request.mode;
    // Read once for the plan: the chapters, the source's title and names.
    const SourceTags tags(m_file.fd.get());
    if (mode == u"split-at") {
        std::vector<CutPoint> points;
        for (size_t i = 0; i < m_places.size(); ++i)
            points.push_back({m_places[i].toSamples(m_rate, m_length), m_placeTexts[qsizetype(i)]});
        m_plan = planAtPoints(points, m_length, m_rate);
    } else if (mode == u"split-every") {
        // A piece holds at least one frame: so the count of pieces is
        // bounded by the source's frames.
        if (m_every.toSamples(m_rate) < m_scan.samplesPerFrame) {
            return badUsage(QStringLiteral("--split-every %1 is shorter than one frame of %2 (%3 samples, %4 ms "
                                           "at %5 Hz): a piece must hold at least one")
                                .arg(m_request.value, m_source)
                                .arg(m_scan.samplesPerFrame)
                                .arg(double(m_scan.samplesPerFrame) * 1000.0 / double(m_rate), 0, 'f', 1)
                                .arg(m_rate));
        }
        m_plan = planEvery(m_every, m_length, m_rate);
    } else if (mode == u"split-parts") {
        // As for --split-every: a piece holds at least one frame.
        if (m_length / m_parts < m_scan.samplesPerFrame) {
            return badUsage(QStringLiteral("--split-parts %1 would make pieces shorter than one frame of %2 (%3 "
                                           "samples, %4 ms at %5 Hz): a piece must hold at least one")
                                .arg(m_request.value, m_source)
                                .arg(m_scan.samplesPerFrame)
                                .arg(double(m_scan.samplesPerFrame) * 1000.0 / double(m_rate), 0, 'f', 1)
                                .arg(m_rate));
        }
        m_plan = planParts(m_parts, m_length);
    } else if (mode == u"split-cue") {
        m_plan = planCueSheet(m_sheet, m_length, m_rate);
    } else if (mode == u"split-list") {
        m_plan = planTrackList(m_list, m_length, m_rate);
    } else if (mode == u"split-chapters") {
        m_plan = planChapters(tags.source().chapters, m_length, m_rate);
    } else {
        m_progress.start(QStringLiteral("Seeking silence"));
        const SilenceSearch search = findSilences(m_file, m_scan.skipped, m_silence,
                                                  [this](qint64 done, qint64 total) { m_progress.show(done, total); });
        m_progress.clear();
        if (!search.problem.isEmpty())
            return fail(QStringLiteral("cannot search %1 for silence: %2").arg(m_source, search.problem));
        m_rate = search.rate;
        m_length = search.length;
        const std::vector<SilenceCut> cuts =
            silenceCuts(search.silences, m_length, qint64(m_minLengthSeconds * double(m_rate)));
        if (cuts.empty()) {
            return fail(QStringLiteral("no silence found in %1: none of %2 s or more below %3 dBFS lies between "
                                       "sounds, so nothing was written")
                            .arg(m_source)
                            .arg(m_silence.minimumSeconds)
                            .arg(m_silence.thresholdDb));
        }
        for (const SilenceCut &cut : cuts) {
            say(QStringLiteral("Silence %1 to %2: %3\n")
                    .arg(clockText(cut.silence.from, m_rate), clockText(cut.silence.to, m_rate),
                         cut.kept ? QStringLiteral("cut at %1").arg(clockText(cut.at, m_rate))
                                  : QStringLiteral("no cut, a piece would be shorter than --min-length")));
        }
        m_plan = planSilenceCuts(cuts, m_length);
        if (m_plan.problem.isEmpty() && m_plan.pieces.size() < 2) {
            return fail(QStringLiteral("no cut is left in %1: a cut at any silence found would leave a piece "
                                       "shorter than --min-length (%2 s), so nothing was written")
                            .arg(m_source)
                            .arg(m_minLengthSeconds));
        }
    }
    if (!m_plan.problem.isEmpty() && m_plan.badValue)
        return badUsage(QStringLiteral("--%1 %2: %3").arg(mode, m_request.value, m_plan.problem));
    if (!m_plan.problem.isEmpty()) {
        return fail(mode == u"split-cue"    ? QStringLiteral("cannot split %1 by the cue sheet %2: %3")
                                                  .arg(m_source, m_sheetPath, m_plan.problem)
                    : mode == u"split-list" ? QStringLiteral("cannot split %1 by the track list %2: %3")
                                                  .arg(m_source, m_listPath, m_plan.problem)
                                            : QStringLiteral("cannot split %1: %2").arg(m_source, m_plan.problem));
    }

    // What no piece holds is said, every time: audio left out is lost.
    if (m_request.keepLeadIn)
        keepLeadIn(m_plan);
    for (const QString &line : leftOutLines(m_plan, m_rate))
        say(line + QLatin1Char('\n'));

    if (m_snapSeconds > 0) {
        if (const int status = snapPlaces(); status != Done)
            return status;
    }
    if (m_request.trimSilence) {
        if (const int status = trimQuiet(); status != Done)
            return status;
    }

    // Pieces that the sheet, the list or the chapters give titles are
    // named by them, unless --name says otherwise.
    if (!m_request.name && (mode == u"split-cue" || mode == u"split-list" || mode == u"split-chapters")
        && std::any_of(m_plan.pieces.begin(), m_plan.pieces.end(),
                       [](const PlannedPiece &piece) { return !piece.title.isEmpty(); })) {
        QString unused;
        m_pattern = *NamePattern::parse(kTitledNamePattern, &unused);
    }
    // The pieces' titles stand on the source's own title, or its name.
    const QString base = baseName(m_source);
    const PieceTags &sourceTags = tags.source();
    labelPieces(m_plan, sourceTags.title, sourceTags.artist, base);
    NameFields fields;
    fields.sourceBaseName = base;
    fields.album = m_plan.album.isEmpty() ? sourceTags.album : m_plan.album;
    fields.artist = m_plan.albumPerformer.isEmpty() ? sourceTags.artist : m_plan.albumPerformer;
    fields.year = sourceTags.year;
    fields.rate = m_rate;
    fields.extension = mpegAudioExtension(m_source);
    // A tag given for every piece names it too.
    fields.album = m_tagTexts.value(QStringLiteral("album"), fields.album);
    fields.artist = m_tagTexts.value(QStringLiteral("artist"), fields.artist);
    fields.year = m_tagTexts.value(QStringLiteral("year"), fields.year);
    m_nameFields = fields;
    // The pieces of a cue sheet go beside the sheet, the others beside the
    // source, unless --output-dir names a folder.
    // A sheet or a source given by a descriptor's name (/dev/stdin,
    // /dev/fd/3) lies in no folder a piece belongs in: its pieces go into
    // the current folder.
    const QString besides = m_sheetPath.isEmpty() ? m_source : m_sheetPath;
    m_folder = m_request.outputDir.value_or(namesDescriptor(besides) ? QString() : folderPart(besides));
    QStringList names;
    const int count = int(m_plan.pieces.size());
    names.reserve(count);
    QStringList shortened;
    for (int i = 0; i < count; ++i) {
        bool cut = false;
        names << m_pattern.fileName(m_plan.numberOf(size_t(i)), m_plan.total(), m_plan.pieces[size_t(i)], fields, &cut);
        if (cut)
            shortened << QString::number(m_plan.numberOf(size_t(i)));
    }
    const QString problem = namesProblem(names);
    if (!problem.isEmpty())
        return fail(problem);
    if (!shortened.isEmpty())
        say(shortenedNamesText(shortened));
    // The tags given, each piece's title and track with its own fields.
    for (int i = 0; i < count; ++i) {
        PlannedPiece &piece = m_plan.pieces[size_t(i)];
        piece.tagsGiven = m_tagTexts;
        for (auto pattern = m_tagPatterns.cbegin(); pattern != m_tagPatterns.cend(); ++pattern)
            piece.tagsGiven.insert(pattern.key(), pattern.value().text(m_plan.numberOf(size_t(i)), m_plan.total(), piece, fields));
    }
    m_paths.reserve(count);
    for (const QString &name : names)
        m_paths << joinPath(m_folder, name);
    return Done;
}

int SplitRun::findQuiet()
{
    // Every quiet stretch of the source, however short (a stretch of 10 ms
    // of sound quieter than --threshold), found once.
    if (m_quiet)
        return Done;
    SilenceSettings settings = m_silence;
    settings.minimumSeconds = 0.01;
    m_progress.start(QStringLiteral("Seeking quiet places"));
    m_quiet = findSilences(m_file, m_scan.skipped, settings,
                           [this](qint64 done, qint64 total) { m_progress.show(done, total); });
    m_progress.clear();
    if (!m_quiet->problem.isEmpty())
        return fail(QStringLiteral("cannot search %1 for quiet places: %2").arg(m_source, m_quiet->problem));
    return Done;
}

int SplitRun::trimQuiet()
{
    if (const int status = findQuiet(); status != Done)
        return status;
    const std::vector<PlannedPiece> before = m_plan.pieces;
    for (const size_t i : ::trimQuiet(m_plan.pieces, m_quiet->silences)) {
        say(QStringLiteral("Piece %1 (%2 to %3) is quiet throughout: kept whole\n")
                .arg(i + 1)
                .arg(clockText(before[i].from, m_rate), clockText(before[i].to, m_rate)));
    }
    return Done;
}

int SplitRun::snapPlaces()
{
    if (const int status = findQuiet(); status != Done)
        return status;
    const qint64 reach = qint64(m_snapSeconds * double(m_rate) + 0.5);
    for (const SnappedPlace &move : snapToQuiet(m_plan.pieces, m_quiet->silences, reach, m_length)) {
        if (!move.quiet) {
            say(QStringLiteral("Place %1 stays: nothing quieter than %2 dBFS within %3 s\n")
                    .arg(clockText(move.place, m_rate))
                    .arg(m_silence.thresholdDb)
                    .arg(m_snapSeconds));
            continue;
        }
        say(QStringLiteral("Place %1 moved to %2, in the quiet from %3 to %4\n")
                .arg(clockText(move.place, m_rate), clockText(move.at, m_rate), clockText(move.quiet->from, m_rate),
                     clockText(move.quiet->to, m_rate)));
    }
    if (const std::optional<size_t> empty = firstEmptyPiece(m_plan.pieces)) {
        const PlannedPiece &piece = m_plan.pieces[*empty];
        return fail(QStringLiteral("the places of piece %1 meet once moved to the quiet (%2 to %3): give a "
                                   "smaller --snap")
                        .arg(*empty + 1)
                        .arg(clockText(piece.from, m_rate), clockText(piece.to, m_rate)));
    }
    return Done;
}

int SplitRun::checkSheetPlaces()
{
    // A sheet places tracks to 1/75 s: each must start after the last.
    for (size_t i = 1; i < m_plan.pieces.size(); ++i) {
        if (cueFramesOf(m_plan.pieces[i].from, m_rate) <= cueFramesOf(m_plan.pieces[i - 1].from, m_rate))
            return fail(QStringLiteral("the cue sheet cannot be written to %1: pieces %2 and %3 start within 1/75 s "
                                       "of each other, and a cue sheet places tracks no closer; nothing was written")
                            .arg(*m_request.writeCue)
                            .arg(i)
                            .arg(i + 1));
    }
    return Done;
}

void SplitRun::addTargets(std::vector<Target> &targets, std::vector<GuardedFile> &guarded) const
{
    for (int i = 0; i < int(m_paths.size()); ++i)
        targets.push_back({m_paths[i], pieceLabel(i), m_owner, false, i + 1, m_source});
    // A sheet that goes to standard output or another descriptor is
    // written through it, and replaces nothing.
    if (m_request.writeCue && !namesDescriptor(*m_request.writeCue) && !isStandardOutput(*m_request.writeCue))
        targets.push_back({*m_request.writeCue, QStringLiteral("the cue sheet"), m_owner, true, 0, m_source});
    GuardedFile source;
    source.info = m_sourceInfo;
    source.what = QStringLiteral("the MP3 you are splitting");
    source.owner = m_owner;
    source.path = m_source;
    source.isSource = true;
    guarded.push_back(source);
    // The sheet or the list the pieces are read from.
    for (const auto &[path, what] : {std::pair(m_sheetPath, QStringLiteral("the cue sheet")),
                                     std::pair(m_listPath, QStringLiteral("the track list"))}) {
        GuardedFile read;
        if (path.isEmpty() || ::stat(nameBytes(path).constData(), &read.info) != 0)
            continue;
        read.what = what;
        read.owner = m_owner;
        read.readFrom = true;
        guarded.push_back(read);
    }
}

void SplitRun::takeReport(const TargetReport &report, size_t firstTarget)
{
    m_replaces.assign(size_t(m_paths.size()), false);
    for (size_t i = 0; i < size_t(m_paths.size()); ++i)
        m_replaces[i] = report.replaces[firstTarget + i];
}

void SplitRun::closeSource()
{
    m_file.fd.reset(-1);
}

int SplitRun::reopenSource()
{
    if (m_file.isOpen())
        return Done;
    QString problem;
    MpegFile file = openSourceFile(m_source, problem);
    if (!file.isOpen())
        return fail(problem);
    // The file planned, as it was: the same one (not another under its
    // name), neither longer nor shorter, and not written since.
    if (!sameFile(file.info, m_sourceInfo) || sourceChanged(file.fd.get(), m_sourceInfo)) {
        return fail(QStringLiteral("%1 was changed after it was planned, so its pieces would be pieces of another "
                                   "file; no piece of it was made")
                        .arg(m_source));
    }
    m_file.fd = std::move(file.fd);
    return Done;
}

int SplitRun::writeSheet()
{
    // The pieces as a sheet of the source: the source named as it lies
    // from the sheet's folder, or from the current one when the sheet goes
    // to standard output or another descriptor (/dev/stdout lies in /dev).
    const QString path = *m_request.writeCue;
    CueSheet sheet;
    const QString sheetFolder = namesDescriptor(path) || isStandardOutput(path) ? QDir::currentPath()
                                                                                 : folderOf(absolutePath(path));
    sheet.file = QDir(sheetFolder.isEmpty() ? QStringLiteral("/") : sheetFolder).relativeFilePath(absolutePath(m_source));
    const int count = int(m_plan.pieces.size());
    for (int i = 0; i < count; ++i) {
        const PlannedPiece &piece = m_plan.pieces[size_t(i)];
        CueTrack track;
        track.number = i + 1;
        track.start = cueFramesOf(piece.from, m_rate);
        track.title = piece.tagsGiven.value(QStringLiteral("title"), piece.title);
        track.performer = piece.tagsGiven.value(QStringLiteral("artist"), piece.performer);
        sheet.tracks << track;
    }
    sheet.title = m_tagTexts.value(QStringLiteral("album"), m_nameFields.album);
    sheet.performer = m_tagTexts.value(QStringLiteral("albumartist"),
                                       m_plan.albumPerformer.isEmpty() ? m_nameFields.artist : m_plan.albumPerformer);
    const QByteArray bytes = cueSheetBytes(sheet);

    OutputFile out(path, m_existing);
    int error = out.open(&m_sourceInfo);
    if (error == 0)
        error = out.write(bytes);
    if (error == 0)
        error = out.commit();
    if (error != 0) {
        m_progress.clear();
        return fail(QStringLiteral("cannot write the cue sheet %1: %2%3")
                        .arg(path,
                             error == OutputFile::IsSource ? QStringLiteral("that is the MP3 you are splitting")
                                                           : systemErrorText(error),
                             m_request.dryRun ? QString() : QStringLiteral("; the pieces were made")));
    }
    say(QStringLiteral("Made the cue sheet %1 (%2 bytes)\n").arg(path).arg(bytes.size()));
    return Done;
}

int SplitRun::writePieces()
{
    if (const int status = reopenSource(); status != Done)
        return status;
    const int count = int(m_plan.pieces.size());
    // Each piece is worked out before any is written, so that a piece that
    // cannot be made stops the run before it begins; without its tags, and
    // none is kept: each is worked out again with them when it is written,
    // so that the run holds one piece at a time. A dry run prints places
    // and names, which the plan holds: it works out only the first and the
    // last piece (what the source allows at all, and where the pieces meet
    // its start and its end).
    PieceMaker maker(m_file, m_scan, m_plan, m_kind);
    std::vector<qint64> sizes(static_cast<size_t>(count)); // without the tags: the progress counts the audio
    qint64 total = 0;
    for (int i = 0; i < count; ++i) {
        const PlannedPiece &piece = m_plan.pieces[size_t(i)];
        if (m_request.dryRun && i > 0 && i + 1 < count)
            continue;
        const PreparedPiece prepared = maker.prepare(size_t(i), false);
        if (!prepared.problem.isEmpty()) {
            return fail(QStringLiteral("cannot cut piece %1 (%2 to %3) of %4: %5")
                            .arg(i + 1)
                            .arg(clockText(piece.from, m_rate), clockText(piece.to, m_rate), m_source,
                                 prepared.problem));
        }
        // Never a piece placed elsewhere without a word, even when quiet.
        if (!prepared.note.isEmpty()) {
            m_progress.clear();
            printError(QStringLiteral("%1: piece %2: %3\n").arg(m_source).arg(i + 1).arg(prepared.note));
        }
        sizes[size_t(i)] = prepared.size();
        total += prepared.size();
    }
    if (m_request.dryRun) {
        // A fifth column marks a file that the run would replace. The lines
        // go out together: nothing is being made that a script could watch.
        // Pieces cut at frames show where they really start and end.
        QByteArray lines;
        for (int i = 0; i < count; ++i) {
            const PlannedPiece &piece = m_plan.pieces[size_t(i)];
            qint64 from = piece.from;
            qint64 to = piece.to;
            if (m_kind == PieceKind::StandAloneFrames) {
                const FrameCut cut = planFrames(m_scan, m_plan, size_t(i));
                if (!cut.problem.isEmpty()) {
                    return fail(QStringLiteral("cannot cut piece %1 (%2 to %3) of %4: %5")
                                    .arg(i + 1)
                                    .arg(clockText(piece.from, m_rate), clockText(piece.to, m_rate), m_source,
                                         cut.problem));
                }
                from = cut.fromSample;
                to = cut.toSample;
            }
            lines += nameBytes(QStringLiteral("%1\t%2\t%3\t%4%5\n")
                                   .arg(i + 1)
                                   .arg(clockText(from, m_rate), clockText(to, m_rate), m_paths[i],
                                        m_replaces[size_t(i)] ? QStringLiteral("\treplaces") : QString()));
        }
        if (m_kind == PieceKind::StandAloneFrames)
            say(framesStandAloneText(m_source, m_layer, false));
        if (reportsToStandardError())
            std::fwrite(lines.constData(), 1, size_t(lines.size()), stderr);
        else
            printOut(lines);
        return m_request.writeCue ? writeSheet() : Done;
    }

    // Everything that can be known before a byte is written was checked
    // (checkTargets), so that a run either makes every piece or stops at a
    // failure of the disk. The folders are made by the bytes of their names.
    QStringList folders;
    QSet<QString> seen;
    for (const QString &path : m_paths) {
        const QString folder = folderOf(path);
        if (!folder.isEmpty() && !seen.contains(folder)) {
            seen.insert(folder);
            folders << folder;
        }
    }
    for (const QString &folder : folders) {
        errno = 0;
        if (!makeFolders(folderBytes(folder))) {
            return fail(QStringLiteral("cannot make the folder %1%2")
                            .arg(folder, errno ? QStringLiteral(": ") + systemErrorText(errno) : QString()));
        }
    }
    // The pieces made one after another in a folder go through one
    // descriptor of it: a folder renamed or relinked during the run cannot
    // send a piece elsewhere.
    PinnedFolder pinned;

    if (m_kind == PieceKind::StandAloneFrames)
        say(framesStandAloneText(m_source, m_layer, false));

    // Each piece is written as every file is (base/OutputFile): a signal
    // while it is written leaves whatever stood under its name, and the
    // line prepared here says which pieces were made.
    m_progress.start(QStringLiteral("Writing pieces"));
    qint64 done = 0;
    for (int i = 0; i < count; ++i) {
        if (m_kind == PieceKind::StandAloneFrames) {
            const FrameCut cut = planFrames(m_scan, m_plan, size_t(i));
            say(QStringLiteral("Piece %1 runs from %2 to %3\n")
                    .arg(i + 1)
                    .arg(clockText(cut.fromSample, m_rate), clockText(cut.toSample, m_rate)));
        }
        m_progress.show(done, total, QStringLiteral("%1 of %2 pieces").arg(i).arg(count));
        if (const int error = pinned.pin(folderOfName(nameBytes(m_paths[i]))); error != 0) {
            m_progress.clear();
            return fail(QStringLiteral("cannot open the folder of %1 (piece %2 of %3): %4; %5")
                            .arg(m_paths[i])
                            .arg(i + 1)
                            .arg(count)
                            .arg(systemErrorText(error), madeBefore(i)));
        }
        // (On a terminal the line starts below the progress line.)
        setInterruptMessage(interruptText(QStringLiteral("stopped while piece %1 of %2 was written; %3")
                                              .arg(i + 1)
                                              .arg(count)
                                              .arg(madeSoFar(i))));
        const PreparedPiece prepared = maker.prepare(size_t(i), m_request.tags);
        const CopyResult result = prepared.problem.isEmpty()
                                      ? writePreparedPiece(m_file, prepared, m_paths[i], m_existing)
                                      : failedCopy(CopyResult::Status::ReadFailed, prepared.problem);
        if (result.status != CopyResult::Status::Ok) {
            setInterruptMessage({});
            m_progress.clear();
            const QString where = QStringLiteral("piece %1 of %2").arg(i + 1).arg(count);
            QString error = result.errorText;
            if (error.endsWith(QLatin1Char('.')))
                error.chop(1);
            const QString after = madeBefore(i);
            if (result.status == CopyResult::Status::ReadFailed && result.errorText == sourceChangedText()) {
                return fail(QStringLiteral("%1 was changed during the run, so the rest would be pieces of another "
                                           "file; stopped at %2; %3")
                                .arg(m_source, where, after));
            }
            switch (result.status) {
            case CopyResult::Status::OutputIsSource:
                return fail(QStringLiteral("%1 cannot be saved as %2, because that is the MP3 you are splitting, "
                                           "and the original is never altered; %3")
                                .arg(where, m_paths[i], after));
            case CopyResult::Status::OutputFailed:
                return fail(QStringLiteral("unable to write to %1 (%2): %3; %4")
                                .arg(m_paths[i], where, error, after));
            case CopyResult::Status::SourceEnded:
                return fail(QStringLiteral("%1 became shorter while %2 was written; %3").arg(m_source, where, after));
            default:
                return fail(QStringLiteral("cannot read %1 (%2): %3; %4").arg(m_source, where, error, after));
            }
        }
        setInterruptMessage(interruptText(QStringLiteral("stopped after piece %1 of %2; %3")
                                              .arg(i + 1)
                                              .arg(count)
                                              .arg(madeSoFar(i + 1))));
        done += sizes[size_t(i)];
        say(QStringLiteral("Made %1 (%2 bytes)\n").arg(m_paths[i]).arg(result.bytesWritten));
    }
    setInterruptMessage({});
    m_progress.show(total, total, QStringLiteral("%1 of %1 pieces").arg(count));
    m_progress.clear();
    return m_request.writeCue ? writeSheet() : Done;
}

QByteArray SplitRun::interruptText(const QString &what) const
{
    // (On a terminal the line starts below the progress line.) In a run of
    // several sources it names the source, and those split before it.
    QString text = what;
    if (m_several) {
        text = QStringLiteral("%1: %2").arg(m_source, what);
        if (!m_splitBefore.isEmpty())
            text += QStringLiteral("; split before it: %1").arg(listOfNames(m_splitBefore));
    }
    return nameBytes(QStringLiteral("%1mp3parvane: %2\n")
                         .arg(::isatty(STDERR_FILENO) ? QStringLiteral("\n") : QString(), text));
}

int SplitRun::prepare()
{
    for (int (SplitRun::*step)() : {&SplitRun::findSource, &SplitRun::plan}) {
        const int status = (this->*step)();
        if (status != Done)
            return status;
    }
    return m_request.writeCue ? checkSheetPlaces() : Done;
}

// Every split, of one source or of several: the values are checked once,
// then every source is read and planned, then every file the run will write
// is checked in one place (checkTargets) before the first byte of any is
// written, so a name that two sources would both give is found in time. With
// several sources, one that fails is named and left out, the others go on,
// and the status says one failed; a single source's failure is the run's.
int splitSources(const SplitRequest &request)
{
    const qsizetype count = request.positional.size();
    const bool several = count > 1;
    if (several && request.writeCue)
        return badUsage(QStringLiteral("--write-cue writes the sheet of one SOURCE: give one SOURCE file"));
    std::vector<SplitRequest> requests(size_t(qMax<qsizetype>(count, 1)), request);
    std::vector<std::unique_ptr<SplitRun>> runs;
    for (size_t i = 0; i < requests.size(); ++i) {
        if (several)
            requests[i].positional = QStringList{request.positional[qsizetype(i)]};
        runs.push_back(std::make_unique<SplitRun>(requests[i], int(i), several));
    }
    if (const int status = runs.front()->checkValues(); status != Done)
        return status;

    QStringList failed;
    std::vector<bool> ready(runs.size(), false);
    for (size_t i = 0; i < runs.size(); ++i) {
        // The values are the same for each; the first was checked above.
        const int status = (i > 0 ? runs[i]->checkValues() : Done) == Done ? runs[i]->prepare() : int(Failed);
        if (status != Done) {
            if (!several)
                return status;
            failed << request.positional[qsizetype(i)];
            continue;
        }
        ready[i] = true;
        // One descriptor at a time: a run of thousands of sources stays
        // within the limit of open files.
        if (several)
            runs[i]->closeSource();
    }

    // Standard output is written through the descriptor the program was
    // given: when that is a file the run reads, the report would go into it.
    std::vector<Target> targets;
    std::vector<GuardedFile> guarded;
    std::vector<size_t> firstTarget(runs.size(), 0);
    for (size_t i = 0; i < runs.size(); ++i) {
        firstTarget[i] = targets.size();
        if (ready[i]) {
            runs[i]->addTargets(targets, guarded);
            continue;
        }
        // A source left out is still the user's file: no piece of another
        // takes its place.
        GuardedFile source;
        source.path = request.positional[qsizetype(i)];
        source.what = QStringLiteral("the MP3 you are splitting");
        source.owner = int(i);
        source.isSource = true;
        if (::stat(nameBytes(source.path).constData(), &source.info) == 0)
            guarded.push_back(source);
    }
    struct stat out = {};
    const bool printsOut = !request.quiet || (request.writeCue && isStandardOutput(*request.writeCue));
    if (printsOut && ::fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode)) {
        for (const GuardedFile &file : guarded) {
            if (sameFile(out, file.info)) {
                return reportIntoReadFile(file.isSource ? file.path : file.what);
            }
        }
        GuardedFile report;
        report.info = out;
        report.what = QStringLiteral("where standard output goes");
        guarded.push_back(report);
    }

    const QString hint = request.name.value_or(QString()).contains(QLatin1String("{source}"))
                             ? QStringLiteral(": split them one at a time")
                             : QStringLiteral(": put {source} in --name, or split them one at a time");
    const TargetReport report = checkTargets(targets, guarded, request.noOverwrite, hint);
    for (const TargetReport::Problem &problem : report.problems) {
        fail(problem.text);
        if (!several)
            return Failed;
        ready[size_t(problem.owner)] = false;
        failed << runs[size_t(problem.owner)]->source();
    }

    QStringList done;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (!ready[i])
            continue;
        runs[i]->takeReport(report, firstTarget[i]);
        runs[i]->setSplitBefore(done);
        const int status = runs[i]->writePieces();
        runs[i]->closeSource();
        if (status != Done) {
            if (!several)
                return Failed;
            failed << runs[i]->source();
            continue;
        }
        done << runs[i]->source();
    }
    if (failed.isEmpty())
        return Done;
    return fail(QStringLiteral("%1 of %2 sources could not be split: %3")
                    .arg(failed.size())
                    .arg(runs.size())
                    .arg(listOfNames(failed)));
}

} // namespace

bool isSplitMode(const QString &option)
{
    return option == u"split-at" || option == u"split-every" || option == u"split-cue" || option == u"split-list"
           || option == u"split-parts" || option == u"split-chapters" || option == u"split-silence";
}

int runSplit(const SplitRequest &request)
{
    return splitSources(request);
}
