/*
 * Table-driven checks of RetryWaitMs, RangeValidator and JudgeReply. Each has a _data function
 * that fills a table of inputs and expected results, and Qt Test runs the slot of the matching
 * name once per row. The slot fetches its columns by name and type, makes one call and compares
 * the result. Replies are given as plain values, so no server takes part.
 */
#include "RetryRules.h"

#include <QTest>

// Lets QVariant carry a ReplyFit, which is how the fit column gets from verdict_data() to
// verdict().
Q_DECLARE_METATYPE(ReplyFit)

// How long a download waits before it tries again, what binds a range
// request, and what a reply may be to the file it would continue.
class tst_RetryRules : public QObject
{
    Q_OBJECT

private slots:
    void waits_data();
    void waits();
    void validator_data();
    void validator();
    void verdict_data();
    void verdict();
};

void tst_RetryRules::waits_data()
{
    // Retries count from 1; retryAfter is in seconds, with -1 for none given, while msecs is in
    // milliseconds.
    QTest::addColumn<int>("retry");
    QTest::addColumn<qint64>("retryAfter");
    QTest::addColumn<qint64>("msecs");

    // With no wait from the server the delay doubles from one second: 1000 * 2^(retry - 1), so the
    // fifth waits 16000.
    QTest::newRow("first") << 1 << qint64(-1) << qint64(1000);
    QTest::newRow("second") << 2 << qint64(-1) << qint64(2000);
    QTest::newRow("third") << 3 << qint64(-1) << qint64(4000);
    QTest::newRow("fourth") << 4 << qint64(-1) << qint64(8000);
    QTest::newRow("fifth") << 5 << qint64(-1) << qint64(16000);
    QTest::newRow("the server's 7 s instead of 2") << 2 << qint64(7) << qint64(7000);
    // Zero is an answer, not a missing one: taken as missing, retry 3 would wait 4000.
    QTest::newRow("the server's 0 s") << 3 << qint64(0) << qint64(0);
    QTest::newRow("the server's 30 s") << 1 << qint64(30) << qint64(30000);
    QTest::newRow("the server's hour, capped") << 1 << qint64(3600) << qint64(30000);
    // The cast comes before the shift because 1 << 40 does not fit an int. The cap must hold for
    // such values too.
    QTest::newRow("the server's far future, capped") << 1 << (qint64(1) << 40) << qint64(30000);
}

void tst_RetryRules::waits()
{
    QFETCH(int, retry);
    QFETCH(qint64, retryAfter);
    QFETCH(qint64, msecs);
    QCOMPARE(RetryWaitMs(retry, retryAfter), msecs);
}

void tst_RetryRules::validator_data()
{
    QTest::addColumn<QByteArray>("etag");
    QTest::addColumn<QByteArray>("lastModified");
    QTest::addColumn<QByteArray>("validator");

    const QByteArray date = "Wed, 21 Oct 2015 07:28:00 GMT";
    QTest::newRow("strong ETag") << QByteArray("\"v1\"") << date << QByteArray("\"v1\"");
    // A weak ETag does not promise identical bytes, so it cannot bind a range request.
    QTest::newRow("weak ETag: the date") << QByteArray("W/\"v1\"") << date << date;
    QTest::newRow("weak ETag alone: none")
        << QByteArray("W/\"v1\"") << QByteArray() << QByteArray();
    QTest::newRow("ETag without quotes: the date") << QByteArray("v1") << date << date;
    // This one byte is both first and last, so testing only for a quote at each end would accept
    // it.
    QTest::newRow("a lone quote: none") << QByteArray("\"") << QByteArray() << QByteArray();
    QTest::newRow("Last-Modified alone") << QByteArray() << date << date;
    QTest::newRow("neither") << QByteArray() << QByteArray() << QByteArray();
}

void tst_RetryRules::validator()
{
    QFETCH(QByteArray, etag);
    QFETCH(QByteArray, lastModified);
    QFETCH(QByteArray, validator);
    QCOMPARE(RangeValidator(etag, lastModified), validator);
}

void tst_RetryRules::verdict_data()
{
    // A from of 0 is a whole request; -1 in rangeFirst, rangeTotal or knownTotal means not known.
    QTest::addColumn<qint64>("from");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("rangeFirst");
    QTest::addColumn<qint64>("rangeTotal");
    QTest::addColumn<QByteArray>("etag");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<qint64>("knownTotal");
    QTest::addColumn<ReplyFit>("fit");
    QTest::addColumn<QString>("why");

    const QByteArray v1 = "\"v1\"";
    const QByteArray v2 = "\"v2\"";
    const QByteArray date = "Wed, 21 Oct 2015 07:28:00 GMT";
    const QString changed = QStringLiteral("the file changed on the server");
    // Values must be streamed in the order of the columns above. Swapping etag and sent, both
    // QByteArray, would go unnoticed.
    const auto row = [](const char *tag, qint64 from, int status, qint64 first, qint64 total,
                        const QByteArray &etag, const QByteArray &sent, qint64 known, ReplyFit fit,
                        const QString &why = {}) {
        QTest::newRow(tag) << from << status << first << total << etag << sent << known << fit
                           << why;
    };
    // Whole requests.
    row("200", 0, 200, -1, -1, v1, {}, -1, ReplyFit::Continues);
    // Continues here means only that these rules have no objection, not that the reply is good.
    row("404: left to the status checks", 0, 404, -1, -1, {}, {}, -1, ReplyFit::Continues);
    row("206 of the whole, unasked", 0, 206, 0, 1000, v1, {}, -1, ReplyFit::Continues);
    row("206 of a later part, unasked", 0, 206, 500, 1000, v1, {}, -1, ReplyFit::Refused,
        QStringLiteral("the server sent the file from byte 500 instead of 0"));
    // Range requests from byte 300.
    row("206 from where it broke off", 300, 206, 300, 1000, v1, v1, 1000, ReplyFit::Continues);
    row("206 without an ETag", 300, 206, 300, 1000, {}, v1, 1000, ReplyFit::Continues);
    // The ETag differs from the date sent, but the two are different kinds of validator, so this
    // proves no change.
    row("206, the date sent, an ETag back", 300, 206, 300, 1000, v1, date, 1000,
        ReplyFit::Continues);
    // An unknown total is not compared with the known 1000.
    row("206 whose length is not known", 300, 206, 300, -1, v1, v1, 1000, ReplyFit::Continues);
    row("206 from an earlier byte", 300, 206, 200, 1000, v1, v1, 1000, ReplyFit::Refused,
        QStringLiteral("the server sent the file from byte 200 instead of 300"));
    row("206 from a later byte", 300, 206, 400, 1000, v1, v1, 1000, ReplyFit::Refused,
        QStringLiteral("the server sent the file from byte 400 instead of 300"));
    row("206 without Content-Range", 300, 206, -1, -1, v1, v1, 1000, ReplyFit::Refused,
        QStringLiteral("the server sent part of the file without saying which"));
    row("206 of a longer file", 300, 206, 300, 2000, v1, v1, 1000, ReplyFit::Refused, changed);
    row("206 with another ETag", 300, 206, 300, 1000, v2, v1, 1000, ReplyFit::Refused, changed);
    // A 200 begins at byte 0, so appending it after the 300 bytes held would corrupt the file.
    row("200: all of it again", 300, 200, -1, -1, v1, v1, 1000, ReplyFit::StartsOver);
    row("200 of another version", 300, 200, -1, -1, v2, v1, 1000, ReplyFit::StartsOver);
    row("503: left to the status checks", 300, 503, -1, -1, {}, v1, 1000, ReplyFit::Continues);
    // A 416 may state the total without a first byte.
    row("416: left to the status checks", 300, 416, -1, 1000, {}, v1, 1000, ReplyFit::Continues);
}

void tst_RetryRules::verdict()
{
    QFETCH(qint64, from);
    QFETCH(int, status);
    QFETCH(qint64, rangeFirst);
    QFETCH(qint64, rangeTotal);
    QFETCH(QByteArray, etag);
    QFETCH(QByteArray, sent);
    QFETCH(qint64, knownTotal);
    QFETCH(ReplyFit, fit);
    QFETCH(QString, why);
    const ReplyVerdict verdict =
        JudgeReply(from, status, rangeFirst, rangeTotal, etag, sent, knownTotal);
    QCOMPARE(verdict.fit, fit);
    QCOMPARE(verdict.why, why);
}

// Runs without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(tst_RetryRules)
#include "tst_RetryRules.moc"
