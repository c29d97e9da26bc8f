// What one repaint of the face costs, against the cheapest way to show the
// same pixels: one fill with a two-stop vertical QLinearGradient of a QImage
// as large as the face (both panels), the painter's construction included and
// the colours varied between calls. Every property set that lays out pays for
// a repaint, and a window of buttons pays it per button while it loads.
//
// The project side times setting each of the sixteen presets in turn through
// the button's public Appearance property: a repaint of the face with the
// property's own small bookkeeping. Project and reference samples alternate; each figure
// gives the median time per call of each side and the median of the per-pair
// ratios.
//   VANTREL_BENCH_PAIRS   samples of each side per figure (default 5)

#include "QuavButtonParts.h"
#include "QuavButton_c.h"
#include "picturepanel.h"
#include "usercontrol.h"

#include "benchfigures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double kTwipsPerPixel = 15;
constexpr int kWidth = 2610; // twips
// Calls per sample and side: enough that a sample takes milliseconds.
constexpr int kRounds = 200;
constexpr int kPresets = 16;

using benchfigures::median;

// Mean nanoseconds of one fill of image, colours changing with every call.
double gradientFillNs(QImage &image)
{
    qint64 total = 0;
    QElapsedTimer timer;
    for (int i = 0; i < kRounds * kPresets; ++i) {
        const int k = i % 256;
        const QColor top(255 - k, 128 + k / 2, k);
        const QColor bottom(k, 64, 255 - k);
        timer.start();
        {
            QPainter painter(&image);
            QLinearGradient gradient(0, 0, 0, image.height());
            gradient.setColorAt(0, top);
            gradient.setColorAt(1, bottom);
            painter.fillRect(image.rect(), gradient);
        }
        total += timer.nsecsElapsed();
    }
    return double(total) / (kRounds * kPresets);
}

} // namespace

// The project side and the figures.
class bench_paintface
{
public:
    // Mean nanoseconds of setting one preset, which repaints the face.
    static double paintFaceNs(QuavButton_c &button)
    {
        qint64 total = 0;
        QElapsedTimer timer;
        for (int round = 0; round < kRounds; ++round) {
            for (qint32 preset = 0; preset < kPresets; ++preset) {
                timer.start();
                button.SetAppearance(preset);
                total += timer.nsecsElapsed();
            }
        }
        return double(total) / (kRounds * kPresets);
    }

    // One figure for a face height twips high.
    static void figure(const char *name, int height, int pairs)
    {
        tk::ControlSite site;
        QuavButton_c button{QuavButton_c::Hosted{}};
        site.attach(&button);
        button.Initialize();
        button.InitProperties();
        site.Move(0, 0, kWidth, height);
        // Shown, so that the repaints PaintFace asks for are real requests.
        button.show();
        // Both panels' pixels: the icon panel and the caption panel side by side.
        const QSize pixels(fadewell::Parts(button).pic1()->image().width() +
                               fadewell::Parts(button).pic2()->image().width(),
                           fadewell::Parts(button).pic1()->image().height());
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);

        // One untimed round each, so neither side pays for its first call.
        paintFaceNs(button);
        gradientFillNs(image);
        std::vector<double> project, reference, ratios;
        for (int i = 0; i < pairs; ++i) {
            double ns[2] = {};
            // Alternate which side goes first.
            for (int k = 0; k < 2; ++k) {
                const int side = (i % 2) ? 1 - k : k;
                ns[side] = side == 0 ? paintFaceNs(button) : gradientFillNs(image);
            }
            project.push_back(ns[0]);
            reference.push_back(ns[1]);
            ratios.push_back(ns[0] / ns[1]);
        }
        std::printf("figure %s: project %.2f us, reference %.2f us, ratio %.2f (goal <= 3)\n", name,
                    median(project) / 1000, median(reference) / 1000, median(ratios));
        std::fflush(stdout);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    tk::SetTwipsPerPixelOverride(kTwipsPerPixel, kTwipsPerPixel);
    const int pairs = benchfigures::pairs(1);
    bench_paintface::figure("paintface-2610x390", 390, pairs);
    bench_paintface::figure("paintface-2610x1500", 1500, pairs);
    return 0;
}
