// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/BatchCommand.h"

#include "cli/BatchOptions.h"
#include "cli/CutCommand.h"
#include "cli/LengthCommand.h"
#include "cli/Messages.h"
#include "cli/SongListCommand.h"
#include "cli/SplitCommand.h"
#include "cli/StandardOutput.h"
#include "base/OutputFile.h"
#include "base/Text.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <sys/stat.h>

namespace {

using Role = BatchOption::Role;

// "--a", "--a or --b", "--a, --b or --c".
QString listOfOptions(const QStringList &names)
{
    // The separator goes before a name, so none is left over at either end. With two names, i = 1
    // is the last index and takes " or ". An empty list gives an empty text.
    QString text;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i > 0)
            text += i + 1 == names.size() ? QStringLiteral(" or ") : QStringLiteral(", ");
        text += QStringLiteral("--") + names[i];
    }
    return text;
}

// Every refusal of a bad option or value comes before the first call that does work. The checks
// lean on one another: the later ones need exactly one work to be known.
int run(const QStringList &arguments)
{
    QCommandLineParser args;
    // With this mode "-output" is read as "--output", not as a row of one-letter options.
    args.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // A null valueName makes the option a plain switch. Otherwise the parser takes the next
    // argument, or the text after "=", as its value.
    for (const BatchOption &option : batchOptions()) {
        args.addOption(option.valueName
                           ? QCommandLineOption(nameOf(option), QString(), QLatin1String(option.valueName))
                           : QCommandLineOption(nameOf(option)));
    }
    // The long name stands last in both lists because constLast() below picks the name for
    // messages and for comparison with workName.
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("?"), QStringLiteral("help")});
    const QCommandLineOption versionOption(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    args.addOptions({helpOption, versionOption});
    // parse() only reports an error, where process() would print and exit by itself. The message
    // and the status stay in badUsage's hands.
    if (!args.parse(arguments))
        return badUsage(args.errorText());

    // optionNames() holds a name once for each time it was given, so "--output a --output b"
    // counts 2 and is refused, while a repeated --tag passes. findOption gives null for --help and
    // --version, which may not be repeated either.
    for (const QString &name : args.optionNames()) {
        const BatchOption *option = findOption(name);
        if (args.optionNames().count(name) > 1 && !(option && option->repeatable))
            return badUsage(QStringLiteral("--%1 is given more than once").arg(name));
    }

    // The one kind of work asked for: an option of the table that is a
    // work, or the program's --help or --version.
    QStringList asked;
    // The names come in table order, whatever order they were typed in: "--length F --split-bytes
    // 0:5" is refused as "--split-bytes and --length".
    for (const BatchOption &option : batchOptions()) {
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
        // Neither list is empty and the pointer is not null here: requestsBatch found an option of
        // the table, and --help or --version would have filled asked. "--keep-lead-in" alone gives
        // "--keep-lead-in needs --split-cue, --split-list or --split-chapters".
        const BatchOption *first = findOption(args.optionNames().constFirst());
        return badUsage(QStringLiteral("--%1 needs %2").arg(nameOf(*first), listOfOptions(worksOf(*first))));
    }
    const QString workName = asked.constFirst();
    // Reached when --help stands with modifiers only, as in "--quiet --help". The modifiers are
    // not checked then.
    if (workName == helpOption.names().constLast()) {
        printOut(batchHelpText());
        return Done;
    }
    if (workName == versionOption.names().constLast()) {
        printOut(QByteArrayLiteral("MP3 Parvane " PARVANE_VERSION "\n"));
        return Done;
    }

    // An option that changes other work: those of one work alone are named
    // with their work, then those that several works share.
    for (const bool shared : {false, true}) {
        // With "--split-at 1:00 --output x --ext wav" the first pass reports that --ext belongs to
        // --song-list, though --output comes earlier in the table.
        for (const BatchOption &option : batchOptions()) {
            const QStringList works = worksOf(option);
            if (option.role != Role::Modifier || (works.size() > 1) != shared || !args.isSet(nameOf(option))
                || works.contains(workName))
                continue;
            return badUsage(shared ? QStringLiteral("--%1 cannot be used with --%2").arg(nameOf(option), workName)
                                   : QStringLiteral("--%1 belongs to --%2").arg(nameOf(option), works.constFirst()));
        }
    }
    const QString output = args.value(QStringLiteral("output"));
    // isSet tells an empty name that was given from no --output at all, which leaves output empty
    // for the functions below.
    if (args.isSet(QStringLiteral("output")) && output.isEmpty())
        return badUsage(QStringLiteral("--output needs a file name"));
    // The extension rule would turn a folder "out" into a file "out.mp3"
    // beside it, and "out/" into a hidden "out/.mp3": name the file instead.
    struct stat outputInfo = {};
    // The trailing slash is tested first, so it is refused even when no such folder exists. stat
    // follows links, so a link to a folder counts as a folder.
    if (output.endsWith(QLatin1Char('/'))
        || (!output.isEmpty() && ::stat(nameBytes(output).constData(), &outputInfo) == 0 && S_ISDIR(outputInfo.st_mode)))
        return badUsage(QStringLiteral("--output %1 is a folder: name the new file").arg(output));
    const QStringList positional = args.positionalArguments();
    // Not null: --help and --version have returned, and other names in asked come from the table.
    const Role role = findOption(workName)->role;
    const bool keepExisting = args.isSet(QStringLiteral("no-overwrite"));
    if (role == Role::WorkOnSources && positional.isEmpty())
        return badUsage(QStringLiteral("--%1 needs a SOURCE file").arg(workName));
    if (role == Role::WorkOnSource && positional.size() != 1)
        return badUsage(QStringLiteral("--%1 needs exactly one SOURCE file").arg(workName));
    if (role == Role::WorkOnSourceIfGiven && positional.size() > 1)
        return badUsage(QStringLiteral("--%1 takes at most one SOURCE file").arg(workName));
    if (role == Role::Work && !positional.isEmpty())
        return badUsage(QStringLiteral("unexpected argument '%1'").arg(positional.constFirst()));
    // One direction is enough: --quiet names --dry-run in its row, and the pair is refused in
    // whichever order it was typed.
    for (const BatchOption &option : batchOptions()) {
        if (option.excludes && args.isSet(nameOf(option)) && args.isSet(QLatin1String(option.excludes)))
            return badUsage(QStringLiteral("--%1 and --%2 cannot be used together")
                                .arg(nameOf(option), QLatin1String(option.excludes)));
    }

    const QString value = args.value(workName);
    if (isSplitMode(workName)) {
        // Keeps an option that was not given (none) apart from one given with an empty value.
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
        request.snap = given("snap");
        request.trimSilence = args.isSet(QStringLiteral("trim-silence"));
        request.dryRun = args.isSet(QStringLiteral("dry-run"));
        request.noOverwrite = args.isSet(QStringLiteral("no-overwrite"));
        request.quiet = args.isSet(QStringLiteral("quiet"));
        request.wholeFrames = args.isSet(QStringLiteral("whole-frames"));
        request.tags = !args.isSet(QStringLiteral("no-tags"));
        // values() keeps each --tag given, where value() would return only the last.
        request.tagValues = args.values(QStringLiteral("tag"));
        request.cueEncoding = given("cue-encoding");
        request.writeCue = given("write-cue");
        request.keepLeadIn = args.isSet(QStringLiteral("keep-lead-in"));
        request.listLengths = args.isSet(QStringLiteral("list-lengths"));
        return runSplit(request);
    }
    // Replace: an existing file is replaced; Keep (--no-overwrite) refuses it
    // before the work starts, and again at the moment the file would take
    // its name.
    const OutputFile::Existing existing =
        keepExisting ? OutputFile::Existing::Keep : OutputFile::Existing::Replace;
    // The role check above left exactly one positional argument for this work and the next.
    if (workName == u"split-bytes")
        return cutBytes(value, positional.constFirst(), output, existing);
    if (workName == u"split-time") {
        return cutTime(value, positional.constFirst(), output, args.isSet(QStringLiteral("whole-frames")),
                       !args.isSet(QStringLiteral("no-tags")), existing);
    }
    if (workName == u"length")
        return printLength(value);

    // An option's value, its default when it is not given, or none when the
    // option that switches it off is given.
    const auto chosen = [&args](const QString &name, const QString &off,
                                const QString &byDefault) -> std::optional<QString> {
        // Not given yields the default, but an empty value that was given stays empty: --ext ""
        // does not fall back to the default extension.
        if (args.isSet(off))
            return std::nullopt;
        return args.isSet(name) ? args.value(name) : byDefault;
    };
    const SongList::Options defaults;
    SongList::Options options;
    options.extension = chosen(QStringLiteral("ext"), QStringLiteral("all"), *defaults.extension);
    options.separator = chosen(QStringLiteral("sep"), QStringLiteral("no-sep"), *defaults.separator);
    return printSongList(value, options, output, existing);
}

} // namespace

std::optional<int> runBatchIfRequested(int argc, char **argv)
{
    // Every argument as the bytes given: a file name need not be UTF-8.
    QStringList arguments;
    // The program's name stays in front, since parse() and requestsBatch both skip the first
    // entry.
    for (int i = 0; i < argc; ++i)
        arguments << fromNameBytes(argv[i]);
    if (!requestsBatch(arguments))
        return std::nullopt;

    // Made only once the work is known to be wanted, and kept alive until run has returned.
    QCoreApplication app(argc, argv);
    return finishStandardOutput(run(arguments));
}
