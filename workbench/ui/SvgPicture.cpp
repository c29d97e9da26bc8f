#include "SvgPicture.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Images only: they may be drawn on any thread, unlike pixmaps. Empty when
// the file is no SVG picture.
std::vector<QImage> drawImages(const QString &svgFile, const std::vector<int> &pixelSizes)
{
    QSvgRenderer renderer(svgFile);
    if (!renderer.isValid())
        return {};
    std::vector<QImage> images;
    images.reserve(pixelSizes.size());
    for (const int side : pixelSizes) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        images.push_back(std::move(image));
    }
    return images;
}

QIcon iconOf(const std::vector<QImage> &images)
{
    QIcon icon;
    for (const QImage &image : images)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

struct Prepared
{
    enum State
    {
        Waiting,
        Drawing,
        Drawn,
        Taken
    };
    SvgPictureRequest request;
    State state = Waiting;
    std::vector<QImage> images;
};

// The batch in hand. A picture is drawn by whichever side begins it first.
class Preparation
{
public:
    ~Preparation()
    {
        if (m_worker.joinable())
            m_worker.join();
    }

    void start(std::vector<SvgPictureRequest> requests, std::function<void()> first)
    {
        std::lock_guard lock(m_lock);
        if (m_worker.joinable())
            return;
        m_pictures.clear();
        for (SvgPictureRequest &request : requests)
            m_pictures.push_back({std::move(request), Prepared::Waiting, {}});
        m_worker = std::thread([this, first = std::move(first)] {
            if (first)
                first();
            work();
        });
    }

    // True with the images when the picture was in the batch.
    bool take(const QString &svgFile, const std::vector<int> &pixelSizes,
              std::vector<QImage> &images)
    {
        std::unique_lock lock(m_lock);
        for (Prepared &picture : m_pictures) {
            if (picture.state == Prepared::Taken || picture.request.svgFile != svgFile ||
                picture.request.pixelSizes != pixelSizes)
                continue;
            if (picture.state == Prepared::Waiting) {
                picture.state = Prepared::Taken;
                lock.unlock();
                images = drawImages(svgFile, pixelSizes);
                return true;
            }
            m_drawn.wait(lock, [&] { return picture.state == Prepared::Drawn; });
            picture.state = Prepared::Taken;
            images = std::move(picture.images);
            return true;
        }
        return false;
    }

private:
    void work()
    {
        std::unique_lock lock(m_lock);
        for (Prepared &picture : m_pictures) {
            if (picture.state != Prepared::Waiting)
                continue;
            picture.state = Prepared::Drawing;
            lock.unlock();
            std::vector<QImage> images =
                drawImages(picture.request.svgFile, picture.request.pixelSizes);
            lock.lock();
            picture.images = std::move(images);
            picture.state = Prepared::Drawn;
            m_drawn.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_drawn;
    std::vector<Prepared> m_pictures;
    std::thread m_worker;
};

Preparation &preparation()
{
    static Preparation instance;
    return instance;
}

} // namespace

QIcon SvgPicture(const QString &svgFile, std::initializer_list<int> pixelSizes)
{
    const std::vector<int> sizes(pixelSizes);
    std::vector<QImage> images;
    if (!preparation().take(svgFile, sizes, images))
        images = drawImages(svgFile, sizes);
    if (images.empty())
        return {};
    return iconOf(images);
}

void PrepareSvgPictures(std::vector<SvgPictureRequest> requests, std::function<void()> first)
{
    preparation().start(std::move(requests), std::move(first));
}
