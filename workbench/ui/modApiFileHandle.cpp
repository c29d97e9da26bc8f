#include "modApiFileHandle.h"

#include "FolderChooserRules.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QUrl>

#include <vector>

namespace {

// Puts the prompt in a row of its own above everything else of Qt's dialog:
// its grid moves down by one row, stretch factors included.
void addPrompt(QFileDialog &dialog, const QString &prompt)
{
    auto *label = new QLabel(prompt, &dialog);
    label->setObjectName(QStringLiteral("prompt"));
    // The prompt names a folder, which may hold "<" and "&": never markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);

    auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
    if (!grid) {
        // A dialog of another shape: the title is the one place left.
        delete label;
        dialog.setWindowTitle(prompt);
        return;
    }
    struct Cell
    {
        QLayoutItem *item;
        int row, column, rowSpan, columnSpan;
    };
    std::vector<Cell> cells;
    while (grid->count() > 0) {
        Cell cell{nullptr, 0, 0, 0, 0};
        grid->getItemPosition(0, &cell.row, &cell.column, &cell.rowSpan, &cell.columnSpan);
        cell.item = grid->takeAt(0);
        cells.push_back(cell);
    }
    for (int row = grid->rowCount() - 1; row >= 0; --row)
        grid->setRowStretch(row + 1, grid->rowStretch(row));
    grid->setRowStretch(0, 0);
    const int columns = grid->columnCount();
    for (const Cell &cell : cells)
        grid->addItem(cell.item, cell.row + 1, cell.column, cell.rowSpan, cell.columnSpan);
    grid->addWidget(label, 0, 0, 1, columns);
}

// Qt's folder dialog, whose accept takes the folder the name field says.
class FolderDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        // As a path is typed key by key, Qt selects the folders it names on
        // the way, and one it deselected can come back with the next; its
        // accept would then take the first of several. A selection that is
        // not what the name field says goes, and Qt resolves the typed text
        // against the shown folder itself.
        const auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        const auto *view = findChild<QListView *>(QStringLiteral("listView"));
        if (name && view && view->selectionModel() && !name->text().isEmpty()) {
            const QString typed = name->text();
            const QModelIndexList rows = view->selectionModel()->selectedRows();
            const bool stands =
                rows.size() == 1 &&
                (rows.first().data().toString() == typed ||
                 QDir::cleanPath(rows.first().data(QFileSystemModel::FilePathRole).toString()) ==
                     QDir::cleanPath(directory().absoluteFilePath(typed)));
            if (!stands)
                view->selectionModel()->clear();
        }
        QFileDialog::accept();
    }
};

// Where the dialog opens when nothing is preselected.
QString openingFolder(const QString &root)
{
    if (!root.isEmpty())
        return root;
    const QString desktop = ResolveFolder(QStringLiteral("0"));
    return desktop.isEmpty() ? QDir::homePath() : desktop;
}

} // namespace

QString BrowseForFolder(QWidget *ownerWindow, const QString &prompt,
                        const std::optional<QString> &startFolder,
                        const std::optional<QString> &rootFolder)
{
    const QString root = ResolveRoot(rootFolder);
    // Without a start folder the root itself is preselected (the desktop
    // folder for the whole tree).
    QString start = ResolveFolder(startFolder.value_or(rootFolder.value_or(QStringLiteral("0"))));
    if (!IsWithinFolder(start, root))
        start.clear();

    // On the heap: the owner may go away while the dialog runs, and takes
    // its children with it.
    QPointer<QFileDialog> dialog = new FolderDialog(ownerWindow);
    const struct Release
    {
        QPointer<QFileDialog> &dialog;
        ~Release() { delete dialog; }
    } release{dialog};

    dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly |
                       QFileDialog::ReadOnly);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    addPrompt(*dialog, prompt);

    if (!root.isEmpty()) {
        dialog->setSidebarUrls({QUrl::fromLocalFile(root)});
        // Qt's dialog has no tree root: every way out of the root (the parent
        // button, the look-in list, a typed path) leads back to it.
        // Back at the root nothing stays selected: a name typed or selected
        // before counted from the folder outside, and the accept button,
        // which Qt does not re-check on its own, must take the root again.
        QFileDialog *raw = dialog;
        QObject::connect(raw, &QFileDialog::directoryEntered, raw, [raw, root](const QString &dir) {
            if (IsWithinFolder(QDir::cleanPath(dir), root))
                return;
            raw->setDirectory(root);
            if (auto *name = raw->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->clear();
        });
    }

    if (start.isEmpty()) {
        dialog->setDirectory(openingFolder(root));
    } else if (QDir(start).isRoot() || start == root) {
        // Nothing above it to select it in: open in it, which an accept returns.
        dialog->setDirectory(start);
    } else {
        dialog->setDirectory(QFileInfo(start).absolutePath());
        dialog->selectFile(start);
    }

    if (dialog->exec() != QDialog::Accepted || !dialog)
        return {};
    const QList<QUrl> chosen = dialog->selectedUrls();
    if (chosen.size() != 1)
        return {};
    const QUrl &choice = chosen.first();
    if (!choice.isLocalFile() || !IsWithinFolder(QDir::cleanPath(choice.toLocalFile()), root))
        return {};
    return ChosenFolderPath(choice);
}
