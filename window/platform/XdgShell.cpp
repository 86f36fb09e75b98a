// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/platform/XdgShell.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

XdgShell::XdgShell(int waitMs, QString program)
    : m_waitMs(waitMs), m_program(std::move(program))
{
}

bool XdgShell::openFile(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    // As a file: URL, a name that starts with "-" cannot pass for an option.
    return run(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded));
}

bool XdgShell::openUrl(const QString &url)
{
    const QUrl parsed(url); // tolerant: blanks in a mail subject are encoded
    if (!parsed.isValid() || parsed.scheme().isEmpty())
        return false;
    return run(parsed.toString(QUrl::FullyEncoded));
}

bool XdgShell::run(const QString &argument)
{
    // Started without a shell: the argument is one argv entry, never a command.
    auto *process = new QProcess;
    process->setProgram(m_program);
    process->setArguments({argument});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted(m_waitMs)) {
        delete process;
        return false;
    }
    if (process->waitForFinished(m_waitMs)) {
        const bool ok = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        delete process;
        return ok;
    }
    // Still running: it is showing the document. It must outlive this call
    // and even the program (deleting a QProcess kills its child), so it is
    // kept in a list that is never torn down, and dropped when it ends.
    static auto *const stillShowing = new QList<QProcess *>;
    stillShowing->append(process);
    QObject::connect(process, &QProcess::finished, process, [process] {
        stillShowing->removeOne(process);
        process->deleteLater();
    });
    return true;
}
