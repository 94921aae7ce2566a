// The special columns on the build-up rows of "Bordereau avec minutes": the figure each line gives
// a column of its kind, the sums of condensed groups, the sub-total of each task and the chapter
// totals, on the engine's figures and in the real report window on a real hand-over.
#include "reportgen/engine/DetailSpecialColumns.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "reportgen/engine/ReportPages.h"
#include "tests/reportgen/ReportWindowFixture.h"

namespace {

using testsupport::QuotationLine;
using testsupport::TaskIndex;
namespace special = DetailSpecialColumns;

// The rates of the hand-over the figures read, put back after the test.
class HandOverRates {
public:
    HandOverRates() : kept_(::HandOver) {
        auto& h = ::HandOver;
        h.CurrencyRates[1] = 1;
        h.CurrencyRates[2] = 0.5;
        h.HourlyRateUnitsPerHour[3] = 1;
        h.HourlyRateUnitsPerHour[4] = 7;
        h.HourlyRatesInBase[3] = 40;
        h.HourlyRatesInBase[4] = 30;
    }
    ~HandOverRates() { ::HandOver = kept_; }

private:
    PassThroughReportGen::ReportHandOver kept_;
};

SpecialLineFigures Line(std::initializer_list<std::pair<double SpecialLineFigures::*, double>> values) {
    SpecialLineFigures l;
    for (const auto& [field, value] : values)
        l.*field = value;
    return l;
}

using F = SpecialLineFigures;

TEST(DetailSpecialColumnsFigures, EachCodeGivesItsFigureForBothSignsWithAndWithoutQuantity) {
    HandOverRates rates;
    const SpecialLineFigures supply = Line({{&F::supplyKind, 5},
                                            {&F::quantity, 4},
                                            {&F::totalSupply, 100},
                                            {&F::kspForSupply, 1.5},
                                            {&F::freeDouble2, 7},
                                            {&F::localDouble, 1}});
    const SpecialLineFigures noQuantity = Line({{&F::supplyKind, 5},
                                                {&F::pricePerUnit, 10},
                                                {&F::coeffOnPrice, 2},
                                                {&F::priceOff, 10},
                                                {&F::localDouble, 1},
                                                {&F::kspForSupply, 1.5}});
    const SpecialLineFigures foreign =
        Line({{&F::supplyKind, 5}, {&F::pricePerUnit, 10}, {&F::localDouble, 2}});
    const SpecialLineFigures labour = Line({{&F::timeKind, 4},
                                            {&F::quantity, 2},
                                            {&F::totalAmountForTime, 60},
                                            {&F::kspForTime, 1.2},
                                            {&F::totalTime, 3},
                                            {&F::freeDouble2, -1}});
    const SpecialLineFigures noTime =
        Line({{&F::timeKind, 4}, {&F::timePerUnit, 0.5}, {&F::coeffOnTime, 2}, {&F::kspForTime, 1.2}});
    const SpecialLineFigures noTimeAtAll = Line({{&F::timeKind, 4}});
    const SpecialLineFigures currency =
        Line({{&F::localDouble, 2}, {&F::quantity, 2}, {&F::totalCost, 30}, {&F::lineSellingPrice, 50}});
    const SpecialLineFigures currencyNoQuantity =
        Line({{&F::localDouble, 2}, {&F::totalCost, 30}, {&F::lineSellingPrice, 50}});
    // Kinds at the edges of the types a definition lists, and kinds no type can be.
    const auto ofKind = [](double kind) {
        return Line({{&F::supplyKind, kind}, {&F::quantity, 2}, {&F::totalSupply, 10}});
    };
    const SpecialLineFigures kind0 = ofKind(0), kind63 = ofKind(63), kind64 = ofKind(64), kind99 = ofKind(99),
                             kindHalf = ofKind(5.5), kindNegative = ofKind(-1), kind128 = ofKind(128);
    const struct {
        const char* definition;
        const SpecialLineFigures* line;
        bool matches;
        double value;
    } cases[] = {
        {"FO-PRID:00", &kind0, true, 5},
        {"FO-PRID:6499", &kind63, false, 5},
        {"FO-PRID:0164", &kind64, true, 5},
        {"FO-PRID:63", &kind64, false, 5},
        {"FO-PRID:99", &kind99, true, 5},
        {"FO-PRID:05", &kindHalf, false, 5},
        {"FO-PRID:-1", &kindNegative, true, 5},
        {"FO-PRID:01", &kindNegative, false, 5},
        {"FO-PRID:0001", &kind128, false, 5},
        {"FO-PRID:0005", &supply, true, 25},
        {"FO+PRID:0005", &supply, true, 25},
        {"FO-PRID:0003", &supply, false, 25},
        {"FO-PRID:050", &supply, true, 25},
        {"FO-PRID:0", &supply, false, 25},
        {"FO-PVID:05", &supply, true, 37.5},
        {"FO-PFID:05", &supply, true, 7},
        {"FO+QTID:05", &supply, true, 4},
        {"FO-PRID:05", &noQuantity, true, 18},
        {"FO-PVID:05", &noQuantity, true, 27},
        {"FO-PRID:05", &foreign, true, 5},
        {"FO-QTID:05", &noQuantity, true, 0},
        {"MO-PRID:04", &labour, true, 30},
        {"MO+PVID:04", &labour, true, 36},
        {"MO-HRID:04", &labour, true, 1.5},
        {"MO-PFID:04", &labour, true, 0},
        {"MO-HRID:04", &noTime, true, 7},
        {"MO-PRID:04", &noTime, true, 210},
        {"MO-PVID:04", &noTime, true, 252},
        {"MO-PRID:04", &noTimeAtAll, true, 0},
        {"MO-PRID:05", &supply, false, 0},
        {"MN-PRID:02", &currency, true, 15},
        {"MN+PVID:02", &currency, true, 25},
        {"MN-PRID:02", &currencyNoQuantity, true, 0},
        {"MN-PVID:02", &currencyNoQuantity, true, 0},
    };
    for (const auto& c : cases) {
        const QString d = QString::fromLatin1(c.definition);
        EXPECT_EQ(special::Matches(d, *c.line), c.matches) << c.definition;
        if (c.matches) {
            EXPECT_DOUBLE_EQ(special::UnitValue(d, *c.line), c.value) << c.definition;
        }
    }
}

TEST(DetailSpecialColumnsFigures, AGroupSumsItsLinesAndADashCodeDividesByTheHeadQuantity) {
    const SpecialLineFigures head =
        Line({{&F::supplyKind, 5}, {&F::quantity, 2}, {&F::totalSupply, 100}, {&F::freeDouble2, -1}});
    const SpecialLineFigures below =
        Line({{&F::supplyKind, 5}, {&F::quantity, 3}, {&F::totalSupply, 60}, {&F::freeDouble2, 4}});
    const struct {
        const char* definition;
        double sum;
        bool divides;
    } cases[] = {{"FO-PRID:05", 160, true},
                 {"FO+PRID:05", 160, false},
                 {"FO-PFID:05", 12, true},
                 {"FO+QTID:05", 5, false}};
    for (const auto& c : cases) {
        const QString d = QString::fromLatin1(c.definition);
        EXPECT_DOUBLE_EQ(special::GroupAddend(d, head) + special::GroupAddend(d, below), c.sum)
            << c.definition;
        EXPECT_EQ(special::DividesByGroupQuantity(d), c.divides) << c.definition;
    }
}

// One chapter of quantity 1 with a wall of quantity 3 (two lines of supply kind 5: 8 for 4 units
// and 10 for 2, a line of kind 3, and a condensed group of two lines of kind 5, 100 and 60, its
// head of quantity 2) and a roof of quantity 1 (one line of kind 5: 20 for 1).
testsupport::QuotationContent DetailQuotation() {
    testsupport::QuotationContent c;
    c.tasks.push_back(testsupport::BranchTask(TaskIndex({1}), 0, QString()));
    c.tasks.push_back(testsupport::BranchTask(TaskIndex({1, 1}), 1, QStringLiteral("Gros oeuvre")));
    const auto task = [&](const QString& index, int position, const char* label, double quantity) {
        c.tasks.push_back(testsupport::MinuteTask(index, position, QString::fromUtf8(label), quantity, 10.0));
        c.lines.push_back(testsupport::HeaderLine(index, QString::fromUtf8(label)));
    };
    const auto line = [&](const QString& t, int n, const char* text, const char* flags, double q,
                          double supply, int kind) {
        QuotationLine l;
        l.task = t;
        l.line = n;
        l.description = QString::fromUtf8(text);
        l.unit = QStringLiteral("u");
        l.quantity = q;
        l.totalSupply = supply;
        l.totalCost = supply;
        l.fields = {{QStringLiteral("FreeField"), QString::fromLatin1(flags)},
                    {QStringLiteral("SupplyKind"), kind},
                    {QStringLiteral("FreeDouble1"), 1.0},
                    {QStringLiteral("LineSellingPrice"), q}};
        c.lines.push_back(l);
    };
    const QString wall = TaskIndex({1, 1, 1});
    const QString roof = TaskIndex({1, 1, 2});
    task(wall, 2, "Mur", 3);
    line(wall, 1, "Parpaings", "          ", 4, 8, 5);
    line(wall, 2, "Mortier", "          ", 2, 10, 5);
    line(wall, 3, "Enduit", "          ", 1, 50, 3);
    line(wall, 4, "Armatures", "  F       ", 2, 100, 5);
    line(wall, 5, "Ligatures", "  G       ", 3, 60, 5);
    task(roof, 3, "Toit", 1);
    line(roof, 1, "Tuiles", "          ", 1, 20, 5);
    c.supplyKinds = {{3, QStringLiteral("Enduits")}, {5, QStringLiteral("Maçonnerie")}};
    return c;
}

class DetailSpecialColumnsTest : public testsupport::ReportWindowFixture {
protected:
    void SetUp() override {
        ReportWindowFixture::SetUp();
        OpenBuilt(path_, DetailQuotation());
        if (HasFatalFailure())
            return;
        StartPriced();
        // Columns J "FO-PR" and K "FO+PR" of kind 5 with totals, L a formula on J.
        sheet::Workbook& t = *g_->Book[2];
        t.Layout().SetColHidden(10, 12, false, 1);
        t.Layout().SetColWidthTwips(10, 12, 1200, 1);
        const char* codes[] = {"FO-PR", "FO+PR", "FORMULE"};
        const char* lists[] = {"ID:05", "ID:05", "=J3*2"};
        for (int i = 0; i < 3; ++i) {
            t.SetTextSRC(1, 2, 10 + i, QString::fromLatin1(codes[i]));
            t.SetTextSRC(1, 3, 10 + i, QString::fromLatin1(lists[i]));
            t.SetTextSRC(1, 5, 10 + i, i < 2 ? QStringLiteral("Totaux OUI") : QStringLiteral("Totaux NON"));
        }
    }
    sheet::Workbook& Report() { return *g_->Book[1]; }
    int RowOf(const QString& text) {
        for (int r = 1; r <= Report().LastDataRow(1); ++r)
            if (Report().TextSRC(1, r, 2) == text)
                return r;
        return 0;
    }
    // Columns J, K and L of a row, its formula for L.
    std::vector<double> Figures(int row) {
        return {Report().NumberSRC(1, row, 10), Report().NumberSRC(1, row, 11),
                Report().NumberSRC(1, row, 12)};
    }
    // Every cell of columns 1 to 12 and of the working column 252, row by row.
    QStringList Cells() {
        QStringList rows;
        for (int r = 1; r <= Report().LastDataRow(1); ++r) {
            QStringList cells;
            for (int c = 1; c <= 12; ++c)
                cells << Report().TextSRC(1, r, c);
            rows << cells.join(u'|');
        }
        return rows;
    }

    const QString path_ = Folder + QStringLiteral("Colonnes.DEV");
};

TEST_F(DetailSpecialColumnsTest, DetailRowsGroupsSubTotalsAndChapterTotalsCarryTheColumns) {
    g_->Build().SetReportTypeFlags(0);
    g_->Timer1_Timer();
    ASSERT_EQ(g_->LastLineMade, 10000000);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    g_->Pages().RemovePageHeadersFrom(0);
    sheet::Workbook& r = Report();
    // Per unit of each line; a line of another kind keeps the bill row's 0; the group of 100 and
    // 60 shows 80 per head unit for "-", 160 for "+"; the formula column follows each row.
    const struct {
        const char* row;
        std::vector<double> figures;
    } rows[] = {
        {"Parpaings", {2, 2, 4}},      {"Mortier", {5, 5, 10}},  {"Enduit", {0, 0, 0}},
        {"Armatures", {80, 160, 160}}, {"Tuiles", {20, 20, 40}},
    };
    for (const auto& c : rows) {
        const int row = RowOf(QString::fromUtf8(c.row));
        ASSERT_GT(row, 0) << c.row;
        EXPECT_EQ(Figures(row), c.figures) << c.row;
    }
    // The wall's sub-total: the sum of its detail times its quantity 3, as a formula over the
    // detail; the column without totals shows nothing there.
    const int wall = RowOf(QStringLiteral("Sous total poste : Mur"));
    ASSERT_GT(wall, 0);
    const int first = RowOf(QStringLiteral("Parpaings")) - 1;
    EXPECT_EQ(r.FormulaSRC(1, wall, 10),
              QStringLiteral("SUM(J%1:J%2)*D%3").arg(first).arg(first + 4).arg(wall));
    EXPECT_EQ(Figures(wall)[0], (2 + 5 + 0 + 80) * 3);
    EXPECT_EQ(Figures(wall)[1], (2 + 5 + 0 + 160) * 3);
    EXPECT_EQ(r.TextSRC(1, wall, 12), QString());
    const int roof = RowOf(QStringLiteral("Sous total poste : Toit"));
    EXPECT_EQ(Figures(roof)[0], 20);
    // The bill row of a task shows nothing more: its figures stand on its sub-total.
    EXPECT_EQ(r.NumberSRC(1, RowOf(QStringLiteral("Parpaings")) - 2, 10), 0);
    // The chapter row takes its tasks' totals; the marker stands on the last row.
    const int chapter = RowOf(QStringLiteral("Total chapitre : Gros oeuvre"));
    ASSERT_GT(chapter, 0);
    // The totals run from the top when the walk meets its first row, before any task is
    // expanded: the chapter row takes its tasks' figures as the bill laid them, 178 and 20, times
    // its quantity 1; later calls go on from the marker on the last row.
    EXPECT_EQ(Figures(chapter)[0], 178 + 20);
    EXPECT_EQ(Figures(chapter)[1], 178 + 20);
    EXPECT_EQ(r.TextSRC(1, r.LastDataRow(1), 252), QStringLiteral("THELASTROW"));
    int markers = 0;
    for (int row = 1; row <= r.LastDataRow(1); ++row)
        markers += r.TextSRC(1, row, 252) == QLatin1String("THELASTROW") ? 1 : 0;
    EXPECT_EQ(markers, 1);

    // Rebuilt: the same cells.
    const QStringList once = Cells();
    g_->Timer1_Timer();
    g_->Pages().RemovePageHeadersFrom(0);
    EXPECT_EQ(Cells(), once);

    // The marker gone: the totals error once per build, and the totals taken from the top.
    r.Ranges().ClearCells(1, sheet::Range::Cols(252, 252), sheet::ClearKind::Contents);
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    g_->Build().ExpandMinuteDetails(1, 0);
    EXPECT_EQ(r.TextSRC(1, r.LastDataRow(1), 252), QStringLiteral("THELASTROW"));
    r.Ranges().ClearCells(1, sheet::Range::Cols(252, 252), sheet::ClearKind::Contents);
    g_->Build().ExpandMinuteDetails(1, 0);
    const auto messages = ui::TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(messages[0].text, QStringLiteral("Erreur de calcul des totaux dans les colonnes spéciales !"));
    EXPECT_EQ(messages[0].title, QStringLiteral("Erreur"));
}

} // namespace
