#pragma once

#include <QString>

#include <optional>

class QWidget;

// Lets the user pick a folder in a modal folder dialog owned by ownerWindow,
// with prompt shown above the folder view. startFolder and rootFolder are
// each a folder path or a special-folder number as text (see
// FolderChooserRules.h). The start folder is preselected; an absent start
// preselects the root, and one that cannot be resolved, or lies outside the
// root, preselects nothing. The dialog cannot leave the root's tree; an
// absent root, root 0 and a root that cannot be resolved allow the whole tree.
// Returns the chosen folder's path (native separators, no trailing separator
// except on a root such as "/"), or "" when the dialog was cancelled or the
// choice has no file-system path inside the root.
QString BrowseForFolder(QWidget *ownerWindow, const QString &prompt,
                        const std::optional<QString> &startFolder = std::nullopt,
                        const std::optional<QString> &rootFolder = std::nullopt);
