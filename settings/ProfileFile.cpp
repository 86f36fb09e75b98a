// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/ProfileFile.h"

#include "base/AppError.h"
#include "base/OutputFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <optional>
#include <vector>

// How the files are read and written
// ----------------------------------
// The files are UTF-8 text. They are handled as bytes: a line is split at
// LF, and a CR just before the LF belongs to the line ending. Only the line
// that is changed and the lines that are added are produced here, always
// with CR LF; every other line, including its own line ending (CR LF or a
// bare LF) and any bytes that are not valid UTF-8, is written back exactly as
// it was read. A last line without a line ending keeps its bytes, but gets a
// CR LF when something is added after it.
//
// Parsing, as the classic profile functions do it:
// - Blanks are spaces and tabs (and a stray CR). Blanks at the start and end
//   of a line are ignored, and a UTF-8 byte order mark at the start of the
//   file is skipped.
// - "[name]" starts a section; blanks inside the brackets around the name
//   are ignored, and so is anything after the "]".
// - A line starting with ";" is a comment.
// - Any other line with an "=" is an entry: the key is the text before the
//   first "=" without the blanks around it; the value is the text after it
//   without blanks at either end. A value enclosed in a pair of matching
//   double or single quotes is returned without them, blanks inside the
//   quotes included. The value is cut after 2047 characters.
// - A line without "=" is not an entry, so it never matches a key.
// - Lines before the first section belong to no section.
// - Names match regardless of letter case. When a section appears more than
//   once, only the first is used, for reading and for writing; likewise for
//   a key that appears twice in that section.
//
// Writing:
// - A replaced entry becomes "key=value", the key spelled as in the file.
// - A missing key goes after the last non-blank line of its section, so
//   blank lines that set the section off from the next one stay after it.
// - A missing section goes at the end of the file: header, then the entry.
// - A value is stored up to its first line break; the rest could not be
//   read back as part of it.

namespace {

constexpr qsizetype kMaxValueLength = 2047;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r';
}

QByteArray trimmedBlanks(QByteArrayView bytes)
{
    qsizetype begin = 0;
    qsizetype end = bytes.size();
    while (begin < end && isBlank(bytes.at(begin)))
        ++begin;
    while (end > begin && isBlank(bytes.at(end - 1)))
        --end;
    return bytes.sliced(begin, end - begin).toByteArray();
}

// A name or value as text. A U+FEFF at its start is a character of it
// (QString::fromUtf8 would drop it as a byte order mark): only the file's
// first line can start with a byte order mark, and parseLine skips that.
QString textOf(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

// At most 2047 characters are handed back.
QString cutToMaxLength(QString text)
{
    if (text.size() > kMaxValueLength) {
        qsizetype cut = kMaxValueLength;
        // Never leave half of a surrogate pair behind.
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text.truncate(cut);
    }
    return text;
}

// The caller's default is returned like a stored value: without trailing
// blanks, so a default of " " reads as empty text.
QString finishedDefault(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && isBlank(text.at(end - 1)))
        --end;
    return cutToMaxLength(text.first(end));
}

struct Line
{
    enum Kind { Other, Section, Entry };

    QByteArray raw;     // the line's bytes, line ending included
    QByteArray content; // without the line ending
    Kind kind = Other;
    QString name;       // section name or key
    QByteArray keyText; // an entry's key as spelled in the file
    QString value;      // an entry's value, blanks at both ends removed
    bool blank = false;

    bool hasLineEnd() const { return raw.endsWith('\n'); }
};

Line parseLine(QByteArray raw, bool firstLine)
{
    Line line;
    line.raw = std::move(raw);
    line.content = line.raw;
    if (line.content.endsWith('\n'))
        line.content.chop(1);
    if (line.content.endsWith('\r'))
        line.content.chop(1);

    QByteArrayView text = line.content;
    if (firstLine && text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    const QByteArray trimmed = trimmedBlanks(text);
    line.blank = trimmed.isEmpty();
    if (line.blank || trimmed.startsWith(';'))
        return line;

    if (trimmed.startsWith('[')) {
        const qsizetype close = trimmed.indexOf(']');
        if (close > 0) {
            line.kind = Line::Section;
            line.name = textOf(trimmedBlanks(QByteArrayView(trimmed).sliced(1, close - 1)));
        }
        return line;
    }

    // "=" is a single byte that never occurs inside a multi-byte UTF-8
    // character, so the split can be made on the raw bytes.
    const qsizetype equals = trimmed.indexOf('=');
    if (equals < 0)
        return line;
    line.kind = Line::Entry;
    line.keyText = trimmedBlanks(QByteArrayView(trimmed).first(equals));
    line.name = textOf(line.keyText);
    line.value = textOf(trimmedBlanks(QByteArrayView(trimmed).sliced(equals + 1)));
    return line;
}

std::vector<Line> parseLines(const QByteArray &data)
{
    std::vector<Line> lines;
    qsizetype start = 0;
    while (start < data.size()) {
        const qsizetype lf = data.indexOf('\n', start);
        const qsizetype end = lf < 0 ? data.size() : lf + 1;
        lines.push_back(parseLine(data.sliced(start, end - start), lines.empty()));
        start = end;
    }
    return lines;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a section and a key sit among the lines.
struct Location
{
    std::optional<size_t> section;  // the header of the first matching section
    size_t sectionEnd = 0;          // one past the section's last line
    std::optional<size_t> entry;    // the first matching entry in it
};

Location locate(const std::vector<Line> &lines, const QString &section, const QString &key)
{
    Location where;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == Line::Section && sameName(lines[i].name, section)) {
            where.section = i;
            break;
        }
    }
    if (!where.section)
        return where;

    size_t i = *where.section + 1;
    for (; i < lines.size() && lines[i].kind != Line::Section; ++i) {
        if (!where.entry && lines[i].kind == Line::Entry && sameName(lines[i].name, key))
            where.entry = i;
    }
    where.sectionEnd = i;
    return where;
}

// Quotes are how a value keeps blanks at its ends.
QString unquoted(const QString &value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.sliced(1, value.size() - 2);
    }
    return value;
}

[[noreturn]] void failWrite(const QString &path)
{
    throw AppError(QStringLiteral("Unable to write to ") + path);
}

QByteArray entryLine(QByteArrayView key, const QString &value)
{
    return key.toByteArray() + '=' + value.toUtf8() + "\r\n";
}

} // namespace

QString readProfileString(const QString &section, const QString &key, const QString &defaultValue,
                          const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return finishedDefault(defaultValue);

    const std::vector<Line> lines = parseLines(file.readAll());
    const Location where = locate(lines, section, key);
    if (!where.entry)
        return finishedDefault(defaultValue);
    return cutToMaxLength(unquoted(lines[*where.entry].value));
}

void writeProfileString(const QString &section, const QString &key, const QString &value,
                        const QString &path)
{
    // A line break in the value would split the entry and could turn its
    // tail into a section header or another key; only the first line is
    // stored.
    QString storedValue = value;
    for (const QChar lineBreak : {QChar(u'\r'), QChar(u'\n')}) {
        const qsizetype at = storedValue.indexOf(lineBreak);
        if (at >= 0)
            storedValue.truncate(at);
    }

    QByteArray data;
    if (QFileInfo::exists(path)) {
        // A file that is there but cannot be read must not be replaced by a
        // file holding only the new entry.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            failWrite(path);
        data = file.readAll();
        if (file.error() != QFileDevice::NoError)
            failWrite(path);
    }

    std::vector<Line> lines = parseLines(data);
    const Location where = locate(lines, section, key);

    QByteArray out;
    out.reserve(data.size() + key.size() + storedValue.size() + section.size() + 8);
    if (where.entry) {
        // Replace the value in place, keeping the key as the file spells it.
        for (size_t i = 0; i < lines.size(); ++i)
            out += i == *where.entry ? entryLine(lines[i].keyText, storedValue) : lines[i].raw;
    } else if (where.section) {
        // Append the key after the section's last non-blank line, so blank
        // lines that separate it from the next section stay where they are.
        size_t last = *where.section;
        for (size_t i = *where.section + 1; i < where.sectionEnd; ++i) {
            if (!lines[i].blank)
                last = i;
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            out += lines[i].raw;
            if (i == last) {
                if (!lines[i].hasLineEnd())
                    out += "\r\n";
                out += entryLine(key.toUtf8(), storedValue);
            }
        }
    } else {
        out = data;
        if (!out.isEmpty() && !out.endsWith('\n'))
            out += "\r\n";
        out += '[' + section.toUtf8() + "]\r\n";
        out += entryLine(key.toUtf8(), storedValue);
    }

    // Written as every file of the program is: a new file that takes the
    // name when complete, so a crash leaves the old file or the new one, and
    // a link in its place is replaced rather than written through.
    OutputFile file(path);
    if (file.open() != 0 || file.write(out) != 0 || file.commit() != 0)
        failWrite(path);
}
