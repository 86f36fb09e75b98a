// SPDX-License-Identifier: GPL-3.0-or-later
// The profile files are read from disk as the user, or another program,
// left them. Each input is a file's bytes followed by a few writes, the
// fields divided by NUL bytes:
//
//     FILE \0 SECTION \0 KEY \0 VALUE \0 SECTION \0 KEY \0 VALUE ...
//
// After each write, every key written so far reads back its last value, as
// the documented rules keep it (its first line, blanks at its ends and a
// pair of enclosing quotes taken off, at most 2047 characters), whatever
// the file held before. Sections and keys that cannot be spelled in the
// file (a line break, "]" in a section, "=" in a key, blanks at their ends,
// a key that would read as a section or a comment) are left out.

#include "fuzz/Check.h"
#include "settings/ProfileFile.h"

#include <QByteArrayList>
#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r';
}

bool hasBlankEnds(const QString &text)
{
    return !text.isEmpty() && (isBlank(text.front()) || isBlank(text.back()));
}

bool holdsLineBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

bool writable(const QString &section, const QString &key)
{
    return !holdsLineBreak(section) && !holdsLineBreak(key) && !hasBlankEnds(section) && !hasBlankEnds(key)
        && !section.contains(u']') && !key.contains(u'=') && !key.startsWith(u'[') && !key.startsWith(u';');
}

// The value as it reads back, by the rules the file format documents.
QString storedValue(QString value)
{
    for (const QChar lineBreak : {QChar(u'\r'), QChar(u'\n')}) {
        if (const qsizetype at = value.indexOf(lineBreak); at >= 0)
            value.truncate(at);
    }
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && isBlank(value[begin]))
        ++begin;
    while (end > begin && isBlank(value[end - 1]))
        --end;
    value = value.sliced(begin, end - begin);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    if (value.size() > 2047)
        value.truncate(value[2046].isHighSurrogate() ? 2046 : 2047);
    return value;
}

struct Written
{
    QString section;
    QString key;
    QString value;
};

// The file the inputs are written to. The fuzzer learns from the values its
// target compares, the file's path among them, so the runs that must repeat
// (scripts/fuzz fixed) name a folder of their own, the same on every run:
// PARVANE_FUZZ_FOLDER. Otherwise a new folder of a random name, in memory
// where there is such a folder: each write is made safe on disk, which on a
// disk takes milliseconds.
QString profilePath()
{
    if (const QString given = qEnvironmentVariable("PARVANE_FUZZ_FOLDER"); !given.isEmpty()) {
        FUZZ_CHECK(QDir().mkpath(given));
        return QDir(given).filePath(QStringLiteral("fuzz.ini"));
    }
    static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/parvane-fuzz-XXXXXX")
                                                                          : QDir::tempPath() + QStringLiteral("/parvane-fuzz-XXXXXX"));
    FUZZ_CHECK(folder.isValid());
    return folder.filePath(QStringLiteral("fuzz.ini"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = profilePath();

    const QByteArrayList fields = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size))
                                      .split('\0');
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(fields[0]) == fields[0].size());
    file.close();

    std::vector<Written> written;
    for (qsizetype i = 1; i + 2 < fields.size() && i < 1 + 3 * 4; i += 3) {
        const QString section = QString::fromUtf8(fields[i]);
        const QString key = QString::fromUtf8(fields[i + 1]);
        const QString value = QString::fromUtf8(fields[i + 2]);
        if (!writable(section, key))
            continue;
        writeProfileString(section, key, value, path);
        // A name that matches an earlier one regardless of letter case is
        // the same entry.
        std::erase_if(written, [&](const Written &w) {
            return w.section.compare(section, Qt::CaseInsensitive) == 0 && w.key.compare(key, Qt::CaseInsensitive) == 0;
        });
        written.push_back({section, key, storedValue(value)});
        for (const Written &w : written) {
            const QString read = readProfileString(w.section, w.key, QStringLiteral("<missing>"), path);
            if (read != w.value) {
                std::fprintf(stderr, "[%s] %s: wrote \"%s\", read \"%s\"\n", qPrintable(w.section), qPrintable(w.key),
                             qPrintable(w.value), qPrintable(read));
                FUZZ_CHECK(read == w.value);
            }
        }
    }
    return 0;
}
