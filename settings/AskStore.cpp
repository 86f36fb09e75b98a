// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/AskStore.h"

#include "base/AppError.h"
#include "settings/Paths.h"
#include "settings/ProfileFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QVariant>

#include <memory>
#include <optional>

// The store is the file QSettings(UserScope, "Halvorin", "Parvane") uses on
// Linux, $XDG_CONFIG_HOME/Halvorin/Parvane.conf, holding "Ask" in its
// [General] section. It is opened by its path rather than by organization
// and application because QSettings works the folder out only once per
// process and would not notice a later change of XDG_CONFIG_HOME.
//
// Every access reads through its own QSettings; writes go around it (see
// writeAsk). QSettings shares what it has read of a file among its objects
// in a process, and reads the file again only when its size or modification
// time has changed. One consequence: a
// file that QSettings cannot parse is reported as such only the first time
// this process reads it (at start-up, where "ask" is then taken and nothing
// is written); a later write at close finds the file already read and writes
// the value into it, every other line left as it is.
//
// Value mapping: the value stands for a 32-bit number value. Decimal text
// with an optional sign from -2147483648 to 4294967295 (the signed and the
// unsigned reading of 32 bits) is a number; any non-zero number means "ask".
// Everything else is not a number: text whose UTF-8 form is longer than four
// bytes (the size of the number) cannot be fetched at all, shorter text has
// the wrong type. A list or a value in one of QSettings' own "@" forms counts
// as more than four bytes.

namespace {

const QString kAsk = QStringLiteral("Ask");

QString storePath()
{
    return userConfigDir() + QStringLiteral("/Halvorin/Parvane.conf");
}

// Opens the store, creating its folder when it is missing, the way a
// registry key is opened or created. Null when the file cannot be read or
// parsed, or when there is neither a file nor a folder that can hold one.
std::unique_ptr<QSettings> openStore()
{
    const QString path = storePath();
    auto store = std::make_unique<QSettings>(path, QSettings::IniFormat);
    if (store->status() != QSettings::NoError)
        return nullptr;
    if (!QFileInfo::exists(path) && !QDir().mkpath(QFileInfo(path).absolutePath()))
        return nullptr;
    return store;
}

std::optional<quint32> decimalNumber(const QString &text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    if (i >= text.size())
        return std::nullopt;
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (u - u'0');
        if (magnitude > 0xFFFFFFFFll)
            return std::nullopt;
    }
    const qint64 value = negative ? -magnitude : magnitude;
    if (value < -0x80000000ll)
        return std::nullopt;
    return quint32(value); // the 32-bit pattern
}

std::optional<quint32> storedNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return decimalNumber(value.toString());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        // A number stored in QSettings' "@Variant" form.
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        if (ok && n >= -0x80000000ll && n <= 0xFFFFFFFFll)
            return quint32(n);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

qsizetype storedByteSize(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().toUtf8().size();
    case QMetaType::QByteArray:
        return value.toByteArray().size();
    default:
        return 5;
    }
}

// The value is written as the profile files are: the file is read, the
// entry replaced in place or added, and the new file is put in place of the
// old one at once, so a crash leaves one or the other. No lock is taken:
// QSettings' own write takes "<file>.lock" and waits for it without a limit
// (30 s for a lock it cannot tell the owner of), and nothing may keep the
// window waiting at close. Two programs that write at the same moment leave
// the value of the one that wrote last, each file whole.
//
// QSettings, which reads the store, keeps what it read of a file for the
// whole process and reads it again only when the file's size or its
// modification time (to the millisecond) has changed. File times move in
// clock ticks of several milliseconds, and "Ask=0" and "Ask=1" are the same
// size: a value written within the tick of the last read would stay unseen
// by the next read in this process. So each write moves the time on.
void writeAsk(const QString &path, bool ask)
{
    const QFileInfo before(path);
    const qint64 oldTime = before.exists() ? before.lastModified().toMSecsSinceEpoch() : -1;
    try {
        writeProfileString(QStringLiteral("General"), kAsk, ask ? QStringLiteral("1") : QStringLiteral("0"), path);
    } catch (const AppError &) {
        throw AppError(QStringLiteral("Failed to set data for 'Ask'"));
    }
    if (oldTime < 0 || QFileInfo(path).lastModified().toMSecsSinceEpoch() > oldTime)
        return;
    QFile file(path);
    if (file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        file.setFileTime(QDateTime::fromMSecsSinceEpoch(oldTime + 1), QFileDevice::FileModificationTime);
}

} // namespace

namespace AskStore {

bool readAtStartup()
{
    const std::unique_ptr<QSettings> store = openStore();
    if (!store)
        return true;

    const QVariant value = store->value(kAsk);
    if (!value.isValid()) {
        writeAsk(store->fileName(), true);
        return true;
    }
    if (const std::optional<quint32> number = storedNumber(value))
        return *number != 0;
    if (storedByteSize(value) > 4)
        throw AppError(QStringLiteral("Failed to get data for 'Ask'"));
    throw AppError(QStringLiteral("Invalid data type for 'Ask'"));
}

void writeAtClose(bool ask)
{
    if (const std::unique_ptr<QSettings> store = openStore())
        writeAsk(store->fileName(), ask);
}

} // namespace AskStore
