#pragma once
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

// Sizes of cell texts in twips, for fitting row heights and column widths. With a running
// QGuiApplication the metrics are those of the real fonts (a missing font measures as the one the
// font system substitutes); without one (command-line tools, benchmarks) fixed metrics stand in,
// 96 twips a character and 255 twips a line at 10 points. Line heights are scaled so that a line of
// Arial 10 (or the font standing in for it) takes the standard row height with its padding: font
// files disagree on leading far more than on advances, and rows of the standard height must stay
// standard whatever stands in for Arial.
namespace sheet {

class TextMetrics {
public:
    TextMetrics();
    ~TextMetrics();
    TextMetrics(const TextMetrics&) = delete;
    TextMetrics& operator=(const TextMetrics&) = delete;

    // True when real fonts are measured.
    bool Real() const { return real_; }

    // The font is given resolved: a name and a size in twentieths of a point.
    void SetFont(const QString& name, int size20, bool bold, bool italic);
    // Padding above and below a cell's text, in twips.
    static constexpr int kPadding = 20;
    // Height of one line, including the spacing to the next.
    double LineTwips() const;
    // Advance of one line of text; a line measured before in the same font is not laid out again.
    double WidthTwips(const QString& line) const;
    // Number of lines a text takes: one per paragraph, each broken at blanks (or inside a word too
    // long for the width) when `wrap` is on.
    int Lines(const QString& text, bool wrap, double widthTwips) const;
    // True when the line surely fits the width, from the advances of its characters taken one by
    // one: a long column of short texts is then fitted without laying each text out. False says
    // nothing.
    bool SurelyFits(const QString& line, double widthTwips) const;
    // A width the line surely does not pass, from the same advances taken one by one (with the
    // fixed metrics, the width itself); -1 when the line must be laid out to know.
    double BoundTwips(const QString& line) const;
    // The line's advance when its characters and their pairs give it without laying it out (with
    // the fixed metrics, always); -1 when only laying it out would tell.
    double SummedWidthTwips(const QString& line) const;

private:
    struct Measured {
        QFont font;
        std::unique_ptr<QFontMetricsF> metrics;
        double twipsPerPixel = 1;
        // The font's line spacing in pixels, asked of the font once: the font answers it by
        // finding its engine again each time.
        mutable double lineSpacing = -1;
        // Pixels, filled as they are met: the characters, and the texts (whole lines, the words
        // of wrapped ones) that a long column, or a column fitted page after page, meets again.
        static constexpr char16_t kLastLatin = 0x024F;
        mutable std::array<double, kLastLatin + 1> advances = MakeUnknown();
        static std::array<double, kLastLatin + 1> MakeUnknown() {
            std::array<double, kLastLatin + 1> a;
            a.fill(-1);
            return a;
        }
        mutable QHash<QString, double> texts;
        // A text laid out as one run advances by its glyphs' advances, changed only where the font
        // pairs a character with its neighbour: kerning moves the pair's second glyph by a
        // figure of the pair alone, a ligature joins the two into another glyph. A Latin text
        // none of whose pairs joins is as wide as the sum of its characters' advances, each laid
        // out alone, and of its pairs' kerning; the layout's figures are whole 64ths of a pixel,
        // so that the sum is the layout's to the last bit. Each pair's kerning in 64ths of a
        // pixel, met as it comes, or one of the marks below.
        static constexpr int16_t kPairUnknown = std::numeric_limits<int16_t>::min();
        static constexpr int16_t kPairJoined = kPairUnknown + 1;
        mutable std::array<double, kLastLatin + 1> alone = MakeUnknown();
        // Per first character, met as it comes: the kerning after it of each second one.
        using Followers = std::array<int16_t, kLastLatin + 1>;
        mutable std::vector<std::unique_ptr<Followers>> pairs;
    };
    // The bound in pixels, from 1 pixel on; past `limit` the sum stops there. -1 for a script
    // other than Latin.
    double BoundPixels(const QString& line, double limit) const;
    int WrappedLines(const QString& paragraph, double widthTwips) const;
    // Pixels of a line in the current font: from its characters when they pair plainly,
    // otherwise laid out, and kept.
    double Pixels(QStringView line) const;
    // The sum of the characters' own advances and of their pairs' kerning when no pair of
    // neighbours is joined; -1 when the line must be laid out.
    double PlainPixels(QStringView line) const;
    // The kerning of a pair in 64ths of a pixel, or kPairJoined, measured once.
    int16_t PairKerning(char16_t before, char16_t after) const;

    bool real_ = false;
    double lineScale_ = 1;
    int size20_ = 200;
    const Measured* current_ = nullptr;
    QString currentName_;
    int currentSize20_ = 0;
    bool currentBold_ = false;
    bool currentItalic_ = false;
    QHash<QString, Measured*> fonts_; // key: name, size, bold, italic
    std::vector<std::shared_ptr<Measured>> owned_;
    // The fonts measured on the application's thread, shared by every metrics there: the widths
    // of a font's characters and pairs do not change while the application runs, and a window
    // opened again need not measure them again. Dropped with the application.
    static std::shared_ptr<Measured> SharedFont(const QString& key);
    static void KeepShared(const QString& key, const std::shared_ptr<Measured>& measured);
};

} // namespace sheet
