// The window part of Form1: its own controls and their places, start-up,
// moving the window by dragging it, the arrow that expands and collapses it,
// and unload.

#include "Form1.h"

#include "CommandColumn.h"
#include "DropIcon.h"
#include "DropStrip.h"
#include "LogPane.h"
#include "SvgPicture.h"
#include "WindowMotion.h"
#include "basAlwaysOnTop.h"
#include "modIniFile.h"
#include "platform.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

constexpr int windowWidth = 2625;
// Expanded heights: the buttons down to the top of the lower bar, or the log
// pane too.
constexpr int expandedHeight = 2020;
constexpr int logShownHeight = 3800;
const QColor barColour(224, 224, 224);

// The window's own controls as placed in the designer.
constexpr std::array<Place, 3> shape1Placed{{
    {0, 0, 2130, 80},
    {-45, 810, 2130, 75},
    {0, 2025, 2130, 75},
}};
constexpr Place image5Placed{1125, 585, 240, 240};
constexpr Place label2Placed{90, 2115, 1725, 195};
constexpr Place text2Placed{45, 2340, 1950, 1410};

} // namespace

void Form1::buildWindowControls(const Form1Setup &setup)
{
    // Before the first show, so the window never appears with a frame.
    setWindowFlag(Qt::FramelessWindowHint, true);
    setWindowIcon(SvgPicture(QStringLiteral(":/vantrel.svg"), {16, 24, 32, 48, 64}));
    setFixedWidth(pixels(windowWidth));
    // 16 pixels at device pixel ratios 1 and 2.
    imgUp = SvgPicture(QStringLiteral(":/imgUp.svg"), {16, 32});
    imgDown = SvgPicture(QStringLiteral(":/imgDown.svg"), {16, 32});

    for (std::size_t i = 0; i < Shape1.size(); ++i) {
        auto *bar = new QWidget(this);
        bar->setObjectName(QStringLiteral("Shape1_%1").arg(i));
        // A bar takes no mouse input: a press on it is a press on the background.
        bar->setAttribute(Qt::WA_TransparentForMouseEvents);
        bar->setAutoFillBackground(true);
        QPalette barPalette = bar->palette();
        barPalette.setColor(QPalette::Window, barColour);
        bar->setPalette(barPalette);
        // Bars lie on the background, under every control; the first button
        // covers the end of the middle one.
        bar->lower();
        Shape1[i] = bar;
        shape1Place[i] = shape1Placed[i];
    }

    Image5 = new QLabel(this);
    Image5->setObjectName(QStringLiteral("Image5"));
    image5Place = image5Placed;
    showArrow(false);
    Image5->installEventFilter(this);

    Label2 = new QLabel(QStringLiteral("Log"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setFont(strip->captions()[0]->font());
    label2Place = label2Placed;
    text2Place = text2Placed;

    for (int n = 1; n <= 4; ++n)
        Image(n)->installEventFilter(this);
    for (QLabel *caption : strip->captions())
        caption->installEventFilter(this);

    // Without its buttons the strip still works: drops need none of them.
    commands = std::make_unique<CommandColumn>(this, setup.activator, setup.description,
                                               [this](int index) { startCommand(index); });
}

void Form1::startUp()
{
    // The button column under the drop strip; the first button overlaps the
    // middle bar by 10 twips.
    shape1Place[2].top =
        commands->layOut(shape1Place[1].top + shape1Place[1].height - 10, windowWidth);
    label2Place.top = shape1Place[2].top + shape1Place[2].height + 20;
    label2Place.left = 20;
    text2Place.top = label2Place.top + label2Place.height;
    text2Place.left = 20;
    text2Place.width = windowWidth - 40;

    // Whole twips; a text that does not begin with a number counts as 0. The
    // settings file learns of a place moved onto a screen only when the
    // window unloads.
    motion.placeAt(LeadingNumber(ReadIniValue(QStringLiteral("POSITION"), QStringLiteral("Left"),
                                              settingsFile.readFrom)),
                   LeadingNumber(ReadIniValue(QStringLiteral("POSITION"), QStringLiteral("Top"),
                                              settingsFile.readFrom)),
                   windowWidth, compactHeight());
    // "<no value>" when there is none: carried like any folder.
    destinationPath =
        ReadIniValue(QStringLiteral("PATHS"), QStringLiteral("Destination"), settingsFile.readFrom);
    commands->showDestination(destinationPath);
    // What an earlier run killed halfway through an item left there.
    tk::RemoveStaleTemporaries(destinationPath);
    // The window's and the log pane's colours were set with the drop strip.
    applyHeight(compactHeight());
    MakeTopmost(*this);

    // The header replaces the whole log.
    logPane->replace(Collection::headerLogText(QDate::currentDate(), destinationPath));
    expanded = false;

    for (Place &bar : shape1Place) {
        bar.left = 0;
        bar.width = windowWidth;
    }
    for (std::size_t i = 0; i < Shape1.size(); ++i)
        placeControl(Shape1[i], shape1Place[i]);
    placeControl(Image5, image5Place);
    placeControl(Label2, label2Place);
    placeControl(logPane->view(), text2Place);

    connect(qApp, &QCoreApplication::aboutToQuit, this, &Form1::unload);
}

Form1::~Form1()
{
    unload();
}

void Form1::closeEvent(QCloseEvent *event)
{
    // A fetch under way ends first, as a failure, and is logged.
    CancelItem();
    unload();
    event->accept();
}

// Runs once, however the window goes: closed, the program quitting (the
// session's end among them) or the window destroyed. The log is not saved
// here; write failures are ignored.
void Form1::unload()
{
    if (unloaded)
        return;
    unloaded = true;
    // One replacement of the file for all three, so that another instance
    // leaving at the same time cannot mix its keys into ours.
    WriteIniValues(
        {{QStringLiteral("POSITION"), QStringLiteral("Left"), QString::number(motion.left())},
         {QStringLiteral("POSITION"), QStringLiteral("Top"), QString::number(motion.top())},
         {QStringLiteral("PATHS"), QStringLiteral("Destination"), destinationPath}},
        settingsFile.writeTo);
}

void Form1::Image5_Click()
{
    if (expanded)
        applyHeight(compactHeight());
    else
        applyHeight(logShown ? logShownHeight : expandedHeight);
    expanded = !expanded;
    showArrow(expanded);
}

// The arrow points up to collapse an expanded window, down to expand it.
void Form1::showArrow(bool up)
{
    Image5->setPixmap((up ? imgUp : imgDown).pixmap(QSize(16, 16)));
    image5Picture = up ? QStringLiteral("imgUp") : QStringLiteral("imgDown");
}

void Form1::mousePressEvent(QMouseEvent *event)
{
    // A press that a control let through is not one on the background.
    if (childAt(event->position().toPoint())) {
        event->ignore();
        return;
    }
    motion.press(toTwips(event->position()));
}

void Form1::mouseMoveEvent(QMouseEvent *event)
{
    motion.dragBy(toTwips(event->position()));
}

void Form1::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    motion.release();
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (refusedWhileFetching(watched, event))
        return true;
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        // The arrow keys walk along the drop icons.
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            return stepIconFocus(watched, -1);
        case Qt::Key_Right:
        case Qt::Key_Down:
            return stepIconFocus(watched, 1);
        default:
            break;
        }
    }
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
                       type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
    if (!mouse)
        return QWidget::eventFilter(watched, event);
    auto *mouseEvent = static_cast<QMouseEvent *>(event);

    if (watched == Image5) {
        // The second click of a double-click is the double-click, not a
        // second Click, so a double-click toggles the window once.
        if (type == QEvent::MouseButtonDblClick) {
            arrowDoubleClicked = true;
        } else if (type == QEvent::MouseButtonRelease && mouseEvent->button() == Qt::LeftButton) {
            const bool clicked =
                !arrowDoubleClicked && Image5->rect().contains(mouseEvent->position().toPoint());
            arrowDoubleClicked = false;
            if (clicked)
                Image5_Click();
        }
        return true;
    }

    if (!strip->holds(watched))
        return QWidget::eventFilter(watched, event);
    const QPointF at = toTwips(mouseEvent->position());
    auto *icon = qobject_cast<DropIcon *>(watched);
    switch (type) {
    case QEvent::MouseButtonPress:
        motion.press(at);
        // A middle click that does not move the window pastes the selection.
        middleClick = icon && mouseEvent->button() == Qt::MiddleButton;
        return true;
    case QEvent::MouseButtonDblClick:
        // The second press of a double-click; the drop icons take the
        // double-click itself.
        motion.press(at);
        middleClick = false;
        return false;
    case QEvent::MouseMove:
        if (!motion.atPress(at))
            middleClick = false;
        motion.dragTo(at);
        return true;
    default:
        motion.release();
        if (std::exchange(middleClick, false) && icon && mouseEvent->button() == Qt::MiddleButton)
            icon->paste(QClipboard::Selection);
        return true;
    }
}

bool Form1::stepIconFocus(QObject *from, int step)
{
    const int n = strip->iconNumber(from);
    if (n == 0)
        return false;
    if (DropIcon *next = Image(n + step))
        next->setFocus(Qt::OtherFocusReason);
    return true;
}

void Form1::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    motion.windowMoved();
}

void Form1::applyHeight(int twips)
{
    heightTwips = twips;
    setFixedHeight(pixels(twips));
}

int Form1::compactHeight() const
{
    return shape1Place[1].top + shape1Place[1].height - 10;
}

void Form1::placeControl(QWidget *widget, const Place &place)
{
    widget->setGeometry(pixels(place.left), pixels(place.top), pixels(place.width),
                        pixels(place.height));
}

QPointF Form1::toTwips(QPointF pixelPoint) const
{
    return motion.toTwips(pixelPoint);
}

// By truncation, so the window and its buttons end on the same pixel.
int Form1::pixels(int twips) const
{
    return motion.pixels(twips);
}

Place Form1::PlaceOf(const QString &control, int index) const
{
    const auto is = [&](const char *name) {
        return control.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (is("Shape1") && index >= 0 && index < int(shape1Place.size()))
        return shape1Place[index];
    if (is("cmd"))
        return commands->placeOf(index);
    if (index == -1 && is("Label2"))
        return label2Place;
    if (index == -1 && is("Text2"))
        return text2Place;
    if (index == -1 && is("Image5"))
        return image5Place;
    return {};
}

tk::HostedControl *Form1::cmd(int index) const
{
    return commands->button(index);
}

tk::WindowDescription Form1::Describe() const
{
    return commands->describe();
}

// The caption names what the next click does.
void Form1::toggleLog()
{
    logShown = !logShown;
    commands->showLogShown(logShown);
    applyHeight(logShown ? logShownHeight : expandedHeight);
}
