// The drop strip on its own: which of its icons' drags, pastes and
// double-clicks it lets through, and onto which icon it says they landed.

#include "DropStrip.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include <array>
#include <memory>
#include <utility>

// Runs one table-driven check of the strip. Each row puts a fresh strip into a state, names an
// icon and a gesture, and gives the single line the strip's signals should produce. The helpers
// turn the gesture into synthetic events sent straight to the icon widget, while lambdas connected
// to the strip's two signals collect what it reports. The events are delivered synchronously, so
// the collected list is compared right after the gesture, without waiting.
class tst_DropStrip : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the two by name: this fills the table, then input() runs once for each row.
    void input_data();
    void input();
};

namespace {

// The icons by the names of their captions.
const std::array<std::pair<DropTarget, const char *>, 4> targets{{
    {DropTarget::FileName, "FileName"},
    {DropTarget::Text, "Text"},
    {DropTarget::Image, "Image"},
    {DropTarget::Zip, "Zip"},
}};

QString nameOf(DropTarget target)
{
    for (const auto &[each, name] : targets) {
        if (each == target)
            return QString::fromLatin1(name);
    }
    return {};
}

// An unlisted name falls back to Zip, so a row's icon must be spelled as in targets.
DropTarget targetNamed(const QString &name)
{
    for (const auto &[target, each] : targets) {
        if (name == QLatin1String(each))
            return target;
    }
    return DropTarget::Zip;
}

// The caller owns the result: drag() keeps it for both events, while a paste hands it to the
// clipboard.
std::unique_ptr<QMimeData> textData(const QString &text)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setText(text);
    return mime;
}

// A drag as the window system delivers it: the drop follows only when the
// drag was let in.
void drag(QWidget *icon, Qt::DropActions actions)
{
    // The events only point at this data, so it must outlive both of them.
    const std::unique_ptr<QMimeData> mime = textData(QStringLiteral("dragged"));
    const QPoint centre = icon->rect().center();
    QDragEnterEvent enter(centre, actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(icon, &enter);
    // A drop event starts out ignored, so an icon that does nothing counts as a refusal.
    if (!enter.isAccepted())
        return;
    QDropEvent drop(QPointF(centre), actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(icon, &drop);
}

// Sends the double-click event alone, without the presses and releases that surround it on a
// desktop.
void doubleClick(QWidget *icon)
{
    const QPointF at = icon->rect().center();
    QMouseEvent event(QEvent::MouseButtonDblClick, at, icon->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(icon, &event);
}

} // namespace

void tst_DropStrip::input_data()
{
    // Each row streams its values in this column order, and input() fetches them by these names
    // and types.
    QTest::addColumn<bool>("named");   // a collection is open
    QTest::addColumn<bool>("running"); // an item is under way
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>(
        "how"); // drag, move (a drag offering only a move), paste, double-click
    QTest::addColumn<QString>("heard"); // what the strip said, "" for nothing

    QTest::newRow("name dragged") << false << false << "FileName"
                                  << "drag"
                                  << "FileName: dragged";
    QTest::newRow("name pasted") << false << false << "FileName"
                                 << "paste"
                                 << "FileName: pasted";
    // The same gesture as in the row "text"; only the missing collection makes the strip refuse
    // it.
    QTest::newRow("text before a name") << false << false << "Text"
                                        << "drag"
                                        << "";
    QTest::newRow("text pasted before a name") << false << false << "Text"
                                               << "paste"
                                               << "";
    QTest::newRow("text") << true << false << "Text"
                          << "drag"
                          << "Text: dragged";
    QTest::newRow("picture") << true << false << "Image"
                             << "drag"
                             << "Image: dragged";
    QTest::newRow("archive pasted") << true << false << "Zip"
                                    << "paste"
                                    << "Zip: pasted";
    // Accepting a move could make the source delete its original, so a drag offering nothing else
    // is refused.
    QTest::newRow("only a move offered") << true << false << "Zip"
                                         << "move"
                                         << "";
    QTest::newRow("drag while an item runs") << true << true << "FileName"
                                             << "drag"
                                             << "";
    // A collection is open here, so the silence comes from the running item and not from a missing
    // name.
    QTest::newRow("paste while an item runs") << true << true << "Text"
                                              << "paste"
                                              << "";
    QTest::newRow("double-click") << true << false << "FileName"
                                  << "double-click"
                                  << "double-click FileName";
    QTest::newRow("double-click on an item") << true << false << "Image"
                                             << "double-click"
                                             << "double-click Image";
    QTest::newRow("double-click while an item runs") << true << true << "FileName"
                                                     << "double-click"
                                                     << "";
}

void tst_DropStrip::input()
{
    QFETCH(bool, named);
    QFETCH(bool, running);
    QFETCH(QString, icon);
    QFETCH(QString, how);
    QFETCH(QString, heard);

    // Declared before the strip so that it is destroyed after it; otherwise the window would
    // delete its child, an object on the stack.
    QWidget window;
    DropStrip strip(&window);
    QStringList said;
    // With every kind of data wanted, the kind cannot be what makes an icon refuse.
    for (const auto &[target, name] : targets)
        strip.setWants(target, DropWants::everything());
    connect(&strip, &DropStrip::dropped, this, [&](DropTarget target, const DropData &data) {
        said << nameOf(target) + QStringLiteral(": ") + data.text;
    });
    connect(&strip, &DropStrip::doubleClicked, this,
            [&](DropTarget target) { said << QStringLiteral("double-click ") + nameOf(target); });
    if (named)
        strip.showCollectionOpen();
    strip.setItemRunning(running);

    QWidget *shown = strip.icon(targetNamed(icon));
    if (how == QLatin1String("drag"))
        drag(shown, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    else if (how == QLatin1String("move"))
        drag(shown, Qt::MoveAction);
    else if (how == QLatin1String("paste")) {
        // The clipboard takes ownership of the data, hence the release().
        QGuiApplication::clipboard()->setMimeData(textData(QStringLiteral("pasted")).release());
        QTest::keyClick(shown, Qt::Key_V, Qt::ControlModifier);
    } else
        doubleClick(shown);

    // Comparing the whole list also catches a signal sent twice. An empty "heard" must become an
    // empty list, since a list holding one empty string has size 1 and would not match.
    QCOMPARE(said, heard.isEmpty() ? QStringList() : QStringList{heard});
}

QTEST_MAIN(tst_DropStrip)
#include "tst_DropStrip.moc"
