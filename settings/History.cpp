// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/History.h"

#include "settings/IntConvert.h"
#include "settings/ProfileFile.h"

#include <QFileInfo>

namespace {

const QString kStatSection = QStringLiteral("Stat");
const QString kNumberKey = QStringLiteral("Number");
const QString kHistorySection = QStringLiteral("History");
const QString kLastDirKey = QStringLiteral("Last Dir");

} // namespace

qint32 ReadSplitCount(const QString &historyPath)
{
    qint32 count = 0;
    if (!tryStrToInt(readProfileString(kStatSection, kNumberKey, QStringLiteral(" "), historyPath), count))
        return 0;
    return count;
}

void AddToSplitCount(qint32 n, const QString &historyPath)
{
    // Unsigned arithmetic wraps by definition; the result is the 32-bit
    // two's-complement sum, so 2147483647 + 1 gives -2147483648.
    const quint32 sum = quint32(ReadSplitCount(historyPath)) + quint32(n);
    writeProfileString(kStatSection, kNumberKey, QString::number(qint32(sum)), historyPath);
}

QString readLastDir(const QString &historyPath)
{
    return readProfileString(kHistorySection, kLastDirKey, QString(), historyPath);
}

void writeLastDir(const QString &folder, const QString &historyPath)
{
    writeProfileString(kHistorySection, kLastDirKey, folder, historyPath);
}

void createHistoryFileIfMissing(const QString &historyPath)
{
    // A folder standing where the file should be is not a history file: the
    // write then fails and says so, as every later write would.
    const QFileInfo info(historyPath);
    if (info.exists() && !info.isDir())
        return;
    writeProfileString(kStatSection, kNumberKey, QStringLiteral("0"), historyPath);
}
