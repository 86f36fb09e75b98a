// SPDX-License-Identifier: GPL-3.0-or-later
#include "songlist/ListTextFile.h"

#include "base/AppError.h"
#include "base/Text.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ListTextFile::ListTextFile(const QString &path)
{
    // Opened by its bytes, so that a name that is not UTF-8 is the file
    // the user named; the file then writes through QFile's buffer. A link in
    // its place (symbolic or hard) is replaced by a file of its own rather
    // than written through, so what the link leads to keeps its bytes.
    const QByteArray name = nameBytes(path);
    struct stat there = {};
    if (::lstat(name.constData(), &there) == 0 && (S_ISLNK(there.st_mode) || (S_ISREG(there.st_mode) && there.st_nlink > 1))
        && ::unlink(name.constData()) != 0)
        throw AppError(systemErrorText(errno));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        throw AppError(systemErrorText(errno));
    if (!m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail();
    }
}

void ListTextFile::writeLine(QByteArrayView line)
{
    if (m_file.write(line.data(), line.size()) != line.size() || m_file.write("\r\n", 2) != 2)
        fail();
}

void ListTextFile::close()
{
    if (!m_file.flush())
        fail();
    // Some file systems report a full disk only when the file is closed.
    m_file.close();
    if (m_file.error() != QFileDevice::NoError)
        throw AppError(m_file.errorString());
}

void ListTextFile::fail()
{
    const QString text = m_file.errorString();
    m_file.close();
    throw AppError(text);
}
