#include "FolderChooserRules.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <limits>

std::optional<int> SpecialFolderNumber(const QString &text)
{
    // ASCII digits only: \d would also take other scripts' digits.
    static const QRegularExpression number(QStringLiteral("^ *([+-]?) *([0-9]+(?:\\.[0-9]+)?) *$"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    double value = match.captured(2).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    if (match.captured(1) == QLatin1String("-"))
        value = -value;
    // Halves go to the even neighbour, as every other conversion to a whole
    // number in this program does.
    const double rounded = std::nearbyint(value);
    if (rounded >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (rounded <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(rounded);
}

QString SpecialFolderPath(int number)
{
    for (const SpecialFolder &folder : kSpecialFolders) {
        if (folder.number == number)
            return QStandardPaths::writableLocation(folder.location);
    }
    return {};
}

QString ResolveFolder(const QString &argument)
{
    const std::optional<int> number = SpecialFolderNumber(argument);
    const QString path = number ? SpecialFolderPath(*number) : argument;
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.isDir())
        return {};
    return QDir::cleanPath(info.absoluteFilePath());
}

QString ResolveRoot(const std::optional<QString> &rootFolder)
{
    if (!rootFolder || SpecialFolderNumber(*rootFolder) == 0)
        return {};
    return ResolveFolder(*rootFolder);
}

bool IsWithinFolder(const QString &folder, const QString &root)
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    constexpr Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
#endif
    if (root.isEmpty())
        return true;
    if (folder.compare(root, sensitivity) == 0)
        return true;
    // A root such as "/" or "C:/" already ends in its separator.
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    return folder.startsWith(prefix, sensitivity);
}

QString ChosenFolderPath(const QUrl &choice)
{
    if (!choice.isLocalFile())
        return {};
    const QString path = choice.toLocalFile();
    if (path.isEmpty())
        return {};
    // cleanPath keeps the separator of a root and drops every other trailing one.
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}
