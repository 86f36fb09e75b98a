// SPDX-License-Identifier: GPL-3.0-or-later
// Printing for real: the song list window prints through Qt to a CUPS
// scheduler of the test's own, and the printed lines are read back from the
// document the queue received. Without a default printer the window shows
// the error box.

#include "window/platform/QtTextPrinter.h"
#include "window/songlist/SongListWindow.h"
#include "tests/fakes/FakeDialogs.h"
#include "tests/fakes/FakeShell.h"
#include "tests/fakes/TestFiles.h"
#include "tests/window/songlist/PrivateCups.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

const QByteArray kRule = "--------------------------";

// The window with the real printer, listing folder.
struct PrintingWindow
{
    explicit PrintingWindow(const QString &folder)
    {
        dialogs.folderAnswers.enqueue(folder);
        window.BitBtn2->click();
    }

    FakeDialogs dialogs;
    FakeShell shell;
    QtTextPrinter printer;
    TFrmPrint window{SongListServices{&dialogs, &shell, &printer}};
};

// The text of a printed document, page by page, each a list of lines.
QList<QList<QByteArray>> printedPages(const QString &pdf)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(120000) || pdftotext.exitCode() != 0)
        return {};
    QList<QList<QByteArray>> pages;
    for (const QByteArray &page : pdftotext.readAllStandardOutput().split('\f'))
        pages.append(page.split('\n'));
    pages.removeLast(); // behind the last form feed
    return pages;
}

int pageCount(const QString &pdf)
{
    const std::optional<QByteArray> info = PrivateCups::output({QStringLiteral("pdfinfo"), pdf});
    const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pages.match(QString::fromUtf8(info.value_or(QByteArray())));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

class TestPrinting : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrivateCups> m_cups;
    QString m_whyNot;

private slots:
    void initTestCase()
    {
        m_cups = std::make_unique<PrivateCups>();
        m_whyNot = PrivateCups::whyNot();
        if (!m_whyNot.isEmpty()) {
            qInfo("Printing for real is skipped: %s", qPrintable(m_whyNot));
            return;
        }
        QString error;
        if (!m_cups->start(error))
            QFAIL(qPrintable(error));
    }
    void cleanupTestCase() { m_cups.reset(); }

    // No default printer (with a scheduler that has a queue but no default,
    // or without any scheduler): the error box, nothing printed.
    void noDefaultPrinter()
    {
        QTemporaryDir folder;
        writeBytes(folder.filePath(QStringLiteral("a.mp3")), {});
        PrintingWindow p(folder.path());
        p.window.CmdPrint->click();
        QCOMPARE(p.dialogs.boxes,
                 (QList<MessageBox>{{MessageBox::Icon::Error, QStringLiteral("MP3 Parvane"),
                                     QStringLiteral("There is no default printer. Set up a printer and make it the "
                                                    "default in your desktop's printer settings, then print again.")}}));
        QVERIFY(p.window.RadPrinter->isChecked());
    }

    // Forty artists with two songs each, and a last song whose name is wider
    // than the page: every line in order, the titles indented, the gaps
    // between groups, the long line continued, more than one page.
    void printsTheList()
    {
        if (!m_whyNot.isEmpty())
            QSKIP(qPrintable(m_whyNot));
        QVERIFY(m_cups->makeQueueDefault());
        QTemporaryDir folder;
        QList<QByteArray> expected;
        for (int artist = 1; artist <= 40; ++artist) {
            const QByteArray name = "Artist " + QByteArray::number(artist).rightJustified(2, '0');
            if (artist > 1)
                expected << "";
            expected << name << kRule;
            for (const QByteArray title : {"Evening.mp3", "Morning.mp3"}) {
                writeBytes(folder.filePath(QString::fromUtf8(name + " - " + title)), {});
                expected << "  " + title;
            }
        }
        const QByteArray longTitle = "Long" + QByteArray("0123456789").repeated(20) + ".mp3";
        writeBytes(folder.filePath(QString::fromUtf8("Zoe - " + longTitle)), {});
        expected << "" << "Zoe" << kRule;

        m_cups->clearDocument();
        PrintingWindow p(folder.path());
        p.window.CmdPrint->click();
        QVERIFY2(p.dialogs.boxes.isEmpty(), qPrintable(p.dialogs.boxes.value(0).text));
        const QString pdf = m_cups->waitForDocument();
        QVERIFY2(!pdf.isEmpty(), qPrintable(QStringLiteral("no document came; the scheduler's log:\n") + m_cups->log()));

        const QList<QList<QByteArray>> pages = printedPages(pdf);
        QVERIFY(pages.size() >= 2);
        QCOMPARE(pageCount(pdf), pages.size());
        QList<QByteArray> printed;
        for (const QList<QByteArray> &page : pages) {
            // A page's text ends in an empty line; a gap that falls on the
            // edge of a page shows nowhere.
            QList<QByteArray> lines = page;
            while (!lines.isEmpty() && lines.constLast().trimmed().isEmpty())
                lines.removeLast();
            while (!lines.isEmpty() && lines.constFirst().trimmed().isEmpty())
                lines.removeFirst();
            printed << lines;
        }
        // The document gives back the indentation, not the number of blanks:
        // titles are indented, artists, rules and continued lines are not.
        for (const QByteArray &line : printed) {
            const QByteArray text = line.trimmed();
            const bool title = text.startsWith("Evening") || text.startsWith("Morning") || text.startsWith("Long");
            QVERIFY2(line.startsWith(' ') == title, line.constData());
        }

        const auto visible = [](QList<QByteArray> lines) {
            for (QByteArray &line : lines)
                line = line.trimmed();
            lines.removeAll(QByteArray());
            return lines;
        };
        const QList<QByteArray> shown = visible(printed);
        const QList<QByteArray> listed = visible(expected);
        QCOMPARE(shown.first(listed.size()), listed);
        // The long title goes on over the following lines, and nothing else.
        const QList<QByteArray> pieces = shown.sliced(listed.size());
        QVERIFY(pieces.size() >= 2);
        QCOMPARE(pieces.join(), longTitle);
        // Gaps within a page are there as empty lines.
        QCOMPARE(printed.first(6), (QList<QByteArray>{"Artist 01", kRule, "  Evening.mp3", "  Morning.mp3", "",
                                                     "Artist 02"}));
    }

    // A folder without matching files: one blank page.
    void emptyListPrintsOneBlankPage()
    {
        if (!m_whyNot.isEmpty())
            QSKIP(qPrintable(m_whyNot));
        QVERIFY(m_cups->makeQueueDefault());
        QTemporaryDir folder;
        writeBytes(folder.filePath(QStringLiteral("notes.txt")), {});
        m_cups->clearDocument();
        PrintingWindow p(folder.path());
        p.window.CmdPrint->click();
        QVERIFY(p.dialogs.boxes.isEmpty());
        const QString pdf = m_cups->waitForDocument();
        QVERIFY2(!pdf.isEmpty(), qPrintable(QStringLiteral("no document came; the scheduler's log:\n") + m_cups->log()));
        QCOMPARE(pageCount(pdf), 1);
        const QList<QList<QByteArray>> pages = printedPages(pdf);
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages[0].join().trimmed().isEmpty());
    }
};

QTEST_MAIN(TestPrinting)
#include "test_printing.moc"
