// SPDX-License-Identifier: GPL-3.0-or-later
// The platform layer: the error guard and the shell's "open".

#include "base/AppError.h"
#include "window/platform/ErrorGuard.h"
#include "window/platform/QtDialogs.h"
#include "window/platform/XdgShell.h"
#include "tests/fakes/FakeDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <stdexcept>

class TestPlatform : public QObject
{
    Q_OBJECT

    // A stand-in for xdg-open: records its arguments, then behaves as told.
    // Written to `path` when one is given.
    QString fakeOpener(const QString &behaviour, QString path = QString())
    {
        if (path.isEmpty())
            path = m_dir.filePath(QStringLiteral("opener-") + behaviour);
        QFile script(path);
        if (!script.open(QIODevice::WriteOnly))
            qFatal("cannot write the opener");
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + m_dir.filePath(QStringLiteral("args")).toUtf8()
                     + "\"\n" + behaviour.toUtf8() + "\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }

    QString recordedArgs()
    {
        QFile file(m_dir.filePath(QStringLiteral("args")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    }

    // Runs answer on the next modal window as soon as it shows (a box or a
    // file dialog run by the code under test). A modal that is still open
    // a while after its answer (the answer failed, or the modal did not take
    // it) is closed here and counted in m_leftOpen: a test that goes wrong
    // fails, it never waits for ever.
    template <typename Answer>
    void whenModalShows(Answer answer)
    {
        auto *poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [this, poll, answer] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            answer(modal);
            // The modal is destroyed when its run ends, and the timer with it.
            QTimer::singleShot(kModalLimitMs, modal, [this, modal] {
                if (!modal->isVisible())
                    return;
                ++m_leftOpen;
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                else
                    modal->close();
            });
        });
        poll->start(10);
    }

    static constexpr int kModalLimitMs = 10000;
    int m_leftOpen = 0;
    QTemporaryDir m_dir;

private slots:
    void init() { m_leftOpen = 0; }
    void cleanup() { QCOMPARE(m_leftOpen, 0); }

    void guardReportsWithAFullStop_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("our error") << 0 << "Unable to write to /x/zo3rez.ini" << "Unable to write to /x/zo3rez.ini.";
        QTest::newRow("already ends in a stop") << 0 << "'abc' is not a valid integer value."
                                                << "'abc' is not a valid integer value.";
        QTest::newRow("standard exception") << 1 << "vector::at" << "vector::at.";
        QTest::newRow("anything else") << 2 << "" << "An unexpected error occurred.";
    }

    void guardReportsWithAFullStop()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        FakeDialogs dialogs;
        bool after = false;
        runGuarded(dialogs, [&] {
            if (kind == 0)
                throw AppError(text);
            if (kind == 1)
                throw std::out_of_range(text.toStdString());
            throw 42;
            after = true;
        });
        QVERIFY(!after);
        QCOMPARE(dialogs.boxes, (QList<MessageBox>{{MessageBox::Icon::Error, QStringLiteral("MP3 Parvane"), shown}}));
    }

    void guardIsSilentWhenNothingFails()
    {
        FakeDialogs dialogs;
        bool ran = false;
        runGuarded(dialogs, [&] { ran = true; });
        QVERIFY(ran);
        QVERIFY(dialogs.boxes.isEmpty());
    }

    void typedBoxes()
    {
        FakeDialogs dialogs;
        dialogs.plain(QStringLiteral("a"));
        dialogs.error(QStringLiteral("b"));
        dialogs.information(QStringLiteral("c"));
        dialogs.confirm(QStringLiteral("d"));
        QCOMPARE(dialogs.boxes, (QList<MessageBox>{
                                    {MessageBox::Icon::None, QStringLiteral("MP3 Parvane"), QStringLiteral("a")},
                                    {MessageBox::Icon::Error, QStringLiteral("Error"), QStringLiteral("b")},
                                    {MessageBox::Icon::Information, QStringLiteral("Information"), QStringLiteral("c")},
                                    {MessageBox::Icon::Confirm, QStringLiteral("Confirm"), QStringLiteral("d")},
                                }));
    }

    // A box shows its text as it is: a file name with markup in it is not
    // rendered as rich text.
    void boxesShowPlainText()
    {
        QtDialogs dialogs;
        Qt::TextFormat format = Qt::AutoText;
        QString text;
        whenModalShows([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            format = box->textFormat();
            text = box->text();
            box->accept();
        });
        dialogs.error(QStringLiteral("Unable to write to /music/a<b>x</b>.mp3: No space left on device"));
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(text, QStringLiteral("Unable to write to /music/a<b>x</b>.mp3: No space left on device"));
    }

    // A name without blanks wider than the box (a file name of 255 bytes)
    // wraps like the rest of the text, so all of it can be read: the text
    // lies inside the box, with the height that every line of it needs.
    void boxesWrapLongNames()
    {
        QtDialogs dialogs;
        const QString name = QStringLiteral("/music/") + QString(240, QLatin1Char('x')) + QStringLiteral("END.mp3");
        const QString text = QStringLiteral("An error occurred trying to play ") + name
                             + QStringLiteral(". The file appears to be corrupt.");
        QString shownText;
        QRect box;
        QRect area;
        QRect textPlace;
        int needed = 0;
        bool wider = false;
        whenModalShows([&](QWidget *modal) {
            auto *messageBox = qobject_cast<QMessageBox *>(modal);
            QWidget *shown = modal->findChild<QWidget *>(QStringLiteral("qt_msgbox_label"));
            if (!messageBox || !shown) {
                modal->close();
                return;
            }
            shownText = messageBox->text();
            box = modal->rect();
            area = modal->screen()->availableGeometry();
            textPlace = QRect(shown->mapTo(modal, QPoint(0, 0)), shown->size());
            wider = QFontMetrics(shown->font()).horizontalAdvance(QString(240, QLatin1Char('x'))) > shown->width();
            // The lines the text takes at the width it is given.
            QTextLayout layout(text, shown->font());
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            qreal height = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(shown->width());
                height += line.height();
            }
            layout.endLayout();
            needed = int(std::ceil(height));
            messageBox->accept();
        });
        dialogs.error(text);
        QCOMPARE(shownText, text);
        QVERIFY(wider); // or the case shows nothing
        QVERIFY(box.width() <= area.width());
        QVERIFY(box.contains(textPlace));
        QVERIFY2(textPlace.height() >= needed,
                 qPrintable(QStringLiteral("%1 pixels for %2 of text").arg(textPlace.height()).arg(needed)));
    }

    // The save dialog opens in the folder it is given until a name has been
    // confirmed; then it offers that name, also after a cancel.
    void saveDialogOpensInTheGivenFolderFirst()
    {
        QtDialogs dialogs;
        const QString music = m_dir.filePath(QStringLiteral("music"));
        const QString other = m_dir.filePath(QStringLiteral("other"));
        QVERIFY(QDir().mkpath(music) && QDir().mkpath(other));
        const QString chosen = other + QStringLiteral("/part.mp3");
        QStringList shownIn;
        QStringList offered;
        const auto record = [&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (dialog) {
                shownIn << dialog->directory().absolutePath();
                offered << dialog->selectedFiles().value(0);
            }
            return dialog;
        };

        whenModalShows([&](QWidget *modal) {
            if (QFileDialog *dialog = record(modal))
                dialog->reject();
        });
        QCOMPARE(dialogs.getSaveFileName(music), QString());
        whenModalShows([&](QWidget *modal) {
            QFileDialog *dialog = record(modal);
            if (!dialog)
                return;
            // As a user would: into the other folder, the name typed in the
            // name field (which, when it has the focus, selectFile leaves
            // alone); accepted once the dialog stands there with that name.
            dialog->selectFile(chosen);
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!name)
                return;
            name->setText(QFileInfo(chosen).fileName());
            if (!QTest::qWaitFor([&] {
                    return dialog->directory().absolutePath() == other && dialog->selectedFiles() == QStringList{chosen};
                }))
                return;
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QCOMPARE(dialogs.getSaveFileName(music), chosen);
        whenModalShows([&](QWidget *modal) {
            if (QFileDialog *dialog = record(modal))
                dialog->reject();
        });
        QCOMPARE(dialogs.getSaveFileName(music), QString());

        QCOMPARE(shownIn, (QStringList{music, music, other}));
        QCOMPARE(offered.last(), chosen);
    }

    void shellReadsTheOpenersStatus_data()
    {
        QTest::addColumn<QString>("behaviour");
        QTest::addColumn<bool>("opened");
        QTest::newRow("opened and done") << "exit 0" << true;
        QTest::newRow("failed") << "exit 4" << false;
        QTest::newRow("still showing it") << "sleep 5" << true;
    }

    void shellReadsTheOpenersStatus()
    {
        QFETCH(QString, behaviour);
        QFETCH(bool, opened);
        XdgShell shell(300, fakeOpener(behaviour));
        const QString file = m_dir.filePath(QStringLiteral("song.mp3"));
        QFile(file).open(QIODevice::WriteOnly);
        QCOMPARE(shell.openFile(file), opened);
    }

    // The shell as the program makes it runs whatever "xdg-open" comes
    // first on PATH, and reads its exit status.
    void shellRunsTheOpenerFoundOnPath_data()
    {
        QTest::addColumn<QString>("behaviour");
        QTest::addColumn<bool>("opened");
        QTest::newRow("exits 0") << "exit 0" << true;
        QTest::newRow("exits 3") << "exit 3" << false;
        QTest::newRow("keeps running") << "sleep 5" << true;
    }

    void shellRunsTheOpenerFoundOnPath()
    {
        QFETCH(QString, behaviour);
        QFETCH(bool, opened);
        QTemporaryDir bin;
        fakeOpener(behaviour, bin.filePath(QStringLiteral("xdg-open")));
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + oldPath);
        const QString file = m_dir.filePath(QStringLiteral("Split - song.mp3"));
        QFile(file).open(QIODevice::WriteOnly);
        QFile::remove(m_dir.filePath(QStringLiteral("args")));

        XdgShell shell(500);
        const bool result = shell.openFile(file);
        qputenv("PATH", oldPath);

        QCOMPARE(result, opened);
        QCOMPARE(QUrl(recordedArgs()).toLocalFile(), file);
    }

    void shellFailsWithoutAnOpener()
    {
        XdgShell shell(300, m_dir.filePath(QStringLiteral("no-such-program")));
        QVERIFY(!shell.openUrl(QStringLiteral("https://example.org/")));
    }

    // A name is handed over as one argument that cannot pass for an option.
    void shellPassesFilesAsUrls()
    {
        XdgShell shell(2000, fakeOpener(QStringLiteral("exit 0")));
        const QString file = m_dir.filePath(QStringLiteral("-n; rm x $(y).mp3"));
        QFile(file).open(QIODevice::WriteOnly);
        QVERIFY(shell.openFile(file));
        const QString args = recordedArgs();
        QVERIFY2(args.startsWith(QStringLiteral("file:///")), qPrintable(args));
        QVERIFY(!args.contains(QLatin1Char('\n')));
        QCOMPARE(QUrl(args).toLocalFile(), file);
    }

    void shellRefusesMissingFilesAndBadAddresses()
    {
        XdgShell shell(300, fakeOpener(QStringLiteral("exit 0")));
        QVERIFY(!shell.openFile(m_dir.filePath(QStringLiteral("missing.mp3"))));
        QVERIFY(!shell.openUrl(QStringLiteral("no scheme here")));
        QVERIFY(shell.openUrl(QStringLiteral("mailto:help@example.org?Subject=Trial User - MP3 Parvane")));
    }
};

QTEST_MAIN(TestPlatform)
#include "test_platform.moc"
