#pragma once

#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QString>

// A 32 x 32 pixel drop icon: shows the picture of its state and the keyboard
// focus (a click or Tab) with a dashed frame. It is a drop site for Qt
// whatever its state; which drags, pastes and keys it takes is up to the drop
// strip that holds it.
class DropIcon : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DropIcon)

public:
    // What an icon stands for at the moment.
    enum class State
    {
        Waiting,            // takes its drop
        RefusingUntilNamed, // an item icon while no collection is open
        Named,              // the FileName icon of an open collection
        Busy,               // its item is being stored
        Stored,             // its item was stored
        Failed,             // its item failed; reason() says why
    };
    Q_ENUM(State)

    explicit DropIcon(QWidget *parent = nullptr);

    State state() const { return m_state; }
    // Why the item failed: the icon's tooltip while Failed, else empty.
    QString reason() const { return m_state == State::Failed ? toolTip() : QString(); }
    // The drop-acceptance switch: whether a drag may enter at all. Off only
    // while the icon refuses until a name is given.
    bool letsDragsIn() const { return m_state != State::RefusingUntilNamed; }

    // The picture shown; drawn at the screen's device pixel ratio.
    const QIcon &picture() const { return m_picture; }
    // Enters state, showing picture, with reason as the tooltip while Failed
    // and no tooltip otherwise.
    void setState(State state, const QIcon &picture, const QString &reason = {});

signals:
    // The state or the tooltip changed.
    void changed();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    State m_state = State::Waiting;
    QIcon m_picture;
    QPixmap m_cache;
    qreal m_cacheRatio = 0;
};
