#include "Form2.h"

#include "QuavButtonIds.h"
#include "ScreenPlace.h"
#include "dispatch.h"
#include "usercontrol.h"
#include "windowdescription.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>

#include <algorithm>
#include <array>

namespace {

// The window's outer size and the label's place, in twips.
constexpr int kOuterWidth = 3735;
constexpr int kOuterHeight = 2745;
constexpr int kLabelLeft = 105;
constexpr int kLabelTop = 135;
constexpr int kLabelWidth = 3525;
constexpr int kLabelHeight = 2175;
// The gap between the workbench window's right edge and this window.
constexpr int kGapToOwner = 200;

const QString kCaption = QStringLiteral("About - Vorla-downloader");
const QString kCrLf = QStringLiteral("\r\n");

// The typos are the program's own text.
constexpr std::array<const char *, 8> kHowToLines{
    "1. Mark the project name in your browser",
    "2. Drag it to the 'FileName' icon.",
    "3. Drag description to 'Text' icon.",
    "4. Drag pic to 'image' icon.",
    "5. Drag .zip file to 'zip' icon",
    "6. Each drag leads to a DL to the destination folder and renaming to the filename.",
    "- If succesfull the box will turn green else red!",
    "7. Db.click on first icon resets the filename! So do dropping items to all icons or "
    "dragging a new filename to the filename box!",
};

} // namespace

Form2::Form2(QWidget *owner, const QColor &ownerBackground, const tk::Activator &activator)
    : QDialog(owner,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_owner(owner), m_ownerBackground(ownerBackground)
{
    // The window description lives in a static library, whose resources the
    // linker keeps only when something refers to them.
    Q_INIT_RESOURCE(Form2);
    setWindowTitle(kCaption);
    setAutoFillBackground(true);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(tk::PixelRect(kLabelLeft, kLabelTop, kLabelWidth, kLabelHeight, this));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette labelPalette = Label1->palette();
    labelPalette.setColor(QPalette::WindowText, labelPalette.color(QPalette::HighlightedText));
    Label1->setPalette(labelPalette);
    fitLabelFont();

    // A window-wide shortcut comes before the focused control, which would
    // take the key as its own KeyPress.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QDialog::reject);

    // Without the control library the window still opens, without its button.
    m_host = std::make_unique<tk::HostedWindow>(this, activator);
    m_host->EventSink = [this](const tk::HostedEvent &event) {
        if (event.control.compare(QLatin1String("cmd"), Qt::CaseInsensitive) == 0 &&
            m_presses.isPress(event))
            cmd_Click();
    };
    if (const auto description = tk::LoadWindowDescription(QStringLiteral(":/forms/Form2.json")))
        m_host->Create(*description);
    if (tk::HostedControl *button = Button())
        m_presses.watch(button->control());

    fitOuterSize();
}

// The hosted button goes before the widgets do.
Form2::~Form2() = default;

void Form2::ShowModal(QWidget *owner, const QColor &ownerBackground)
{
    // On the heap: closing the owner while this runs deletes the window with it.
    QPointer<Form2> window = new Form2(owner, ownerBackground);
    const auto release = qScopeGuard([&window] { delete window; });
    window->exec();
}

QString Form2::HowToText()
{
    QStringList lines;
    for (const char *line : kHowToLines)
        lines << QString::fromLatin1(line);
    return lines.join(kCrLf);
}

QString Form2::AboutText()
{
    return QStringLiteral("This little program was developed to help my self. It simple helps you "
                          "to dowbnload source code to a specific directory. It's freeware and "
                          "OpenSource.") +
           kCrLf + kCrLf + QStringLiteral("Written by the Vantrel authors, 2001");
}

QString Form2::LabelText() const
{
    return Label1->text();
}

tk::HostedControl *Form2::Button() const
{
    return m_host->control(QStringLiteral("cmd"));
}

void Form2::cmd_Click()
{
    if (aboutShown != 0) {
        Label1->setText(HowToText());
        aboutShown = 0;
        setCaption(QStringLiteral("About"));
    } else {
        Label1->setText(AboutText());
        aboutShown = 1;
        setCaption(QStringLiteral("HowTo"));
    }
}

void Form2::setVisible(bool visible)
{
    // Before the window system first sees the window: a place given then is
    // taken as the frame's. A window coming back from the task switcher is no
    // new opening, and does not pass here.
    if (visible && !isVisible())
        Form_Load();
    QDialog::setVisible(visible);
}

void Form2::moveEvent(QMoveEvent *event)
{
    fitOuterSize();
    // Placed on opening while the frame's size was not known: once it is,
    // the whole of the frame, grown for the controls, goes inside the screen.
    if (m_placedWithoutFrame && frameGeometry().size() != size()) {
        m_placedWithoutFrame = false;
        placeBesideOwner();
    }
    QDialog::moveEvent(event);
}

void Form2::Form_Load()
{
    aboutShown = 0;
    placeBesideOwner();
    m_placedWithoutFrame = frameGeometry().size() == size();

    Label1->setText(HowToText());
    setCaption(QStringLiteral("About"));

    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, m_ownerBackground);
    setPalette(windowPalette);
}

// Beside the owner, at its height: the frame's top-left corner, so that a
// window manager puts the title bar there and not above it. The frame stays
// inside the owner's screen, so that the title bar and the close box can
// always be reached.
void Form2::placeBesideOwner()
{
    const QWidget *ownerWindow = m_owner->window();
    const QRect owner = ownerWindow->frameGeometry();
    const double tx = tk::TwipsPerPixelX(this);
    const double ownerRight = (owner.x() + owner.width()) * tx;
    QRect frame(QPoint(qRound((ownerRight + kGapToOwner) / tx), owner.y()), outerSizeNeeded());
    if (const QScreen *screen = ownerWindow->screen())
        frame = KeptInside(frame, screen->availableGeometry());
    move(frame.topLeft());
}

void Form2::setCaption(const QString &caption)
{
    if (tk::HostedControl *button = Button())
        tk::DispLet(button->handle, fadewell::dispid::Caption, caption);
}

QSize Form2::outerSize() const
{
    return {tk::PixelX(kOuterWidth, this), tk::PixelY(kOuterHeight, this)};
}

// Every control wholly, and below the button as much room as the label has
// on its left; in pixels.
QSize Form2::clientSizeNeeded() const
{
    int right = kLabelLeft + kLabelWidth;
    int bottom = kLabelTop + kLabelHeight;
    if (const tk::HostedControl *button = Button()) {
        right = std::max(right, button->site.Left() + button->site.Width());
        bottom = std::max(bottom, button->site.Top() + button->site.Height() + kLabelLeft);
    }
    return {tk::PixelX(right, this), tk::PixelY(bottom, this)};
}

// The design's outer size, or larger where the frame the window system
// draws, as far as it has told of one, leaves the controls too little room.
QSize Form2::outerSizeNeeded() const
{
    const QSize frame = frameGeometry().size() - size();
    return outerSize().expandedTo(clientSizeNeeded() + frame);
}

// The fixed size is the outer size less the frame.
void Form2::fitOuterSize()
{
    const QSize inner = outerSizeNeeded() - (frameGeometry().size() - size());
    if (inner != minimumSize() || inner != maximumSize())
        setFixedSize(inner);
}

// The system's font where it shows every line of both texts inside the
// label; otherwise the largest smaller size that does, in half points.
void Form2::fitLabelFont()
{
    constexpr double kSmallestPoints = 4;
    const QRect area = Label1->contentsRect();
    const auto fits = [&](const QFont &font) {
        const QFontMetrics metrics(font, Label1);
        for (const QString &text : {HowToText(), AboutText()}) {
            if (!area.contains(metrics.boundingRect(
                    area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text)))
                return false;
        }
        return true;
    };
    QFont font = Label1->font();
    if (font.pointSizeF() <= 0)
        font.setPointSizeF(QFontInfo(font).pointSizeF());
    while (!fits(font) && font.pointSizeF() - 0.5 >= kSmallestPoints)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    if (font != Label1->font())
        Label1->setFont(font);
}
