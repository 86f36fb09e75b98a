// SPDX-License-Identifier: GPL-3.0-or-later
// The song list without a window: which files a folder lists, their order,
// the lines they become and the text file.

#include "base/AppError.h"
#include "songlist/ListTextFile.h"
#include "songlist/SongList.h"
#include "tests/fakes/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Lines = QList<QByteArray>;
using SongList::Options;

// QTest::addColumn and QFETCH look a column's type up as a metatype, and search_data() has a
// column of this type. The macro specialises a Qt template, so it has to stay at global scope.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Expected lines take the rule from the code under test, so these tests do not pin its exact text.
const QByteArray kRule = SongList::kRule;

// A folder of empty files (and the subfolders named with a trailing slash).
class Folder
{
public:
    // Entries are made in the order given and parents are not created, so a subfolder must come
    // before the files in it: "sub/" before "sub/inner.mp3".
    explicit Folder(const QList<QByteArray> &entries = {})
    {
        for (const QByteArray &entry : entries)
            add(entry);
    }
    void add(const QByteArray &entry)
    {
        // By bytes: a name need not be valid UTF-8.
        const QByteArray full = QFile::encodeName(m_dir.path()) + '/' + entry;
        // If open() fails it returns -1, close(-1) fails as well, and the one check below covers
        // both calls.
        const int made = entry.endsWith('/') ? mkdir(full.constData(), 0755)
                                             : ::close(::open(full.constData(), O_CREAT | O_WRONLY, 0644));
        if (made != 0)
            qFatal("cannot create %s", full.constData());
    }
    // The target is stored as written. A relative one is resolved from the folder that holds the
    // link, and it need not exist, which is how search() gets its broken link.
    void link(const QByteArray &name, const QByteArray &target)
    {
        const QByteArray full = QFile::encodeName(m_dir.path()) + '/' + name;
        if (symlink(target.constData(), full.constData()) != 0)
            qFatal("cannot link %s", full.constData());
    }
    QString path() const { return m_dir.path(); }
    // QTemporaryDir cannot remove names that are not UTF-8.
    ~Folder() { removeTree(m_dir.path()); }

private:
    // The destructor's body runs before this member is destroyed, so the path it passes to
    // removeTree() is still valid.
    QTemporaryDir m_dir;
};

// Sorts by plain byte value, so a search can be compared without relying on the order of the
// directory. Expected lists must follow it: "README" before "a.b.mp3", and "Cafe" before
// "Caf\xe9", as 0x65 is less than 0xe9.
Lines sortedSearch(const Folder &folder, const std::optional<QString> &extension)
{
    Lines names = SongList::searchFolder(folder.path(), extension);
    std::sort(names.begin(), names.end());
    return names;
}

const QList<QByteArray> kExampleFolder = {"Quill - Rain.mp3", "intro.mp3", "Marrow - Tide.mp3", "Quill - Dawn.mp3",
                                          "notes.txt"};

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data. exampleFolder()
// checks folderLines() as a whole; searching, ordering and grouping are then checked by
// themselves, followed by the text file. Tests that list files build their own Folder; the entry
// reader set in readFailingPartWayIsAnError() is shared state and has to be put back.
class TestSongList : public QObject
{
    Q_OBJECT

private slots:
    // The three lists of the example folder.
    void exampleFolder_data()
    {
        // Column names and types must agree with the QFETCH lines in exampleFolder(), and the
        // columns must exist before the first row.
        QTest::addColumn<Options>("options");
        QTest::addColumn<Lines>("lines");
        // Default options leave out notes.txt and split at "-". "intro.mp3" has no artist and
        // comes first, so it is indented but gets no heading. A line of one blank parts Marrow
        // from Quill.
        QTest::newRow("start values") << Options{} << Lines{"  intro.mp3", "Marrow", kRule, "  Tide.mp3", " ", "Quill",
                                                           kRule, "  Dawn.mp3", "  Rain.mp3"};
        // With no separator the names stay whole and unindented, unlike an empty separator, which
        // still indents (see grouping_data()).
        QTest::newRow("no separator") << Options{QStringLiteral("MP3"), std::nullopt}
                                      << Lines{"intro.mp3", "Marrow - Tide.mp3", "Quill - Dawn.mp3", "Quill - Rain.mp3"};
        // notes.txt sorts between Marrow and Quill. Having no artist, it gets an empty heading and
        // a rule, and no blank line follows it before Quill.
        QTest::newRow("all files") << Options{std::nullopt, QStringLiteral("-")}
                                   << Lines{"  intro.mp3", "Marrow", kRule, "  Tide.mp3", " ", "", kRule, "  notes.txt",
                                            "Quill", kRule, "  Dawn.mp3", "  Rain.mp3"};
    }
    void exampleFolder()
    {
        QFETCH(Options, options);
        QFETCH(Lines, lines);
        Folder folder(kExampleFolder);
        QCOMPARE(SongList::folderLines(folder.path(), options), lines);
    }

    // Which entries the search admits.
    void search_data()
    {
        QTest::addColumn<std::optional<QString>>("extension");
        QTest::addColumn<Lines>("found");
        // A typed variable, because a bare std::nullopt would have its own type and not match the
        // column.
        const std::optional<QString> all;
        QTest::newRow("upper case field") << std::optional(QStringLiteral("MP3")) << Lines{".hidden.mp3", "a.b.mp3", "link.mp3", "rain.mp3", "song.Mp3"};
        QTest::newRow("lower case field") << std::optional(QStringLiteral("mp3")) << Lines{".hidden.mp3", "a.b.mp3", "link.mp3", "rain.mp3", "song.Mp3"};
        QTest::newRow("txt") << std::optional(QStringLiteral("TXT")) << Lines{"notes.txt"};
        // An empty text is a filter, not the absence of one. "dot." counts as having no extension,
        // and the link "broken" is listed though its target does not exist.
        QTest::newRow("empty field: names without extension")
            << std::optional(QString()) << Lines{"README", "broken", "dot."};
        QTest::newRow("no part of an extension") << std::optional(QStringLiteral("mp")) << Lines{};
        // Even without a filter, folders, the link to a folder and files inside subfolders stay
        // out.
        QTest::newRow("all files") << all
                                   << Lines{".hidden.mp3", "README", "a.b.mp3", "broken", "dot.", "link.mp3", "mp3.wav", "notes.txt",
                                            "rain.mp3", "song.Mp3"};
    }
    void search()
    {
        QFETCH(std::optional<QString>, extension);
        QFETCH(Lines, found);
        Folder folder({"rain.mp3", "song.Mp3", ".hidden.mp3", "a.b.mp3", "mp3.wav", "notes.txt", "README", "dot.",
                       "folder.mp3/", "sub/", "sub/inner.mp3"});
        folder.link("link.mp3", "rain.mp3");
        folder.link("dirlink.mp3", "folder.mp3");
        folder.link("broken", "nowhere");
        QCOMPARE(sortedSearch(folder, extension), found);
    }

    // The extension is a wildcard: the pattern "*." and the text.
    void extensionIsAWildcard_data()
    {
        // A plain QString, which becomes an optional holding a value in the call to
        // sortedSearch(). The empty row therefore asks for names without an extension, not for all
        // files.
        QTest::addColumn<QString>("extension");
        QTest::addColumn<Lines>("found");
        const QByteArray latin1 = "caf\xe9.MP3";
        QTest::newRow("one character") << "mp?" << Lines{"a.mp3", "b.MP2", latin1};
        QTest::newRow("letter case ignored") << "Mp3" << Lines{"a.mp3", latin1};
        // The star may stand for nothing, as in "c.mp", and may run across a dot, as in
        // "k.mp3.txt".
        QTest::newRow("a run of characters") << "mp*" << Lines{"a.mp3", "b.MP2", "c.mp", latin1, "d.mpeg",
                                                               "k.mp3.txt"};
        QTest::newRow("two extensions") << "tar.gz" << Lines{"e.tar.gz"};
        QTest::newRow("the last extension") << "gz" << Lines{"e.tar.gz", "f.gz"};
        QTest::newRow("inside a name") << "t?t" << Lines{"g.txt", "k.mp3.txt"};
        // The pattern is "*.*", so "h" is missing here, though a search without a filter would
        // list it.
        QTest::newRow("names with a dot") << "*" << Lines{"a.mp3", "b.MP2", "c.mp", latin1, "d.mpeg", "e.tar.gz",
                                                          "f.gz", "g.txt", "i.[x]", "j.x", "k.mp3.txt", "l.\\y"};
        // "j.x" is in the folder to catch brackets read as a character set, which would match it
        // instead of "i.[x]".
        QTest::newRow("brackets are themselves") << "[x]" << Lines{"i.[x]"};
        QTest::newRow("a backslash is itself") << "\\y" << Lines{"l.\\y"};
        QTest::newRow("not part of an extension") << "mp" << Lines{"c.mp"};
        QTest::newRow("empty: names without an extension") << "" << Lines{"h"};
    }
    void extensionIsAWildcard()
    {
        QFETCH(QString, extension);
        QFETCH(Lines, found);
        Folder folder({"a.mp3", "b.MP2", "c.mp", "d.mpeg", "e.tar.gz", "f.gz", "g.txt", "h", "i.[x]", "j.x",
                       "k.mp3.txt", "l.\\y", "caf\xe9.MP3", "sub.mp3/"});
        QCOMPARE(sortedSearch(folder, extension), found);
    }

    void emptyFolderListsNothing()
    {
        Folder folder;
        QCOMPARE(SongList::folderLines(folder.path(), Options{}), Lines{});
        QCOMPARE(SongList::folderLines(folder.path(), Options{std::nullopt, std::nullopt}), Lines{});
    }

    // A name that is not UTF-8 keeps its bytes, and its extension still
    // matches.
    void namesKeepTheirBytes()
    {
        const QByteArray latin1 = "Caf\xe9 - Cr\xe8me.mp3";
        Folder folder({latin1, "Cafe - Noir.mp3"});
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(sortedSearch(folder, QStringLiteral("mp3")), (Lines{"Cafe - Noir.mp3", latin1}));
        const Lines lines = SongList::folderLines(folder.path(), Options{QStringLiteral("mp3"), std::nullopt});
        QVERIFY(lines.contains(latin1));
    }

    void unreadableFolderIsAnError()
    {
        Folder folder;
        const QString missing = folder.path() + QStringLiteral("/gone");
        QVERIFY_THROWS_EXCEPTION(AppError, SongList::searchFolder(missing, std::nullopt));
        // The macro above checks just the type of the exception; this second call is for its text.
        try {
            SongList::searchFolder(missing, std::nullopt);
        } catch (const AppError &error) {
            QCOMPARE(error.text(), QStringLiteral("Cannot read the folder %1: No such file or directory").arg(missing));
        }
    }

    // A folder whose read fails part-way (readdir ends with errno set) is
    // an error, not a shorter list.
    void readFailingPartWayIsAnError()
    {
        Folder folder({"a.mp3", "b.mp3", "c.mp3", "d.mp3"});
        // Shows that all four names are found by the normal reader, so the failure below comes
        // from the replaced one.
        QCOMPARE(sortedSearch(folder, std::nullopt).size(), 4);

        // Static, so the lambda can use it without a capture. It is set in a separate statement
        // because a static initialiser would run just once.
        static int entriesLeft;
        // The folder has six entries in all, so three reads yield between one and three names,
        // never all four.
        entriesLeft = 3; // ".", ".." and one name, in some order
        const auto failing = [](DIR *dir) -> dirent * {
            if (entriesLeft-- > 0)
                return readdir(dir);
            // readdir() returns null both at the end and on failure; errno alone tells them apart.
            errno = EIO;
            return nullptr;
        };
        SongList::setEntryReader(failing);
        try {
            SongList::folderLines(folder.path(), Options{});
            // Both ways out reset the reader before QFAIL or QCOMPARE, since a failing check
            // returns from the test at once and would leave the failing reader in place.
            SongList::setEntryReader(nullptr);
            QFAIL("a list of the names read before the failure");
        } catch (const AppError &error) {
            SongList::setEntryReader(nullptr);
            QCOMPARE(error.text(), QStringLiteral("Cannot read the folder %1: Input/output error").arg(folder.path()));
        }
    }

    // The order a person expects.
    void order_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<Lines>("names");
        QTest::addColumn<Lines>("sorted");
        const QLocale c = QLocale::c();
        const QLocale french(QLocale::French, QLocale::France);
        QTest::newRow("letter case ignored") << c << Lines{"b.mp3", "C.mp3", "a.mp3", "B2.mp3", "A2.mp3"}
                                             << Lines{"a.mp3", "A2.mp3", "b.mp3", "B2.mp3", "C.mp3"};
        // Compared first without the hyphen, "co-op" equals "coop" and follows "cook"; the hyphen
        // then decides the tie. In byte order "co-op" would come before "cob".
        QTest::newRow("hyphens and apostrophes weigh less")
            << c << Lines{"copper", "cob", "coop", "co-op", "cook", "dont", "don't", "dona"}
            << Lines{"cob", "cook", "co-op", "coop", "copper", "dona", "don't", "dont"};
        // An accent decides only between names otherwise equal: "Emile" comes just before its
        // accented form, and both before "Ete".
        QTest::newRow("accents where a person expects them")
            << c << Lines{"Zoe", "Eagle", "\xc3\x89mile", "Fox", "Emile", "\xc3\xa9t\xc3\xa9", "Ete"}
            << Lines{"Eagle", "Emile", "\xc3\x89mile", "Ete", "\xc3\xa9t\xc3\xa9", "Fox", "Zoe"};
        QTest::newRow("a locale of its own") << french << Lines{"Zoe", "\xc3\x89mile", "Eagle", "emile"}
                                             << Lines{"Eagle", "emile", "\xc3\x89mile", "Zoe"};
        QTest::newRow("Quill and QUILL together")
            << c << Lines{"Quill - b", "Rain", "QUILL - a", "Pond"} << Lines{"Pond", "QUILL - a", "Quill - b", "Rain"};
        QTest::newRow("blanks and other punctuation count")
            << c << Lines{"ab", "a b", "a_b"} << Lines{"a b", "a_b", "ab"};
    }
    void order()
    {
        QFETCH(QLocale, locale);
        QFETCH(Lines, names);
        QFETCH(Lines, sorted);
        // Sorts in place; QFETCH has made a local copy, so the row's data is not changed.
        SongList::sortNames(names, SongList::listCollator(locale));
        QCOMPARE(names, sorted);
    }

    // The C locale gets the language-neutral order, not code points.
    void cLocaleIsNotCodePointOrder()
    {
        const QCollator collator = SongList::listCollator(QLocale::c());
        // By code point "B" (0x42) would come before "a" (0x61), and the accented e (0xe9) after
        // "f" (0x66).
        QVERIFY(collator.compare(QStringLiteral("apple"), QStringLiteral("Banana")) < 0);
        QVERIFY(collator.compare(QString::fromUtf8("\xc3\xa9t\xc3\xa9"), QStringLiteral("f")) < 0);
        QCOMPARE(collator.compare(QStringLiteral("QUILL"), QStringLiteral("quill")), 0);
    }

    // Grouping sorted names under their artists.
    void grouping_data()
    {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<Lines>("names");
        QTest::addColumn<Lines>("lines");
        QTest::newRow("empty separator: titles only")
            << QString() << Lines{" a - b.mp3 ", "c.mp3"} << Lines{"  a - b.mp3", "  c.mp3"};
        // Sorting ignores letter case but grouping does not, so neighbours that differ just in
        // case get separate headings.
        QTest::newRow("Quill and QUILL are two artists")
            << QStringLiteral("-") << Lines{"QUILL - a", "Quill - b", "quill - c"}
            << Lines{"QUILL", kRule, "  a", " ", "Quill", kRule, "  b", " ", "quill", kRule, "  c"};
        // Nothing stands before the separator, so the name counts as having no artist; the
        // separator is still cut from the title.
        QTest::newRow("name beginning with the separator")
            << QStringLiteral("-") << Lines{"-  Solo.mp3", "x - y"} << Lines{"  Solo.mp3", "x", kRule, "  y"};
        // "By" does not match "by", so the first name splits at its second candidate. The other
        // splits at the first "by" and keeps the later one in the title.
        QTest::newRow("first occurrence, letter case counts")
            << QStringLiteral("by") << Lines{"Song By Ann by Bo", "Tune by Cy by Di"}
            << Lines{"Song By Ann", kRule, "  Bo", " ", "Tune", kRule, "  Cy by Di"};
        QTest::newRow("title after the whole separator")
            << QStringLiteral("--") << Lines{"Ann -- Song", "Bo--Tune"}
            << Lines{"Ann", kRule, "  Song", " ", "Bo", kRule, "  Tune"};
        QTest::newRow("blanks and control characters trimmed")
            << QStringLiteral("-") << Lines{"\tAnn \x01- \x1fSong \r"} << Lines{"Ann", kRule, "  Song"};
        QTest::newRow("names without the separator after a group")
            << QStringLiteral("-") << Lines{"Ann - a", "lone", "other", "Bo - b"}
            << Lines{"Ann", kRule, "  a", " ", "", kRule, "  lone", "  other", "Bo", kRule, "  b"};
        // One QChar in the separator but three bytes in the name; all three must go from the
        // title.
        QTest::newRow("separator of another script")
            << QString(QChar(0x2013)) << Lines{"Ann \xe2\x80\x93 Song"} << Lines{"Ann", kRule, "  Song"};
    }
    void grouping()
    {
        QFETCH(QString, separator);
        QFETCH(Lines, names);
        QFETCH(Lines, lines);
        QCOMPARE(SongList::groupLines(names, separator), lines);
    }

    void textFilePath()
    {
        QCOMPARE(SongList::textFilePath(QStringLiteral("/home/ann/Music")), QStringLiteral("/home/ann/Music/Tempfile.txt"));
        // The root already ends in a slash, which must not be doubled.
        QCOMPARE(SongList::textFilePath(QStringLiteral("/")), QStringLiteral("/Tempfile.txt"));
    }

    // CR LF after every line, no byte-order mark, bytes as given, an earlier
    // file replaced.
    void textFileBytes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Tempfile.txt"));
        // Longer than the 17 bytes written below, so any remainder of the earlier file would show
        // in the comparison.
        writeBytes(path, QByteArray(100, 'x'));
        ListTextFile file(path);
        file.writeLine("Caf\xe9");
        file.writeLine("");
        file.writeLine("  \xc3\x89t\xc3\xa9");
        file.close();
        QCOMPARE(readBytes(path), QByteArray("Caf\xe9\r\n\r\n  \xc3\x89t\xc3\xa9\r\n"));
    }

    void textFileThatCannotBeCreated()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("no/Tempfile.txt"));
        // Braces are needed: as a statement, ListTextFile(path) would declare a variable named
        // path.
        QVERIFY_THROWS_EXCEPTION(AppError, ListTextFile{path});
    }

    void textFileOnAFullDisk()
    {
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        ListTextFile file(QStringLiteral("/dev/full"));
        // Outside the try block: the short line must be accepted here, and the write error must
        // come from close().
        file.writeLine("a line");
        try {
            file.close();
            QFAIL("closing a file on a full disk succeeded");
        } catch (const AppError &error) {
            QCOMPARE(error.text(), QStringLiteral("No space left on device"));
        }
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include below
// supplies the meta-object code for a Q_OBJECT class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSongList)
#include "test_songlist.moc"
