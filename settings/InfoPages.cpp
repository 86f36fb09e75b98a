#include "settings/InfoPages.h"

#include <QDir>

namespace InfoPages {

QString path(const QString &programDir, const QString &page)
{
    return QDir(programDir).filePath(page);
}

} // namespace InfoPages
