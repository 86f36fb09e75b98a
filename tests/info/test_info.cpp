/*
 * Runs one empty test slot, which passes because it checks nothing.
 */
#include <QTest>
class TestInfo : public QObject { Q_OBJECT private slots: void none() {} };
QTEST_MAIN(TestInfo)
#include "test_info.moc"
