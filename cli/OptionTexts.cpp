// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/OptionTexts.h"

#include "cli/BatchOptions.h"
#include "cli/CommandLine.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// The full text of an option: its own, or its --help text made a sentence.
QString fullText(const BatchOption &option)
{
    // A text of its own is taken as it stands; only a null pointer falls back to the --help text.
    if (option.more)
        return QString::fromLatin1(option.more);
    // Line breaks become blanks, the first letter goes upper case and a full stop is added: "cut
    // at\nframes" gives "Cut at frames." An empty text has no first character to change, hence the
    // check.
    QString text = QString::fromLatin1(option.help).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text + QLatin1Char('.');
}

// Plain text made safe for troff: backslashes and hyphens written as
// troff writes them.
QString troffEscaped(QString text)
{
    // Backslashes go first: the hyphen's own escape brings in a backslash, which would otherwise
    // be escaped in its turn, turning "-" into "\e-".
    text.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    text.replace(QLatin1Char('-'), QStringLiteral("\\-"));
    return text;
}

// Marked-up text in troff: <i>, <b> as its fonts, a sentence a line (as
// troff wants it: a line that would start with a control character is
// guarded).
QString troffText(const QString &marked)
{
    // Escaping comes before the tags are replaced, so that the font changes put in below keep
    // their backslashes. The tags hold neither a hyphen nor a backslash and pass through unharmed.
    QString text = troffEscaped(marked);
    text.replace(QStringLiteral("<i>"), QStringLiteral("\\fI"));
    text.replace(QStringLiteral("<b>"), QStringLiteral("\\fB"));
    text.replace(QStringLiteral("</i>"), QStringLiteral("\\fR"));
    text.replace(QStringLiteral("</b>"), QStringLiteral("\\fR"));
    // A blank after ".", ";" or ":" becomes a line break only before a capital, a "<" or a
    // backslash (a font change or an escaped hyphen): "Cut it. Then" is split, "2 s; then" is not.
    // The lookahead leaves that next character in the text.
    static const QRegularExpression sentenceEnd(QStringLiteral("([.;:]) (?=[A-Z<\\\\])"));
    text.replace(sentenceEnd, QStringLiteral("\\1\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        // Checked after the split, so that lines made by it are guarded too. Troff would read such
        // a line as a request and not print it; "\&" prints nothing but moves the dot or quote off
        // the first place.
        if (line.startsWith(QLatin1Char('.')) || line.startsWith(QLatin1Char('\'')))
            line.prepend(QStringLiteral("\\&"));
    }
    return lines.join(QLatin1Char('\n'));
}

// Marked-up text in HTML: <i> as it is, <b> as code.
QString htmlText(const QString &marked)
{
    // Everything is escaped first and just these four tags are then brought back, so any other "<"
    // or "&" in the text shows as a character.
    QString text = marked.toHtmlEscaped();
    text.replace(QStringLiteral("&lt;i&gt;"), QStringLiteral("<i>"));
    text.replace(QStringLiteral("&lt;/i&gt;"), QStringLiteral("</i>"));
    text.replace(QStringLiteral("&lt;b&gt;"), QStringLiteral("<code>"));
    text.replace(QStringLiteral("&lt;/b&gt;"), QStringLiteral("</code>"));
    return text;
}

// The group that starts at an option, or nullptr.
const OptionGroup *groupAt(const BatchOption &option)
{
    for (const OptionGroup &group : optionGroups()) {
        // Compares the characters of the two names. An option that starts no group ends in
        // nullptr, which callers take as "still in the group before".
        if (QLatin1String(group.first) == QLatin1String(option.name))
            return &group;
    }
    return nullptr;
}

// "--NAME" in troff, bold, and its value in italics.
QString troffSpelled(const BatchOption &option)
{
    // Each font change is closed with \fR, so the result can stand between brackets and bars that
    // stay roman.
    QString text = QStringLiteral("\\fB\\-\\-") + troffEscaped(QString::fromLatin1(option.name)) + QStringLiteral("\\fR");
    if (option.valueName)
        text += QStringLiteral(" \\fI") + troffEscaped(QString::fromLatin1(option.valueName)) + QStringLiteral("\\fR");
    return text;
}

} // namespace

// Puts one line per entry of batchUsages between a fixed line for the window and a last one for
// the program's own options. The .br after each usage is needed because troff would otherwise fill
// them into one paragraph.
QString manualSynopsis()
{
    QString text = QStringLiteral(".B mp3parvane\n.RI [ file ]\n.br\n");
    for (const BatchUsage &usage : batchUsages()) {
        QString line = QStringLiteral("\\fBmp3parvane\\fR ") + troffSpelled(*usage.work);
        // The brackets and dots stay outside the italics. Any other text that is not empty is
        // shown as a plain SOURCE.
        if (usage.source == u"SOURCE...")
            line += QStringLiteral(" \\fISOURCE\\fR...");
        else if (usage.source == u"[SOURCE]")
            line += QStringLiteral(" [\\fISOURCE\\fR]");
        else if (!usage.source.isEmpty())
            line += QStringLiteral(" \\fISOURCE\\fR");
        // A pair with a second option is a choice and shares one bracket, as in "[--a X | --b]"; a
        // null second leaves "[--a X]".
        for (const auto &[option, other] : usage.options) {
            line += QStringLiteral(" [") + troffSpelled(*option);
            if (other)
                line += QStringLiteral(" | ") + troffSpelled(*other);
            line += QLatin1Char(']');
        }
        text += line + QStringLiteral("\n.br\n");
    }
    QStringList own;
    for (const ProgramOption &option : programOptions())
        own << QStringLiteral("\\fB\\-\\-") + QString::fromLatin1(option.name) + QStringLiteral("\\fR");
    text += QStringLiteral("\\fBmp3parvane\\fR [") + own.join(QStringLiteral(" | ")) + QStringLiteral("]\n");
    return text;
}

// Walks batchOptions in table order and starts a subsection wherever groupAt finds a group. So the
// options of a group must stand together in the table, with the one the group names as its first
// in front.
QString manualOptions()
{
    QString text = QStringLiteral(".SS The program and its window\n.TP\n.I file\n") + QString::fromLatin1(kFileArgumentHelp)
                   + QLatin1Char('\n');
    for (const ProgramOption &option : programOptions()) {
        text += QStringLiteral(".TP\n.BR \\-%1 \", \" \\-\\-%2\n%3\n")
                    .arg(QLatin1String(option.shortName), QLatin1String(option.name), QLatin1String(option.help));
    }
    text += QStringLiteral(".PP\nThe window also takes the options that every Qt program takes, such as\n"
                           ".BI \\-platform \" name\"\nand\n.BI \\-style \" name\"\n(see the Qt documentation).\n");
    for (const BatchOption &option : batchOptions()) {
        if (const OptionGroup *group = groupAt(option)) {
            text += QStringLiteral(".SS ") + QString::fromLatin1(group->heading) + QLatin1Char('\n');
            if (group->intro)
                text += troffText(QString::fromLatin1(group->intro)) + QLatin1Char('\n');
        }
        text += QStringLiteral(".TP\n");
        // .BI sets its arguments in bold and italics by turns and joins them without a space, so
        // the blank inside the quotes is what parts the name from its value.
        text += option.valueName ? QStringLiteral(".BI \\-\\-%1 \" %2\"\n")
                                       .arg(troffEscaped(QString::fromLatin1(option.name)),
                                            troffEscaped(QString::fromLatin1(option.valueName)))
                                 : QStringLiteral(".B \\-\\-%1\n").arg(troffEscaped(QString::fromLatin1(option.name)));
        text += troffText(fullText(option)) + QLatin1Char('\n');
    }
    return text;
}

QString helpPageOptions()
{
    QString text = QStringLiteral("<dl>\n<dt><code>mp3parvane FILE</code></dt><dd>")
                   + QString::fromLatin1(kFileArgumentHelp).toHtmlEscaped() + QStringLiteral("</dd>\n");
    for (const ProgramOption &option : programOptions()) {
        text += QStringLiteral("<dt><code>-%1</code>, <code>--%2</code></dt><dd>%3</dd>\n")
                    .arg(QLatin1String(option.shortName), QLatin1String(option.name),
                         QString::fromLatin1(option.help).toHtmlEscaped());
    }
    text += QStringLiteral("</dl>\n");
    // True while a group's list awaits its end tag: the next heading closes it, or the check after
    // the loop for the last group. The program's own list is already closed above.
    bool open = false;
    for (const BatchOption &option : batchOptions()) {
        if (const OptionGroup *group = groupAt(option)) {
            if (open)
                text += QStringLiteral("</dl>\n");
            text += QStringLiteral("<h3>") + QString::fromLatin1(group->heading).toHtmlEscaped()
                    + QStringLiteral("</h3>\n");
            if (group->intro)
                text += QStringLiteral("<p>") + htmlText(QString::fromLatin1(group->intro)) + QStringLiteral("</p>\n");
            text += QStringLiteral("<dl>\n");
            open = true;
        }
        // The option's name is the entry's id, so a link can lead to it. arg works on this first
        // literal alone, so a "%" in the texts added after it is left as it is.
        text += QStringLiteral("<dt id=\"%1\"><code>").arg(QLatin1String(option.name))
                + spelledOption(option).toHtmlEscaped() + QStringLiteral("</code></dt>\n<dd>")
                + htmlText(fullText(option)) + QStringLiteral("</dd>\n");
    }
    if (open)
        text += QStringLiteral("</dl>\n");
    return text;
}

// The program's own options are offered in both spellings, short and long, the others by their
// long name.
QString completionWords()
{
    QStringList words;
    for (const ProgramOption &option : programOptions())
        words << QStringLiteral("-") + QLatin1String(option.shortName) << QStringLiteral("--") + QLatin1String(option.name);
    for (const BatchOption &option : batchOptions())
        words << QStringLiteral("--") + QLatin1String(option.name);
    return words.join(QLatin1Char(' '));
}

std::optional<QString> fillTemplate(const QString &kind, QString text, const QString &version)
{
    const QString options = QStringLiteral("@OPTIONS@");
    // A missing mark is looked for beforehand, because replace would change nothing and give no
    // sign of it.
    if (!text.contains(options))
        return std::nullopt;
    if (kind == u"manual") {
        // The marks are taken with their line ends, since both texts made for the manual end in
        // one; leaving the template's would add an empty line.
        if (!text.contains(QStringLiteral("@SYNOPSIS@\n")) || !text.contains(options + QLatin1Char('\n')))
            return std::nullopt;
        text.replace(QStringLiteral("@SYNOPSIS@\n"), manualSynopsis());
        text.replace(options + QLatin1Char('\n'), manualOptions());
    } else if (kind == u"help-page") {
        text.replace(options, helpPageOptions());
    } else if (kind == u"completion") {
        text.replace(options, completionWords());
    } else {
        return std::nullopt;
    }
    // This mark is not required: a template without it comes back with its options filled and no
    // version.
    text.replace(QStringLiteral("@PROJECT_VERSION@"), version);
    return text;
}
