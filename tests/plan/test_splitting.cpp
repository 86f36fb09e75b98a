// SPDX-License-Identifier: GPL-3.0-or-later
// Many pieces of one recording, without the program around them: cue
// sheets read from their bytes, silence found in a fixture of tones and
// pauses at known places, the plans of pieces and their names.

#include "base/Text.h"
#include "plan/CueSheet.h"
#include "plan/PiecePlan.h"
#include "plan/QuietPlaces.h"
#include "plan/SilenceFinder.h"
#include "plan/TextFile.h"
#include "plan/TrackList.h"
#include "tests/fakes/TestFiles.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// PARVANE_TEST_DATA must be a string literal from the build, since "/" is glued to it by the
// preprocessor. The name goes after it unchanged, so a fixture in a folder is asked for as
// "sheets/gbk.cue".
QString fixture(const QString &name)
{
    return QStringLiteral(PARVANE_TEST_DATA "/") + name;
}

// A sheet in the shape the tests vary: the given line end, text encoded as
// asked, a byte-order mark when asked.
enum class Encoding { Utf8, Utf8Bom, Latin1, Utf16LeBom };

// Turns one text into the bytes a file would hold. The expected values in cueSheets() depend on
// these bytes, above all for the name of the recording, which is compared byte for byte.
QByteArray encoded(const QString &text, Encoding encoding)
{
    // The switch names each value of the enum and has no default, so a compiler that warns of
    // missing cases points here when an encoding is added.
    switch (encoding) {
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Utf8Bom:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case Encoding::Latin1:
        // Latin-1 has only the characters up to U+00FF, so a text passed with this encoding must
        // keep to them. The letters of kAlbum do; a curly quote or a Cyrillic letter would be lost
        // here without an error.
        return text.toLatin1();
    case Encoding::Utf16LeBom: {
        // The mark FF FE says low byte first, and the loop must write in that order. 'é', U+00E9,
        // becomes E9 00, and a plain 'T' becomes 54 00, so half the bytes of an ordinary sheet are
        // zero.
        QByteArray bytes("\xFF\xFE");
        for (const QChar c : text) {
            bytes += char(c.unicode() & 0xFF);
            bytes += char(c.unicode() >> 8);
        }
        return bytes;
    }
    }
    // Reached only by a value outside the enum; each of the four cases returns on its own.
    return {};
}

// join() puts the line end between the lines, and the one added after it closes the last line too.
// The text is encoded after joining, so in UTF-16 the line ends are two bytes per character like
// the rest.
QByteArray sheetBytes(const QStringList &lines, const QString &lineEnd, Encoding encoding)
{
    return encoded(lines.join(lineEnd) + lineEnd, encoding);
}

// An album with accented letters, so that the encoding shows.
const QStringList kAlbum = {
    QStringLiteral("REM GENRE Chanson"),
    QStringLiteral("PERFORMER \"Zoé Brûlé\""),
    QStringLiteral("TITLE \"Café Müller\""),
    QStringLiteral("FILE \"Live à Paris.mp3\" MP3"),
    QStringLiteral("  TRACK 01 AUDIO"),
    QStringLiteral("    TITLE \"Überall\""),
    QStringLiteral("    INDEX 01 00:00:00"),
    QStringLiteral("  TRACK 02 AUDIO"),
    QStringLiteral("    TITLE \"Say \"yes\" again\""),
    QStringLiteral("    PERFORMER \"Guest\""),
    QStringLiteral("    INDEX 00 02:58:70"),
    QStringLiteral("    INDEX 01 03:01:74"),
    QStringLiteral("  TRACK 03 AUDIO"),
    QStringLiteral("    FLAGS DCP"),
    QStringLiteral("    TITLE Bare words title"),
    QStringLiteral("    INDEX 01 105:59:01"),
};

} // namespace

// Lets a plan be stored as a column of test data. The plan tests build their plans in the _data
// functions and only compare them in the test itself. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(PiecePlan)

class TestSplitting : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the private slots in the order they are declared. A slot named like another
    // with _data added is not a test: it is called first to fill a table, and the test then runs
    // once for each row, reading it with QFETCH. The two names must match exactly, or the test
    // finds no data.
    void cueSheets_data();
    void cueSheets();
    void badCueSheets_data();
    void badCueSheets();
    void cueSheetFiles();
    void writtenSheetReadsBack();
    void encodings_data();
    void encodings();
    void encodingsGuessed_data();
    void encodingsGuessed();
    void trackLists_data();
    void trackLists();
    void badTrackLists_data();
    void badTrackLists();

    void silence_data();
    void silence();
    void silenceProblems();
    void silenceInStretches_data();
    void silenceInStretches();
    void silenceByLooks_data();
    void silenceByLooks();

    void plans_data();
    void plans();
    void leftOut_data();
    void leftOut();
    void planProblems_data();
    void planProblems();
    void shortPiecesJoin_data();
    void shortPiecesJoin();
    void manyShortPiecesJoin_data();
    void manyShortPiecesJoin();
    void titles();
    void snapToQuiet_data();
    void snapToQuiet();
    void trimQuiet_data();
    void trimQuiet();

    void names_data();
    void names();
    void titlesAsNames_data();
    void titlesAsNames();
    void badPatterns_data();
    void badPatterns();
    void nameProblems_data();
    void nameProblems();
};

// The album is the same in each row, in 3 line ends by 4 encodings and two more layouts, so
// cueSheets() needs one set of expected values. What must differ, the bytes of the recording's
// name, it chooses by the row's name.
void TestSplitting::cueSheets_data()
{
    QTest::addColumn<QByteArray>("bytes");

    for (const auto &[endName, end] : {std::pair{"LF", "\n"}, std::pair{"CR LF", "\r\n"}, std::pair{"CR", "\r"}}) {
        for (const auto &[encodingName, encoding] :
             {std::pair{"UTF-8", Encoding::Utf8}, std::pair{"UTF-8 with BOM", Encoding::Utf8Bom},
              std::pair{"Latin-1", Encoding::Latin1}, std::pair{"UTF-16 with BOM", Encoding::Utf16LeBom}}) {
            // The name begins with the encoding, as in "Latin-1, CR LF". cueSheets() tests for
            // that beginning, so the order of the two parts and the spelling "Latin-1" matter.
            QTest::addRow("%s, %s", encodingName, endName)
                << sheetBytes(kAlbum, QLatin1String(end), encoding);
        }
    }
    QByteArray noEndAtTheEnd = sheetBytes(kAlbum, QStringLiteral("\r\n"), Encoding::Utf8);
    // Takes off just the last CR and LF, two bytes because this row is UTF-8. The start of track 3
    // is then on a line that ends with the data, and would be lost by a reader that takes a line
    // only at its line end.
    noEndAtTheEnd.chop(2);
    QTest::newRow("no line end after the last line") << noEndAtTheEnd;
    // replaceInStrings() changes the list it is called on, hence the copy of the constant album.
    // An indent of four blanks becomes two tabs. The empty line and the line of a lone tab come
    // after the last track, so the line numbers that cueSheets() checks stay the same.
    QTest::newRow("blank lines and tabs")
        << sheetBytes(QStringList(kAlbum).replaceInStrings(QStringLiteral("  "), QStringLiteral("\t")) << QString()
                          << QStringLiteral("\t"),
                      QStringLiteral("\n"), Encoding::Utf8);
}

void TestSplitting::cueSheets()
{
    QFETCH(QByteArray, bytes);

    const CueSheetResult result = parseCueSheet(bytes);
    // The problem is compared first: QCOMPARE leaves the test when it fails, so a sheet that was
    // refused shows its message and not a later mismatch of empty fields.
    QCOMPARE(result.problem, QString());
    const CueSheet &sheet = result.sheet;
    QCOMPARE(sheet.performer, QStringLiteral("Zoé Brûlé"));
    QCOMPARE(sheet.title, QStringLiteral("Café Müller"));
    // The name of the recording is the bytes the sheet holds.
    QCOMPARE(nameBytes(sheet.file), QByteArray(QByteArrayView(QTest::currentDataTag()).startsWith("Latin-1")
                                                   ? "Live \xe0 Paris.mp3"
                                                   : "Live \xc3\xa0 Paris.mp3"));
    // The tracks are indexed below, so their number has to be right before any of them is read.
    QCOMPARE(sheet.tracks.size(), 3);
    QCOMPARE(sheet.tracks[0].number, 1);
    QCOMPARE(sheet.tracks[0].start, 0);
    QCOMPARE(sheet.tracks[0].title, QStringLiteral("Überall"));
    // Track 1 has no PERFORMER, and reading leaves it empty although the album has one. The
    // album's performer is put in later, when the pieces are labelled, as titles() shows.
    QCOMPARE(sheet.tracks[0].performer, QString());
    // (3 * 60 + 1) * 75 + 74 is frame 13649. Taking INDEX 00, 02:58:70, would start the piece
    // about three seconds early, in the pause before the track.
    QCOMPARE(sheet.tracks[1].start, (3 * 60 + 1) * 75 + 74); // INDEX 01, not INDEX 00
    // The title runs to the last quote of its line, not to the next one, so quotes inside it are
    // kept. Stopping at the first closing quote would leave just "Say ".
    QCOMPARE(sheet.tracks[1].title, QStringLiteral("Say \"yes\" again"));
    QCOMPARE(sheet.tracks[1].performer, QStringLiteral("Guest"));
    // The line of "TRACK 02", counted from 1, which later messages name. With CR LF it is still 8,
    // so the pair must count as one line end.
    QCOMPARE(sheet.tracks[1].line, 8);
    QCOMPARE(sheet.tracks[2].number, 3);
    // Minutes are not limited to two digits or to 59: 105:59:01 is 6359 seconds and one frame,
    // frame 476926. The FLAGS line of this track is accepted and changes nothing here.
    QCOMPARE(sheet.tracks[2].start, (105 * 60 + 59) * 75 + 1);
    QCOMPARE(sheet.tracks[2].title, QStringLiteral("Bare words title"));
    // 75 frames a second: frame 74 of second 181 at 44.1 kHz.
    QCOMPARE(sheet.tracks[1].startSample(44100), 181 * 44100 + 74 * 588);
}

// Each row breaks one rule in an otherwise sound sheet and gives the whole message expected, line
// number included. The messages are what a user sees, so a change of wording has to be made here
// too.
void TestSplitting::badCueSheets_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");

    // CR LF throughout, so that each line number expected below also shows that the pair is
    // counted once.
    const auto sheet = [](QStringList lines) { return sheetBytes(lines, QStringLiteral("\r\n"), Encoding::Utf8); };
    const QString head = QStringLiteral("FILE \"a.mp3\" MP3");
    const QString track1 = QStringLiteral("TRACK 01 AUDIO");
    const QString index1 = QStringLiteral("INDEX 01 00:00:00");

    // 60 is the first value of seconds that is refused, and 75 in the next row the first of
    // frames. Neither is carried over into the next higher unit.
    QTest::newRow("seconds past 59") << sheet({head, track1, QStringLiteral("INDEX 01 00:60:00")})
                                     << "line 3: '00:60:00' is not a time mm:ss:ff (seconds below 60, frames below 75)";
    QTest::newRow("frames past 74") << sheet({head, track1, QStringLiteral("INDEX 01 01:00:75")})
                                    << "line 3: '01:00:75' is not a time mm:ss:ff (seconds below 60, frames below 75)";
    QTest::newRow("a time in seconds") << sheet({head, track1, QStringLiteral("INDEX 01 12.5")})
                                       << "line 3: '12.5' is not a time mm:ss:ff (seconds below 60, frames below 75)";
    QTest::newRow("a track number out of order")
        << sheet({head, QStringLiteral("TRACK 02 AUDIO"), index1, QStringLiteral("TRACK 01 AUDIO"),
                  QStringLiteral("INDEX 01 01:00:00")})
        << "line 4: track 1 comes after track 2: tracks must be in order";
    // One frame too early: 01:59:74 is frame 8999 and 02:00:00 is frame 9000. The message names
    // the INDEX line, where the time stands, and not the TRACK line.
    QTest::newRow("a track that starts before the one before")
        << sheet({head, track1, QStringLiteral("INDEX 01 02:00:00"), QStringLiteral("TRACK 02 AUDIO"),
                  QStringLiteral("INDEX 01 01:59:74")})
        << "line 5: track 2 starts at 01:59:74, not after track 1 (02:00:00): tracks must be in order";
    // Equal starts are refused too, as the piece between them would be empty. Starts must rise
    // strictly.
    QTest::newRow("two tracks at one time")
        << sheet({head, track1, index1, QStringLiteral("TRACK 02 AUDIO"), index1})
        << "line 5: track 2 starts at 00:00:00, not after track 1 (00:00:00): tracks must be in order";
    QTest::newRow("a track without INDEX 01")
        << sheet({head, track1, QStringLiteral("INDEX 00 00:00:00"), QStringLiteral("TRACK 02 AUDIO"), index1})
        << "line 2: track 1 has no INDEX 01, so it has no start";
    // No TRACK follows the last one to bring its missing start to light, so the end of the sheet
    // has to make the same check.
    QTest::newRow("the last track without INDEX 01") << sheet({head, track1, index1, QStringLiteral("TRACK 02 AUDIO")})
                                                     << "line 4: track 2 has no INDEX 01, so it has no start";
    QTest::newRow("INDEX before TRACK") << sheet({head, index1, track1}) << "line 2: INDEX before the first TRACK";
    // The second FILE is refused at its own line, before its track is read. Its times would count
    // from the start of another recording.
    QTest::newRow("two files")
        << sheet({head, track1, index1, QStringLiteral("FILE \"b.mp3\" MP3"), QStringLiteral("TRACK 02 AUDIO"), index1})
        << "line 4: a second FILE: only a sheet of one recording can be split";
    QTest::newRow("a quote not closed") << sheet({head, track1, QStringLiteral("TITLE \"Open"), index1})
                                        << "line 3: the quote after TITLE is not closed";
    QTest::newRow("not a track number") << sheet({head, QStringLiteral("TRACK one AUDIO"), index1})
                                        << "line 2: 'one' is not a track number";
    // Numbers are plain digits, commands ASCII words in any letter case.
    QTest::newRow("a signed track number") << sheet({head, QStringLiteral("TRACK -0 AUDIO"), index1})
                                           << "line 2: '-0' is not a track number";
    // A general conversion from text to a number would take "+01" as 1 and "-0" as 0, so the
    // digits have to be checked as such.
    QTest::newRow("a signed index number") << sheet({head, track1, QStringLiteral("INDEX +01 00:00:00")})
                                           << "line 3: '+01' is not an index number";
    // The NULs are appended as characters, which a C string cannot carry past its end. In the
    // message they show as U+FFFD, so what follows them is still printed.
    const QString nuls = QStringLiteral("01") + QChar(0) + QChar(0);
    QTest::newRow("a track number followed by NULs")
        << sheetBytes({head, QStringLiteral("TRACK %1 AUDIO").arg(nuls), index1}, QStringLiteral("\n"),
                      Encoding::Utf16LeBom)
        << QStringLiteral("line 2: '01\uFFFD\uFFFD' is not a track number");
    // A UTF-32 sheet's NULs are not read as UTF-16 (where they would end
    // the message).
    QByteArray utf32("\xFF\xFE\x00\x00", 4);
    // Each character takes four bytes, low byte first: 'T' is 54 00 00 00. The mark FF FE 00 00
    // begins with the two bytes of the UTF-16 mark, so the longer one must be tried first. The
    // length given with it keeps its zero bytes, where a C string would end.
    for (const char c : QByteArray("TRACK x AUDIO\n"))
        utf32 += QByteArray(1, c) + QByteArray(3, '\0');
    QTest::newRow("UTF-32 after its byte-order mark") << utf32 << "line 1: 'x' is not a track number";
    // U+FB01 is one character, the ligature of f and i, whose full capitals are the two letters
    // "FI". Upper-casing by the rules of Unicode would make this "FILE". The message shows the
    // ligature unchanged and only the ASCII letters raised.
    QTest::newRow("a command whose capitals are a command")
        << sheet({QStringLiteral("\uFB01le \"a.mp3\" MP3"), track1, index1})
        << QStringLiteral("line 1: '\uFB01LE' is not a cue sheet command");
    // The capital of the dotless i is the plain "I", so Unicode upper-casing would turn this word
    // into TITLE. It has to stay unknown, as in the row above.
    QTest::newRow("a command spelled with a dotless i")
        << sheet({head, track1, QStringLiteral("t\u0131tle \"x\""), index1})
        << QStringLiteral("line 3: 'T\u0131TLE' is not a cue sheet command");
    // A fault of the sheet as a whole, so its message carries no line number. Empty input ends in
    // the same message.
    QTest::newRow("no track") << sheet({head, QStringLiteral("TITLE \"Nothing\"")}) << "the sheet holds no TRACK";
    QTest::newRow("empty") << QByteArray() << "the sheet holds no TRACK";
    // The word is shown as "DEAR": a command is raised to capitals before it is looked up, and the
    // message prints it in that form.
    QTest::newRow("a text that is no sheet")
        << sheet({QStringLiteral("Dear diary,"), QStringLiteral("today I cut a concert.")})
        << "line 1: 'DEAR' is not a cue sheet command";
    QTest::newRow("an MP3 file") << readBytes(fixture(QStringLiteral("cbr.mp3")))
                                 << "this is not a cue sheet: it holds binary data";
}

void TestSplitting::badCueSheets()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);

    const CueSheetResult result = parseCueSheet(bytes);
    QCOMPARE(result.problem, problem);
    // A refused sheet gives no tracks, even when some were read well before the fault: in the row
    // where track 2 starts too early, track 1 was already complete. A caller that overlooked the
    // problem would find nothing to cut.
    QVERIFY(result.sheet.tracks.isEmpty());
}

// A sheet written out reads back as the same sheet; a line break in a
// title would make a line of its own, so it becomes a blank.
void TestSplitting::writtenSheetReadsBack()
{
    CueSheet sheet;
    // CR and LF are replaced one by one, so the two become two blanks in the title read back. Left
    // as they are, "in Köln" would be read as a command on a line of its own.
    sheet.title = QStringLiteral("Live\r\nin Köln");
    sheet.performer = QStringLiteral("Zoé \"Z\" Tones");
    // The name holds a blank and a path upwards, and both must come back unchanged.
    sheet.file = QStringLiteral("../a b.mp3");
    // The start is 61 minutes and 74 frames, 274574 frames, chosen past an hour and at the highest
    // frame number. The title with quotes inside relies on the reader taking the last quote of the
    // line as the closing one.
    sheet.tracks = {{1, 0, "One", "", 0}, {2, 75 * 61 * 60 + 74, "Two \"live\"", "Guest", 0}};
    const QByteArray bytes = cueSheetBytes(sheet);
    const CueSheetResult read = parseCueSheet(bytes);
    QCOMPARE(read.problem, QString());
    QCOMPARE(read.sheet.title, QStringLiteral("Live  in Köln"));
    QCOMPARE(read.sheet.performer, sheet.performer);
    QCOMPARE(read.sheet.file, sheet.file);
    QCOMPARE(read.sheet.tracks.size(), 2);
    QCOMPARE(read.sheet.tracks[1].start, sheet.tracks[1].start);
    QCOMPARE(read.sheet.tracks[1].title, sheet.tracks[1].title);
    QCOMPARE(read.sheet.tracks[1].performer, QStringLiteral("Guest"));
    // Track 1 has no performer of its own and must not come back with the album's.
    QCOMPARE(read.sheet.tracks[0].performer, QString());
    // Looks at the bytes themselves, as reading alone would accept other line ends too: minutes go
    // on past 59 with no hours, and lines end in CR LF.
    QVERIFY(bytes.contains("INDEX 01 61:00:74\r\n"));

    // To the nearest frame of the sheet.
    QCOMPARE(cueFramesOf(44100 * 2 + 293, 44100), qint64(150));
    // A frame at 44.1 kHz is 588 samples, so 294 past frame 150 is exactly half and goes up to
    // 151, while 293, in the line before, goes down to 150.
    QCOMPARE(cueFramesOf(44100 * 2 + 294, 44100), qint64(151));
}

// The titles are chosen so that each can be written in its encoding without loss, which
// encodings() checks. Each row serves twice, read with the encoding named and read without it.
void TestSplitting::encodings_data()
{
    QTest::addColumn<QString>("title");      // a sheet's TITLE
    QTest::addColumn<QByteArray>("encoding"); // the sheet is written in

    QTest::newRow("Russian in windows-1251") << "Кино — Группа крови" << QByteArray("windows-1251");
    QTest::newRow("Ukrainian in windows-1251") << "Океан Ельзи, Там, де нас нема" << QByteArray("windows-1251");
    QTest::newRow("Japanese in Shift_JIS") << "さくら（独唱）" << QByteArray("Shift_JIS");
    QTest::newRow("Korean in EUC-KR") << "아리랑 모음" << QByteArray("EUC-KR");
    QTest::newRow("Chinese in GBK") << "月亮代表我的心" << QByteArray("GBK");
    QTest::newRow("curly quotes in windows-1252") << "“Café” – live" << QByteArray("windows-1252");
    QTest::newRow("French in Latin-1") << "Zoé à la Fête" << QByteArray("ISO-8859-1");
    QTest::newRow("German in Latin-1") << "Größe Überraschung für Müller" << QByteArray("ISO-8859-1");
    QTest::newRow("UTF-8") << "Кино" << QByteArray("UTF-8");
    QTest::newRow("UTF-16 without a byte-order mark") << "Кино — Zoé" << QByteArray("UTF-16LE");
    QTest::newRow("UTF-32 without a byte-order mark") << "Кино — Zoé" << QByteArray("UTF-32BE");
}

// A sheet in another encoding reads right when the encoding is given (also
// a wide one without a byte-order mark); read without it, it is read as
// Windows-1252.
void TestSplitting::encodings()
{
    QFETCH(QString, title);
    QFETCH(QByteArray, encoding);

    // Qt knows the UTF forms and Latin-1 by itself; the other names need a Qt built with ICU.
    // Where that is lacking the test fails on the next line, before it compares anything.
    QStringEncoder encoder(encoding.constData());
    QVERIFY(encoder.isValid());
    // arg() fills both places of %1, so the same title is the album's and the track's. The encoder
    // is made without flags, so it writes no byte-order mark, which the two wide rows count on.
    const QByteArray bytes = encoder(QStringLiteral("TITLE \"%1\"\nFILE \"a.mp3\" MP3\nTRACK 01 AUDIO\n  TITLE \"%1\"\n"
                                                    "  INDEX 01 00:00:00\n").arg(title));
    // A letter the encoding lacks would be replaced quietly, and the comparisons below would then
    // fail for a reason that has nothing to do with the reader.
    QVERIFY(!encoder.hasError());
    QVERIFY(isTextEncoding(encoding));
    const CueSheetResult given = parseCueSheet(bytes, encoding);
    QCOMPARE(given.problem, QString());
    QCOMPARE(given.sheet.title, title);
    QCOMPARE(given.sheet.tracks.value(0).title, title);
    // With the encoding given there is nothing to guess, so no other one is suggested.
    QCOMPARE(given.looksLike, QString());

    const CueSheetResult guessed = parseCueSheet(bytes);
    // Wide text without a mark is refused, not misread, and the message names the very option that
    // would read it. Only that part of the message is compared.
    if (encoding.startsWith("UTF-16") || encoding.startsWith("UTF-32")) {
        QVERIFY2(guessed.problem.contains(QStringLiteral("give --cue-encoding %1").arg(QString::fromLatin1(encoding))),
                 qPrintable(guessed.problem));
    } else if (encoding != "UTF-8") {
        // The title starts at byte 7, after TITLE, a blank and a quote, and ends before the next
        // quote. This works for the multi-byte rows as well, since none of these encodings uses
        // the byte of a quote inside a character. What is expected is those raw bytes read as
        // Windows-1252, wrong letters and all.
        QCOMPARE(guessed.sheet.title, windows1252Text(bytes.mid(7, bytes.indexOf('"', 7) - 7)));
    }

    // A track list reads the same way.
    const QByteArray list = encoder(QStringLiteral("0:00 %1\n0:10 Two\n").arg(title));
    // value(0) gives an empty track when the list could not be read, so a failure shows as a
    // mismatch of titles and not as a crash. The wide encodings pass through here too.
    QCOMPARE(parseTrackList(list, encoding).list.tracks.value(0).title, title);
}

// The guess may name a larger relative of the encoding the file is in: GB18030 contains GBK, and
// windows-949 contains EUC-KR. The title still reads right, which is what the second read in
// encodingsGuessed() relies on.
void TestSplitting::encodingsGuessed_data()
{
    QTest::addColumn<QString>("file");      // in tests/data/sheets
    QTest::addColumn<QString>("looksLike"); // what it is said to look like
    QTest::addColumn<QString>("title");     // the album's title, read in that encoding

    QTest::newRow("Latin-1") << "latin-1.cue" << "" << "Chansons éternelles";
    QTest::newRow("Windows-1252") << "windows-1252.cue" << "" << "Emozioni – il meglio";
    QTest::newRow("Windows-1251") << "windows-1251.cue" << "windows-1251" << "Группа крови";
    QTest::newRow("GBK") << "gbk.cue" << "GB18030" << "淡淡幽情";
    QTest::newRow("Shift_JIS") << "shift_jis.cue" << "Shift_JIS" << "First Love";
    QTest::newRow("EUC-KR") << "euc-kr.cue" << "windows-949" << "조용필 1집";
}

// Whole sheets as rippers write them, in the encodings of their desktops:
// uchardet's guess names each, and says nothing of what reads right as
// Windows-1252 (a Latin-1 sheet is never said to be Cyrillic); a title in
// Windows-1252 reads with its quotes and dashes, no control characters.
void TestSplitting::encodingsGuessed()
{
    QFETCH(QString, file);
    QFETCH(QString, looksLike);
    QFETCH(QString, title);

    // Read without an encoding, the sheet must still be accepted: the guess is reported beside the
    // result and does not turn into a problem.
    const CueSheetResult read = readCueSheet(fixture(QStringLiteral("sheets/") + file));
    QCOMPARE(read.problem, QString());
    QCOMPARE(read.looksLike, looksLike);
    // Reads the same file again with the guess as its encoding, which shows that the name reported
    // is one the reader itself accepts. Where nothing was guessed, the encoding passed is just as
    // empty, and the title must already be right.
    const CueSheetResult again = readCueSheet(fixture(QStringLiteral("sheets/") + file), looksLike.toLatin1());
    QCOMPARE(again.sheet.title, title);
    QVERIFY(again.sheet.tracks.size() >= 4);
    for (const CueTrack &track : read.sheet.tracks) {
        // Only the rows without a guess are looked at; for the others the text to go through is
        // empty. In Windows-1252 the byte 96 is a dash, while read as Latin-1 it would be the
        // control character U+0096.
        for (const QChar c : looksLike.isEmpty() ? track.title : QString())
            QVERIFY2(c.category() != QChar::Other_Control, qPrintable(track.title));
    }
}

void TestSplitting::cueSheetFiles()
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.cue"));
    writeBytes(good, sheetBytes(kAlbum, QStringLiteral("\r\n"), Encoding::Latin1));
    // The same bytes as in a row of cueSheets(), but passed through a file, so only the number of
    // tracks is checked.
    QCOMPARE(readCueSheet(good).sheet.tracks.size(), 3);

    // A sheet's FILE is a name as the bytes written: in a Latin-1 sheet,
    // Latin-1 bytes; in UTF-8, UTF-8.
    const QByteArray latin1 = "TITLE \"Caf\xe9\"\nFILE \"caf\xe9.mp3\" MP3\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    const CueSheetResult read = parseCueSheet(latin1);
    QCOMPARE(read.sheet.title, QStringLiteral("Café"));
    QCOMPARE(nameBytes(read.sheet.file), QByteArray("caf\xe9.mp3"));
    // The line of FILE is kept apart from those of the tracks, counted from 1 as they are.
    QCOMPARE(read.sheet.fileLine, 2);
    // The same sheet converted to UTF-8. The name is the same to a reader, but its 'é' is now the
    // two bytes C3 A9, so it stands for another file on disk than the one byte E9 does.
    QCOMPARE(nameBytes(parseCueSheet(QString::fromLatin1(latin1).toUtf8()).sheet.file), QByteArray("caf\xc3\xa9.mp3"));

    QCOMPARE(readCueSheet(dir.filePath(QStringLiteral("missing.cue"))).problem,
             QStringLiteral("No such file or directory"));
    // A folder can be named where a file is wanted, and gets a message of its own.
    QCOMPARE(readCueSheet(dir.path()).problem, QStringLiteral("Is a directory"));
    const QString large = dir.filePath(QStringLiteral("large.cue"));
    // 2 MiB of blanks, twice the limit. Blanks are not binary data and hold no command, so nothing
    // but the size can be the ground for refusing it.
    writeBytes(large, QByteArray(2 << 20, ' '));
    QCOMPARE(readCueSheet(large).problem, QStringLiteral("this is not a cue sheet: it is larger than 1 MiB"));
}

// A list is expected in a flat form, start and title in turn, with the start as text in whole
// microseconds. labels says whether the input was taken for a label file, which is recognised from
// its content.
void TestSplitting::trackLists_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("labels");
    QTest::addColumn<QStringList>("tracks"); // start in microseconds and title of each

    // The numbers are 64 bits wide because 1:50:00 is already 6600000000 microseconds, more than
    // 32 bits hold.
    const auto us = [](qint64 h, qint64 m, qint64 s) { return QString::number(((h * 60 + m) * 60 + s) * 1000000); };
    // The same list mixes the styles, so each line is read on its own terms. The marks between
    // time and title, a dash, a colon, a bar or brackets, belong to neither. A line with a time
    // alone makes a track with an empty title.
    QTest::newRow("each style of line")
        << QByteArray("0:00 Intro\n3:15 - Second Song\n1:02:03 Third\n[1:12:30] Fourth\nFifth 1:17:45\n"
                      "(1:20:00) Sixth\nSeventh - 1:25:00.5\n1:30:00: Eighth\n1:31:00 \xe2\x80\x93 Ninth\n"
                      "Tenth | [1:40:00]\n1:50:00\n")
        << false
        << QStringList{us(0, 0, 0), "Intro", us(0, 3, 15), "Second Song", us(1, 2, 3), "Third",
                       us(1, 12, 30), "Fourth", us(1, 17, 45), "Fifth", us(1, 20, 0), "Sixth",
                       QString::number((85 * 60) * 1000000LL + 500000), "Seventh", us(1, 30, 0), "Eighth",
                       us(1, 31, 0), "Ninth", us(1, 40, 0), "Tenth", us(1, 50, 0), ""};
    // The byte-order mark must be gone before the first line is looked at, or its # would not be
    // at the front. 75:30 is allowed because it has no hours: it means 4530 seconds.
    QTest::newRow("blank and # lines, CR LF, a byte-order mark, minutes past an hour")
        << QByteArray("\xEF\xBB\xBF# Tracklist\r\n\r\n  0:00  Ouverture  \r\n# an aside\r\n75:30 Coda\r\n")
        << false << QStringList{us(0, 0, 0), "Ouverture", us(0, 75, 30), "Coda"};
    // Bytes that are not valid UTF-8 are read without the user naming an encoding, as in a cue
    // sheet.
    QTest::newRow("Latin-1") << QByteArray("0:00 Caf\xe9\n1:00 Na\xefve\n") << false
                             << QStringList{us(0, 0, 0), "Café", us(0, 1, 0), "Naïve"};
    // The number at the front goes and the 2 that ends "Song 2" stays, and so does nothing of the
    // dash before the time.
    QTest::newRow("a number before the title, the time last")
        << QByteArray("1. Intro 0:00\n2. Song 2 - 4:10\n") << false
        << QStringList{us(0, 0, 0), "Intro", us(0, 4, 10), "Song 2"};
    // As pasted from a video's description or an album's page.
    QTest::newRow("a number before the time")
        << QByteArray("1. 0:00 Intro\n2. 19:20 Parabola\n3 00:26:15 Dozer\n04.[28:02] Giuseppe\n5) (30:00) Fifth\n")
        << false
        << QStringList{us(0, 0, 0), "Intro", us(0, 19, 20), "Parabola", us(0, 26, 15), "Dozer", us(0, 28, 2),
                       "Giuseppe", us(0, 30, 0), "Fifth"};
    // The note is kept and joins the end of the title, with one blank between, whether it stands
    // in parentheses or brackets. Text after the time without them is refused, as the row "a time
    // in the middle" shows.
    QTest::newRow("a note after the time")
        << QByteArray("Intro 0:00\nSuite-Pee 4:26  (Incomplete)\nToxicity 5:01 [live]\n") << false
        << QStringList{us(0, 0, 0), "Intro", us(0, 4, 26), "Suite-Pee (Incomplete)", us(0, 5, 1), "Toxicity [live]"};
    // A number is taken off when it equals the line's place in the list and a mark follows it.
    // "9." stands on the fourth line and stays. "5 Become 1" is on the fifth, but nothing
    // separates its 5 from the words, so it belongs to the title.
    QTest::newRow("numbered titles: the line's own number is left out, another kept")
        << QByteArray("0:00 1.  Those Beaten Paths\n3:10 02) Second\n5:00 3 - Third\n7:00 9. Ninth Wave\n"
                      "9:00 5 Become 1\n")
        << false
        << QStringList{us(0, 0, 0), "Those Beaten Paths", us(0, 3, 10), "Second", us(0, 5, 0), "Third",
                       us(0, 7, 0), "9. Ninth Wave", us(0, 9, 0), "5 Become 1"};
    // Lines without a time are passed over only until the first time is found. The same
    // "Tracklist:" after a track is an error in badTrackLists_data(), since there it may be a
    // track whose time was forgotten.
    QTest::newRow("a header above the list")
        << QByteArray("**Tracklist**\nTimestamps:\n\xf0\x9f\x8e\xb5\xf0\x9f\x8e\xb6\n0:00 Intro\n4:39 Song\n") << false
        << QStringList{us(0, 0, 0), "Intro", us(0, 4, 39), "Song"};
    // The line that begins with a backslash makes no track. The title takes the rest of its line,
    // tabs included. 8.2933331 seconds become 8293333 microseconds: decimals past the sixth are
    // cut off.
    QTest::newRow("an Audacity label file")
        << QByteArray("0.000000\t0.000000\tIntro\n2.500000\t4.000000\tSong with\ttab\n"
                      "\\\t100.000000\t2000.000000\n8.2933331\t8.2933331\n")
        << true
        << QStringList{"0", "Intro", "2500000", "Song with\ttab", "8293333", ""};
    // The decimal comma means the same as a point. 43352,824046 seconds is about twelve hours,
    // 43352824046 microseconds, and comes out exact to the last digit.
    QTest::newRow("label times of many decimals, and with decimal commas")
        << QByteArray("1.5000000000\t1.5000000000\tOne\n43352,824046\t43352,824046\tTwo\n"
                      "43400.8240460000\t43410.1\tThree\n")
        << true << QStringList{"1500000", "One", "43352824046", "Two", "43400824046", "Three"};
}

void TestSplitting::trackLists()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, labels);
    QFETCH(QStringList, tracks);

    const TrackListResult result = parseTrackList(bytes);
    QCOMPARE(result.problem, QString());
    QCOMPARE(result.list.labels, labels);
    QStringList read;
    // Builds the flat form of the expected list, so one comparison covers the number of tracks,
    // their starts and their titles.
    for (const ListedTrack &track : result.list.tracks)
        read << QString::number(track.start) << track.title;
    QCOMPARE(read, tracks);
    // 2.5 s at 44.1 kHz, rounded down to the sample.
    QCOMPARE((ListedTrack{2500000, {}, {}, 0, {}}).startSample(44100), 110250);
    // One microsecond is 0.0441 of a sample and gives sample 0. The extra parentheses keep the
    // macro from taking the commas in the braces for its own.
    QCOMPARE((ListedTrack{1, {}, {}, 0, {}}).startSample(44100), 0);
}

void TestSplitting::badTrackLists_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");

    // The end shared by several messages, kept in one place so that a change of its wording is
    // made once.
    const QString where = QStringLiteral("first (after a number, if any) or last (before a note in parentheses, "
                                         "if any)");
    QTest::newRow("a line with no time")
        << QByteArray("0:00 Intro\nTracklist:\n")
        << "line 2: 'Tracklist:' holds no time: each line needs one, [h:]mm:ss[.fff], " + where;
    QTest::newRow("a time in the middle")
        << QByteArray("0:00 Intro\n\nSong 3:15 live\n")
        << "line 3: 'Song 3:15 live': the time 3:15 stands inside the text; a line's time goes " + where;
    QTest::newRow("seconds past 59")
        << QByteArray("0:00 Intro\n3:75 Song\n")
        << "line 2: '3:75 Song': 3:75 is not a time: its seconds must be two digits below 60";
    QTest::newRow("minutes past 59 after hours")
        << QByteArray("0:00 Intro\n1:60:00 Song\n")
        << "line 2: '1:60:00 Song': 1:60:00 is not a time: minutes after hours must be below 60";
    // The time is legal in itself, but a square bracket closed by a round one is not taken as a
    // frame around it. The bracket then counts as text, and the time stands inside it.
    QTest::newRow("brackets that do not pair")
        << QByteArray("0:00 Intro\n[0:10) Song\n")
        << "line 2: '[0:10) Song': the time 0:10 stands inside the text; a line's time goes " + where;
    // Headers are passed over while a time may still come. When none does, the message goes back
    // to the first line and says what is missing there.
    QTest::newRow("no line with a time")
        << QByteArray("Tracklist:\nIntro\n")
        << "line 1: no line holds a time; the first: 'Tracklist:' holds no time: each line needs one, "
           "[h:]mm:ss[.fff], " + where;
    // The hint to read the times as lengths is given for this list, which begins at 1:10. The next
    // row also falls but begins at 0:00, as starts do, and gets no hint.
    QTest::newRow("lengths, not starts")
        << QByteArray("Intro 1:10\nSong 4:26\nCoda 2:00\n")
        << "line 3: 2:00 does not come after 4:26 (line 2): the times must rise; they look like the lengths of "
           "the tracks, which --list-lengths reads";
    QTest::newRow("times that fall") << QByteArray("0:00 One\n3:00 Two\n# x\n2:59 Three\n")
                                     << "line 4: 2:59 does not come after 3:00 (line 2): the times must rise";
    // Equal times are refused like falling ones. A time is quoted as it was written, brackets and
    // all.
    QTest::newRow("one time twice") << QByteArray("0:00 One\n[0:00] Two\n")
                                    << "line 2: [0:00] does not come after 0:00 (line 1): the times must rise";
    // The first line settles that this is a label file. A line that would be right in a plain list
    // is an error from then on, as the two kinds are not mixed.
    QTest::newRow("a label file with a line of another kind")
        << QByteArray("0.0\t0.0\tOne\n1:00 Two\n")
        << "line 2: '1:00 Two' is not a label: a label file's lines are start and end in seconds (12.5 or 12,5) "
           "and a title, with tabs between";
    QTest::newRow("a label that ends before it starts") << QByteArray("5.0\t4.0\tOne\n")
                                                        << "line 1: the label ends at 4.0 s, before it starts (5.0 s)";
    QTest::newRow("labels that fall") << QByteArray("5.0\t5.0\tOne\n4.0\t4.0\tTwo\n")
                                      << "line 2: 4.0s does not come after 5.0s (line 1): the times must rise";
    // Nothing is left to quote once comments and blank lines are gone, so the message has no line
    // number, unlike the one for a text without a time.
    QTest::newRow("only comments") << QByteArray("# nothing\n\n") << "the list holds no time";
    QTest::newRow("empty") << QByteArray() << "the list holds no time";
    QTest::newRow("an MP3 file") << readBytes(fixture(QStringLiteral("cbr.mp3")))
                                 << "this is not a track list: it holds binary data";
}

void TestSplitting::badTrackLists()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);

    const TrackListResult result = parseTrackList(bytes);
    QCOMPARE(result.problem, problem);
    // As with cue sheets, the tracks read before the fault are not handed out.
    QVERIFY(result.list.tracks.isEmpty());
}

// The same places are expected of the mono and the stereo fixture. Each row moves one of the two
// settings, so a row that fails tells which of them is at fault.
void TestSplitting::silence_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("minimumSeconds");
    QTest::addColumn<double>("thresholdDb");
    QTest::addColumn<QList<double>>("pauses"); // each pause's start and end in seconds, as the fixture was made

    // pauses.mp3: 0.4 s of silence at the start; silence at 2.0-3.0; noise
    // at -65 dBFS at 4.2-4.8; a tone at -40 dBFS at 5.8-6.6; silence at
    // 7.6-9.0; 0.3 s of silence at the end (10.0-10.3). pauses_stereo.mp3:
    // the same in stereo.
    for (const char *file : {"pauses.mp3", "pauses_stereo.mp3"}) {
        // At -48 dB the noise at -65 counts as quiet and the tone at -40 does not. The silences at
        // the two ends, 0.4 and 0.3 s, are shorter than the half second asked for.
        QTest::addRow("%s: the default threshold, half a second", file)
            << file << 0.5 << -48.0 << QList<double>{2.0, 3.0, 4.2, 4.8, 7.6, 9.0};
        // The tone at -40 dB now lies below the threshold, which adds the stretch of 0.8 s at 5.8.
        QTest::addRow("%s: a threshold above the quiet tone", file)
            << file << 0.5 << -30.0 << QList<double>{2.0, 3.0, 4.2, 4.8, 5.8, 6.6, 7.6, 9.0};
        // The noise at -65 dB is now louder than the threshold, so the pause at 4.2 is gone. What
        // is left is the true silence.
        QTest::addRow("%s: a threshold below the noise", file)
            << file << 0.5 << -75.0 << QList<double>{2.0, 3.0, 7.6, 9.0};
        // Of the pauses listed only the one from 7.6 to 9.0, 1.4 s, is long enough; the one at 2.0
        // lasts a single second.
        QTest::addRow("%s: only the longest pause", file) << file << 1.2 << -48.0 << QList<double>{7.6, 9.0};
        // 0.25 s is shorter than the silences at both ends. They are reported here; it is
        // silenceCuts() that later makes no cut of them.
        QTest::addRow("%s: pauses at the start and the end too", file)
            << file << 0.25 << -48.0 << QList<double>{0.0, 0.4, 2.0, 3.0, 4.2, 4.8, 7.6, 9.0, 10.0, 10.3};
        // The longest pause lasts 1.4 s. Finding nothing is a valid answer and not a problem.
        QTest::addRow("%s: the default length: none", file) << file << 2.0 << -48.0 << QList<double>{};
    }
}

void TestSplitting::silence()
{
    QFETCH(QString, file);
    QFETCH(double, minimumSeconds);
    QFETCH(double, thresholdDb);
    QFETCH(QList<double>, pauses);

    // Lower than any amount that can be reported, so a first call with 0 passes. The total left at
    // -1 would show that the function was never called.
    qint64 lastDone = -1;
    qint64 lastTotal = -1;
    const SilenceSearch search = findSilences(fixture(file), {},
                                              {minimumSeconds, thresholdDb}, [&](qint64 done, qint64 total) {
                                                  // QVERIFY returns from the lambda alone when it
                                                  // fails. The test is then marked as failed, but the
                                                  // search runs on to its end.
                                                  QVERIFY(done >= lastDone);
                                                  lastDone = done;
                                                  lastTotal = total;
                                              });
    QCOMPARE(search.problem, QString());
    QCOMPARE(search.rate, 22050);
    // The gapless decoder plays what was encoded: 10.3 s.
    QCOMPARE(search.length, 227115);
    // Progress is counted in bytes of the file, not in samples, and the last call must reach the
    // total, so that a display ends at its full width.
    QCOMPARE(lastTotal, QFileInfo(fixture(file)).size());
    QCOMPARE(lastDone, lastTotal);

    // Must hold before the loop, which takes its index from the expected list and would otherwise
    // read past the silences found.
    QCOMPARE(qsizetype(search.silences.size()), pauses.size() / 2);
    for (qsizetype i = 0; i + 1 < pauses.size(); i += 2) {
        const Silence &found = search.silences[size_t(i / 2)];
        const double middle = (pauses[i] + pauses[i + 1]) / 2;
        const double foundMiddle = double(found.middle()) / search.rate;
        // A cut is made at the middle of a silence, so the middle is what matters most. Encoding
        // smears the edges of a pause, hence the tolerance of 50 ms, about 1100 samples at this
        // rate. The tests that compare two searches with each other allow none.
        QVERIFY2(qAbs(foundMiddle - middle) <= 0.050,
                 qPrintable(QStringLiteral("the pause at %1-%2 s is found at %3-%4 s")
                                .arg(pauses[i])
                                .arg(pauses[i + 1])
                                .arg(double(found.from) / search.rate)
                                .arg(double(found.to) / search.rate)));
        // Each stretch found lies about where the pause is.
        QVERIFY(qAbs(double(found.from) / search.rate - pauses[i]) <= 0.050);
        // The middle alone could be right with both edges wrong by the same amount, so each edge
        // is held to the same limit.
        QVERIFY(qAbs(double(found.to) / search.rate - pauses[i + 1]) <= 0.050);
    }
}

void TestSplitting::silenceProblems()
{
    QCOMPARE(findSilences(fixture(QStringLiteral("missing.mp3")), {}, {}).problem,
             QStringLiteral("No such file or directory"));
    // Text, an empty file and random bytes end in the same message. Random bytes can hold
    // something that looks like the start of a frame, which must not pass for audio.
    for (const char *name : {"text.mp3", "empty.mp3", "random.mp3"}) {
        QCOMPARE(findSilences(fixture(QLatin1String(name)), {}, {}).problem,
                 QStringLiteral("it holds no MPEG audio that can be played"));
    }
    // Places are counted in samples from the start, and that count has no meaning when the length
    // of a sample changes on the way.
    QCOMPARE(findSilences(fixture(QStringLiteral("rate_change.mp3")), {}, {}).problem,
             QStringLiteral("its audio changes format partway, so it has no single timeline"));
}

void TestSplitting::silenceInStretches_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("copies");
    QTest::addColumn<double>("thresholdDb");
    QTest::addColumn<int>("stretches");

    // With the shortest stretch one window of 10 ms, every quiet window is
    // a silence of its own, so the places found show the level of every
    // window: one measured in a stretch before its decoder settled would
    // show at once. Thresholds from below the noise to above the tones.
    // The VBR frames are repeated, so that the recording is long enough to
    // share out.
    for (const auto &[file, copies] : {std::pair{"pauses.mp3", 1}, std::pair{"pauses_stereo.mp3", 1},
                                       std::pair{"vbr_noxing.mp3", 6}}) {
        for (const double threshold : {-75.0, -48.0, -30.0, -12.0}) {
            // Different numbers of stretches put their borders at different places in the same
            // recording, so a fault at a border is not hidden by a border that happens to fall
            // well.
            for (const int stretches : {2, 3, 4, 5, 7}) {
                QTest::addRow("%s x%d, %g dB, %d stretches", file, copies, threshold, stretches)
                    << file << copies << threshold << stretches;
            }
        }
    }
}

// The recording decoded in stretches at once finds the places one decode
// from the start finds, sample for sample.
void TestSplitting::silenceInStretches()
{
    QFETCH(QString, file);
    QFETCH(int, copies);
    QFETCH(double, thresholdDb);
    QFETCH(int, stretches);

    QTemporaryDir dir;
    QString path = fixture(file);
    // The whole file is repeated here as it is, and the copies are joined with nothing between
    // them. The path is set to the new file only after the old one has been read.
    if (copies > 1) {
        const QByteArray frames = readBytes(path);
        path = dir.filePath(QStringLiteral("repeated.mp3"));
        writeBytes(path, frames.repeated(copies));
    }
    const MpegFile source = openMpegFile(path);
    QVERIFY(source.isOpen());
    // 0.01 s is the single window that the table counts on: with a longer minimum, one wrong
    // window could vanish inside a longer silence.
    const SilenceSettings settings{0.01, thresholdDb};
    // One stretch is the plain decode from the start and serves as the reference. Both searches
    // read from the same open file, so neither may depend on where the other left it.
    const SilenceSearch one = findSilencesInStretches(source, {}, settings, 1);
    const SilenceSearch shared = findSilencesInStretches(source, {}, settings, stretches);
    QCOMPARE(one.problem, QString());
    QCOMPARE(shared.problem, QString());
    QCOMPARE(shared.rate, one.rate);
    QCOMPARE(shared.length, one.length);
    // Compared before the loop, which indexes both lists by the length of one.
    QCOMPARE(shared.silences.size(), one.silences.size());
    for (size_t i = 0; i < one.silences.size(); ++i) {
        // Exact equality, with no tolerance: how the work is shared out must not show in the
        // result. The message gives both places, since QVERIFY2 alone would say only that they
        // differ.
        QVERIFY2(shared.silences[i] == one.silences[i],
                 qPrintable(QStringLiteral("silence %1: %2-%3 in stretches, %4-%5 in one")
                                .arg(i)
                                .arg(shared.silences[i].from)
                                .arg(shared.silences[i].to)
                                .arg(one.silences[i].from)
                                .arg(one.silences[i].to)));
    }
}

void TestSplitting::silenceByLooks_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("copies"); // more than 1: the audio frames alone, repeated
    QTest::addColumn<double>("minimumSeconds");
    QTest::addColumn<double>("thresholdDb");

    // The fixtures with pauses (10.3 s), and two minutes made of their
    // frames (no Info frame, so that libmpg123 tells the length of the
    // whole), and of VBR frames; thresholds from below the noise to above
    // the tones, silences from 26 windows of 10 ms on.
    for (const auto &[file, copies] : {std::pair{"pauses.mp3", 1}, std::pair{"pauses_stereo.mp3", 1},
                                       std::pair{"pauses.mp3", 12}, std::pair{"vbr_noxing.mp3", 20}}) {
        // The minimum also sets how far apart the first looks lie, so each threshold is tried with
        // three distances.
        for (const double threshold : {-75.0, -48.0, -30.0}) {
            for (const double minimum : {0.25, 0.5, 1.2}) {
                QTest::addRow("%s x%d, %g dB, %g s", file, copies, threshold, minimum)
                    << file << copies << minimum << threshold;
            }
        }
    }
}

// The search that first looks at a window in every stretch as long as the
// shortest silence, and then decodes only around those that may be quiet,
// finds the places that decoding every sample from the start finds, sample
// for sample.
void TestSplitting::silenceByLooks()
{
    QFETCH(QString, file);
    QFETCH(int, copies);
    QFETCH(double, minimumSeconds);
    QFETCH(double, thresholdDb);

    QTemporaryDir dir;
    QString path = fixture(file);
    if (copies > 1) {
        const MpegFile whole = openMpegFile(path);
        // The frame index gives where the first audio frame begins, and audioEnd where the audio
        // stops. Both are turned into places in the file, because the bytes are then cut from the
        // file as it was read.
        const MpegScan scan = scanMpegFile(whole, FrameIndex::EveryFrame);
        const qint64 first = scan.fileOffset(scan.frameIndex.front());
        // Only the bytes from the first frame to the end of the audio are taken. With whatever
        // lies before or after them repeated too, the copies would be parted by bytes that are no
        // audio.
        const QByteArray frames = readBytes(path).mid(first, scan.fileOffset(scan.audioEnd) - first);
        path = dir.filePath(QStringLiteral("repeated.mp3"));
        writeBytes(path, frames.repeated(copies));
    }
    const MpegFile source = openMpegFile(path);
    QVERIFY(source.isOpen());
    const SilenceSettings settings{minimumSeconds, thresholdDb};
    // The reference: one stretch, each sample decoded.
    const SilenceSearch everySample = findSilencesInStretches(source, {}, settings, 1);
    QCOMPARE(everySample.problem, QString());
    const std::optional<SilenceSearch> looked = findSilencesByLooks(source, {}, settings, 2);
    // The result is optional, so it has to be there before it is looked into. Coming back empty
    // would mean that the rest of this test had nothing to compare.
    QVERIFY(looked);
    QCOMPARE(looked->problem, QString());
    QCOMPARE(looked->rate, everySample.rate);
    QCOMPARE(looked->length, everySample.length);
    QCOMPARE(looked->silences.size(), everySample.silences.size());
    for (size_t i = 0; i < everySample.silences.size(); ++i) {
        // Sample for sample again. A look that wrongly passes over a stretch would lose a silence,
        // and a decode begun too late would move an edge.
        QVERIFY2(looked->silences[i] == everySample.silences[i],
                 qPrintable(QStringLiteral("silence %1: %2-%3 by looks, %4-%5 decoding every sample")
                                .arg(i)
                                .arg(looked->silences[i].from)
                                .arg(looked->silences[i].to)
                                .arg(everySample.silences[i].from)
                                .arg(everySample.silences[i].to)));
    }
}

using Bounds = QList<qint64>; // from, to, from, to, ...

// A TrackTime counts in microseconds or in samples, so 3000 ms is handed over as 3000000.
TrackTime ms(qint64 value)
{
    return {value * 1000, TrackTime::Unit::Microseconds};
}

// Flattens a plan to its places. A place where two pieces meet appears twice, and a gap between
// them shows as two different numbers.
Bounds boundsOf(const PiecePlan &plan)
{
    Bounds bounds;
    for (const PlannedPiece &piece : plan.pieces)
        bounds << piece.from << piece.to;
    return bounds;
}

// The plans are made while the table is filled, so what runs in plans() is only the comparison.
void TestSplitting::plans_data()
{
    QTest::addColumn<PiecePlan>("plan");
    QTest::addColumn<Bounds>("bounds");

    const qint64 length = 441000; // 10 s at 44.1 kHz
    // The text beside a place is what a message would quote and does not affect the cut.
    QTest::newRow("at one point") << planAtPoints({{44100, "1000"}}, length, 44100) << Bounds{0, 44100, 44100, length};
    // The first and the last place that can be used: cuts at sample 1 and at one before the end
    // leave pieces of a single sample at both ends.
    QTest::newRow("at three points")
        << planAtPoints({{1, "1smp"}, {220500, "5000"}, {440999, "9999.99"}}, length, 44100)
        << Bounds{0, 1, 1, 220500, 220500, 440999, 440999, length};
    // The last piece is what remains, here one second of 44100 samples, and it is kept although it
    // is shorter than the others.
    QTest::newRow("every 3 s") << planEvery(ms(3000), length, 44100)
                               << Bounds{0, 132300, 132300, 264600, 264600, 396900, 396900, length};
    // 10 s divides evenly by 5 s. The second place falls exactly on the end and makes no cut, or
    // an empty piece would follow.
    QTest::newRow("every 5 s, no empty piece at the end") << planEvery(ms(5000), length, 44100)
                                                          << Bounds{0, 220500, 220500, length};
    QTest::newRow("every length or more: one piece") << planEvery(ms(10000), length, 44100) << Bounds{0, length};
    // 1001 ms is 44144.1 samples: each boundary is the sample at its time,
    // so the tenth is at 10010 ms (sample 441441), not ten rounded pieces
    // on (441440).
    QTest::newRow("every length that is no whole number of samples")
        << planEvery(ms(1001), 500000, 44100)
        << Bounds{0,      44144,  44144,  88288,  88288,  132432, 132432, 176576, 176576, 220720,
                  220720, 264864, 264864, 309008, 309008, 353152, 353152, 397296, 397296, 441441,
                  441441, 485585, 485585, 500000};
    // A length given in samples is used as it is, whatever the rate.
    QTest::newRow("every 30000 samples") << planEvery({30000, TrackTime::Unit::Samples}, 70000, 44100)
                                         << Bounds{0, 30000, 30000, 60000, 60000, 70000};
    // 333 ms is 7342.65 samples, and the places are cut down to 7342, 14685 and 22027. The last,
    // from 22027.95, shows that they are not rounded to the nearest. Three times 333 ms leaves 23
    // samples for the end.
    QTest::newRow("every 333 ms at 22.05 kHz")
        << planEvery(ms(333), 22050, 22050) << Bounds{0, 7342, 7342, 14685, 14685, 22027, 22027, 22050};

    CueSheet sheet;
    sheet.tracks = {{1, 0, "One", "", 5}, {2, 75 * 3 + 1, "Two", "", 8}, {3, 75 * 7, "Three", "", 11}};
    // Track 2 starts at frame 226, and 226 * 588 = 132888. Track 3 starts at frame 525, sample
    // 308700.
    QTest::newRow("a cue sheet at 44.1 kHz") << planCueSheet(sheet, length, 44100)
                                             << Bounds{0, 132888, 132888, 308700, 308700, length};
    // A frame is 426.67 samples at this rate. Frame 226 lies at 96426.67 and becomes 96426; frame
    // 525 comes out whole, at 224000. Rounding the length of a frame first would drift further off
    // with each track.
    QTest::newRow("a cue sheet at 32 kHz: a frame is no whole number of samples")
        << planCueSheet(sheet, 320000, 32000) << Bounds{0, 96426, 96426, 224000, 224000, 320000};
    // Changes the sheet for the next row only: the plans above were already made from the old
    // start. Frame 30 is 0.4 s, sample 17640.
    sheet.tracks[0].start = 30;
    QTest::newRow("a cue sheet whose first track starts late")
        << planCueSheet(sheet, length, 44100) << Bounds{17640, 132888, 132888, 308700, 308700, length};
    // A list, a label file or the chapters that begin after the start: the
    // first piece begins where they do, not at 0.
    QTest::newRow("a track list whose first line starts late")
        << planTrackList(parseTrackList("0:02 One\n0:05 Two\n").list, length, 44100)
        << Bounds{88200, 220500, 220500, length};
    QTest::newRow("a label file whose first label starts late")
        << planTrackList(parseTrackList("2.500000\t2.500000\tOne\n5.000000\t6.000000\tTwo\n").list, length, 44100)
        << Bounds{110250, 220500, 220500, 264600}; // a point label runs to the next; a region is itself
    // Chapters give their starts and ends in milliseconds, so 2000 is sample 88200.
    QTest::newRow("chapters whose first starts late")
        << planChapters({{"one", 2000, 5000, "One"}, {"two", 5000, 10000, "Two"}}, length, 44100)
        << Bounds{88200, 220500, 220500, length};
}

void TestSplitting::plans()
{
    QFETCH(PiecePlan, plan);
    QFETCH(Bounds, bounds);

    // The problem comes first, as a refused plan has no pieces and the comparison of places would
    // not say why.
    QCOMPARE(plan.problem, QString());
    QCOMPARE(boundsOf(plan), bounds);
}

// One recording of 10 s throughout. leftOut() compares the end of the last piece with the same
// 441000, so the two numbers must be changed together.
void TestSplitting::leftOut_data()
{
    QTest::addColumn<PiecePlan>("plan");
    QTest::addColumn<Bounds>("bounds");
    QTest::addColumn<QStringList>("lines"); // what the run says it left out
    QTest::addColumn<int>("firstNumber");

    const qint64 length = 441000; // 10 s at 44.1 kHz
    CueSheet sheet;
    sheet.tracks = {{1, 30, "One", "", 5}, {2, 75 * 3 + 1, "Two", "", 8}};
    QTest::newRow("what lies before track 1")
        << planCueSheet(sheet, length, 44100) << Bounds{17640, 132888, 132888, length}
        << QStringList{"0:00.000 to 0:00.400 before track 1 is in no piece (0:00.400); --keep-lead-in keeps it as "
                       "piece 0"}
        << 1;
    // keepLeadIn() works on the plan itself, so the row above gets its own from a second call. The
    // new piece runs from 0 to where track 1 starts, the numbers begin at 0, and nothing is left
    // to report.
    PiecePlan kept = planCueSheet(sheet, length, 44100);
    keepLeadIn(kept);
    QTest::newRow("... kept as piece 0") << kept << Bounds{0, 17640, 17640, 132888, 132888, length} << QStringList{}
                                         << 0;
    // Labels A and C are regions; B starts and ends at 4.0 and is a point.
    const TrackList regions =
        parseTrackList("1.0\t3.0\tA\n4.0\t4.0\tB\n6.0\t8.0\tC\n").list;
    // A ends at 3 s, so the second up to 4 s is in no piece. B, a point, runs on to the start of C
    // at 6 s, so no gap follows it. The gaps are 1, 1 and 2 s, and a line with their sum, 4 s,
    // closes the list; the rows with a single gap have no such line.
    QTest::newRow("region labels")
        << planTrackList(regions, length, 44100) << Bounds{44100, 132300, 176400, 264600, 264600, 352800}
        << QStringList{"0:00.000 to 0:01.000 before the first label (line 1) is in no piece (0:01.000); "
                       "--keep-lead-in keeps it as piece 0",
                       "0:03.000 to 0:04.000 between the labels of lines 1 and 2 is in no piece (0:01.000)",
                       "0:08.000 to 0:10.000 after the last label (line 3) is in no piece (0:02.000)",
                       "In all, 0:04.000 of the source is in no piece"}
        << 1;
    // The region asks for 12 s, but the recording ends at 10 s. Its end is brought back to the end
    // of the audio, so nothing after it is left out.
    QTest::newRow("a region to the end, a point label")
        << planTrackList(parseTrackList("0\t2\tA\n5\t12\tB\n").list, length, 44100)
        << Bounds{0, 88200, 220500, length}
        << QStringList{"0:02.000 to 0:05.000 between the labels of lines 1 and 2 is in no piece (0:03.000)"} << 1;
    QTest::newRow("chapters from 2.6 s")
        << planChapters({{"c1", 2600, 5000, "One"}, {"c2", 5000, 10000, "Two"}}, length, 44100)
        << Bounds{114660, 220500, 220500, length}
        << QStringList{"0:00.000 to 0:02.600 before chapter c1 (One) is in no piece (0:02.600); --keep-lead-in "
                       "keeps it as piece 0"}
        << 1;
    // Lengths of 1, 4 and 2 s put the starts at 0, 1 and 5 s. They add up to 7 s only, yet the
    // last piece goes on to the end of the audio, so no line reports the other three seconds.
    QTest::newRow("a list of lengths")
        << planTrackList(parseTrackList("Intro 0:01\nSong 0:04\nCoda 0:02\n", {}, TimesAre::Lengths).list, length,
                         44100)
        << Bounds{0, 44100, 44100, 220500, 220500, length} << QStringList{} << 1;
}

// What a plan leaves out is said, and a piece of what lies before its
// first track is made when asked; a region label's piece ends at its end.
void TestSplitting::leftOut()
{
    QFETCH(PiecePlan, plan);
    QFETCH(Bounds, bounds);
    QFETCH(QStringList, lines);
    QFETCH(int, firstNumber);

    QCOMPARE(plan.problem, QString());
    QCOMPARE(boundsOf(plan), bounds);
    QCOMPARE(leftOutLines(plan, 44100), lines);
    QCOMPARE(plan.firstNumber, firstNumber);
    // A last piece that ends before the end carries none of the tags of
    // the end.
    QCOMPARE(plan.pieces.back().endMoved, plan.pieces.back().to < 441000);
    // labelPieces() writes into the plan it is given, and the plan fetched from the table is
    // constant, hence the copy.
    PiecePlan labelled = plan;
    labelPieces(labelled, QStringLiteral("Album"), QString(), QStringLiteral("album"));
    // Piece 0 is not counted in the total. The plan with the lead-in kept has three pieces and a
    // total of 2, so its first piece is titled "Album (0/2)" and the others keep the numbers they
    // would have without it.
    const int total = int(plan.pieces.size()) - (firstNumber == 0 ? 1 : 0);
    QCOMPARE(plan.total(), total);
    if (firstNumber == 0)
        QCOMPARE(labelled.pieces.front().title, QStringLiteral("Album (0/%1)").arg(total));
}

// badValue parts two kinds of mistake. Places that fall, or a cut at 0, are wrong for any
// recording; a place past the end is wrong only for this one, and might suit a longer source.
void TestSplitting::planProblems_data()
{
    QTest::addColumn<PiecePlan>("plan");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<bool>("badValue"); // the values given are wrong, whatever the source

    const qint64 length = 441000;
    QTest::newRow("at the start") << planAtPoints({{0, "0:00"}}, length, 44100)
                                  << "0:00 is the start: the piece before it would be empty" << true;
    // The place equals the length exactly, 441000, which is already too far: the piece after it
    // would be empty.
    QTest::newRow("at the end") << planAtPoints({{44100, "1000"}, {length, "10000"}}, length, 44100)
                                << "10000 is at or past the end of the audio (0:10.000)" << false;
    QTest::newRow("past the end") << planAtPoints({{length * 2, "0:20"}}, length, 44100)
                                  << "0:20 is at or past the end of the audio (0:10.000)" << false;
    QTest::newRow("times that fall") << planAtPoints({{88200, "2000"}, {44100, "1000"}}, length, 44100)
                                     << "1000 does not come after 2000: the places must rise" << true;
    // The two places are given in different units, so they are compared as samples: 30000 comes
    // before 44100, although the number written is larger than 1000.
    QTest::newRow("samples that fall behind a time")
        << planAtPoints({{44100, "1000"}, {30000, "30000smp"}}, length, 44100)
        << "30000smp does not come after 1000: the places must rise" << true;
    // "2000" and "0:02" are the same sample written in two ways. Each is quoted as the user typed
    // it.
    QTest::newRow("one time twice") << planAtPoints({{88200, "2000"}, {88200, "0:02"}}, length, 44100)
                                    << "0:02 does not come after 2000: the places must rise" << true;
    // A step of zero would never get past the start, so it has to be refused before any place is
    // worked out.
    QTest::newRow("every 0 ms") << planEvery(ms(0), length, 44100) << "a piece must be at least one sample long"
                                << true;

    CueSheet sheet;
    // Frame 750 is 10 s, sample 441000, exactly the end. The 8 at the end of the track is its line
    // in the sheet, which the message quotes.
    sheet.tracks = {{1, 0, "One", "", 5}, {2, 75 * 10, "Two", "", 8}};
    QTest::newRow("a track at the end") << planCueSheet(sheet, length, 44100)
                                        << "line 8: track 2 starts at 00:10:00, at or past the end of the audio "
                                           "(0:10.000)"
                                        << false;
}

void TestSplitting::planProblems()
{
    QFETCH(PiecePlan, plan);
    QFETCH(QString, problem);
    QFETCH(bool, badValue);

    QCOMPARE(plan.problem, problem);
    QCOMPARE(plan.badValue, badValue);
    // A plan with a problem has no pieces at all, so none can be written by mistake.
    QVERIFY(plan.pieces.empty());
}

void TestSplitting::shortPiecesJoin_data()
{
    QTest::addColumn<QList<qint64>>("silences"); // from, to, ...
    QTest::addColumn<qint64>("minimum");
    QTest::addColumn<QList<qint64>>("kept");     // the cuts that stay
    QTest::addColumn<QList<qint64>>("dropped");  // the cuts left out

    // A recording of 100 samples.
    QTest::newRow("no minimum") << QList<qint64>{10, 20, 40, 50} << qint64(0) << QList<qint64>{15, 45}
                                << QList<qint64>{};
    // A silence that touches sample 0 or the last one makes no cut at all. It is missing from both
    // lists, not counted among the cuts left out.
    QTest::newRow("silence at the start and the end separates nothing")
        << QList<qint64>{0, 10, 40, 50, 90, 100} << qint64(0) << QList<qint64>{45} << QList<qint64>{};
    // The first piece, 0 to 5, is shorter than 10 and has just one neighbour, so the cut at 5 is
    // the one to go.
    QTest::newRow("a short first piece joins the next") << QList<qint64>{4, 6, 40, 50} << qint64(10)
                                                        << QList<qint64>{45} << QList<qint64>{5};
    QTest::newRow("a short last piece joins the one before") << QList<qint64>{40, 50, 94, 96} << qint64(10)
                                                             << QList<qint64>{45} << QList<qint64>{95};
    // Pieces 0-30, 30-35, 35-100: the short one joins the shorter neighbour.
    QTest::newRow("a short piece joins its shorter neighbour")
        << QList<qint64>{29, 31, 34, 36} << qint64(10) << QList<qint64>{35} << QList<qint64>{30};
    QTest::newRow("... the one after when that is shorter")
        << QList<qint64>{60, 70, 69 + 1, 72 + 1} << qint64(0) << QList<qint64>{65, 71} << QList<qint64>{};
    // Pieces 0-20, 20-25, 25-30, 30-100: the first short one joins the
    // other, then that joins the one before, which is shorter than the last.
    QTest::newRow("short pieces one after another")
        << QList<qint64>{19, 21, 24, 26, 29, 31} << qint64(11) << QList<qint64>{30} << QList<qint64>{20, 25};
    // The pieces are 20, 5, 5 and 70 long. The first 5 is joined with the other, its shorter
    // neighbour, which drops the cut at 25. The result is 10 long, and exactly the minimum is
    // enough, so the cut at 20 stays, unlike in the row above with a minimum of 11.
    QTest::newRow("short pieces that make one long enough")
        << QList<qint64>{19, 21, 24, 26, 29, 31} << qint64(10) << QList<qint64>{20, 30} << QList<qint64>{25};
    // The minimum is longer than the whole recording. Joining ends when no cut is left, and one
    // piece from 0 to 100 remains, short as it is.
    QTest::newRow("everything shorter: one piece") << QList<qint64>{19, 21, 59, 61} << qint64(200)
                                                   << QList<qint64>{} << QList<qint64>{20, 60};
}

void TestSplitting::shortPiecesJoin()
{
    QFETCH(QList<qint64>, silences);
    QFETCH(qint64, minimum);
    QFETCH(QList<qint64>, kept);
    QFETCH(QList<qint64>, dropped);

    std::vector<Silence> found;
    for (qsizetype i = 0; i + 1 < silences.size(); i += 2)
        found.push_back({silences[i], silences[i + 1]});
    QList<qint64> keptCuts;
    QList<qint64> droppedCuts;
    const std::vector<SilenceCut> cuts = silenceCuts(found, 100, minimum);
    // The cuts come back with a flag and none is removed, so those dropped can still be reported.
    // Sorting them into two lists by the flag keeps their order.
    for (const SilenceCut &cut : cuts)
        (cut.kept ? keptCuts : droppedCuts) << cut.at;
    QCOMPARE(keptCuts, kept);
    QCOMPARE(droppedCuts, dropped);

    // Works out the plan expected from the cuts kept: 0, each cut twice, as an end and as the next
    // start, then 100. With no cut kept this is 0 and 100.
    Bounds bounds{0};
    for (qint64 at : kept)
        bounds << at << at;
    bounds << 100;
    // planSilenceCuts() is given the full list, dropped cuts included, and has to pass over those
    // by itself.
    QCOMPARE(boundsOf(planSilenceCuts(cuts, 100)), bounds);
}

void TestSplitting::manyShortPiecesJoin_data()
{
    QTest::addColumn<int>("silences");
    QTest::addColumn<qint64>("minimum");
    QTest::addColumn<int>("lengths"); // how many different lengths the pieces have: few make many ties

    // With the steps used below, a piece between two cuts is 3, 13, 23 or 33 samples long. Most
    // lengths are shared by hundreds of pieces, so the order among equals decides which cuts stay.
    QTest::newRow("few lengths, many ties") << 3000 << qint64(25) << 4;
    QTest::newRow("many lengths") << 3000 << qint64(120) << 60;
    // The minimum is far longer than the recording made here, so each of the 500 cuts has to go.
    QTest::newRow("all but one join") << 500 << qint64(1000000) << 7;
    // The shortest piece that can come out is 2 samples long, so a minimum of 1 joins nothing.
    QTest::newRow("none too short") << 500 << qint64(1) << 5;
}

// Many silences join as they do one join at a time: the shortest piece
// (the earliest among equals) with its shorter neighbour (the one before
// on a tie), over and over. The lengths come from a fixed sequence.
void TestSplitting::manyShortPiecesJoin()
{
    QFETCH(int, silences);
    QFETCH(qint64, minimum);
    QFETCH(int, lengths);

    std::vector<Silence> found;
    quint32 seed = 12345;
    const auto next = [&seed](int range) {
        // The sequence starts from a fixed seed, so a failure can be repeated. The arithmetic is
        // unsigned and wraps at 32 bits by design. The upper 16 bits are used, as the low bits of
        // such a sequence follow short cycles.
        seed = seed * 1103515245u + 12345u;
        return qint64((seed >> 16) % quint32(range));
    };
    qint64 at = 0;
    for (int i = 0; i < silences; ++i) {
        // The 1 keeps each silence apart from the one before and the first away from sample 0,
        // where it would make no cut. Each silence is 2 samples long, so its middle is a whole
        // sample.
        at += 1 + 10 * next(lengths);
        found.push_back({at, at + 2});
        at += 2;
    }
    // The recording goes on at least one sample past the last silence, which would otherwise touch
    // the end and separate nothing.
    const qint64 length = at + 1 + 10 * next(lengths);

    std::vector<qint64> cutsLeft;
    for (const Silence &silence : found)
        cutsLeft.push_back(silence.middle());
    // One join at a time, the shortest found by looking at every piece.
    const auto lengthOf = [&](size_t piece) {
        // n cuts make n + 1 pieces. Piece 0 starts at 0 and the last ends at the end of the
        // recording; any other lies between cut piece - 1 and cut piece.
        return (piece == cutsLeft.size() ? length : cutsLeft[piece]) - (piece == 0 ? 0 : cutsLeft[piece - 1]);
    };
    // Slow but plain: each round looks at all the pieces and takes away one cut. It stands as the
    // definition that the faster silenceCuts() is measured against, so it should stay simple.
    while (!cutsLeft.empty()) {
        size_t shortest = 0;
        for (size_t piece = 1; piece <= cutsLeft.size(); ++piece) {
            // Strictly shorter, so that of equal pieces the earliest stays chosen.
            if (lengthOf(piece) < lengthOf(shortest))
                shortest = piece;
        }
        if (lengthOf(shortest) >= minimum)
            break;
        // The order of the tests matters. The last piece has no piece after it and the first none
        // before it, and each is settled before the length of the missing neighbour would be asked
        // for. The <= gives a tie to the piece before.
        const bool withBefore = shortest == cutsLeft.size()
                                || (shortest > 0 && lengthOf(shortest - 1) <= lengthOf(shortest + 1));
        // The cut before a piece has the piece's number less one, and the cut after it has the
        // number itself. Removing that cut is the join.
        cutsLeft.erase(cutsLeft.begin() + qsizetype(withBefore ? shortest - 1 : shortest));
    }

    std::vector<qint64> kept;
    for (const SilenceCut &cut : silenceCuts(found, length, minimum)) {
        if (cut.kept)
            kept.push_back(cut.at);
    }
    QCOMPARE(kept.size(), cutsLeft.size());
    // The sizes were compared first, since this line can say only that the lists differ.
    QVERIFY(kept == cutsLeft);
}

void TestSplitting::titles()
{
    PiecePlan plan = planEvery(ms(1000), 3 * 44100, 44100);
    labelPieces(plan, QStringLiteral("Concert"), QStringLiteral("Band"), QStringLiteral("concert-2024"));
    // Pieces without titles of their own take that of the source, with their place and the total:
    // 3 s cut at each second makes three.
    QCOMPARE(plan.pieces[0].title, QStringLiteral("Concert (1/3)"));
    QCOMPARE(plan.pieces[2].title, QStringLiteral("Concert (3/3)"));
    // The performer is left empty, as the piece has none of its own, but the source's is kept in
    // namePerformer for use in file names. The two must not be mixed up when tags are written.
    QCOMPARE(plan.pieces[2].performer, QString());
    QCOMPARE(plan.pieces[2].namePerformer, QStringLiteral("Band"));

    plan = planEvery(ms(1000), 2 * 44100, 44100);
    labelPieces(plan, QString(), QString(), QStringLiteral("concert-2024"));
    // A source without a title falls back on the last argument, its own name.
    QCOMPARE(plan.pieces[1].title, QStringLiteral("concert-2024 (2/2)"));

    CueSheet sheet;
    sheet.performer = QStringLiteral("Band");
    sheet.title = QStringLiteral("Live");
    // The numbers 4 and 7 are neither from 1 nor next to each other, so they cannot be confused
    // with the places of the pieces. The second track has no title, the first no performer.
    sheet.tracks = {{4, 0, "Opening", "", 5}, {7, 75, "", "Guest", 8}};
    plan = planCueSheet(sheet, 3 * 44100, 44100);
    labelPieces(plan, QStringLiteral("Whole concert"), QStringLiteral("Source artist"), QStringLiteral("concert"));
    QCOMPARE(plan.album, QStringLiteral("Live"));
    QCOMPARE(plan.albumPerformer, QStringLiteral("Band"));
    QCOMPARE(plan.pieces[0].title, QStringLiteral("Opening"));
    // The sheet's performer fills the gap and goes before the source's, "Source artist".
    QCOMPARE(plan.pieces[0].performer, QStringLiteral("Band"));
    // The missing title is made from the source's title and the place among the pieces, 2 of 2,
    // and not from the track number 7.
    QCOMPARE(plan.pieces[1].title, QStringLiteral("Whole concert (2/2)"));
    QCOMPARE(plan.pieces[1].performer, QStringLiteral("Guest"));
    QCOMPARE(plan.pieces[1].namePerformer, QStringLiteral("Guest"));
    // A name's {track} is the sheet's number.
    QCOMPARE(plan.pieces[0].track, 4);
    QCOMPARE(plan.pieces[1].track, 7);
}

namespace {

std::vector<Silence> silencesOf(const QList<qint64> &bounds)
{
    std::vector<Silence> found;
    // Takes the places in pairs; a single number left over at the end would be passed over.
    for (qsizetype i = 0; i + 1 < bounds.size(); i += 2)
        found.push_back({bounds[i], bounds[i + 1]});
    return found;
}

// Pieces from 0 to 100 with starts at the places given.
std::vector<PlannedPiece> piecesAt(const QList<qint64> &places)
{
    std::vector<PlannedPiece> pieces;
    qint64 from = 0;
    // Each place ends one piece and starts the next, so the pieces leave no gap. An empty list
    // gives a single piece from 0 to 100.
    for (qint64 place : places) {
        PlannedPiece piece;
        piece.from = from;
        piece.to = place;
        pieces.push_back(piece);
        from = place;
    }
    PlannedPiece last;
    last.from = from;
    last.to = 100;
    pieces.push_back(last);
    return pieces;
}

QList<qint64> startsOf(const std::vector<PlannedPiece> &pieces)
{
    QList<qint64> starts;
    // Begins with the second piece, since the first start is no place that was asked for. The
    // answer -1 for pieces that do not meet is no place in these tables, so the comparison is sure
    // to fail.
    for (size_t i = 1; i < pieces.size(); ++i) {
        // Each piece ends where the next starts.
        if (pieces[i - 1].to != pieces[i].from)
            return {-1};
        starts << pieces[i].from;
    }
    return starts;
}

} // namespace

void TestSplitting::snapToQuiet_data()
{
    QTest::addColumn<QList<qint64>>("places");
    QTest::addColumn<QList<qint64>>("silences"); // from, to, ...
    QTest::addColumn<qint64>("reach");
    QTest::addColumn<QList<qint64>>("moved");
    QTest::addColumn<int>("staying"); // places with no quiet within reach

    // A recording of 100 samples.
    QTest::newRow("to the middle of the quiet") << QList<qint64>{50} << QList<qint64>{40, 46} << qint64(10)
                                                << QList<qint64>{43} << 0;
    // The reach is from 40 to 60. The stretch of 6 samples at 52 wins over the one of 2 at 44,
    // although that one is as near to the place.
    QTest::newRow("the longest stretch within reach wins")
        << QList<qint64>{50} << QList<qint64>{44, 46, 52, 58} << qint64(10) << QList<qint64>{55} << 0;
    // The first stretch begins at 20, but only 40 to 45 lies within reach. Those 5 samples still
    // beat the 2 of the other, and the place goes to the middle of that part, 42; the middle of
    // the whole stretch, about 32, would be out of reach.
    QTest::newRow("only the part within reach counts, and is gone to")
        << QList<qint64>{50} << QList<qint64>{20, 45, 51, 53} << qint64(10) << QList<qint64>{42} << 0;
    // The place is kept, not dropped, and is counted so that the user can be told of it.
    QTest::newRow("nothing within reach: stays") << QList<qint64>{50} << QList<qint64>{10, 20} << qint64(10)
                                                 << QList<qint64>{50} << 1;
    // Going to this quiet would put the place at the very start and leave an empty first piece, so
    // it stays at 3. It still does not count as a place without quiet within reach.
    QTest::newRow("quiet at the very start separates nothing")
        << QList<qint64>{3} << QList<qint64>{0, 1} << qint64(5) << QList<qint64>{3} << 0;
    QTest::newRow("each place on its own") << QList<qint64>{30, 70} << QList<qint64>{26, 30, 72, 76}
                                           << qint64(5) << QList<qint64>{28, 74} << 0;
    // Quiet that ends where the reach begins, or starts where it ends, lies
    // outside it.
    QTest::newRow("quiet that ends where the reach begins: stays")
        << QList<qint64>{50} << QList<qint64>{30, 40} << qint64(10) << QList<qint64>{50} << 1;
    // The two share a border but no sample, so the part within reach has no length, the same as
    // for quiet that ends where the reach begins.
    QTest::newRow("quiet that starts where the reach ends: stays")
        << QList<qint64>{50} << QList<qint64>{60, 70} << qint64(10) << QList<qint64>{50} << 1;
    // Of two stretches as long within reach, the one before, as a short
    // piece joins the one before on a tie.
    QTest::newRow("two stretches as long: the one before")
        << QList<qint64>{50} << QList<qint64>{42, 46, 54, 58} << qint64(10) << QList<qint64>{44} << 0;
}

void TestSplitting::snapToQuiet()
{
    QFETCH(QList<qint64>, places);
    QFETCH(QList<qint64>, silences);
    QFETCH(qint64, reach);
    QFETCH(QList<qint64>, moved);
    QFETCH(int, staying);

    std::vector<PlannedPiece> pieces = piecesAt(places);
    // The :: is needed, as inside this class the bare name means the test itself. The pieces are
    // changed in place, and what comes back tells for each place what became of it.
    const std::vector<SnappedPlace> moves = ::snapToQuiet(pieces, silencesOf(silences), reach, 100);
    QCOMPARE(startsOf(pieces), moved);
    // The count is converted to int because QCOMPARE wants both sides of one type, and the column
    // holds an int.
    QCOMPARE(int(std::count_if(moves.begin(), moves.end(), [](const SnappedPlace &m) { return !m.quiet; })),
             staying);
    // Whatever moved, no piece may end up with nothing in it.
    QCOMPARE(firstEmptyPiece(pieces), std::optional<size_t>());
}

void TestSplitting::trimQuiet_data()
{
    QTest::addColumn<QList<qint64>>("places");
    QTest::addColumn<QList<qint64>>("silences");
    QTest::addColumn<QList<qint64>>("trimmed"); // from, to of each piece
    QTest::addColumn<QList<qint64>>("quietThroughout");

    QTest::newRow("quiet at both ends of one piece")
        << QList<qint64>{} << QList<qint64>{0, 10, 90, 100} << QList<qint64>{10, 90} << QList<qint64>{};
    // The cut at 50 lies inside the pause, so the first piece ends where the pause begins and the
    // second starts where it ends. The samples from 40 to 60 are then in neither.
    QTest::newRow("a pause between two pieces goes from both")
        << QList<qint64>{50} << QList<qint64>{40, 60} << QList<qint64>{0, 40, 60, 100} << QList<qint64>{};
    // Only quiet that reaches a piece's edge is taken off. A pause in the middle is part of the
    // piece.
    QTest::newRow("quiet inside a piece stays") << QList<qint64>{} << QList<qint64>{40, 60}
                                                << QList<qint64>{0, 100} << QList<qint64>{};
    // The quiet from 25 to 65 covers the piece from 30 to 60 entirely. Trimming would leave
    // nothing of it, so it keeps its bounds and is reported by its index, 1, while its neighbours
    // are trimmed as usual.
    QTest::newRow("a piece quiet throughout is kept whole")
        << QList<qint64>{30, 60} << QList<qint64>{25, 65} << QList<qint64>{0, 25, 30, 60, 65, 100}
        << QList<qint64>{1};
}

void TestSplitting::trimQuiet()
{
    QFETCH(QList<qint64>, places);
    QFETCH(QList<qint64>, silences);
    QFETCH(QList<qint64>, trimmed);
    QFETCH(QList<qint64>, quietThroughout);

    std::vector<PlannedPiece> pieces = piecesAt(places);
    QList<qint64> whole;
    // Trims the pieces in place and gives the indexes of those quiet throughout. The call is made
    // once, before the loop begins, so the bounds read below are the trimmed ones.
    for (size_t i : ::trimQuiet(pieces, silencesOf(silences)))
        whole << qint64(i);
    // startsOf() cannot be used here: after trimming, a piece no longer ends where the next
    // begins, and it would answer -1.
    QList<qint64> bounds;
    for (const PlannedPiece &piece : pieces)
        bounds << piece.from << piece.to;
    QCOMPARE(bounds, trimmed);
    QCOMPARE(whole, quietThroughout);
    // The last piece's end moved only where quiet was left out there.
    QCOMPARE(pieces.back().endMoved, pieces.back().to < 100);
}

// The piece and the fields are the same for most rows and are set in names(), which changes a few
// of them by looking at the pattern. A new row has to be checked against those conditions.
void TestSplitting::names_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("name");

    const QString byDefault = kDefaultNamePattern;
    // The number is as wide as the count needs: one digit for nine pieces, two for ten, so that a
    // player that sorts by name keeps the order.
    QTest::newRow("the default, nine pieces") << byDefault << 3 << 9 << "Split - live.set - 3.mp3";
    QTest::newRow("the default, ten pieces") << byDefault << 3 << 10 << "Split - live.set - 03.mp3";
    QTest::newRow("the default, a hundred pieces") << byDefault << 100 << 100 << "Split - live.set - 100.mp3";
    // The title contains the text "{n}", which is still there in the name: a field's value is put
    // in as it is and not searched for fields again. Its slashes become dashes, and its control
    // character an underscore.
    QTest::newRow("every field") << "{n}. {performer} - {title} ({source})" << 7 << 12
                                 << "07. AC-DC - Intro - 1_-2 ({n}) (live.set).mp3";
    // An extension that is not one of MPEG audio is taken as part of the name, and .mp3 is added
    // after it. The next two rows have one that counts, and it is kept in the case it was written.
    QTest::newRow("another extension") << "{n}.wav" << 1 << 2 << "1.wav.mp3";
    QTest::newRow("mixed-case .mp3 kept") << "{n}.MP3" << 1 << 2 << "1.MP3";
    QTest::newRow("another extension of MPEG audio kept") << "{n}.mp2" << 1 << 2 << "1.mp2";
    QTest::newRow("no field: a plain name") << "track.mp3" << 1 << 1 << "track.mp3";
    // A brace that is never closed is plain text. A closed one with an unknown word inside is
    // refused by the parser, as badPatterns_data() shows.
    QTest::newRow("braces that are no field") << "{n} {x" << 1 << 1 << "1 {x.mp3";
    // names() clears the performer for this pattern. With nothing left the name is empty, and not
    // a bare ".mp3".
    QTest::newRow("empty fields") << "{performer}" << 1 << 1 << "";
    QTest::newRow("album, artist and year") << "{artist} - {album} ({year})" << 1 << 1
                                            << "AC-DC Tribute - Live-Paris (2024).mp3";
    QTest::newRow("the piece's number as a track, two digits") << "{track}" << 7 << 12 << "07.mp3";
    QTest::newRow("a track number of three digits") << "{track}" << 100 << 100 << "100.mp3";
    // The sheet's number is used, 5, not the piece's, 2. It has two digits although three pieces
    // need only one, as {n} beside it shows.
    QTest::newRow("the sheet's track number") << "{track} {n}" << 2 << 3 << "05 2.mp3";
    QTest::newRow("the count") << "{n} of {total}" << 7 << 12 << "07 of 12.mp3";
    // The piece runs from 3:15.999 to 1:02:03: whole seconds, the hours
    // in the minutes.
    QTest::newRow("the places") << "{start} to {end}" << 1 << 1 << "03.15 to 62.03.mp3";
    // A slash of the pattern parts folders. The ones in "AC/DC Tribute" and "Live/Paris" come from
    // fields and become dashes, so they add no folder.
    QTest::newRow("folders") << "{artist}/{album}/{n} {title}" << 7 << 12
                             << "AC-DC Tribute/Live-Paris/07 Intro - 1_-2 ({n}).mp3";
    QTest::newRow("a folder of its own text") << "cd 1/{n}" << 3 << 9 << "cd 1/3.mp3";
    // Both fields are cleared for this pattern, so the folder would have no name. The whole name
    // is then empty, and the file is not put one level higher.
    QTest::newRow("an empty folder: no name") << "{year}{performer}/{n}" << 1 << 1 << "";
    // A pattern given as bytes that are not UTF-8 keeps them, its fields
    // expanded.
    QTest::newRow("a pattern not in UTF-8") << fromNameBytes("{n} \xe8 {total}/\xe9{track}") << 7 << 12
                                            << fromNameBytes("07 \xe8 12/\xe9" "07.mp3");
}

// Titles come from sheets and lists and can hold anything, while the pattern is the user's own.
// These rows show what is done to the first and left alone in the second.
void TestSplitting::titlesAsNames_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name"); // empty: no name

    // What FAT and exFAT refuse in a name is replaced; what they drop at
    // the end of a name is left out, so a title never makes "." or "..".
    QTest::newRow("characters FAT refuses") << "{title}" << "a/b\\c:d*e?f\"g<h>i|j"
                                            << "a-b-c_d_e_f_g_h_i_j.mp3";
    QTest::newRow("control characters") << "{title}" << "tab\there\x7f" << "tab_here_.mp3";
    // The dot is dropped and nothing remains, so there is no name at all. With a number beside it,
    // two rows further on, the rest is enough for one.
    QTest::newRow("a dot") << "{title}" << "." << "";
    QTest::newRow("two dots") << "{title}" << ".." << "";
    QTest::newRow("two dots with a number") << "{n} {title}" << ".." << "1.mp3";
    // The end of the title is cleaned before the title is put in, so the dots and blanks go even
    // though " - 1" follows them in the name.
    QTest::newRow("dots and blanks at the end") << "{title} - {n}" << "Why? . . " << "Why_ - 1.mp3";
    QTest::newRow("a hidden file") << "{title}" << ".hidden" << "hidden.mp3";
    // Only the title loses a leading dot. One that stands in the pattern was asked for and stays.
    QTest::newRow("the pattern's own dot") << ".{title}" << "x" << ".x.mp3";
    QTest::newRow("a dot inside") << "{title}" << "Vol. 2" << "Vol. 2.mp3";
    // A title never makes a folder, nor climbs out of one.
    QTest::newRow("a slash in a folder's title") << "cd/{title}" << "a/b" << "cd/a-b.mp3";
    // A folder named by such a title would lead out of the pieces' folder. It comes out empty, and
    // with it the whole name.
    QTest::newRow("two dots as a folder") << "{title}/{n}" << ".." << "";
    QTest::newRow("a hidden folder") << "{title}/{n}" << ".hidden" << "hidden/1.mp3";
    // A title longer than a name may be shortens the name, to whole
    // characters, the extension kept.
    QTest::newRow("a title of 300 bytes") << "{n} {title}" << QString(150, QChar(u'é'))
                                          << "1 " + QString(124, QChar(u'é')) + ".mp3";
    // Each part of the path has its own limit of 255 bytes. The folder fills it entirely, having
    // no extension to leave room for, and the file's name is not shortened for it.
    QTest::newRow("a folder of 300 bytes") << "{title}/{n}" << QString(300, QChar(u'x'))
                                           << QString(255, QChar(u'x')) + "/1.mp3";
    // The length does not save it: the dots are dropped first, and then there is nothing to
    // shorten.
    QTest::newRow("a title of 300 bytes, none left but dots") << "{title}" << QString(300, QChar(u'.')) << "";
}

void TestSplitting::titlesAsNames()
{
    QFETCH(QString, pattern);
    QFETCH(QString, title);
    QFETCH(QString, name);

    QString problem;
    const std::optional<NamePattern> parsed = NamePattern::parse(pattern, &problem);
    QVERIFY2(parsed, qPrintable(problem));
    PlannedPiece piece;
    piece.title = title;
    bool shortened = false;
    // The rate among the fields is 0, which is enough because no pattern in this table uses
    // {start} or {end}. Piece 1 of 1 gives {n} a single digit.
    QCOMPARE(parsed->fileName(1, 1, piece, NameFields{QStringLiteral("live"), {}, {}, {}, 0, {}}, &shortened), name);
    // The bytes are counted, not the letters: 150 times 'é' is 300. With "1 " before and ".mp3"
    // after, 124 of them make 254 bytes and one more would make 256, so 254 is the most that holds
    // whole characters. An empty name is not called shortened.
    QCOMPARE(shortened, nameBytes(title).size() > 255 && !name.isEmpty());
    // The check for the whole set must agree with the naming: an empty name is a problem, and each
    // other name made here passes it.
    QCOMPARE(namesProblem({name}).isEmpty(), !name.isEmpty());
}

void TestSplitting::names()
{
    QFETCH(QString, pattern);
    QFETCH(int, number);
    QFETCH(int, count);
    QFETCH(QString, name);

    QString problem;
    const std::optional<NamePattern> parsed = NamePattern::parse(pattern, &problem);
    QVERIFY2(parsed, qPrintable(problem));
    PlannedPiece piece;
    // The title holds two slashes, a control character and the text of a field, so one value tries
    // each kind of replacement.
    piece.title = QStringLiteral("Intro / 1\x01/2 ({n})");
    piece.namePerformer = QStringLiteral("AC/DC");
    // Empties the performer where it is the only field that could fill the name or its folder. The
    // row "every field" has the title too and keeps it.
    if (pattern.contains(u"{performer}") && !pattern.contains(u"{title}"))
        piece.namePerformer.clear();
    constexpr long rate = 44100;
    // One sample before 3:16, so {start} shows whether a part of a second is cut off, giving
    // 03.15, or rounded up.
    piece.from = (3 * 60 + 15) * rate + rate - 1;
    // 1:02:03 is 3723 seconds, 62 minutes and 3 seconds, as {end} has it.
    piece.to = (3600 + 2 * 60 + 3) * rate;
    // Gives the piece a number from a sheet for the row that tests it alone. In the others it
    // stays unset, and {track} falls back on the piece's number.
    if (pattern.contains(u"{n}") && pattern.startsWith(u"{track}"))
        piece.track = 5;
    NameFields fields{QStringLiteral("live.set"), QStringLiteral("Live/Paris"), QStringLiteral("AC/DC Tribute"),
                      QStringLiteral("2024"), rate, {}};
    if (pattern.startsWith(u"{year}"))
        fields.year.clear();
    QCOMPARE(parsed->fileName(number, count, piece, fields), name);
}

// These mistakes are found when the pattern is read, before any piece is named, so each message
// can quote the pattern or field as it was typed.
void TestSplitting::badPatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("problem");

    QTest::newRow("empty") << "" << "the name pattern is empty";
    const QString fields = QStringLiteral("the fields are {n}, {title}, {performer}, {source}, {album}, "
                                          "{artist}, {year}, {track}, {start}, {end} and {total}");
    // An unknown word in braces is refused and not kept as text, since it is most likely a slip.
    // The list of fields is part of the message, so a new field has to be added to it here as
    // well.
    QTest::newRow("an unknown field") << "{n} {genre}" << "the name pattern has no field {genre}: " + fields;
    QTest::newRow("an empty field") << "{n} {}" << "the name pattern has no field {}: " + fields;
    // The names of the fields are told apart by letter case, unlike the commands of a cue sheet.
    QTest::newRow("a field in capitals") << "{N}" << "the name pattern has no field {N}: " + fields;
    QTest::newRow("from the root") << "/tmp/{n}"
                                   << "the name pattern /tmp/{n} starts at the root: its folders lie in the "
                                      "pieces' folder; give that with --output-dir";
    QTest::newRow("a folder without a file") << "{album}/"
                                             << "the name pattern {album}/ ends in a folder: it needs a file name";
    QTest::newRow("a folder above") << "../{n}"
                                    << "the name pattern ../{n} has a folder '..': each folder must have a name "
                                       "of its own, inside the pieces' folder";
    // Each folder of the path is looked at, not just the first. The two steps up would undo the
    // "a" and leave the pieces' folder.
    QTest::newRow("a folder above, deeper") << "a/../../{n}"
                                            << "the name pattern a/../../{n} has a folder '..': each folder must "
                                               "have a name of its own, inside the pieces' folder";
    // Two slashes in a row hold a folder without a name between them. It is not passed over as a
    // file system would do.
    QTest::newRow("an empty folder") << "a//{n}"
                                     << "the name pattern a//{n} has a folder '': each folder must have a name of "
                                        "its own, inside the pieces' folder";
    QTest::newRow("the same folder") << "./{n}"
                                     << "the name pattern ./{n} has a folder '.': each folder must have a name of "
                                        "its own, inside the pieces' folder";
}

void TestSplitting::badPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, problem);

    QString found;
    // A refused pattern gives no value, so it cannot be used by mistake; the reason comes through
    // the pointer.
    QVERIFY(!NamePattern::parse(pattern, &found));
    QCOMPARE(found, problem);
}

void TestSplitting::nameProblems_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("problem");

    // The names of one run are checked together, and an empty message means that all can be used.
    QTest::newRow("different names") << QStringList{"a.mp3", "b.mp3", "c.mp3"} << "";
    // Pieces are counted from 1 in the messages. On a disk that ignores letter case the third file
    // would take the place of the first.
    QTest::newRow("names that differ in letter case")
        << QStringList{"a.mp3", "b.mp3", "A.mp3"}
        << "pieces 1 and 3 would be named a.mp3 and A.mp3, one name where letter case does not count (the FAT "
           "and exFAT disks of car stereos and players): put {n} in the name pattern";
    // Comparing with the ASCII letters alone folded would miss this pair, since É and é are two
    // characters outside that range.
    QTest::newRow("accented letters") << QStringList{"ÉTÉ.mp3", "été.mp3"}
                                      << "pieces 1 and 2 would be named ÉTÉ.mp3 and été.mp3, one name where letter "
                                         "case does not count (the FAT and exFAT disks of car stereos and players): "
                                         "put {n} in the name pattern";
    // The disks fold one letter to one letter: ß has no capital of its own.
    QTest::newRow("ß and ss are two names") << QStringList{"STRASSE.mp3", "straße.mp3"} << "";
    QTest::newRow("Greek letters") << QStringList{"ΣΟΦΙΑ.mp3", "σοφια.mp3"}
                                   << "pieces 1 and 2 would be named ΣΟΦΙΑ.mp3 and σοφια.mp3, one name where letter "
                                      "case does not count (the FAT and exFAT disks of car stereos and players): "
                                      "put {n} in the name pattern";
    // The same name letter for letter gets a shorter message, as letter case has nothing to do
    // with it.
    QTest::newRow("one name twice") << QStringList{"a.mp3", "b.mp3", "a.mp3"}
                                    << "pieces 1 and 3 would both be named a.mp3: put {n} in the name pattern";
    // The number given is the piece's, so the user can find the title or performer that is
    // missing.
    QTest::newRow("an empty name") << QStringList{"a.mp3", ""}
                                   << "piece 2 would have no name: the fields of the name pattern are empty for it";
    // 125 letters of two bytes each and four bytes for the extension make 254. One 'x' before them
    // reaches the limit of 255, and two go past it.
    const QString longName = QString(125, QChar(0xE9)) + QStringLiteral(".mp3"); // 254 bytes in UTF-8
    QTest::newRow("a long name") << QStringList{longName} << "";
    QTest::newRow("the longest name") << QStringList{QStringLiteral("x") + longName} << ""; // 255 bytes
    QTest::newRow("too long") << QStringList{QStringLiteral("xx") + longName}
                              << "the name of piece 1 is longer than a file name may be: xx" + longName;
    // The folder and the file each have 255 bytes, and the limit holds for each alone. The path as
    // a whole, 511 bytes, is not held to it.
    QTest::newRow("long names in a folder") << QStringList{QStringLiteral("x") + longName + "/x" + longName} << "";
    // Here the folder is the part that is too long, at 256 bytes, and the message quotes the whole
    // name with its file.
    QTest::newRow("a folder's name too long")
        << QStringList{QStringLiteral("xx") + longName + "/a.mp3"}
        << "the name of piece 1 is longer than a file name may be: xx" + longName + "/a.mp3";
    // A name that is not UTF-8 counts its own bytes: 251 kept bytes and
    // ".mp3" are 255.
    const QString latin1 = fromNameBytes(QByteArray(251, '\xe9')) + QStringLiteral(".mp3");
    // Each kept byte counts as one. Counted as the character it is held in, it would take several
    // bytes in UTF-8, and this name would be refused without cause.
    QTest::newRow("the longest name in Latin-1") << QStringList{latin1} << "";
    // Many names are checked in one pass: the last two collide.
    QStringList many;
    // A check of each pair would take about five billion comparisons for this list, so the test
    // would be slow enough to notice.
    for (int i = 0; i < 100000; ++i)
        many << QStringLiteral("%1.mp3").arg(i);
    // Its match is "99999.mp3", piece 100000 because the numbers in the names begin at 0. The
    // clash is at the very end, so the whole list has to be gone through to find it.
    many << QStringLiteral("99999.MP3");
    QTest::newRow("a hundred thousand names") << many
                                              << "pieces 100000 and 100001 would be named 99999.mp3 and 99999.MP3, "
                                                 "one name where letter case does not count (the FAT and exFAT "
                                                 "disks of car stereos and players): put {n} in the name pattern";
}

void TestSplitting::nameProblems()
{
    QFETCH(QStringList, names);
    QFETCH(QString, problem);

    QCOMPARE(namesProblem(names), problem);
}

// Makes a main() with an application object that has no graphics, so the tests run without a
// display. The class is declared in a source file, so the code that moc makes for its slots has to
// be included after it.
QTEST_GUILESS_MAIN(TestSplitting)
#include "test_splitting.moc"
