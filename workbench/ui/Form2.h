#pragma once

#include "ButtonPresses.h"
#include "activation.h"

#include <QColor>
#include <QDialog>
#include <QString>

#include <memory>

class QLabel;

namespace tk {
class HostedWindow;
class HostedControl;
} // namespace tk

// The About window: the HowTo text or the About text, and one button that
// switches between them and always names the other text; a click and Space
// or Return on the focused button press it. It opens beside its owner, the
// workbench window, in the owner's background colour, with its frame inside
// the owner's screen. Its outer size is its design's, and larger where the
// window system's frame leaves the label and the button too little room. Esc
// closes it wherever the focus is.
class Form2 : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form2)

public:
    // owner: the workbench window (not null); the window is owned by it and
    // modal to it.
    // ownerBackground: the owner's background colour, which every opening takes.
    // activator: where the button's control library is found.
    Form2(QWidget *owner, const QColor &ownerBackground,
          const tk::Activator &activator = tk::Activator());
    ~Form2() override;

    // Opens a new About window beside owner, modally, in the owner's current
    // background colour, and returns once the user closed it.
    static void ShowModal(QWidget *owner, const QColor &ownerBackground);

    // The two texts, with CR LF line breaks.
    static QString HowToText();
    static QString AboutText();

    // 0 while the HowTo text is on show, 1 while the About text is.
    int AboutShown() const { return aboutShown; }
    // The label's text.
    QString LabelText() const;
    // The hosted button; nullptr when the control library could not provide it.
    tk::HostedControl *Button() const;

    // The button's click: shows the other text and renames the button.
    void cmd_Click();

    // Every opening runs the load step first: the HowTo text, the place
    // beside the owner and the owner's background.
    void setVisible(bool visible) override;

protected:
    // The frame becomes known only once the window system has drawn it.
    void moveEvent(QMoveEvent *event) override;

private:
    void Form_Load();
    void placeBesideOwner();
    void setCaption(const QString &caption);
    void fitOuterSize();
    void fitLabelFont();
    QSize outerSize() const;
    QSize clientSizeNeeded() const;
    QSize outerSizeNeeded() const;

    QWidget *m_owner;
    QColor m_ownerBackground;
    QLabel *Label1 = nullptr;
    std::unique_ptr<tk::HostedWindow> m_host;
    ButtonPresses m_presses;
    int aboutShown = 0;
    bool m_placedWithoutFrame = false;
};
