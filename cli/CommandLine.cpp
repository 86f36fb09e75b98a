// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/CommandLine.h"

#include "cli/BatchOptions.h"
#include "cli/StandardOutput.h"
#include "settings/InfoPages.h"
#include "base/AppError.h"
#include "base/Text.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>

namespace {

// What --version says of the licence, as GNU programs say it.
const QString kLicenceNote = QStringLiteral(
    "License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n");

// --help and --version. --help-all, which Qt's parsers take for their own
// options too, is the same as --help here: it is taken, and not shown.
constexpr ProgramOption kProgramOptions[] = {
    {"h", "help", "Print the options of the window and of the work without a window, and exit."},
    {"v", "version", "Print the program's name, version and licence, and exit."},
};

// The options the program knows, beyond --help and --version.
void addOptions(QCommandLineParser &parser, const QString &programDir)
{
    // In lines a terminal shows whole; the path on a line of its own, never
    // broken.
    parser.setApplicationDescription(
        wrapWords(QStringLiteral("Cuts a piece out of an MP3 file without re-encoding it: by bytes, a byte-for-byte "
                                 "copy of one range of the source; by time, its frames with a header that makes the "
                                 "piece sample-exact. The source is never changed."),
                  80)
        + QStringLiteral("\nThe full help is in %1.").arg(InfoPages::path(programDir, InfoPages::Help)));
    parser.addPositionalArgument(QStringLiteral("file"), QString::fromLatin1(kFileArgumentHelp),
                                 QStringLiteral("[file]"));
}

// The toolkit's own options (-platform xcb, -session ID from the session
// manager, -style ...): known here so they pass, and left in the arguments
// for the application object, which reads them.
void addToolkitOptions(QCommandLineParser &parser)
{
    for (const char *name : {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                             "qwindowicon", "qwindowtitle", "session", "display", "geometry", "style",
                             "stylesheet", "qmljsdebugger"}) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments, const QString &programDir)
{
    QCommandLineParser parser;
    // The toolkit's options are single-dash words.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QString::fromLatin1(kProgramOptions[0].shortName),
                                   QString::fromLatin1(kProgramOptions[0].name)},
                                  QString::fromLatin1(kProgramOptions[0].help));
    const QCommandLineOption version({QString::fromLatin1(kProgramOptions[1].shortName),
                                      QString::fromLatin1(kProgramOptions[1].name)},
                                     QString::fromLatin1(kProgramOptions[1].help));
    QCommandLineOption helpAll(QStringLiteral("help-all"));
    helpAll.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(helpAll);
    addOptions(parser, programDir);
    addToolkitOptions(parser);

    CommandLine result;
    if (!parser.parse(arguments)) {
        result.ends = true;
        result.exitCode = 2;
        result.error = parser.errorText() + QStringLiteral("\nTry '--help' for more information.\n");
        return result;
    }
    if (parser.isSet(help) || parser.isSet(helpAll)) {
        result.ends = true;
        // The usage line names the program as it was started: the parser
        // would name it only once the application exists, which is not so
        // when the program answers --help.
        result.output = parser.helpText();
        const QString usage = QStringLiteral("Usage: ");
        const qsizetype end = result.output.indexOf(QStringLiteral(" [options]"));
        if (result.output.startsWith(usage) && end > usage.size())
            result.output.replace(usage.size(), end - usage.size(), QFileInfo(arguments.value(0)).fileName());
        result.output += QLatin1Char('\n') + batchHelpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.ends = true;
        result.output = kAppTitle + QStringLiteral(" " PARVANE_VERSION "\n") + kLicenceNote;
        return result;
    }
    result.files = parser.positionalArguments();
    return result;
}

std::span<const ProgramOption> programOptions()
{
    return kProgramOptions;
}

QString programFolder()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

std::optional<int> answerWithoutWindow(int argc, char *argv[], QStringList &files)
{
    // As the bytes given: the window tells a name that is not UTF-8 from a
    // missing file.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << fromNameBytes(argv[i]);
    const CommandLine command = parseCommandLine(arguments, programFolder());
    if (!command.ends) {
        files = command.files;
        return std::nullopt;
    }
    writeStandardOutput(command.output.toLocal8Bit());
    std::fputs(command.error.toLocal8Bit().constData(), stderr);
    return finishStandardOutput(command.exitCode);
}
