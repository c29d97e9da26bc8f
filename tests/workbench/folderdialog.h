#pragma once

// What a user does and sees in Qt's own folder dialog, for tests that drive
// it from inside its event loop (see modalwindow.h).

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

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
