#pragma once

// What a user does and sees in Qt's own folder dialog, for tests that drive
// it from inside its event loop (see modalwindow.h). Each step waits for
// what the user would see before the next: the dialog lists a folder's
// contents and fills its name field asynchronously, and a name field that
// has the keyboard focus is not changed by QFileDialog::selectFile.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

// The user clicks the accept button once the dialog enables it (it waits
// for the folder's contents to arrive); a dialog that never enables it is
// left open.
inline void clickAccept(QFileDialog &dialog)
{
    auto *box = dialog.findChild<QDialogButtonBox *>();
    for (QAbstractButton *button : box->buttons()) {
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) {
            if (!QTest::qWaitFor([button] { return button->isEnabled(); }, 2000))
                return;
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
}

// The folder the accept button would take as the dialog stands; "" when
// nothing is selected.
inline QString preselectedFolder(QFileDialog &dialog)
{
    const auto *edit = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!edit || edit->text().isEmpty())
        return {};
    return QDir::cleanPath(dialog.selectedFiles().value(0));
}

namespace folderdialog {

inline QString shownFolder(const QFileDialog &dialog)
{
    return QDir::cleanPath(dialog.directory().absolutePath());
}

inline QLineEdit *nameField(const QFileDialog &dialog)
{
    return dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

// The view the dialog shows its folder in: the list or the detail view.
inline QAbstractItemView *folderView(const QFileDialog &dialog)
{
    for (const char *name : {"listView", "treeView"}) {
        auto *view = dialog.findChild<QAbstractItemView *>(QLatin1String(name));
        if (view && view->isVisible())
            return view;
    }
    return nullptr;
}

// A click as the window system delivers it, which also moves the keyboard
// focus the way a real click does.
inline void clickIn(QWidget *widget, const QPoint &point)
{
    QWidget *window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(window, point));
}

// The entry of folder among what the view lists; invalid while it lists no
// such entry.
inline QModelIndex entryOf(const QAbstractItemView &view, const QString &folder)
{
    const QAbstractItemModel *model = view.model();
    const QModelIndex shown = view.rootIndex();
    for (int row = 0; row < model->rowCount(shown); ++row) {
        const QModelIndex entry = model->index(row, 0, shown);
        if (QDir::cleanPath(entry.data(QFileSystemModel::FilePathRole).toString()) == folder)
            return entry;
    }
    return {};
}

// The paths of the entries the view shows selected.
inline QStringList selectedEntries(const QAbstractItemView &view)
{
    QStringList paths;
    for (const QModelIndex &entry : view.selectionModel()->selectedRows())
        paths << QDir::cleanPath(entry.data(QFileSystemModel::FilePathRole).toString());
    return paths;
}

// The user empties the name field: a click into it, select all, delete.
inline void emptyNameField(QFileDialog &dialog)
{
    QLineEdit *edit = nameField(dialog);
    QVERIFY(edit);
    clickIn(edit, edit->rect().center());
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTRY_COMPARE(edit->text(), QString());
}

} // namespace folderdialog

// The user chooses folder as one does with a mouse: once the dialog is the
// active window, the parent button up to the folder that holds it, then a
// click on it once the view lists it; done when the view shows it as the one
// selection and the name field holds its name. The file system root, which
// nothing holds, is chosen by going up to it and emptying the name field.
// The folder must lie in the shown folder or above it; a failed step fails
// the test.
inline void chooseFolder(QFileDialog &dialog, const QString &folder)
{
    using namespace folderdialog;
    QTRY_VERIFY(dialog.isActiveWindow());
    const QString target = QDir::cleanPath(folder);
    const bool root = QDir(target).isRoot();
    const QString holder = root ? target : QDir::cleanPath(QFileInfo(target).absolutePath());
    auto *up = dialog.findChild<QToolButton *>(QStringLiteral("toParentButton"));
    QVERIFY(up);
    while (shownFolder(dialog) != holder) {
        const QString before = shownFolder(dialog);
        QVERIFY2(!QDir(before).isRoot() &&
                     (QDir(holder).isRoot() || before.startsWith(holder + QLatin1Char('/'))),
                 qPrintable(QStringLiteral("%1 does not lie above %2").arg(holder, before)));
        QTRY_VERIFY(up->isEnabled());
        clickIn(up, up->rect().center());
        QTRY_VERIFY(shownFolder(dialog) != before);
    }
    if (root) {
        emptyNameField(dialog);
        return;
    }
    QAbstractItemView *view = folderView(dialog);
    QVERIFY(view);
    QTRY_VERIFY(entryOf(*view, target).isValid());
    const QModelIndex entry = entryOf(*view, target);
    view->scrollTo(entry);
    clickIn(view->viewport(), view->visualRect(entry).center());
    QTRY_COMPARE(selectedEntries(*view), QStringList{target});
    QTRY_COMPARE(nameField(dialog)->text(), QFileInfo(target).fileName());
}

// The user pastes path into the name field in place of what it held; done
// when the name field holds it.
inline void pasteFolderPath(QFileDialog &dialog, const QString &path)
{
    using namespace folderdialog;
    QTRY_VERIFY(dialog.isActiveWindow());
    QLineEdit *edit = nameField(dialog);
    QVERIFY(edit);
    QGuiApplication::clipboard()->setText(path);
    clickIn(edit, edit->rect().center());
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QTRY_COMPARE(edit->text(), path);
}

// The user types path into the name field key by key, in place of what it
// held; done when the name field holds it.
inline void typeFolderPath(QFileDialog &dialog, const QString &path)
{
    using namespace folderdialog;
    emptyNameField(dialog);
    if (QTest::currentTestFailed())
        return;
    QLineEdit *edit = nameField(dialog);
    QTest::keyClicks(edit, path);
    QTRY_COMPARE(edit->text(), path);
}
