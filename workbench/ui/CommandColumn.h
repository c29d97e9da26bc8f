#pragma once

#include "ButtonPresses.h"
#include "Commands.h"
#include "Place.h"
#include "activation.h"
#include "windowdescription.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>

class QAction;
class QWidget;

// The command buttons cmd(0) to cmd(3), hosted controls created from the
// window's stored description, each bound to one of the window's actions:
// 0 HowTo + About, 1 Destination path, 2 Show log / Hide log, 3 Exit. A
// button's click, and Space or Return while it has the focus, trigger its
// action; its caption, tooltip and whether it takes input follow the action.
// The button with the focus shows it with a dashed frame. The column works
// without its buttons: a button that cannot be created is missing, said once
// on the error output, and keeps the place the description gave it.
class CommandColumn
{
public:
    static constexpr int Count = Commands::Count;

    // Creates the buttons in window and binds button i to actions[i].
    CommandColumn(QWidget *window, const tk::Activator &activator, const QString &description,
                  const QList<QAction *> &actions);
    ~CommandColumn();
    Q_DISABLE_COPY_MOVE(CommandColumn)

    // The button cmd(index); nullptr when it could not be created.
    tk::HostedControl *button(int index) const;
    // Where cmd(index) stands, in twips; an all-zero place for another index.
    Place placeOf(int index) const;
    // Lays the buttons out one under another from top, each width wide and
    // as high as it is; returns the bottom of the last.
    int layOut(int top, int width);
    // The description as it stands, for writing back: buttons that could not
    // be created come back as they were stored.
    tk::WindowDescription describe() const;

private:
    void bind(int index);
    void follow(int index);
    void showFocus(QWidget *focused);

    std::unique_ptr<tk::HostedWindow> m_hosted;
    std::array<Place, Count> m_places{};
    std::array<QPointer<QAction>, Count> m_actions{};
    // Each button's focus frame, a child of the button's control.
    std::array<QPointer<QWidget>, Count> m_frames{};
    ButtonPresses m_presses;
    QMetaObject::Connection m_focusMoved;
};
