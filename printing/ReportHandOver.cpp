/*
 * Turns a ReportHandOver into the positional lines of a text file and back, and moves that file
 * together with a bill workbook through a folder. One template, Walk, visits the fields in file
 * order; Writer appends a line for each visit and Reader consumes one, so the order of calls in
 * Walk is the file format itself. Both need the decimal separator: the writer gets it at
 * construction, the reader picks it up from the fourth line, ahead of the first real. The line
 * count is checked before parsing, which lets Reader index its lines without testing for the end.
 */
#include "printing/ReportHandOver.h"

#include "platform/basic/Error.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace PassThroughReportGen {

namespace {

// Both characters exist in Windows-1252, so using them does not by itself push the file out of
// that encoding.
const QChar EncodedCR = QChar(0xFF);
const QChar EncodedLF = QChar(0xFE);

QString EncodeText(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\r'), EncodedCR);
    out.replace(QLatin1Char('\n'), EncodedLF);
    return out;
}

QString DecodeText(const QString& text) {
    QString out = text;
    out.replace(EncodedCR, QLatin1Char('\r'));
    out.replace(EncodedLF, QLatin1Char('\n'));
    return out;
}

// The one list of the file's lines, in file order. `h` is const for the writer and not for the
// reader; each call names the form of its line. Rates are the only lines that may be empty.
template <typename H, typename V> void Walk(H& h, V& v) {
    // Adding, removing or moving a call shifts all the lines after it, so HandOverLineCount and
    // the First...Line constants of the header must change with it.
    v.Text(h.ProfilePath);
    v.Text(h.QuotationFilePath);
    v.Flag(h.GlobalPVIsWrong);
    v.Separator(h.DecimalSeparator);
    v.Long(h.CurrentExtendColor);
    v.Text(h.CurrentFontName);
    v.Integer(h.CurrentFontSize);
    v.Text(h.MasterMoney);
    v.Text(h.SingleCur);
    v.Text(h.MultipleCur);
    v.Text(h.SingleCent);
    v.Text(h.MultipleCent);
    v.Integer(h.SharedRoundedMinute);
    v.Integer(h.EnvirWord);
    v.Long(h.FreeBottomLines);
    v.Long(h.MaxiTotalLine);
    v.Text(h.MTpName);
    v.Integer(h.MTpSize);
    v.Text(h.NTpName);
    v.Integer(h.NTpSize);
    v.Long(h.MTpcrColor);
    v.Integer(h.ReportLanguage);
    v.Text(h.LanguageOfLetters);
    v.Integer(h.GenreWord);
    v.Text(h.QuotationDisplayPath);
    v.Flag(h.ForcedPriceHasToBeCompensated);
    v.Flag(h.NTpBold);
    v.Flag(h.NTpItalic);
    v.Flag(h.NTpUnderline);
    v.Text(h.STpName);
    v.Integer(h.STpSize);
    v.Flag(h.STpBold);
    v.Flag(h.STpItalic);
    v.Flag(h.STpUnderline);
    v.Flag(h.STpStrikeout);
    v.Flag(h.STpOutline);
    v.Flag(h.STpShadow);
    v.Integer(h.STHAlign);
    v.Flag(h.STbWordWrap);
    v.Integer(h.STVAlign);
    v.Integer(h.STnOrientation);
    v.Long(h.STpcrColor);
    v.Integer(h.SurlinedPVLines);
    for (auto& path : h.DataPaths)
        v.Text(path);
    for (auto& color : h.BillPaletteColors)
        v.Long(color);
    for (auto& c : h.MinuteColumns) {
        v.Text(c.name);
        v.Integer(c.position);
        v.Integer(c.alignment);
        v.Text(c.numberFormat);
        v.Integer(c.width);
        v.Long(c.backColor);
        v.Text(c.formula);
    }
    // The file groups by attribute row although the arrays have the row as their second index. A
    // row takes 3 + 4 * 3 = 15 lines, so row r starts at 783 + 15 * r.
    for (int r = 0; r < 10; ++r) {
        for (int item = 0; item < 3; ++item)
            v.Integer(h.ColumnPlacement[item][r]);
        for (int j = 0; j < 4; ++j) {
            v.Long(h.RowColumnColors[j][r]);
            v.Integer(h.RowColumnWidths[j][r]);
            v.Text(h.RowColumnFormats[j][r]);
        }
    }
    for (int k = 0; k < 100; ++k) {
        v.Text(h.EnvironmentVariableNames[k]);
        v.Text(h.EnvironmentVariableValues[k]);
        v.Real(h.CurrencyRates[k]);
        v.Real(h.HourlyRateUnitsPerHour[k]);
        v.Real(h.HourlyRatesInBase[k]);
        v.Code3(h.CurrencyCodes[k]);
        v.Text(h.SupplyKindNames[k]);
        v.Text(h.HourlyRateNames[k]);
    }
    v.Integer(h.NbDecRoundedQtyInMinutes);
}

// "EURO" gives "EUR" and an empty code gives three blanks. The reader applies it again, so a line
// whose trailing blanks were lost still yields three characters.
QString Code3(const QString& code) {
    return code.left(3).leftJustified(3, QLatin1Char(' '));
}

class Writer {
public:
    explicit Writer(const QString& separator) : separator_(separator) { lines.reserve(HandOverLineCount); }
    QStringList lines;

    void Text(const QString& t) { lines << EncodeText(t); }
    void Separator(const QString& s) { lines << EncodeText(s); }
    // The value is cut to 16 bits first, which keeps the line within the range that
    // Reader::Integer accepts.
    template <typename T> void Integer(const T& n) { lines << QString::number(int16_t(n)); }
    template <typename T> void Long(const T& n) { lines << QString::number(int32_t(n)); }
    void Flag(bool b) { lines << (b ? QStringLiteral("-1") : QStringLiteral("0")); }
    void Real(double d) {
        // The shortest digits that read back to the same double.
        QString text = QString::number(d, 'g', std::numeric_limits<double>::max_digits10);
        // Seventeen significant digits read back exactly but are long: 0.1 would be written
        // 0.10000000000000001. The shortest form replaces them only once it is seen to read back.
        const QString shortest = QString::number(d, 'g', QLocale::FloatingPointShortest);
        if (shortest.toDouble() == d)
            text = shortest;
        if (separator_ != QLatin1String("."))
            text.replace(QLatin1Char('.'), separator_);
        lines << text;
    }
    void Code3(const QString& c) { lines << EncodeText(PassThroughReportGen::Code3(c)); }

private:
    QString separator_;
};

class Reader {
public:
    Reader(const QStringList& lines, const std::function<void()>& emptyRate) : lines_(lines), emptyRate_(emptyRate) {}

    void Text(QString& t) { t = DecodeText(Next()); }
    void Separator(QString& s) {
        s = DecodeText(Next());
        // A blank line makes the reals parse with a point, while the field itself keeps the text
        // as read.
        separator_ = s.trimmed().isEmpty() ? QStringLiteral(".") : s.trimmed();
    }
    void Integer(int16_t& n) { n = int16_t(Whole(-32768, 32767)); }
    // A 32-bit field is still held to the 16-bit range, because Writer::Integer writes no more
    // than that.
    void Integer(int32_t& n) { n = int32_t(Whole(-32768, 32767)); }
    void Long(int32_t& n) { n = int32_t(Whole(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())); }
    // Any number other than 0 reads as true, not just the -1 that Writer puts.
    void Flag(bool& b) { b = Whole(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()) != 0; }
    void Real(double& d) {
        QString text = Next().trimmed();
        if (text.isEmpty()) {
            d = 0;
            // Calling an empty std::function throws, and an empty one is the default of
            // ParseHandOverLines.
            if (emptyRate_)
                emptyRate_();
            return;
        }
        // With "," as separator, "6,5" becomes "6.5" before the conversion.
        if (separator_ != QLatin1String("."))
            text.replace(separator_, QStringLiteral("."));
        bool ok = false;
        d = text.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            Fail(basic::err::TypeMismatch);
    }
    void Code3(QString& c) { c = PassThroughReportGen::Code3(DecodeText(Next())); }

private:
    const QString& Next() {
        // Kept 1-based for the message of Fail, so that the first line is reported as 1.
        current_ = index_ + 1;
        return lines_[index_++];
    }
    // For a 16-bit field "12.5" raises TypeMismatch and "40000" raises Overflow. A number too long
    // for 64 bits does not convert at all, so it counts as a TypeMismatch.
    int64_t Whole(int64_t low, int64_t high) {
        const QString text = Next().trimmed();
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        if (!ok)
            Fail(basic::err::TypeMismatch);
        if (n < low || n > high)
            Fail(basic::err::Overflow);
        return n;
    }
    [[noreturn]] void Fail(int32_t number) {
        basic::Raise(number, basic::Error::DescriptionOf(number) + QStringLiteral(" (") + HandOverFileName +
                                 QStringLiteral(", ligne ") + QString::number(current_) + QLatin1Char(')'));
    }

    // These two are references to the arguments of ParseHandOverLines and must outlive the Reader.
    const QStringList& lines_;
    const std::function<void()>& emptyRate_;
    QString separator_ = QStringLiteral(".");
    int index_ = 0;
    int current_ = 0;
};

} // namespace

QStringList HandOverLines(const ReportHandOver& h) {
    // An empty separator is written as an empty line while the reals take a point, which is what
    // Reader assumes for such a line.
    Writer writer(h.DecimalSeparator.isEmpty() ? QStringLiteral(".") : h.DecimalSeparator);
    Walk(h, writer);
    // Checks in debug builds that Walk and HandOverLineCount still agree.
    Q_ASSERT(writer.lines.size() == HandOverLineCount);
    return writer.lines;
}

ReportHandOver ParseHandOverLines(const QStringList& lines, const std::function<void()>& emptyRate) {
    // Too many lines are refused as well as too few, under the same error number.
    if (lines.size() != HandOverLineCount)
        basic::Raise(basic::err::InputPastEndOfFile,
                     basic::Error::DescriptionOf(basic::err::InputPastEndOfFile) + QStringLiteral(" (") +
                         HandOverFileName + QStringLiteral(" : ") + QString::number(lines.size()) +
                         QStringLiteral(" lignes au lieu de ") + QString::number(HandOverLineCount) +
                         QLatin1Char(')'));
    ReportHandOver h;
    Reader reader(lines, emptyRate);
    Walk(h, reader);
    return h;
}

void WriteHandOverFiles(const QString& folder, const ReportHandOver& h, const sheet::Workbook& bill) {
    fs::WriteTextLines(folder + HandOverFileName, HandOverLines(h), fs::TextEncoding::Cp1252OrUtf8);
    fs::WriteAllBytesAtomic(folder + BillBookFileName, bill.ToBytes());
}

ReportHandOver ReadHandOverFiles(const QString& folder, sheet::Workbook& bill, const std::function<void()>& emptyRate) {
    ReportHandOver h = ParseHandOverLines(fs::ReadTextLines(folder + HandOverFileName), emptyRate);
    // Read after the text has parsed, so a bad text file raises before `bill` is touched.
    bill.Read(folder + BillBookFileName);
    return h;
}

void WriteMarker(const QString& folder, const QString& name, const QString& line) {
    fs::WriteTextLines(folder + name, {line});
}

} // namespace PassThroughReportGen
