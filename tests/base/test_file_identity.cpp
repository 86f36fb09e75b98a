// SPDX-License-Identifier: GPL-3.0-or-later
// Names known by what they lead to: the key of a name a run may write (its
// nearest existing folder by device and inode, and the rest by its folded
// bytes), and the rule of when a file is synced before it takes its name.

#include "base/FileIdentity.h"
#include "base/OutputFile.h"
#include "base/Text.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TestFileIdentity : public QObject
{
    Q_OBJECT

private slots:
    void oneFileUnderTwoNames_data();
    void oneFileUnderTwoNames();
    void syncOnlyWhereAFileIsReplaced();
};

void TestFileIdentity::oneFileUnderTwoNames_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");

    // The folder holds "out/Beatles", "out/The Beatles" -> "Beatles", "b",
    // "alias" -> ".", and "gone" -> "nowhere".
    QTest::newRow("a linked folder") << "out/Beatles/Intro.mp3" << "out/The Beatles/Intro.mp3" << true;
    QTest::newRow("a link to the folder itself") << "Split - a - 1.mp3" << "alias/Split - a - 1.mp3" << true;
    QTest::newRow("'..' on the way") << "b/x.mp3" << "out/../b/x.mp3" << true;
    QTest::newRow("'.' and doubled slashes") << "b/x.mp3" << "./b//x.mp3" << true;
    QTest::newRow("letter case, as FAT sees it") << "b/Intro.mp3" << "b/INTRO.mp3" << true;
    QTest::newRow("folders still to be made") << "new/sub/x.mp3" << "b/../new/sub/x.mp3" << true;
    QTest::newRow("a folder to be made through a link") << "out/Beatles/new/x.mp3" << "out/The Beatles/new/x.mp3"
                                                        << true;
    QTest::newRow("two folders") << "out/Beatles/Intro.mp3" << "b/Intro.mp3" << false;
    QTest::newRow("two names") << "b/x.mp3" << "b/y.mp3" << false;
    QTest::newRow("folders that differ below the one that exists") << "new/a/x.mp3" << "new/b/x.mp3" << false;
}

void TestFileIdentity::oneFileUnderTwoNames()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("out/Beatles")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("b")));
    QCOMPARE(::symlink("Beatles", nameBytes(dir.path() + QStringLiteral("/out/The Beatles")).constData()), 0);
    QCOMPARE(::symlink(".", nameBytes(dir.path() + QStringLiteral("/alias")).constData()), 0);
    const QString here = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    NameKey a;
    NameKey b;
    const bool found = nameKeyOf(first, a) && nameKeyOf(second, b);
    QDir::setCurrent(here);
    QVERIFY(found);
    QCOMPARE(a == b, same);
    QCOMPARE(qHash(a) == qHash(b), same);
}

// A file that replaces one reaches the disk before its rename (the old
// one is at stake); a new name is taken without a sync, as cp takes it.
void TestFileIdentity::syncOnlyWhereAFileIsReplaced()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/piece.mp3");
    for (const bool named : {false, true}) {
        OutputFile::useNamedTemporaryFiles(named);
        QVERIFY(QFile::remove(path) || !QFile::exists(path));
        for (const auto &[existing, synced] : {std::pair(OutputFile::Existing::Replace, 0),
                                               std::pair(OutputFile::Existing::Replace, 1),
                                               std::pair(OutputFile::Existing::Keep, 0)}) {
            // The first writes a new name, the second replaces it, the third
            // refuses to replace and so has nothing to keep.
            const qint64 before = OutputFile::syncsSoFar();
            OutputFile out(path, existing);
            QCOMPARE(out.open(), 0);
            QCOMPARE(out.write("bytes"), 0);
            QCOMPARE(out.commit(), existing == OutputFile::Existing::Keep ? EEXIST : 0);
            QCOMPARE(OutputFile::syncsSoFar() - before, qint64(synced));
        }
    }
    OutputFile::useNamedTemporaryFiles(false);
}

QTEST_GUILESS_MAIN(TestFileIdentity)
#include "test_file_identity.moc"
