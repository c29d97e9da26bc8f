#pragma once

// The folder chooser's rules that need no window: how a start or root
// argument names a folder (a path, or a special-folder number), which
// special folders the numbers stand for, and the form of the chosen path.

#include <QStandardPaths>
#include <QString>
#include <QUrl>

#include <array>
#include <optional>

// A special-folder number and the standard location it stands for.
struct SpecialFolder
{
    int number;
    QStandardPaths::StandardLocation location;
};

// The numbers the chooser knows. 0 is the desktop, the top of the whole tree
// when used as a root; 16 is the desktop's own folder.
inline constexpr std::array<SpecialFolder, 10> kSpecialFolders{{
    {0, QStandardPaths::DesktopLocation},
    {2, QStandardPaths::ApplicationsLocation},
    {5, QStandardPaths::DocumentsLocation},
    {13, QStandardPaths::MusicLocation},
    {14, QStandardPaths::MoviesLocation},
    {16, QStandardPaths::DesktopLocation},
    {20, QStandardPaths::FontsLocation},
    {28, QStandardPaths::GenericDataLocation},
    {39, QStandardPaths::PicturesLocation},
    {40, QStandardPaths::HomeLocation},
}};

// The special-folder number when text reads as a number as a whole (blanks
// around it, an optional sign, digits, an optional decimal part), rounded
// with halves to the even neighbour; numbers beyond int saturate, so they
// name no folder.
// nullopt when text is a path (empty text included).
std::optional<int> SpecialFolderNumber(const QString &text);

// The path of special folder number, whether or not it exists; "" when the
// number is not in the table.
QString SpecialFolderPath(int number);

// The existing folder that a start or root argument names, as an absolute
// clean path; "" when it names none (an unknown number, a missing folder, a
// file, an empty text). A relative path counts from the current folder.
QString ResolveFolder(const QString &argument);

// The top of the tree for a root argument: "" for the whole tree, which an
// absent root, number 0 and a root that cannot be resolved all give.
QString ResolveRoot(const std::optional<QString> &rootFolder);

// True when folder is root or lies inside it (both absolute and clean); an
// empty root holds every folder.
bool IsWithinFolder(const QString &folder, const QString &root);

// What the chooser answers for a chosen item: its file-system path with
// native separators and no trailing separator, except on a root such as "/"
// or "C:\"; blanks unchanged. "" for an item without a file-system path.
QString ChosenFolderPath(const QUrl &choice);
