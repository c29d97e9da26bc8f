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
    DropIcon::State state;
    const char *words;
    Then then;
};

constexpr std::array<StateWords, 6> stateWords{{
    {DropIcon::State::Waiting, "waiting for a drop", Then::Nothing},
    {DropIcon::State::Named, "done", Then::BaseName},
    {DropIcon::State::RefusingUntilNamed, "refuses drops until a name is given", Then::Nothing},
    {DropIcon::State::Busy, "busy: the item is being stored", Then::Nothing},
    {DropIcon::State::Stored, "done", Then::Nothing},
    {DropIcon::State::Failed, "failed", Then::Why},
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

QString DropIconStateWords(DropIcon::State state, const QString &baseName, const QString &why)
{
    for (const StateWords &row : stateWords) {
        if (row.state != state)
            continue;
        QString words = QString::fromLatin1(row.words);
        if (row.then == Then::BaseName)
            words += QStringLiteral(": ") + baseName;
        else if (row.then == Then::Why && !why.isEmpty())
            words += QStringLiteral(": ") + why;
        return words;
    }
    return {};
}
