#include "platform/sheet/TextMetrics.h"

#include <QCoreApplication>
#include <QFont>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QStringList>
#include <QTextLayout>
#include <QThread>
#include <QVarLengthArray>
#include <cmath>
#include <limits>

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
    // Long columns ask for the same font cell after cell.
    if (current_ && name == currentName_ && size20_ == currentSize20_ && bold == currentBold_ &&
        italic == currentItalic_)
        return;
    currentName_ = name;
    currentSize20_ = size20_;
    currentBold_ = bold;
    currentItalic_ = italic;
    // The key appended in one buffer: a long report changes font row after row (a heading, then
    // its lines), and four formatting passes over the key cost more than the look-up.
    QString key;
    key.reserve(name.size() + 16);
    key.append(name).append(u'|').append(QString::number(size20_)).append(u'|');
    key.append(bold ? u'1' : u'0').append(italic ? u'1' : u'0');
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
    if (std::shared_ptr<Measured> shared = SharedFont(key)) {
        current_ = shared.get();
        fonts_.insert(key, shared.get());
        owned_.push_back(std::move(shared));
        return;
    }
    auto m = std::make_shared<Measured>();
    m->font = font;
    m->metrics = std::make_unique<QFontMetricsF>(font);
    // pixels stand for size20 twentieths of a point, that is size20 twips.
    m->twipsPerPixel = double(size20_) / pixels;
    current_ = m.get();
    fonts_.insert(key, m.get());
    KeepShared(key, m);
    owned_.push_back(std::move(m));
}

namespace {

struct SharedFonts {
    QHash<QString, std::shared_ptr<void>> fonts;
    bool dropRegistered = false;
};
SharedFonts& Shared() {
    static SharedFonts shared;
    return shared;
}
// Only the application's thread shares its fonts, which go before the application does.
bool OnApplicationThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}
void DropShared() {
    Shared().fonts.clear();
    Shared().dropRegistered = false;
}

} // namespace

std::shared_ptr<TextMetrics::Measured> TextMetrics::SharedFont(const QString& key) {
    if (!OnApplicationThread())
        return nullptr;
    return std::static_pointer_cast<Measured>(Shared().fonts.value(key));
}

void TextMetrics::KeepShared(const QString& key, const std::shared_ptr<Measured>& measured) {
    if (!OnApplicationThread())
        return;
    SharedFonts& shared = Shared();
    if (!shared.dropRegistered) {
        qAddPostRoutine(DropShared);
        shared.dropRegistered = true;
    }
    shared.fonts.insert(key, measured);
}

double TextMetrics::LineTwips() const {
    if (!real_ || !current_)
        return 255.0 * size20_ / 200.0;
    if (current_->lineSpacing < 0)
        current_->lineSpacing = current_->metrics->lineSpacing();
    return current_->lineSpacing * current_->twipsPerPixel * lineScale_;
}

double TextMetrics::WidthTwips(const QString& line) const {
    if (!real_ || !current_)
        return line.size() * 96.0 * size20_ / 200.0;
    return Pixels(line) * current_->twipsPerPixel;
}

int16_t TextMetrics::PairKerning(char16_t before, char16_t after) const {
    constexpr size_t kChars = Measured::kLastLatin + 1;
    const Measured& m = *current_;
    if (m.pairs.empty())
        m.pairs.resize(kChars);
    std::unique_ptr<Measured::Followers>& followers = m.pairs[before];
    if (!followers) {
        followers = std::make_unique<Measured::Followers>();
        followers->fill(Measured::kPairUnknown);
    }
    int16_t& pair = (*followers)[after];
    if (pair != Measured::kPairUnknown)
        return pair;
    const QChar both[] = {QChar(before), QChar(after)};
    const QString text(both, 2);
    const double kerning = (m.metrics->horizontalAdvance(text) - m.alone[before] - m.alone[after]) * 64;
    pair = 0;
    if (kerning != 0) {
        // A pair set apart from its sum is kerned when it keeps its two glyphs; one that the
        // font joins into a ligature, or whose figure is not whole 64ths, is laid out with its
        // text.
        QTextLayout layout(text, m.font);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        qsizetype glyphs = 0;
        for (const QGlyphRun& run : line.glyphRuns())
            glyphs += run.glyphIndexes().size();
        const bool whole = kerning == std::round(kerning) && std::abs(kerning) < 16384;
        pair = glyphs == 2 && whole ? int16_t(kerning) : Measured::kPairJoined;
    }
    return pair;
}

double TextMetrics::PlainPixels(QStringView line) const {
    const Measured& m = *current_;
    double pixels = 0;
    int kerning = 0;
    char16_t before = 0;
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        // Controls and the soft hyphen lay out by where they stand, not by their neighbours.
        if (u > Measured::kLastLatin || u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0xAD)
            return -1;
        double& advance = m.alone[u];
        if (advance < 0)
            advance = m.metrics->horizontalAdvance(QString(c));
        if (before != 0) {
            const int16_t pair = PairKerning(before, u);
            if (pair == Measured::kPairJoined)
                return -1;
            kerning += pair;
        }
        pixels += advance;
        before = u;
    }
    return pixels + kerning / 64.0;
}

double TextMetrics::Pixels(QStringView line) const {
    if (const double plain = PlainPixels(line); plain >= 0)
        return plain;
    // A list of ten thousand rows fitted again after each change asks for the same lines.
    constexpr qsizetype kKeptTexts = 32768;
    auto it = current_->texts.constFind(QString::fromRawData(line.data(), line.size()));
    if (it == current_->texts.constEnd()) {
        if (current_->texts.size() >= kKeptTexts)
            current_->texts.clear();
        const QString text = line.toString();
        it = current_->texts.insert(text, current_->metrics->horizontalAdvance(text));
    }
    return *it;
}

double TextMetrics::BoundPixels(const QString& line, double limit) const {
    // Kerning and ligatures narrow a Latin line: the characters' own advances, with a margin for
    // the rare pair set wider, bound its width. Other scripts are laid out.
    double pixels = 1;
    for (const QChar c : line) {
        if (c.unicode() > Measured::kLastLatin)
            return -1;
        double& advance = current_->advances[c.unicode()];
        if (advance < 0)
            advance = current_->metrics->horizontalAdvance(c);
        pixels += advance * 1.02;
        if (pixels > limit)
            return pixels;
    }
    return pixels;
}

bool TextMetrics::SurelyFits(const QString& line, double widthTwips) const {
    if (!real_ || !current_)
        return false;
    const double limit = widthTwips / current_->twipsPerPixel;
    const double pixels = BoundPixels(line, limit);
    return pixels >= 0 && pixels <= limit;
}

double TextMetrics::BoundTwips(const QString& line) const {
    if (!real_ || !current_)
        return WidthTwips(line);
    const double pixels = BoundPixels(line, std::numeric_limits<double>::infinity());
    return pixels < 0 ? -1 : pixels * current_->twipsPerPixel;
}

double TextMetrics::SummedWidthTwips(const QString& line) const {
    if (!real_ || !current_)
        return WidthTwips(line);
    const double pixels = PlainPixels(line);
    return pixels < 0 ? -1 : pixels * current_->twipsPerPixel;
}

int TextMetrics::WrappedLines(const QString& paragraph, double widthTwips) const {
    if (paragraph.isEmpty() || SurelyFits(paragraph, widthTwips))
        return 1;
    const bool real = real_ && current_;
    const auto twips = [&](QStringView text) {
        return real ? Pixels(text) * current_->twipsPerPixel : text.size() * 96.0 * size20_ / 200.0;
    };
    // The words and their widths, taken once for the two passes below.
    struct Word {
        QStringView text;
        double twips;
    };
    QVarLengthArray<Word, 32> words;
    for (qsizetype from = 0;;) {
        const qsizetype end = paragraph.indexOf(u' ', from);
        const QStringView word =
            QStringView(paragraph).sliced(from, (end < 0 ? paragraph.size() : end) - from);
        words.append({word, twips(word)});
        if (end < 0)
            break;
        from = end + 1;
    }
    const double blank = twips(u" ");
    double joined = blank * double(words.size() - 1);
    for (const Word& word : words)
        joined += word.twips;
    // The words laid out one by one differ from the whole line by the few pairs around its
    // blanks: a line clearly wider than the cell by its words is not laid out whole.
    if (joined * 0.98 <= widthTwips && WidthTwips(paragraph) <= widthTwips)
        return 1;
    // Greedy breaking at blanks, as the cell painter lays the text; a word wider than the cell
    // is cut where it overflows.
    int lines = 1;
    double used = 0;
    for (const Word& word : words) {
        double w = word.twips;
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
