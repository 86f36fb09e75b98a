// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/BatchCommand.h"

#include "cli/SplitCommand.h"
#include "piece/FrameCut.h"
#include "plan/PieceMaker.h"
#include "base/AppError.h"
#include "base/OutputFile.h"
#include "base/Text.h"
#include "mpeg/MpegScan.h"
#include "piece/ExactPiece.h"
#include "piece/PieceFile.h"
#include "piece/PieceTags.h"
#include "piece/SegmentFiles.h"
#include "piece/TrackTime.h"
#include "songlist/SongList.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {

enum ExitStatus { Done = 0, Failed = 1, BadUsage = 2 };

using Role = BatchOption::Role;

// Every option that asks for work without a window, and the ones that only
// make sense with such work: any of them on the command line means this
// path, so a mistake in them gets a clear message instead of a window.
// --help and --version belong to the program's own command line, whose
// help lists these options too. Each help text is wrapped by hand into the
// lines --help shows beside the option's name.
constexpr BatchOption kOptions[] = {
    {"split-bytes", "FIRST:END", Role::WorkOnSource, nullptr, nullptr,
     "copy the bytes of SOURCE from FIRST up to END (END not\n"
     "included) into a new file"},
    {"split-time", "FROM-TO", Role::WorkOnSource, nullptr, nullptr,
     "make a new file of SOURCE that plays exactly from\n"
     "FROM to TO, to the sample, nothing re-encoded: its\n"
     "frames behind a fresh Info frame whose LAME tag tells\n"
     "gapless players what to drop at either end, with the\n"
     "source's tags. Places are milliseconds (90500 or\n"
     "90500ms), seconds (90.5s), [h:]mm:ss[.fff] (1:30.5) or\n"
     "samples (44100smp); TO at or past the length is the end.\n"
     "end-PLACE is PLACE before the end (end-10s), \"end\" the\n"
     "end; FROM+LENGTH gives TO as a length (1:00+30s)"},
    {"whole-frames", nullptr, Role::Modifier, "split-time split-at split-every split-parts split-cue split-list split-chapters split-silence", nullptr,
     "cut at frames instead, adding nothing: from the first\n"
     "byte of the frame that holds FROM to the first byte of\n"
     "the frame that holds TO, or to the end of the audio"},
    {"no-tags", nullptr, Role::Modifier, "split-time split-at split-every split-parts split-cue split-list split-chapters split-silence", "whole-frames",
     "leave the tags out (the source's ID3v2, APE and\n"
     "ID3v1, and the pieces' own)"},
    {"output", "FILE", Role::Modifier, "split-bytes split-time song-list", nullptr,
     "the new file; by default \"Split - NAME\" beside SOURCE.\n"
     "\".mp3\" is added to a name that does not end in it; \"-\"\n"
     "or /dev/stdout is standard output (\">> file\" appends;\n"
     "the report then goes to standard error), a device or a\n"
     "pipe is written as named. An existing file or link is\n"
     "replaced only once the new file is complete (unless\n"
     "--no-overwrite); SOURCE itself, under any name, never is"},
    {"split-at", "T1,T2,...", Role::WorkOnSource, nullptr, nullptr,
     "cut SOURCE into pieces at the places T1, T2, ...: from\n"
     "the start to T1, from T1 to T2, ..., from the last to the\n"
     "end, each to the sample with the source's tags and its\n"
     "own title and number. Places as for --split-time; they\n"
     "must rise"},
    {"split-every", "LENGTH", Role::WorkOnSource, nullptr, nullptr,
     "cut SOURCE into pieces of LENGTH each (as a place: 10:00\n"
     "or 600s for ten minutes; at least one frame); the last\n"
     "piece holds what is left"},
    {"split-parts", "N", Role::WorkOnSource, nullptr, nullptr,
     "cut SOURCE into N pieces of one length, to the sample;\n"
     "the last also holds the samples the division leaves\n"
     "(each piece at least one frame)"},
    {"split-cue", "SHEET", Role::WorkOnSourceIfGiven, nullptr, nullptr,
     "cut one piece per track of the cue sheet SHEET, from the\n"
     "track's INDEX 01 to the next track's. The recording is\n"
     "SOURCE, or the sheet's FILE, which must lie beside the\n"
     "sheet or below; the pieces go beside the sheet"},
    {"split-list", "FILE", Role::WorkOnSource, nullptr, nullptr,
     "cut one piece per line of the track list FILE, from\n"
     "its time to the next line's, titled by its text:\n"
     "\"0:00 Intro\", \"3:15 - Song\", \"[1:02:03] Song\",\n"
     "\"Song 17:45\" ([h:]mm:ss[.fff] first or last); or an\n"
     "Audacity label file (start, end, title). Blank lines\n"
     "and lines starting with # are skipped"},
    {"split-chapters", nullptr, Role::WorkOnSource, nullptr, nullptr,
     "cut one piece per chapter of SOURCE's own ID3v2 tag\n"
     "(CHAP frames, in the order of the top CTOC table), from\n"
     "its start to the next chapter's, titled by the chapter"},
    {"split-silence", nullptr, Role::WorkOnSource, nullptr, nullptr,
     "cut SOURCE in the middle of each silence; the places\n"
     "found are printed. No silence found: nothing is written,\n"
     "status 1"},
    {"min-silence", "SECONDS", Role::Modifier, "split-silence", nullptr,
     "the shortest silence that counts (default 2)"},
    {"threshold", "DB", Role::Modifier, "split-silence", nullptr,
     "quieter than DB dBFS is silence (default -48)"},
    {"min-length", "SECONDS", Role::Modifier, "split-silence", nullptr,
     "a piece shorter than this joins its shorter neighbour\n"
     "(default 10)"},
    {"output-dir", "DIR", Role::Modifier, "split-at split-every split-parts split-cue split-list split-chapters split-silence", nullptr,
     "write the pieces into DIR (made when missing); by\n"
     "default beside SOURCE"},
    {"name", "PATTERN", Role::Modifier, "split-at split-every split-parts split-cue split-list split-chapters split-silence", nullptr,
     "name the pieces by PATTERN (default \"Split - {source} -\n"
     "{n}.mp3\", or \"{n} - {title}.mp3\" where a cue sheet, a\n"
     "track list or chapters give titles; \".mp3\" added when\n"
     "missing): {n} is the piece's number, with zeros in\n"
     "front to the width of the count, {title} and\n"
     "{performer} its title and performer, {source}\n"
     "SOURCE's name without its extension. A title\n"
     "becomes a name FAT disks take (/ \\ : * ? \" < > | made\n"
     "- or _, dots and blanks at its end left out); names that\n"
     "differ only in letter case are one name. Existing files\n"
     "are replaced (unless --no-overwrite); SOURCE itself,\n"
     "under any name, never is"},
    {"no-overwrite", nullptr, Role::Modifier,
     "split-bytes split-time song-list split-at split-every split-parts split-cue split-list split-chapters split-silence", nullptr,
     "replace no file that exists: every name is checked\n"
     "before a byte is written, and the work is refused\n"
     "(status 1), naming the files that exist"},
    {"quiet", nullptr, Role::Modifier, "split-at split-every split-parts split-cue split-list split-chapters split-silence", "dry-run",
     "print nothing but errors (no progress line either)"},
    {"dry-run", nullptr, Role::Modifier, "split-at split-every split-parts split-cue split-list split-chapters split-silence", nullptr,
     "print the pieces (number, from, to, file, and\n"
     "\"replaces\" when that file exists; tabs between) and\n"
     "write nothing, after the checks the work makes first"},
    {"length", "FILE", Role::Work, nullptr, nullptr,
     "print the exact length of FILE in milliseconds, as a\n"
     "gapless player plays it"},
    {"song-list", "FOLDER", Role::Work, nullptr, nullptr,
     "print the song list of FOLDER, one line each; with\n"
     "--output, write it to that file with CR LF line ends"},
    {"ext", "TEXT", Role::Modifier, "song-list", "all",
     "list the files whose names match *.TEXT, where * and ?\n"
     "are wildcards and letter case does not count (default\n"
     "MP3; empty: names without an extension)"},
    {"all", nullptr, Role::Modifier, "song-list", nullptr, "list every file"},
    {"sep", "TEXT", Role::Modifier, "song-list", "no-sep",
     "group the names under the artist before TEXT (default -)"},
    {"no-sep", nullptr, Role::Modifier, "song-list", nullptr, "list the plain names"},
};

QString nameOf(const BatchOption &option)
{
    return QString::fromLatin1(option.name);
}

// "--NAME" and its value as --help and the messages show them.
QString spelled(const BatchOption &option)
{
    QString text = QStringLiteral("--") + nameOf(option);
    if (option.valueName)
        text += QLatin1Char(' ') + QLatin1String(option.valueName);
    return text;
}

const BatchOption *findOption(QStringView name)
{
    for (const BatchOption &option : kOptions) {
        if (name == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

QStringList worksOf(const BatchOption &option)
{
    return QString::fromLatin1(option.worksWith ? option.worksWith : "").split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// "--a", "--a or --b", "--a, --b or --c".
QString listOfOptions(const QStringList &names)
{
    QString text;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? QStringLiteral(" or ") : QStringLiteral(", ");
        text += QStringLiteral("--") + names[i];
    }
    return text;
}

// Whether another option names this one as the one it excludes.
bool isExcludedByAnother(const BatchOption &option)
{
    for (const BatchOption &other : kOptions) {
        if (other.excludes && nameOf(option) == QLatin1String(other.excludes))
            return true;
    }
    return false;
}

bool isBatchArgument(QStringView arg)
{
    if (!arg.startsWith(QLatin1String("--")))
        return false;
    const qsizetype equals = arg.indexOf(QLatin1Char('='));
    return findOption(arg.sliced(2, (equals < 0 ? arg.size() : equals) - 2)) != nullptr;
}

// Messages go out as they are made, so that a script sees them in order
// with what the work printed before.
void printOut(const QByteArray &bytes)
{
    writeStandardOutput(bytes);
}

// Text goes out as nameBytes gives it: a name that was given as bytes that
// are not UTF-8 is printed as those bytes.
void printError(const QString &text)
{
    std::fputs(nameBytes(QStringLiteral("mp3parvane: ") + text).constData(), stderr);
}

int fail(const QString &text)
{
    printError(text + QLatin1Char('\n'));
    return Failed;
}

int badUsage(const QString &text)
{
    printError(text + QStringLiteral("\nTry 'mp3parvane --help' for more information.\n"));
    return BadUsage;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the file named is the one that standard output writes to: named
// as "-" or /dev/stdout, or by the name it was redirected to.
bool isStandardOutput(const QString &path)
{
    if (path == u"-" || path == u"/dev/stdout")
        return true;
    struct stat named = {};
    struct stat out = {};
    return ::stat(nameBytes(path).constData(), &named) == 0 && ::fstat(STDOUT_FILENO, &out) == 0
        && sameFile(named, out);
}

// The report of what was made: on standard output, unless the work itself
// went there, which then carries the work's bytes and nothing else.
void report(const QString &text, const QString &outputPath)
{
    if (isStandardOutput(outputPath))
        std::fputs(nameBytes(text).constData(), stderr);
    else
        printOut(nameBytes(text));
}

// The source, opened once: everything read of it goes through this
// descriptor. Only a regular file is a source: a pipe would keep the work
// waiting for a writer (it is refused at once, without waiting), and a
// device has no length to measure or cut. Not open when it cannot be read,
// with the reason in `problem`.
MpegFile openSourceFile(const QString &path, QString &problem)
{
    errno = 0;
    MpegFile file = openMpegFile(path);
    if (!file.isOpen()) {
        const mode_t mode = file.info.st_mode;
        const QString why = mode == 0 ? systemErrorText(errno ? errno : EINVAL)
            : S_ISSOCK(mode)          ? QStringLiteral("it is a socket, not a regular file")
                                      : notRegularText(file.info);
        problem = QStringLiteral("cannot read %1: %2").arg(path, why);
    }
    return file;
}

// Whether a name leads to a descriptor of a process (/dev/stdout,
// /dev/stderr, /dev/fd/3, /proc/self/fd/1): it stands for a file already
// open, whatever that file is, and is never a place for a new file. Follows
// the name's links as the system would, and looks at the folder each one
// lies in.
bool namesDescriptor(const QString &name)
{
    static const QRegularExpression descriptorFolder(QStringLiteral("^/proc/[0-9]+(/task/[0-9]+)?/fd$"));
    QByteArray path = nameBytes(name);
    for (int links = 0; links <= 40; ++links) {
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
        char resolved[PATH_MAX];
        if (!::realpath(folder.constData(), resolved))
            return false;
        if (descriptorFolder.match(QString::fromUtf8(resolved)).hasMatch())
            return true;
        struct stat info = {};
        if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return false;
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (length <= 0 || length >= target.size())
            return false;
        target.truncate(length);
        path = target.startsWith('/') ? target : folder + '/' + target;
    }
    return false;
}

// The output's name by the same rules as the window: "Split - NAME" beside
// the source unless one is given, ".mp3" added when the name does not end in
// it. A name that stands for a device or a pipe, or for a file that is
// already open (/dev/stdout, also when it is redirected to a file), is taken
// as it is: adding ".mp3" would make a new file beside the device.
QString outputName(const QString &sourcePath, const QString &given)
{
    if (given == u"-")
        return given; // standard output
    if (!given.isEmpty()) {
        struct stat info = {};
        if (namesDescriptor(given)
            || (::stat(nameBytes(given).constData(), &info) == 0 && !S_ISREG(info.st_mode)
                && !S_ISDIR(info.st_mode)))
            return given;
    }
    return withMp3Extension(given.isEmpty() ? defaultOutputName(sourcePath) : given);
}

// Whether writing a new file under the name would replace something that
// stands there: a file, a folder's entry of any kind, a link (also one that
// leads nowhere). A descriptor of the process (/dev/stdout), a device and a
// pipe are written as they are, and replace nothing.
bool replacesExisting(const QString &path)
{
    if (namesDescriptor(path))
        return false;
    const QByteArray bytes = nameBytes(path);
    struct stat info = {};
    if (::lstat(bytes.constData(), &info) != 0)
        return false;
    struct stat target = {};
    if (::stat(bytes.constData(), &target) == 0
        && (S_ISCHR(target.st_mode) || S_ISBLK(target.st_mode) || S_ISFIFO(target.st_mode)))
        return false;
    return true;
}

int keptExisting(const QString &path)
{
    return fail(QStringLiteral("%1 already exists, and --no-overwrite keeps what exists; nothing was written").arg(path));
}

// What a copy that failed means for the user; nothing when it succeeded.
std::optional<int> copyFailure(const CopyResult &result, const QString &sourcePath, const QString &outputPath)
{
    switch (result.status) {
    case CopyResult::Status::Ok:
        return std::nullopt;
    case CopyResult::Status::SourceUnreadable:
    case CopyResult::Status::ReadFailed:
    case CopyResult::Status::SourceEnded:
        return fail(QStringLiteral("cannot read %1: %2").arg(sourcePath, result.errorText));
    case CopyResult::Status::OutputIsSource:
        return fail(QStringLiteral("the new file cannot be saved as %1, because that is the MP3 you are splitting, "
                                   "and the original is never altered; choose another name with --output")
                        .arg(outputPath));
    case CopyResult::Status::OutputFailed:
        return fail(QStringLiteral("unable to write to %1: %2").arg(outputPath, result.errorText));
    }
    return std::nullopt;
}

// Copies [start, end) of the source into the output and reports it, with
// the copy's own guarantees: the source is never written, and a copy that
// fails leaves no file it made.
int copyPiece(const MpegFile &source, const QString &sourcePath, const QString &outputPath, qint64 start, qint64 end,
              OutputFile::Existing existing)
{
    const CopyResult result =
        copyRange(source.fd.get(), source.info, outputPath, start, end - start, WholeRange::Required, existing);
    if (result.status == CopyResult::Status::SourceEnded) {
        // The source became shorter after it was measured: the piece asked
        // for cannot be made, and the copy leaves nothing that looks like it.
        return fail(QStringLiteral("%1 ended during the copy: only %2 of %3 bytes could be copied")
                        .arg(sourcePath, QString::number(result.bytesWritten), QString::number(end - start)));
    }
    if (const std::optional<int> failed = copyFailure(result, sourcePath, outputPath))
        return *failed;
    report(QStringLiteral("Made %1 (%2 bytes)\n").arg(outputPath, QString::number(result.bytesWritten)), outputPath);
    return Done;
}

// FIRST:END as two whole numbers of bytes.
bool parseByteRange(const QString &text, qint64 &first, qint64 &end)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,18}):([0-9]{1,18})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    first = m.captured(1).toLongLong();
    end = m.captured(2).toLongLong();
    return true;
}

int splitBytes(const QString &range, const QString &sourcePath, const QString &output, OutputFile::Existing existing)
{
    qint64 first = 0;
    qint64 end = 0;
    if (!parseByteRange(range, first, end))
        return badUsage(QStringLiteral("'%1' is not a byte range FIRST:END of two whole numbers").arg(range));
    if (first >= end)
        return badUsage(QStringLiteral("the byte range %1 is empty: END must be greater than FIRST").arg(range));

    QString problem;
    const MpegFile source = openSourceFile(sourcePath, problem);
    if (!source.isOpen())
        return fail(problem);
    if (end > source.size)
        return fail(QStringLiteral("the range %1 goes past the end of %2 (%3 bytes)").arg(range, sourcePath, QString::number(source.size)));
    const QString outputPath = outputName(sourcePath, output);
    if (existing == OutputFile::Existing::Keep && replacesExisting(outputPath))
        return keptExisting(outputPath);
    return copyPiece(source, sourcePath, outputPath, first, end, existing);
}


int splitTime(const QString &range, const QString &sourcePath, const QString &output, bool wholeFrames, bool tags,
              OutputFile::Existing existing)
{
    bool empty = false;
    std::optional<TrackRange> places = parseTrackRange(range, &empty);
    if (empty)
        return badUsage(QStringLiteral("the time range %1 is empty: TO must be later than FROM").arg(range));
    if (!places) {
        return badUsage(QStringLiteral("'%1' is not a time range FROM-TO or FROM+LENGTH; a place is milliseconds "
                                       "(90500 or 90500ms), seconds (90.5s), [h:]mm:ss[.fff] or samples "
                                       "(44100smp), or end-PLACE before the end")
                            .arg(range));
    }

    QString problem;
    const MpegFile source = openSourceFile(sourcePath, problem);
    if (!source.isOpen())
        return fail(problem);
    // A place from the end, or a length after a place in another unit, is
    // found once the length of what a gapless decoder plays is known.
    if (places->needsLength()) {
        const SourceTimeline timeline = sourceTimeline(scanMpegFile(source, FrameIndex::EveryFrame));
        if (!timeline.problem.isEmpty())
            return fail(QStringLiteral("cannot cut %1 by time: %2").arg(sourcePath, timeline.problem));
        places = places->inSamples(timeline.rate, timeline.length);
        if (places->to.value <= places->from.value)
            return badUsage(QStringLiteral("the time range %1 is empty in %2: TO must be later than FROM")
                                .arg(range, sourcePath));
    }
    if (existing == OutputFile::Existing::Keep && replacesExisting(outputName(sourcePath, output)))
        return keptExisting(outputName(sourcePath, output));
    if (wholeFrames) {
        const MpegScan scan = scanMpegFile(source, FrameIndex::EveryFrame);
        const FrameCut cut = cutAtFrames(scan, places->from, places->to);
        if (!cut.problem.isEmpty())
            return fail(QStringLiteral("cannot cut %1 by time: %2").arg(sourcePath, cut.problem));
        return copyPiece(source, sourcePath, outputName(sourcePath, output), cut.start, cut.end, existing);
    }
    const QString outputPath = outputName(sourcePath, output);
    const ExactCut cut = cutExactPiece(source, outputPath, places->from, places->to,
                                       tags ? std::optional<PieceTagEdits>(PieceTagEdits()) : std::nullopt, 32, existing);
    if (!cut.piece.problem.isEmpty())
        return fail(QStringLiteral("cannot cut %1 by time: %2").arg(sourcePath, cut.piece.problem));
    // Never a start moved without a word: the piece is made, and says where.
    if (!cut.piece.note.isEmpty())
        printError(QStringLiteral("%1: %2\n").arg(sourcePath, cut.piece.note));
    if (const std::optional<int> failed = copyFailure(cut.result, sourcePath, outputPath))
        return *failed;
    report(QStringLiteral("Made %1 (%2 bytes)\n").arg(outputPath, QString::number(cut.result.bytesWritten)), outputPath);
    return Done;
}

int printLength(const QString &path)
{
    QString problem;
    const MpegFile source = openSourceFile(path, problem);
    if (!source.isOpen())
        return fail(problem);
    const MpegScan scan = scanMpegFile(source);
    if (scan.totalSamples() == 0)
        return fail(QStringLiteral("%1 holds no MPEG audio that can be played").arg(path));
    printOut(QByteArray::number(scan.lengthMs()) + '\n');
    return Done;
}

// Writes the list's lines as the song list window does (CR LF after each,
// the names' own bytes), as every file is written: a file that fails is
// not left, and whatever stood under the name stays whole.
int writeList(const QList<QByteArray> &lines, const QString &path, OutputFile::Existing existing)
{
    QByteArray text;
    for (const QByteArray &line : lines)
        text += line + "\r\n";
    OutputFile file(path, existing);
    int error = file.open();
    if (!error)
        error = file.write(text);
    if (!error)
        error = file.commit();
    if (error)
        return fail(QStringLiteral("unable to write to %1: %2").arg(path, systemErrorText(error)));
    report(QStringLiteral("Made %1 (%2 bytes)\n").arg(path, QString::number(text.size())), path);
    return Done;
}

// The song list's lines, as the song list window makes them.
int songList(const QCommandLineParser &args, const QString &folder, const QString &output,
             OutputFile::Existing existing)
{
    const QByteArray bytes = nameBytes(folder);
    struct stat info = {};
    if (::stat(bytes.constData(), &info) != 0)
        return fail(QStringLiteral("cannot list %1: %2").arg(folder, systemErrorText(errno)));
    if (!S_ISDIR(info.st_mode))
        return fail(QStringLiteral("cannot list %1: %2").arg(folder, systemErrorText(ENOTDIR)));
    if (::access(bytes.constData(), R_OK | X_OK) != 0)
        return fail(QStringLiteral("cannot list %1: %2").arg(folder, systemErrorText(errno)));

    // An option's value, its default when it is not given, or none when the
    // option that switches it off is given.
    const auto chosen = [&args](const QString &name, const QString &off,
                                const QString &byDefault) -> std::optional<QString> {
        if (args.isSet(off))
            return std::nullopt;
        return args.isSet(name) ? args.value(name) : byDefault;
    };
    const SongList::Options defaults;
    SongList::Options options;
    options.extension = chosen(QStringLiteral("ext"), QStringLiteral("all"), *defaults.extension);
    options.separator = chosen(QStringLiteral("sep"), QStringLiteral("no-sep"), *defaults.separator);
    QList<QByteArray> lines;
    try {
        lines = SongList::folderLines(folder, options);
    } catch (const AppError &e) {
        return fail(e.text());
    }
    if (!output.isEmpty()) {
        if (existing == OutputFile::Existing::Keep && replacesExisting(output))
            return keptExisting(output);
        return writeList(lines, output, existing);
    }
    for (const QByteArray &line : lines)
        printOut(line + '\n');
    return Done;
}

int run(const QStringList &arguments)
{
    QCommandLineParser args;
    args.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const BatchOption &option : kOptions) {
        args.addOption(option.valueName
                           ? QCommandLineOption(nameOf(option), QString(), QLatin1String(option.valueName))
                           : QCommandLineOption(nameOf(option)));
    }
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("?"), QStringLiteral("help")});
    const QCommandLineOption versionOption(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    args.addOptions({helpOption, versionOption});
    if (!args.parse(arguments))
        return badUsage(args.errorText());

    for (const QString &name : args.optionNames()) {
        if (args.optionNames().count(name) > 1)
            return badUsage(QStringLiteral("--%1 is given more than once").arg(name));
    }

    // The one kind of work asked for: an option of the table that is a
    // work, or the program's --help or --version.
    QStringList asked;
    for (const BatchOption &option : kOptions) {
        if (option.role != Role::Modifier && args.isSet(nameOf(option)))
            asked << nameOf(option);
    }
    for (const QCommandLineOption *option : {&helpOption, &versionOption}) {
        if (args.isSet(*option))
            asked << option->names().constLast();
    }
    if (asked.size() > 1)
        return badUsage(QStringLiteral("--%1 and --%2 cannot be used together").arg(asked[0], asked[1]));
    if (asked.isEmpty()) {
        const BatchOption *first = findOption(args.optionNames().constFirst());
        return badUsage(QStringLiteral("--%1 needs %2").arg(nameOf(*first), listOfOptions(worksOf(*first))));
    }
    const QString workName = asked.constFirst();
    if (workName == helpOption.names().constLast()) {
        printOut(batchHelpText().toLocal8Bit());
        return Done;
    }
    if (workName == versionOption.names().constLast()) {
        printOut(QByteArrayLiteral("MP3 Parvane " PARVANE_VERSION "\n"));
        return Done;
    }

    // An option that changes other work: those of one work alone are named
    // with their work, then those that several works share.
    for (const bool shared : {false, true}) {
        for (const BatchOption &option : kOptions) {
            const QStringList works = worksOf(option);
            if (option.role != Role::Modifier || (works.size() > 1) != shared || !args.isSet(nameOf(option))
                || works.contains(workName))
                continue;
            return badUsage(shared ? QStringLiteral("--%1 cannot be used with --%2").arg(nameOf(option), workName)
                                   : QStringLiteral("--%1 belongs to --%2").arg(nameOf(option), works.constFirst()));
        }
    }
    const QString output = args.value(QStringLiteral("output"));
    if (args.isSet(QStringLiteral("output")) && output.isEmpty())
        return badUsage(QStringLiteral("--output needs a file name"));
    // The extension rule would turn a folder "out" into a file "out.mp3"
    // beside it, and "out/" into a hidden "out/.mp3": name the file instead.
    struct stat outputInfo = {};
    if (output.endsWith(QLatin1Char('/'))
        || (!output.isEmpty() && ::stat(nameBytes(output).constData(), &outputInfo) == 0 && S_ISDIR(outputInfo.st_mode)))
        return badUsage(QStringLiteral("--output %1 is a folder: name the new file").arg(output));
    const QStringList positional = args.positionalArguments();
    const Role role = findOption(workName)->role;
    const bool keepExisting = args.isSet(QStringLiteral("no-overwrite"));
    if (role == Role::WorkOnSource && positional.size() != 1)
        return badUsage(QStringLiteral("--%1 needs exactly one SOURCE file").arg(workName));
    if (role == Role::WorkOnSourceIfGiven && positional.size() > 1)
        return badUsage(QStringLiteral("--%1 takes at most one SOURCE file").arg(workName));
    if (role == Role::Work && !positional.isEmpty())
        return badUsage(QStringLiteral("unexpected argument '%1'").arg(positional.constFirst()));
    for (const BatchOption &option : kOptions) {
        if (option.excludes && args.isSet(nameOf(option)) && args.isSet(QLatin1String(option.excludes)))
            return badUsage(QStringLiteral("--%1 and --%2 cannot be used together")
                                .arg(nameOf(option), QLatin1String(option.excludes)));
    }

    const QString value = args.value(workName);
    if (isSplitMode(workName)) {
        const auto given = [&args](const char *name) -> std::optional<QString> {
            return args.isSet(QLatin1String(name)) ? std::optional(args.value(QLatin1String(name))) : std::nullopt;
        };
        SplitRequest request;
        request.mode = workName;
        request.value = value;
        request.positional = positional;
        request.outputDir = given("output-dir");
        request.name = given("name");
        request.minSilence = given("min-silence");
        request.threshold = given("threshold");
        request.minLength = given("min-length");
        request.dryRun = args.isSet(QStringLiteral("dry-run"));
        request.noOverwrite = args.isSet(QStringLiteral("no-overwrite"));
        request.quiet = args.isSet(QStringLiteral("quiet"));
        request.wholeFrames = args.isSet(QStringLiteral("whole-frames"));
        request.tags = !args.isSet(QStringLiteral("no-tags"));
        return runSplit(request);
    }
    // Replace: an existing file is replaced; Keep (--no-overwrite) refuses it
    // before the work starts, and again at the moment the file would take
    // its name.
    const OutputFile::Existing existing =
        keepExisting ? OutputFile::Existing::Keep : OutputFile::Existing::Replace;
    if (workName == u"split-bytes")
        return splitBytes(value, positional.constFirst(), output, existing);
    if (workName == u"split-time") {
        return splitTime(value, positional.constFirst(), output, args.isSet(QStringLiteral("whole-frames")),
                         !args.isSet(QStringLiteral("no-tags")), existing);
    }
    if (workName == u"length")
        return printLength(value);
    return songList(args, value, output, existing);
}

} // namespace

QString batchHelpText()
{
    // The usage of each work: its own options first, then those it shares
    // with other work; an option and the one it excludes as one choice.
    QString text = QStringLiteral("Without a window:\n");
    // A usage longer than a terminal's line goes on, indented, before one
    // of its options.
    constexpr qsizetype kLineWidth = 80;
    qsizetype lineStart = 0;
    const auto add = [&text, &lineStart](const QString &part) {
        if (text.size() - lineStart + part.size() > kLineWidth) {
            text += QStringLiteral("\n     ");
            lineStart = text.size() - 5;
        }
        text += part;
    };
    for (const BatchOption &work : kOptions) {
        if (work.role == Role::Modifier)
            continue;
        lineStart = text.size();
        text += QStringLiteral("  mp3parvane ") + spelled(work);
        if (work.role == Role::WorkOnSource)
            text += QStringLiteral(" SOURCE");
        if (work.role == Role::WorkOnSourceIfGiven)
            text += QStringLiteral(" [SOURCE]");
        for (const bool shared : {false, true}) {
            for (const BatchOption &option : kOptions) {
                const QStringList works = worksOf(option);
                if (!works.contains(nameOf(work)) || (works.size() > 1) != shared)
                    continue;
                if (isExcludedByAnother(option))
                    continue; // shown with the option that excludes it
                QString usage = QStringLiteral(" [") + spelled(option);
                if (option.excludes)
                    usage += QStringLiteral(" | ") + spelled(*findOption(QString::fromLatin1(option.excludes)));
                add(usage + QLatin1Char(']'));
            }
        }
        text += QLatin1Char('\n');
    }

    text += QStringLiteral("\nThese options do their work and exit, without a window:\n");
    constexpr qsizetype kNameColumn = 25;
    for (const BatchOption &option : kOptions) {
        const QStringList lines = QString::fromLatin1(option.help).split(QLatin1Char('\n'));
        text += QStringLiteral("  ") + spelled(option).leftJustified(kNameColumn) + lines.constFirst() + QLatin1Char('\n');
        for (qsizetype i = 1; i < lines.size(); ++i)
            text += QString(2 + kNameColumn, QLatin1Char(' ')) + lines[i] + QLatin1Char('\n');
    }
    text += QStringLiteral("\nExit status: 0 done, 1 the work failed, 2 a bad option or value.\n");
    return text;
}

std::span<const BatchOption> batchOptions()
{
    return kOptions;
}

bool requestsBatch(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size() && arguments[i] != u"--"; ++i) {
        if (isBatchArgument(arguments[i]))
            return true;
    }
    return false;
}

std::optional<int> runBatchIfRequested(int argc, char **argv)
{
    // Every argument as the bytes given: a file name need not be UTF-8.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << fromNameBytes(argv[i]);
    if (!requestsBatch(arguments))
        return std::nullopt;

    QCoreApplication app(argc, argv);
    return finishStandardOutput(run(arguments));
}

namespace {
// Why the first write to standard output that failed did: the buffer of
// standard output hands a long text to the system as it fills, so the
// reason may come long before the flush at the end.
int standardOutputError = 0;
} // namespace

void writeStandardOutput(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    errno = 0;
    if (std::fwrite(bytes.data(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) && standardOutputError == 0)
        standardOutputError = errno;
}

int finishStandardOutput(int status)
{
    // Output that never reached its reader (a full disk behind a
    // redirection) is a failure of the work, not a success.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int error = errno ? errno : standardOutputError;
        std::fputs(qPrintable(QStringLiteral("mp3parvane: cannot write to standard output%1\n")
                                  .arg(error ? QStringLiteral(": ") + systemErrorText(error) : QString())),
                   stderr);
        if (status == Done)
            status = Failed;
    }
    return status;
}
