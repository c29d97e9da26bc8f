// The pictures of the strip that the README and the AppStream metadata show
// (docs/screenshots/) against what scripts/screenshots.sh makes of this
// build, installed as a user installs it: a change of the strip's look that
// nobody shot again fails here. The script brings its own Xvfb, settings and
// fonts; the same build on the same system packages gives the same pixels.

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class tst_screenshots : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void matchesCommitted_data();
    void matchesCommitted();

private:
    QTemporaryDir m_made; // the pictures the script made now
};

namespace {

const QString committedFolder = QStringLiteral(SOURCE_DIR "/docs/screenshots");

// How many pixels of two pictures of one size differ.
qsizetype differingPixels(const QImage &a, const QImage &b)
{
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    qsizetype differ = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto *l = reinterpret_cast<const QRgb *>(left.constScanLine(y));
        const auto *r = reinterpret_cast<const QRgb *>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x)
            differ += l[x] != r[x];
    }
    return differ;
}

} // namespace

void tst_screenshots::initTestCase()
{
    for (const char *tool : {"Xvfb", "xdotool", "xwininfo", "xwd", "python3"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup.sh installs it)")
                                 .arg(QLatin1String(tool))));
    }
    QVERIFY(m_made.isValid());
    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CMAKE"), QStringLiteral(CMAKE_COMMAND));
    script.setProcessEnvironment(env);
    script.start(QStringLiteral("bash"),
                 {QStringLiteral(SOURCE_DIR "/scripts/screenshots.sh"), QStringLiteral("--build"),
                  QStringLiteral(BUILD_DIR), m_made.path()});
    // The script gives up by itself when the program does not show its strip.
    QVERIFY(script.waitForFinished(-1));
    const QByteArray said = script.readAllStandardError();
    QVERIFY2(script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0,
             said.constData());
}

void tst_screenshots::matchesCommitted_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("compact") << "strip-compact.png";
    QTest::newRow("expanded") << "strip-expanded.png";
}

void tst_screenshots::matchesCommitted()
{
    QFETCH(QString, file);
    const QString committedPath = committedFolder + u'/' + file;
    const QImage committed(committedPath);
    QVERIFY2(!committed.isNull(), qPrintable(committedPath));
    const QImage made(m_made.filePath(file));
    QVERIFY2(!made.isNull(), qPrintable(m_made.filePath(file)));

    const qsizetype differ = made.size() == committed.size() ? differingPixels(made, committed)
                                                             : made.width() * made.height();
    if (differ == 0)
        return;
    // The new picture stays for a look.
    m_made.setAutoRemove(false);
    QFAIL(qPrintable(QStringLiteral("docs/screenshots/%1 (%2 x %3) no longer shows the strip as "
                                    "the program draws it: the picture made now, %4 (%5 x %6), "
                                    "differs in %7 pixels. If the new look is meant, run "
                                    "bash scripts/screenshots.sh and commit docs/screenshots/.")
                         .arg(file)
                         .arg(committed.width())
                         .arg(committed.height())
                         .arg(QDir::toNativeSeparators(m_made.filePath(file)))
                         .arg(made.width())
                         .arg(made.height())
                         .arg(differ)));
}

QTEST_MAIN(tst_screenshots)
#include "tst_screenshots.moc"
