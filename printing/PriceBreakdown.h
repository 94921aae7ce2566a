#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace db {
class Database;
}

// The administrative price breakdown of a task: its settings file, the rows its build-up lines
// make and the figures of each row, apart from any window and any printer. The printout of the
// print dialog draws what these routines give.
namespace PriceBreakdown {

// --- The settings file: Decomp.TMP of the temporary folder, and the .dcp files of the user.
// One line per rate kind of the four lists ("0#MO 07 - Maçon": the list, "#", the kind's key and,
// since the names are kept beside the numbers, " - " and the name shown), four percentage lines
// ("# 45") and the two option lines ("#1" or "#0": the build-up sum, then the compensation).

inline constexpr int ListCount = 4;
inline constexpr int KindCount = 100;

// One item of a list: a labour kind ("MO") or a supply kind ("FO") and its number 0 to 99; the
// name as the file kept it, nothing for a line of a file written without names.
struct KindItem {
    int list = 0;
    bool labour = false;
    int kind = 0;
    std::optional<QString> storedName;
    // "MO 07" or "FO 00".
    QString Key() const;
};

struct SettingsFile {
    std::vector<KindItem> items;
    // The four percentages as the boxes show them.
    std::array<QString, 4> percents;
    bool respectMinuteSum = false; // "Respecter la somme issue minutes : ignorer le border."
    bool compensate = false;       // "Compenser automatiquement l'arrondi du bordereau"
};

// What reading a settings file gave: `complete` when every line the file must have was there and
// readable; otherwise `file` holds what was read before the fault.
struct ReadResult {
    SettingsFile file;
    bool complete = false;
    // How far the read went: the percentages it gave, and whether it reached the options.
    int percentsRead = 0;
};

// The file's lines by the reading rules; percentages that are no numbers make it incomplete.
ReadResult ParseSettings(const QStringList& lines);
ReadResult ReadSettingsFile(const QString& windowsPath);
// The lines of a file: the item texts as the lists show them (key, " - ", name), in list order,
// then the percentages and the options.
QStringList SettingsLines(const std::vector<std::pair<int, QString>>& itemTexts, const std::array<double, 4>& percents,
                          bool respectMinuteSum, bool compensate);
void WriteSettingsFile(const QString& windowsPath, const QStringList& lines);
// A percentage in the file's form: a blank in front of a value that is not negative, "." as the
// decimal separator, no grouping, no leading zero before the separator.
QString PercentText(double value);
// The value of a box's text: the text with "0" in front, read with the locale's rules.
double BoxValue(const QString& text);

// Decomp.TMP of the temporary folder.
QString SettingsPath();

// The names the items of a quotation's rate kinds show (kinds 0 to 99): labour kind names and
// supply kind names; supply kind 0 is "Matériels non spécifiés".
struct KindNames {
    std::array<QString, KindCount> labour;
    std::array<QString, KindCount> supply;
};
// The item text of a kind as a file gives it: key, " - " and the kind's full name.
QString ItemText(bool labour, int kind, const KindNames& names);
// True when a name kept by the file is not the one the quotation now gives that kind.
bool NameDiffers(const KindItem& item, const KindNames& names);
// True when any item of the file names a kind by another name than the quotation does.
bool KindsDiffer(const SettingsFile& file, const KindNames& names);

// --- The settings of a printout.
struct DecompositionSettings {
    std::array<int, KindCount> SupplyKindCategory{};
    std::array<int, KindCount> LabourKindCategory{};
    double SocialChargesPercent = 0;
    double OverheadsPercent = 0;
    double TaxesPercent = 0;
    double RiskProfitPercent = 0;
    bool RespectMinuteSum = false;
    bool CompensateBillRounding = false;

    double Base() const { return 100 + OverheadsPercent + TaxesPercent; }
    double Gross() const { return Base() * (1 + RiskProfitPercent / 100); }
    double OverheadsShare() const { return OverheadsPercent / Gross(); }
    double TaxesShare() const { return TaxesPercent / Gross(); }
    double RiskProfitShare() const { return (Gross() - Base()) / Gross(); }
};
DecompositionSettings SettingsOf(const SettingsFile& file);

// --- A task and its build-up lines.
struct BreakdownTask {
    QString WPRIndex;
    int WPRPosOnScreen = 0;
    bool WPRForcedMode = false;
    bool WPRByTotal = false;
    double WPRQuantity = 0;
    // The unit selling price of the task in the bill: the bill price.
    double WPRForcedSellingPricePerUnit = 0;
    double WPRInternalQuantity = 0;
    QString WPRLabel;
    QString WPRThirdLines;
    QString WPRUnit;
};

struct BreakdownLine {
    int LineNumber = 0;
    QString Description;
    QString Unit;
    double Quantity = 0;
    double TotalCost = 0;
    int SupplyKind = 0;
    double TotalSupply = 0;
    int TimeKind = 0;
    double TotalAmountForTime = 0;
    double LineSellingPrice = 0;
    QString FreeField;
    double FreeDouble2 = 0;
    // The third character of FreeField: "F" opens a group, "G" goes on with it.
    QChar GroupMark() const { return FreeField.size() >= 3 ? FreeField.at(2) : QChar(u' '); }
};

// The lines of a task by their number (line 0 is the sheet's header line); numbers that no line
// has stay empty.
struct TaskLines {
    std::vector<std::optional<BreakdownLine>> byNumber;
    const BreakdownLine& Line(int number) const; // raises 3021 for a missing line
};

// The tasks of the quotation in display order, and the lines of one task, through a connection
// to the quotation file.
std::vector<BreakdownTask> ReadTasks(db::Database& quotation);
TaskLines ReadTaskLines(db::Database& quotation, const QString& taskIndex);

// The rate coefficients of the quotation, kinds 0 to 99.
struct Coefficients {
    std::array<double, KindCount> supply{};
    std::array<double, KindCount> labour{};
};

// One printed row: one line, or a group of an "F" or "G" line and the "G" lines after it.
struct BreakdownRow {
    int firstLine = 0;
    int lastLine = 0;
    std::array<double, 4> buckets{};
    double SupplyValue = 0, LabourValue = 0, SellingValue = 0;
    // Whether one of its lines carries a forced price.
    bool forcedLine = false;
    double RowPrice = 0;
    double RiskProfit = 0, Taxes = 0, Overheads = 0;
    double Equipment = 0, Wages = 0, SocialCharges = 0, Materials = 0, Subcontracting = 0;
};

// The ten sums of a sheet, in the order of the printout's columns.
struct BreakdownTotals {
    double Wages = 0, SocialCharges = 0, Materials = 0, Subcontracting = 0, Equipment = 0;
    double Overheads = 0, Taxes = 0, RiskProfit = 0, RowPrice = 0;
};

// The number of the task's last line, 0 when it has none.
int LastLine(const TaskLines& lines);
// The last line that is not empty (a trimmed description, a cost or a quantity), 0 when all are.
int LastPrintableLine(const TaskLines& lines, int lastLine);
// The row that starts at line n, and the line after it.
BreakdownRow NextRow(const TaskLines& lines, int n, int lastLine, const DecompositionSettings& settings,
                     const Coefficients& coefficients, int& next);
// The unit price the lines give; nothing when a line of a row carries a forced price.
std::optional<double> ComputedUnitPrice(const BreakdownTask& task, const TaskLines& lines, int lastPrintable,
                                        const DecompositionSettings& settings, const Coefficients& coefficients);
// The ratio that brings the row prices to the bill price; 1 when no compensation applies, and when
// the lines give no price to compensate.
double CompensationRatio(const DecompositionSettings& settings, double billPrice, double computedUnitPrice);
// The row's price and its nine parts.
void RowParts(BreakdownRow& row, const BreakdownTask& task, const DecompositionSettings& settings, double ratio);
struct HeaderPrice {
    double unit = 0;
    double total = 0;
};
HeaderPrice HeaderPrices(const BreakdownTask& task, const DecompositionSettings& settings, double computedUnitPrice);

// Whether a value is shown (and counted): the price when it is not 0, a part when it rounds to
// something.
bool PriceShown(double rowPrice);
bool PartShown(double part);
// Adds what the row shows to the totals.
void AddToTotals(BreakdownTotals& totals, const BreakdownRow& row);
// The selling price of the sheet's totals row: the bill price under compensation, else the sum of
// the shown row prices.
double TotalSellingPrice(const BreakdownTotals& totals, const BreakdownTask& task,
                         const DecompositionSettings& settings);

// The whole sheet of one task, as the printout and the tests take it.
struct TaskSheet {
    std::vector<BreakdownRow> rows;
    BreakdownTotals totals;
    double computedUnitPrice = 0;
    double ratio = 1;
    HeaderPrice header;
};
// Nothing when a line carries a forced price. Read errors (a line missing, an overflow) raise.
std::optional<TaskSheet> ComputeSheet(const BreakdownTask& task, const TaskLines& lines,
                                      const DecompositionSettings& settings, const Coefficients& coefficients);

} // namespace PriceBreakdown
