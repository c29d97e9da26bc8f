#include "DropData.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QStringView>

#include <algorithm>

bool DropData::hasLocalFile() const
{
    return std::any_of(urls.cbegin(), urls.cend(),
                       [](const QUrl &url) { return url.isLocalFile(); });
}

DropWants DropWants::everything()
{
    return {{DropForm::Text, DropForm::Urls, DropForm::PictureBytes}, nullptr};
}

namespace {

// A picture only as an image, such as one a program of this toolkit put on
// the clipboard without bytes of its own, as PNG.
QByteArray encodedImage(const QMimeData &mime)
{
    if (!mime.hasImage())
        return {};
    const QImage image = qvariant_cast<QImage>(mime.imageData());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

} // namespace

DropData DropData::fromMimeData(const QMimeData &mime, const DropWants &wants)
{
    DropData data;
    const QStringList formats = mime.formats();
    for (const DropForm form : wants.forms) {
        switch (form) {
        case DropForm::Text:
            // QMimeData::hasText() also answers true for a bare URL list (a
            // file from a file manager); only real plain text counts here.
            data.hasText = std::any_of(formats.cbegin(), formats.cend(), [](const QString &format) {
                return format == QLatin1String("text/plain") ||
                       format.startsWith(QLatin1String("text/plain;"));
            });
            if (data.hasText)
                data.text = mime.text();
            break;
        case DropForm::Urls:
            data.hasUrls = mime.hasUrls();
            if (data.hasUrls)
                data.urls = mime.urls();
            break;
        case DropForm::PictureBytes: {
            QList<QByteArray> types;
            for (const QString &format : formats)
                types.append(format.toLatin1());
            data.pictureBytes = PictureBytesOf(types, [&](const QByteArray &type) {
                return mime.data(QString::fromLatin1(type));
            });
            if (data.pictureBytes.isEmpty())
                data.pictureBytes = encodedImage(mime);
            break;
        }
        }
        if (wants.satisfiedBy(data))
            break;
    }
    return data;
}

namespace {

// Whether bytes look like UTF-16 text: a byte-order mark, or a zero byte
// beside a character in the first pair, as browsers write it without a mark.
bool looksLikeUtf16(const QByteArray &bytes)
{
    if (bytes.size() < 2)
        return false;
    const auto first = quint8(bytes.at(0));
    const auto second = quint8(bytes.at(1));
    return (first == 0xff && second == 0xfe) || (first == 0xfe && second == 0xff) ||
           (first != 0 && second == 0) || (first == 0 && second != 0);
}

} // namespace

QList<QUrl> UrlsOfUriList(const QByteArray &list, bool mozUrl)
{
    QList<QUrl> urls;
    const auto take = [&](const QUrl &url) {
        urls.append(url);
        return mozUrl;
    };
    if (looksLikeUtf16(list)) {
        const QString text = QString::fromUtf16(
            reinterpret_cast<const char16_t *>(list.constData()), list.size() / 2);
        for (const QStringView line : QStringView(text).split(u'\n')) {
            // A byte-order mark decodes as U+FEFF, which trimming keeps.
            QStringView entry = line.trimmed();
            if (entry.startsWith(QChar(0xfeff)))
                entry = entry.mid(1);
            const QUrl url(entry.toString());
            if (url.isValid() && !entry.startsWith(u'#') && take(url))
                break;
        }
        return urls;
    }
    QByteArray bytes = list;
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    for (const QByteArray &line : bytes.split('\n')) {
        const QByteArray entry = line.trimmed();
        if (!entry.isEmpty() && !entry.startsWith('#') && take(QUrl::fromEncoded(entry)))
            break;
    }
    return urls;
}
