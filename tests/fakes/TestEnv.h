// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

// Points the user's configuration folder at a fresh temporary folder for the
// lifetime of this object, so a test never sees the real user's settings or
// another test's.
class ScopedConfigHome
{
public:
    ScopedConfigHome()
        : m_old(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
    }
    ~ScopedConfigHome() { qputenv("XDG_CONFIG_HOME", m_old); }

    QString path() const { return m_dir.path(); }

private:
    QByteArray m_old;
    QTemporaryDir m_dir;
};

// Makes files and folders immutable (readable, but no write gets through,
// not even as root) for the lifetime of this object, and makes them mutable
// again whatever way the test ends. An immutable file left behind could not
// be removed by the next run or by deleting the build folder, so keep such
// files in a temporary folder (ScopedConfigHome) declared before this guard.
class ScopedImmutable
{
public:
    explicit ScopedImmutable(const QStringList &paths)
        : m_paths(paths)
    {
        m_active = QProcess::execute(QStringLiteral("chattr"), QStringList{QStringLiteral("+i")} + m_paths) == 0;
        if (!m_active)
            release(); // some may have been changed before the failure
    }
    ~ScopedImmutable() { release(); }

    ScopedImmutable(const ScopedImmutable &) = delete;
    ScopedImmutable &operator=(const ScopedImmutable &) = delete;

    // False when this file system cannot make files immutable.
    bool isActive() const { return m_active; }

    void release()
    {
        QProcess::execute(QStringLiteral("chattr"), QStringList{QStringLiteral("-i")} + m_paths);
    }

private:
    QStringList m_paths;
    bool m_active = false;
};
