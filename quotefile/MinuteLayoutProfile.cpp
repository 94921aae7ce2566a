/*
 * Turns a build-up layout into the text lines of a profile file and back, one value per line.
 * Nothing in a line says what it holds: only its place does, so Lines and Parse have to keep the
 * same order, and a value added to one must be added to the other and to the header's line counts.
 * Read decodes a file and passes its lines to Parse, which takes them one by one through a Reader.
 * The first required value that cannot be used raises an error, so a caller gets a whole layout or
 * none.
 */
#include "quotefile/MinuteLayoutProfile.h"

#include "platform/basic/Error.h"
#include "platform/fs/TextFile.h"

#include <cmath>

namespace MinuteLayoutProfile {

namespace {

// A number as the file writes it: a space before a number that is not negative, one after.
QString Number(int64_t value) {
    // 5 is written as " 5 " and -5 as "-5 "; Integer and Optional trim the text before they
    // convert it.
    return (value >= 0 ? QStringLiteral(" ") : QString()) + QString::number(value) + QLatin1Char(' ');
}

// The reader over the lines, failing with the line's number and text.
class Reader {
public:
    explicit Reader(const QStringList& lines) : lines_(lines) {}
    int Line() const { return next_; }
    QString Text() {
        if (next_ >= lines_.size())
            Fail(basic::err::TypeMismatch, QString());
        return lines_[next_++];
    }
    // An integer of the range given; a decimal text is rounded as the conversion of the file's
    // readers rounds it.
    int64_t Integer(int64_t low, int64_t high) {
        const QString text = Text();
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(value))
            Fail(basic::err::TypeMismatch, text);
        // The range is tested after rounding: with a high of 255, the text 255.4 is taken as 255,
        // while 255.5 becomes 256 and overflows. In the default rounding mode halves go to the
        // even neighbour, so 2.5 gives 2 and 3.5 gives 4.
        const double rounded = std::nearbyint(value);
        if (rounded < double(low) || rounded > double(high))
            Fail(basic::err::Overflow, text);
        return int64_t(rounded);
    }
    // A value of the optional tail: 0 when missing or no number.
    int16_t Optional() {
        if (next_ >= lines_.size())
            return 0;
        bool ok = false;
        const double value = lines_[next_++].trimmed().toDouble(&ok);
        // Unlike Integer, the range is tested before rounding, so 32767.4 gives 0. A NaN fails
        // both comparisons and gives 0 as well.
        return ok && value >= INT16_MIN && value <= INT16_MAX ? int16_t(std::nearbyint(value)) : int16_t(0);
    }

private:
    [[noreturn]] void Fail(int32_t number, const QString& text) const {
        const int line = next_ < lines_.size() ? next_ : int(lines_.size()) + 1;
        basic::Raise(number, basic::Error::DescriptionOf(number) + QStringLiteral(" (ligne %1 : \"%2\")").arg(line).arg(text));
    }
    // Held by reference, so the list has to outlive the reader.
    const QStringList& lines_;
    // Counts the lines already taken: it is the index of the next line and also the one-based
    // number of the last one read.
    int next_ = 0;
};

constexpr int64_t kLongLow = INT32_MIN, kLongHigh = INT32_MAX;

// 100 lies between the two ranges and belongs to neither, so it is refused like 200 or a negative
// code.
bool IsKind(int64_t k) {
    return k == 0 || (k >= 1 && k <= 99) || (k >= 101 && k <= 199);
}

} // namespace

QStringList Lines(const MinuteLayoutWork& layout) {
    // What is written reads back: a value an older file left out of its range is written clamped.
    MinuteLayoutWork w = layout;
    w.Clamp();
    QStringList out;
    // Ten rows of 14 values, 96 columns of 7, the extend colour with the font's name and size,
    // then ten reserved values: 140 + 672 + 3 + 10 = 825.
    out.reserve(LineCount);
    for (int r = 0; r < MinuteLayoutWork::Rows; ++r) {
        out << Number(w.RETURNDisplayInRowsWorkArray(r, 0)) << Number(w.RETURNDisplayInRowsWorkArray(r, 1));
        for (int c = 0; c < 4; ++c)
            out << Number(w.RETURNDisplayInRowsBackWorkArray(r, c)) << Number(w.RETURNDisplayInRowsWidthWorkArray(r, c))
                << w.RETURNDisplayInRowsFormatWorkArray(r, c);
    }
    for (const ColumnDefinition& d : w.ColumnDefinerWorkArray)
        out << d.name << Number(d.position) << Number(d.alignment) << d.numberFormat << Number(d.width)
            << Number(d.backColor) << d.formula;
    out << Number(w.MinuteExtendColorWork) << w.MinuteFontNameWork << Number(w.MinuteFontSizeWork);
    // The reserved values stand at the end and not beside their rows, which lets Parse accept a
    // file that stops before them.
    for (int r = 0; r < MinuteLayoutWork::Rows; ++r)
        out << Number(w.RETURNDisplayInRowsWorkArray(r, 2));
    return out;
}

void Write(const QString& windowsPath, const MinuteLayoutWork& layout) {
    fs::WriteTextLines(windowsPath, Lines(layout), fs::TextEncoding::Cp1252);
}

Loaded Parse(const QStringList& lines, bool nomenclature) {
    Loaded result;
    MinuteLayoutWork& w = result.layout;
    Reader in(lines);
    // In the nomenclature the kinds never show as columns: their values are read, checked and
    // dropped.
    const auto keep = [&](int64_t value) {
        // Negative and zero values do not set the flag, so a row of zeros with empty formats does
        // not count as left out.
        if (nomenclature && value > 0)
            result.hadRows = true;
        return nomenclature ? 0 : value;
    };
    for (int r = 0; r < MinuteLayoutWork::Rows; ++r) {
        const int64_t kind = in.Integer(INT16_MIN, INT16_MAX);
        // Integer admits the whole 16-bit range here, so the gap at 100 needs its own test. Line()
        // already counts the kind just read, hence the index one lower for its text.
        if (!IsKind(kind))
            basic::Raise(basic::err::Overflow, basic::Error::DescriptionOf(basic::err::Overflow) +
                                                   QStringLiteral(" (ligne %1 : \"%2\")").arg(in.Line()).arg(lines[in.Line() - 1]));
        w.ASSIGNDisplayInRowsWorkArray(r, 0, int16_t(keep(kind)));
        w.ASSIGNDisplayInRowsWorkArray(r, 1, int16_t(keep(in.Integer(0, 255))));
        for (int c = 0; c < 4; ++c) {
            w.ASSIGNDisplayInRowsBackWorkArray(r, c, int32_t(keep(in.Integer(kLongLow, kLongHigh))));
            w.ASSIGNDisplayInRowsWidthWorkArray(r, c, int16_t(keep(in.Integer(0, 32767))));
            const QString format = in.Text();
            if (nomenclature && !format.isEmpty())
                result.hadRows = true;
            w.ASSIGNDisplayInRowsFormatWorkArray(r, c, nomenclature ? QString() : format);
        }
    }
    // The columns, the extend colour and the font are kept in both modes.
    for (ColumnDefinition& d : w.ColumnDefinerWorkArray) {
        d.name = in.Text();
        d.position = int16_t(in.Integer(0, 255));
        d.alignment = int16_t(in.Integer(1, 4));
        d.numberFormat = in.Text();
        d.width = int32_t(in.Integer(0, 32767));
        d.backColor = int32_t(in.Integer(kLongLow, kLongHigh));
        d.formula = in.Text();
    }
    w.MinuteExtendColorWork = int32_t(in.Integer(kLongLow, kLongHigh));
    w.MinuteFontNameWork = in.Text();
    w.MinuteFontSizeWork = int16_t(in.Integer(INT16_MIN, INT16_MAX));
    // After 815 lines nothing is left and Optional gives ten zeros; lines beyond the 825th are not
    // looked at.
    for (int r = 0; r < MinuteLayoutWork::Rows; ++r)
        w.ASSIGNDisplayInRowsWorkArray(r, 2, in.Optional());
    return result;
}

Loaded Read(const QString& windowsPath, bool nomenclature) {
    const QByteArray bytes = fs::ReadAllBytes(windowsPath);
    // Tested on the raw bytes, before decoding: UTF-16 text is refused too, since its Latin
    // letters contain zero bytes.
    if (bytes.contains('\0'))
        basic::Raise(basic::err::TypeMismatch, basic::Error::DescriptionOf(basic::err::TypeMismatch) +
                                                   QStringLiteral(" (fichier binaire)"));
    return Parse(fs::SplitLines(fs::DecodeText(bytes)), nomenclature);
}

} // namespace MinuteLayoutProfile
