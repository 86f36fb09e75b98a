/*
 * Passes lines to a buffered QFile and turns failures into AppError; call close() last, since
 * errors in flushing or closing surface only there.
 */
#include "listing/ListTextFile.h"

#include "base/AppError.h"

ListTextFile::ListTextFile(const QString &path)
    : m_file(path)
{
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail();
}

void ListTextFile::writeLine(QByteArrayView line)
{
    if (m_file.write(line.data(), line.size()) != line.size() || m_file.write("\r\n", 2) != 2)
        fail();
}

void ListTextFile::close()
{
    // QFile's own close() ignores flush errors, so buffered lines could be lost silently without
    // this.
    if (!m_file.flush())
        fail();
    // Some file systems report a full disk only when the file is closed.
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        throw AppError(m_file.errorString());
}

void ListTextFile::fail()
{
    // Copied first, because closing the file resets its error text.
    const QString text = m_file.errorString();
    m_file.close();
    throw AppError(text);
}
