// SPDX-License-Identifier: GPL-3.0-or-later
#include "songlist/SongList.h"

#include "base/AppError.h"
#include "base/Text.h"

#include <QCollatorSortKey>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

namespace SongList {

namespace {

EntryReader g_readEntry = &::readdir;

// Which names an extension lets through. The search pattern is "*." and the
// extension, read as the system's wildcard search reads it: "*" any run of
// characters, "?" any one character, every other character itself, letter
// case ignored. An empty extension lets through the names without one.
class ExtensionFilter
{
public:
    explicit ExtensionFilter(const std::optional<QString> &extension)
        : m_all(!extension), m_none(extension && extension->isEmpty())
    {
        if (m_all || m_none)
            return;
        m_pattern = "*.";
        // fnmatch would read "[" as the start of a set of characters; "[[]"
        // is a set holding "[" alone. A backslash is itself (FNM_NOESCAPE).
        for (const char c : nameBytes(*extension))
            m_pattern += c == '[' ? QByteArrayView("[[]") : QByteArrayView(&c, 1);
    }

    bool admits(const char *name) const
    {
        if (m_all)
            return true;
        if (m_none)
            return !std::strchr(name, '.') || name[std::strlen(name) - 1] == '.';
        return fnmatch(m_pattern.constData(), name, FNM_CASEFOLD | FNM_NOESCAPE) == 0;
    }

private:
    bool m_all;
    bool m_none;
    QByteArray m_pattern;
};

bool isFolder(int dirFd, const dirent &entry)
{
    if (entry.d_type == DT_DIR)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    // A link counts as what it points to; a broken one is not a folder.
    struct stat target = {};
    return fstatat(dirFd, entry.d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
}

struct DirCloser
{
    void operator()(DIR *dir) const { closedir(dir); }
};

} // namespace

QList<QByteArray> searchFolder(const QString &folder, const std::optional<QString> &extension)
{
    std::unique_ptr<DIR, DirCloser> dir(opendir(nameBytes(folder).constData()));
    if (!dir) {
        const int error = errno;
        throw AppError(QStringLiteral("Cannot read the folder %1: %2").arg(folder, systemErrorText(error)));
    }
    const int dirFd = dirfd(dir.get());
    const ExtensionFilter filter(extension);
    QList<QByteArray> names;
    for (;;) {
        // readdir tells the end of the folder from a failed read only by
        // errno, which the checks below may change.
        errno = 0;
        const dirent *entry = g_readEntry(dir.get());
        if (!entry) {
            // A read that fails part-way is no shorter list.
            if (const int error = errno)
                throw AppError(QStringLiteral("Cannot read the folder %1: %2").arg(folder, systemErrorText(error)));
            break;
        }
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == ".." || isFolder(dirFd, *entry) || !filter.admits(entry->d_name))
            continue;
        names.append(name.toByteArray());
    }
    return names;
}

EntryReader setEntryReader(EntryReader reader)
{
    return std::exchange(g_readEntry, reader ? reader : &::readdir);
}

QCollator listCollator(const QLocale &locale)
{
    // Under C or POSIX, QCollator would compare code points; English uses
    // the language-neutral root order unchanged.
    QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                       : locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    return collator;
}

void sortNames(QList<QByteArray> &names, const QCollator &collator)
{
    struct Entry
    {
        QCollatorSortKey key;
        qsizetype index;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(names.size()));
    QString text;
    for (qsizetype i = 0; i < names.size(); ++i) {
        text = QString::fromUtf8(names[i]);
        text.remove(QLatin1Char('-'));
        text.remove(QLatin1Char('\''));
        entries.push_back({collator.sortKey(text), i});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return a.key.compare(b.key) < 0; });

    // Names equal without their hyphens and apostrophes (co-op, coop, Coop)
    // are rare and few: order each such run by the whole name.
    const auto wholeNameLess = [&](const Entry &a, const Entry &b) {
        const QByteArray &x = names[a.index];
        const QByteArray &y = names[b.index];
        const int order = collator.compare(QString::fromUtf8(x), QString::fromUtf8(y));
        return order != 0 ? order < 0 : x < y;
    };
    for (auto run = entries.begin(); run != entries.end();) {
        auto end = std::next(run);
        while (end != entries.end() && run->key.compare(end->key) == 0)
            ++end;
        if (std::distance(run, end) > 1)
            std::sort(run, end, wholeNameLess);
        run = end;
    }

    QList<QByteArray> sorted;
    sorted.reserve(names.size());
    for (const Entry &entry : entries)
        sorted.append(std::move(names[entry.index]));
    names = std::move(sorted);
}

QList<QByteArray> groupLines(const QList<QByteArray> &names, const std::optional<QString> &separator)
{
    QList<QByteArray> lines;
    if (!separator) {
        lines = names;
        return lines;
    }
    const QByteArray sep = separator->toUtf8();
    lines.reserve(names.size() + names.size() / 4);
    QByteArray previousArtist;
    for (const QByteArray &name : names) {
        const qsizetype at = sep.isEmpty() ? -1 : name.indexOf(sep);
        // Blanks and control characters around artists and titles are not
        // part of them.
        const QByteArray artist = at < 0 ? QByteArray() : trimBlanks(QByteArrayView(name).first(at));
        const QByteArray title = trimBlanks(at < 0 ? QByteArrayView(name) : QByteArrayView(name).sliced(at + sep.size()));
        if (artist != previousArtist) {
            if (!previousArtist.isEmpty())
                lines.append(QByteArray(" "));
            lines.append(artist);
            lines.append(QByteArray(kRule));
        }
        lines.append("  " + title);
        previousArtist = artist;
    }
    return lines;
}

QString textFilePath(const QString &folder)
{
    return joinPath(folder, QStringLiteral("Tempfile.txt"));
}

Listing listFolder(const QString &folder, const Options &options)
{
    Listing listing;
    listing.names = searchFolder(folder, options.extension);
    sortNames(listing.names);
    listing.lines = groupLines(listing.names, options.separator);
    return listing;
}

QList<QByteArray> folderLines(const QString &folder, const Options &options)
{
    return listFolder(folder, options).lines;
}

} // namespace SongList
