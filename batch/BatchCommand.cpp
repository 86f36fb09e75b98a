/*
 * Cuts an MP3 by bytes or by time, prints its length or lists a folder's songs, all from the
 * command line. A plain scan of argv decides first whether such work is wanted, so that otherwise
 * the window can start untouched. If it is, run parses the options, refuses contradictory ones and
 * calls one function for the work. Both cuts end in copyPiece, which makes the file. The exit
 * status travels back up as the return value, and finishStandardOutput has the last word: a
 * success whose output was lost becomes a failure.
 */
#include "batch/BatchCommand.h"

#include "batch/FrameCut.h"
#include "base/AppError.h"
#include "base/Text.h"
#include "player/MpegScan.h"
#include "cutting/SegmentFiles.h"
#include "listing/ListTextFile.h"
#include "listing/SongList.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace {

// Unscoped, so that the values pass as the plain int the process exits with. batchHelpText states
// the same numbers, so the two change together.
enum ExitStatus { Done = 0, Failed = 1, BadUsage = 2 };

// Every option that asks for work without a window, and the ones that only
// make sense with such work: any of them on the command line means this
// path, so a mistake in them gets a clear message instead of a window.
// --help and --version belong to the program's own command line, whose
// help lists these options too.
const char *const kBatchOptions[] = {"--split-bytes", "--split-time", "--length", "--song-list", "--output",
                                     "--ext",         "--all",        "--sep",    "--no-sep"};

// Matches a whole option name, alone or with "=" behind it. For "--all" n is 5: "--allow" has an
// 'o' at that place and does not match, while "--length=a.mp3" has its '=' right after the name
// and does. Reading arg[n] stays inside the string, because the n characters before it were just
// found equal to a name.
bool isBatchArgument(const char *arg)
{
    for (const char *option : kBatchOptions) {
        const size_t n = std::strlen(option);
        if (std::strncmp(arg, option, n) == 0 && (arg[n] == '\0' || (arg[n] == '=' && option[1] == '-')))
            return true;
    }
    return false;
}

// Messages go out as they are made, so that a script sees them in order
// with what the work printed before.
void printOut(const QByteArray &bytes)
{
    // The count written is not looked at here: a failed write sets the stream's error flag, which
    // finishStandardOutput tests when the work is over.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

int fail(const QString &text)
{
    std::fputs(qPrintable(QStringLiteral("mp3parvane: ") + text + QLatin1Char('\n')), stderr);
    return Failed;
}

// The callers reach this before they write any file, which is what lets status 2 mean that nothing
// was done.
int badUsage(const QString &text)
{
    std::fputs(qPrintable(QStringLiteral("mp3parvane: ") + text
                          + QStringLiteral("\nTry 'mp3parvane --help' for more information.\n")),
               stderr);
    return BadUsage;
}

// A source that can be read as a file: its size, or the reason it cannot.
std::optional<qint64> sourceSize(const QString &path, QString &problem)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        // Both values go into one arg() call, which fills the places in a single pass, so a path
        // that itself holds "%2" is shown as it is. Chained calls would put the reason inside the
        // path.
        problem = QStringLiteral("cannot read %1: %2").arg(path, systemErrorText(errno));
        return std::nullopt;
    }
    // stat succeeds on a folder and sets no error, so the reason is supplied by hand.
    if (S_ISDIR(info.st_mode)) {
        problem = QStringLiteral("cannot read %1: %2").arg(path, systemErrorText(EISDIR));
        return std::nullopt;
    }
    return qint64(info.st_size);
}

// The output's name by the same rules as the window: "Split - NAME" beside
// the source unless one is given, ".mp3" added when the name does not end in
// it. A name that already stands for a device or a pipe (/dev/stdout) is
// taken as it is: adding ".mp3" would make a new file beside the device.
QString outputName(const QString &sourcePath, const QString &given)
{
    if (!given.isEmpty()) {
        struct stat info = {};
        if (::stat(QFile::encodeName(given).constData(), &info) == 0 && !S_ISREG(info.st_mode)
            && !S_ISDIR(info.st_mode))
            return given;
    }
    return withMp3Extension(given.isEmpty() ? defaultOutputName(sourcePath) : given);
}

// Copies [start, end) of the source into the output and reports it, with
// the copy's own guarantees: the source is never written, and a copy that
// fails leaves no file it made.
int copyPiece(const QString &sourcePath, const QString &outputPath, qint64 start, qint64 end)
{
    // copyRange takes a length, not an end: 100 to 300 asks for 200 bytes.
    const CopyResult result = copyRange(sourcePath, outputPath, start, end - start, WholeRange::Required);
    switch (result.status) {
    case CopyResult::Status::Ok:
        break;
    case CopyResult::Status::SourceUnreadable:
    case CopyResult::Status::ReadFailed:
        return fail(QStringLiteral("cannot read %1: %2").arg(sourcePath, result.errorText));
    case CopyResult::Status::OutputIsSource:
        return fail(QStringLiteral("the new file cannot be saved as %1, because that is the MP3 you are splitting, "
                                   "and the original is never altered; choose another name with --output")
                        .arg(outputPath));
    case CopyResult::Status::OutputFailed:
        return fail(QStringLiteral("unable to write to %1: %2").arg(outputPath, result.errorText));
    case CopyResult::Status::SourceEnded:
        // The source became shorter after it was measured: the piece asked
        // for cannot be made, and the copy leaves nothing that looks like it.
        return fail(QStringLiteral("%1 ended during the copy: only %2 of %3 bytes could be copied")
                        .arg(sourcePath, QString::number(result.bytesWritten), QString::number(end - start)));
    }
    printOut(QStringLiteral("Made %1 (%2 bytes)\n").arg(outputPath, QString::number(result.bytesWritten)).toLocal8Bit());
    return Done;
}

// FIRST:END as two whole numbers of bytes.
bool parseByteRange(const QString &text, qint64 &first, qint64 &end)
{
    // At most eighteen digits keep both numbers below 10^18, inside a qint64, so the conversions
    // below cannot overflow. A sign does not match, so neither number is negative.
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,18}):([0-9]{1,18})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    first = m.captured(1).toLongLong();
    end = m.captured(2).toLongLong();
    return true;
}

// The range is judged before the file is looked at, so a mistyped one gives status 2 even when
// SOURCE is missing too. "100:300" copies the 200 bytes 100 to 299.
int splitBytes(const QString &range, const QString &sourcePath, const QString &output)
{
    qint64 first = 0;
    qint64 end = 0;
    if (!parseByteRange(range, first, end))
        return badUsage(QStringLiteral("'%1' is not a byte range FIRST:END of two whole numbers").arg(range));
    if (first >= end)
        return badUsage(QStringLiteral("the byte range %1 is empty: END must be greater than FIRST").arg(range));

    QString problem;
    const std::optional<qint64> size = sourceSize(sourcePath, problem);
    if (!size)
        return fail(problem);
    // END may equal the size, since END itself is not copied: for a file of 1000 bytes 0:1000 is
    // the whole file and 0:1001 is refused.
    if (end > *size)
        return fail(QStringLiteral("the range %1 goes past the end of %2 (%3 bytes)").arg(range, sourcePath, QString::number(*size)));
    return copyPiece(sourcePath, outputName(sourcePath, output), first, end);
}

int splitTime(const QString &range, const QString &sourcePath, const QString &output)
{
    // The first dash is enough, because no form of time contains one. "8:00-98:00" gives 480000
    // and 5880000 ms; "-90500" leaves an empty FROM and "1-2-3" leaves "2-3" as TO, and neither of
    // these parses.
    const qsizetype dash = range.indexOf(QLatin1Char('-'));
    const std::optional<qint64> from = dash < 0 ? std::nullopt : parseTimeMs(range.left(dash));
    const std::optional<qint64> to = dash < 0 ? std::nullopt : parseTimeMs(range.mid(dash + 1));
    if (!from || !to) {
        return badUsage(QStringLiteral("'%1' is not a time range FROM-TO; a time is milliseconds or "
                                       "[h:]mm:ss[.fff]")
                            .arg(range));
    }
    // cutAtFrames relies on FROM being below TO and on neither being negative. This test sees to
    // the first, the digits-only forms of parseTimeMs to the second.
    if (*from >= *to)
        return badUsage(QStringLiteral("the time range %1 is empty: TO must be later than FROM").arg(range));

    QString problem;
    if (!sourceSize(sourcePath, problem))
        return fail(problem);
    // cutAtFrames needs the offset of every frame and refuses an index with a wider step.
    const MpegScan scan = scanMpegFile(sourcePath, FrameIndex::EveryFrame);
    const FrameCut cut = cutAtFrames(scan, *from, *to);
    if (!cut.problem.isEmpty())
        return fail(QStringLiteral("cannot cut %1 by time: %2").arg(sourcePath, cut.problem));
    return copyPiece(sourcePath, outputName(sourcePath, output), cut.start, cut.end);
}

int printLength(const QString &path)
{
    QString problem;
    if (!sourceSize(path, problem))
        return fail(problem);
    const MpegScan scan = scanMpegFile(path);
    // Without samples there is no length to speak of; a printed 0 could be taken by a script for
    // an answer.
    if (scan.totalSamples() == 0)
        return fail(QStringLiteral("%1 holds no MPEG audio that can be played").arg(path));
    printOut(QByteArray::number(scan.lengthMs()) + '\n');
    return Done;
}

// Writes the list as the song list window writes its text file. A file
// this run created and could not finish is removed again; an existing one
// it replaced is left as far as it got.
int writeList(const QList<QByteArray> &lines, const QString &path)
{
    // Has to be asked before the file is opened: afterwards a file made by this run looks like one
    // that was already there.
    const bool existed = QFileInfo::exists(path);
    qint64 size = 0;
    try {
        ListTextFile file(path);
        for (const QByteArray &line : lines) {
            file.writeLine(line);
            // The 2 is the CR LF behind each line, which the line itself does not hold: lines of
            // 10 and 5 bytes count as 12 + 7 = 19.
            size += line.size() + 2;
        }
        // Closing stands inside the try, so an AppError from it counts as a failed write too. The
        // file object is already destroyed when the handler runs.
        file.close();
    } catch (const AppError &e) {
        if (!existed && QFileInfo(path).isFile())
            QFile::remove(path);
        return fail(QStringLiteral("unable to write to %1: %2").arg(path, e.text()));
    }
    printOut(QStringLiteral("Made %1 (%2 bytes)\n").arg(path, QString::number(size)).toLocal8Bit());
    return Done;
}

// The song list's own lines, as the song list window writes them.
QList<QByteArray> listSongs(const QString &folder, const QString &extension, bool allFiles,
                                           const QString &separator, bool useSeparator)
{
    // No value and an empty value differ: no extension lists every file, an empty one lists the
    // names without an extension. So --all and --no-sep become nullopt, not an empty string.
    SongList::Options options;
    options.extension = allFiles ? std::nullopt : std::optional<QString>(extension);
    options.separator = useSeparator ? std::optional<QString>(separator) : std::nullopt;
    return SongList::folderLines(folder, options);
}

int songList(const QCommandLineParser &args, const QCommandLineOption &ext, const QCommandLineOption &all,
             const QCommandLineOption &sep, const QCommandLineOption &noSep, const QString &folder,
             const QString &output)
{
    if (args.isSet(ext) && args.isSet(all))
        return badUsage(QStringLiteral("--ext and --all cannot be used together"));
    if (args.isSet(sep) && args.isSet(noSep))
        return badUsage(QStringLiteral("--sep and --no-sep cannot be used together"));
    const QFileInfo info(folder);
    if (!info.isDir())
        return fail(QStringLiteral("cannot list %1: %2").arg(folder, systemErrorText(info.exists() ? ENOTDIR : ENOENT)));
    // Reading a folder's names takes read permission, reaching its entries takes execute
    // permission.
    if (!info.isReadable() || !info.isExecutable())
        return fail(QStringLiteral("cannot list %1: %2").arg(folder, systemErrorText(EACCES)));

    QList<QByteArray> lines;
    try {
        // The defaults depend on isSet and not on emptiness, so an empty --ext keeps its own
        // meaning instead of falling back to MP3.
        lines = listSongs(folder, args.isSet(ext) ? args.value(ext) : QStringLiteral("MP3"), args.isSet(all),
                          args.isSet(sep) ? args.value(sep) : QStringLiteral("-"), !args.isSet(noSep));
    } catch (const AppError &e) {
        return fail(e.text());
    }
    if (!output.isEmpty())
        return writeList(lines, output);
    // Here lines end in a plain line feed; CR LF is for the file of writeList. An empty list
    // prints nothing and is still a success.
    for (const QByteArray &line : lines)
        printOut(line + '\n');
    return Done;
}

// Settles which single work is asked for, checks the other options against it and only then starts
// it. The later checks take for granted that exactly one work is set and that it is neither help
// nor version.
int run(const QStringList &arguments)
{
    QCommandLineParser args;
    args.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // An option with a value name takes a value; --all and --no-sep have none and are switches.
    // The descriptions stay empty because the help comes from batchHelpText.
    const QCommandLineOption splitBytesOption(QStringLiteral("split-bytes"), QString(), QStringLiteral("FIRST:END"));
    const QCommandLineOption splitTimeOption(QStringLiteral("split-time"), QString(), QStringLiteral("FROM-TO"));
    const QCommandLineOption lengthOption(QStringLiteral("length"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption songListOption(QStringLiteral("song-list"), QString(), QStringLiteral("FOLDER"));
    const QCommandLineOption outputOption(QStringLiteral("output"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption extOption(QStringLiteral("ext"), QString(), QStringLiteral("TEXT"));
    const QCommandLineOption allOption(QStringLiteral("all"));
    const QCommandLineOption sepOption(QStringLiteral("sep"), QString(), QStringLiteral("TEXT"));
    const QCommandLineOption noSepOption(QStringLiteral("no-sep"));
    // Help and version are ordinary options here, and parse is called rather than process, so the
    // parser never prints or exits by itself. The long name stands last because the messages below
    // use the last name.
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("?"), QStringLiteral("help")});
    const QCommandLineOption versionOption(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    args.addOptions({splitBytesOption, splitTimeOption, lengthOption, songListOption, outputOption, extOption,
                     allOption, sepOption, noSepOption, helpOption, versionOption});
    if (!args.parse(arguments))
        return badUsage(args.errorText());

    // The parser accepts a repeated option and value() returns the last one, so without this test
    // an earlier value would be dropped silently.
    for (const QString &name : args.optionNames()) {
        if (args.optionNames().count(name) > 1)
            return badUsage(QStringLiteral("--%1 is given more than once").arg(name));
    }

    const QList<const QCommandLineOption *> works = {&splitBytesOption, &splitTimeOption, &lengthOption,
                                                     &songListOption, &helpOption, &versionOption};
    const QCommandLineOption *work = nullptr;
    for (const QCommandLineOption *option : works) {
        if (!args.isSet(*option))
            continue;
        if (work)
            return badUsage(QStringLiteral("--%1 and --%2 cannot be used together")
                                .arg(work->names().constLast(), option->names().constLast()));
        work = option;
    }
    if (!work) {
        return badUsage(QStringLiteral("%1 needs --split-bytes, --split-time or --song-list")
                            .arg(QStringLiteral("--") + args.optionNames().constFirst()));
    }
    // Answered before the checks on the other options, so --help beside --ext or --output still
    // prints the text.
    if (work == &helpOption) {
        printOut(batchHelpText().toLocal8Bit());
        return Done;
    }
    if (work == &versionOption) {
        printOut(QByteArrayLiteral("MP3 Parvane " PARVANE_VERSION "\n"));
        return Done;
    }

    const bool isSplit = work == &splitBytesOption || work == &splitTimeOption;
    const bool isSongList = work == &songListOption;
    const QString name = work->names().constLast();
    for (const QCommandLineOption *option : {&extOption, &allOption, &sepOption, &noSepOption}) {
        if (!isSongList && args.isSet(*option))
            return badUsage(QStringLiteral("--%1 belongs to --song-list").arg(option->names().constLast()));
    }
    if (!isSplit && !isSongList && args.isSet(outputOption))
        return badUsage(QStringLiteral("--output cannot be used with --%1").arg(name));
    // Further down an empty output stands for "not given", so an explicit empty name would quietly
    // become the default one.
    if (args.isSet(outputOption) && args.value(outputOption).isEmpty())
        return badUsage(QStringLiteral("--output needs a file name"));
    // The extension rule would turn a folder "out" into a file "out.mp3"
    // beside it, and "out/" into a hidden "out/.mp3": name the file instead.
    if (const QString given = args.value(outputOption);
        given.endsWith(QLatin1Char('/')) || (!given.isEmpty() && QFileInfo(given).isDir()))
        return badUsage(QStringLiteral("--output %1 is a folder: name the new file").arg(given));
    // Only the cuts take a positional argument. --length and --song-list get their path as the
    // option's own value, so a leftover word there is a mistake.
    const QStringList positional = args.positionalArguments();
    if (isSplit && positional.size() != 1)
        return badUsage(QStringLiteral("--%1 needs exactly one SOURCE file").arg(name));
    if (!isSplit && !positional.isEmpty())
        return badUsage(QStringLiteral("unexpected argument '%1'").arg(positional.constFirst()));

    const QString output = args.value(outputOption);
    if (work == &splitBytesOption)
        return splitBytes(args.value(splitBytesOption), positional.constFirst(), output);
    if (work == &splitTimeOption)
        return splitTime(args.value(splitTimeOption), positional.constFirst(), output);
    if (work == &lengthOption)
        return printLength(args.value(lengthOption));
    return songList(args, extOption, allOption, sepOption, noSepOption, args.value(songListOption), output);
}

} // namespace

// Kept by hand: an option added to run must also be written here, and in kBatchOptions if it is to
// start this path by itself.
QString batchHelpText()
{
    return QStringLiteral(
        "Without a window:\n"
        "  mp3parvane --split-bytes FIRST:END SOURCE [--output FILE]\n"
        "  mp3parvane --split-time FROM-TO SOURCE [--output FILE]\n"
        "  mp3parvane --length FILE\n"
        "  mp3parvane --song-list FOLDER [--ext TEXT | --all] [--sep TEXT | --no-sep] [--output FILE]\n"
        "\n"
        "These options do their work and exit, without a window:\n"
        "  --split-bytes FIRST:END  copy the bytes of SOURCE from FIRST up to END (END not\n"
        "                           included) into a new file\n"
        "  --split-time FROM-TO     copy the MPEG frames of SOURCE that play from FROM to TO:\n"
        "                           from the first byte of the frame that holds FROM to the\n"
        "                           first byte of the frame that holds TO, or to the end of\n"
        "                           the audio when TO is at or past the length. Times are\n"
        "                           milliseconds (90500) or [h:]mm:ss[.fff] (1:30.5)\n"
        "  --output FILE            the new file; by default \"Split - NAME\" beside SOURCE.\n"
        "                           \".mp3\" is added to a name that does not end in it. An\n"
        "                           existing file is replaced; SOURCE itself, under any\n"
        "                           name, never is\n"
        "  --length FILE            print the exact length of FILE in milliseconds\n"
        "  --song-list FOLDER       print the song list of FOLDER, one line each; with\n"
        "                           --output, write it to that file with CR LF line ends\n"
        "  --ext TEXT               list the files with extension TEXT, in any letter case\n"
        "                           (default MP3; empty: names without an extension)\n"
        "  --all                    list every file\n"
        "  --sep TEXT               group the names under the artist before TEXT (default -)\n"
        "  --no-sep                 list the plain names\n"
        "\n"
        "Exit status: 0 done, 1 the work failed, 2 a bad option or value.\n");
}

std::optional<int> runBatchIfRequested(int argc, char **argv)
{
    bool requested = false;
    // Words behind "--" are file names, even when they look like options.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        requested = requested || isBatchArgument(argv[i]);
    if (!requested)
        return std::nullopt;

    // Made only once the work is certain, so that the caller can still create its own application
    // object when nothing is returned.
    QCoreApplication app(argc, argv);
    return finishStandardOutput(run(QCoreApplication::arguments()));
}

int finishStandardOutput(int status)
{
    // Output that never reached its reader (a full disk behind a
    // redirection) is a failure of the work, not a success.
    errno = 0;
    // fflush reports what fails now; ferror also catches a write that failed earlier, during the
    // work. In that case errno may still be 0, and the message gives no reason.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int error = errno;
        std::fputs(qPrintable(QStringLiteral("mp3parvane: cannot write to standard output%1\n")
                                  .arg(error ? QStringLiteral(": ") + systemErrorText(error) : QString())),
                   stderr);
        if (status == Done)
            status = Failed;
    }
    return status;
}
