// Form1 as a window: its start-up layout and position, the log header, the
// arrow, dragging it about, and the settings its unload writes.

#include "DropIcon.h"
#include "Form1.h"
#include "QuavButtonIds.h"
#include "dispatch.h"
#include "modIniFile.h"
#include "testfiles.h"
#include "usercontrol.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

class tst_Form1_window : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startUpLayout_data();
    void startUpLayout();
    void placesAtEachDensity_data();
    void placesAtEachDensity();
    void windowBeforeFirstShow();
    void preparedAsUnprepared();
    void hiddenPartsLater_data();
    void hiddenPartsLater();
    void startUpPosition_data();
    void startUpPosition();
    void header_data();
    void header();
    void arrow_data();
    void arrow();
    void drag_data();
    void drag();
    void dragRoundsHalvesToEven_data();
    void dragRoundsHalvesToEven();
    void moveWithoutPress_data();
    void moveWithoutPress();
    void unloadWritesSettings_data();
    void unloadWritesSettings();
    void secondStartKeepsNoValue();

private:
    QString iniPath() const { return m_dir->filePath(QStringLiteral("Vantrel.ini")); }
    std::unique_ptr<Form1> makeForm(bool hiddenPartsLater = false) const;
    // A failed wait ends only this function; the calling test goes on with its own checks.
    void showForm(Form1 &form) const;

    // Made anew for each row, so no settings carry over. A form local to a test is destroyed
    // before cleanup() removes the folder, and its last write still finds a place.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

using testfiles::entries;
using testfiles::readAll;
using testfiles::writeBytes;

// The form's log ends its lines with CR LF, while the text pane gives back a bare line feed;
// comparisons of the two convert first.
const QString crlf = QStringLiteral("\r\n");

// Twips to the pixels the window uses: 15 twips to a pixel, cut to whole pixels.
int px(int twips)
{
    // floor() cuts towards minus infinity, where integer division would cut towards zero. The two
    // differ for places left of or above the screen: -20 twips are -2 pixels here, not -1. The
    // compact height of 875 twips gives 58.
    return int(std::floor(twips / 15.0));
}

// A point of the window, in its own pixels, by what lies there: a control's
// object name, "FileName" for that caption, "cmd0" for the first command
// button, "background" or "bar" for a point on the upper separator bar.
QPoint pointOf(Form1 &form, const QString &target)
{
    // 660 and 300 twips are the pixel 44, 20.
    if (target == QLatin1String("background"))
        return {px(660), px(300)}; // between the first two drop icons
    if (target == QLatin1String("bar"))
        return {px(1000), px(30)};
    QWidget *widget = nullptr;
    if (target == QLatin1String("FileName")) {
        // This caption is found by its text rather than by an object name.
        for (QLabel *label : form.findChildren<QLabel *>())
            if (label->text() == target)
                widget = label;
    } else if (target.startsWith(QLatin1String("cmd"))) {
        const int index = target.mid(3).toInt();
        widget = form.cmd(index) ? form.cmd(index)->control() : nullptr;
    } else if (target.startsWith(QLatin1String("Image")) && target.size() == 6 &&
               target != QLatin1String("Image5")) {
        widget = form.Image(target.back().digitValue());
    } else {
        widget = form.findChild<QWidget *>(target);
    }
    // The centre of the control in window pixels. A target that was not found gives -1, -1, a
    // point outside the window, which drag() rejects before it presses anything.
    return widget ? widget->mapTo(&form, widget->rect().center()) : QPoint(-1, -1);
}

// A double-click as the window system delivers it: the second press comes
// as a press and a double-click.
void doubleClick(QWidget *widget)
{
    const QPointF at = widget->rect().center();
    for (const QEvent::Type type :
         {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
          QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // The buttons held are those after the event, so a release of the only button reports
        // none.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

} // namespace

// For QCOMPARE's messages; found by argument lookup.
char *toString(const Place &place)
{
    // Without this overload a failed comparison of two places would not print their values.
    return QTest::toString(QStringLiteral("%1, %2, %3 x %4")
                               .arg(place.left)
                               .arg(place.top)
                               .arg(place.width)
                               .arg(place.height));
}

void tst_Form1_window::initTestCase()
{
    // The component registry is the test's own, not the user's.
    QStandardPaths::setTestModeEnabled(true);
}

void tst_Form1_window::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_Form1_window::cleanup()
{
    m_dir.reset();
}

// Nothing is shown yet. Calling this again within one test acts as the next start of the program,
// since the settings file stays in place.
std::unique_ptr<Form1> tst_Form1_window::makeForm(bool hiddenPartsLater) const
{
    Form1Setup setup;
    setup.hiddenPartsLater = hiddenPartsLater;
    setup.settingsFile = iniPath();
    // Fadewell lies beside the test, as beside Vantrel.
    setup.activator = tk::Activator(m_dir->filePath(QStringLiteral("components.json")),
                                    QCoreApplication::applicationDirPath());
    return std::make_unique<Form1>(std::move(setup));
}

void tst_Form1_window::showForm(Form1 &form) const
{
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
}

void tst_Form1_window::startUpLayout_data()
{
    // An index of -1 means a single control, looked up by its bare name; other indexes name a
    // member of a control array.
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("index");
    QTest::addColumn<Place>("place"); // twips

    // The buttons stack from the middle bar down, as high as each reports
    // (285); the lower bar, the "Log" caption and the log pane follow them.
    QTest::newRow("Shape1(0)") << "Shape1" << 0 << Place{0, 0, 2625, 80};
    QTest::newRow("Shape1(1)") << "Shape1" << 1 << Place{0, 810, 2625, 75};
    // The first button starts at 875, exactly where the compact window ends, so the buttons are
    // out of sight until it grows. Each next one adds 285: 1160, 1445, 1730, and the lower bar
    // follows at 2015.
    QTest::newRow("cmd(0)") << "cmd" << 0 << Place{0, 875, 2625, 285};
    QTest::newRow("cmd(1)") << "cmd" << 1 << Place{0, 1160, 2625, 285};
    QTest::newRow("cmd(2)") << "cmd" << 2 << Place{0, 1445, 2625, 285};
    QTest::newRow("cmd(3)") << "cmd" << 3 << Place{0, 1730, 2625, 285};
    QTest::newRow("Shape1(2)") << "Shape1" << 2 << Place{0, 2015, 2625, 75};
    // The caption begins 20 below the end of the bar (2015 + 75 + 20 = 2110), and the pane
    // directly below the caption (2110 + 195 = 2305).
    QTest::newRow("Label2") << "Label2" << -1 << Place{20, 2110, 1725, 195};
    QTest::newRow("Text2") << "Text2" << -1 << Place{20, 2305, 2585, 1410};
    QTest::newRow("Image5") << "Image5" << -1 << Place{1125, 585, 240, 240};
}

void tst_Form1_window::startUpLayout()
{
    QFETCH(QString, control);
    QFETCH(int, index);
    QFETCH(Place, place);

    const std::unique_ptr<Form1> form = makeForm();
    QCOMPARE(form->PlaceOf(control, index), place);
    // The compact window, 2625 twips wide.
    QCOMPARE(form->Height(), 875);
    // That is 175 by 58 pixels.
    QCOMPARE(form->size(), QSize(px(2625), px(875)));

    // The widget stands where its twips say.
    QWidget *widget =
        control == QLatin1String("cmd") ? (form->cmd(index) ? form->cmd(index)->control() : nullptr)
        : index >= 0 ? form->findChild<QWidget *>(control + u'_' + QString::number(index))
                     : form->findChild<QWidget *>(control);
    // Array members carry their index in the object name, as in Shape1_0. The buttons are hosted
    // controls and are reached through cmd() instead.
    QVERIFY(widget);
    const QRect pixels = QRect(widget->mapTo(form.get(), QPoint(0, 0)), widget->size());
    QCOMPARE(pixels.top(), px(place.top));
    QCOMPARE(pixels.left(), px(place.left));
    // A width may be one pixel off, depending on whether the width or the right edge is cut to
    // whole pixels. The top and left edges must match exactly.
    QVERIFY2(std::abs(pixels.width() - place.width / 15) <= 1,
             qPrintable(QString::number(pixels.width())));
}

void tst_Form1_window::placesAtEachDensity_data()
{
    QTest::addColumn<double>("twipsPerPixel");
    QTest::addColumn<QString>("control");
    QTest::addColumn<Place>("place"); // twips; all zero: where the window says it is
    QTest::addColumn<QSize>("size");  // pixels, whatever the density; empty: from the twips

    const QSize icon(32, 32);
    const struct
    {
        const char *control;
        Place place;
        QSize size;
    } controls[] = {
        {"Image1", {90, 90, 480, 480}, icon},
        {"Image2", {750, 90, 480, 480}, icon},
        {"Image3", {1410, 90, 480, 480}, icon},
        {"Image4", {2070, 90, 480, 480}, icon},
        {"FileName", {45, 585, 645, 195}, {}},
        {"Text", {675, 585, 510, 195}, {}},
        {"Image", {1395, 585, 510, 195}, {}},
        {"Zip", {2070, 585, 510, 195}, {}},
        {"Image5", {1125, 585, 240, 240}, {}},
        {"Shape1_0", {0, 0, 2625, 80}, {}},
        {"Shape1_1", {0, 810, 2625, 75}, {}},
        // Under the buttons, whose height each button reports.
        {"Shape1_2", {}, {}},
    };
    // 96, 120 and 144 dots per inch.
    for (const double twipsPerPixel : {15.0, 12.0, 10.0}) {
        for (const auto &row : controls) {
            QTest::addRow("%s at %g", row.control, twipsPerPixel)
                << twipsPerPixel << QString::fromLatin1(row.control) << row.place << row.size;
        }
    }
}

// At any density each control of the strip stands on the pixel its twips
// fall on (twips / twips per pixel, cut to a whole pixel), so the icons, the
// captions, the arrow and the bars move together with the window.
void tst_Form1_window::placesAtEachDensity()
{
    QFETCH(double, twipsPerPixel);
    QFETCH(QString, control);
    QFETCH(Place, place);
    QFETCH(QSize, size);

    tk::SetTwipsPerPixelOverride(twipsPerPixel, twipsPerPixel);
    const auto unpinned = qScopeGuard([] { tk::SetTwipsPerPixelOverride(0, 0); });
    const std::unique_ptr<Form1> form = makeForm();
    const auto pixel = [&](int twips) { return int(std::floor(twips / twipsPerPixel)); };
    QCOMPARE(form->size(), QSize(pixel(2625), pixel(875)));

    QWidget *widget = nullptr;
    if (control.startsWith(QLatin1String("Image")) && control.size() == 6 &&
        control != QLatin1String("Image5")) {
        widget = form->Image(control.back().digitValue());
    } else if (control.startsWith(QLatin1String("Shape1_")) || control == QLatin1String("Image5")) {
        widget = form->findChild<QWidget *>(control);
        const Place placed =
            control == QLatin1String("Image5")
                ? form->PlaceOf(control)
                : form->PlaceOf(QStringLiteral("Shape1"), control.back().digitValue());
        if (place == Place{})
            place = placed;
        QCOMPARE(placed, place);
    } else {
        for (QLabel *label : form->findChildren<QLabel *>())
            if (label->text() == control)
                widget = label;
    }
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget(), form.get());
    const QSize expectedSize =
        size.isEmpty() ? QSize(pixel(place.width), pixel(place.height)) : size;
    QCOMPARE(widget->geometry(), QRect(QPoint(pixel(place.left), pixel(place.top)), expectedSize));
}

void tst_Form1_window::windowBeforeFirstShow()
{
    // The destination has to be in the file before the form is built: the constructor reads it,
    // and the tooltip checked at the end comes from it.
    QVERIFY(writeBytes(iniPath(), "[PATHS]\r\nDestination=/srv/drops\r\n"));
    const std::unique_ptr<Form1> form = makeForm();
    QVERIFY(!form->isVisible());
    // Frameless and kept on top from the start, so it never shows otherwise.
    QVERIFY(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(form->windowTitle(), QStringLiteral("Vorla-Downloader"));
    QVERIFY(!form->windowIcon().isNull());
    QVERIFY(!form->Expanded());
    QVERIFY(!form->LogShown());
    QCOMPARE(form->ArrowPictureName(), QStringLiteral("imgDown"));
    QCOMPARE(form->palette().color(QPalette::Window), QColor(50, 110, 160));
    auto *pane = form->findChild<QPlainTextEdit *>(QStringLiteral("Text2"));
    QVERIFY(pane);
    QCOMPARE(pane->palette().color(QPalette::Base), QColor(50, 110, 160));
    QVERIFY(pane->font().bold());
    QVERIFY(QFontInfo(pane->font()).fixedPitch());

    // The four Yellow buttons from the window's description, the
    // destination as the tooltip of the second.
    const QStringList captions = {QStringLiteral("HowTo + About"),
                                  QStringLiteral("Destination path"), QStringLiteral("Show log"),
                                  QStringLiteral("Exit")};
    for (int i = 0; i < 4; ++i) {
        tk::HostedControl *button = form->cmd(i);
        QVERIFY(button && button->control());
        QCOMPARE(button->stored.classId, QStringLiteral("QuavButton105c.QuavButton_c"));
        // These are the stored properties that the control was created from, not values asked of
        // the running control.
        QCOMPARE(button->stored.properties.ReadProperty(QStringLiteral("Caption")).toString(),
                 captions.at(i));
        QCOMPARE(button->stored.properties.ReadProperty(QStringLiteral("appearance")).toInt(), 8);
    }
    QCOMPARE(form->cmd(1)->site.ToolTipText(), QStringLiteral("/srv/drops"));
    QCOMPARE(form->cmd(0)->site.ToolTipText(), QString());
}

// A window built while its pictures and fonts are prepared on workers looks
// as one built without.
void tst_Form1_window::preparedAsUnprepared()
{
    // Renders the window icon at three sizes and the four drop icons at one, as images, because
    // QImage compares by pixels.
    const auto look = [](const Form1 &form) {
        QList<QImage> images;
        for (const int side : {16, 32, 64})
            images << form.windowIcon().pixmap(side, side).toImage();
        for (int n = 1; n <= 4; ++n)
            images << form.Image(n)->picture().pixmap(32, 32).toImage();
        return images;
    };
    // The unprepared window has to be built and rendered first. PreparePictures() is static, so
    // what it prepares is not tied to one form, and a window built after it could no longer serve
    // as the reference.
    const std::unique_ptr<Form1> unprepared = makeForm();
    const QList<QImage> expected = look(*unprepared);
    const QFont expectedFont =
        unprepared->findChild<QPlainTextEdit *>(QStringLiteral("Text2"))->font();

    // No wait follows on purpose: a wait would keep the test from covering a window that is built
    // while the workers are still busy.
    Form1::PreparePictures();
    const std::unique_ptr<Form1> prepared = makeForm();
    QCOMPARE(look(*prepared), expected);
    const QFont font = prepared->findChild<QPlainTextEdit *>(QStringLiteral("Text2"))->font();
    QCOMPARE(font, expectedFont);
    QVERIFY(font.bold());
    QVERIFY(QFontInfo(font).fixedPitch());
}

void tst_Form1_window::hiddenPartsLater_data()
{
    // "shown" waits for the first frame; "undrawn" shows a window that paints
    // nothing; "arrow" presses the arrow of a window not shown yet; "command"
    // runs Show log in it.
    QTest::addColumn<QString>("trigger");

    // Each trigger is a different way by which the delayed parts must come into being; the checks
    // after it are the same for all four.
    QTest::newRow("first frame") << "shown";
    QTest::newRow("shown, never drawn") << "undrawn";
    QTest::newRow("arrow before the first frame") << "arrow";
    QTest::newRow("command before the first frame") << "command";
}

// A window whose buttons and log view come after its first frame ends as one
// built with them: the same places, log, buttons and keyboard order; what is
// logged before the view is there shows in it.
void tst_Form1_window::hiddenPartsLater()
{
    QFETCH(QString, trigger);
    QVERIFY(writeBytes(iniPath(), "[PATHS]\r\nDestination=/srv/drops\r\n"));

    // The names of the controls the keyboard walks through, in its order.
    const auto focusOrder = [](Form1 &form) {
        QStringList names;
        for (QWidget *at = form.nextInFocusChain(); at != &form; at = at->nextInFocusChain()) {
            if (at->focusPolicy() & Qt::TabFocus)
                names << (at->objectName().isEmpty()
                              ? QString::fromLatin1(at->metaObject()->className())
                              : at->objectName());
        }
        return names;
    };
    const QStringList controls = {QStringLiteral("Shape1"), QStringLiteral("cmd"),
                                  QStringLiteral("Label2"), QStringLiteral("Text2"),
                                  QStringLiteral("Image5")};
    const auto places = [&](const Form1 &form) {
        QList<Place> all;
        for (const QString &control : controls) {
            for (int index = -1; index < 4; ++index)
                all << form.PlaceOf(control, index);
        }
        return all;
    };

    const std::unique_ptr<Form1> atOnce = makeForm();
    const std::unique_ptr<Form1> form = makeForm(true);
    QVERIFY(!form->cmd(0));
    QVERIFY(!form->findChild<QPlainTextEdit *>(QStringLiteral("Text2")));
    QCOMPARE(form->LogText(), atOnce->LogText());
    QCOMPARE(form->Height(), 875);
    const QString early = QStringLiteral("logged early") + crlf;
    form->AppendLog(early);
    atOnce->AppendLog(early);

    if (trigger == QLatin1String("shown")) {
        showForm(*form);
        QTRY_VERIFY(form->cmd(3));
    } else if (trigger == QLatin1String("undrawn")) {
        form->setUpdatesEnabled(false);
        showForm(*form);
        QTRY_VERIFY(form->cmd(3));
        form->setUpdatesEnabled(true);
    } else if (trigger == QLatin1String("arrow")) {
        auto *arrow = form->findChild<QLabel *>(QStringLiteral("Image5"));
        QVERIFY(arrow);
        QTest::mouseClick(arrow, Qt::LeftButton);
        QVERIFY(form->Expanded());
        QCOMPARE(form->Height(), 2020);
    } else {
        form->actions().at(2)->trigger();
        atOnce->actions().at(2)->trigger();
        QVERIFY(form->LogShown());
        QVERIFY(form->cmd(2));
        QCOMPARE(tk::DispGet(form->cmd(2)->handle, fadewell::dispid::Caption).value.toString(),
                 QStringLiteral("Hide log"));
    }

    // Shown where the window is high enough for them.
    for (int i = 0; i < 4; ++i) {
        QVERIFY(form->cmd(i) && form->cmd(i)->control());
        QCOMPARE(form->cmd(i)->control()->isHidden(), form->Height() == 875);
    }
    QCOMPARE(form->cmd(1)->site.ToolTipText(), QStringLiteral("/srv/drops"));
    QCOMPARE(places(*form), places(*atOnce));
    QCOMPARE(form->Describe(), atOnce->Describe());
    QCOMPARE(focusOrder(*form), focusOrder(*atOnce));
    const auto *pane = form->findChild<QPlainTextEdit *>(QStringLiteral("Text2"));
    const auto *atOncePane = atOnce->findChild<QPlainTextEdit *>(QStringLiteral("Text2"));
    QVERIFY(pane && atOncePane);
    QCOMPARE(pane->isHidden(), form->Height() != 3800);
    QCOMPARE(pane->geometry(), atOncePane->geometry());
    QCOMPARE(pane->font(), atOncePane->font());
    QCOMPARE(pane->toPlainText(), atOncePane->toPlainText());
    QVERIFY(pane->toPlainText().endsWith(QLatin1String("logged early\n")));
    QCOMPARE(form->LogText(), atOnce->LogText());
}

void tst_Form1_window::startUpPosition_data()
{
    // A null array and an empty one differ: only null means that no file is written. Two values in
    // angle brackets ask for a special node in its place.
    QTest::addColumn<QByteArray>("settings"); // null: no file
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<QString>("destination");

    QTest::newRow("first run without a file") << QByteArray() << 0 << 0 << "<no value>";
    QTest::newRow("saved place") << QByteArray("[POSITION]\r\nLeft=975\r\nTop=3000\r\n"
                                               "[PATHS]\r\nDestination=/srv/drops\r\n")
                                 << 975 << 3000 << "/srv/drops";
    // A place that meets a screen, even partly, is the user's. One that meets
    // none would leave the borderless strip out of reach: it goes onto the
    // nearest screen, wholly.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Builds a settings file that holds only a position, so the destination falls back to <no
    // value>.
    const auto position = [](int left, int top) {
        return "[POSITION]\r\nLeft=" + QByteArray::number(left) +
               "\r\nTop=" + QByteArray::number(top) + "\r\n";
    };
    // The window is 175 by 58 pixels. At -10, -40 it still reaches column 164 and row 17, so it
    // stays put.
    QTest::newRow("partly above the screen: as saved")
        << position(-150, -600) << -150 << -600 << "<no value>";
    // The limit case: -2610 and -855 twips are -174 and -57 pixels, which leaves just the last
    // column and the last row of the window at 0, 0.
    QTest::newRow("one pixel on the screen: as saved")
        << position(-2610, -855) << -2610 << -855 << "<no value>";
    QTest::newRow("above the screen: onto it") << position(-150, -1500) << 0 << 0 << "<no value>";
    // One pixel further left than the limit: -175 plus a width of 175 ends before column 0. Only
    // Left is corrected; Top stays at 1500.
    QTest::newRow("just left of the screen: onto it")
        << position(-2625, 1500) << 0 << 1500 << "<no value>";
    // QRect::right() is the last column inside the screen, so right() + 1 is its edge. Taking off
    // the window's 175 pixels puts it flush with that edge; times 15 gives twips again.
    QTest::newRow("right of the screen: onto it")
        << position((screen.right() + 1) * 15 + 3000, 1500) << (screen.right() + 1 - 175) * 15
        << 1500 << "<no value>";
    QTest::newRow("below the screen's lower right corner: onto it")
        << position((screen.right() + 1) * 15, (screen.bottom() + 1) * 15)
        << (screen.right() + 1 - 175) * 15 << (screen.bottom() + 1 - 58) * 15 << "<no value>";
    QTest::newRow("far away: onto it")
        << position(99999999, -99999999) << (screen.right() + 1 - 175) * 15 << screen.top() * 15
        << "<no value>";
    // The leading digits count and the rest is dropped; a value without any gives 0.
    QTest::newRow("digits followed by letters, letters first")
        << QByteArray("[POSITION]\r\nLeft=120abc\r\nTop=abc\r\n") << 120 << 0 << "<no value>";
    QTest::newRow("fractions, halves to the even neighbour")
        << QByteArray("[POSITION]\r\nLeft=12.5\r\nTop=13.5\r\n") << 12 << 14 << "<no value>";
    QTest::newRow("empty values") << QByteArray("[POSITION]\r\nLeft=\r\nTop=\r\n"
                                                "[PATHS]\r\nDestination=\r\n")
                                  << 0 << 0 << "";
    QTest::newRow("lower-case names")
        << QByteArray("[position]\r\nleft=300\r\ntop=450\r\n") << 300 << 450 << "<no value>";
    // No regular file: the defaults, at once, and the unload leaves the node
    // as it is.
    QTest::newRow("a FIFO") << QByteArray("<fifo>") << 0 << 0 << "<no value>";
    QTest::newRow("a link to /dev/zero")
        << QByteArray("<link to /dev/zero>") << 0 << 0 << "<no value>";
    // The long comment line lies between Left and Top, so the values after it are found only if
    // the whole file is read. The size of a regular file is no reason to fall back to the
    // defaults.
    QTest::newRow("a 100 MB file")
        << QByteArray("[POSITION]\r\nLeft=975\r\n; " + QByteArray(100 * 1024 * 1024, 'x') +
                      "\r\nTop=3000\r\n[PATHS]\r\nDestination=/srv/drops\r\n")
        << 975 << 3000 << "/srv/drops";
}

void tst_Form1_window::startUpPosition()
{
    QFETCH(QByteArray, settings);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(QString, destination);

    const bool fifo = settings == "<fifo>";
    const bool deviceLink = settings == "<link to /dev/zero>";
    // The node has to exist before makeForm(), which reads the settings. A reader that opened the
    // FIFO plainly would hang here, as nothing ever writes to it.
    if (fifo)
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {iniPath()}), 0);
    else if (deviceLink)
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), iniPath()));
    else if (!settings.isNull())
        QVERIFY(writeBytes(iniPath(), settings));
    std::unique_ptr<Form1> form = makeForm();
    QCOMPARE(form->Left(), left);
    QCOMPARE(form->Top(), top);
    QCOMPARE(form->DestinationPath(), destination);
    // Placed before the first show.
    QCOMPARE(form->pos(), QPoint(px(left), px(top)));
    // Showing the window must not move it.
    showForm(*form);
    QCOMPARE(form->pos(), QPoint(px(left), px(top)));
    // Reading leaves the file alone, with the user's values.
    QCOMPARE(QFileInfo(iniPath()).isSymLink() || QFile::exists(iniPath()), !settings.isNull());
    // The special nodes are left out: reading the FIFO would block and /dev/zero never ends.
    if (!settings.isNull() && !fifo && !deviceLink)
        QCOMPARE(readAll(iniPath()), settings);

    // Destroying the form is the unload, which writes the settings. The checks below depend on it
    // having happened.
    form.reset();
    // The node must still be a FIFO, not a regular file put in its place.
    if (fifo)
        QCOMPARE(QProcess::execute(QStringLiteral("test"), {QStringLiteral("-p"), iniPath()}), 0);
    if (deviceLink)
        QCOMPARE(QFileInfo(iniPath()).symLinkTarget(), QStringLiteral("/dev/zero"));
    if (fifo || deviceLink) {
        // Nothing else may be left in the folder, such as a temporary file.
        QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("Vantrel.ini")});
    } else {
        // The unload writes the place the window has.
        QCOMPARE(ReadIniValue(QStringLiteral("POSITION"), QStringLiteral("Left"), iniPath()),
                 QString::number(left));
        QCOMPARE(ReadIniValue(QStringLiteral("POSITION"), QStringLiteral("Top"), iniPath()),
                 QString::number(top));
    }
}

void tst_Form1_window::header_data()
{
    // Some literals below are split after a hex escape because the escape would otherwise take in
    // following hex digits: \x01b is one escape, not two characters. The header drops the control
    // characters and line breaks without putting a blank in their place; the one real blank stays.
    QTest::addColumn<QByteArray>("stored"); // the Destination line's value
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("shown"); // after "Dest.path="

    QTest::newRow("a folder") << QByteArray("/srv/drops") << QStringLiteral("/srv/drops")
                              << QStringLiteral("/srv/drops");
    // Whatever the file holds, the header stays two lines; the destination
    // itself keeps every character.
    QTest::newRow("control characters and Unicode line breaks")
        << QByteArray("/srv/a\x01"
                      "b\x1B\tc\x7F"
                      " d\xC2\x85"
                      "e\xC2\x9B"
                      "f\xE2\x80\xA8g\xE2\x80\xA9h")
        << QStringLiteral("/srv/a\u0001b\u001B\tc\u007F d\u0085e\u009Bf\u2028g\u2029h")
        << QStringLiteral("/srv/abc defgh");
}

void tst_Form1_window::header()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, destination);
    QFETCH(QString, shown);

    QVERIFY(writeBytes(iniPath(), "[PATHS]\r\nDestination=" + stored + "\r\n"));
    // The date is taken on both sides of the construction, since midnight may pass in between;
    // either day is accepted.
    const QDate before = QDate::currentDate();
    const std::unique_ptr<Form1> form = makeForm();
    const QDate after = QDate::currentDate();
    QCOMPARE(form->DestinationPath(), destination);

    // Two digits for the day, the month's name, four for the year, then the destination line and
    // nothing more. The destination is escaped because a path may hold characters with a meaning
    // in a pattern.
    const QRegularExpression shape(QStringLiteral("^(\\d\\d)-([^-\\r\\n]+)-(\\d{4})\\r\\n"
                                                  "Dest\\.path=") +
                                   QRegularExpression::escape(shown) + QStringLiteral("\\r\\n$"));
    const QRegularExpressionMatch match = shape.match(form->LogText());
    QVERIFY2(match.hasMatch(), qPrintable(form->LogText()));
    // The month is turned back into a number through the system locale, the same one the header is
    // expected to use, so the test holds in any language.
    const QDate day(match.captured(3).toInt(),
                    QLocale::system().toDate(match.captured(2), QStringLiteral("MMM")).month(),
                    match.captured(1).toInt());
    QVERIFY2(day == before || day == after, qPrintable(match.captured(0)));
    // The month's abbreviated name in the system's language.
    QCOMPARE(match.captured(2), QLocale::system().monthName(day.month(), QLocale::ShortFormat));
    auto *pane = form->findChild<QPlainTextEdit *>(QStringLiteral("Text2"));
    QVERIFY(pane);
    // The pane must show the log exactly, apart from its line ends.
    QCOMPARE(pane->toPlainText(), QString(form->LogText()).replace(crlf, QStringLiteral("\n")));
}

void tst_Form1_window::arrow_data()
{
    // "click" or "double-click" on the arrow, "log" for Show log.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("picture");

    // Three heights occur: 875 collapsed, 2020 with the buttons, 3800 with the log below them.
    // Show log on a collapsed window only decides which height the next expansion takes, and
    // collapsing does not forget it.
    QTest::newRow("expand") << QStringList{"click"} << 2020 << "imgUp";
    QTest::newRow("expand, collapse") << QStringList{"click", "click"} << 875 << "imgDown";
    // The sequence holds two presses and two releases. If each pair counted as a click, the window
    // would expand and collapse again and end at 875.
    QTest::newRow("double-click: one Click") << QStringList{"double-click"} << 2020 << "imgUp";
    QTest::newRow("Show log, expand") << QStringList{"log", "click"} << 3800 << "imgUp";
    QTest::newRow("Show log, expand, collapse")
        << QStringList{"log", "click", "click"} << 875 << "imgDown";
    QTest::newRow("Show log, expand, collapse, expand")
        << QStringList{"log", "click", "click", "click"} << 3800 << "imgUp";
    QTest::newRow("expand, Show log, collapse, expand")
        << QStringList{"click", "log", "click", "click"} << 3800 << "imgUp";
}

void tst_Form1_window::arrow()
{
    QFETCH(QStringList, steps);
    QFETCH(int, height);
    QFETCH(QString, picture);

    const std::unique_ptr<Form1> form = makeForm();
    showForm(*form);
    auto *arrow = form->findChild<QLabel *>(QStringLiteral("Image5"));
    QVERIFY(arrow);
    for (const QString &step : std::as_const(steps)) {
        if (step == QLatin1String("log"))
            form->actions().at(2)->trigger();
        else if (step == QLatin1String("double-click"))
            doubleClick(arrow);
        else
            QTest::mouseClick(arrow, Qt::LeftButton);
    }
    QCOMPARE(form->Height(), height);
    QCOMPARE(form->height(), px(height));
    QCOMPARE(form->width(), px(2625));
    QCOMPARE(form->ArrowPictureName(), picture);
    QCOMPARE(form->Expanded(), height != 875);
    QCOMPARE(form->LogShown(), steps.contains(QStringLiteral("log")));
    // A right-button click is no Click.
    QTest::mouseClick(arrow, Qt::RightButton);
    QCOMPARE(form->Height(), height);
}

void tst_Form1_window::drag_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<Qt::MouseButton>("button");
    // True where pressing and moving drags the window, false where the control keeps the mouse for
    // itself.
    QTest::addColumn<bool>("handle");

    QTest::newRow("FileName caption") << "FileName" << Qt::LeftButton << true;
    QTest::newRow("FileName caption, right button") << "FileName" << Qt::RightButton << true;
    QTest::newRow("Text drop icon, middle button") << "Image2" << Qt::MiddleButton << true;
    QTest::newRow("Zip drop icon") << "Image4" << Qt::LeftButton << true;
    QTest::newRow("background") << "background" << Qt::LeftButton << true;
    QTest::newRow("separator bar") << "bar" << Qt::LeftButton << true;
    QTest::newRow("arrow") << "Image5" << Qt::LeftButton << false;
    // Show log, which answers the click without a window of its own.
    QTest::newRow("command button") << "cmd2" << Qt::LeftButton << false;
    QTest::newRow("Log caption") << "Label2" << Qt::LeftButton << false;
    QTest::newRow("log pane") << "Text2" << Qt::LeftButton << false;
}

void tst_Form1_window::drag()
{
    QFETCH(QString, target);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, handle);

    QVERIFY(writeBytes(iniPath(), "[POSITION]\r\nLeft=1500\r\nTop=1500\r\n"));
    const std::unique_ptr<Form1> form = makeForm();
    form->actions().at(2)->trigger(); // Show log
    showForm(*form);
    // Expanded with the log, so every control can be pressed.
    QTest::mouseClick(form->findChild<QWidget *>(QStringLiteral("Image5")), Qt::LeftButton);
    QCOMPARE(form->Height(), 3800);
    if (target == QLatin1String("Image5"))
        form->actions().at(2)->trigger(); // Hide log: the press below collapses it again

    const QPoint at = pointOf(*form, target);
    QVERIFY2(QRect(QPoint(0, 0), form->size()).contains(at), qPrintable(target));
    if (target == QLatin1String("background") || target == QLatin1String("bar"))
        QCOMPARE(form->childAt(at), nullptr);

    // 150 twips right and 60 down: 10 and 4 pixels. A window that followed
    // the mouse has the pressed point under it again.
    QWindow *window = form->windowHandle();
    QTest::mousePress(window, button, {}, at);
    QTest::mouseMove(window, at + QPoint(10, 4));
    QTest::mouseRelease(window, button, {}, handle ? at : at + QPoint(10, 4));

    QCOMPARE(form->Left(), handle ? 1650 : 1500);
    QCOMPARE(form->Top(), handle ? 1560 : 1500);
    QCOMPARE(form->pos(), QPoint(px(form->Left()), px(form->Top())));
}

void tst_Form1_window::dragRoundsHalvesToEven_data()
{
    QTest::addColumn<QString>("target");
    // Half pixels are what makes half twips: 0.5 x 15 = 7.5.
    QTest::addColumn<QPointF>("pressed"); // pixels, relative to the target
    QTest::addColumn<QPointF>("moved");

    // Pressed at 7.5 twips (8), moved to 172.5 (172): 164, where rounding
    // halves up would give 165.
    QTest::newRow("caption: positions rounded")
        << "FileName" << QPointF(0.5, 0.5) << QPointF(11.5, 11.5);
    // Pressed at 667.5 and 307.5 (668, 308), moved to 832.5 and 472.5: the
    // differences 164.5 round to 164.
    QTest::newRow("background: differences rounded")
        << "background" << QPointF(44.5, 20.5) << QPointF(55.5, 31.5);
}

void tst_Form1_window::dragRoundsHalvesToEven()
{
    QFETCH(QString, target);
    QFETCH(QPointF, pressed);
    QFETCH(QPointF, moved);

    QVERIFY(writeBytes(iniPath(), "[POSITION]\r\nLeft=1500\r\nTop=1500\r\n"));
    const std::unique_ptr<Form1> form = makeForm();
    showForm(*form);
    QWidget *widget = form.get();
    if (target != QLatin1String("background"))
        widget = form->childAt(pointOf(*form, target));
    QVERIFY(widget);
    // Makes sure that the pressed point lies on the intended widget; for the background, that no
    // child covers it.
    QCOMPARE(form->childAt(widget->mapTo(form.get(), pressed.toPoint())),
             widget == form.get() ? nullptr : widget);
    // Built by hand because the mouse functions of QTest take whole pixels only and would lose the
    // fractions this test is about.
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, pressed, Qt::LeftButton);
    send(QEvent::MouseMove, moved, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, pressed, Qt::NoButton);
    QCOMPARE(form->Left(), 1500 + 164);
    QCOMPARE(form->Top(), 1500 + 164);
}

void tst_Form1_window::moveWithoutPress_data()
{
    QTest::addColumn<QString>("pressedFirst"); // empty: no press at all
    QTest::addColumn<QString>("movedOver");

    QTest::newRow("over a caption") << QString() << "FileName";
    QTest::newRow("over the background") << QString() << "background";
    QTest::newRow("over a drop icon") << QString() << "Image1";
    // The release must end the drag: if the pressed state outlived it, the moves below would shift
    // the window.
    QTest::newRow("after a press and release on a caption") << "FileName"
                                                            << "FileName";
}

void tst_Form1_window::moveWithoutPress()
{
    QFETCH(QString, pressedFirst);
    QFETCH(QString, movedOver);

    QVERIFY(writeBytes(iniPath(), "[POSITION]\r\nLeft=1500\r\nTop=1500\r\n"));
    const std::unique_ptr<Form1> form = makeForm();
    showForm(*form);
    QWindow *window = form->windowHandle();
    if (!pressedFirst.isEmpty())
        QTest::mouseClick(window, Qt::LeftButton, {}, pointOf(*form, pressedFirst));
    const QPoint at = pointOf(*form, movedOver);
    // The first move brings the pointer over the target, the second would shift the window by 150
    // and 60 twips if it were taken for a drag.
    QTest::mouseMove(window, at);
    QTest::mouseMove(window, at + QPoint(10, 4));
    QCOMPARE(form->Left(), 1500);
    QCOMPARE(form->Top(), 1500);
    QCOMPARE(form->pos(), QPoint(100, 100));
}

void tst_Form1_window::unloadWritesSettings_data()
{
    QTest::addColumn<bool>("closed"); // by the close box, else only destroyed
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QByteArray>("stored"); // as the file holds it

    // A path without line breaks is stored as it is, including the blank inside it.
    QTest::newRow("closed") << true << QStringLiteral("/media/drop zone")
                            << QByteArray("/media/drop zone");
    QTest::newRow("destroyed without closing")
        << false << QStringLiteral("/media/drop zone") << QByteArray("/media/drop zone");
    // Encoded on one line, and the next start reads the folder back whole.
    QTest::newRow("a folder with a line break")
        << false << QStringLiteral("/media/two\nlines") << QByteArray("\"\"/media/two\\nlines\\\"");
    // Without the marks around the value, the blanks at its ends could be lost on reading.
    QTest::newRow("CR LF, a CR alone, backslashes and blanks at the ends")
        << true << QStringLiteral(" /m/a\\b\r\nc\rd\\ ")
        << QByteArray("\"\" /m/a\\\\b\\r\\nc\\rd\\\\ \\\"");
    // Stored plainly, this text would be decoded at the next start into a folder with a line
    // break. One more quote on each side keeps it literal, and its backslashes are not doubled.
    QTest::newRow("a folder that looks encoded but holds no line break")
        << true << QStringLiteral("\"\"/m/a\\nb\\\"") << QByteArray("\"\"\"/m/a\\nb\\\"\"");
    QTest::newRow("an encoded folder's text, with its line break")
        << false << QStringLiteral("\"\"/m/a\\nb\\\"\n")
        << QByteArray("\"\"\"\"/m/a\\\\nb\\\\\"\\n\\\"");
}

void tst_Form1_window::unloadWritesSettings()
{
    QFETCH(bool, closed);
    QFETCH(QString, destination);
    QFETCH(QByteArray, stored);

    std::unique_ptr<Form1> form = makeForm();
    showForm(*form);
    // Starting and showing write nothing; the file first appears with the unload.
    QVERIFY(!QFile::exists(iniPath()));
    // Dragged 150 twips right and 60 down from the top-left corner, the
    // destination changed in memory only.
    const QPoint at = pointOf(*form, QStringLiteral("FileName"));
    QTest::mousePress(form->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseMove(form->windowHandle(), at + QPoint(10, 4));
    QTest::mouseRelease(form->windowHandle(), Qt::LeftButton, {}, at);
    form->setDestinationPath(destination);
    // Neither the drag nor the new destination may reach the file before the unload.
    QVERIFY(!QFile::exists(iniPath()));

    // In the closed rows the form is closed and then destroyed as well. The file must look the
    // same either way, with each value in it once.
    if (closed)
        QVERIFY(form->close());
    form.reset();
    // A fresh file shows the order of the writes; the log is not saved.
    QCOMPARE(readAll(iniPath()), QByteArray("[POSITION]\r\nLeft=150\r\nTop=60\r\n"
                                            "[PATHS]\r\nDestination=" +
                                            stored + "\r\n"));
    QCOMPARE(entries(m_dir->path()), QStringList{QStringLiteral("Vantrel.ini")});

    // The next start finds all three as they were.
    form = makeForm();
    // For the encoded rows this is the way back: decoding must return exactly the text that was
    // set.
    QCOMPARE(form->DestinationPath(), destination);
    QCOMPARE(form->Left(), 150);
    QCOMPARE(form->Top(), 60);
}

void tst_Form1_window::secondStartKeepsNoValue()
{
    const QByteArray written =
        "[POSITION]\r\nLeft=0\r\nTop=0\r\n[PATHS]\r\nDestination=<no value>\r\n";
    // The first start finds no file. The second reads the <no value> that the first one wrote, and
    // must treat it just the same and write the same bytes.
    for (int start = 1; start <= 2; ++start) {
        std::unique_ptr<Form1> form = makeForm();
        QCOMPARE(form->DestinationPath(), QStringLiteral("<no value>"));
        QVERIFY(form->LogText().endsWith(QStringLiteral("\r\nDest.path=<no value>\r\n")));
        QVERIFY(form->cmd(1));
        QCOMPARE(form->cmd(1)->site.ToolTipText(), QStringLiteral("<no value>"));
        QVERIFY(form->close());
        // Read while the form still exists, so the write must have happened in close(). The form
        // is destroyed at the end of each round, before the next start.
        QCOMPARE(readAll(iniPath()), written);
    }
}

QTEST_MAIN(tst_Form1_window)
#include "tst_Form1_window.moc"
