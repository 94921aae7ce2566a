// Painting the visible area of a 65,536-row sheet and scrolling through it, against painting the
// same number of plain texts with QPainter in the same run.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

#include "platform/sheet/Workbook.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

namespace {

// Filled on the first call and kept in a static pointer that is never deleted, so each control
// given this book is outlived by it. All callers share the one instance, and a change made through
// one control would show in the next.
sheet::Workbook& BigBook() {
    static sheet::Workbook* book = [] {
        auto* b = new sheet::Workbook;
        for (int r = 1; r <= sheet::kMaxRows; ++r) {
            b->SetTextRC(r, 1, QStringLiteral("Article %1").arg(r));
            b->SetNumberRC(r, 2, r * 1.25);
            b->SetNumberRC(r, 3, r % 17);
        }
        // SetNumberFormat takes no range and works on the selection, so column 2 is selected over
        // its full height first.
        b->Selections().SetSelection(1, 2, sheet::kMaxRows, 2);
        b->Formats().SetNumberFormat(QStringLiteral("#,##0.00"));
        // Back to a single cell, so that frames are not painted with a whole column selected.
        b->Selections().SetSelection(1, 1, 1, 1);
        return b;
    }();
    return *book;
}

constexpr int kWidth = 1200, kHeight = 800;

// render() draws the widget into the image at once, without a shown window or an event loop.
void PaintControl(ui::SheetControl& control, QImage& image) {
    QPainter p(&image);
    control.render(&p);
}

void BM_SheetControlScroll(benchmark::State& state) {
    ui::SheetControl control;
    control.SetWorkbook(&BigBook());
    control.resize(kWidth, kHeight);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    int top = 1;
    for (auto _ : state) {
        // Steps of 37 rows give tops 1, 38, 75 and so on up to 65454; the next, 65491, exceeds
        // 65536 - 60 and goes back to 1, so at least 60 rows remain below the top.
        top = top + 37 > sheet::kMaxRows - 60 ? 1 : top + 37;
        control.View().SetTopRow(top);
        PaintControl(control, image);
    }
}

// The same number of texts as the visible cells, drawn plainly.
void BM_PlainTexts(benchmark::State& state) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // Integer division gives 47 rows and 18 columns, 846 texts a frame.
    const int rows = kHeight / 17, cols = kWidth / 64;
    int top = 1;
    for (auto _ : state) {
        top += 37;
        QPainter p(&image);
        p.fillRect(image.rect(), Qt::white);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                p.drawText(QRect(c * 64, r * 17, 64, 17), Qt::AlignLeft | Qt::AlignVCenter,
                           QStringLiteral("Article %1").arg(top + r));
    }
}

BENCHMARK(BM_SheetControlScroll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTexts)->Unit(benchmark::kMillisecond);

// Returns milliseconds per frame; what `f` sets up before its loop is timed too and spread over
// the `n` frames. A plain function pointer accepts only lambdas without captures.
double Measure(void (*f)(int), int n) {
    const auto t0 = std::chrono::steady_clock::now();
    f(n);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / n;
}

} // namespace

int main(int argc, char** argv) {
    // Must precede the QApplication constructor, which reads the variable to choose the platform
    // plugin; a value already set is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // Builds the book now, so that filling it falls outside the timings below.
    BigBook();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The ratio, measured once more side by side so that it holds on a busy machine.
    const double control = Measure(
        [](int n) {
            ui::SheetControl c;
            c.SetWorkbook(&BigBook());
            c.resize(kWidth, kHeight);
            QImage image(kWidth, kHeight, QImage::Format_RGB32);
            for (int i = 0; i < n; ++i) {
                // With 50 frames the top row jumps by 997 each time, from 1 to 48854.
                c.View().SetTopRow(1 + (i * 997) % (sheet::kMaxRows - 100));
                PaintControl(c, image);
            }
        },
        50);
    const double plain = Measure(
        [](int n) {
            QImage image(kWidth, kHeight, QImage::Format_RGB32);
            for (int i = 0; i < n; ++i) {
                QPainter p(&image);
                p.fillRect(image.rect(), Qt::white);
                for (int r = 0; r < kHeight / 17; ++r)
                    for (int c = 0; c < kWidth / 64; ++c)
                        p.drawText(QRect(c * 64, r * 17, 64, 17), Qt::AlignLeft | Qt::AlignVCenter,
                                   QStringLiteral("Article %1").arg(i + r));
            }
        },
        50);
    std::printf("scroll+paint %.2f ms/frame, plain texts %.2f ms/frame, ratio %.2f\n", control, plain,
                control / plain);
    return 0;
}
