#include "modStringTrim.h"

#include <QTest>

// Cleaning time for a long dropped text; it must grow linearly with the length.
class bench_cleanfilename : public QObject
{
    Q_OBJECT

private slots:
    void cleanLongText_data();
    void cleanLongText();
};

void bench_cleanfilename::cleanLongText_data()
{
    QTest::addColumn<qsizetype>("length");
    QTest::newRow("10,000 characters") << qsizetype(10000);
    QTest::newRow("100,000 characters") << qsizetype(100000);
    QTest::newRow("1,000,000 characters") << qsizetype(1000000);
}

void bench_cleanfilename::cleanLongText()
{
    QFETCH(qsizetype, length);
    // Letters, spaces, forbidden and accented characters and a pair beyond the
    // BMP, so every branch of the cleaning takes its share.
    const QString pattern = QString::fromUtf8("Code: Ver 2.0 (beta) Café \U0001F600 ");
    const QString text = pattern.repeated(length / pattern.size() + 1).left(length);

    QString result;
    QBENCHMARK
    {
        result = CleanFileName(text, false, true, QStringLiteral("_"), QStringLiteral("-"));
    }
    QVERIFY(!result.isEmpty());
}

QTEST_APPLESS_MAIN(bench_cleanfilename)
#include "bench_cleanfilename.moc"
