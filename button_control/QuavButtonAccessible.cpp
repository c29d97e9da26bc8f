#include "QuavButtonAccessible.h"

#include "QuavButtonParts.h"
#include "QuavButton_c.h"
#include "twiplabel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeySequence>
#include <QPointer>

namespace {

QAccessibleInterface *quavButtonFactory(const QString &className, QObject *object)
{
    if (className != QLatin1String("QuavButton_c"))
        return nullptr;
    auto *button = qobject_cast<QuavButton_c *>(object);
    return button ? new QuavButtonAccessible(button) : nullptr;
}

// The factory points into this library: taken out again when the library
// unloads, so Qt never calls into unmapped code.
struct FactoryInstallation
{
    FactoryInstallation() { QAccessible::installFactory(&quavButtonFactory); }
    ~FactoryInstallation() { QAccessible::removeFactory(&quavButtonFactory); }
    Q_DISABLE_COPY_MOVE(FactoryInstallation)
};

// Tells assistive technology what changes on a button without an event of
// Qt's own: the caption (its name), the tooltip (its description), and the
// focus, which Qt reports for the caption panel that takes the keys.
class AccessibilityNotifier : public QObject
{
public:
    explicit AccessibilityNotifier(QuavButton_c *button) : QObject(button), m_button(button)
    {
        button->installEventFilter(this);
        if (QWidget *proxy = button->focusProxy())
            proxy->installEventFilter(this);
        connect(fadewell::Parts(*button).label1(), &tk::TwipLabel::Change, this, [this] {
            if (!QAccessible::isActive())
                return;
            QAccessibleEvent event(m_button, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!QAccessible::isActive())
            return false;
        if (watched == m_button && event->type() == QEvent::ToolTipChange) {
            QAccessibleEvent changed(m_button, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&changed);
        } else if (watched != m_button && event->type() == QEvent::FocusIn) {
            // Qt announces the focus of the panel after this event; the
            // button's own announcement follows it, so the button is what a
            // screen reader names.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!m_button->hasFocus())
                        return;
                    QAccessibleEvent focus(m_button, QAccessible::Focus);
                    QAccessible::updateAccessibility(&focus);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QuavButton_c *m_button;
};

} // namespace

QuavButtonAccessible::QuavButtonAccessible(QuavButton_c *button)
    : QAccessibleWidget(button, QAccessible::Button)
{
}

QuavButton_c *QuavButtonAccessible::button() const
{
    return static_cast<QuavButton_c *>(widget());
}

QAccessible::Role QuavButtonAccessible::role() const
{
    return QAccessible::Button;
}

QString QuavButtonAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name:
        if (!button()->accessibleName().isEmpty())
            return button()->accessibleName();
        return tk::ShownCaption(button()->Caption());
    case QAccessible::Description:
        // The host's site puts its tooltip on the control.
        return button()->toolTip();
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State QuavButtonAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    if (!button()->Enabled())
        state.disabled = true;
    return state;
}

int QuavButtonAccessible::childCount() const
{
    return 0;
}

QAccessibleInterface *QuavButtonAccessible::child(int index) const
{
    Q_UNUSED(index);
    return nullptr;
}

int QuavButtonAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    Q_UNUSED(child);
    return -1;
}

QAccessibleInterface *QuavButtonAccessible::childAt(int x, int y) const
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    return nullptr;
}

QStringList QuavButtonAccessible::actionNames() const
{
    return {pressAction()};
}

void QuavButtonAccessible::doAction(const QString &actionName)
{
    if (actionName != pressAction())
        return;
    // Queued on the button: a button that goes before it runs raises nothing,
    // and one disabled meanwhile takes no press, as it takes no mouse click.
    QuavButton_c *pressed = button();
    QMetaObject::invokeMethod(
        pressed,
        [pressed] {
            if (pressed->Enabled() && pressed->isEnabled())
                pressed->FireEvent(QStringLiteral("Click"));
        },
        Qt::QueuedConnection);
}

QStringList QuavButtonAccessible::keyBindingsForAction(const QString &actionName) const
{
    if (actionName != pressAction() || button()->AccessKeys().isEmpty())
        return {};
    const QChar key = button()->AccessKeys().at(0).toUpper();
    return {QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(key.unicode())))
                .toString(QKeySequence::NativeText)};
}

void fadewell::MakeAccessible(QuavButton_c *button)
{
    static FactoryInstallation installation;
    new AccessibilityNotifier(button);
}
