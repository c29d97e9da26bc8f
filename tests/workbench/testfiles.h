#pragma once

// Small file helpers shared by the workbench tests.

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testfiles {

// The bytes of a file; "<unreadable>" when it cannot be opened.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every entry of a folder, hidden ones included, by name.
inline QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

// Every entry under folder and the folder itself, one line each, sorted: its
// path relative to folder, its size and the time it last changed, in
// milliseconds. Two listings differ when anything in the tree was added,
// removed or written, and when a file was created and removed again in one
// of its folders.
inline QStringList treeListing(const QString &folder)
{
    const QDir root(folder);
    const auto line = [&](const QFileInfo &info) {
        return QStringLiteral("%1 %2 %3")
            .arg(root.relativeFilePath(info.filePath()))
            .arg(info.size())
            .arg(info.lastModified().toMSecsSinceEpoch());
    };
    QStringList lines{line(QFileInfo(folder))};
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        lines << line(it.fileInfo());
    }
    lines.sort();
    return lines;
}

// A fresh temporary folder for a drop test: the folder of the files it drops
// (src) and the destination the program stores into (dest).
struct DropFolders : QTemporaryDir
{
    const QString dest = filePath(QStringLiteral("dest"));
    const QString src = filePath(QStringLiteral("src"));

    // Makes dest and src, both empty; false when the folders cannot be made.
    bool made() const { return isValid() && QDir().mkpath(dest) && QDir().mkpath(src); }
};

} // namespace testfiles
