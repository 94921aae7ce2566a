// The market coefficients of a quotation priced with market selling prices, in the real report
// window on a real hand-over: the forced prices and the block above the grand total when the
// coefficients apply to the whole bill, the rows under each task's detail when they apply per task.
#include "reportgen/engine/MarketCoefficients.h"
#include "core/TaskTreeNodes.h"
#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Recordset.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "reportgen/engine/ReportPages.h"
#include "reportgen/window/SelectTree.h"
#include "tests/reportgen/ReportWindowFixture.h"

#include <sqlite3.h>

namespace {

using testsupport::QuotationLine;
using testsupport::QuotationTask;
using testsupport::TaskIndex;

const QString kRoot = TaskIndex({1});
const QString kWall = TaskIndex({1, 1, 1});
const QString kRoof = TaskIndex({1, 1, 2});
const QString kAnomaly =
    QStringLiteral("Anomalie rencontrée dans la recherche des coefficients forcés au poste ");
const QString kReindex = QStringLiteral("\r\n\r\nEssayez de réindexer le devis");
const QString kBefore = QStringLiteral("Sous total général (avant coefficients)");

constexpr int kWholeBill = 0x800 | 0x4000;
constexpr int kPerTask = 0x800;

std::vector<std::pair<QString, QVariant>>
Coefficients(std::initializer_list<std::pair<const char*, double>> list) {
    std::vector<std::pair<QString, QVariant>> fields;
    int n = 1;
    for (const auto& [name, value] : list) {
        fields.emplace_back(MarketCoefficients::NameField(n), QString::fromUtf8(name));
        fields.emplace_back(MarketCoefficients::ValueField(n), value);
        ++n;
    }
    return fields;
}

// A build-up line of a task, its cost and its selling price per unit.
QuotationLine PricedLine(const QString& t, int n, const char* text, double q, double cost, double sell) {
    QuotationLine l;
    l.task = t;
    l.line = n;
    l.description = QString::fromUtf8(text);
    l.unit = QStringLiteral("u");
    l.quantity = q;
    l.totalCost = cost;
    l.fields = {{QStringLiteral("FreeField"), QStringLiteral("          ")},
                {QStringLiteral("FreeDouble1"), sell},
                {QStringLiteral("LineSellingPrice"), sell * q}};
    return l;
}

// The root with two named coefficients and a forced total of 1000, one chapter, a wall with a
// named coefficient, one of value 1 without a name and one of 0.9 without a name, and a roof
// whose coefficients are all 1 without names.
testsupport::QuotationContent MarketQuotation() {
    testsupport::QuotationContent c;
    QuotationTask root = testsupport::BranchTask(kRoot, 0, QString());
    root.fields = Coefficients({{"Frais de chantier", 1.10}, {"Remise", 0.95}, {"", 1}, {"", 0}, {"", 1}});
    root.fields.emplace_back(QStringLiteral("WPRForcedSellingTotalPrice"), 1000.0);
    c.tasks.push_back(root);
    c.tasks.push_back(testsupport::BranchTask(TaskIndex({1, 1}), 1, QStringLiteral("Maçonnerie")));
    const auto task = [&](const QString& index, int position, const char* label, double quantity,
                          double forced) {
        QuotationTask t = testsupport::MinuteTask(index, position, QString::fromUtf8(label), quantity, 25.0);
        t.fields = {{QStringLiteral("WPRForcedSellingPricePerUnit"), forced},
                    {QStringLiteral("WPRForcedSellingTotalPrice"), forced * quantity}};
        return t;
    };
    QuotationTask wall = task(kWall, 2, "Mur", 4, 30);
    for (auto& f : Coefficients({{"Aléas", 1.05}, {"", 1}, {"", 0.9}}))
        wall.fields.push_back(f);
    c.tasks.push_back(wall);
    QuotationTask roof = task(kRoof, 3, "Toit", 2, 50);
    for (auto& f : Coefficients({{"", 1}, {"", 1}, {"", 0}, {"", 1}, {"", 1}}))
        roof.fields.push_back(f);
    c.tasks.push_back(roof);
    for (const QString& t : {kWall, kRoof})
        c.lines.push_back(testsupport::HeaderLine(t, QStringLiteral("tête")));
    c.lines.push_back(PricedLine(kWall, 1, "Parpaings", 2, 16, 10));
    c.lines.push_back(PricedLine(kWall, 2, "Mortier", 3, 45, 20));
    c.lines.push_back(PricedLine(kRoof, 1, "Tuiles", 5, 50, 12));
    return c;
}

class MarketCoefficientsTest : public testsupport::ReportWindowFixture {
protected:
    void SetUp() override {
        ReportWindowFixture::SetUp();
        BuildQuotation(path_, Content());
        Written(path_);
        Open(path_);
        ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    }
    virtual testsupport::QuotationContent Content() const { return MarketQuotation(); }
    // What the test changes in the file built before it is opened.
    virtual void Written(const QString& path) { Q_UNUSED(path); }
    void Start(int envirWord) { StartPriced(envirWord); }
    // A rebuild of the given type ("Bordereau sans minutes" 1, "Bordereau avec minutes" 0), the
    // report read without its page headers.
    void Rebuild(int type, int messages = 0) {
        ui::TestScript::ClearLog();
        for (int i = 0; i < messages; ++i)
            ui::TestScript::Answer(ui::vbOK);
        g_->Build().SetReportTypeFlags(type);
        g_->Timer1_Timer();
        g_->Pages().RemovePageHeadersFrom(0);
    }
    sheet::Workbook& Report() { return *g_->Book[1]; }
    int RowOf(const QString& text) {
        for (int r = 1; r <= Report().LastDataRow(1); ++r)
            if (Report().TextSRC(1, r, 1) == text || Report().TextSRC(1, r, 2) == text)
                return r;
        return 0;
    }
    // Columns 2, 4, 8 and 9 of a row: a number as its value, a text as it stands.
    QStringList Values(int row) {
        QStringList cells;
        for (int c : {2, 4, 8, 9}) {
            const std::optional<double> n = Report().TryNumberSRC(1, row, c);
            cells << (n ? QString::number(*n) : Report().TextSRC(1, row, c));
        }
        return cells;
    }
    void Close() {
        g_->close();
        ui::DoEvents();
    }
    void DeleteTask(const QString& index) {
        g_->QuotationDatabase->Execute(QStringLiteral("DELETE FROM WordProc WHERE WPRIndex = ?"), {index});
    }

    const QString path_ = Folder + QStringLiteral("Marché.DEV");
};

TEST_F(MarketCoefficientsTest, TheBitsChooseTheBlockAboveTheGrandTotalOrTheRowsUnderEachTaskOrNeither) {
    const struct {
        int envirWord;
        bool block;
        bool taskRows;
    } cases[] = {
        {kWholeBill, true, false}, {kPerTask, false, true}, {0, false, false}, {0x4000, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "EnvirWord " << c.envirWord);
        Start(c.envirWord);
        sheet::Workbook& r = Report();
        // The report without build-up detail: the forced prices of each task, the block above the
        // grand total.
        Rebuild(1);
        EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
        const int wall = RowOf(QStringLiteral("Mur"));
        ASSERT_GT(wall, 0);
        EXPECT_EQ(r.NumberSRC(1, wall, 8) == 30 && r.NumberSRC(1, wall, 9) == 120, c.block);
        const int total = RowOf(QStringLiteral("MONTANT TOTAL (EUR)"));
        ASSERT_GT(total, 0);
        const int G = RowOf(kBefore);
        if (c.block) {
            ASSERT_GT(G, 0);
            EXPECT_EQ(r.TextSRC(1, G - 2, 2).left(16).toUpper(), QStringLiteral("SOUS TOTAL POSTE"));
            const std::vector<QStringList> block{
                {kBefore, QString(), QString(), QStringLiteral("1000")},
                {QString(), QString(), QString(), QString()},
                {QStringLiteral("Frais de chantier"), QStringLiteral("1.1"), QStringLiteral("100"),
                 QStringLiteral("1100")},
                {QStringLiteral("Remise"), QStringLiteral("0.95"), QStringLiteral("-55"),
                 QStringLiteral("1045")},
                {QString(), QString(), QString(), QString()},
            };
            for (size_t i = 0; i < block.size(); ++i)
                EXPECT_EQ(Values(G + int(i)), block[i]) << "row " << G + int(i);
            EXPECT_EQ(total, G + 5);
            EXPECT_TRUE(r.Formats().FontSRC(1, G, 2).bold);
            EXPECT_TRUE(r.Formats().FontSRC(1, G + 2, 2).italic);
            EXPECT_FALSE(r.Formats().FontSRC(1, G + 2, 2).bold);
            EXPECT_EQ(r.Formats().FormatSRC(1, G + 2, 2).alignment.horizontal, 4);
            EXPECT_EQ(r.Formats().FormatSRC(1, G + 2, 4).alignment.horizontal, 3);
            // Each increment shows its sign.
            EXPECT_TRUE(r.TextSRC(1, G + 2, 8).startsWith(u'+')) << r.TextSRC(1, G + 2, 8).toStdString();
            EXPECT_TRUE(r.TextSRC(1, G + 3, 8).startsWith(u'-'));
        } else {
            EXPECT_EQ(G, 0);
        }
        // No root marker stays behind.
        for (int row = 1; row <= r.LastDataRow(1); ++row)
            EXPECT_NE(r.TextSRC(1, row, 1), kRoot) << row;

        // With the build-up detail: the rows of the wall's coefficients above its sub-total.
        Rebuild(0);

        EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
        const int before = RowOf(QStringLiteral("Sous total poste : Mur (avant coefficients)"));
        if (c.taskRows) {
            ASSERT_GT(before, 0);
            EXPECT_EQ(r.TextSRC(1, before - 2, 2), QStringLiteral("Mortier"));
            const std::vector<QStringList> rows{
                {QStringLiteral("Sous total poste : Mur (avant coefficients)"), QStringLiteral("4"),
                 QStringLiteral("80"), QStringLiteral("320")},
                {QString(), QString(), QString(), QString()},
                {QStringLiteral("Aléas"), QStringLiteral("1.05"), QStringLiteral("4"), QStringLiteral("84")},
                {QStringLiteral("Coefficient non nommé"), QStringLiteral("0.9"), QStringLiteral("-8.4"),
                 QStringLiteral("75.6")},
                {QString(), QString(), QString(), QString()},
                {QStringLiteral("Sous total poste : Mur"), QStringLiteral("4"), Values(before + 5)[2],
                 Values(before + 5)[3]},
            };
            for (size_t i = 0; i < rows.size(); ++i)
                EXPECT_EQ(Values(before + int(i)), rows[i]) << "row " << before + int(i);
            // The cost before coefficients: the lines' costs 16 and 45, for a quantity of 4.
            EXPECT_EQ(r.NumberSRC(1, before, 5), 61);
            EXPECT_EQ(r.NumberSRC(1, before, 6), 244);
            EXPECT_TRUE(r.Formats().FontSRC(1, before + 2, 2).italic);
            EXPECT_TRUE(r.TextSRC(1, before + 2, 8).startsWith(u'+'));
            EXPECT_EQ(g_->WPRRecordset->Index(), QStringLiteral("ScreenIndex"));
        } else {
            EXPECT_EQ(before, 0);
        }
        // The roof's coefficients are all 1 without names: its sub-total follows its line.
        const int tuiles = RowOf(QStringLiteral("Tuiles"));
        ASSERT_GT(tuiles, 0);
        EXPECT_EQ(r.TextSRC(1, tuiles + 2, 2), QStringLiteral("Sous total poste : Toit"));
        Close();
    }
}

TEST_F(MarketCoefficientsTest, CoefficientsAsPercentagesAndTheirTexts) {
    const struct {
        double value;
        const char* text;
    } texts[] = {{1.25, "+25 %"},          {0.5, "-50 %"},        {1, "0 %"},   {1.07, "+7 %"},
                 {1.123456, "+12.3456 %"}, {0.99999, "-0.001 %"}, {3, "+200 %"}};
    for (const auto& t : texts)
        EXPECT_EQ(MarketCoefficients::PercentText(t.value), QString::fromUtf8(t.text)) << t.value;

    Start(kWholeBill);
    g_->Book[2]->SetNumberSRC(2, 103, 1, 1);
    Rebuild(1);
    const int G = RowOf(kBefore);
    ASSERT_GT(G, 0);
    EXPECT_EQ(Report().TextSRC(1, G + 2, 4), QStringLiteral("+10 %"));
    EXPECT_EQ(Report().TextSRC(1, G + 3, 4), QStringLiteral("-5 %"));
    EXPECT_EQ(Report().NumberSRC(1, G + 3, 9), 1045);
    Close();

    Start(kPerTask);
    g_->Book[2]->SetNumberSRC(2, 103, 1, 1);
    Rebuild(0);
    const int before = RowOf(QStringLiteral("Sous total poste : Mur (avant coefficients)"));
    ASSERT_GT(before, 0);
    EXPECT_EQ(Report().TextSRC(1, before + 2, 4), QStringLiteral("+5 %"));
    EXPECT_EQ(Report().TextSRC(1, before + 3, 4), QStringLiteral("-10 %"));
}

TEST_F(MarketCoefficientsTest, TasksMissingFromTheTaskTableAreToldAndTheRestIsBuilt) {
    Start(kWholeBill);
    sheet::Workbook& r = Report();
    // A bill line whose task is gone: told at every build, its prices as the bill gave them.
    DeleteTask(kRoof);
    for (int build = 0; build < 2; ++build) {
        Rebuild(1, 1);
        const int roof = RowOf(QStringLiteral("Toit"));
        ASSERT_GT(roof, 0);
        const auto messages = ui::TestScript::Messages();
        ASSERT_EQ(messages.size(), 1u) << testsupport::ScriptLog();
        EXPECT_EQ(messages[0].text, kAnomaly + QStringLiteral("Toit Toit") + kReindex);
        EXPECT_EQ(messages[0].title, QString());
        EXPECT_NE(r.NumberSRC(1, roof, 8), 50);
        EXPECT_EQ(r.NumberSRC(1, RowOf(QStringLiteral("Mur")), 8), 30);
        EXPECT_GT(RowOf(kBefore), 0);
    }
    // The root gone: the grand-total row is told, and no block is laid.
    DeleteTask(kRoot);
    Rebuild(1, 2);
    auto messages = ui::TestScript::Messages();
    ASSERT_EQ(messages.size(), 2u) << testsupport::ScriptLog();
    EXPECT_EQ(messages[1].text, kAnomaly + QStringLiteral(" ") + kReindex);
    EXPECT_EQ(RowOf(kBefore), 0);
    EXPECT_GT(RowOf(QStringLiteral("MONTANT TOTAL (EUR)")), 0);
    Close();

    // Per task: the anomaly once per build, with the program's title; the other tasks' rows stand.
    Start(kPerTask);
    DeleteTask(kRoof);
    for (int build = 0; build < 2; ++build) {
        Rebuild(0, 1);
        messages = ui::TestScript::Messages();
        ASSERT_EQ(messages.size(), 1u) << testsupport::ScriptLog();
        EXPECT_EQ(messages[0].text, kAnomaly + QStringLiteral("Toit Toit") + kReindex);
        EXPECT_FALSE(messages[0].title.has_value());
        EXPECT_GT(RowOf(QStringLiteral("Sous total poste : Mur (avant coefficients)")), 0);
        EXPECT_GT(RowOf(QStringLiteral("Sous total poste : Toit")), 0);
    }
}

// Coefficient rows that the sheet cannot hold stop the detail as a detail too long does: the
// task keeps its rows and its sub-total, the window stays usable.
TEST_F(MarketCoefficientsTest, CoefficientRowsThatWouldPassTheSheetsRowsStopTheDetail) {
    Start(kPerTask);
    Rebuild(1);
    sheet::Workbook& r = Report();
    g_->Build().SetReportTypeFlags(0);
    const int wall = RowOf(QStringLiteral("Mur"));
    ASSERT_GT(wall, 0);
    // Room for the wall's two lines and its sub-total, not for its three coefficient rows more.
    r.SetTextSRC(1, sheet::kMaxRows - 6, 2, QStringLiteral("fin"));
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    g_->Build().ExpandMinuteDetails(wall, wall);
    ExpectDetailOverflowTold();
    EXPECT_GT(RowOf(QStringLiteral("Sous total poste : Mur")), 0);
    EXPECT_EQ(RowOf(QStringLiteral("Sous total poste : Mur (avant coefficients)")), 0);
    EXPECT_EQ(r.TextSRC(1, sheet::kMaxRows - 1, 2), QStringLiteral("fin"));
}

// The coefficients are read by their names; the table's order of fields puts name n at position
// 227 + 2n and value n at 228 + 2n, as the quotation file lays them.
TEST_F(MarketCoefficientsTest, TheCoefficientFieldsStandWhereTheTablesOrderPutsThem) {
    Start(0);
    db::Recordset& tasks = *g_->WPRRecordset;
    tasks.FindFirst(QStringLiteral("WPRIndex = ?"), {kWall});
    ASSERT_FALSE(tasks.NoMatch());
    for (int n = 1; n <= MarketCoefficients::kCount; ++n) {
        EXPECT_EQ(tasks.Fields(227 + 2 * n).Name(), MarketCoefficients::NameField(n));
        EXPECT_EQ(tasks.Fields(228 + 2 * n).Name(), MarketCoefficients::ValueField(n));
    }
    const auto named = MarketCoefficients::Named(tasks);
    ASSERT_TRUE(named.has_value());
    ASSERT_EQ(named->size(), 2u);
    EXPECT_EQ((*named)[0].name, QStringLiteral("Aléas"));
    EXPECT_EQ((*named)[1].name, QStringLiteral("Coefficient non nommé"));
    EXPECT_EQ((*named)[1].value, 0.9);
}

// The forced prices are found by index as a trimmed, upper-case comparison of texts finds them,
// whatever the index holds: spaces around it, lower case, letters outside plain ASCII, a text
// that grows when put in upper case, one longer than an index; a later row of the same index
// replaces an earlier one, a price that is no number reads as none and a Null as 0.
TEST_F(MarketCoefficientsTest, ForcedPricesAreFoundByTheTrimmedUpperCaseIndex) {
    Start(0);
    MarketCoefficients::ForcedPrices forced;
    g_->QuotationDatabase->ReadRows(
        QStringLiteral("SELECT column1, column2, column3 FROM (VALUES "
                       "('0100000000000000', 1, 1000), "
                       "(' 0101000000000000  ', 2.5, 'beaucoup'), "
                       "('0101a20000000000', NULL, 4), "
                       "('0101é30000000000', 5, 6), "
                       "('010200000000000ß', 7, 8), "
                       "('01030000000000001', 9, 10), "
                       "('0104000000000000', 11, 12), "
                       "('0104000000000000', 13, 14), "
                       "(NULL, 15, 16))"),
        {}, [&](const db::RowView& row) { forced.Add(row); });
    struct Case {
        const char* index;
        std::optional<double> unit;
        std::optional<double> total;
        bool root;
    };
    const Case cases[] = {
        {"0100000000000000", 1, 1000, true},   {"0101000000000000", 2.5, std::nullopt, false},
        {"0101A20000000000", 0, 4, false},      {"0101a20000000000", 0, 4, false},
        {"0101É30000000000", 5, 6, false},      {"010200000000000ß", 7, 8, false},
        {"010200000000000SS", 7, 8, false},     {"0104000000000000", 13, 14, false},
        {"   0104000000000000 ", 13, 14, false}, {"", 15, 16, false},
    };
    for (const Case& c : cases) {
        const std::optional<MarketCoefficients::ForcedPrices::Prices> p = forced.Find(QString::fromUtf8(c.index));
        ASSERT_TRUE(p.has_value()) << c.index;
        EXPECT_EQ(p->unit, c.unit) << c.index;
        EXPECT_EQ(p->total, c.total) << c.index;
        EXPECT_EQ(p->root, c.root) << c.index;
    }
    for (const char* missing : {"0103000000000000", "0101É3000000000", "0105000000000000", "0101a2000000000"})
        EXPECT_FALSE(forced.Find(QString::fromUtf8(missing)).has_value()) << missing;
    EXPECT_TRUE(forced.Find(QStringLiteral("01030000000000001")).has_value());
}

// The market quotation with a shutter in the first chapter whose record has no forced price, and
// a second chapter whose beam has one.
class ForcedPricesReadTest : public MarketCoefficientsTest {
protected:
    testsupport::QuotationContent Content() const override {
        testsupport::QuotationContent c = MarketQuotation();
        c.tasks.push_back(testsupport::MinuteTask(kShutter, 4, QStringLiteral("Volet"), 2, 25.0));
        c.tasks.push_back(testsupport::BranchTask(kFraming, 5, QStringLiteral("Charpente")));
        QuotationTask beam = testsupport::MinuteTask(kBeam, 6, QStringLiteral("Poutre"), 3, 25.0);
        beam.fields = {{QStringLiteral("WPRForcedSellingPricePerUnit"), 70.0},
                       {QStringLiteral("WPRForcedSellingTotalPrice"), 210.0}};
        c.tasks.push_back(beam);
        for (const QString& t : {kShutter, kBeam}) {
            c.lines.push_back(testsupport::HeaderLine(t, QStringLiteral("tête")));
            c.lines.push_back(PricedLine(t, 1, "Pièce", 1, 20, 25));
        }
        return c;
    }
    // The row of the bill book's tree sheet that holds a task, less 3: its node in the picker.
    QString Key(const QString& index) const {
        const sheet::Workbook& bill = *g_->Book[3];
        for (int r = 3; !bill.TextSRC(1, r, 10).isEmpty(); ++r)
            if (bill.TextSRC(1, r, 10) == index)
                return TaskTreeNodes::NodeKey(r - 3);
        return QString();
    }
    // The branches folded in the branch picker, and the report rebuilt by it.
    void Fold(const QStringList& indexes) {
        ui::TestScript::ClearLog();
        ui::TestScript::AnswerFormAs<ReportSelectTree>([&](ReportSelectTree& d) {
            d.Timer1_Timer();
            for (const QString& index : indexes)
                d.TreeView1->SetExpanded(Key(index), false);
            d.Command1->click();
        });
        ASSERT_TRUE(g_->SSActiveToolBars1->UserClick(QStringLiteral("ID_MatchTree")));
        g_->Pages().RemovePageHeadersFrom(0);
    }
    // A field of a task holding what its type refuses, as a file written by another program may
    // hold it: written past the table's checks by a connection of its own.
    static void SetField(const QString& path, const QString& index, const QString& field, const QString& text) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(fs::ToNative(path).toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        db::detail::RegisterFunctions(raw);
        ASSERT_EQ(sqlite3_exec(raw, "PRAGMA ignore_check_constraints = ON", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_stmt* update = nullptr;
        const QByteArray sql = QStringLiteral("UPDATE WordProc SET %1 = ?1 WHERE WPRIndex = ?2").arg(field).toUtf8();
        ASSERT_EQ(sqlite3_prepare_v2(raw, sql.constData(), -1, &update, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        const QByteArray value = text.toUtf8();
        const QByteArray key = index.toUtf8();
        sqlite3_bind_text(update, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(update, 2, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(update), SQLITE_DONE) << sqlite3_errmsg(raw);
        EXPECT_EQ(sqlite3_changes(raw), 1);
        sqlite3_finalize(update);
        sqlite3_close(raw);
    }

    inline static const QString kShutter = TaskIndex({1, 1, 3});
    inline static const QString kFraming = TaskIndex({1, 2});
    inline static const QString kBeam = TaskIndex({1, 2, 1});
};

// Every task's forced prices, read while the bill is laid, reach the rows they belong to: a task
// without forced prices shows them as 0; a task inside a folded branch leaves with its branch's
// rows while the branch's line keeps its sub-total's figures, and the block stands under it as
// when it is laid before the branch is folded.
TEST_F(ForcedPricesReadTest, ThePricesReachTheirRowsAndTheBlockStandsUnderAFoldedLastBranch) {
    Start(kWholeBill);
    sheet::Workbook& r = Report();
    Rebuild(1);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    const int wall = RowOf(QStringLiteral("Mur"));
    const int shutter = RowOf(QStringLiteral("Volet"));
    const int beam = RowOf(QStringLiteral("Poutre"));
    ASSERT_GT(wall, 0);
    ASSERT_GT(shutter, 0);
    ASSERT_GT(beam, 0);
    EXPECT_EQ(Values(wall).mid(1), (QStringList{QStringLiteral("4"), QStringLiteral("30"), QStringLiteral("120")}));
    EXPECT_EQ(Values(shutter).mid(1), (QStringList{QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("0")}));
    EXPECT_EQ(Values(beam).mid(1), (QStringList{QStringLiteral("3"), QStringLiteral("70"), QStringLiteral("210")}));
    int framingTotal = 0;
    for (int row = beam; row <= r.LastDataRow(1) && !framingTotal; ++row)
        if (r.TextSRC(1, row, 2).startsWith(QStringLiteral("Sous total poste :")))
            framingTotal = row;
    ASSERT_GT(framingTotal, beam);
    const QStringList framingFigures = Values(framingTotal).mid(2);
    ASSERT_GT(RowOf(kBefore), 0);

    // The second chapter folded: its beam leaves with it, its line carries its sub-total's
    // figures, the other tasks keep their forced prices and the block stands.
    Fold({kFraming});
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_EQ(RowOf(QStringLiteral("Poutre")), 0);
    const int framing = RowOf(QStringLiteral("Charpente"));
    ASSERT_GT(framing, 0);
    EXPECT_EQ(Values(framing).mid(2), framingFigures);
    EXPECT_NE(Values(framing)[0], kBefore);
    EXPECT_EQ(Values(RowOf(QStringLiteral("Mur"))).mid(2), (QStringList{QStringLiteral("30"), QStringLiteral("120")}));
    // The block under the folded line, as when it is laid before the branch is folded.
    const int G = RowOf(kBefore);
    ASSERT_EQ(G, framing + 2);
    EXPECT_EQ(Values(G)[3], QStringLiteral("1000"));
    EXPECT_EQ(Values(G + 3)[3], QStringLiteral("1045"));

}

// The shutter's forced price and one of the root's coefficients hold text.
class ForcedPricesHoldingTextTest : public ForcedPricesReadTest {
protected:
    void Written(const QString& path) override {
        SetField(path, kShutter, QStringLiteral("WPRForcedSellingPricePerUnit"), QStringLiteral("cher"));
        SetField(path, kRoot, MarketCoefficients::ValueField(2), QStringLiteral("beaucoup"));
    }
};

// A price holding text: that row told at each build and left with the bill's prices; a
// coefficient of the root holding text: told, and no block; the rest of the report built.
TEST_F(ForcedPricesHoldingTextTest, EachIsToldAtEveryBuildAndTheRestIsBuilt) {
    // The window's first build tells them too.
    ui::TestScript::Answer(ui::vbOK);
    ui::TestScript::Answer(ui::vbOK);
    Start(kWholeBill);
    sheet::Workbook& r = Report();
    for (int build = 0; build < 2; ++build) {
        Rebuild(1, 2);
        const auto messages = ui::TestScript::Messages();
        ASSERT_EQ(messages.size(), 2u) << testsupport::ScriptLog();
        EXPECT_EQ(messages[0].text, kAnomaly + QStringLiteral("Volet Volet") + kReindex);
        EXPECT_EQ(messages[1].text, kAnomaly + QStringLiteral(" ") + kReindex);
        EXPECT_EQ(messages[1].title, QString());
        const int row = RowOf(QStringLiteral("Volet"));
        ASSERT_GT(row, 0);
        // The bill's own price, as the bill sheet holds it on the same row (nothing inserted above).
        EXPECT_EQ(r.TextSRC(1, row, 8), g_->Book[3]->TextSRC(2, row, 8));
        EXPECT_EQ(r.TextSRC(1, row, 9), g_->Book[3]->TextSRC(2, row, 9));
        EXPECT_EQ(Values(RowOf(QStringLiteral("Mur"))).mid(2), (QStringList{QStringLiteral("30"), QStringLiteral("120")}));
        EXPECT_EQ(RowOf(kBefore), 0);
        EXPECT_GT(RowOf(QStringLiteral("MONTANT TOTAL (EUR)")), 0);
        for (int k = 1; k <= r.LastDataRow(1); ++k)
            EXPECT_NE(r.TextSRC(1, k, 1), kRoot) << k;
    }
}

} // namespace
