// SPDX-License-Identifier: GPL-3.0-or-later
// The song list orders and groups whatever names a folder holds. Each input
// is a separator and names, divided by NUL bytes (which no name holds):
//
//     FLAGS SEPARATOR \0 NAME \0 NAME ...
//
// with the first byte's low bit saying whether the separator is used. The
// sort must give back the same names, in the order of the list's collator
// with hyphens and apostrophes left out; the grouping must give the lines
// a plain reference makes from the documented rules.

#include "fuzz/Check.h"
#include "songlist/SongList.h"

#include <QByteArrayList>
#include <QCollatorSortKey>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

QByteArray trimmed(QByteArray text)
{
    while (!text.isEmpty() && uchar(text.front()) <= ' ')
        text.remove(0, 1);
    while (!text.isEmpty() && uchar(text.back()) <= ' ')
        text.chop(1);
    return text;
}

// One line per name, or: a heading (a blank line of one space between
// groups, the artist, the rule) each time the artist changes, and each title
// under it indented by two spaces. The artist is the name before the first
// separator, the title what follows the whole separator, both without
// blanks and control characters at their ends; a name without the separator
// has an empty artist and is its own title.
QByteArrayList reference(const QByteArrayList &names, const std::optional<QByteArray> &separator)
{
    if (!separator)
        return names;
    QByteArrayList lines;
    QByteArray previous;
    for (const QByteArray &name : names) {
        const qsizetype at = separator->isEmpty() ? -1 : name.indexOf(*separator);
        const QByteArray artist = at < 0 ? QByteArray() : trimmed(name.left(at));
        const QByteArray title = trimmed(at < 0 ? name : name.mid(at + separator->size()));
        if (artist != previous) {
            if (!previous.isEmpty())
                lines << " ";
            lines << artist << SongList::kRule;
        }
        lines << "  " + title;
        previous = artist;
    }
    return lines;
}

QString sortText(const QByteArray &name)
{
    QString text = QString::fromUtf8(name);
    text.remove(u'-');
    text.remove(u'\'');
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool useSeparator = data[0] & 1;
    QByteArrayList fields = QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(size) - 1).split('\0');
    const QString separator = QString::fromUtf8(fields.takeFirst());
    // A folder holds no entry with an empty name.
    fields.removeAll(QByteArray());
    const QByteArrayList names = fields;

    static const QCollator collator = SongList::listCollator(QLocale::c());
    QByteArrayList sorted = names;
    SongList::sortNames(sorted, collator);
    QByteArrayList before = names;
    QByteArrayList after = sorted;
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    FUZZ_CHECK(before == after);
    // By the sort keys of the names without their hyphens and apostrophes;
    // names equal by those, by the collator's order of the whole names, then
    // by their bytes.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(sorted.size()));
    for (const QByteArray &name : sorted)
        keys.push_back(collator.sortKey(sortText(name)));
    for (qsizetype i = 1; i < sorted.size(); ++i) {
        const QByteArray &a = sorted[i - 1];
        const QByteArray &b = sorted[i];
        const int byKey = keys[size_t(i - 1)].compare(keys[size_t(i)]);
        const int whole = byKey == 0 ? collator.compare(QString::fromUtf8(a), QString::fromUtf8(b)) : 0;
        if (byKey > 0 || (byKey == 0 && (whole > 0 || (whole == 0 && a > b)))) {
            std::fprintf(stderr, "out of order: %s before %s (keys %d, whole names %d)\n", a.toHex(' ').constData(),
                         b.toHex(' ').constData(), byKey, whole);
            FUZZ_CHECK(false);
        }
    }

    const std::optional<QString> chosen = useSeparator ? std::optional(separator) : std::nullopt;
    const std::optional<QByteArray> separatorBytes = useSeparator ? std::optional(separator.toUtf8()) : std::nullopt;
    FUZZ_CHECK(SongList::groupLines(sorted, chosen) == reference(sorted, separatorBytes));
    return 0;
}
