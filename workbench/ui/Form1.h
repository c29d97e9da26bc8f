#pragma once

#include "Collection.h"
#include "Place.h"
#include "ProgramFilePlace.h"
#include "WindowMotion.h"
#include "activation.h"
#include "windowdescription.h"

#include <QIcon>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class CollectionDrops;
class CommandColumn;
class Commands;
class DropIcon;
class DropStrip;
class LogPane;
class ScreenReaderNotice;
class StripLayout;
class QLabel;

// Where a Form1 finds what lies beside the executable. The defaults are the
// running program's; tests point them elsewhere.
struct Form1Setup
{
    // The settings file, read and written; empty means the running
    // program's: the user's own for an installed program, else the one
    // beside the executable, or the user's own when its folder takes no files.
    QString settingsFile;
    // The window's stored description, with the command buttons.
    QString description = QStringLiteral(":/Form1.json");
    // Creates the hosted controls: the registry, else the libraries beside
    // the executable.
    tk::Activator activator;
    // The program's folder: where Exit saves dl.log (unless the program is
    // installed or the folder takes no files: then the user's configuration
    // folder), and the folder the Destination command offers while no
    // destination is set. Empty means the running executable's folder.
    QString programFolder;
    // Ends the program once Exit has saved the log and unloaded the window.
    // Empty means the real end: every other window goes, no further event
    // runs, and the process exits with code 0.
    std::function<void()> endProgram;
    // Makes the parts that the compact strip does not show, the command
    // buttons and the log pane's view, only once the window's first frame is
    // drawn, or when the arrow is first touched or a command runs if that
    // comes sooner, so that the strip is on the screen sooner. Until then
    // cmd() is nullptr, there is no Text2 and PlaceOf("cmd") is all zero.
    bool hiddenPartsLater = false;
};

// The workbench's main window: four drop icons that gather one submission
// (a name, a description, a picture and an archive) into the destination
// folder, and the log pane that records every item.
class Form1 : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form1)

public:
    // Builds the window from its description and runs its start-up: position
    // and destination from the settings file (a place that meets no screen
    // goes onto the nearest one), the compact height, kept on top, the log
    // header. The window is not shown yet; once it is, named temporaries that
    // runs killed halfway left in the destination are removed beside it.
    explicit Form1(QWidget *parent = nullptr);
    explicit Form1(Form1Setup setup, QWidget *parent = nullptr);
    // Unloads the window (see closeEvent) unless that already happened.
    ~Form1() override;

    // Begins drawing the window's pictures on a worker thread, so that a
    // window built soon after finds them drawn. Optional; needs the
    // application object.
    static void PreparePictures();

    // The folder the items are stored in, as the Destination command or the
    // settings file set it. Setting it writes nothing: the settings file gets
    // it when the window unloads.
    const QString &DestinationPath() const { return destinationPath; }
    void setDestinationPath(const QString &path);

    // The state of the current collection.
    const Collection &CurrentCollection() const;
    const QString &BaseName() const { return CurrentCollection().baseName(); }
    bool NameSet() const { return CurrentCollection().nameSet(); }
    bool TextDone() const { return CurrentCollection().textDone(); }
    bool ImageDone() const { return CurrentCollection().imageDone(); }
    bool ZipDone() const { return CurrentCollection().zipDone(); }

    // The log pane's text with its exact characters (CR LF line breaks).
    const QString &LogText() const;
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

    // True while an item is being written or fetched. Meanwhile the window
    // paints and moves, but takes no drop and no double-click.
    bool ItemRunning() const;
    // True while an item is fetched, or what another program drops or
    // pastes is being read (which lasts a few seconds at the most): the
    // window then takes no other drop, paste or double-click, and no command
    // but Exit.
    bool Busy() const;
    // Ends a running fetch at once as a failure, handled and logged before
    // this returns, without waiting for its transfer, which stops on its own;
    // for leaving the program. Nothing when none runs.
    void CancelItem();

    // The window's place on the screen and its height, in twips.
    int Left() const { return motion.left(); }
    int Top() const { return motion.top(); }
    int Height() const;
    // Whether the window shows more than the drop strip, and whether an
    // expanded window shows the log pane too.
    bool Expanded() const;
    bool LogShown() const;
    // "imgUp" or "imgDown": the picture the arrow shows.
    QString ArrowPictureName() const;

    // The place in twips of one of the window's own controls: "Shape1" 0 to 2,
    // "cmd" 0 to 3, "Label2", "Text2" or "Image5" (index -1). A command
    // button that could not be created keeps the place start-up gave it.
    // An all-zero place for any other name.
    Place PlaceOf(const QString &control, int index = -1) const;
    // The command button cmd(index); nullptr when it could not be created.
    // Button i triggers the window's action i (actions()): 0 HowTo + About,
    // 1 Destination path, 2 Show log / Hide log, 3 Exit. Each command runs
    // to its end before the trigger returns (Exit does not return unless a
    // test's endProgram does).
    tk::HostedControl *cmd(int index) const;
    // The window's description as it stands, for writing back: command
    // buttons that could not be created come back as they were stored.
    tk::WindowDescription Describe() const;

signals:
    // A Text, Image or Zip item has ended: stored or failed, and logged.
    void itemEnded();

protected:
    // Unload: writes the window's position and the destination to the
    // settings file, whatever closed the window. It never refuses.
    void closeEvent(QCloseEvent *event) override;
    // The window's background is a drag handle.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    // The drop icons and their captions are drag handles (window dragging
    // only: the strip takes its icons' own input); the arrow takes clicks.
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Paints the window; its first frame asks for the hidden parts.
    void paintEvent(QPaintEvent *event) override;
    // A window shown but never drawn (covered whole from the start) gets its
    // hidden parts soon all the same.
    void showEvent(QShowEvent *event) override;

private:
    // Makes the command buttons and the log pane's view and lays them out.
    // Nothing once they are there.
    void buildHiddenParts();
    // Only the controls that lie inside the window's height are shown: the
    // others are neither seen by a screen reader nor reached with Tab. After
    // every change of the height.
    void showOnlyWhatFits();
    void arrowPressed();
    void buildCommands(Form1Setup &setup);
    void buildWindowControls();
    void startUp();
    void unload();
    QPointF toTwips(QPointF pixels) const;
    int pixels(int twips) const;

    void buildControls();

    std::unique_ptr<DropStrip> strip; // Image1 to Image4 and their captions
    // What the drops do to the collection; before the strip goes, it goes.
    std::unique_ptr<CollectionDrops> drops;
    std::unique_ptr<CommandColumn> commands;   // cmd(0) to cmd(3)
    std::unique_ptr<Commands> commandHandlers; // what they do

    QString destinationPath;
    std::unique_ptr<LogPane> logPane;     // Text2
    ScreenReaderNotice *notice = nullptr; // each item's end, owned by the window

    // The window part.
    ProgramFilePlace settingsFile;
    WindowMotion motion{*this}; // the window's place and its dragging
    // The bars, the arrow, the Log caption and the window's height.
    std::unique_ptr<StripLayout> stripLayout;
    bool unloaded = false;
    // Stale temporaries in the destination are looked for once the window is
    // first shown.
    bool staleTemporariesScanned = false;

    // What the hidden parts are made from, and whether they are there.
    tk::Activator activator;
    QString description;
    bool hiddenPartsBuilt = false;
};
