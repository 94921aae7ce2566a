// "Minutes seulement": the build-up sheets of a real quotation laid by the real report window, one
// block per task with its label, lines and totals and the branch boxes; its columns from the
// window's own build-up layout, which the layout dialogs edit; the lines of a block folded into
// its head with the free numeric fields written back into the working copy.
#include "core/Globals.h"
#include "platform/db/Collation.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/controls/ListView.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotefile/PassThroughReportGen.h"
#include "quotefile/forms/MinutesAttrib.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/engine/minutes/ReportMinutes.h"
#include "reportgen/window/ReportGen.h"
#include "reportgen/window/ReportMinuteLayoutStore.h"
#include "tests/reportgen/ReportWindowFixture.h"

#include <QCloseEvent>
#include <QFile>
#include <QPushButton>
#include <sqlite3.h>

namespace {

using namespace MinuteFields;
using testsupport::QuotationContent;
using testsupport::QuotationLine;
using testsupport::QuotationTask;

const QString kChapter = testsupport::TaskIndex({1, 1});
const QString kDalle = testsupport::TaskIndex({1, 1, 1});
const QString kChape = testsupport::TaskIndex({1, 1, 2});
const QString kVide = testsupport::TaskIndex({1, 1, 3});
const QString kToit = testsupport::TaskIndex({1, 2});
const QString kTuiles = testsupport::TaskIndex({1, 2, 1});

QuotationTask Task(const QString& index, int position, const QString& label, double quantity, bool isAMinute) {
    QuotationTask t;
    t.index = index;
    t.position = position;
    t.label = label;
    t.unit = QStringLiteral("m2");
    t.quantity = quantity;
    t.isAMinute = isAMinute;
    return t;
}

QuotationLine Line(const QString& task, int n, const QString& text, double cost,
                   std::vector<std::pair<QString, QVariant>> fields = {}) {
    QuotationLine l;
    l.task = task;
    l.line = n;
    l.description = text;
    l.unit = QStringLiteral("u");
    l.quantity = 1;
    l.totalSupply = cost;
    l.totalCost = cost;
    l.totalTime = 0.5;
    l.fields = std::move(fields);
    l.fields.push_back({QStringLiteral("LineSellingPrice"), cost * 2});
    return l;
}

// A total, a chapter of quantity 2 with a task of three lines numbered 1, 2 and 5, a task priced by
// its total and a task without build-up sheet, then a chapter of quantity 1 with one task.
QuotationContent Quotation() {
    QuotationContent c;
    c.tasks.push_back(Task(testsupport::TaskIndex({1}), 0, QString(), 1, false));
    c.tasks.push_back(Task(kChapter, 1, QStringLiteral("Gros oeuvre"), 2, false));
    c.tasks.push_back(Task(kDalle, 2, QStringLiteral("Dalle"), 3, true));
    QuotationTask chape = Task(kChape, 3, QStringLiteral("Chape"), 4, true);
    chape.byTotal = true;
    c.tasks.push_back(chape);
    c.tasks.push_back(Task(kVide, 4, QStringLiteral("Sans minute"), 1, false));
    c.tasks.push_back(Task(kToit, 5, QStringLiteral("Toiture"), 1, false));
    c.tasks.push_back(Task(kTuiles, 6, QStringLiteral("Tuiles"), 5, true));
    for (const QString& t : {kDalle, kChape, kTuiles}) {
        QuotationLine header;
        header.task = t;
        header.line = 0;
        c.lines.push_back(header);
    }
    c.lines.push_back(Line(kDalle, 1, QStringLiteral("Béton"), 10, {{QStringLiteral("SupplyKind"), 1.0},
                                                                    {QStringLiteral("CoeffOnPrice"), 1.0},
                                                                    {QStringLiteral("LocalDouble"), 1.0}}));
    c.lines.push_back(Line(kDalle, 2, QStringLiteral("Treillis"), 20, {{QStringLiteral("TimeKind"), 1.0},
                                                                       {QStringLiteral("FreeDouble2"), -1.0}}));
    c.lines.push_back(Line(kDalle, 5, QStringLiteral("Coffrage"), 30));
    c.lines.push_back(Line(kChape, 1, QStringLiteral("Mortier"), 8));
    c.lines.push_back(Line(kTuiles, 1, QStringLiteral("Tuile"), 7));
    c.supplyKinds = {{1, QStringLiteral("Matériaux")}, {3, QStringLiteral("Granulats et sables")}};
    c.labourRates = {{1, QStringLiteral("H"), QStringLiteral("Maçon"), 40, 1, 40},
                     {5, QStringLiteral("H"), QStringLiteral("Couvreur"), 42.5, 1, 42.5}};
    c.currencies = {{1, QStringLiteral("EUR"), 1}};
    return c;
}

class MinutesReportTest : public testsupport::ReportWindowFixture {
protected:
    void SetUp() override {
        ReportWindowFixture::SetUp();
        PassThroughReportGen::InitMinuteColumnNames();
    }
    // The quotation opened and handed over with valid prices, the generator started and its first
    // build run, then the minutes-only report built in full.
    void StartMinutes(const QuotationContent& content) {
        testsupport::BuildQuotation(path_, content);
        Open(path_);
        ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
        StartReportGen([](PassThroughReportGen::ReportHandOver& h) {
            h.GlobalPVIsWrong = false;
            h.ForcedPriceHasToBeCompensated = false;
            h.MasterMoney = QStringLiteral("EUR");
        });
        ASSERT_NE(g_.data(), nullptr);
        workingCopy_ = QuotationFilePath;
        g_->Build().SetReportTypeFlags(6);
        Rebuild();
    }
    void Rebuild() {
        g_->TheReportGenIsLoaded = true;
        g_->Timer1_Timer();
    }
    // The three phases alone, on the window's books, without the driver's pagination after them.
    void BuildAlone() {
        g_->TheReportGenIsLoaded = true;
        g_->Engine().Minutes().BuildMinutesReport();
    }
    const sheet::Workbook& Report() const { return *g_->Book[1]; }
    int Col(int field) const { return g_->MinuteFieldColumns[size_t(field)]; }
    // The first row whose description column shows `text`.
    int RowOf(const QString& text) const {
        const int d = g_->MinuteDescriptionColumn;
        for (int r = 1; r <= Report().LastDataRow(1); ++r)
            if (Report().TextSRC(1, r, d) == text)
                return r;
        return 0;
    }
    // The first free numeric field shown, and the kinds as columns with a group for supply kind 1.
    void ShowFirstFreeFieldAndSupplyKindOne() {
        g_->ColumnDefinerWorkArray[36].position = 90;
        g_->ColumnDefinerWorkArray[36].width = 900;
        for (auto& row : g_->DisplayInRowsWorkArray)
            row.fill(0);
        g_->DisplayInRowsWorkArray[0][0] = 1;
    }
    double Number(int row, int field) const { return Report().NumberSRC(1, row, Col(field)); }
    QString Formula(int row, int field) const { return Report().FormulaSRC(1, row, Col(field)); }

    // A value of the working copy read with SQLite itself.
    QVariant Stored(const QString& sql) const {
        sqlite3* db = nullptr;
        QVariant value;
        if (sqlite3_open_v2(QFile::encodeName(fs::ToNative(workingCopy_)).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            db::detail::RegisterFunctions(db);
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                value = sqlite3_column_type(st, 0) == SQLITE_NULL ? QVariant() : QVariant(sqlite3_column_double(st, 0));
            else
                ADD_FAILURE() << sqlite3_errmsg(db) << " " << sql.toStdString() << " " << workingCopy_.toStdString();
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return value;
    }

    const QString path_ = Folder + QStringLiteral("Minutes.DEV");
    // The file the generator writes into.
    QString workingCopy_;
};

TEST_F(MinutesReportTest, EachTaskIsABlockWithItsLinesTotalsAndTheBranchBoxes) {
    StartMinutes(Quotation());
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    const sheet::Workbook& r = Report();
    ASSERT_GE(g_->MinuteDescriptionColumn, 4);
    const int dalle = RowOf(QStringLiteral("Béton"));
    ASSERT_GT(dalle, 0);
    // The task's rows of the bill above its lines, on the band's colour: the line number's column
    // of the bill goes to the column left of the description wide enough for it (the layout's
    // line numbers), the label's column under the description.
    ASSERT_EQ(g_->MinuteDescriptionColumn, 5);
    EXPECT_EQ(r.TextSRC(1, dalle - 2, 4), g_->Book[3]->TextSRC(2, 7, 1));
    EXPECT_EQ(r.TextSRC(1, dalle - 2, 5), g_->Book[3]->TextSRC(2, 7, 2));
    EXPECT_EQ(r.Formats().PatternSRC(1, dalle - 3, 5).pattern, 1);
    EXPECT_TRUE(r.Formats().LockedSRC(1, dalle - 2, g_->MinuteDescriptionColumn));
    // Three lines numbered 1, 2 and 5 reserve five rows; the totals follow them.
    EXPECT_EQ(r.TextSRC(1, dalle + 1, g_->MinuteDescriptionColumn), QStringLiteral("Treillis"));
    EXPECT_EQ(r.TextSRC(1, dalle + 2, g_->MinuteDescriptionColumn), QStringLiteral("Coffrage"));
    EXPECT_TRUE(r.TextSRC(1, dalle + 3, g_->MinuteDescriptionColumn).isEmpty());
    const int L = dalle + 5;
    EXPECT_EQ(r.TextSRC(1, L, g_->MinuteDescriptionColumn), QStringLiteral("Total du poste :"));
    EXPECT_EQ(r.TextSRC(1, L + 1, g_->MinuteDescriptionColumn), QStringLiteral("Total du poste x Quantité au bordereau :"));
    const QString X = Wendrix::GetColumnLetters(Col(TotalCost));
    EXPECT_EQ(Formula(L, TotalCost), QStringLiteral("SUM(%1%2:%1%3)").arg(X).arg(dalle).arg(dalle + 4));
    EXPECT_EQ(Formula(L + 1, TotalCost), QStringLiteral("%1%2*3").arg(X).arg(L));
    EXPECT_DOUBLE_EQ(Number(L + 1, TotalCost), 180);
    EXPECT_DOUBLE_EQ(Number(L + 1, Quantity), 3);
    // The line's texts: the currency, the kind's name, a coefficient of 1 and a forced price of -1.
    EXPECT_EQ(r.TextSRC(1, dalle, Col(LocalDouble)), QStringLiteral("01 - EUR"));
    EXPECT_EQ(r.TextSRC(1, dalle, Col(SupplyKind)), QStringLiteral("01 - Matériaux"));
    EXPECT_DOUBLE_EQ(Number(dalle, CoeffOnPrice), 0);
    EXPECT_EQ(r.TextSRC(1, dalle + 1, Col(FreeDouble2)), QStringLiteral(". 0") + DecimalSeparator + QStringLiteral("00"));
    EXPECT_EQ(r.TextSRC(1, dalle, 2), kDalle);
    EXPECT_DOUBLE_EQ(r.NumberSRC(1, dalle + 2, 3), 5);
    // The task priced by its total: its first totals row brings the quantity's total to one unit.
    const int chape = RowOf(QStringLiteral("Mortier"));
    ASSERT_GT(chape, 0);
    EXPECT_EQ(r.TextSRC(1, chape + 1, g_->MinuteDescriptionColumn), QStringLiteral("Total du poste (ramené à l'unité) :"));
    EXPECT_EQ(Formula(chape + 1, TotalCost), QStringLiteral("%1%2/4").arg(X).arg(chape + 2));
    EXPECT_EQ(Formula(chape + 2, TotalCost), QStringLiteral("SUM(%1%2:%1%2)").arg(X).arg(chape));
    // The chapter of quantity 2 closes in a box of four rows; its second row multiplies by 2.
    const int box = RowOf(QStringLiteral("Sous total branche : Gros oeuvre"));
    ASSERT_GT(box, 0);
    EXPECT_DOUBLE_EQ(r.NumberSRC(1, box, Col(TotalCost)), 180 + 8);
    EXPECT_EQ(r.TextSRC(1, box + 1, g_->MinuteDescriptionColumn), QStringLiteral("Sous total x Quantité au bordereau :"));
    EXPECT_EQ(Formula(box + 1, TotalCost), QStringLiteral("%1%2*2").arg(X).arg(box));
    EXPECT_DOUBLE_EQ(Number(box + 1, Quantity), 2);
    EXPECT_TRUE(r.Formats().FontSRC(1, box, g_->MinuteDescriptionColumn).bold);
    EXPECT_EQ(r.Formats().FormatSRC(1, box, g_->MinuteDescriptionColumn).alignment.horizontal, 4);
    // The task without build-up sheet has no block; the last task closes every level.
    EXPECT_EQ(RowOf(QStringLiteral("Sans minute")), 0);
    const int toit = RowOf(QStringLiteral("Sous total branche : Toiture"));
    ASSERT_GT(toit, box);
    EXPECT_EQ(Number(toit, Quantity), 1);
    const int total = RowOf(QStringLiteral("Totaux pour le devis complet : "));
    ASSERT_EQ(total, toit + 3);
    EXPECT_DOUBLE_EQ(r.NumberSRC(1, total, Col(TotalCost)), (180 + 8) * 2 + 35);
    // The frame: the fixed columns hidden, the sheet protected and repainting.
    for (int c = 1; c <= 3; ++c) {
        EXPECT_TRUE(r.Layout().ColHidden(c, 1)) << c;
    }
    EXPECT_TRUE(r.Protection().Protected(1));
    EXPECT_TRUE(r.RepaintOn());
    EXPECT_FALSE(g_->ShouldRepaginate);
}

TEST_F(MinutesReportTest, TheMinutesOfOneBranchCloseTheirBoxWithoutTheOthers) {
    StartMinutes(Quotation());
    g_->TheMinutesToPrint = kChapter.left(4);
    BuildAlone();
    EXPECT_GT(RowOf(QStringLiteral("Béton")), 0);
    EXPECT_GT(RowOf(QStringLiteral("Sous total branche : Gros oeuvre")), 0);
    EXPECT_EQ(RowOf(QStringLiteral("Tuile")), 0);
    EXPECT_EQ(RowOf(QStringLiteral("Sous total branche : Toiture")), 0);
    EXPECT_EQ(RowOf(QStringLiteral("Totaux pour le devis complet : ")), 0);
    g_->TheMinutesToPrint.clear();
}

TEST_F(MinutesReportTest, TheColumnsFollowTheWindowsLayoutNormalisedIntoItsWorkArrays) {
    StartMinutes(Quotation());
    for (ColumnDefinition& d : g_->ColumnDefinerWorkArray) {
        d.position = 0;
        d.width = 1000;
        d.alignment = 0;
    }
    const auto show = [&](int d, int position) { g_->ColumnDefinerWorkArray[size_t(d)].position = int16_t(position); };
    show(Quantity, 1);
    show(Reference, 3);
    show(36, 5);
    g_->ColumnDefinerWorkArray[36].name = QStringLiteral("Poids");
    g_->ColumnDefinerWorkArray[36].formula = QStringLiteral("@E2*2");
    show(DataTextString, 6);
    g_->ColumnDefinerWorkArray[DataTextString].name = QStringLiteral("Texte");
    g_->ColumnDefinerWorkArray[TotalSupply].numberFormat = QStringLiteral("0.00");
    for (auto& row : g_->DisplayInRowsWorkArray)
        row.fill(0);
    // Supply kind 3 before every column, labour kind 5 also at code 2, supply kind 1 after the
    // reference (position 2 once renumbered).
    g_->DisplayInRowsWorkArray[0][0] = 3;
    g_->DisplayInRowsWorkArray[1][0] = 2;
    g_->DisplayInRowsWorkArray[0][1] = 105;
    g_->DisplayInRowsWorkArray[1][1] = 2;
    g_->DisplayInRowsWorkArray[0][2] = 1;
    g_->DisplayInRowsWorkArray[1][2] = 4;
    for (int sub = 0; sub < 4; ++sub)
        for (int row = 0; row < 3; ++row) {
            g_->DisplayInRowsWidthWorkArray[size_t(sub)][size_t(row)] = 800;
            g_->DisplayInRowsBackWorkArray[size_t(sub)][size_t(row)] = 0x00FFEE;
        }
    BuildAlone();
    ReportMinutes& m = g_->Engine().Minutes();
    // The placement codes written back: the second row at code 2 goes after every column.
    EXPECT_EQ(g_->DisplayInRowsWorkArray[1][0], 2);
    EXPECT_EQ(g_->DisplayInRowsWorkArray[1][1], 98);
    EXPECT_EQ(g_->DisplayInRowsWorkArray[1][2], 4);
    EXPECT_EQ(g_->DisplayInRowsWorkArray[1][3], 0);
    const std::vector<int> sources{1003, 1003, 1003, 1003, Quantity, Reference, 1001, 1001, 1001, 1001, 36, DataTextString};
    for (size_t i = 0; i < sources.size(); ++i) {
        EXPECT_EQ(m.MinuteColumnSources[4 + i], sources[i]) << i;
    }
    EXPECT_EQ(m.MinuteColumnFields[1][4], QStringLiteral("Granulats et sables"));
    EXPECT_EQ(m.MinuteColumnFields[1][5], QStringLiteral("Granulats...\n(Monnaie)"));
    EXPECT_EQ(m.MinuteColumnFields[1][14], QStringLiteral("Poids"));
    EXPECT_EQ(m.MinuteColumnFields[1][15], QStringLiteral("(!)"));
    EXPECT_EQ(m.MinuteColumnFields[0][8], QStringLiteral("Quantity"));
    EXPECT_EQ(g_->ColumnDefinerWorkArray[DataTextString].name, QStringLiteral("(!)"));
    // The fields every report carries follow, of no width; definitions 0 and 29 have none.
    EXPECT_EQ(Col(Description), 16);
    EXPECT_EQ(g_->MinuteDescriptionColumn, 16);
    EXPECT_EQ(Col(TaskIndex), -1);
    EXPECT_EQ(Col(IndexForWholeMinute), -1);
    EXPECT_EQ(Col(Unit), -1);
    EXPECT_EQ(g_->ColumnDefinerWorkArray[Description].width, 0);
    EXPECT_EQ(g_->ColumnDefinerWorkArray[Quantity].position, 1);
    EXPECT_EQ(g_->ColumnDefinerWorkArray[Reference].position, 2);
    EXPECT_EQ(g_->ColumnDefinerWorkArray[Quantity].alignment, 2);
    // The labour kind's group is the last, its name after the "]".
    const int labour = m.LabourKindColumns[5];
    EXPECT_EQ(m.MinuteColumnSources[size_t(labour)], 1105);
    EXPECT_EQ(m.MinuteColumnFields[1][size_t(labour)], QStringLiteral("Couvreur"));
    EXPECT_EQ(m.MinuteColumnFields[1][size_t(labour) + 1], QStringLiteral("Couvreur\n(U/temps)"));
    EXPECT_EQ(g_->LastColumn, labour + 2);
    EXPECT_EQ(m.MinuteHelperColumn, labour + 3);
    EXPECT_EQ(m.SupplyKindColumns[3], 4);
    EXPECT_EQ(m.SupplyKindColumns[1], 10);
    EXPECT_EQ(m.KindColumnLists[0][0], 3);
    EXPECT_EQ(m.KindColumnLists[0][1], 1);
    EXPECT_EQ(m.KindColumnLists[1][0], 5);
    EXPECT_TRUE(g_->TypesShownAsColumns);
    EXPECT_FALSE(g_->ShowGrouped);
    EXPECT_TRUE(m.UserNumFieldsShown);
    EXPECT_TRUE(m.UserFormulasShown);
    // Column formats: the kind columns locked with their width and fill, the text fields as text.
    const sheet::Workbook& r = Report();
    EXPECT_EQ(r.Layout().ColWidthTwips(4, 1), 800);
    EXPECT_EQ(r.Formats().FormatSRC(1, RowOf(QStringLiteral("Béton")), 5).alignment.horizontal, 2);
    EXPECT_EQ(r.Formats().FormatSRC(1, RowOf(QStringLiteral("Béton")), labour + 1).alignment.horizontal, 3);
    EXPECT_TRUE(r.Formats().FormatSRC(1, RowOf(QStringLiteral("Béton")), 4).locked);
    EXPECT_EQ(r.Formats().NumberFormatSRC(1, RowOf(QStringLiteral("Béton")), 9), QStringLiteral("@"));
    EXPECT_EQ(r.Formats().NumberFormatSRC(1, RowOf(QStringLiteral("Béton")), Col(TotalSupply)), QStringLiteral("0.00"));
    EXPECT_EQ(r.Formats().FontSRC(1, RowOf(QStringLiteral("Béton")), Col(FreeDouble2)).color.value, 255);
    // The palette: the zone colour at 52, the first new fill at 4; both books alike.
    EXPECT_EQ(r.Formats().PaletteEntry(52), g_->MinuteExtendColorWork);
    EXPECT_EQ(r.Formats().PaletteEntry(39), 0x700070);
    for (int i = 1; i <= 56; ++i) {
        EXPECT_EQ(g_->Book[2]->Formats().PaletteEntry(i), r.Formats().PaletteEntry(i)) << i;
    }
    // The titles in the header pages, the master currency after the money totals.
    EXPECT_EQ(g_->Book[2]->TextSRC(1, m.TitleRow1, Col(TotalSupply)), QStringLiteral("Total fourniture en EUR"));
    EXPECT_EQ(m.MinuteColumnFields[1][size_t(Col(TotalSupply))], QStringLiteral("Total fourniture"));
    EXPECT_EQ(g_->Book[2]->TextSRC(3, m.TitleRow3, 8), QStringLiteral("Qté"));
    EXPECT_TRUE(g_->Book[2]->Formats().FontSRC(1, m.TitleRow1, 8).bold);
    EXPECT_EQ(g_->Book[2]->Layout().RowHeight(m.TitleRow1, 1), 1250);
    // The "@" column's formula moved to each line and summed in the totals rows.
    const int dalle = RowOf(QStringLiteral("Béton"));
    ASSERT_GT(dalle, 0);
    EXPECT_EQ(Report().FormulaSRC(1, dalle + 1, 14), QStringLiteral("E%1*2").arg(dalle + 1));
    EXPECT_TRUE(Report().Formats().FormatSRC(1, dalle + 1, 14).locked);
    EXPECT_EQ(Report().FormulaSRC(1, dalle + 5, 14), QStringLiteral("SUM(N%1:N%2)").arg(dalle).arg(dalle + 4));
}

TEST_F(MinutesReportTest, HeadAndMembersFoldIntoOneRowAndTheirFreeFieldsAreWrittenBack) {
    QuotationContent c = Quotation();
    c.lines.erase(std::remove_if(c.lines.begin(), c.lines.end(), [](const QuotationLine& l) { return l.task == kDalle && l.line > 0; }),
                  c.lines.end());
    const auto line = [&](int n, double state, double kind, double price, double weight) {
        QuotationLine l = Line(kDalle, n, QStringLiteral("L%1").arg(n), 10 * n,
                               {{QStringLiteral("EncodingFreeNumField"), state},
                                {QStringLiteral("SupplyKind"), kind},
                                {QStringLiteral("FreeUSERNumField01"), weight}});
        l.pricePerUnit = price;
        return l;
    };
    c.lines.push_back(line(1, 1, 1, 5, 2));  // head
    c.lines.push_back(line(2, 2, 1, 6, 3));  // member of kind 1
    c.lines.push_back(line(3, 0, 3, 7, 0));  // a line of an unlisted kind with its own price
    c.lines.push_back(line(4, 2, 1, 8, 4));  // member again, after it
    c.lines.push_back(line(5, 2, 0, 0, 1));  // member of kind 0: no price, nothing of its own
    StartMinutes(c);
    g_->ColumnDefinerWorkArray[36].position = 90;
    g_->ColumnDefinerWorkArray[36].width = 900;
    g_->ColumnDefinerWorkArray[36].name = QStringLiteral("Poids");
    for (auto& row : g_->DisplayInRowsWorkArray)
        row.fill(0);
    g_->DisplayInRowsWorkArray[0][0] = 1;
    for (int sub = 0; sub < 4; ++sub)
        g_->DisplayInRowsWidthWorkArray[size_t(sub)][0] = 800;
    BuildAlone();
    ASSERT_TRUE(g_->TypesShownAsColumns);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    const ReportMinutes& m = g_->Engine().Minutes();
    const sheet::Workbook& r = Report();
    const int head = RowOf(QStringLiteral("L1"));
    ASSERT_GT(head, 0);
    const int group = m.SupplyKindColumns[1];
    EXPECT_EQ(r.TextSRC(1, head, m.MinuteHelperColumn), QStringLiteral("C"));
    // Head, members 2, 4 and 5: one visible row with the sums; line 3 keeps its own row.
    EXPECT_DOUBLE_EQ(Number(head, TotalCost), 10 + 20 + 40 + 50);
    EXPECT_DOUBLE_EQ(Number(head, 36), 2 + 3 + 4 + 1);
    for (int n : {2, 4, 5}) {
        EXPECT_TRUE(r.Layout().RowHidden(head + n - 1, 1)) << n;
        EXPECT_EQ(r.TextSRC(1, head + n - 1, m.MinuteHelperColumn), QStringLiteral("H")) << n;
    }
    EXPECT_FALSE(r.Layout().RowHidden(head + 2, 1));
    EXPECT_DOUBLE_EQ(Number(head + 2, TotalCost), 30);
    EXPECT_EQ(r.TextSRC(1, head + 2, Col(SupplyKind)), QStringLiteral("03 - Granulats et sables"));
    // The head's own kind group refers to its own cells, over what its members brought.
    EXPECT_EQ(r.FormulaSRC(1, head, group), Wendrix::GetColumnLetters(Col(PricePerUnit)) + QString::number(head));
    EXPECT_DOUBLE_EQ(r.NumberSRC(1, head, group), 5);
    // The working copy, once the report has closed and the quotation window has committed what
    // the file holds: the head holds the sum, the members 0, line 3 shown on its own.
    g_->close();
    ui::DoEvents();
    Current()->CommitAndBeginTrans(true, QString());
    const auto stored = [&](int n, const char* field) {
        return Stored(QStringLiteral("SELECT %1 FROM Minute WHERE TaskIndex = '%2' AND LineNumber = %3")
                          .arg(QString::fromLatin1(field), kDalle)
                          .arg(n));
    };
    EXPECT_DOUBLE_EQ(stored(1, "FreeUSERNumField01").toDouble(), 10);
    for (int n : {2, 4, 5}) {
        EXPECT_DOUBLE_EQ(stored(n, "FreeUSERNumField01").toDouble(), 0) << n;
    }
    EXPECT_DOUBLE_EQ(stored(3, "EncodingFreeNumField").toDouble(), 0);
    EXPECT_DOUBLE_EQ(stored(2, "EncodingFreeNumField").toDouble(), 2);
}

// A head line `n` holding 1 in its first free numeric field and its member n + 1 holding 2.
void AddBlock(QuotationContent& c, const QString& task, int n, const QString& head, const QString& member) {
    c.lines.push_back(
        Line(task, n, head, 3,
             {{QStringLiteral("EncodingFreeNumField"), 1.0}, {QStringLiteral("FreeUSERNumField01"), 1.0}}));
    c.lines.push_back(
        Line(task, n + 1, member, 3,
             {{QStringLiteral("EncodingFreeNumField"), 2.0}, {QStringLiteral("FreeUSERNumField01"), 2.0}}));
}

TEST_F(MinutesReportTest, AWriteBackTheFileRefusesIsTakenBackAndTheReportStopsThere) {
    QuotationContent c = Quotation();
    AddBlock(c, kTuiles, 2, QStringLiteral("Faîtière"), QStringLiteral("Closoir"));
    StartMinutes(c);
    ShowFirstFreeFieldAndSupplyKindOne();
    // The member's zero is refused after the head has taken its sum.
    sqlite3* file = g_->QuotationDatabase->Conn()->Handle();
    ASSERT_EQ(sqlite3_exec(file,
                           "CREATE TEMP TRIGGER refuse BEFORE UPDATE OF FreeUSERNumField01 ON Minute WHEN "
                           "NEW.LineNumber = 3 BEGIN SELECT RAISE(ABORT, 'disque plein'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(file);
    ui::TestScript::Answer(ui::vbOK);
    BuildAlone();
    const ui::DialogRecord* told = ui::TestScript::FindMessageStartingWith(
        QStringLiteral("Les valeurs regroupées du poste %1 n'ont pas pu être écrites dans le devis.").arg(kTuiles));
    ASSERT_NE(told, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
    EXPECT_GT(RowOf(QStringLiteral("Faîtière")), 0);
    EXPECT_EQ(RowOf(QStringLiteral("Totaux pour le devis complet : ")), 0);
    EXPECT_TRUE(Report().Protection().Protected(1));
    sqlite3_exec(file, "DROP TRIGGER temp.refuse", nullptr, nullptr, nullptr);
    g_->close();
    ui::DoEvents();
    Current()->CommitAndBeginTrans(true, QString());
    const auto stored = [&](int n) {
        return Stored(QStringLiteral("SELECT FreeUSERNumField01 FROM Minute WHERE TaskIndex = '%1' AND LineNumber = %2")
                          .arg(kTuiles)
                          .arg(n))
            .toDouble();
    };
    EXPECT_DOUBLE_EQ(stored(2), 1);
    EXPECT_DOUBLE_EQ(stored(3), 2);
}

// The second task's write-back fails, once at a write while the next block is laid and once at its
// commit: either way the report stops at that task, the same cell for cell, nothing of the block
// laid meanwhile is left, and the lines of that task and of the later ones stay as they were.
TEST_F(MinutesReportTest, AFailedCommitStopsTheReportAtItsTaskAsAFailedWriteDoes) {
    QuotationContent c = Quotation();
    AddBlock(c, kDalle, 3, QStringLiteral("Ragréage"), QStringLiteral("Primaire"));
    AddBlock(c, kChape, 2, QStringLiteral("Chape tête"), QStringLiteral("Chape membre"));
    AddBlock(c, kTuiles, 2, QStringLiteral("Faîtière"), QStringLiteral("Closoir"));
    // A block without lines, laid while the transaction of the task before it runs.
    QuotationLine header;
    header.task = kVide;
    header.line = 0;
    c.lines.push_back(header);
    StartMinutes(c);
    ShowFirstFreeFieldAndSupplyKindOne();
    sqlite3* file = g_->QuotationDatabase->Conn()->Handle();
    struct Built {
        int rows = 0;
        std::vector<QString> cells;
        std::vector<bool> hidden;
    };
    const auto build = [&] {
        ui::TestScript::Answer(ui::vbOK);
        BuildAlone();
        EXPECT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
        EXPECT_NE(
            ui::TestScript::FindMessageStartingWith(
                QStringLiteral("Les valeurs regroupées du poste %1 n'ont pas pu être écrites dans le devis.")
                    .arg(kChape)),
            nullptr)
            << testsupport::ScriptLog();
        ui::TestScript::Reset();
        Built b;
        const sheet::Workbook& r = Report();
        b.rows = r.LastUsedRow(1);
        for (int row = 1; row <= b.rows + 2; ++row) {
            b.hidden.push_back(r.Layout().RowHidden(row, 1));
            for (int col = 1; col <= g_->LastColumn; ++col)
                b.cells.push_back(r.FormulaSRC(1, row, col) + QLatin1Char('|') + r.TextSRC(1, row, col));
        }
        // The report ends with the failed task's totals, the quantity of the bill left out.
        const int totals = RowOf(QStringLiteral("Total du poste (ramené à l'unité) :"));
        EXPECT_GT(RowOf(QStringLiteral("Mortier")), 0);
        EXPECT_GT(totals, RowOf(QStringLiteral("Mortier")));
        EXPECT_EQ(b.rows, totals + 1);
        EXPECT_EQ(r.TextSRC(1, totals + 1, Col(Unit)), QString());
        EXPECT_EQ(RowOf(QStringLiteral("Tuile")), 0);
        EXPECT_EQ(RowOf(QStringLiteral("Totaux pour le devis complet : ")), 0);
        EXPECT_TRUE(r.Protection().Protected(1));
        return b;
    };
    const QByteArray refuse =
        QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF FreeUSERNumField01 ON Minute "
                       "WHEN NEW.TaskIndex = '%1' AND NEW.LineNumber = 3 BEGIN SELECT "
                       "RAISE(ABORT, 'disque plein'); END")
            .arg(kChape)
            .toUtf8();
    ASSERT_EQ(sqlite3_exec(file, refuse.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(file);
    const Built atWrite = build();
    sqlite3_exec(file, "DROP TRIGGER temp.refuse", nullptr, nullptr, nullptr);
    // The first task's values are written by now: the second build commits the second task only.
    sqlite3_commit_hook(
        file, [](void*) { return 1; }, nullptr);
    const Built atCommit = build();
    sqlite3_commit_hook(file, nullptr, nullptr);
    EXPECT_EQ(atCommit.rows, atWrite.rows);
    EXPECT_EQ(atCommit.hidden, atWrite.hidden);
    ASSERT_EQ(atCommit.cells.size(), atWrite.cells.size());
    for (size_t i = 0; i < atWrite.cells.size(); ++i)
        EXPECT_EQ(atCommit.cells[i], atWrite.cells[i])
            << "row " << i / size_t(g_->LastColumn) + 1 << ", column " << i % size_t(g_->LastColumn) + 1;
    g_->close();
    ui::DoEvents();
    Current()->CommitAndBeginTrans(true, QString());
    const auto stored = [&](const QString& task, int n) {
        return Stored(QStringLiteral(
                          "SELECT FreeUSERNumField01 FROM Minute WHERE TaskIndex = '%1' AND LineNumber = %2")
                          .arg(task)
                          .arg(n))
            .toDouble();
    };
    EXPECT_DOUBLE_EQ(stored(kDalle, 3), 3);
    EXPECT_DOUBLE_EQ(stored(kDalle, 4), 0);
    EXPECT_DOUBLE_EQ(stored(kChape, 2), 1);
    EXPECT_DOUBLE_EQ(stored(kChape, 3), 2);
    EXPECT_DOUBLE_EQ(stored(kTuiles, 2), 1);
    EXPECT_DOUBLE_EQ(stored(kTuiles, 3), 2);
}

TEST_F(MinutesReportTest, GroupedLinesAreSummedIntoTheirHeadWithTheRoundedPrice) {
    QuotationContent c = Quotation();
    c.lines.push_back(Line(kTuiles, 2, QStringLiteral("Ensemble"), 0, {{QStringLiteral("FreeField"), QStringLiteral("  F")}}));
    c.lines.back().quantity = 0;
    c.lines.back().unit = QString();
    c.lines.push_back(Line(kTuiles, 3, QStringLiteral("Partie"), 617.25, {{QStringLiteral("FreeField"), QStringLiteral("  G")}}));
    StartMinutes(c);
    g_->ShowGrouped = true;
    PassedSharedRoundedMinute = 3;
    BuildAlone();
    PassedSharedRoundedMinute = 0;
    const int head = RowOf(QStringLiteral("Ensemble"));
    ASSERT_GT(head, 0);
    const sheet::Workbook& r = Report();
    EXPECT_EQ(r.TextSRC(1, head, g_->Engine().Minutes().MinuteHelperColumn), QStringLiteral("C"));
    EXPECT_TRUE(r.Layout().RowHidden(head + 1, 1));
    EXPECT_DOUBLE_EQ(Number(head, Quantity), 1);
    EXPECT_DOUBLE_EQ(Number(head, TotalSupply), 617.25);
    EXPECT_DOUBLE_EQ(Number(head + 1, TotalSupply), 0);
    // 1234.5 of selling price, rounded to the tens.
    EXPECT_DOUBLE_EQ(Number(head, FreeDouble1), 1230);
    EXPECT_DOUBLE_EQ(Number(head, LineSellingPrice), 1230);
}

TEST_F(MinutesReportTest, TheFirstDisplayStopsAfterTwoScreensUntilAnOutputAsksForTheWhole) {
    QuotationContent c = testsupport::RealisticContent({4, 20, 4 * 20 * 6});
    testsupport::BuildQuotation(path_, c);
    Open(path_);
    ASSERT_EQ(OpenCount(), 1);
    StartReportGen([](PassThroughReportGen::ReportHandOver& h) { h.GlobalPVIsWrong = false; });
    ASSERT_NE(g_.data(), nullptr);
    g_->Build().SetReportTypeFlags(6);
    g_->TheReportGenIsLoaded = true;
    g_->Timer1_Timer();
    const int full = Report().LastDataRow(1);
    g_->TheReportGenIsLoaded = false;
    g_->Timer1_Timer();
    EXPECT_TRUE(g_->ShouldRepaginate);
    const int partial = Report().LastDataRow(1);
    EXPECT_LT(partial, full / 2);
    g_->TheReportGenIsLoaded = true;
    g_->RebuildBeforeOutput();
    EXPECT_FALSE(g_->ShouldRepaginate);
    EXPECT_EQ(Report().LastDataRow(1), full);
}

TEST_F(MinutesReportTest, UserFormulasMoveWithTheEnginesCopyAndAFailureIsToldOnce) {
    StartMinutes(Quotation());
    const auto free = [&](int d, int position, const QString& name, const QString& formula) {
        ColumnDefinition& c = g_->ColumnDefinerWorkArray[size_t(d)];
        c.position = int16_t(position);
        c.width = 900;
        c.name = name;
        c.formula = formula;
    };
    free(36, 90, QStringLiteral("Angle"), QStringLiteral("ATAN2(E2,1)+$B$2"));
    free(37, 91, QStringLiteral("Faux"), QStringLiteral("E2+("));
    ui::TestScript::Answer(ui::vbOK);
    BuildAlone();
    const std::vector<ui::DialogRecord> told = ui::TestScript::Messages();
    ASSERT_EQ(told.size(), 1u) << testsupport::ScriptLog();
    EXPECT_TRUE(told[0].text.startsWith(
        QStringLiteral("La formule de la colonne \"Faux\" ne peut pas être calculée : ses cellules montrent une erreur.")))
        << told[0].text.toStdString();
    const int dalle = RowOf(QStringLiteral("Béton"));
    ASSERT_GT(dalle, 0);
    // Function names and absolute references stay as written; every line row gets the formula.
    EXPECT_EQ(Formula(dalle, 36), QStringLiteral("ATAN2(E%1,1)+$B$2").arg(dalle));
    EXPECT_EQ(Formula(dalle + 2, 36), QStringLiteral("ATAN2(E%1,1)+$B$2").arg(dalle + 2));
    EXPECT_TRUE(Report().Formats().LockedSRC(1, dalle + 1, Col(36)));
    EXPECT_EQ(Report().ValueSRC(1, dalle, Col(37)).kind, sheet::CellKind::Error);
}

// The build recalculates as it lays each block; the finished report must hold what a whole
// recalculation of the book gives, whether the book recalculates by itself or only when asked.
TEST_F(MinutesReportTest, TheFinishedReportHoldsWhatAWholeRecalculationGives) {
    StartMinutes(Quotation());
    ColumnDefinition& total = g_->ColumnDefinerWorkArray[36];
    total.position = 90;
    total.width = 900;
    total.name = QStringLiteral("Double");
    total.formula = QStringLiteral("E2*2+RAND()*0");
    for (auto& row : g_->DisplayInRowsWorkArray)
        row.fill(0);
    // A group for supply kind 1 and one for labour rate 1.
    g_->DisplayInRowsWorkArray[0][0] = 1;
    g_->DisplayInRowsWorkArray[0][1] = 101;
    for (int sub = 0; sub < 4; ++sub)
        for (int row = 0; row < 2; ++row)
            g_->DisplayInRowsWidthWorkArray[size_t(sub)][size_t(row)] = 800;
    sheet::Workbook& r = *g_->Book[1];
    const ReportMinutes& m = g_->Engine().Minutes();
    for (const bool automatic : {true, false}) {
        r.Calc().SetAutoRecalc(automatic);
        BuildAlone();
        ASSERT_TRUE(g_->TypesShownAsColumns);
        const int rows = r.LastUsedRow(1);
        const int cols = g_->Engine().Minutes().MinuteHelperColumn;
        std::vector<sheet::CellValue> built;
        int formulas = 0;
        for (int row = 1; row <= rows; ++row)
            for (int col = 1; col <= cols; ++col) {
                built.push_back(r.ValueSRC(1, row, col));
                formulas += r.FormulaSRC(1, row, col).isEmpty() ? 0 : 1;
            }
        EXPECT_GT(formulas, 10) << automatic;
        // Each column of a group reads its own field in its own row, whether or not the fields
        // lie side by side in the layout.
        const std::vector<std::pair<int, std::vector<int>>> groups{
            {m.SupplyKindColumns[1], {PricePerUnit, LocalDouble, PriceOff, CoeffOnPrice}},
            {m.LabourKindColumns[1], {TimePerUnit, TimeUnit, CoeffOnTime}}};
        for (const auto& [group, fields] : groups) {
            ASSERT_GT(group, 3);
            int laid = 0;
            for (int row = 1; row <= rows; ++row) {
                if (r.FormulaSRC(1, row, group).isEmpty())
                    continue;
                ++laid;
                for (size_t o = 0; o < fields.size(); ++o) {
                    EXPECT_EQ(r.FormulaSRC(1, row, group + int(o)), Wendrix::GetColumnLetters(Col(fields[o])) + QString::number(row))
                        << "row " << row << ", column " << group + int(o);
                }
            }
            EXPECT_GT(laid, 0) << group;
        }
        r.Calc().Recalc();
        size_t i = 0;
        for (int row = 1; row <= rows; ++row)
            for (int col = 1; col <= cols; ++col, ++i) {
                EXPECT_EQ(r.ValueSRC(1, row, col), built[i]) << "automatic " << automatic << ", row " << row << ", column " << col;
            }
    }
    r.Calc().SetAutoRecalc(true);
}

TEST_F(MinutesReportTest, ATaskMissingFromTheTaskTableIsToldAndReportedForOneUnit) {
    StartMinutes(Quotation());
    g_->QuotationDatabase->Execute(QStringLiteral("DELETE FROM WordProc WHERE WPRIndex = ?1"), {kChape});
    ui::TestScript::Answer(ui::vbOK);
    BuildAlone();
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Erreur dans l'arborescence !\r\rEssayez de réindexer le devis.")});
    const int chape = RowOf(QStringLiteral("Mortier"));
    ASSERT_GT(chape, 0);
    // No label rows: the lines follow the band; totals of one unit, not by total.
    EXPECT_EQ(Report().TextSRC(1, chape + 1, g_->MinuteDescriptionColumn), QStringLiteral("Total du poste :"));
    EXPECT_EQ(Formula(chape + 2, TotalCost),
              Wendrix::GetColumnLetters(Col(TotalCost)) + QString::number(chape + 1) + QStringLiteral("*1"));
}

TEST_F(MinutesReportTest, TheLayoutDialogEditsTheReportsOwnLayoutAndRebuilds) {
    StartMinutes(Quotation());
    const auto quotationLayout = Current()->OwnSlot()->MinuteColumns;
    const auto openDialog = [&](std::function<void(MinutesAttrib&)> act) {
        ui::TestScript::AnswerFormAs<MinutesAttrib>(std::move(act));
        g_->RunTool(QStringLiteral("ID_FormatMinutes"), false);
    };
    // Cancel: the report stays as it was.
    g_->Book[1]->SetTextSRC(1, 1, 200, QStringLiteral("marque"));
    openDialog([](MinutesAttrib& d) {
        EXPECT_EQ(d.WereFromNoms, 0);
        EXPECT_TRUE(d.ListView3->isVisible());
        EXPECT_EQ(d.ListView3->Text(3), QStringLiteral("03 - Granulats et sables"));
        EXPECT_EQ(d.ListView3->Text(3, 2), QStringLiteral("Ligne"));
        d.Command1[2]->click();
    });
    EXPECT_EQ(g_->Book[1]->TextSRC(1, 1, 200), QStringLiteral("marque"));
    EXPECT_TRUE(DialogText1.isEmpty());
    // Supply kind 3 as columns, validated: the report is rebuilt with its group.
    openDialog([](MinutesAttrib& d) {
        d.ListView3->SetSelectedItem(3);
        d.TypeList_ItemClick(3);
        d.Command1[6]->click();
        EXPECT_EQ(d.ListView3->Text(3, 2), QStringLiteral("Colonne"));
        d.Command1[3]->click();
    });
    EXPECT_TRUE(g_->Book[1]->TextSRC(1, 1, 200).isEmpty());
    EXPECT_EQ(g_->DisplayInRowsWorkArray[0][0], 3);
    EXPECT_TRUE(g_->TypesShownAsColumns);
    EXPECT_GT(g_->Engine().Minutes().SupplyKindColumns[3], 3);
    // The close box rebuilds with the layout unchanged.
    g_->Book[1]->SetTextSRC(1, 1, 200, QStringLiteral("marque"));
    openDialog([](MinutesAttrib& d) { d.close(); });
    EXPECT_TRUE(g_->Book[1]->TextSRC(1, 1, 200).isEmpty());
    EXPECT_EQ(g_->DisplayInRowsWorkArray[0][0], 3);
    // The quotation's own layout is untouched.
    const auto after = Current()->OwnSlot()->MinuteColumns;
    for (size_t j = 0; j < after.size(); ++j) {
        EXPECT_EQ(after[j].position, quotationLayout[j].position) << j;
    }
    EXPECT_EQ(Current()->OwnSlot()->ColumnPlacement[0][0], 0);
}

TEST_F(MinutesReportTest, TheFormulaEditorNamesTheHandedOverRatesWithADecimalPoint) {
    StartMinutes(Quotation());
    HandOver.HourlyRatesInBase[5] = 42.5;
    sheet::Workbook book;
    book.DefinedNames().SetDefinedName(QStringLiteral("Ancien"), QStringLiteral("1"));
    ReportMinuteLayoutStore(*g_).DefineRateNames(book);
    EXPECT_FALSE(book.DefinedNames().HasName(QStringLiteral("Ancien")));
    EXPECT_EQ(book.DefinedNames().DefinedName(QStringLiteral("MO05")), QStringLiteral("42.5"));
    EXPECT_EQ(book.DefinedNames().NameCount(), 99);
}

} // namespace
