// SPDX-License-Identifier: GPL-3.0-or-later
// Marked positions to whole percents, and percents to byte offsets, without
// a window.

#include "piece/ListeningRange.h"

#include <QTest>

// Checks two conversions in table-driven tests: a marked position and a length to a whole percent,
// and a percent and a file size to a byte offset. Qt Test runs each function whose name ends in
// _data first, then calls the function of the same name once per row, where QFETCH reads the
// columns by name and type. Both conversions return an optional, so a refusal is told apart from a
// result of 0. The cases share no state and need no order.
class TestListeningRange : public QObject
{
    Q_OBJECT

private slots:
    void percents_data()
    {
        QTest::addColumn<qint32>("position");
        QTest::addColumn<qint32>("length");
        QTest::addColumn<qint32>("percent");
        QTest::newRow("start of the worked example: 12.79 %") << 30700 << 240000 << 13;
        QTest::newRow("end of the worked example: 39.625 %") << 95100 << 240000 << 40;
        QTest::newRow("exactly 12.5 %: down to even") << 1 << 8 << 12;
        QTest::newRow("exactly 37.5 %: up to even") << 3 << 8 << 38;
        // The tie goes to the even neighbour: 27 / 200 is exactly 13.5 %, between 13 and 14, so
        // 14.
        QTest::newRow("13.5 %") << 27 << 200 << 14;
        // Where the quotient is not exact in binary, the extended-precision
        // steps decide, not exact arithmetic and not double precision.
        QTest::newRow("57.5 %: extended 58, double 57") << 23 << 40 << 58;
        QTest::newRow("29.5 %: extended 29, exact 30") << 59 << 200 << 29;
        QTest::newRow("at the start") << 0 << 240000 << 0;
        QTest::newRow("at the end") << 240000 << 240000 << 100;
        QTest::newRow("just below the end rounds to 100") << 239000 << 240000 << 100;
        // A hundred times this position does not fit in 32 bits, so a product formed in qint32
        // would overflow.
        QTest::newRow("a long track") << 2147483000 << 2147483647 << 100;
        QTest::newRow("one third") << 1 << 3 << 33;
    }

    void percents()
    {
        QFETCH(qint32, position);
        QFETCH(qint32, length);
        QFETCH(qint32, percent);
        QCOMPARE(wholePercent(position, length), std::optional<qint32>(percent));
    }

    // No length, no percent: the caller refuses instead of dividing by 0.
    void noPercentWithoutALength_data()
    {
        QTest::addColumn<qint32>("position");
        QTest::addColumn<qint32>("length");
        QTest::newRow("length 0") << 500 << 0;
        QTest::newRow("length 0 at 0") << 0 << 0;
        // The length is valid here, but the percent would be 214,748,364,700, which no qint32 can
        // hold, so there is no result.
        QTest::newRow("beyond 32 bits") << 2147483647 << 1;
    }

    void noPercentWithoutALength()
    {
        QFETCH(qint32, position);
        QFETCH(qint32, length);
        QCOMPARE(wholePercent(position, length), std::nullopt);
    }

    void bytes_data()
    {
        QTest::addColumn<qint32>("percent");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("byte");
        QTest::newRow("worked example, start") << 13 << qint64(4800000) << qint64(624000);
        QTest::newRow("worked example, end") << 40 << qint64(4800000) << qint64(1920000);
        // 1 * 1234550 / 100 is 12345 remainder 50; the tie leaves odd 12345 for even 12346. With 3
        // % the quotient 37036 is already even and stays.
        QTest::newRow("1 %: remainder 50, odd quotient goes up") << 1 << qint64(1234550) << qint64(12346);
        QTest::newRow("3 %: remainder 50, even quotient stays") << 3 << qint64(1234550) << qint64(37036);
        QTest::newRow("remainder 49") << 1 << qint64(149) << qint64(1);
        QTest::newRow("remainder 51") << 1 << qint64(151) << qint64(2);
        QTest::newRow("0 %") << 0 << qint64(4800000) << qint64(0);
        QTest::newRow("100 %: the end of the file") << 100 << qint64(1234567) << qint64(1234567);
        // The qint64 casts matter in these rows: a streamed value must have exactly its column's
        // type.
        QTest::newRow("2,000,000,000 bytes, 99 %: product beyond 32 bits") << 99 << qint64(2000000000)
                                                                            << qint64(1980000000);
        QTest::newRow("2,000,000,050 bytes, 1 %: half, even") << 1 << qint64(2000000050) << qint64(20000000);
        QTest::newRow("2,000,000,150 bytes, 1 %: half, odd") << 1 << qint64(2000000150) << qint64(20000002);
        QTest::newRow("2,000,000,000 bytes, 100 %") << 100 << qint64(2000000000) << qint64(2000000000);
        QTest::newRow("an empty file") << 57 << qint64(0) << qint64(0);
    }

    void bytes()
    {
        QFETCH(qint32, percent);
        QFETCH(qint64, size);
        QFETCH(qint64, byte);
        QCOMPARE(percentToByte(percent, size), std::optional<qint64>(byte));
    }

    void productBeyond64Bits()
    {
        // The product is about twice the qint64 maximum, so the result is refused even though the
        // final quotient, max / 50, would fit.
        QCOMPARE(percentToByte(100, std::numeric_limits<qint64>::max() / 50), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestListeningRange)
#include "test_listening_range.moc"
