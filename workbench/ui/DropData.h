#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <vector>

class QMimeData;

// The forms of data a drop icon can take from a drop or a paste.
enum class DropForm
{
    Text,         // plain text
    Urls,         // a URL list (files from a file manager, links from a browser)
    PictureBytes, // a picture's encoded bytes
};

struct DropData;

// What a drop icon reads of a drop or a paste: the forms it uses, in the
// order it prefers them, and when it has read enough to stop asking. Each
// form asked for is another question to the program that offers the data,
// which may be slow to answer or never answer at all.
struct DropWants
{
    std::vector<DropForm> forms;
    // True once data holds what the icon goes by; nullptr: read every form.
    bool (*enough)(const DropData &data) = nullptr;

    bool satisfiedBy(const DropData &data) const { return enough && enough(data); }
    // Every form, as a test or a fuzzer may want to see them all.
    static DropWants everything();
};

// What a drop handed over, copied out of the QMimeData while the drop lasts.
// Only the forms that were asked for and answered are filled in.
struct DropData
{
    bool hasText = false; // the drop carried plain text (text may still be empty)
    QString text;
    bool hasUrls = false; // the drop carried a URL list (urls may still be empty)
    QList<QUrl> urls;
    QByteArray pictureBytes; // encoded picture data, empty when the drop held none

    // Whether one of the URLs names a local file.
    bool hasLocalFile() const;

    // Reads the forms wants asks for out of mime, in its order, until what
    // was read is enough.
    static DropData fromMimeData(const QMimeData &mime, const DropWants &wants);
};

// Picture bytes as the types of an offer hold them: the first image/* type in
// the offer's order whose bytes are not empty, else application/octet-stream
// (as browsers hand a dragged picture over), read through bytesOf.
template <typename BytesOf>
QByteArray PictureBytesOf(const QList<QByteArray> &types, BytesOf bytesOf)
{
    for (const QByteArray &type : types) {
        if (type.startsWith("image/")) {
            QByteArray bytes = bytesOf(type);
            if (!bytes.isEmpty())
                return bytes;
        }
    }
    if (types.contains("application/octet-stream"))
        return bytesOf(QByteArrayLiteral("application/octet-stream"));
    return {};
}

// The URLs of a text/uri-list as another program hands it over: one a line,
// blank lines and comments skipped; in UTF-16 as browsers write some of theirs
// (text/x-moz-url), where lines alternate between a URL and its title, so
// only the first line is taken when mozUrl.
QList<QUrl> UrlsOfUriList(const QByteArray &list, bool mozUrl = false);
