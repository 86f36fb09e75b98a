#pragma once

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
