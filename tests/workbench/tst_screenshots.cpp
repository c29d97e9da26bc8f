// The pictures of the strip that the README and the AppStream metainfo show
// (docs/screenshots/): what scripts/screenshots.sh makes of this build,
// installed as a user installs it, must be the same pixels, so a change of
// the strip's look that nobody shot again fails here; and the metainfo names
// each picture with its size. The script brings its own Xvfb, settings and
// fonts; the same build on the same system packages gives the same pixels.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <utility>

class tst_screenshots : public QObject
{
    Q_OBJECT

private slots:
    void matchesCommitted_data() { addPictures(); }
    void matchesCommitted();
    void metainfoNamesThem_data() { addPictures(); }
    void metainfoNamesThem();

private:
    static void addPictures();
    // Runs the script into m_made, the first time only.
    void shoot();

    QTemporaryDir m_made;
    bool m_shot = false;
    QString m_missing; // a tool the script needs, not installed
    QString m_failure; // what the script said when it failed
};

namespace {

const QString committedFolder = QStringLiteral(SOURCE_DIR "/docs/screenshots");
const QString metainfoFile = QStringLiteral(SOURCE_DIR "/packaging/" APP_ID ".metainfo.xml");
const QString publishedFolder = QStringLiteral("https://vantrel.org/screenshots/");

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

// The source images of the metainfo's screenshots: address and size.
QHash<QString, QSize> metainfoImages()
{
    QHash<QString, QSize> images;
    QFile file(metainfoFile);
    if (!file.open(QIODevice::ReadOnly))
        return images;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement ||
            xml.name() != QLatin1String("image") ||
            xml.attributes().value(QLatin1String("type")) != QLatin1String("source"))
            continue;
        const QSize size(xml.attributes().value(QLatin1String("width")).toInt(),
                         xml.attributes().value(QLatin1String("height")).toInt());
        images.insert(xml.readElementText().trimmed(), size);
    }
    return images;
}

} // namespace

void tst_screenshots::addPictures()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("compact") << "strip-compact.png";
    QTest::newRow("expanded") << "strip-expanded.png";
}

void tst_screenshots::shoot()
{
    if (std::exchange(m_shot, true))
        return;
    for (const char *tool : {"Xvfb", "xdotool", "xwininfo", "xwd", "python3"}) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) {
            m_missing = QStringLiteral("%1 is not installed (scripts/setup.sh installs it)")
                            .arg(QLatin1String(tool));
            return;
        }
    }
    QProcess script;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CMAKE"), QStringLiteral(CMAKE_COMMAND));
    script.setProcessEnvironment(env);
    script.start(QStringLiteral("bash"),
                 {QStringLiteral(SOURCE_DIR "/scripts/screenshots.sh"), QStringLiteral("--build"),
                  QStringLiteral(BUILD_DIR), m_made.path()});
    // The script gives up by itself when the program does not show its strip.
    script.waitForFinished(-1);
    if (script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
        m_failure = QStringLiteral("scripts/screenshots.sh failed: ") +
                    QString::fromLocal8Bit(script.readAllStandardError());
}

void tst_screenshots::matchesCommitted()
{
    QFETCH(QString, file);
    shoot();
    if (!m_missing.isEmpty())
        QSKIP(qPrintable(m_missing));
    QVERIFY2(m_failure.isEmpty(), qPrintable(m_failure));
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
                                    "bash scripts/screenshots.sh and commit docs/screenshots/. "
                                    "(They are made on Debian 12, with its Qt, FreeType and "
                                    "DejaVu fonts; another system may draw some text pixels "
                                    "otherwise.)")
                         .arg(file)
                         .arg(committed.width())
                         .arg(committed.height())
                         .arg(QDir::toNativeSeparators(m_made.filePath(file)))
                         .arg(made.width())
                         .arg(made.height())
                         .arg(differ)));
}

// Software centres show the published copies of the committed pictures, at
// the size the metainfo gives.
void tst_screenshots::metainfoNamesThem()
{
    QFETCH(QString, file);
    const QImage committed(committedFolder + u'/' + file);
    QVERIFY(!committed.isNull());
    const QHash<QString, QSize> images = metainfoImages();
    const QString url = publishedFolder + file;
    QVERIFY2(images.contains(url),
             qPrintable(QStringLiteral("%1 names no %2").arg(metainfoFile, url)));
    QCOMPARE(images.value(url), committed.size());
}

QTEST_MAIN(tst_screenshots)
#include "tst_screenshots.moc"
