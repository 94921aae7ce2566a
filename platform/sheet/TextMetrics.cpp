#include "platform/sheet/TextMetrics.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QStringList>
#include <cmath>

namespace sheet {

namespace {

// Fonts are laid out at four pixels a point, so that pixel rounding stays far below a twip
// whatever the screen's resolution.
constexpr int kPixelsPerPoint = 4;

} // namespace

TextMetrics::TextMetrics() : real_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (!real_)
        return;
    SetFont(QStringLiteral("Arial"), 200, false, false);
    const double reference = LineTwips();
    if (reference > 0)
        lineScale_ = (255.0 - kPadding) / reference;
}

TextMetrics::~TextMetrics() = default;

void TextMetrics::SetFont(const QString& name, int size20, bool bold, bool italic) {
    size20_ = std::max(1, size20);
    if (!real_)
        return;
    const QString key = QStringLiteral("%1|%2|%3%4").arg(name).arg(size20_).arg(int(bold)).arg(int(italic));
    auto it = fonts_.constFind(key);
    if (it != fonts_.constEnd()) {
        current_ = *it;
        return;
    }
    QFont font(name);
    const int pixels = std::max(1, int(std::lround(size20_ * kPixelsPerPoint / 20.0)));
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    auto m = std::make_unique<Measured>();
    m->metrics = std::make_unique<QFontMetricsF>(font);
    // pixels stand for size20 twentieths of a point, that is size20 twips.
    m->twipsPerPixel = double(size20_) / pixels;
    current_ = m.get();
    fonts_.insert(key, m.get());
    owned_.push_back(std::move(m));
}

double TextMetrics::LineTwips() const {
    if (!real_ || !current_)
        return 255.0 * size20_ / 200.0;
    return current_->metrics->lineSpacing() * current_->twipsPerPixel * lineScale_;
}

double TextMetrics::WidthTwips(const QString& line) const {
    if (!real_ || !current_)
        return line.size() * 96.0 * size20_ / 200.0;
    return current_->metrics->horizontalAdvance(line) * current_->twipsPerPixel;
}

int TextMetrics::WrappedLines(const QString& paragraph, double widthTwips) const {
    if (paragraph.isEmpty() || WidthTwips(paragraph) <= widthTwips)
        return 1;
    // Greedy breaking at blanks, as the cell painter lays the text; a word wider than the cell
    // is cut where it overflows.
    int lines = 1;
    double used = 0;
    const double blank = WidthTwips(QStringLiteral(" "));
    for (const QString& word : paragraph.split(u' ')) {
        double w = WidthTwips(word);
        const double need = used > 0 ? used + blank + w : w;
        if (need <= widthTwips) {
            used = need;
            continue;
        }
        if (used > 0) {
            ++lines;
            used = 0;
        }
        while (w > widthTwips && widthTwips > 0) {
            ++lines;
            w -= widthTwips;
        }
        used = w;
    }
    return lines;
}

int TextMetrics::Lines(const QString& text, bool wrap, double widthTwips) const {
    int lines = 0;
    for (const QString& paragraph : text.split(u'\n'))
        lines += wrap ? WrappedLines(paragraph, std::max(1.0, widthTwips)) : 1;
    return std::max(1, lines);
}

} // namespace sheet
