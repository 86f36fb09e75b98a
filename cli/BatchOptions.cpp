// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/BatchOptions.h"

#include "base/Text.h"

namespace {

using Role = BatchOption::Role;

// Every option that asks for work without a window, and the ones that only
// make sense with such work: any of them on the command line means this
// path, so a mistake in them gets a clear message instead of a window.
// --help and --version belong to the program's own command line, whose
// help lists these options too. Each help text is laid out anew beside the
// option's name when --help shows it; its line breaks here only keep this
// table readable.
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
     "end; FROM+LENGTH gives TO as a length (1:00+30s).\n"
     "Layer I and II audio (.mp2) has no LAME tag and its\n"
     "frames stand alone: it is cut at frames, as by\n"
     "--whole-frames but with the tags and no Info frame, in\n"
     "this and every mode; a line says where each piece\n"
     "starts and ends"},
    {"whole-frames", nullptr, Role::Modifier, "split-time split-at split-every split-parts split-cue split-list split-chapters split-silence", nullptr,
     "cut at frames instead: from the first byte of the\n"
     "frame that holds FROM to the first byte of the frame\n"
     "that holds TO, or to the end of the audio, behind an\n"
     "Info frame that counts them"},
    {"no-tags", nullptr, Role::Modifier, "split-time split-at split-every split-parts split-cue split-list split-chapters split-silence", "whole-frames",
     "leave the tags out (the source's ID3v2, APE and\n"
     "ID3v1, and the pieces' own)"},
    {"output", "FILE", Role::Modifier, "split-bytes split-time song-list", nullptr,
     "the new file; by default \"Split - NAME\" beside SOURCE.\n"
     "\".mp3\" (or SOURCE's own \".mp2\") is added to a name\n"
     "that does not end in an extension of MPEG audio; \"-\"\n"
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
    {"split-every", "LENGTH", Role::WorkOnSources, nullptr, nullptr,
     "cut SOURCE into pieces of LENGTH each (as a place: 10:00\n"
     "or 600s for ten minutes; at least one frame); the last\n"
     "piece holds what is left. This mode, --split-parts,\n"
     "--split-chapters and --split-silence take several\n"
     "SOURCE files: each is planned and checked before a\n"
     "piece is written; one that fails is named, the others\n"
     "go on, and the status is 1"},
    {"split-parts", "N", Role::WorkOnSources, nullptr, nullptr,
     "cut SOURCE into N pieces of one length, to the sample;\n"
     "the last also holds the samples the division leaves\n"
     "(each piece at least one frame)"},
    {"split-cue", "SHEET", Role::WorkOnSourceIfGiven, nullptr, nullptr,
     "cut one piece per track of the cue sheet SHEET, from the\n"
     "track's INDEX 01 to the next track's (\"INDEX 01\n"
     "04:10:00\"); a pregap (INDEX 00) belongs to the track\n"
     "before it, and what lies before track 1 is in no piece\n"
     "(a line says so). The recording is SOURCE, or the\n"
     "sheet's FILE, which must lie beside the sheet or below;\n"
     "the pieces go beside the sheet"},
    {"split-list", "FILE", Role::WorkOnSource, nullptr, nullptr,
     "cut one piece per line of the track list FILE, from\n"
     "its time to the next line's, titled by its text:\n"
     "\"0:00 Intro\", \"3:15 - Song\", \"[1:02:03] Song\",\n"
     "\"Song 17:45\", \"1. 19:20 Song\", \"Song 4:26 (live)\"\n"
     "([h:]mm:ss[.fff] first, after a number, or last, before\n"
     "a note; a title's own number left out); or an Audacity\n"
     "label file (\"7.0<TAB>9.0<TAB>Chorus\": a region makes\n"
     "a piece of itself, a point label runs to the next).\n"
     "Blank lines, lines starting with # and a header above\n"
     "the first time are skipped"},
    {"cue-encoding", "NAME", Role::Modifier, "split-cue split-list", nullptr,
     "read the sheet or the list in the encoding NAME\n"
     "(windows-1251, Shift_JIS, GBK, KOI8-R, UTF-16LE, ...);\n"
     "by default UTF-8 when it is valid, else Windows-1252\n"
     "(Latin-1), with a word on the encoding uchardet takes\n"
     "it for"},
    {"list-lengths", nullptr, Role::Modifier, "split-list", nullptr,
     "read the list's times as the lengths of its tracks, one\n"
     "after another from the start (\"Song 4:26\"), not as\n"
     "their starts"},
    {"keep-lead-in", nullptr, Role::Modifier, "split-cue split-list split-chapters", nullptr,
     "keep what lies before the first track, label or chapter\n"
     "(a hidden track, a pregap) as a piece of its own, number\n"
     "0; without it, that stretch is in no piece, and a line\n"
     "says so"},
    {"split-chapters", nullptr, Role::WorkOnSources, nullptr, nullptr,
     "cut one piece per chapter of SOURCE's own ID3v2 tag\n"
     "(CHAP frames, in the order of the top CTOC table), from\n"
     "its start to the next chapter's, titled by the chapter"},
    {"split-silence", nullptr, Role::WorkOnSources, nullptr, nullptr,
     "cut SOURCE in the middle of each silence; the places\n"
     "found are printed. No silence found: nothing is written,\n"
     "status 1"},
    {"min-silence", "SECONDS", Role::Modifier, "split-silence", nullptr,
     "the shortest silence that counts (default 2)"},
    {"threshold", "DB", Role::Modifier, "split-silence split-at split-every split-parts split-cue split-list split-chapters", nullptr,
     "quieter than DB dBFS is silence (default -48); with\n"
     "--split-silence, --snap or --trim-silence"},
    {"min-length", "SECONDS", Role::Modifier, "split-silence", nullptr,
     "a piece shorter than this joins its shorter neighbour\n"
     "(default 10)"},
    {"snap", "SECONDS", Role::Modifier, "split-at split-every split-parts split-cue split-list", nullptr,
     "move each place to the middle of the longest stretch\n"
     "quieter than --threshold within SECONDS either side\n"
     "(found by decoding SOURCE); the places moved are\n"
     "printed"},
    {"trim-silence", nullptr, Role::Modifier, "split-at split-every split-parts split-cue split-list split-chapters split-silence", nullptr,
     "leave out of each piece the quiet (below --threshold)\n"
     "at its start and at its end, to the sample of the\n"
     "search (10 ms at a time)"},
    {"output-dir", "DIR", Role::Modifier, "split-at split-every split-parts split-cue split-list split-chapters split-silence", nullptr,
     "write the pieces into DIR (made when missing); by\n"
     "default beside SOURCE"},
    {"name", "PATTERN", Role::Modifier, "split-at split-every split-parts split-cue split-list split-chapters split-silence", nullptr,
     "name the pieces by PATTERN (default \"Split - {source} -\n"
     "{n}.mp3\", or \"{n} - {title}.mp3\" where a cue sheet, a\n"
     "track list or chapters give titles; \".mp3\", or\n"
     "SOURCE's own \".mp2\", added when missing; a name over\n"
     "255 bytes shortened): {n} is the piece's number, with zeros in\n"
     "front to the width of the count, {title} and\n"
     "{performer} its title and performer, {source}\n"
     "SOURCE's name without its extension, {album} and\n"
     "{artist} the sheet's TITLE and PERFORMER (else the\n"
     "source's album and artist tags), {year} its year,\n"
     "{track} the sheet's TRACK (else {n}), two digits,\n"
     "{start} and {end} its places, mm.ss (03.15), {total}\n"
     "the count. A / makes folders below the pieces' folder\n"
     "(\"{artist}/{album}/{n} {title}\"), made once every\n"
     "check has passed; a field's text never does. A title\n"
     "becomes a name FAT disks take (/ \\ : * ? \" < > | made\n"
     "- or _, dots and blanks at its end left out); names that\n"
     "differ only in letter case are one name. Existing files\n"
     "are replaced (unless --no-overwrite); SOURCE itself,\n"
     "under any name, never is"},
    {"tag", "NAME=VALUE", Role::Modifier, "split-at split-every split-parts split-cue split-list split-chapters split-silence", nullptr,
     "set a tag of every piece, over the source's (once\n"
     "for each NAME): artist, album, albumartist, year,\n"
     "genre, comment, title (the fields of --name expanded:\n"
     "--tag \"title={n}. {title}\") or track ({n}, {track},\n"
     "{total}: --tag \"track={n}/{total}\"). The names'\n"
     "{artist}, {album} and {year} follow it",
     true},
    {"write-cue", "FILE", Role::Modifier, "split-at split-every split-parts split-cue split-list split-chapters split-silence", nullptr,
     "also write the pieces' places and titles as a cue sheet\n"
     "of SOURCE into FILE, to edit and split by with\n"
     "--split-cue; with --dry-run, only the sheet is written"},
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

// "--NAME" and its value as --help and the messages show them.
QString spelled(const BatchOption &option)
{
    QString text = QStringLiteral("--") + nameOf(option);
    if (option.valueName)
        text += QLatin1Char(' ') + QLatin1String(option.valueName);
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

} // namespace

QString nameOf(const BatchOption &option)
{
    return QString::fromLatin1(option.name);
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
        if (work.role == Role::WorkOnSources)
            text += QStringLiteral(" SOURCE...");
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
        // Each text laid out anew in what is left of a terminal's line.
        const QString help = QString::fromLatin1(option.help).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QStringList lines = wrapWords(help, kLineWidth - 2 - kNameColumn).split(QLatin1Char('\n'));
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
