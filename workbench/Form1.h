#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <array>

class DropIcon;
class ItemDownload;
class QLabel;
class QPlainTextEdit;
struct DropData;

// The workbench's main window: four drop icons that gather one submission
// (a name, a description, a picture and an archive) into the destination
// folder, and the log pane that records every item.
class Form1 : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form1)

public:
    // destination: the folder the items are stored in; empty means none.
    explicit Form1(const QString &destination = QString(), QWidget *parent = nullptr);
    ~Form1() override;

    const QString &DestinationPath() const { return destinationPath; }
    void setDestinationPath(const QString &path);

    // The state of the current collection.
    const QString &BaseName() const { return baseName; }
    bool NameSet() const { return nameSet; }
    bool TextDone() const { return textDone; }
    bool ImageDone() const { return imageDone; }
    bool ZipDone() const { return zipDone; }

    // The log pane's text with its exact characters (CR LF line breaks).
    const QString &LogText() const { return logText; }
    // Appends text at the very end of the log pane.
    void AppendLog(const QString &text);

    // Ends the current collection: no name, item icons closed and refusing
    // drops, all flags false. Leaves the destination, Text1 and the log alone.
    void ResetCollection();

    // Drop icon n, 1 (FileName) to 4 (Zip); nullptr for any other n.
    DropIcon *Image(int n) const;
    // The name of the picture holder whose picture drop icon n shows, such as
    // "imgSucces"; empty when it shows none of them.
    QString PictureName(int n) const;

    // True while a picture or archive is being fetched. Meanwhile the window
    // paints and moves, but takes no drop and no double-click.
    bool ItemRunning() const { return itemDownload != nullptr; }
    // Ends a running fetch at once as a failure, handled and logged before
    // this returns; for leaving the program. Nothing when none runs.
    void CancelItem();

signals:
    // A Text, Image or Zip item has ended: stored or failed, and logged.
    void itemEnded();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void warnIfNoDestination();
    void dropName(const DropData &data);
    void dropText(const DropData &data);
    void dropImage(const DropData &data);
    void dropZip(const DropData &data);
    void fetchItem(DropIcon *icon, const QString &source, const QString &itemName, bool &done);
    void endItem(DropIcon *icon, const QString &itemName, bool ok, bool &done);
    void logItem(const QString &itemName, bool ok);
    void resetWhenComplete();

    DropIcon *Image1 = nullptr;       // FileName
    DropIcon *Image2 = nullptr;       // Text
    DropIcon *Image3 = nullptr;       // Image
    DropIcon *Image4 = nullptr;       // Zip
    std::array<QLabel *, 4> Label1{}; // captions: 0 Text, 1 Image, 2 Zip, 3 FileName
    QPlainTextEdit *Text1 = nullptr;  // hidden; holds the last description
    QPlainTextEdit *Text2 = nullptr;  // the log pane

    // The hidden picture holders the drop icons take their pictures from.
    QIcon imgOpenPutIn;
    QIcon imgClosedOK;
    QIcon imgClosed;
    QIcon imgSucces;
    QIcon imgError;

    QString destinationPath;
    QString baseName;
    bool nameSet = false;
    bool textDone = false;
    bool imageDone = false;
    bool zipDone = false;

    ItemDownload *itemDownload = nullptr; // the fetch under way, owned as a child

    QString text1Content; // Text1's text as dropped; the widget changes line breaks
    QString logText;
};
