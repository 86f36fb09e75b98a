// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <optional>
#include <sys/prctl.h>
#include <unistd.h>

// A CUPS scheduler of a test's own: every folder it uses is under one
// temporary folder, it listens on a Unix socket there only, and CUPS_SERVER
// points this process (and the tools it runs) at that socket, never at the
// machine's printing system. Its queue writes each job's document, as sent,
// to a file. The scheduler is stopped when this object goes, and also when
// the test process dies, since it is told to end with its parent.
class PrivateCups
{
public:
    static constexpr const char *kQueue = "ParvaneTest";
    // A printer that takes PDF and hands it on as PDF (cups-filters).
    static constexpr const char *kPdfDriver = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

    PrivateCups()
    {
        qputenv("CUPS_SERVER", socketPath().toLocal8Bit());
        // Nothing of the user's own printer choices may leak in.
        qputenv("HOME", m_root.path().toLocal8Bit());
        qunsetenv("PRINTER");
        qunsetenv("LPDEST");
    }
    ~PrivateCups() { stop(); }

    // Why the scheduler cannot run here, or empty when it can.
    static QString whyNot()
    {
        if (geteuid() != 0)
            return QStringLiteral("a private CUPS scheduler needs root (cupsd runs its jobs as the lp user)");
        for (const char *tool : {"cupsd", "lpadmin", "lpstat", "pdftotext", "pdfinfo"}) {
            if (QStandardPaths::findExecutable(QLatin1String(tool), {QStringLiteral("/usr/sbin"),
                                                                       QStringLiteral("/usr/bin")})
                    .isEmpty())
                return QStringLiteral("%1 is not installed (packages cups, poppler-utils)").arg(tool);
        }
        if (!QFile::exists(QLatin1String(kPdfDriver)))
            return QStringLiteral("%1 is missing (package cups-filters)").arg(QLatin1String(kPdfDriver));
        return {};
    }

    QString socketPath() const { return m_root.filePath(QStringLiteral("cups.sock")); }
    QString outputPath() const { return m_root.filePath(QStringLiteral("out/printed.pdf")); }
    QString logPath() const { return m_root.filePath(QStringLiteral("log/error_log")); }

    // Starts the scheduler and waits until it answers; adds the queue, not
    // yet the default. False (with the reason in error) when it does not.
    bool start(QString &error)
    {
        const QDir root(m_root.path());
        for (const char *folder : {"conf", "spool", "spool/tmp", "cache", "state", "log", "out"})
            root.mkpath(QLatin1String(folder));
        // The scheduler hands jobs to the lp user, which must reach them.
        for (const char *folder : {"", "spool", "spool/tmp", "out"})
            QFile::setPermissions(root.filePath(QLatin1String(folder)), QFile::Permissions(0x7777));

        const QString files = QStringLiteral(
                                  "ServerRoot %1/conf\nRequestRoot %1/spool\nTempDir %1/spool/tmp\nCacheDir %1/cache\n"
                                  "StateDir %1/state\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                                  "AccessLog %1/log/access_log\nErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
                                  "Printcap %1/state/printcap\nFileDevice Yes\nUser lp\nGroup lp\n")
                                  .arg(m_root.path());
        const QString conf = QStringLiteral("Listen %1\nLogLevel info\nBrowsing No\nWebInterface No\n"
                                            "DefaultAuthType None\n<Location />\nOrder allow,deny\nAllow all\n"
                                            "</Location>\n<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n"
                                            "</Policy>\n")
                                 .arg(socketPath());
        if (!write(root.filePath(QStringLiteral("conf/cups-files.conf")), files)
            || !write(root.filePath(QStringLiteral("conf/cupsd.conf")), conf)) {
            error = QStringLiteral("cannot write the scheduler's configuration");
            return false;
        }

        m_scheduler.setProgram(QStringLiteral("cupsd"));
        m_scheduler.setArguments({QStringLiteral("-f"), QStringLiteral("-c"), root.filePath(QStringLiteral("conf/cupsd.conf")),
                                  QStringLiteral("-s"), root.filePath(QStringLiteral("conf/cups-files.conf"))});
        m_scheduler.setProcessChannelMode(QProcess::ForwardedChannels);
        m_scheduler.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_scheduler.start();
        if (!m_scheduler.waitForStarted(60000)) {
            error = QStringLiteral("cupsd did not start: ") + m_scheduler.errorString();
            return false;
        }
        // Ready when it answers on its socket.
        const QDeadlineTimer deadline(120000);
        while (output({QStringLiteral("lpstat"), QStringLiteral("-r")}) != "scheduler is running") {
            if (m_scheduler.state() != QProcess::Running || deadline.hasExpired()) {
                error = QStringLiteral("cupsd did not answer on %1; its log:\n%2").arg(socketPath(), log());
                return false;
            }
            QThread::msleep(100);
        }
        if (!run({QStringLiteral("lpadmin"), QStringLiteral("-p"), QLatin1String(kQueue), QStringLiteral("-v"),
                  QStringLiteral("file://") + outputPath(), QStringLiteral("-P"), QLatin1String(kPdfDriver),
                  QStringLiteral("-E")})) {
            error = QStringLiteral("lpadmin could not add the queue; the log:\n") + log();
            return false;
        }
        return true;
    }

    bool makeQueueDefault()
    {
        return run({QStringLiteral("lpadmin"), QStringLiteral("-d"), QLatin1String(kQueue)});
    }

    // Waits until every job has been written out, and returns the document
    // of the last one (empty when none came).
    QString waitForDocument()
    {
        const QDeadlineTimer deadline(180000);
        while (!deadline.hasExpired()) {
            if (output({QStringLiteral("lpstat"), QStringLiteral("-o")}) == "" && QFile(outputPath()).size() > 0)
                return outputPath();
            QThread::msleep(200);
        }
        return {};
    }

    // Removes the last document, so the next one is known to be new.
    void clearDocument() { QFile::remove(outputPath()); }

    QString log() const
    {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll().right(4000)) : QString();
    }

    void stop()
    {
        if (m_scheduler.state() == QProcess::NotRunning)
            return;
        m_scheduler.terminate();
        if (!m_scheduler.waitForFinished(60000)) {
            m_scheduler.kill();
            m_scheduler.waitForFinished(60000);
        }
    }

    // Runs a CUPS tool against this scheduler; true when it succeeded.
    static bool run(const QStringList &command) { return output(command).has_value(); }

    // What the tool wrote, trimmed; nothing when it failed.
    static std::optional<QByteArray> output(const QStringList &command)
    {
        QProcess tool;
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tool.start(command.first(), command.mid(1));
        if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
            return std::nullopt;
        return tool.readAllStandardOutput().trimmed();
    }

private:
    static bool write(const QString &path, const QString &text)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
    }

    QTemporaryDir m_root;
    QProcess m_scheduler;
};
