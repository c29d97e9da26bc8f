#pragma once

// A host for one button in widget tests: a site that records the events and
// change notifications the button reports, and helpers that deliver input to
// the button's parts the way the window system would.

#include "QuavButtonParts.h"
#include "QuavButton_c.h"
#include "QuavFace.h"
#include "dispatch.h"
#include "imageelement.h"
#include "picturepanel.h"
#include "twiplabel.h"
#include "usercontrol.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <memory>

struct RecordedEvent
{
    qint32 id;
    QVariantList args;
};

class QuavHost
{
public:
    enum class Start
    {
        New,
        Bare
    };

    // A button at the design size; New also runs InitProperties.
    explicit QuavHost(Start start = Start::New)
    {
        site.EventSink = [this](tk::ControlSite &, qint32 id, const QVariantList &args) {
            events.append({id, args});
            if (onEvent)
                onEvent(id, args);
        };
        site.PropertyChangedSink = [this](tk::ControlSite &, const QString &name) {
            changes.append(name);
        };
        button = std::make_unique<QuavButton_c>(QuavButton_c::Hosted{});
        site.attach(button.get());
        button->Initialize();
        if (start == Start::New)
            button->InitProperties();
        changes.clear();
    }
    ~QuavHost() { button.reset(); }
    Q_DISABLE_COPY_MOVE(QuavHost)

    // Shows the button as a window of its own and makes it the active one,
    // so that keys typed into it reach its access keys. False on a timeout.
    bool showActive()
    {
        button->show();
        QApplication::setActiveWindow(button.get());
        return QTest::qWaitForWindowActive(button.get());
    }

    QList<qint32> eventIds() const
    {
        QList<qint32> ids;
        for (const auto &e : events)
            ids.append(e.id);
        return ids;
    }

    // The button's state record and constituent parts.
    fadewell::QuavButtonParts parts() const { return fadewell::Parts(*button); }

    QWidget *pic1() const { return const_cast<tk::PicturePanel *>(parts().pic1()); }
    QWidget *pic2() const { return const_cast<tk::PicturePanel *>(parts().pic2()); }
    QWidget *label1() const { return const_cast<tk::TwipLabel *>(parts().label1()); }
    QWidget *image1() const { return const_cast<tk::ImageElement *>(parts().image1()); }

    tk::ControlSite site;
    std::unique_ptr<QuavButton_c> button;
    QList<RecordedEvent> events;
    QStringList changes;
    std::function<void(qint32, const QVariantList &)> onEvent;
};

// A property of the button by its member name, in the type late binding by
// dispatch identifier reads and writes.
inline QVariant memberValue(const QuavButton_c &button, const QString &member)
{
    return tk::DispatchProperty(*button.metaObject(), member).read(&button);
}

inline bool setMemberValue(QuavButton_c &button, const QString &member, const QVariant &value)
{
    return tk::DispatchProperty(*button.metaObject(), member).write(&button, value);
}

// A mouse event at a pixel position of widget, sent through the application
// (event filters included). buttons: held after the event.
inline void sendMouse(QWidget *widget, QEvent::Type type, QPoint pixel,
                      Qt::MouseButton button = Qt::NoButton,
                      Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent event(type, QPointF(pixel), widget->mapToGlobal(QPointF(pixel)), button, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

inline void press(QWidget *widget, QPoint pixel, Qt::MouseButton button = Qt::LeftButton)
{
    sendMouse(widget, QEvent::MouseButtonPress, pixel, button, button);
}

inline void release(QWidget *widget, QPoint pixel, Qt::MouseButton button = Qt::LeftButton)
{
    sendMouse(widget, QEvent::MouseButtonRelease, pixel, button, Qt::NoButton);
}

inline void moveTo(QWidget *widget, QPoint pixel, Qt::MouseButtons held = Qt::NoButton)
{
    sendMouse(widget, QEvent::MouseMove, pixel, Qt::NoButton, held);
}

inline void typeKey(QWidget *widget, int key, const QString &text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &up);
}
