// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/AppError.h"
#include "settings/AskStore.h"
#include "settings/History.h"
#include "settings/IntConvert.h"
#include "settings/Paths.h"
#include "settings/ProfileFile.h"
#include "settings/WindowSize.h"
#include "tests/fakes/TestEnv.h"
#include "tests/fakes/TestFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <optional>

namespace {

// The text of the AppError that f raises, or "<no error>".
template<typename F>
QString errorOf(F &&f)
{
    // Only AppError is caught, by reference. An exception of another type passes through to Qt
    // Test and fails the test there, so it cannot be mistaken for an expected error text.
    try {
        f();
    } catch (const AppError &error) {
        return error.text();
    }
    // Tests compare with this marker to show that a call raised nothing. It also keeps "no error"
    // apart from an AppError whose text is empty.
    return QStringLiteral("<no error>");
}

// Sets an environment variable for the lifetime of the object.
class ScopedEnv
{
public:
    // The old value has to be read before the body overwrites it, which the initialiser list
    // ensures. qgetenv gives an empty array both for an unset variable and for one set to nothing,
    // so the separate flag is what tells the destructor which of the two to bring back.
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name), m_old(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    // A variable that did not exist before is removed rather than left behind empty. Objects that
    // change the same variable must end in reverse order of creation, as nested scopes do, or an
    // inner value would be put back last.
    ~ScopedEnv()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // The pointer is kept, not the text, so the name must outlive the object. The callers here
    // pass string literals.
    const char *m_name;
    QByteArray m_old;
    bool m_wasSet;
};

} // namespace

// Tests the settings code through its free functions and AskStore, mostly by comparing whole files
// byte for byte. Qt Test runs the private slots in the order they are declared, and a slot named
// X_data supplies the rows for slot X. The profile, window and history tests share one temporary
// folder, so they remove or overwrite their file before use. The "Ask" tests instead get a
// configuration folder of their own from ScopedConfigHome and edit the store through writeAskFile.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // The pairing with conversion() rests on the name alone: renaming one slot of such a pair
    // without the other leaves the test without its rows, and each QFETCH would then fail.
    void conversion_data();
    void conversion();
    void conversionErrorText_data();
    void conversionErrorText();

    void readProfile_data();
    void readProfile();
    void readCutsLongValues_data();
    void readCutsLongValues();
    void writeProfile_data();
    void writeProfile();
    void writeFailure_data();
    void writeFailure();

    void readWindowSize_data();
    void readWindowSize();
    void saveWindowSize();
    void usableWindowSide_data();
    void usableWindowSide();
    void placedOnScreen_data();
    void placedOnScreen();
    void heldWithinArea_data();
    void heldWithinArea();
    void placedWindow_data();
    void placedWindow();
    void heldInsideArea_data();
    void heldInsideArea();

    void splitCount_data();
    void splitCount();
    void splitCountWriteFailure();
    void lastDir();
    void historyFileCreated();
    void existingHistoryFileUntouched_data();
    void existingHistoryFileUntouched();

    void paths();

    void askAbsentIsCreated();
    void askStoredValue_data();
    void askStoredValue();
    void askWriteAtClose();
    void askSeesChangesBetweenAccesses();
    void askFollowsConfigHome();
    void askStoreCannotBeOpened_data();
    void askStoreCannotBeOpened();
    void askWriteFails();
    void askWritesAreSeenAtOnce();
    void askLockPlaysNoPart_data();
    void askLockPlaysNoPart();
    void askFileFormat();

private:
    // Writes the "Ask" store's file as another program (or the user) would.
    void writeAskFile(const QString &configHome, const QByteArray &bytes);

    // One folder serves the whole run and is deleted with the test object. Files left by one row
    // are still there for the next, which is why the tests clear their path first.
    QTemporaryDir m_dir;
    // Counts the edits made by writeAskFile over the whole run, not per test, so that each one
    // gets a later file time than the one before.
    int m_askEdits = 0;
};

// ---------------------------------------------------------------- conversion

void TestSettings::conversion_data()
{
    // The value column is read only for rows with ok set. The 0 in failing rows is a filler, since
    // conversion() then expects the result to be left alone.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");

    const int min = std::numeric_limits<qint32>::min();
    const int max = std::numeric_limits<qint32>::max();

    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("decimal") << "512" << true << 512;
    QTest::newRow("leading zeros") << "00042" << true << 42;
    QTest::newRow("minus") << "-42" << true << -42;
    QTest::newRow("plus") << "+42" << true << 42;
    QTest::newRow("leading spaces") << "   42" << true << 42;
    QTest::newRow("largest") << "2147483647" << true << max;
    QTest::newRow("smallest") << "-2147483648" << true << min;
    // The range is that of a signed 32-bit number, and both ends are exclusive by exactly one:
    // 2147483647 is accepted and 2147483648 is refused, not wrapped or clamped.
    QTest::newRow("one above largest") << "2147483648" << false << 0;
    QTest::newRow("one below smallest") << "-2147483649" << false << 0;
    QTest::newRow("far too large") << "99999999999999999999" << false << 0;

    QTest::newRow("$ hex") << "$200" << true << 512;
    QTest::newRow("0x hex") << "0x200" << true << 512;
    QTest::newRow("0X hex") << "0X200" << true << 512;
    // The x form needs no leading 0: x1f is 1 * 16 + 15 = 31, and XaB is 10 * 16 + 11 = 171.
    QTest::newRow("x hex") << "x1f" << true << 31;
    QTest::newRow("X hex, mixed case digits") << "XaB" << true << 171;
    QTest::newRow("hex with spaces before") << "  $10" << true << 16;
    QTest::newRow("negative hex") << "-$10" << true << -16;
    // Hex text may fill all 32 bits and is then taken as a bit pattern, unlike decimal text.
    // $FFFFFFFF therefore gives -1 and 0x80000000 gives the smallest number, although 4294967295
    // and 2147483648 written in decimal would lie above the range.
    QTest::newRow("hex all ones is -1") << "$FFFFFFFF" << true << -1;
    QTest::newRow("hex sign bit") << "0x80000000" << true << min;
    QTest::newRow("hex largest") << "$7fffffff" << true << max;
    // The value decides, not the number of digits: $000000001 has nine digits and is 1, while
    // $100000000 has nine digits too but needs a 33rd bit and fails.
    QTest::newRow("hex leading zeros") << "$000000001" << true << 1;
    QTest::newRow("hex nine digits") << "$100000000" << false << 0;
    QTest::newRow("hex bad digit") << "$1G" << false << 0;
    QTest::newRow("prefix only $") << "$" << false << 0;
    QTest::newRow("prefix only 0x") << "0x" << false << 0;
    QTest::newRow("double prefix") << "0x$1" << false << 0;

    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("spaces only") << "   " << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    // Blanks are accepted in front of the number only. After the sign, between digits or at the
    // end they make the text invalid, and a leading tab does not count as a blank here.
    QTest::newRow("space after sign") << "- 4" << false << 0;
    QTest::newRow("trailing space") << "42 " << false << 0;
    QTest::newRow("trailing garbage") << "42abc" << false << 0;
    QTest::newRow("inner space") << "4 2" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    QTest::newRow("exponent") << "1e3" << false << 0;
    QTest::newRow("decimal point") << "1.0" << false << 0;
    QTest::newRow("leading tab") << "\t42" << false << 0;
    // These are digits by Unicode's classification, so a parser that asks QChar::isDigit would let
    // them in. Just ASCII digits count.
    QTest::newRow("non-ASCII digits") << QString::fromUtf8("\u0664\u0662") << false << 0;
    QTest::newRow("full-width digits") << QString::fromUtf8("\uFF14\uFF12") << false << 0;
}

void TestSettings::conversion()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);

    // The start value is one that no row expects, so a conversion that fails but still writes to
    // its output shows up in the comparison below.
    qint32 result = 12345;
    QCOMPARE(tryStrToInt(text, result), ok);
    QCOMPARE(result, ok ? value : 12345); // untouched on failure
    // The two entry points must agree: strToInt gives the same number where tryStrToInt succeeds
    // and raises AppError where it returns false.
    if (ok)
        QCOMPARE(strToInt(text), value);
    else
        QVERIFY_THROWS_EXCEPTION(AppError, strToInt(text));
}

void TestSettings::conversionErrorText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("letters") << "abc";
    // The text appears in the message exactly as it was passed, blanks included, so the user sees
    // ' 12 ' rather than a trimmed form that would look valid.
    QTest::newRow("with blanks") << " 12 ";
}

void TestSettings::conversionErrorText()
{
    QFETCH(QString, text);
    QCOMPARE(errorOf([&] { strToInt(text); }), "'" + text + "' is not a valid integer value");
}

// ------------------------------------------------------------- profile files

void TestSettings::readProfile_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<QString>("expected");

    const QByteArray basic = "[frmsplit]\r\nW=600\r\nH=700\r\n";
    QTest::newRow("found") << true << basic << "frmsplit" << "H" << "dflt" << "700";
    QTest::newRow("no file") << false << QByteArray() << "frmsplit" << "W" << "dflt" << "dflt";
    QTest::newRow("empty file") << true << QByteArray() << "frmsplit" << "W" << "dflt" << "dflt";
    QTest::newRow("no section") << true << basic << "Stat" << "W" << "dflt" << "dflt";
    QTest::newRow("no key") << true << basic << "frmsplit" << "X" << "dflt" << "dflt";
    // Section and key are both matched without regard to case, in the file as well as in the
    // request.
    QTest::newRow("names ignore case") << true << QByteArray("[FrmSplit]\r\nw=600\r\n") << "FRMSPLIT" << "W"
                                       << "dflt" << "600";
    // A key that is present with nothing after "=" yields an empty string. The default stands in
    // only when the key cannot be found.
    QTest::newRow("empty value is not missing") << true << QByteArray("[S]\r\nK=\r\n") << "S" << "K" << "dflt" << "";
    // The default is treated differently from a stored value: it loses blanks and tabs at its end
    // but keeps those in front. A caller that passes " " as a marker for "missing" therefore gets
    // an empty string back.
    QTest::newRow("default loses trailing blanks") << false << QByteArray() << "S" << "K" << " " << "";
    QTest::newRow("default keeps leading blanks") << false << QByteArray() << "S" << "K" << "  a \t" << "  a";
    // For a value from the file, blanks and tabs go on both sides of the key and of the value,
    // while those inside stay: " \t 5 6 \t " is read as "5 6".
    QTest::newRow("blanks around key and =") << true << QByteArray("[S]\r\n  \tK  = \t 5 6 \t \r\n") << "S" << "K"
                                             << "" << "5 6";
    QTest::newRow("key with inner blank") << true << QByteArray("[History]\r\nLast Dir=/home/a/\r\n") << "history"
                                          << "last dir" << "" << "/home/a/";
    // The first "=" on the line separates key and value, and later ones belong to the value.
    QTest::newRow("= inside value") << true << QByteArray("[S]\r\nK=a=b\r\n") << "S" << "K" << "" << "a=b";
    // One matching pair of quotes around the value is taken off, and the blanks inside it survive.
    // This is how a value can keep blanks at its ends. Quotes that differ, stand alone or sit
    // inside the value are ordinary characters.
    QTest::newRow("double quotes") << true << QByteArray("[S]\r\nK=\" a b \"\r\n") << "S" << "K" << "" << " a b ";
    QTest::newRow("single quotes") << true << QByteArray("[S]\r\nK='x'\r\n") << "S" << "K" << "" << "x";
    QTest::newRow("unmatched quotes") << true << QByteArray("[S]\r\nK=\"x'\r\n") << "S" << "K" << "" << "\"x'";
    QTest::newRow("lone quote") << true << QByteArray("[S]\r\nK=\"\r\n") << "S" << "K" << "" << "\"";
    QTest::newRow("quote inside") << true << QByteArray("[S]\r\nK=it's\r\n") << "S" << "K" << "" << "it's";
    QTest::newRow("UTF-8 value") << true << QByteArray("[S]\r\nK=/home/zo\xc3\xab/\r\n") << "S" << "K" << ""
                                 << QString::fromUtf8("/home/zo\u00eb/");
    QTest::newRow("LF lines") << true << QByteArray("[A]\nK=1\n[S]\nK=2\n") << "S" << "K" << "" << "2";
    QTest::newRow("no newline at end") << true << QByteArray("[S]\r\nK=2") << "S" << "K" << "" << "2";
    // The mark has to be skipped before the first line is examined. Otherwise that line would not
    // start with "[" and the section would go unseen.
    QTest::newRow("byte order mark") << true << QByteArray("\xEF\xBB\xBF[S]\r\nK=2\r\n") << "S" << "K" << "" << "2";
    // Blanks around the header and inside its brackets are ignored, and so is text after the
    // closing bracket.
    QTest::newRow("header with blanks") << true << QByteArray("  [ S ]  ; note\r\nK=2\r\n") << "S" << "K" << ""
                                        << "2";
    QTest::newRow("first duplicate section wins") << true << QByteArray("[S]\r\nK=1\r\n[s]\r\nK=2\r\n") << "S" << "K"
                                                  << "" << "1";
    // The search ends with the first section of that name, even if it lacks the key. A later
    // section with the same name is not consulted, and writeProfileString keeps to the same rule.
    QTest::newRow("second duplicate section unseen") << true << QByteArray("[S]\r\nA=1\r\n[S]\r\nK=2\r\n") << "S"
                                                     << "K" << "dflt" << "dflt";
    QTest::newRow("first duplicate key wins") << true << QByteArray("[S]\r\nK=1\r\nk=2\r\n") << "S" << "K" << ""
                                              << "1";
    QTest::newRow("key in another section") << true << QByteArray("[S]\r\n[T]\r\nK=1\r\n") << "S" << "K" << "dflt"
                                            << "dflt";
    // Lines above the first header belong to no section and cannot be reached by name.
    QTest::newRow("key before any section") << true << QByteArray("K=1\r\n[S]\r\n") << "S" << "K" << "dflt"
                                            << "dflt";
    QTest::newRow("comment is no entry") << true << QByteArray("[S]\r\n;K=1\r\n") << "S" << "K" << "dflt" << "dflt";
    QTest::newRow("line without =") << true << QByteArray("[S]\r\nK\r\n") << "S" << "K" << "dflt" << "dflt";
    QTest::newRow("unclosed header is no section") << true << QByteArray("[S\r\nK=1\r\n") << "S" << "K" << "dflt"
                                                   << "dflt";
}

void TestSettings::readProfile()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, defaultValue);
    QFETCH(QString, expected);

    // Rows reuse this file, so it is removed first. Without that, a "no file" row would read what
    // the row before it left.
    const QString path = m_dir.filePath(QStringLiteral("read.ini"));
    QFile::remove(path);
    if (fileExists)
        writeBytes(path, content);
    QCOMPARE(readProfileString(section, key, defaultValue, path), expected);
}

void TestSettings::readCutsLongValues_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("fromFile");
    // The limit is 2047 characters: 2046 and 2047 come back whole, 2048 loses its last character.
    QTest::newRow("2046 in file") << 2046 << true;
    QTest::newRow("2047 in file") << 2047 << true;
    QTest::newRow("2048 in file") << 2048 << true;
    QTest::newRow("5000 in file") << 5000 << true;
    // The limit applies to the returned string, wherever it came from, so a long default is cut
    // just like a long stored value.
    QTest::newRow("5000 as default") << 5000 << false;
}

void TestSettings::readCutsLongValues()
{
    QFETCH(int, length);
    QFETCH(bool, fromFile);

    QString value;
    // A repeating alphabet, rather than one letter over and over, makes a cut at the wrong end
    // visible. All characters are ASCII, so characters and bytes in the file are equal in number.
    for (int i = 0; i < length; ++i)
        value += QChar(u'a' + i % 26);
    const QString path = m_dir.filePath(QStringLiteral("long.ini"));
    QFile::remove(path);
    if (fromFile)
        writeBytes(path, "[S]\r\nK=" + value.toUtf8() + "\r\n");

    // For the file rows the default is empty, so a key that is not found gives an empty result and
    // cannot pass for the stored value.
    const QString result = readProfileString(QStringLiteral("S"), QStringLiteral("K"),
                                             fromFile ? QString() : value, path);
    QCOMPARE(result, value.left(2047));
}

void TestSettings::writeProfile_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("value");
    // "after" is the complete file, byte for byte, so a row also proves that nothing else in it
    // moved. "readBack" then checks that the reader finds what the writer stored.
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("readBack");

    // Every row writes key "K".
    QTest::newRow("creates the file") << false << QByteArray() << "S" << "v" << QByteArray("[S]\r\nK=v\r\n") << "v";
    QTest::newRow("empty file") << true << QByteArray() << "S" << "v" << QByteArray("[S]\r\nK=v\r\n") << "v";
    QTest::newRow("replaces in place") << true << QByteArray("[S]\r\nA=1\r\nK=old\r\nB=2\r\n") << "S" << "new"
                                       << QByteArray("[S]\r\nA=1\r\nK=new\r\nB=2\r\n") << "new";
    // The whole line is rebuilt as key, "=", value. The blanks around the key and "=" disappear,
    // but the key's spelling comes from the file, so "  k = old " becomes "k=7" even though "K"
    // was asked for.
    QTest::newRow("replace keeps the file's spelling") << true << QByteArray("[s]\r\n  k = old \r\n") << "S" << "7"
                                                       << QByteArray("[s]\r\nk=7\r\n") << "7";
    QTest::newRow("replaces with empty") << true << QByteArray("[S]\r\nK=old\r\n") << "S" << ""
                                         << QByteArray("[S]\r\nK=\r\n") << "";
    // A new key goes after the last line of its section that is not blank. The empty line that
    // sets [S] apart from [T] thus stays between them instead of ending up inside the section.
    QTest::newRow("appends key to its section") << true << QByteArray("[S]\r\nA=1\r\n\r\n[T]\r\nB=2\r\n") << "s" << "v"
                                                << QByteArray("[S]\r\nA=1\r\nK=v\r\n\r\n[T]\r\nB=2\r\n") << "v";
    QTest::newRow("appends key to empty section") << true << QByteArray("[S]\r\n[T]\r\n") << "S" << "v"
                                                  << QByteArray("[S]\r\nK=v\r\n[T]\r\n") << "v";
    // A comment counts as a line of the section, so the key follows it. Just the blank lines at
    // the end are stepped over.
    QTest::newRow("appends key after section's comment") << true << QByteArray("[S]\r\nA=1\r\n; end of S\r\n\r\n")
                                                         << "S" << "v"
                                                         << QByteArray("[S]\r\nA=1\r\n; end of S\r\nK=v\r\n\r\n")
                                                         << "v";
    QTest::newRow("appends section") << true << QByteArray("[T]\r\nB=2\r\n") << "S" << "v"
                                     << QByteArray("[T]\r\nB=2\r\n[S]\r\nK=v\r\n") << "v";
    QTest::newRow("key before any section is not the key") << true << QByteArray("K=1\r\n") << "S" << "v"
                                                           << QByteArray("K=1\r\n[S]\r\nK=v\r\n") << "v";
    // A last line without a line end gets one before anything is added. Otherwise the new header
    // would be glued to it as "B=2[S]" and be read as part of B's value.
    QTest::newRow("no newline at end, new section") << true << QByteArray("[T]\r\nB=2") << "S" << "v"
                                                    << QByteArray("[T]\r\nB=2\r\n[S]\r\nK=v\r\n") << "v";
    QTest::newRow("no newline at end, new key") << true << QByteArray("[S]\r\nA=1") << "S" << "v"
                                                << QByteArray("[S]\r\nA=1\r\nK=v\r\n") << "v";
    QTest::newRow("no newline at end, replaced") << true << QByteArray("[S]\r\nK=1") << "S" << "v"
                                                 << QByteArray("[S]\r\nK=v\r\n") << "v";
    // A line that is written ends in CR LF, whatever the rest of the file uses. Existing lines
    // keep their own endings, so an LF file becomes a mixed one, which the reader accepts.
    QTest::newRow("LF file keeps its lines, new key") << true << QByteArray("[S]\nA=1\n[T]\nB=2\n") << "S" << "v"
                                                      << QByteArray("[S]\nA=1\nK=v\r\n[T]\nB=2\n") << "v";
    QTest::newRow("LF file keeps its lines, replaced") << true << QByteArray("[S]\nK=1\nB=2\n") << "S" << "v"
                                                       << QByteArray("[S]\nK=v\r\nB=2\n") << "v";
    QTest::newRow("first duplicate section") << true << QByteArray("[S]\r\nK=1\r\n[S]\r\nK=2\r\n") << "S" << "v"
                                             << QByteArray("[S]\r\nK=v\r\n[S]\r\nK=2\r\n") << "v";
    // The writer looks for the key in the first section of that name, as the reader does.
    // Replacing the K=2 further down would store a value that readProfileString could not find.
    QTest::newRow("key only in second duplicate") << true << QByteArray("[S]\r\nA=1\r\n[S]\r\nK=2\r\n") << "S" << "v"
                                                  << QByteArray("[S]\r\nA=1\r\nK=v\r\n[S]\r\nK=2\r\n") << "v";
    QTest::newRow("first duplicate key") << true << QByteArray("[S]\r\nK=1\r\nK=2\r\n") << "S" << "v"
                                         << QByteArray("[S]\r\nK=v\r\nK=2\r\n") << "v";
    QTest::newRow("header with blanks") << true << QByteArray(" [ S ] \r\nA=1\r\n") << "S" << "v"
                                        << QByteArray(" [ S ] \r\nA=1\r\nK=v\r\n") << "v";
    QTest::newRow("byte order mark") << true << QByteArray("\xEF\xBB\xBF[S]\r\nA=1\r\n") << "S" << "v"
                                     << QByteArray("\xEF\xBB\xBF[S]\r\nA=1\r\nK=v\r\n") << "v";
    // The value ends at its first line break. Written out in full, "a\r\n[X]" would put a header
    // of its own into the file and turn the entries after it into those of section X.
    QTest::newRow("line break in value") << true << QByteArray() << "S" << "a\r\n[X]"
                                         << QByteArray("[S]\r\nK=a\r\n") << "a";
    // U+FEFF is a byte order mark only at the start of the file.
    QTest::newRow("value starting with U+FEFF") << true << QByteArray("[S]\r\n") << "S" << QStringLiteral("\ufeffv")
                                                << QByteArray("[S]\r\nK=\xEF\xBB\xBFv\r\n") << QStringLiteral("\ufeffv");
    QTest::newRow("section starting with U+FEFF") << true << QByteArray("[S]\r\nK=1\r\n") << QStringLiteral("\ufeffS")
                                                  << "v" << QByteArray("[S]\r\nK=1\r\n[\xEF\xBB\xBFS]\r\nK=v\r\n")
                                                  << "v";
    QTest::newRow("UTF-8 value") << true << QByteArray() << "S" << QString::fromUtf8("/home/zo\u00eb/")
                                 << QByteArray("[S]\r\nK=/home/zo\xc3\xab/\r\n") << QString::fromUtf8("/home/zo\u00eb/");

    // Comments, unknown sections and keys, blank lines, lines that are no
    // entry, odd blanks, bytes that are not UTF-8 and mixed line endings
    // stay exactly as they were, around a replaced and an added key.
    const QByteArray head = "; written by hand  \r\n"
                            "\xff\xfe odd line\n"
                            "[Other]\r\n"
                            "x = 1 \t\r\n"
                            "\r\n"
                            "[S]\r\n"
                            "  A\t=  spaced  \r\n"
                            "no equals sign\r\n";
    // It opens with a blank line that still belongs to [S]. An added key lands before that line,
    // which is the same place where the replaced K stands, so both rows can expect head, K=v,
    // tail.
    const QByteArray tail = "\r\n"
                            "[Z]\n"
                            "k=\"q\"\r\n"
                            "\t\r\n";
    // The head contains bytes that do not decode as UTF-8. The writer would damage them if it
    // turned the whole file into text and back.
    QTest::newRow("other lines kept, added") << true << head + tail << "S" << "v" << head + "K=v\r\n" + tail << "v";
    QTest::newRow("other lines kept, replaced")
        << true << head + "K=old\r\n" + tail << "S" << "v" << head + "K=v\r\n" + tail << "v";
}

void TestSettings::writeProfile()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    QFETCH(QString, readBack);

    const QString path = m_dir.filePath(QStringLiteral("write.ini"));
    QFile::remove(path);
    if (fileExists)
        writeBytes(path, before);

    writeProfileString(section, QStringLiteral("K"), value, path);
    QCOMPARE(readBytes(path), after);
    // The default differs from every expected value, so a key stored as empty is not confused with
    // one that was not stored.
    QCOMPARE(readProfileString(section, QStringLiteral("K"), QStringLiteral("<missing>"), path), readBack);
}

void TestSettings::writeFailure_data()
{
    QTest::addColumn<QString>("path");
    // Both fail for root as well, so the test does not depend on who runs it.
    QTest::newRow("folder missing") << m_dir.filePath(QStringLiteral("no such folder/VE_2.ini"));
    QTest::newRow("folder in the file's place") << m_dir.path();
    QTest::newRow("read-only file system") << QStringLiteral("/proc/parvane.ini");
}

void TestSettings::writeFailure()
{
    QFETCH(QString, path);
    QCOMPARE(errorOf([&] { writeProfileString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"), path); }),
             "Unable to write to " + path);
    // A failed write must not leave a new file behind. The check asks for a regular file because
    // in one row the path is a folder that exists all along.
    QVERIFY(!QFileInfo(path).isFile());
}

// -------------------------------------------------------------- window size

void TestSettings::readWindowSize_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    // A side that is absent or cannot be read as a number is 0, with no error raised. Each side is
    // judged on its own, so a bad width does not cost the stored height.
    QTest::newRow("no file") << false << QByteArray() << 0 << 0;
    QTest::newRow("stored") << true << QByteArray("[frmsplit]\r\nW=640\r\nH=480\r\n") << 640 << 480;
    QTest::newRow("only height") << true << QByteArray("[frmsplit]\r\nW=0\r\nH=700\r\n") << 0 << 700;
    // The number is read by the same rules as in conversion_data(): 0x200 and $200 both mean 512,
    // and 2147483648 is out of range and gives 0.
    QTest::newRow("0x hex") << true << QByteArray("[frmsplit]\r\nW=0x200\r\n") << 512 << 0;
    QTest::newRow("$ hex") << true << QByteArray("[frmsplit]\r\nW=$200\r\n") << 512 << 0;
    QTest::newRow("blanks around value") << true << QByteArray("[frmsplit]\r\nW =  640  \r\n") << 640 << 0;
    QTest::newRow("letters") << true << QByteArray("[frmsplit]\r\nW=abc\r\nH=12x\r\n") << 0 << 0;
    QTest::newRow("empty") << true << QByteArray("[frmsplit]\r\nW=\r\nH=\r\n") << 0 << 0;
    QTest::newRow("out of range") << true << QByteArray("[frmsplit]\r\nW=2147483648\r\n") << 0 << 0;
    // Reading checks the syntax but not whether the size makes sense. Negative or tiny sides come
    // through and are corrected by usableWindowSide().
    QTest::newRow("negative passed on") << true << QByteArray("[frmsplit]\r\nW=-5\r\n") << -5 << 0;
    QTest::newRow("other section") << true << QByteArray("[other]\r\nW=640\r\n") << 0 << 0;
}

void TestSettings::readWindowSize()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, content);
    QFETCH(int, width);
    QFETCH(int, height);

    const QString path = m_dir.filePath(QStringLiteral("VE_2.ini"));
    QFile::remove(path);
    if (fileExists)
        writeBytes(path, content);
    QCOMPARE(ReadWindowWidth(QStringLiteral("frmsplit"), path), width);
    QCOMPARE(ReadWindowHeight(QStringLiteral("frmsplit"), path), height);
}

void TestSettings::saveWindowSize()
{
    const QString path = m_dir.filePath(QStringLiteral("save/VE_2.ini"));
    // SaveWindowSize does not make the folder, as the "missing" path at the end of this test
    // shows, so the test has to.
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("save"))));
    QFile::remove(path);

    // A new file holds the section with "W" before "H".
    SaveWindowSize(QSize(502, 609), QStringLiteral("frmsplit"), path);
    QCOMPARE(readBytes(path), QByteArray("[frmsplit]\r\nW=502\r\nH=609\r\n"));

    // Existing values are replaced where they stand.
    writeBytes(path, "[Frmsplit]\r\nH=1\r\nX=keep\r\nW=2\r\n");
    // Width and height are found by key, not by position: H stands before W here and stays there,
    // with the foreign line X between them untouched.
    SaveWindowSize(QSize(800, 600), QStringLiteral("frmsplit"), path);
    QCOMPARE(readBytes(path), QByteArray("[Frmsplit]\r\nH=600\r\nX=keep\r\nW=800\r\n"));
    QCOMPARE(ReadWindowWidth(QStringLiteral("frmsplit"), path), 800);
    QCOMPARE(ReadWindowHeight(QStringLiteral("frmsplit"), path), 600);

    const QString bad = m_dir.filePath(QStringLiteral("missing/VE_2.ini"));
    QCOMPARE(errorOf([&] { SaveWindowSize(QSize(1, 1), QStringLiteral("frmsplit"), bad); }),
             "Unable to write to " + bad);
}

void TestSettings::usableWindowSide_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("side");
    QTest::newRow("fits") << 640 << 1080 << 640;
    QTest::newRow("the whole area") << 1080 << 1080 << 1080;
    // The lower bound is the minimum window width, 320 in these rows. A stored 1 or -500 is raised
    // to it, so a damaged file cannot produce a window too small to use.
    QTest::newRow("one pixel") << 1 << 1080 << 320;
    QTest::newRow("negative") << -500 << 1080 << 320;
    QTest::newRow("far larger than the screen") << 100000 << 1080 << 1080;
    // When the two limits contradict each other, the minimum wins: 100000 is cut to the available
    // 200 and still comes out as 320. A plain clamp with its bounds in the wrong order would not
    // be defined here.
    QTest::newRow("screen smaller than the minimum") << 100000 << 200 << 320;
}

void TestSettings::usableWindowSide()
{
    QFETCH(int, stored);
    QFETCH(int, available);
    QFETCH(int, side);
    // The leading :: is needed because the test slot has the same name as the function and hides
    // it inside the class. The same holds for the geometry tests that follow.
    QCOMPARE(::usableWindowSide(stored, kMinimumWindowSize.width(), available), side);
}

void TestSettings::placedOnScreen_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("topLeft");
    // Half of the free space goes on each side: (1920 - 500) / 2 = 710 and (1040 - 600) / 2 = 220.
    QTest::newRow("centred") << QRect(0, 0, 500, 600) << QRect(0, 0, 1920, 1040) << QPoint(710, 220);
    // The area's own origin is added, and the frame's present position plays no part: 1920 + (1280
    // - 500) / 2 = 2310 and 30 + (994 - 600) / 2 = 227.
    QTest::newRow("second screen, below a panel") << QRect(5, 5, 500, 600) << QRect(1920, 30, 1280, 994)
                                                  << QPoint(2310, 227);
    // Centring would put the top at a negative offset and the title bar out of reach. A side
    // longer than the area therefore starts at the area's edge, here y = 30.
    QTest::newRow("taller than the area") << QRect(0, 0, 500, 2000) << QRect(0, 30, 1920, 1010)
                                          << QPoint(710, 30);
    QTest::newRow("larger both ways") << QRect(-3000, -3000, 4000, 3000) << QRect(100, 0, 1820, 1080)
                                      << QPoint(100, 0);
}

void TestSettings::placedOnScreen()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, available);
    QFETCH(QPoint, topLeft);
    QCOMPARE(::placedOnScreen(frame, available), topLeft);
}

void TestSettings::heldWithinArea_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QSize>("held");
    // Left, top, right, bottom. In the 1280 x 1024 area this leaves 1280 - 2 = 1278 by 1024 - 25 =
    // 999 for the window's content, the numbers used in the rows below.
    const QMargins titleBar(1, 24, 1, 1);
    QTest::newRow("fits with its frame") << QSize(502, 609) << titleBar << QSize(1280, 1024) << QSize(502, 609);
    QTest::newRow("just fits") << QSize(1278, 999) << titleBar << QSize(1280, 1024) << QSize(1278, 999);
    QTest::newRow("a maximized window's size") << QSize(1280, 1005) << titleBar << QSize(1280, 1024)
                                               << QSize(1278, 999);
    // Each side is limited separately. The width of 600 stays, so the window does not keep its
    // proportions.
    QTest::newRow("too tall only") << QSize(600, 1024) << titleBar << QSize(1280, 1024) << QSize(600, 999);
    QTest::newRow("no frame known") << QSize(1280, 1024) << QMargins() << QSize(1280, 1024) << QSize(1280, 1024);
}

void TestSettings::heldWithinArea()
{
    QFETCH(QSize, size);
    QFETCH(QMargins, frame);
    QFETCH(QSize, area);
    QFETCH(QSize, held);
    QCOMPARE(::heldWithinArea(size, frame, area), held);
}

void TestSettings::placedWindow_data()
{
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<bool>("resizable");
    QTest::addColumn<QRect>("client");
    // The frame adds 2 to the width and 25 to the height. A client that fills the 1280 x 1024
    // screen is thus 1278 x 999 and begins at (1, 20).
    const QMargins openbox(1, 20, 1, 5);
    const QRect screen(0, 0, 1280, 1024);
    // The client stands inside its frame, and the frame inside the area.
    QTest::newRow("closed maximized, frame known") << QSize(1280, 1005) << openbox << screen << true
                                                   << QRect(1, 20, 1278, 999);
    // With an empty frame the result leaves room for an assumed one: 4 at the left and 30 at the
    // top, 8 in width and 34 in height altogether, so 1280 - 8 = 1272 and 1024 - 34 = 990. Without
    // this allowance the title bar could end up outside the screen once the frame appears.
    QTest::newRow("closed maximized, frame not known yet")
        << QSize(1280, 1005) << QMargins() << screen << true << QRect(4, 30, 1272, 990);
    // Negative margins cannot describe a real frame. They are treated as "not known yet" and give
    // the same result as the row above.
    QTest::newRow("frame being worked out") << QSize(1280, 1005) << QMargins(0, 0, -1271, -989) << screen << true
                                            << QRect(4, 30, 1272, 990);
    // The window is centred together with its frame, 504 x 634: (1280 - 504) / 2 = 388 and (1024 -
    // 634) / 2 = 195. The client then lies a further 1 and 20 inside, at (389, 215).
    QTest::newRow("the form's own size, centred") << QSize(502, 609) << openbox << screen << true
                                                  << QRect(389, 215, 502, 609);
    QTest::newRow("below a panel, second screen") << QSize(502, 609) << openbox << QRect(1280, 30, 1280, 994)
                                                  << true << QRect(1669, 230, 502, 609);
    // A window that cannot be resized keeps its size even if it is larger than the area. Its frame
    // then starts at the area's corner, so the title bar stays visible.
    QTest::newRow("fixed size, larger than the area")
        << QSize(900, 700) << openbox << QRect(0, 0, 800, 600) << false << QRect(1, 20, 900, 700);
}

void TestSettings::placedWindow()
{
    QFETCH(QSize, wanted);
    QFETCH(QMargins, frame);
    QFETCH(QRect, area);
    QFETCH(bool, resizable);
    QFETCH(QRect, client);
    QCOMPARE(::placedWindow(wanted, frame, area, resizable), client);
}

void TestSettings::heldInsideArea_data()
{
    QTest::addColumn<QRect>("asked");
    QTest::addColumn<QRect>("actual");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<bool>("resizable");
    QTest::addColumn<QRect>("client"); // a null rectangle: left where it is
    const QMargins openbox(1, 20, 1, 5);
    const QRect screen(0, 0, 1280, 1024);
    // The client rectangle whose frame covers the screen exactly. It serves as the position asked
    // for in several rows.
    const QRect fitting(1, 20, 1278, 999);
    QTest::newRow("where it was asked to be") << fitting << fitting << openbox << screen << true << QRect();
    // Being somewhere other than asked is no reason to act. As long as the frame lies inside the
    // area, the window manager's choice stands.
    QTest::newRow("put elsewhere, inside") << fitting.translated(-1, -20) << QRect(20, 40, 600, 500) << openbox
                                           << screen << true << QRect();
    // The window manager took the client position asked for as the
    // frame's: the frame ran 20 px below the screen. Asked again, less
    // that offset, the frame lands at the corner.
    QTest::newRow("client position taken as the frame's")
        << fitting << QRect(2, 40, 1278, 999) << openbox << screen << true << QRect(0, 0, 1278, 999);
    // The reverse: the frame's position taken as the client's, the title
    // bar above the screen.
    QTest::newRow("frame position taken as the client's")
        << fitting << QRect(0, 0, 1278, 999) << openbox << screen << true << QRect(2, 40, 1278, 999);
    // The offset matches neither frame corner, so no correction for it is made. The window moves
    // just until its frame touches the edges: 1280 - 1 - 500 = 779 and 1024 - 5 - 600 = 419.
    QTest::newRow("moved otherwise: as little as it must")
        << QRect(100, 100, 500, 600) << QRect(900, 500, 500, 600) << openbox << screen << true
        << QRect(779, 419, 500, 600);
    QTest::newRow("too large: held within the area") << fitting << QRect(1, 20, 1280, 1005) << openbox << screen
                                                     << true << QRect(1, 20, 1278, 999);
    QTest::newRow("too large, fixed size: corner inside")
        << QRect(1, 20, 900, 700) << QRect(-50, -50, 900, 700) << openbox << QRect(0, 0, 800, 600) << false
        << QRect(1, 20, 900, 700);
    // The frame still reaches beyond the area, but its corner is in place and the size is fixed,
    // so nothing can be improved. Answering with a rectangle here would ask for the same position
    // over and over.
    QTest::newRow("too large, fixed size, corner in place")
        << QRect(1, 20, 900, 700) << QRect(1, 20, 900, 700) << openbox << QRect(0, 0, 800, 600) << false
        << QRect();
    // While the margins are negative, it cannot be told where the frame is, so the window is left
    // alone.
    QTest::newRow("frame being worked out") << fitting << QRect(0, 0, 1278, 999) << QMargins(0, 0, -1271, -989)
                                            << screen << true << QRect();
    QTest::newRow("no frame") << QRect(0, 0, 1280, 1024) << QRect(0, 24, 1280, 1024) << QMargins() << screen
                              << true << QRect(0, 0, 1280, 1024);
}

void TestSettings::heldInsideArea()
{
    QFETCH(QRect, asked);
    QFETCH(QRect, actual);
    QFETCH(QMargins, frame);
    QFETCH(QRect, area);
    QFETCH(bool, resizable);
    QFETCH(QRect, client);
    const std::optional<QRect> held = ::heldInsideArea(asked, actual, frame, area, resizable);
    // An empty optional becomes a null rectangle, which is how the rows write "leave it where it
    // is".
    QCOMPARE(held.value_or(QRect()), client);
    // Where it is asked to go, less any offset the window manager adds, its
    // frame stands inside the area (or with its corner in it).
    if (held) {
        // Plays the window manager's part. If the offset between asked and actual position equals
        // the frame's corner, in one direction or the other, the same offset is applied to the new
        // request; otherwise the request is taken literally. In the row "client position taken as
        // the frame's", (0, 0) moves by (1, 20), and with its margins added it covers the screen
        // exactly.
        const QRect landed = held->translated(actual.topLeft() - asked.topLeft() == QPoint(frame.left(), frame.top())
                                                  || asked.topLeft() - actual.topLeft()
                                                         == QPoint(frame.left(), frame.top())
                                                  ? actual.topLeft() - asked.topLeft()
                                                  : QPoint())
                                 .marginsAdded(frame);
        // The second condition is for windows of fixed size that are larger than the area: they
        // cannot be contained, but their top left corner must match.
        QVERIFY(area.contains(landed) || landed.topLeft() == area.topLeft());
    }
}

// ------------------------------------------------------------- history file

void TestSettings::splitCount_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("countBefore");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("41 plus 1") << true << QByteArray("[Stat]\r\nNumber=41\r\n") << 1 << 41
                               << QByteArray("[Stat]\r\nNumber=42\r\n");
    // The sum wraps within 32 bits instead of stopping or raising an error: 2147483647 + 1 is
    // stored as -2147483648, which the next read accepts as an ordinary number.
    QTest::newRow("wraps at the top") << true << QByteArray("[Stat]\r\nNumber=2147483647\r\n") << 1 << 2147483647
                                      << QByteArray("[Stat]\r\nNumber=-2147483648\r\n");
    QTest::newRow("wraps at the bottom") << true << QByteArray("[Stat]\r\nNumber=-2147483648\r\n") << -1
                                         << std::numeric_limits<qint32>::min()
                                         << QByteArray("[Stat]\r\nNumber=2147483647\r\n");
    // The count is read by the conversion rules, so $10 is 16. It is written back in decimal,
    // whatever form it had.
    QTest::newRow("hex count rewritten as decimal") << true << QByteArray("[Stat]\r\nNumber=$10\r\n") << 1 << 16
                                                    << QByteArray("[Stat]\r\nNumber=17\r\n");
    // A count that cannot be read starts again from 0 instead of stopping
    // every later split.
    QTest::newRow("Number missing") << true << QByteArray("[History]\r\nLast Dir=/m/\r\n[Stat]\r\n") << 1 << 0
                                    << QByteArray("[History]\r\nLast Dir=/m/\r\n[Stat]\r\nNumber=1\r\n");
    QTest::newRow("Stat missing") << true << QByteArray("[History]\r\nLast Dir=/m/\r\n") << 1 << 0
                                  << QByteArray("[History]\r\nLast Dir=/m/\r\n[Stat]\r\nNumber=1\r\n");
    QTest::newRow("Number empty") << true << QByteArray("[Stat]\r\nNumber=\r\n") << 1 << 0
                                  << QByteArray("[Stat]\r\nNumber=1\r\n");
    QTest::newRow("Number blank") << true << QByteArray("[Stat]\r\nNumber=   \r\n") << 1 << 0
                                  << QByteArray("[Stat]\r\nNumber=1\r\n");
    QTest::newRow("Number not a number") << true << QByteArray("[Stat]\r\nNumber=many\r\n") << 1 << 0
                                         << QByteArray("[Stat]\r\nNumber=1\r\n");
    QTest::newRow("no file") << false << QByteArray() << 1 << 0 << QByteArray("[Stat]\r\nNumber=1\r\n");
}

void TestSettings::splitCount()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, before);
    QFETCH(int, n);
    QFETCH(int, countBefore);
    QFETCH(QByteArray, after);

    const QString path = m_dir.filePath(QStringLiteral("zo3rez.ini"));
    QFile::remove(path);
    if (fileExists)
        writeBytes(path, before);

    // Read before adding, so that the row checks the starting count by itself. An unreadable count
    // gives 0 here and raises no error.
    QCOMPARE(ReadSplitCount(path), countBefore);
    AddToSplitCount(n, path);
    QCOMPARE(readBytes(path), after);
}

void TestSettings::splitCountWriteFailure()
{
    // Nothing creates the folder "gone". Unlike a count that cannot be read, a count that cannot
    // be stored is reported.
    const QString path = m_dir.filePath(QStringLiteral("gone/zo3rez.ini"));
    QCOMPARE(errorOf([&] { AddToSplitCount(1, path); }), "Unable to write to " + path);
}

void TestSettings::lastDir()
{
    const QString path = m_dir.filePath(QStringLiteral("history-lastdir.ini"));
    QFile::remove(path);
    // Neither a missing file nor a file without the section is an error: both give an empty folder
    // name.
    QCOMPARE(readLastDir(path), QString());

    writeBytes(path, "[Stat]\r\nNumber=0\r\n");
    QCOMPARE(readLastDir(path), QString());

    // The first selection appends the section; later ones replace the value.
    writeLastDir(QStringLiteral("/music/old/"), path);
    writeLastDir(QStringLiteral("/music/new folder/"), path);
    // Two writes leave one "Last Dir" line. The blank inside the folder name and the separator at
    // its end are kept, and the [Stat] section written by the split counter stays in front.
    QCOMPARE(readBytes(path), QByteArray("[Stat]\r\nNumber=0\r\n[History]\r\nLast Dir=/music/new folder/\r\n"));
    QCOMPARE(readLastDir(path), QStringLiteral("/music/new folder/"));
    QCOMPARE(ReadSplitCount(path), 0);
}

void TestSettings::historyFileCreated()
{
    const QString path = m_dir.filePath(QStringLiteral("history-new.ini"));
    QFile::remove(path);
    createHistoryFileIfMissing(path);
    QCOMPARE(readBytes(path), QByteArray("[Stat]\r\nNumber=0\r\n"));

    const QString bad = m_dir.filePath(QStringLiteral("missing/zo3rez.ini"));
    QCOMPARE(errorOf([&] { createHistoryFileIfMissing(bad); }), "Unable to write to " + bad);
}

void TestSettings::existingHistoryFileUntouched_data()
{
    QTest::addColumn<QByteArray>("content");
    // What counts is whether the file exists, not what it holds. Even an empty file is left empty
    // and does not get the [Stat] section.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("without Stat") << QByteArray("[History]\nLast Dir=/m/");
    QTest::newRow("with a count") << QByteArray("[Stat]\r\nNumber=9\r\n");
    // The length is passed because the data begins with a zero byte, at which a QByteArray built
    // from the bare literal would end.
    QTest::newRow("not a profile file") << QByteArray("\x00\x01\xff binary", 10);
}

void TestSettings::existingHistoryFileUntouched()
{
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath(QStringLiteral("history-old.ini"));
    writeBytes(path, content);
    createHistoryFileIfMissing(path);
    QCOMPARE(readBytes(path), content);
}

// -------------------------------------------------------------------- paths

void TestSettings::paths()
{
    QCOMPARE(windowIniPath(QStringLiteral("/opt/parvane")), QStringLiteral("/opt/parvane/VE_2.ini"));
    // A separator is added only where the folder does not end in one. For the root folder the
    // result is thus "/VE_2.ini" and not "//VE_2.ini".
    QCOMPARE(windowIniPath(QStringLiteral("/opt/parvane/")), QStringLiteral("/opt/parvane/VE_2.ini"));
    QCOMPARE(windowIniPath(QStringLiteral("/")), QStringLiteral("/VE_2.ini"));
    QCOMPARE(historyIniPath(QStringLiteral("/home/u/.config")), QStringLiteral("/home/u/.config/zo3rez.ini"));

    // The configuration folder follows XDG_CONFIG_HOME as it is now, without
    // a trailing separator.
    ScopedConfigHome home;
    QCOMPARE(userConfigDir(), home.path());
    {
        // The inner braces end this override before the next one begins, so each block starts from
        // the folder that ScopedConfigHome set.
        ScopedEnv slash("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/"));
        QCOMPARE(userConfigDir(), home.path());
        QCOMPARE(historyIniPath(userConfigDir()), home.path() + "/zo3rez.ini");
    }
    {
        // The variable is set to an empty value here, which counts the same as not being set: the
        // folder falls back to .config in the home folder.
        ScopedEnv unset("XDG_CONFIG_HOME", QByteArray());
        QCOMPARE(userConfigDir(), QDir::homePath() + "/.config");
    }
}

// -------------------------------------------------------------- "Ask" store

void TestSettings::writeAskFile(const QString &configHome, const QByteArray &bytes)
{
    const QString folder = configHome + "/Halvorin";
    // A QVERIFY that fails in this helper returns from the helper alone. The calling test is
    // marked as failed but carries on.
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/Parvane.conf";
    writeBytes(path, bytes);
    // QSettings tells that a file has changed by its size and modification
    // time, and file times move in clock ticks of some milliseconds: give
    // every edit its own time, as an edit by hand between two runs has.
    QFile file(path);
    // ReadWrite opens the file without emptying it, whereas WriteOnly would discard the bytes just
    // written.
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The first edit is dated 999 seconds ago, the second 998, and so on, so two edits are at
    // least a second apart. The dates also stay in the past for the first 999 edits, and a later
    // write by the store itself, dated now, differs from them as well.
    QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-1000 + ++m_askEdits),
                             QFileDevice::FileModificationTime));
}

static QString askFilePath(const ScopedConfigHome &home)
{
    return home.path() + "/Halvorin/Parvane.conf";
}

// Looks at the file by way of QSettings and not of AskStore, so a mistake shared by the store's
// reader and writer would still be noticed. A key without a group is looked up in the [General]
// section of an INI file.
static QVariant storedAsk(const ScopedConfigHome &home)
{
    return QSettings(askFilePath(home), QSettings::IniFormat).value(QStringLiteral("Ask"));
}

void TestSettings::askAbsentIsCreated()
{
    ScopedConfigHome home;
    // A store without the value means "ask", and reading it has a side effect: the default 1 is
    // written at once.
    QVERIFY(AskStore::readAtStartup());
    QCOMPARE(storedAsk(home), QVariant(QStringLiteral("1")));

    // Also when the file exists but holds other values only.
    writeAskFile(home.path(), "[General]\nOther=5\n");
    QVERIFY(AskStore::readAtStartup());
    QCOMPARE(storedAsk(home), QVariant(QStringLiteral("1")));
    // Adding the value must not cost the other entries of the file.
    QVERIFY(readBytes(askFilePath(home)).contains("Other=5"));
}

void TestSettings::askStoredValue_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("ask");
    QTest::addColumn<QString>("error");

    QTest::newRow("0") << QByteArray("0") << false << QString();
    QTest::newRow("1") << QByteArray("1") << true << QString();
    QTest::newRow("7") << QByteArray("7") << true << QString();
    QTest::newRow("-1") << QByteArray("-1") << true << QString();
    // The value is an unsigned 32-bit number, and whatever is not 0 means "ask". 4294967295 is the
    // last one accepted; 4294967296 further down is refused.
    QTest::newRow("largest unsigned") << QByteArray("4294967295") << true << QString();
    QTest::newRow("blanks around") << QByteArray("  0  ") << false << QString();

    const QString getFailed = QStringLiteral("Failed to get data for 'Ask'");
    const QString wrongType = QStringLiteral("Invalid data type for 'Ask'");
    // Which of the two errors appears depends on the length of the unreadable text: up to 4 bytes
    // give the wrong type, more give failed data.
    QTest::newRow("empty") << QByteArray("") << false << wrongType;
    QTest::newRow("3 letters") << QByteArray("yes") << false << wrongType;
    QTest::newRow("4 letters") << QByteArray("true") << false << wrongType;
    QTest::newRow("5 letters") << QByteArray("false") << false << getFailed;
    // The length is counted in UTF-8 bytes, not in characters. The first letter takes two bytes,
    // so with two exclamation marks the text has 4 bytes, and with three it has 5 bytes but still
    // just 4 characters.
    QTest::newRow("4 bytes, 3 characters") << QByteArray("\xc3\xbc!!") << false << wrongType;
    QTest::newRow("5 bytes, 4 characters") << QByteArray("\xc3\xbc!!!") << false << getFailed;
    QTest::newRow("hex text") << QByteArray("0x7") << false << wrongType;
    QTest::newRow("above 32 bits") << QByteArray("4294967296") << false << getFailed;
    // QSettings splits a value at an unquoted comma into a list of strings. This is not a single
    // text, so the length rule does not apply, although "1,0" has 3 bytes.
    QTest::newRow("list") << QByteArray("1,0") << false << getFailed;
}

void TestSettings::askStoredValue()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, ask);
    QFETCH(QString, error);

    ScopedConfigHome home;
    const QByteArray content = "[General]\nAsk=" + stored + "\n";
    writeAskFile(home.path(), content);

    if (error.isEmpty())
        QCOMPARE(AskStore::readAtStartup(), ask);
    else
        QCOMPARE(errorOf([] { AskStore::readAtStartup(); }), error);
    // Reading a stored value never writes.
    QCOMPARE(readBytes(askFilePath(home)), content);
}

void TestSettings::askWriteAtClose()
{
    ScopedConfigHome home;

    // Written into a store that does not exist yet.
    AskStore::writeAtClose(false);
    QCOMPARE(storedAsk(home), QVariant(QStringLiteral("0")));
    QVERIFY(!AskStore::readAtStartup());

    AskStore::writeAtClose(true);
    QCOMPARE(storedAsk(home), QVariant(QStringLiteral("1")));
    QVERIFY(AskStore::readAtStartup());

    // 7 reads as "ask" and is stored back as 1; other values stay.
    writeAskFile(home.path(), "[General]\nAsk=7\nOther=x\n");
    // Reading leaves the 7 in the file. It turns into 1 only when the answer is written at the
    // close.
    QVERIFY(AskStore::readAtStartup());
    AskStore::writeAtClose(true);
    QCOMPARE(storedAsk(home), QVariant(QStringLiteral("1")));
    QVERIFY(readBytes(askFilePath(home)).contains("Other=x"));

    // A value that cannot be read is simply replaced.
    writeAskFile(home.path(), "[General]\nAsk=garbage\n");
    AskStore::writeAtClose(false);
    // writeAtClose does not look at the old value first. Text that would make readAtStartup raise
    // an error therefore cannot block the write, and the store is readable again afterwards.
    QVERIFY(!AskStore::readAtStartup());
}

void TestSettings::askSeesChangesBetweenAccesses()
{
    // Nothing is kept between accesses: an edit of the file between two of
    // them is seen by the second, also when its size stays the same.
    ScopedConfigHome home;
    writeAskFile(home.path(), "[General]\nAsk=0\n");
    QVERIFY(!AskStore::readAtStartup());
    // Ask=0 and Ask=7 give files of equal length, so the file time set by writeAskFile is the only
    // thing by which QSettings can notice the change.
    writeAskFile(home.path(), "[General]\nAsk=7\n");
    QVERIFY(AskStore::readAtStartup());
    writeAskFile(home.path(), "[General]\nAsk=0\n");
    QVERIFY(!AskStore::readAtStartup());
    writeAskFile(home.path(), "[General]\n");
    // The entry is gone again, so this read behaves like a first start: it answers "ask" and puts
    // 1 back into the file.
    QVERIFY(AskStore::readAtStartup());
    QCOMPARE(storedAsk(home), QVariant(QStringLiteral("1")));
}

void TestSettings::askFollowsConfigHome()
{
    // Each access looks for the store in the configuration folder as it is
    // at that moment, not where the first access of the process found it.
    ScopedConfigHome first;
    AskStore::writeAtClose(false);
    QVERIFY(!AskStore::readAtStartup());

    ScopedConfigHome second;
    // The first store holds 0. A true answer therefore shows that the second, still empty folder
    // was used.
    QVERIFY(AskStore::readAtStartup());
    QCOMPARE(storedAsk(second), QVariant(QStringLiteral("1")));
    QCOMPARE(storedAsk(first), QVariant(QStringLiteral("0")));
}

void TestSettings::askStoreCannotBeOpened_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("atStartup");
    // Crosses the three situations with both kinds of access, which makes six rows. addRow formats
    // its name like printf, so each row gets a name of its own.
    for (const bool atStartup : {true, false}) {
        const char *access = atStartup ? "read" : "write";
        QTest::addRow("file is a folder, %s", access) << "folder" << atStartup;
        QTest::addRow("file does not parse, %s", access) << "garbled" << atStartup;
        QTest::addRow("folder cannot be created, %s", access) << "nofolder" << atStartup;
    }
}

void TestSettings::askStoreCannotBeOpened()
{
    QFETCH(QString, situation);
    QFETCH(bool, atStartup);

    // "ask" is taken, nothing is written and no error is raised.
    ScopedConfigHome home;
    // Filled only for the "nofolder" rows, yet it must last until the end of the test, which a
    // plain object inside the branch would not. As it is declared after home, it ends first and
    // hands the variable back before home is undone.
    std::optional<ScopedEnv> elsewhere;
    const QString path = askFilePath(home);
    // The header lacks its closing bracket, so the file cannot be parsed. It does contain Ask=0,
    // so a true answer at startup shows that no value was picked out of it.
    const QByteArray garbled = "[General\nAsk=0\n";
    if (situation == "folder")
        QVERIFY(QDir().mkpath(path));
    else if (situation == "garbled")
        writeAskFile(home.path(), garbled);
    else
        elsewhere.emplace("XDG_CONFIG_HOME", "/proc/parvane-config");

    if (atStartup)
        QVERIFY(AskStore::readAtStartup());
    else
        QCOMPARE(errorOf([] { AskStore::writeAtClose(false); }), QStringLiteral("<no error>"));

    // The obstacle must still be there unchanged: the folder is not replaced by a file, the
    // garbled text is not overwritten, and no folder appears under /proc.
    if (situation == "folder")
        QVERIFY(QFileInfo(path).isDir());
    else if (situation == "garbled")
        QCOMPARE(readBytes(path), garbled);
    else
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/parvane-config")));
}

void TestSettings::askWriteFails()
{
    // The store's folder is there, but no file can be made in it: "Halvorin"
    // leads into /proc, where even root cannot create files.
    ScopedConfigHome home;
    QVERIFY(QFile::link(QStringLiteral("/proc"), home.path() + "/Halvorin"));

    const QString failed = QStringLiteral("Failed to set data for 'Ask'");
    // Here the store counts as opened and the write itself fails, which is reported. This differs
    // from askStoreCannotBeOpened(), where the failure is passed over in silence.
    QCOMPARE(errorOf([] { AskStore::writeAtClose(true); }), failed);
    QCOMPARE(errorOf([] { AskStore::readAtStartup(); }), failed); // creating the absent value
}

// Each write is seen by the next read of this process at once, also a value
// of the same size written within one tick of the file clock (QSettings,
// which reads the store, tells a changed file by its size and time).
void TestSettings::askWritesAreSeenAtOnce()
{
    ScopedConfigHome home;
    for (int i = 0; i < 200; ++i) {
        // The answers alternate, starting with false, so each write changes the value while 0 and
        // 1 keep the file size the same. The last round, i = 199, writes true, which is why 1 is
        // expected after the loop.
        const bool ask = i % 2 == 1;
        AskStore::writeAtClose(ask);
        QVERIFY2(AskStore::readAtStartup() == ask, qPrintable(QStringLiteral("write %1 unseen").arg(i)));
    }
    QCOMPARE(storedAsk(home), QVariant(QStringLiteral("1")));
}

void TestSettings::askLockPlaysNoPart_data()
{
    QTest::addColumn<QByteArray>("lock");
    QTest::addColumn<bool>("held");
    // A process that has ended: its number names no running program.
    QProcess ended;
    ended.start(QStringLiteral("true"));
    ended.waitForFinished();
    const QByteArray gone = QByteArray::number(ended.processId()) + "\nmp3parvane\n"
                            + QSysInfo::machineHostName().toUtf8() + "\n";
    QTest::newRow("empty, from a kill while it was written") << QByteArray() << false;
    QTest::newRow("unreadable") << QByteArray("\x01\x02 not a lock") << false;
    QTest::newRow("owner gone") << gone << false;
    // The lock column is not used in this row: the test takes a real lock itself and so plays the
    // running program.
    QTest::newRow("held by a running program") << QByteArray() << true;
}

// The value is written without QSettings' lock, whose take waits without a
// limit: a lock that nobody holds any more, or one that a running program
// holds, neither keeps the close waiting nor stops the write, and is left
// to whoever made it.
void TestSettings::askLockPlaysNoPart()
{
    QFETCH(QByteArray, lock);
    QFETCH(bool, held);
    ScopedConfigHome home;
    writeAskFile(home.path(), "[General]\nAsk=1\n");
    const QString lockFile = askFilePath(home) + ".lock";
    // QLockFile has no default constructor and cannot be copied, so the optional lets the lock be
    // created in place for the held row alone. It is released when the test ends.
    std::optional<QLockFile> holder;
    if (held) {
        holder.emplace(lockFile);
        // A timeout of 0 makes the attempt return at once. The lock file is new in this fresh
        // folder, so a failure here means that the setup is wrong.
        QVERIFY(holder->tryLock(0));
    } else {
        writeBytes(lockFile, lock);
    }

    QCOMPARE(errorOf([] { AskStore::writeAtClose(false); }), QStringLiteral("<no error>"));

    QCOMPARE(storedAsk(home), QVariant(QStringLiteral("0")));
    QVERIFY(!AskStore::readAtStartup());
    // A held lock must still be held, and a file that nobody holds must keep its exact bytes, so
    // the write neither broke nor cleaned up what it found.
    if (held)
        QVERIFY(holder->isLocked());
    else
        QCOMPARE(readBytes(lockFile), lock);
}

// The store stays a file of the per-user settings: "Ask" in [General],
// every other line as it was; a new store holds just that.
void TestSettings::askFileFormat()
{
    ScopedConfigHome home;
    AskStore::writeAtClose(false);
    // A new store is written with CR LF line ends, as writeProfileString does for a new file.
    QCOMPARE(readBytes(askFilePath(home)), QByteArray("[General]\r\nAsk=0\r\n"));

    writeAskFile(home.path(), "[General]\nOther=x\nAsk=0\n\n[Window]\nAsk=9\n");
    AskStore::writeAtClose(true);
    // The replaced line ends in CR LF while the lines around it keep their LF. The Ask in [Window]
    // is a different entry and stays 9.
    QCOMPARE(readBytes(askFilePath(home)), QByteArray("[General]\nOther=x\nAsk=1\r\n\n[Window]\nAsk=9\n"));
    // Reads the result back through QSettings to show that a file with mixed line ends is still a
    // valid INI file for it.
    QSettings store(askFilePath(home), QSettings::IniFormat);
    QCOMPARE(store.value(QStringLiteral("Ask")), QVariant(QStringLiteral("1")));
    QCOMPARE(store.value(QStringLiteral("Other")), QVariant(QStringLiteral("x")));
    QCOMPARE(store.value(QStringLiteral("Window/Ask")), QVariant(QStringLiteral("9")));
}

// Creates a QCoreApplication without a window system, so the tests run without a display. This is
// enough because the geometry functions get screens and frames as plain rectangles and margins.
// The .moc file has to be included in this source file because the Q_OBJECT class is defined here
// and not in a header.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
