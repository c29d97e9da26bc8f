#include "Form1.h"

#include <QTemporaryDir>
#include <QTest>

// Appending one item's lines to a log that already holds many: the cost must
// not grow with the length of the log.
class bench_logappend : public QObject
{
    Q_OBJECT

private slots:
    void appendToLongLog_data();
    void appendToLongLog();
};

void bench_logappend::appendToLongLog_data()
{
    QTest::addColumn<int>("earlierItems");
    QTest::newRow("empty log") << 0;
    QTest::newRow("1,000 items logged") << 1000;
    QTest::newRow("20,000 items logged") << 20000;
}

void bench_logappend::appendToLongLog()
{
    QFETCH(int, earlierItems);
    const QTemporaryDir settings;
    Form1Setup setup;
    setup.settingsFile = settings.filePath(QStringLiteral("bench.ini"));
    Form1 form(setup);
    const QString item = QStringLiteral("\r\n My_Project_about.txt\r\n> Succes!");
    for (int i = 0; i < earlierItems; ++i)
        form.AppendLog(item);
    QBENCHMARK {
        form.AppendLog(item);
    }
}

QTEST_MAIN(bench_logappend)
#include "bench_logappend.moc"
