#pragma once

#include <QIcon>
#include <QString>

#include <array>

class DropIcon;
class QLabel;
class QObject;
class QWidget;

// The drop strip: the four drop icons Image1 (FileName), Image2 (Text),
// Image3 (Image) and Image4 (Zip) with their captions Label1, and the hidden
// picture holders they take their pictures from. It shows the states of a
// collection; what a drop does is up to the window.
class DropStrip
{
public:
    // Creates the icons and captions as children of window, in their places,
    // and shows no collection: FileName waiting and letting drags in, the
    // items closed and refusing them.
    explicit DropStrip(QWidget *window);

    // Drop icon n, 1 (FileName) to 4 (Zip); nullptr for any other n.
    DropIcon *icon(int n) const;
    // n of the drop icon object is, or 0 when it is none of them.
    int iconNumber(const QObject *object) const;
    // Whether object is a drop icon or a caption.
    bool holds(const QObject *object) const;
    // The captions: 0 Text, 1 Image, 2 Zip, 3 FileName.
    const std::array<QLabel *, 4> &captions() const { return m_captions; }

    // The name of the picture holder whose picture icon n shows, such as
    // "imgSucces"; empty when it shows none of them.
    QString pictureName(int n) const;

    // No collection: FileName waiting, the items closed, refusing drags and
    // without tooltips.
    void showNoCollection();
    // A collection named: FileName closed with its name, the items open for
    // their drops, without tooltips.
    void showCollectionOpen();
    // Item icon n is handling its item; painted at once, as the caller may
    // block the event loop next.
    void showHandling(int n);
    // Item icon n's item ended: stored, or failed and why, in its tooltip.
    void showEnded(int n, bool ok, const QString &reason);

private:
    std::array<DropIcon *, 4> m_icons{}; // Image1 to Image4, owned by the window
    std::array<QLabel *, 4> m_captions{};

    QIcon imgOpenPutIn;
    QIcon imgClosedOK;
    QIcon imgClosed;
    QIcon imgSucces;
    QIcon imgError;
};
