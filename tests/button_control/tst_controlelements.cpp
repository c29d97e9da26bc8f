// The toolkit's constituent elements that controls build faces from: the
// picture panel's twip mapping and retained drawing, the self-sizing label,
// the image element and the element input notifications.

#include "elementinput.h"
#include "imageelement.h"
#include "picturepanel.h"
#include "twiplabel.h"
#include "usercontrol.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {
// The red part sits in the lowest byte, so 0x0000FF is red here and not blue as in the usual
// RRGGBB notation; redColumns() compares with Qt::red.
constexpr tk::OleColor kWhite = 0xFFFFFF;
constexpr tk::OleColor kRed = 0x0000FF;

// Delivers the event directly and at once, without the window system. pos is in pixels of w;
// button is the one that caused the event and buttons those held after it, which is why a release
// passes its button but NoButton as held.
void sendMouse(QWidget *w, QEvent::Type type, QPointF pos, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, mods);
    QCoreApplication::sendEvent(w, &e);
}

// Pixels of one row of the image that are red.
QList<int> redColumns(const QImage &image, int row)
{
    // Columns come out in ascending order and only an exact red counts, so the lists can be
    // compared as they are.
    QList<int> cols;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, row) == QColor(Qt::red))
            cols.append(x);
    }
    return cols;
}
} // namespace

// The tests that use elements build them under a parent of their own, and apart from
// oneRepaintAfterDrawing() they never show it: geometry, backing images and directly sent events
// need no visible window.
class TestControlElements : public QObject
{
    Q_OBJECT
private slots:
    // A fixed scale makes the expected numbers independent of the screen. init() runs before every
    // row, so the 12 that one panelGeometry() row sets does not reach the next.
    void init() { tk::SetTwipsPerPixelOverride(15, 15); }
    void cleanup() { tk::SetTwipsPerPixelOverride(0, 0); }

    void panelGeometry_data();
    void panelGeometry();
    void lineEnds_data();
    void lineEnds();
    void boxOutline();
    void drawingIsRetained();
    void oneRepaintAfterDrawing();
    void labelSizesToText();
    void labelAccessKeyMarks_data();
    void labelAccessKeyMarks();
    void imageNaturalSize();
    void masks_data();
    void masks();
    void keyCodes_data();
    void keyCodes();
    void mouseNotifications();
    void clickNeedsPressAndReleaseInside_data();
    void clickNeedsPressAndReleaseInside();
    void inputIsConsumed();
    void disabledReportsNothing();
};

void TestControlElements::panelGeometry_data()
{
    QTest::addColumn<double>("tpp");
    QTest::addColumn<QRectF>("twips");
    QTest::addColumn<QRect>("pixels");
    QTest::newRow("exact at 15") << 15.0 << QRectF(390, 0, 2220, 390) << QRect(26, 0, 148, 26);
    // 390 / 12 = 32.5 gives 32, and 2220 / 12 = 185 fits exactly.
    QTest::newRow("rounded down at 12")
        << 12.0 << QRectF(390, 0, 2220, 390) << QRect(32, 0, 185, 32);
    // Place and size are rounded separately: 29.9 / 15 = 1.99 gives 1 and 44 / 15 = 2.93 gives 2.
    // Rounding the right edge instead, 73.9 / 15 = 4.93 to 4, would make the width 3.
    QTest::newRow("fractions at 15") << 15.0 << QRectF(29.9, 14.9, 44, 16) << QRect(1, 0, 2, 1);
    // The width of -30 becomes 0 while the height is still mapped, 100 / 15 = 6.67 to 6.
    QTest::newRow("negative size is empty") << 15.0 << QRectF(0, 0, -30, 100) << QRect(0, 0, 0, 6);
}

// Place and size map to the pixel that contains them (rounded down).
void TestControlElements::panelGeometry()
{
    QFETCH(double, tpp);
    QFETCH(QRectF, twips);
    QFETCH(QRect, pixels);
    // Overrides the scale from init() and has to come before Move(), which does the mapping.
    tk::SetTwipsPerPixelOverride(tpp, tpp);
    QWidget parent;
    tk::PicturePanel panel(&parent);
    panel.Move(twips.x(), twips.y(), twips.width(), twips.height());
    QCOMPARE(panel.geometry(), pixels);
    // A panel with one side at 0 has an image of 0 x 0, not 0 x 6.
    QCOMPARE(panel.image().size(), pixels.isEmpty() ? QSize(0, 0) : pixels.size());
    // The scale height keeps the twips it was given: 16 stays 16 although the panel is one pixel,
    // or 15 twips, high.
    QCOMPARE(panel.ScaleHeight(), std::max(0.0, twips.height()));
}

void TestControlElements::lineEnds_data()
{
    QTest::addColumn<QLineF>("line");
    QTest::addColumn<int>("row");
    QTest::addColumn<QList<int>>("columns");
    // A 10 x 4 pixel panel at 15 twips per pixel.
    QTest::newRow("end pixel left out") << QLineF(0, 0, 60, 0) << 0 << QList<int>{0, 1, 2, 3};
    // 150 / 15 = 10 is one past the last column, so a line to there still covers columns 0 to 9
    // with its end pixel left out. y = 20 falls in row 1.
    QTest::newRow("full width") << QLineF(0, 20, 150, 20) << 1
                                << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // 16 and 29 both fall in column 1. Start and end being the same pixel, leaving out the end
    // would draw nothing, yet one pixel is expected.
    QTest::newRow("twips inside one pixel") << QLineF(16, 59, 29, 59) << 3 << QList<int>{1};
    // The ends map to columns -20 and 20; only the part on the panel is drawn, and y = 45 is the
    // first twip of row 3.
    QTest::newRow("beyond the panel clipped")
        << QLineF(-300, 45, 300, 45) << 3 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // y = 60 maps to row 4, one below the last. Row 3 is examined to show that the line is dropped
    // and not moved to the edge.
    QTest::newRow("outside") << QLineF(0, 60, 150, 60) << 3 << QList<int>{};
}

void TestControlElements::lineEnds()
{
    QFETCH(QLineF, line);
    QFETCH(int, row);
    QFETCH(QList<int>, columns);
    QWidget parent;
    tk::PicturePanel panel(&parent);
    panel.SetBackColor(kWhite);
    // Move() gives the panel its 10 x 4 pixel image, so it comes before clearing and drawing.
    panel.Move(0, 0, 150, 60);
    panel.Cls();
    panel.Line(line.x1(), line.y1(), line.x2(), line.y2(), kRed);
    QCOMPARE(redColumns(panel.image(), row), columns);
}

// A box includes both corners; an edge 1 or 10 twips in from the far side
// lands on the panel's last pixel; nothing inside is filled.
void TestControlElements::boxOutline()
{
    QWidget parent;
    tk::PicturePanel panel(&parent);
    panel.SetBackColor(kWhite);
    panel.Move(0, 0, 150, 60);
    panel.Cls();
    // 149 / 15 = 9.93 and 59 / 15 = 3.93 put the far corner at column 9, row 3. That corner is
    // drawn, whereas Line() leaves out its end pixel.
    panel.Box(0, 0, 149, 59, kRed);
    // This has to refer to the panel's own image and not to a copy, as it is read again after the
    // second Cls() and Line().
    const QImage &img = panel.image();
    QCOMPARE(redColumns(img, 0).size(), 10);
    QCOMPARE(redColumns(img, 3).size(), 10);
    QCOMPARE(redColumns(img, 1), (QList<int>{0, 9}));
    panel.Cls();
    // 140 is 10 twips short of the width of 150 and maps to column 9.
    panel.Line(140, 0, 140, 50, kRed);
    QCOMPARE(redColumns(img, 0), QList<int>{9});
}

// Drawing stays in the backing image across a repaint and a resize that keeps it.
void TestControlElements::drawingIsRetained()
{
    QWidget parent;
    parent.resize(200, 100);
    tk::PicturePanel panel(&parent);
    panel.SetBackColor(kWhite);
    panel.Move(0, 0, 150, 60);
    panel.Cls();
    panel.Line(0, 0, 150, 0, kRed);
    panel.repaint();
    // The panel grows from 10 x 4 to 20 x 6 pixels. The ten red pixels must neither vanish nor be
    // stretched, and the area gained, such as pixel (15, 5), has the back colour.
    panel.Move(0, 0, 300, 90);
    QCOMPARE(panel.image().size(), QSize(20, 6));
    QCOMPARE(redColumns(panel.image(), 0).size(), 10);
    QCOMPARE(panel.image().pixelColor(15, 5), QColor(Qt::white));
    // Renders the widget itself, which shows that painting uses the retained image; the checks
    // above look at the image alone.
    const QImage shown = panel.grab().toImage();
    QCOMPARE(shown.pixelColor(3, 0), QColor(Qt::red));
}

// Drawing under nested OneUpdate guards asks for no repaint until the last
// guard goes, and then for one, so the screen is never left stale.
void TestControlElements::oneRepaintAfterDrawing()
{
    // Counts the paint events of the widget it is installed on. Returning false lets each event go
    // on to the widget, so painting happens as usual.
    struct PaintCounter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    };
    QWidget parent;
    parent.resize(200, 100);
    tk::PicturePanel panel(&parent);
    panel.Move(0, 0, 150, 60);
    // The window paints whatever is pending at once: once a widget beside
    // the panel has painted after an update, so has the panel, if it asked.
    QWidget beside(&parent);
    // Placed clear of the panel, which is only 10 pixels wide, so updating this widget does not by
    // itself call for painting the panel.
    beside.setGeometry(160, 0, 40, 40);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    PaintCounter counter;
    panel.installEventFilter(&counter);
    PaintCounter besideCounter;
    beside.installEventFilter(&besideCounter);
    // Asks the neighbour for an update and waits until its count has grown; the result is false on
    // a timeout. It turns "the panel did not repaint" into something that can be checked without
    // an arbitrary delay.
    const auto allPainted = [&] {
        const int before = besideCounter.paints;
        beside.update();
        return QTest::qWaitFor([&] { return besideCounter.paints > before; });
    };
    // Whatever the showing left to paint goes first.
    QVERIFY(allPainted());
    // Paints caused by showing the window do not count.
    counter.paints = 0;
    {
        const tk::PicturePanel::OneUpdate outer(panel);
        {
            const tk::PicturePanel::OneUpdate inner(panel);
            panel.Line(0, 0, 150, 0, kRed);
        }
        // Drawn when the inner guard has already gone, so the outer one alone must still hold the
        // repaint back.
        panel.Box(0, 0, 149, 59, kRed);
        QVERIFY(allPainted());
        QCOMPARE(counter.paints, 0);
    }
    // The paint arrives through the event loop some time after the outer guard has ended, so the
    // check waits for it. Line and box together make one paint.
    QTRY_COMPARE(counter.paints, 1);
}

// The label's size follows its text and font; every caption set reports
// Change, the same text too, and a font does not.
void TestControlElements::labelSizesToText()
{
    QWidget parent;
    tk::TwipLabel label(&parent);
    // Attached before the first caption is set, so the three SetCaption() calls below give the
    // count of 3.
    QSignalSpy changed(&label, &tk::TwipLabel::Change);
    label.SetCaption(QStringLiteral("Go"));
    const double shortWidth = label.Width();
    label.SetCaption(QStringLiteral("Go somewhere else"));
    QVERIFY(label.Width() > shortWidth);
    // The label reports its size in twips, that is its pixel size times the 15 set in init().
    QCOMPARE(label.Width(), label.sizeHint().width() * 15.0);
    QCOMPARE(label.Height(), label.sizeHint().height() * 15.0);
    label.SetCaption(QStringLiteral("Go somewhere else"));
    QCOMPARE(changed.count(), 3);
    const double height = label.Height();
    tk::FontDesc big;
    big.size = 24;
    label.SetFont(big);
    QVERIFY(label.Height() > height);
    QCOMPARE(changed.count(), 3);
    // 100 / 15 = 6.67 and 97.5 / 15 = 6.5 both go down to pixel 6, but Left() and Top() return the
    // twips as set and not 6 * 15 = 90.
    label.Move(100, 97.5);
    QCOMPARE(label.pos(), QPoint(6, 6));
    QCOMPARE(label.Left(), 100.0);
    QCOMPARE(label.Top(), 97.5);
    // A label that filled its background would hide whatever lies beneath it.
    QVERIFY(!label.autoFillBackground());
}

void TestControlElements::labelAccessKeyMarks_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("accessKey");
    QTest::addColumn<int>("underlined"); // index in shown, or -1
    QTest::newRow("first letter") << "&Quit" << "Quit" << "Q" << 0;
    QTest::newRow("inner letter") << "Sa&ve" << "Save" << "v" << 2;
    // The two marks are used up as a pair, so the "Q" further on is not an access key.
    QTest::newRow("doubled mark") << "Save && Quit" << "Save & Quit" << "" << -1;
    // Read from the left, the first two marks make one shown "&" and the third belongs to "Q",
    // which is then at index 1 of the shown text.
    QTest::newRow("mark after a doubled one") << "&&&Quit" << "&Quit" << "Q" << 1;
    // A mark with no character after it is not shown and names no key.
    QTest::newRow("lone mark at the end") << "Quit&" << "Quit" << "" << -1;
    QTest::newRow("no mark") << "Quav" << "Quav" << "" << -1;
}

// "&x" shows x underlined and names the access key; "&&" shows one "&". The
// label measures and draws the shown text: the underline is the only ink
// beyond that of the plain text, and it lies under the marked character.
void TestControlElements::labelAccessKeyMarks()
{
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    QFETCH(QString, accessKey);
    QFETCH(int, underlined);
    QCOMPARE(tk::ShownCaption(caption), shown);
    QCOMPARE(tk::AccessKeyOf(caption), accessKey);

    QWidget parent;
    tk::TwipLabel label(&parent);
    label.SetCaption(caption);
    QCOMPARE(label.Caption(), caption);
    QCOMPARE(label.text(), shown);
    // Both images have the label's size and start out white, so they can be compared pixel by
    // pixel.
    QImage drawn(label.size(), QImage::Format_RGB32);
    drawn.fill(Qt::white);
    label.render(&drawn);

    // The shown text drawn as plain text, with nothing underlined.
    QImage plain(label.size(), QImage::Format_RGB32);
    plain.fill(Qt::white);
    {
        // Font, pen, rectangle and alignment are taken from the label so that an underline is the
        // only possible difference. The block ends the painter before the image is compared.
        QPainter painter(&plain);
        painter.setFont(label.font());
        painter.setPen(label.palette().color(QPalette::WindowText));
        painter.drawText(label.contentsRect(), int(label.alignment()), shown);
    }
    if (underlined < 0) {
        QCOMPARE(drawn, plain);
        return;
    }
    // Without this check a label that draws no underline would pass, as the loop below would find
    // no differing pixel.
    QVERIFY(drawn != plain);
    // Where the two differ lies within the marked character's columns.
    const QFontMetrics metrics(label.font());
    // Relies on the text being centred in the label. For "Save" with index 2, the range runs from
    // the end of "Sa" to the end of "Sav"; the loop allows one more pixel on either side.
    const int textLeft = (label.width() - metrics.horizontalAdvance(shown)) / 2;
    const int from = textLeft + metrics.horizontalAdvance(shown.left(underlined));
    const int to = textLeft + metrics.horizontalAdvance(shown.left(underlined + 1));
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, y) != plain.pixel(x, y))
                QVERIFY2(x >= from - 1 && x <= to + 1,
                         qPrintable(QStringLiteral("ink at %1,%2 outside %3..%4")
                                        .arg(x).arg(y).arg(from).arg(to)));
}

void TestControlElements::imageNaturalSize()
{
    QWidget parent;
    tk::ImageElement image(&parent);
    // 105 and 315 twips make 7 x 21 pixels, a size unlike the picture's, so the change made by
    // SetPicture() can be seen.
    image.Move(30, 30, 105, 315);
    QCOMPARE(image.geometry(), QRect(2, 2, 7, 21));
    QImage picture(16, 12, QImage::Format_RGB32);
    picture.fill(Qt::green);
    image.SetPicture(tk::Picture::fromImage(picture));
    // The picture's size replaces the one set by Move(): 16 * 15 = 240 and 12 * 15 = 180 twips.
    QCOMPARE(image.Width(), 240.0);
    QCOMPARE(image.Height(), 180.0);
    QCOMPARE(image.size(), QSize(16, 12));
    // Taking the picture away empties the element but leaves its size at the last picture's.
    image.SetPicture({});
    QVERIFY(image.Picture().isNull());
    QVERIFY(image.pixmap().isNull());
    QCOMPARE(image.Width(), 240.0);
}

// Left, right and middle button are bits 1, 2 and 4, and so are Shift, Ctrl and Alt. All three
// together make 1 + 2 + 4 = 7, which shows that the bits are combined.
void TestControlElements::masks_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("buttonMask");
    QTest::addColumn<int>("shiftMask");
    QTest::newRow("none") << 0 << 0 << 0 << 0;
    QTest::newRow("left shift") << int(Qt::LeftButton) << int(Qt::ShiftModifier) << 1 << 1;
    QTest::newRow("right ctrl") << int(Qt::RightButton) << int(Qt::ControlModifier) << 2 << 2;
    QTest::newRow("middle alt") << int(Qt::MiddleButton) << int(Qt::AltModifier) << 4 << 4;
    QTest::newRow("all") << int(Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)
                         << int(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier) << 7
                         << 7;
}

void TestControlElements::masks()
{
    QFETCH(int, buttons);
    QFETCH(int, modifiers);
    QFETCH(int, buttonMask);
    QFETCH(int, shiftMask);
    // The columns hold plain integers, so they are turned back into Qt's flag types for the calls.
    QCOMPARE(int(tk::MouseButtonMask(Qt::MouseButtons(buttons))), buttonMask);
    QCOMPARE(int(tk::ShiftMask(Qt::KeyboardModifiers(modifiers))), shiftMask);
}

void TestControlElements::keyCodes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("code");
    // Letters and digits have the code of their character, "A" being 65 and "7" being 55.
    QTest::newRow("A") << int(Qt::Key_A) << 65;
    QTest::newRow("7") << int(Qt::Key_7) << 55;
    // Qt tells Return from the keypad's Enter; both give the same code 13.
    QTest::newRow("Return") << int(Qt::Key_Return) << 13;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << 13;
    QTest::newRow("Space") << int(Qt::Key_Space) << 32;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << 27;
    QTest::newRow("Left") << int(Qt::Key_Left) << 37;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << 46;
    // The function keys are numbered in a row, so F12 is 112 + 11 = 123.
    QTest::newRow("F1") << int(Qt::Key_F1) << 112;
    QTest::newRow("F12") << int(Qt::Key_F12) << 123;
    // A key without a code gives 0 instead of Qt's own key number.
    QTest::newRow("unknown") << int(Qt::Key_MediaPlay) << 0;
}

void TestControlElements::keyCodes()
{
    QFETCH(int, key);
    QFETCH(int, code);
    QCOMPARE(int(tk::KeyCodeOf(key)), code);
}

// Positions in twips relative to the element, fractions kept; keys as codes.
void TestControlElements::mouseNotifications()
{
    QWidget parent;
    tk::PicturePanel panel(&parent);
    panel.Move(0, 0, 600, 300);
    tk::ElementInput *input = panel.input();
    QSignalSpy down(input, &tk::ElementInput::mouseDown);
    QSignalSpy move(input, &tk::ElementInput::mouseMove);
    QSignalSpy keyDown(input, &tk::ElementInput::keyDown);
    QSignalSpy keyPress(input, &tk::ElementInput::keyPress);
    QSignalSpy keyUp(input, &tk::ElementInput::keyUp);
    sendMouse(&panel, QEvent::MouseButtonPress, QPointF(2, 3), Qt::RightButton, Qt::RightButton,
              Qt::ShiftModifier);
    sendMouse(&panel, QEvent::MouseMove, QPointF(2.5, 4), Qt::NoButton,
              Qt::LeftButton | Qt::RightButton);
    QCOMPARE(down.count(), 1);
    // The arguments are button, shift mask, x and y: the right button is 2, Shift is 1, and pixel
    // (2, 3) is 30, 45 in twips.
    QCOMPARE(down[0], (QVariantList{qint16(2), qint16(1), 30.0, 45.0}));
    // A move has no causing button, so the first argument is the mask of those held, 1 + 2 = 3.
    // The half pixel survives as 2.5 * 15 = 37.5.
    QCOMPARE(move[0], (QVariantList{qint16(3), qint16(0), 37.5, 60.0}));

    QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ShiftModifier, QStringLiteral("Q"));
    QCoreApplication::sendEvent(&panel, &press);
    // The last argument marks the event as an auto-repeat.
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Q, Qt::ShiftModifier, QStringLiteral("Q"), true);
    QCoreApplication::sendEvent(&panel, &repeat);
    // The platform reports the modifier state before a modifier key goes down;
    // the event then counts the key itself.
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(&panel, &shift);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QCoreApplication::sendEvent(&panel, &tab);
    // The real release, and the only one that may count as a key up.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Q, Qt::NoModifier, QStringLiteral("Q"));
    QCoreApplication::sendEvent(&panel, &release);
    QCOMPARE(keyDown.count(), 2); // Q and Shift; Tab moves the focus
    // 81 is the key code of Q and 1 the mask for Shift.
    QCOMPARE(keyDown[0], (QVariantList{qint16(81), qint16(1)}));
    QCOMPARE(keyDown[1], (QVariantList{qint16(16), qint16(1)}));
    QCOMPARE(keyPress.count(), 1); // Shift alone types nothing
    // keyPress carries the character from the event's text, keyDown the key's code; for a capital
    // Q both are 81.
    QCOMPARE(keyPress[0], QVariantList{qint16('Q')});
    QCOMPARE(keyUp.count(), 1); // the auto-repeat release is not a key up
}

void TestControlElements::clickNeedsPressAndReleaseInside_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QPointF>("releaseAt");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<bool>("clicked");
    QTest::newRow("left inside") << Qt::LeftButton << QPointF(5, 5) << true << true;
    // The label is as wide as its caption, and x = 50 has to lie beyond its right edge.
    QTest::newRow("left released outside") << Qt::LeftButton << QPointF(50, 5) << true << false;
    // The right button still reports the release, but never a click.
    QTest::newRow("right inside") << Qt::RightButton << QPointF(5, 5) << true << false;
    QTest::newRow("release without press") << Qt::LeftButton << QPointF(5, 5) << false << false;
}

void TestControlElements::clickNeedsPressAndReleaseInside()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(QPointF, releaseAt);
    QFETCH(bool, pressed);
    QFETCH(bool, clicked);
    QWidget parent;
    tk::TwipLabel label(&parent);
    // The caption gives the label its size; the press at (5, 5) must fall inside it.
    label.SetCaption(QStringLiteral("Quav"));
    QSignalSpy up(label.input(), &tk::ElementInput::mouseUp);
    QSignalSpy click(label.input(), &tk::ElementInput::click);
    if (pressed)
        sendMouse(&label, QEvent::MouseButtonPress, QPointF(5, 5), button, button);
    sendMouse(&label, QEvent::MouseButtonRelease, releaseAt, button, Qt::NoButton);
    // The release is reported in every row, also outside the label and without a press before it;
    // only the click depends on those.
    QCOMPARE(up.count(), 1);
    QCOMPARE(click.count(), clicked ? 1 : 0);
}

// An element's input does not travel on to its parent, handled or not.
void TestControlElements::inputIsConsumed()
{
    // Qt passes a mouse press that a widget ignores on to its parent, so this count would rise if
    // the element did not accept the event. Nothing is connected to the image's input here, which
    // makes this the unhandled case.
    struct Parent : QWidget
    {
        int presses = 0;
        void mousePressEvent(QMouseEvent *) override { ++presses; }
    } parent;
    tk::ImageElement image(&parent);
    image.Move(0, 0, 150, 150);
    sendMouse(&image, QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(parent.presses, 0);
}

void TestControlElements::disabledReportsNothing()
{
    QWidget parent;
    tk::PicturePanel panel(&parent);
    panel.Move(0, 0, 600, 300);
    QSignalSpy down(panel.input(), &tk::ElementInput::mouseDown);
    QSignalSpy keys(panel.input(), &tk::ElementInput::keyDown);
    // The parent is disabled and not the panel: Qt disables the children along with it. The events
    // are still sent straight to the panel, which must keep them from its input object.
    parent.setEnabled(false);
    sendMouse(&panel, QEvent::MouseButtonPress, QPointF(2, 3), Qt::LeftButton, Qt::LeftButton);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    QCoreApplication::sendEvent(&panel, &press);
    QCOMPARE(down.count(), 0);
    QCOMPARE(keys.count(), 0);
}

QTEST_MAIN(TestControlElements)
#include "tst_controlelements.moc"
