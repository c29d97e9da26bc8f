#include "Form2.h"

#include "QuavButtonIds.h"
#include "buttonclick.h"
#include "dispatch.h"
#include "modalwindow.h"
#include "usercontrol.h"
#include "windowdescription.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

// The About window: its two texts and the button between them, clicked for
// real on the button the toolkit creates from the window's stored
// description; its place beside the workbench window, its frame and size,
// and its background; and its modal opening, which the owner cannot get past.
class tst_Form2 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void clicks_data();
    void clicks();
    void design();
    void placement_data();
    void placement();
    void background_data();
    void background();
    void reopenShowsHowTo();
};

namespace {

// The texts as the program shows them, line breaks CR LF; the typos are the
// program's own.
const QString kHowTo = QStringLiteral(
    "1. Mark the project name in your browser\r\n"
    "2. Drag it to the 'FileName' icon.\r\n"
    "3. Drag description to 'Text' icon.\r\n"
    "4. Drag pic to 'image' icon.\r\n"
    "5. Drag .zip file to 'zip' icon\r\n"
    "6. Each drag leads to a DL to the destination folder and renaming to the filename.\r\n"
    "- If succesfull the box will turn green else red!\r\n"
    "7. Db.click on first icon resets the filename! So do dropping items to all icons or "
    "dragging a new filename to the filename box!");
const QString kAbout = QStringLiteral(
    "This little program was developed to help my self. It simple helps you to dowbnload source "
    "code to a specific directory. It's freeware and OpenSource.\r\n"
    "\r\n"
    "Written by the Vantrel authors, 2001");

QString buttonCaption(const Form2 &form)
{
    return tk::DispGet(form.Button()->handle, fadewell::dispid::Caption).value.toString();
}

// A stand-in for the workbench window: a borderless strip with one button.
struct Strip
{
    explicit Strip(QRect geometry = QRect(100, 60, 120, 400))
    {
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.setGeometry(geometry);
        button = new QPushButton(QStringLiteral("Exit"), &window);
        button->setGeometry(0, 0, 60, 20);
        window.show();
    }
    // A click on the strip's button through the window system, which holds
    // back input from windows that a modal window blocks.
    void click()
    {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          button->geometry().center());
        QCoreApplication::processEvents();
    }
    QWidget window;
    QPushButton *button;
};

} // namespace

void tst_Form2::initTestCase()
{
    // The button's library is found beside the test, never through a
    // registry of the user's.
    QStandardPaths::setTestModeEnabled(true);
}

void tst_Form2::cleanup()
{
    tk::SetTwipsPerPixelOverride(0, 0);
}

void tst_Form2::clicks_data()
{
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("aboutShown");

    QTest::newRow("opened") << 0 << kHowTo << "About" << 0;
    QTest::newRow("first click") << 1 << kAbout << "HowTo" << 1;
    QTest::newRow("second click") << 2 << kHowTo << "About" << 0;
    QTest::newRow("third click") << 3 << kAbout << "HowTo" << 1;
}

// Each click shows the other text, all of it, and the button names the one
// now hidden.
void tst_Form2::clicks()
{
    QFETCH(int, clicks);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QFETCH(int, aboutShown);

    Strip strip;
    Form2 form(&strip.window, Qt::darkCyan);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.Button());
    for (int click = 0; click < clicks; ++click)
        clickInMiddle(*form.Button());
    QCOMPARE(form.LabelText(), text);
    QCOMPARE(buttonCaption(form), caption);
    QCOMPARE(form.AboutShown(), aboutShown);

    // Every line of the text lies inside the label, in the system's font or
    // a smaller one, at the screen's scale (QT_SCALE_FACTOR): as Qt lays it
    // out for the label's width, and as it is painted, in device pixels.
    const auto *label = form.findChild<QLabel *>(QStringLiteral("Label1"));
    QVERIFY(label);
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    if (!scale.isEmpty())
        QCOMPARE(label->devicePixelRatioF(), scale.toDouble());
    QVERIFY(label->font().pointSizeF() <= QApplication::font().pointSizeF());

    const int needed = label->heightForWidth(label->width());
    QVERIFY2(needed <= label->height(),
             qPrintable(QStringLiteral("%1 pixels of text in a label %2 high, at %3 points")
                            .arg(needed)
                            .arg(label->height())
                            .arg(label->font().pointSizeF())));

    // The same text in a label of the same width and three times the height:
    // its lowest ink lies within the height of the real one.
    QLabel whole;
    whole.setFont(label->font());
    whole.setTextFormat(label->textFormat());
    whole.setWordWrap(label->wordWrap());
    whole.setAlignment(label->alignment());
    QPalette palette = whole.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    whole.setPalette(palette);
    whole.setAutoFillBackground(true);
    whole.setText(label->text());
    whole.resize(label->width(), label->height() * 3);
    const QImage painted = whole.grab().toImage();
    QCOMPARE(painted.devicePixelRatio(), label->devicePixelRatioF());
    int lowest = -1;
    for (int y = 0; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
            if (painted.pixelColor(x, y) != Qt::white) {
                lowest = y;
                break;
            }
        }
    }
    QVERIFY(lowest >= 0);
    QVERIFY2(lowest < label->height() * painted.devicePixelRatio(),
             qPrintable(QStringLiteral("ink down to device row %1 of %2")
                            .arg(lowest)
                            .arg(label->height() * painted.devicePixelRatio())));
}

// The frame, caption, fixed outer size, the label's look and the button as
// the stored description has it: a SoftGray face at its place.
void tst_Form2::design()
{
    tk::SetTwipsPerPixelOverride(15, 15);
    Strip strip;
    Form2 form(&strip.window, Qt::darkCyan);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QCOMPARE(form.windowTitle(), QStringLiteral("About - Vorla-downloader"));
    const Qt::WindowFlags flags = form.windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // 3735 x 2745 twips outside, whatever the frame takes of it; but higher
    // where the frame leaves too little room inside for the label and the
    // button with as much room below it as the label has on its left: 2775
    // twips. The offscreen platform's frame takes 4 pixels each way.
    const QSize frame = form.frameGeometry().size() - form.size();
    QCOMPARE(frame, QSize(4, 4));
    QCOMPARE(form.frameGeometry().size(), QSize(249, 185 + 4));
    QCOMPARE(form.minimumSize(), form.maximumSize());

    const auto *label = form.findChild<QLabel *>(QStringLiteral("Label1"));
    QVERIFY(label);
    QCOMPARE(label->geometry(), QRect(7, 9, 235, 145));
    QVERIFY(label->wordWrap());
    QCOMPARE(label->palette().color(QPalette::WindowText),
             label->palette().color(QPalette::HighlightedText));

    tk::HostedControl *button = form.Button();
    QVERIFY(button);
    QCOMPARE(tk::DispGet(button->handle, fadewell::dispid::Appearance).value.toInt(), 14);
    QCOMPARE(button->control()->geometry(), QRect(84, 159, 76, 19));
    QCOMPARE(button->control()->parentWidget(), &form);
    QCOMPARE(form.height() - button->control()->geometry().bottom() - 1, 7);
    QVERIFY(form.rect().contains(label->geometry()));
}

void tst_Form2::placement_data()
{
    QTest::addColumn<int>("twipsPerPixel");
    QTest::addColumn<QRect>("strip");
    QTest::addColumn<QPoint>("topLeft");

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // 3735 twips wide with the frame, at 15 twips per pixel; higher than the
    // 2745 twips of the design, as the offscreen platform's frame leaves too
    // little room inside: 2775 twips (185 pixels) and the frame's 4.
    const QSize outer(249, 189);
    // 200 twips are 13.3 pixels at 15 twips per pixel, 16.7 at 12.
    QTest::newRow("beside the strip") << 15 << QRect(100, 60, 120, 400) << QPoint(233, 60);
    QTest::newRow("other resolution") << 12 << QRect(100, 60, 120, 400) << QPoint(237, 60);
    // The frame stays inside the screen, so the title bar and its close box
    // can be reached.
    QTest::newRow("near the right edge: kept inside the screen")
        << 15 << QRect(screen.right() - 200, 30, 120, 400)
        << QPoint(screen.right() + 1 - outer.width(), 30);
    QTest::newRow("at the right edge: kept inside the screen")
        << 15 << QRect(screen.right() - 119, 0, 120, 400)
        << QPoint(screen.right() + 1 - outer.width(), 0);
    QTest::newRow("low on the screen: kept inside it")
        << 15 << QRect(100, screen.bottom() - 100, 120, 400)
        << QPoint(233, screen.bottom() + 1 - outer.height());
    QTest::newRow("strip above the screen: the title bar on it")
        << 15 << QRect(100, screen.top() - 300, 120, 100) << QPoint(233, screen.top());
    QTest::newRow("strip left of the screen")
        << 15 << QRect(screen.left() - 500, 60, 120, 400) << QPoint(screen.left(), 60);
    QTest::newRow("other resolution, right edge")
        << 12 << QRect(screen.right() - 119, 0, 120, 400)
        << QPoint(screen.right() + 1 - qRound(3735 / 12.0), 0);
}

// The frame at the strip's top, 200 twips to the right of its right edge,
// kept inside the strip's screen; Esc closes it while its button has the
// focus, which takes other keys as its own.
void tst_Form2::placement()
{
    QFETCH(int, twipsPerPixel);
    QFETCH(QRect, strip);
    QFETCH(QPoint, topLeft);

    tk::SetTwipsPerPixelOverride(twipsPerPixel, twipsPerPixel);
    Strip owner(strip);
    QCOMPARE(owner.window.frameGeometry(), strip);
    QPoint placed;
    QWidget *focused = nullptr;
    bool escapeCloses = false;
    whenModalOpens<Form2>([&](Form2 &form) {
        placed = form.frameGeometry().topLeft();
        if (!QTest::qWaitForWindowActive(&form) || !form.Button())
            return;
        form.Button()->control()->setFocus();
        focused = QApplication::focusWidget();
        QTest::keyClick(focused, Qt::Key_Escape);
        escapeCloses = !form.isVisible();
    });
    Form2::ShowModal(&owner.window, Qt::darkCyan);
    QCOMPARE(placed, topLeft);
    QVERIFY(focused);
    QVERIFY(escapeCloses);
}

void tst_Form2::background_data()
{
    QTest::addColumn<QColor>("first");
    QTest::addColumn<QColor>("second");

    QTest::newRow("strip's dark blue, then red") << QColor(0x00, 0x00, 0x80) << QColor(Qt::red);
    QTest::newRow("grey, then green") << QColor(0xC0, 0xC0, 0xC0) << QColor(0x00, 0x80, 0x00);
    QTest::newRow("same twice") << QColor(0x40, 0x80, 0xC0) << QColor(0x40, 0x80, 0xC0);
}

// Each opening paints the window in the colour the strip has at that moment.
void tst_Form2::background()
{
    QFETCH(QColor, first);
    QFETCH(QColor, second);

    Strip strip;
    const auto painted = [](Form2 &form) {
        // A corner that neither the label's text nor the button covers.
        return form.grab().toImage().pixelColor(1, form.height() - 2);
    };
    QColor seen;
    whenModalOpens<Form2>([&](Form2 &form) { seen = painted(form); });
    Form2::ShowModal(&strip.window, first);
    QCOMPARE(seen, first);
    whenModalOpens<Form2>([&](Form2 &form) { seen = painted(form); });
    Form2::ShowModal(&strip.window, second);
    QCOMPARE(seen, second);
}

// Closed on the About text with its close box, the window opens again on the
// HowTo text. While it is open the strip takes no input; the call returns
// once it is closed and leaves no window behind.
void tst_Form2::reopenShowsHowTo()
{
    Strip strip;
    QSignalSpy stripClicks(strip.button, &QPushButton::clicked);

    QString closedOn;
    whenModalOpens<Form2>([&](Form2 &form) {
        strip.click();
        clickInMiddle(*form.Button());
        closedOn = form.LabelText();
        form.close();
    });
    Form2::ShowModal(&strip.window, Qt::darkCyan);
    QCOMPARE(closedOn, kAbout);
    QCOMPARE(stripClicks.count(), 0);

    QString text, caption;
    int aboutShown = -1;
    whenModalOpens<Form2>([&](Form2 &form) {
        text = form.LabelText();
        caption = buttonCaption(form);
        aboutShown = form.AboutShown();
        form.close();
    });
    Form2::ShowModal(&strip.window, Qt::darkCyan);
    QCOMPARE(text, kHowTo);
    QCOMPARE(caption, QStringLiteral("About"));
    QCOMPARE(aboutShown, 0);

    QVERIFY(!strip.window.findChild<Form2 *>());
    strip.click();
    QCOMPARE(stripClicks.count(), 1);
}

QTEST_MAIN(tst_Form2)
#include "tst_Form2.moc"
