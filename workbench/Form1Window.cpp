// The window part of Form1: its own controls and their places, start-up,
// moving the window by dragging it, the arrow that expands and collapses it,
// and unload.

#include "Form1.h"

#include "DropIcon.h"
#include "QuavButtonIds.h"
#include "ScreenPlace.h"
#include "SvgPicture.h"
#include "basAlwaysOnTop.h"
#include "dispatch.h"
#include "modIniFile.h"
#include "platform.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDate>
#include <QKeyEvent>
#include <QGuiApplication>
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
// Positions beyond this are no screen's; kept in range so sums cannot overflow.
constexpr double maxTwips = 1 << 28;

const QColor barColour(224, 224, 224);
const QString crlf = QStringLiteral("\r\n");

// The window's own controls as placed in the designer.
constexpr std::array<Place, 3> shape1Placed{{
    {0, 0, 2130, 80},
    {-45, 810, 2130, 75},
    {0, 2025, 2130, 75},
}};
constexpr Place image5Placed{1125, 585, 240, 240};
constexpr Place label2Placed{90, 2115, 1725, 195};
constexpr Place text2Placed{45, 2340, 1950, 1410};

// Rounds to the nearest whole number, halves to the even neighbour (the
// default rounding mode), within the range of screen positions.
int roundHalfEven(double value)
{
    if (!std::isfinite(value))
        return 0;
    return int(std::clamp(std::nearbyint(value), -maxTwips, maxTwips));
}

int clampTwips(qint64 twips)
{
    return int(std::clamp<qint64>(twips, qint64(-maxTwips), qint64(maxTwips)));
}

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
    Label2->setFont(Label1[0]->font());
    label2Place = label2Placed;
    text2Place = text2Placed;

    for (QWidget *handle : {static_cast<QWidget *>(Image1), static_cast<QWidget *>(Image2),
                            static_cast<QWidget *>(Image3), static_cast<QWidget *>(Image4)})
        handle->installEventFilter(this);
    for (QLabel *caption : Label1)
        caption->installEventFilter(this);

    hosted = std::make_unique<tk::HostedWindow>(this, setup.activator);
    hosted->EventSink = [this](const tk::HostedEvent &event) {
        if (event.control.compare(QLatin1String("cmd"), Qt::CaseInsensitive) == 0 &&
            event.event.compare(QLatin1String("Click"), Qt::CaseInsensitive) == 0)
            startCommand(event.index);
    };
    const tk::Result<tk::WindowDescription> description =
        tk::LoadWindowDescription(setup.description);
    if (!description) {
        qWarning("Vantrel: no command buttons: %s", qPrintable(description.error));
        return;
    }
    for (const tk::HostedControlDesc &control : description->controls) {
        if (control.name.compare(QLatin1String("cmd"), Qt::CaseInsensitive) == 0 &&
            control.index >= 0 && control.index < int(cmdPlace.size()))
            cmdPlace[control.index] = {control.left, control.top, control.width, control.height};
    }
    // Without its buttons the strip still works: drops need none of them.
    const tk::Status created = hosted->Create(*description);
    if (!created) {
        // One line: the controls that are missing, then each distinct reason once
        // (it names the file and where it was looked for).
        QStringList controls;
        QStringList reasons;
        for (const QString &line : created.error.split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype colon = line.indexOf(QLatin1String(": "));
            controls << line.left(colon);
            const QString reason = colon < 0 ? line : line.mid(colon + 2);
            if (!reasons.contains(reason))
                reasons << reason;
        }
        qWarning("Vantrel: cannot create %s: %s", qPrintable(controls.join(QLatin1String(", "))),
                 qPrintable(reasons.join(QLatin1String("; "))));
    }
}

void Form1::startUp()
{
    // The button column under the drop strip; the first button overlaps the
    // middle bar by 10 twips.
    int nextTop = shape1Place[1].top + shape1Place[1].height - 10;
    for (int i = 0; i < int(cmdPlace.size()); ++i) {
        Place &place = cmdPlace[i];
        place.left = 0;
        place.top = nextTop;
        place.width = windowWidth;
        if (tk::HostedControl *button = cmd(i)) {
            button->site.Move(place.left, place.top, place.width, button->site.Height());
            place.height = button->site.Height();
        }
        nextTop = place.top + place.height;
    }
    shape1Place[2].top = cmdPlace[3].top + cmdPlace[3].height;
    label2Place.top = shape1Place[2].top + shape1Place[2].height + 20;
    label2Place.left = 20;
    text2Place.top = label2Place.top + label2Place.height;
    text2Place.left = 20;
    text2Place.width = windowWidth - 40;

    // Whole twips; a text that does not begin with a number counts as 0.
    leftTwips = roundHalfEven(LeadingNumber(ReadIniValue(
        QStringLiteral("POSITION"), QStringLiteral("Left"), settingsFile.readFrom)));
    topTwips = roundHalfEven(LeadingNumber(ReadIniValue(
        QStringLiteral("POSITION"), QStringLiteral("Top"), settingsFile.readFrom)));
    keepReachable();
    applyPosition();
    // "<no value>" when there is none: carried like any folder.
    destinationPath =
        ReadIniValue(QStringLiteral("PATHS"), QStringLiteral("Destination"), settingsFile.readFrom);
    if (tk::HostedControl *button = cmd(1))
        button->site.SetToolTipText(destinationPath);
    // What an earlier run killed halfway through an item left there.
    tk::RemoveStaleTemporaries(destinationPath);
    // The window's and the log pane's colours were set with the drop strip.
    applyHeight(compactHeight());
    MakeTopmost(*this);

    // The header replaces the whole log; its last line break is the one
    // before the first entry's own leading CR LF.
    logText = LogLineText(
                  QLocale::system().toString(QDate::currentDate(), QStringLiteral("dd-MMM-yyyy"))) +
              crlf + QStringLiteral("Dest.path=") + LogLineText(destinationPath) + crlf;
    paneLines = LogPaneLines();
    Text2->setPlainText(paneLines.shown(logText));
    expanded = false;

    for (Place &bar : shape1Place) {
        bar.left = 0;
        bar.width = windowWidth;
    }
    for (std::size_t i = 0; i < Shape1.size(); ++i)
        placeControl(Shape1[i], shape1Place[i]);
    placeControl(Image5, image5Place);
    placeControl(Label2, label2Place);
    placeControl(Text2, text2Place);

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
        {{QStringLiteral("POSITION"), QStringLiteral("Left"), QString::number(leftTwips)},
         {QStringLiteral("POSITION"), QStringLiteral("Top"), QString::number(topTwips)},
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
    dragPress(toTwips(event->position()));
}

void Form1::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging)
        return;
    const QPointF at = toTwips(event->position());
    moveWindowBy(roundHalfEven(at.x() - pressX), roundHalfEven(at.y() - pressY));
}

void Form1::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event);
    dragging = false;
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
            const bool clicked = !arrowDoubleClicked &&
                                 Image5->rect().contains(mouseEvent->position().toPoint());
            arrowDoubleClicked = false;
            if (clicked)
                Image5_Click();
        }
        return true;
    }

    const bool handle =
        watched == Image1 || watched == Image2 || watched == Image3 || watched == Image4 ||
        std::find(Label1.cbegin(), Label1.cend(), watched) != Label1.cend();
    if (!handle)
        return QWidget::eventFilter(watched, event);
    const QPointF at = toTwips(mouseEvent->position());
    auto *icon = qobject_cast<DropIcon *>(watched);
    switch (type) {
    case QEvent::MouseButtonPress:
        dragPress(at);
        // A middle click that does not move the window pastes the selection.
        middleClick = icon && mouseEvent->button() == Qt::MiddleButton;
        return true;
    case QEvent::MouseButtonDblClick:
        // The second press of a double-click; the drop icons take the
        // double-click itself.
        dragPress(at);
        middleClick = false;
        return false;
    case QEvent::MouseMove:
        if (roundHalfEven(at.x()) != pressX || roundHalfEven(at.y()) != pressY)
            middleClick = false;
        DragWindow(roundHalfEven(at.x()), roundHalfEven(at.y()));
        return true;
    default:
        dragging = false;
        if (std::exchange(middleClick, false) && icon && mouseEvent->button() == Qt::MiddleButton)
            icon->paste(QClipboard::Selection);
        return true;
    }
}

bool Form1::stepIconFocus(QObject *from, int step)
{
    for (int n = 1; n <= 4; ++n) {
        if (Image(n) != from)
            continue;
        if (DropIcon *next = Image(n + step))
            next->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

void Form1::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // Someone else moved the window (the window manager, the keyboard): its
    // place is now where it stands. While dragging, the window system may
    // still report places of earlier moves.
    if (!isWindow() || dragging)
        return;
    if (pos() != QPoint(pixels(leftTwips), pixels(topTwips))) {
        const double tpp = tk::TwipsPerPixelX(this);
        leftTwips = clampTwips(qRound64(pos().x() * tpp));
        topTwips = clampTwips(qRound64(pos().y() * tpp));
    }
}

// Any mouse button starts a drag; the pressed point is kept in twips
// relative to the control that was pressed.
void Form1::dragPress(QPointF twips)
{
    dragging = true;
    pressX = roundHalfEven(twips.x());
    pressY = roundHalfEven(twips.y());
}

// The pressed control moves with the window, so each move brings the pressed
// point back under the mouse.
void Form1::DragWindow(int x, int y)
{
    if (!dragging)
        return;
    moveWindowBy(x - pressX, y - pressY);
}

void Form1::moveWindowBy(int dx, int dy)
{
    leftTwips = clampTwips(qint64(leftTwips) + dx);
    topTwips = clampTwips(qint64(topTwips) + dy);
    applyPosition();
}

// A borderless strip off every screen could never be dragged back: it goes to
// the nearest screen, wholly inside. A place that meets a screen, even partly,
// is the user's and stays. The settings file learns of the change only when
// the window unloads.
void Form1::keepReachable()
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    const QRect saved(pixels(leftTwips), pixels(topTwips), pixels(windowWidth),
                      pixels(compactHeight()));
    const QRect placed = ReachablePlace(saved, screens);
    if (placed == saved)
        return;
    // Rounded up, so that the twips cut back to the same pixel.
    const double tpp = tk::TwipsPerPixelX(this);
    leftTwips = clampTwips(qint64(std::ceil(placed.left() * tpp)));
    topTwips = clampTwips(qint64(std::ceil(placed.top() * tpp)));
}

void Form1::applyPosition()
{
    move(pixels(leftTwips), pixels(topTwips));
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
    return pixelPoint * tk::TwipsPerPixelX(this);
}

// Twips to pixels by truncation, as the hosted controls are placed, so the
// window and its buttons end on the same pixel.
int Form1::pixels(int twips) const
{
    return int(std::floor(twips / tk::TwipsPerPixelX(this)));
}

Place Form1::PlaceOf(const QString &control, int index) const
{
    const auto is = [&](const char *name) {
        return control.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    if (is("Shape1") && index >= 0 && index < int(shape1Place.size()))
        return shape1Place[index];
    if (is("cmd") && index >= 0 && index < int(cmdPlace.size())) {
        if (const tk::HostedControl *button = cmd(index))
            return {button->site.Left(), button->site.Top(), button->site.Width(),
                    button->site.Height()};
        return cmdPlace[index];
    }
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
    return hosted ? hosted->control(QStringLiteral("cmd"), index) : nullptr;
}

tk::WindowDescription Form1::Describe() const
{
    return hosted ? hosted->Describe() : tk::WindowDescription();
}

// The caption names what the next click does.
void Form1::toggleLog()
{
    logShown = !logShown;
    if (tk::HostedControl *button = cmd(2))
        tk::DispLet(button->handle, fadewell::dispid::Caption,
                    logShown ? QStringLiteral("Hide log") : QStringLiteral("Show log"));
    applyHeight(logShown ? logShownHeight : expandedHeight);
}
