/*
 * Turns the build-up lines of a task into the rows, cost parts and totals of a price breakdown
 * sheet, and reads and writes the settings that steer the split. ParseSettings makes a
 * SettingsFile from text lines, and SettingsOf turns it into arrays that point each rate kind to
 * one of four buckets. ReadTasks and ReadTaskLines load the quotation. ComputeSheet then prices
 * the whole task, derives the compensation ratio from that price, and walks the same rows again to
 * split and total them. A missing line, a kind out of range or a figure that is not finite raises
 * an error, while a forced line price gives an empty result.
 */
#include "printing/PriceBreakdown.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/fs/TextFile.h"

#include <cmath>

namespace PriceBreakdown {
namespace {

const QString NameSeparator = QStringLiteral(" - ");

// Positions count from 1, so start 3 is index 2. A start past the end gives an empty string, which
// lets the parsers probe short lines without checking their length first.
QString Mid(const QString& s, int start, int length) {
    return start - 1 < s.size() ? s.mid(start - 1, length) : QString();
}

double ToDouble(const QVariant& v) {
    return v.isNull() || !v.isValid() ? 0 : v.toDouble();
}

int ToInt(const QVariant& v) {
    return v.isNull() || !v.isValid() ? 0 : v.toInt();
}

QString ToText(const QVariant& v) {
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}

// A list line: "0#MO 07", with or without " - " and the name after the key.
std::optional<KindItem> ParseListLine(const QString& line) {
    KindItem item;
    const double list = basic::Val(Mid(line, 1, 1));
    // The digit test is needed besides the range test, because Val gives 0 for text that is no
    // number and such a line would pass as list 0.
    if (list < 0 || list >= ListCount || line.isEmpty() || !line.at(0).isDigit())
        return std::nullopt;
    item.list = int(list);
    // Whatever is not "MO" counts as a supply kind; the letters "FO" are not checked.
    item.labour = Mid(line, 3, 2) == QLatin1String("MO");
    const QString number = Mid(line, 6, 2);
    if (number.trimmed().isEmpty())
        return std::nullopt;
    const double kind = basic::Val(number);
    if (kind < 0 || kind >= KindCount)
        return std::nullopt;
    item.kind = int(kind);
    // In "0#MO 07 - Maçon" the separator starts at index 7 and the name at index 10. A separator
    // with nothing after it stores an empty name, which NameDiffers treats differently from no
    // name at all.
    if (line.size() > 7 && line.mid(7).startsWith(NameSeparator))
        item.storedName = line.mid(7 + NameSeparator.size());
    return item;
}

// A percentage line: its first "," and first "." become the locale's separator, then characters
// 2 to 21 are the value.
QString PercentOfLine(QString line) {
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    if (comma >= 0)
        line.replace(comma, 1, DecimalSeparator);
    const qsizetype point = line.indexOf(QLatin1Char('.'));
    if (point >= 0)
        line.replace(point, 1, DecimalSeparator);
    return Mid(line, 2, 20).trimmed();
}

bool OptionOfLine(const QString& line) {
    // "#1" gives "1" and counts as set; any other text, or a line too short, counts as not set.
    return Mid(line, 2, 5).trimmed() == QLatin1String("1");
}

QString SharpLine(const QString& text) {
    return QStringLiteral("#") + text;
}

// The two values of a row that the rounding to cents of the original language gives.
double Cents(double value) {
    return basic::Round(value, 2);
}

// Floating-point division by zero does not throw in C++, so infinities and NaN would run on into
// the sums unless they are turned into an error here.
void CheckFinite(double value) {
    if (!std::isfinite(value))
        basic::Raise(basic::err::Overflow);
}

} // namespace

QString KindItem::Key() const {
    return (labour ? QStringLiteral("MO ") : QStringLiteral("FO ")) + QStringLiteral("%1").arg(kind, 2, 10, QLatin1Char('0'));
}

// Reads strictly in order: list lines, four percentages, two options. Each early return leaves
// `complete` false and keeps what was read so far; lines after the options are ignored.
ReadResult ParseSettings(const QStringList& lines) {
    ReadResult result;
    qsizetype i = 0;
    // The second character tells the sections apart: list lines have "#" there ("0#MO 07"), while
    // a percentage line such as "# 45" has it in front.
    while (i < lines.size() && Mid(lines[i], 2, 1) == QLatin1String("#")) {
        const std::optional<KindItem> item = ParseListLine(lines[i]);
        if (!item)
            return result;
        result.file.items.push_back(*item);
        ++i;
    }
    for (int p = 0; p < 4; ++p, ++i) {
        if (i >= lines.size())
            return result;
        const QString text = PercentOfLine(lines[i]);
        double value = 0;
        // An empty percentage is accepted and becomes 0 later in BoxValue; text that is no number
        // stops the read before it is stored.
        if (!text.isEmpty() && !basic::TryParseNumber(text, value))
            return result;
        result.file.percents[size_t(p)] = text;
        result.percentsRead = p + 1;
    }
    if (i + 1 >= lines.size())
        return result;
    // File order: the build-up sum first, then the compensation, which wins when both are set.
    result.file.respectMinuteSum = OptionOfLine(lines[i]);
    result.file.compensate = OptionOfLine(lines[i + 1]);
    // The two options must not both stay set, since CompensationRatio gives 1 as soon as the
    // minute sum is respected, while TotalSellingPrice looks at the compensation flag alone.
    if (result.file.compensate)
        result.file.respectMinuteSum = false;
    result.complete = true;
    return result;
}

ReadResult ReadSettingsFile(const QString& windowsPath) {
    return ParseSettings(fs::ReadTextLines(windowsPath));
}

// 45 becomes " 45", 0.5 becomes " .5" and -0.5 becomes "-.5". The number is formatted with "."
// whatever the locale, and PercentOfLine swaps in the locale's separator on reading.
QString PercentText(double value) {
    QString text = QString::number(value, 'g', 15);
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return value < 0 ? text : QLatin1Char(' ') + text;
}

// The "0" in front turns an empty box into 0 and ".5" into "0.5". Text that still cannot be read
// gives 0 rather than an error.
double BoxValue(const QString& text) {
    double value = 0;
    return basic::TryParseNumber(QLatin1Char('0') + text.trimmed(), value) ? value : 0;
}

// The order must match what ParseSettings expects, as the percentage and option lines carry no
// label and are known by position only.
QStringList SettingsLines(const std::vector<std::pair<int, QString>>& itemTexts, const std::array<double, 4>& percents,
                          bool respectMinuteSum, bool compensate) {
    QStringList lines;
    for (const auto& [list, text] : itemTexts)
        lines << QString::number(list) + QLatin1Char('#') + text;
    for (double p : percents)
        lines << SharpLine(PercentText(p));
    lines << SharpLine(respectMinuteSum ? QStringLiteral("1") : QStringLiteral("0"));
    lines << SharpLine(compensate ? QStringLiteral("1") : QStringLiteral("0"));
    return lines;
}

void WriteSettingsFile(const QString& windowsPath, const QStringList& lines) {
    // Windows-1252 holds accented letters such as "ç" in one byte; characters outside that code
    // page cannot be represented in the file.
    fs::WriteTextLines(windowsPath, lines, fs::TextEncoding::Cp1252);
}

QString SettingsPath() {
    // The name is appended directly, so TempFolder has to end with a path separator.
    return TempFolder + QStringLiteral("Decomp.TMP");
}

// `kind` indexes the name arrays unchecked and must be 0 to 99. Supply kind 0 takes its translated
// fixed text, so names.supply[0] is not read.
QString ItemText(bool labour, int kind, const KindNames& names) {
    KindItem item;
    item.labour = labour;
    item.kind = kind;
    QString name;
    if (labour)
        name = names.labour[size_t(kind)];
    else if (kind == 0)
        name = Localize::TranslateText(QStringLiteral("Matériels non spécifiés"));
    else
        name = names.supply[size_t(kind)];
    return item.Key() + NameSeparator + name;
}

bool NameDiffers(const KindItem& item, const KindNames& names) {
    if (!item.storedName)
        return false;
    // The current name is cut out of ItemText, so the fixed text of supply kind 0 applies here
    // too. For "MO 07 - Maçon" the first 5 + 3 characters go and "Maçon" is left.
    const QString now = ItemText(item.labour, item.kind, names).mid(item.Key().size() + NameSeparator.size());
    const QString kept = item.storedName->trimmed();
    // The default set shows an unassigned labour kind without its name.
    if (kept.isEmpty() && item.labour && now.contains(QStringLiteral("Taux non attribué")))
        return false;
    return kept != now.trimmed();
}

bool KindsDiffer(const SettingsFile& file, const KindNames& names) {
    for (const KindItem& item : file.items)
        if (NameDiffers(item, names))
            return true;
    return false;
}

// Kinds that the file does not list keep category 0, so their amounts fall into the bucket that
// feeds wages and social charges. If a kind is listed twice, the later item wins.
DecompositionSettings SettingsOf(const SettingsFile& file) {
    DecompositionSettings s;
    for (const KindItem& item : file.items)
        (item.labour ? s.LabourKindCategory : s.SupplyKindCategory)[size_t(item.kind)] = item.list;
    // The percentages are known by position only: social charges, overheads, taxes, then risk and
    // profit.
    s.SocialChargesPercent = BoxValue(file.percents[0]);
    s.OverheadsPercent = BoxValue(file.percents[1]);
    s.TaxesPercent = BoxValue(file.percents[2]);
    s.RiskProfitPercent = BoxValue(file.percents[3]);
    s.RespectMinuteSum = file.respectMinuteSum;
    s.CompensateBillRounding = file.compensate;
    return s;
}

// Gaps in the numbering raise just like numbers out of range, so a walk over consecutive numbers
// stops with an error at the first missing line.
const BreakdownLine& TaskLines::Line(int number) const {
    if (number < 0 || number >= int(byNumber.size()) || !byNumber[size_t(number)])
        basic::Raise(db::err::NoCurrentRecord);
    return *byNumber[size_t(number)];
}

std::vector<BreakdownTask> ReadTasks(db::Database& quotation) {
    std::vector<BreakdownTask> tasks;
    const db::RecordsetPtr r = quotation.OpenRecordset(
        QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRForcedMode, WPRByTotal, WPRQuantity, "
                       "WPRForcedSellingPricePerUnit, WPRInternalQuantity, WPRLabel, WPRThirdLines, WPRUnit "
                       "FROM WordProc ORDER BY WPRPosOnScreen"),
        db::dbOpenSnapshot);
    for (; !r->EOF_(); r->MoveNext()) {
        BreakdownTask t;
        // Fields are read by position, so the indexes must follow the column order of the SELECT.
        // Null columns become 0 or empty text.
        t.WPRIndex = ToText(r->Fields(0).Value());
        t.WPRPosOnScreen = ToInt(r->Fields(1).Value());
        t.WPRForcedMode = ToDouble(r->Fields(2).Value()) != 0;
        t.WPRByTotal = ToDouble(r->Fields(3).Value()) != 0;
        t.WPRQuantity = ToDouble(r->Fields(4).Value());
        t.WPRForcedSellingPricePerUnit = ToDouble(r->Fields(5).Value());
        t.WPRInternalQuantity = ToDouble(r->Fields(6).Value());
        t.WPRLabel = ToText(r->Fields(7).Value());
        t.WPRThirdLines = ToText(r->Fields(8).Value());
        t.WPRUnit = ToText(r->Fields(9).Value());
        tasks.push_back(std::move(t));
    }
    r->Close();
    return tasks;
}

TaskLines ReadTaskLines(db::Database& quotation, const QString& taskIndex) {
    TaskLines lines;
    // Line numbers of 10000 and above are no build-up lines of the sheet.
    const db::RecordsetPtr r = quotation.OpenRecordset(
        QStringLiteral("SELECT LineNumber, Description, Unit, Quantity, TotalCost, SupplyKind, TotalSupply, TimeKind, "
                       "TotalAmountForTime, LineSellingPrice, FreeField, FreeDouble2 FROM Minute "
                       "WHERE TaskIndex = ? AND LineNumber >= 0 AND LineNumber < 10000 ORDER BY LineNumber"),
        db::dbOpenSnapshot, {taskIndex});
    for (; !r->EOF_(); r->MoveNext()) {
        BreakdownLine l;
        l.LineNumber = ToInt(r->Fields(0).Value());
        l.Description = ToText(r->Fields(1).Value());
        l.Unit = ToText(r->Fields(2).Value());
        l.Quantity = ToDouble(r->Fields(3).Value());
        l.TotalCost = ToDouble(r->Fields(4).Value());
        l.SupplyKind = ToInt(r->Fields(5).Value());
        l.TotalSupply = ToDouble(r->Fields(6).Value());
        l.TimeKind = ToInt(r->Fields(7).Value());
        l.TotalAmountForTime = ToDouble(r->Fields(8).Value());
        l.LineSellingPrice = ToDouble(r->Fields(9).Value());
        l.FreeField = ToText(r->Fields(10).Value());
        l.FreeDouble2 = ToDouble(r->Fields(11).Value());
        // The query keeps numbers within 0 to 9999, which makes the cast valid and bounds the
        // vector at 10000 slots. Skipped numbers leave empty slots, and a repeated number
        // overwrites the earlier line.
        if (lines.byNumber.size() <= size_t(l.LineNumber))
            lines.byNumber.resize(size_t(l.LineNumber) + 1);
        lines.byNumber[size_t(l.LineNumber)] = std::move(l);
    }
    r->Close();
    return lines;
}

// Stops above 0, so a task with only its header line gives 0.
int LastLine(const TaskLines& lines) {
    for (int n = int(lines.byNumber.size()) - 1; n > 0; --n)
        if (lines.byNumber[size_t(n)])
            return n;
    return 0;
}

int LastPrintableLine(const TaskLines& lines, int lastLine) {
    int last = lastLine;
    while (last > 0) {
        const BreakdownLine& l = lines.Line(last);
        if (!l.Description.trimmed().isEmpty() || l.TotalCost != 0 || l.Quantity != 0)
            break;
        --last;
    }
    return last;
}

BreakdownRow NextRow(const TaskLines& lines, int n, int lastLine, const DecompositionSettings& settings,
                     const Coefficients& coefficients, int& next) {
    BreakdownRow row;
    row.firstLine = n;
    row.lastLine = n;
    const QChar mark = lines.Line(n).GroupMark();
    if (mark == u'F' || mark == u'G')
        while (row.lastLine < lastLine && lines.Line(row.lastLine + 1).GroupMark() == u'G')
            ++row.lastLine;
    for (int k = row.firstLine; k <= row.lastLine; ++k) {
        const BreakdownLine& l = lines.Line(k);
        // Checked before use because the kinds come from the database and std::array indexing has
        // no bounds check.
        if (l.SupplyKind < 0 || l.SupplyKind >= KindCount || l.TimeKind < 0 || l.TimeKind >= KindCount)
            basic::Raise(basic::err::SubscriptOutOfRange);
        const double supply = l.TotalSupply * coefficients.supply[size_t(l.SupplyKind)];
        const double labour = l.TotalAmountForTime * coefficients.labour[size_t(l.TimeKind)];
        CheckFinite(supply);
        CheckFinite(labour);
        row.SupplyValue += supply;
        row.LabourValue += labour;
        // Selling prices are summed as stored; the coefficients apply to supply and labour only.
        row.SellingValue += l.LineSellingPrice;
        row.buckets[size_t(settings.SupplyKindCategory[size_t(l.SupplyKind)])] += supply;
        row.buckets[size_t(settings.LabourKindCategory[size_t(l.TimeKind)])] += labour;
        if (l.FreeDouble2 != 0)
            row.forcedLine = true;
    }
    // Lies at least one past n, which is what ends the callers' loops.
    next = row.lastLine + 1;
    return row;
}

std::optional<double> ComputedUnitPrice(const BreakdownTask& task, const TaskLines& lines, int lastPrintable,
                                        const DecompositionSettings& settings, const Coefficients& coefficients) {
    double total = 0;
    for (int n = 1, next = 1; n <= lastPrintable; n = next) {
        const BreakdownRow row = NextRow(lines, n, lastPrintable, settings, coefficients, next);
        // Every line of a row counts: a forced price on a line after the first is as forced.
        if (row.forcedLine)
            return std::nullopt;
        // Supply and labour are added before rounding: 10.004 + 5.004 gives 15.01, whereas
        // rounding each first would give 15.00. Selling values are not rounded.
        total += settings.RespectMinuteSum ? row.SellingValue : Cents(row.SupplyValue + row.LabourValue);
    }
    // A task priced by total has lines for the whole quantity, so the sum is divided to get a unit
    // price; the quantity test avoids dividing by zero.
    if (task.WPRByTotal && task.WPRQuantity != 0)
        total /= task.WPRQuantity;
    CheckFinite(total);
    return total;
}

double CompensationRatio(const DecompositionSettings& settings, double billPrice, double computedUnitPrice) {
    if (!settings.CompensateBillRounding || settings.RespectMinuteSum)
        return 1;
    // Lines that give no price leave nothing to bring to the bill price.
    if (computedUnitPrice == 0)
        return 1;
    // A bill price of 12.50 against a computed 12.40 gives about 1.00806, by which RowParts
    // multiplies the row prices.
    return Wendrix::RoundValue(billPrice, 2) / computedUnitPrice;
}

// Call it once per row from NextRow, as the buckets are divided in place and a second call would
// divide them again. The ratio touches only the price from supply and labour, not the selling
// value.
void RowParts(BreakdownRow& row, const BreakdownTask& task, const DecompositionSettings& settings, double ratio) {
    row.RowPrice = settings.RespectMinuteSum ? row.SellingValue : Cents(row.SupplyValue + row.LabourValue) * ratio;
    if (task.WPRByTotal && task.WPRQuantity != 0) {
        row.RowPrice /= task.WPRQuantity;
        for (double& b : row.buckets)
            b /= task.WPRQuantity;
    }
    // The shares are parts of the final price. With overheads 10, taxes 5 and risk and profit 20,
    // Base() is 115 and Gross() 138, so a price of 138 splits into 23, 5 and 10 and leaves 100 as
    // direct cost.
    row.RiskProfit = row.RowPrice * settings.RiskProfitShare();
    row.Taxes = row.RowPrice * settings.TaxesShare();
    row.Overheads = row.RowPrice * settings.OverheadsShare();
    const double direct = row.RowPrice - row.RiskProfit - row.Taxes - row.Overheads;
    const double s = row.buckets[0] + row.buckets[1] + row.buckets[2] + row.buckets[3];
    if (s == 0) {
        row.Wages = row.SocialCharges = row.Materials = row.Subcontracting = row.Equipment = 0;
    } else {
        // The buckets serve only as proportions, so they need no ratio of their own. With direct
        // 100, buckets 30, 50, 0, 20 and social charges of 40 percent, k is 1, wages are 18,
        // social charges 12, materials 50 and equipment 20.
        const double k = direct / s;
        const double c = settings.SocialChargesPercent / 100;
        row.Wages = row.buckets[0] * k * (1 - c);
        row.SocialCharges = row.buckets[0] * k * c;
        row.Materials = row.buckets[1] * k;
        row.Subcontracting = row.buckets[2] * k;
        row.Equipment = row.buckets[3] * k;
    }
    // Also catches settings for which Gross() is 0, since the shares then divide by zero.
    for (double v : {row.RowPrice, row.RiskProfit, row.Taxes, row.Overheads, row.Wages, row.SocialCharges,
                     row.Materials, row.Subcontracting, row.Equipment})
        CheckFinite(v);
}

HeaderPrice HeaderPrices(const BreakdownTask& task, const DecompositionSettings& settings, double computedUnitPrice) {
    HeaderPrice h;
    h.unit = settings.RespectMinuteSum ? computedUnitPrice : task.WPRForcedSellingPricePerUnit;
    // Both factors are rounded first and the product is not: 12.346 and 3.004 give 12.35 * 3.00 =
    // 37.05.
    h.total = Wendrix::RoundValue(h.unit, 2) * Wendrix::RoundValue(task.WPRInternalQuantity, 2);
    return h;
}

bool PriceShown(double rowPrice) {
    return rowPrice != 0;
}

bool PartShown(double part) {
    return Wendrix::RoundValue(part, 2) != 0;
}

void AddToTotals(BreakdownTotals& t, const BreakdownRow& row) {
    if (PriceShown(row.RowPrice))
        t.RowPrice += row.RowPrice;
    // Parts that round to 0 are left out, so ten rows of 0.004 total 0 and not 0.04. Parts that
    // count are added unrounded.
    const auto add = [](double& total, double part) {
        if (PartShown(part))
            total += part;
    };
    add(t.Wages, row.Wages);
    add(t.SocialCharges, row.SocialCharges);
    add(t.Materials, row.Materials);
    add(t.Subcontracting, row.Subcontracting);
    add(t.Equipment, row.Equipment);
    add(t.Overheads, row.Overheads);
    add(t.Taxes, row.Taxes);
    add(t.RiskProfit, row.RiskProfit);
}

double TotalSellingPrice(const BreakdownTotals& totals, const BreakdownTask& task,
                         const DecompositionSettings& settings) {
    return settings.CompensateBillRounding ? task.WPRForcedSellingPricePerUnit : totals.RowPrice;
}

std::optional<TaskSheet> ComputeSheet(const BreakdownTask& task, const TaskLines& lines,
                                      const DecompositionSettings& settings, const Coefficients& coefficients) {
    TaskSheet sheet;
    const int last = LastPrintableLine(lines, LastLine(lines));
    // This first pass must finish before any row is split, because the ratio depends on the price
    // of all rows together.
    const std::optional<double> computed = ComputedUnitPrice(task, lines, last, settings, coefficients);
    if (!computed)
        return std::nullopt;
    sheet.computedUnitPrice = *computed;
    sheet.ratio = CompensationRatio(settings, task.WPRForcedSellingPricePerUnit, *computed);
    sheet.header = HeaderPrices(task, settings, *computed);
    // Uses the same `last` as the first pass, so the lines group into the same rows. With no
    // printable line the loop is skipped, leaving no rows, zero totals and a ratio of 1.
    for (int n = 1, next = 1; n <= last; n = next) {
        BreakdownRow row = NextRow(lines, n, last, settings, coefficients, next);
        // Must come before AddToTotals, which reads the price and parts set here.
        RowParts(row, task, settings, sheet.ratio);
        AddToTotals(sheet.totals, row);
        sheet.rows.push_back(row);
    }
    return sheet;
}

} // namespace PriceBreakdown
