#include "WorkbenchAccessible.h"

#include "ExpandArrow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include <array>

namespace {

// The arrow as a push button whose one action, press, does what a click does.
class ExpandArrowAccessible : public QAccessibleWidget
{
public:
    explicit ExpandArrowAccessible(ExpandArrow *arrow)
        : QAccessibleWidget(arrow, QAccessible::Button)
    {
    }

    QStringList actionNames() const override { return {pressAction()}; }

    // Once the call has returned, so that the screen reader is not kept
    // waiting; an arrow gone by then is pressed no more.
    void doAction(const QString &actionName) override
    {
        if (actionName != pressAction())
            return;
        QPointer<ExpandArrow> arrow = static_cast<ExpandArrow *>(widget());
        QMetaObject::invokeMethod(
            arrow,
            [arrow] {
                if (arrow && arrow->isEnabled())
                    arrow->press();
            },
            Qt::QueuedConnection);
    }
};

QAccessibleInterface *workbenchFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String("DropIcon"))
        return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (className == QLatin1String("ExpandArrow"))
        return new ExpandArrowAccessible(static_cast<ExpandArrow *>(widget));
    if (className == QLatin1String("ScreenReaderNotice"))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    if (className == QLatin1String("Form1"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

enum class Then
{
    Nothing,
    BaseName, // ": " and the collection's name
    Why,      // ": " and the reason, when there is one
};

struct StateWords
{
    const char *picture;
    const char *whileRefusing; // with drop acceptance off
    const char *whileAccepting;
    Then then;
};

// The pictures an icon shows and what each means. The closed brown box shows
// both an item icon before a name is given and one whose item is stored.
constexpr std::array<StateWords, 5> stateWords{{
    {"imgOpenPutIn", "waiting for a drop", "waiting for a drop", Then::Nothing},
    {"imgClosedOK", "done", "done", Then::BaseName},
    {"imgClosed", "refuses drops until a name is given", "busy: the item is being stored",
     Then::Nothing},
    {"imgSucces", "done", "done", Then::Nothing},
    {"imgError", "failed", "failed", Then::Why},
}};

} // namespace

void InstallWorkbenchAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(&workbenchFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QString DropIconStateWords(const QString &picture, bool accepting, const QString &baseName,
                           const QString &why)
{
    for (const StateWords &state : stateWords) {
        if (picture != QLatin1String(state.picture))
            continue;
        QString words = QString::fromLatin1(accepting ? state.whileAccepting : state.whileRefusing);
        if (state.then == Then::BaseName)
            words += QStringLiteral(": ") + baseName;
        else if (state.then == Then::Why && !why.isEmpty())
            words += QStringLiteral(": ") + why;
        return words;
    }
    return {};
}
