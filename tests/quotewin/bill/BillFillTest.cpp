#include "tests/support/OpenQuotationFixture.h"

#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "quotewin/bill/BillTemplate.h"

#include <QFile>
#include <QTimer>
#include <cmath>

namespace {

using testsupport::QuotationContent;
using testsupport::QuotationTask;
using testsupport::TaskIndex;

constexpr int Task = 1;
constexpr int Edition = 2;

QuotationTask T(std::initializer_list<int> numbers, int position, const QString& label,
                std::vector<std::pair<QString, QVariant>> fields = {}, const QStringList& lines = {}) {
    QuotationTask t;
    t.index = TaskIndex(numbers);
    t.position = position;
    t.label = label;
    t.quantity = 1;
    t.memo = testsupport::DescriptionMemo(lines.isEmpty() ? QStringList{QStringLiteral("Ouvrage ") + label}
                                                          : lines);
    t.fields = std::move(fields);
    return t;
}

// The bill of a quotation opened from built fixtures, read from the real workbook.
class BillFillTest : public testsupport::OpenQuotationFixture {
protected:
    Poste* OpenTasks(const std::vector<QuotationTask>& tasks, const QString& name = QStringLiteral("Bill")) {
        const QString dev = Folder + name + QStringLiteral(".DEV");
        QuotationContent content;
        content.tasks = tasks;
        testsupport::BuildQuotation(dev, content);
        Open(dev);
        EXPECT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
        return OpenCount() ? Current() : nullptr;
    }
    static sheet::Workbook& Book(Poste* w) { return w->Bill().Book(); }
    static QString F(Poste* w, int s, int row, int col) { return Book(w).FormulaSRC(s, row, col).toUpper(); }
    static QString Text(Poste* w, int s, int row, int col) { return Book(w).TextSRC(s, row, col); }
    static double N(Poste* w, int s, int row, int col) { return Book(w).NumberSRC(s, row, col); }
    static bool IsNA(Poste* w, int s, int row, int col) {
        return Book(w).ValueSRC(s, row, col) == sheet::CellValue::Error(sheet::ErrorValue::NA);
    }
    // What each presentation row from row 3 to the last holds: "N" a parent heading, "T" a task,
    // "S" a sub-total, "G" the grand total, "O" the option title, "L" the last row, each followed
    // by the label it shows; "" an empty or description row.
    static QStringList RowMap(Poste* w) {
        QStringList map;
        const int grand = int(N(w, Edition, 1, 13));
        const int last = int(N(w, Edition, 1, 11));
        for (int row = 3; row <= std::max(last, 3) && row < 200; ++row) {
            const QString j = Text(w, Edition, row, 10);
            const QString a = Text(w, Edition, row, 1);
            if (j == QStringLiteral("LAST ROW"))
                map << QStringLiteral("L");
            else if (row == grand)
                map << QStringLiteral("G");
            else if (j == QStringLiteral("NODE"))
                map << QStringLiteral("N") + a;
            else if (Text(w, Edition, row, 2).startsWith(QStringLiteral("Sous total")))
                map << QStringLiteral("S") + Text(w, Edition, row, 2).mid(19);
            else if (!j.isEmpty())
                map << QStringLiteral("T") + a;
            else if (a == QStringLiteral("OPTIONS & VARIANTES"))
                map << QStringLiteral("O");
            else
                map << QString();
        }
        return map;
    }
    // Every task, sub-total and grand-total row names a task-sheet row holding the key it shows.
    static void ExpectCrossReferences(Poste* w) {
        const int last = int(N(w, Edition, 1, 11));
        for (int row = 3; row < last; ++row) {
            const int taskRow = int(N(w, Edition, row, 12));
            if (taskRow == 0)
                continue;
            const QString key = Text(w, Task, taskRow, 10);
            EXPECT_EQ(key.size(), 16) << "row " << row;
            const QString shown = Text(w, Edition, row, 10);
            if (shown == QStringLiteral("NODE"))
                EXPECT_EQ(int(N(w, Task, taskRow, 13)), row) << "heading row " << row;
            else
                EXPECT_EQ(shown, key) << "row " << row;
        }
    }
    static QVariant OwnerOf(Poste* w, int row) {
        Book(w).SetActiveCell(row, 2, Edition);
        return w->Bill().GetLastFilledBordereauRow();
    }
    double Field(const QString& index, const QString& field) {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(CurrentSlot().QuotationFilePaths, false, true);
        const db::RecordsetPtr r = d->OpenRecordset(QStringLiteral("SELECT ") + field +
                                                        QStringLiteral(" FROM WordProc WHERE WPRIndex = ?"),
                                                    db::dbOpenSnapshot, {index});
        const double value = r->Fields(0).Value().toDouble();
        r->Close();
        d->Close();
        return value;
    }
};

struct RowMapCase {
    const char* name;
    std::vector<QuotationTask> tasks;
    QStringList taskKeys;
    QStringList rows;
};

TEST_F(BillFillTest, RowMapsOfTheBill) {
    const QString o = QStringLiteral("O");
    const std::vector<RowMapCase> cases = {
        {"root and one task",
         {T({1}, 0, "1"), T({1, 1}, 1, "1.1")},
         {TaskIndex({1}), TaskIndex({1, 1})},
         {"N1", "", "T1.1", "", "G", o, "", "", "L"}},
        {"a level-2 parent with two leaves, then a level-2 leaf",
         {T({1}, 0, "1"), T({1, 1}, 1, "1.1"), T({1, 1, 1}, 2, "1.1.1"), T({1, 1, 2}, 3, "1.1.2"),
          T({1, 2}, 4, "1.2")},
         {TaskIndex({1}), TaskIndex({1, 1}), TaskIndex({1, 1, 1}), TaskIndex({1, 1, 2}), TaskIndex({1, 2})},
         {"N1", "", "N1.1", "", "T1.1.1", "", "T1.1.2", "", "S1.1", "", "T1.2", "", "G", o, "", "", "L"}},
        {"an option between two tasks",
         {T({1}, 0, "1"), T({1, 1}, 1, "1.1"), T({1, 2}, 2, "1.2", {{"WPRIsAnOption", 1}}),
          T({1, 3}, 3, "1.3")},
         {TaskIndex({1}), TaskIndex({1, 1}), TaskIndex({1, 2}), TaskIndex({1, 3})},
         {"N1", "", "T1.1", "", "T1.3", "", "G", o, "", "", "T1.2", "", "L"}},
        {"an option branch",
         {T({1}, 0, "1"), T({1, 1}, 1, "1.1"), T({1, 2}, 2, "1.2", {{"WPRIsAnOption", 1}}),
          T({1, 2, 1}, 3, "1.2.1", {{"WPRIsAnOption", 3}}), T({1, 3}, 4, "1.3")},
         {TaskIndex({1}), TaskIndex({1, 1}), TaskIndex({1, 2}), TaskIndex({1, 2, 1}), TaskIndex({1, 3})},
         {"N1", "", "T1.1", "", "T1.3", "", "G", o, "", "", "N1.2", "", "T1.2.1", "", "S1.2", "", "L"}},
        {"a two-line description",
         {T({1}, 0, "1"), T({1, 1}, 1, "1.1", {}, {"Béton", "dosé à 350 kg"})},
         {TaskIndex({1}), TaskIndex({1, 1})},
         {"N1", "", "T1.1", "", "", "G", o, "", "", "L"}},
    };
    int n = 0;
    for (const RowMapCase& c : cases) {
        SCOPED_TRACE(c.name);
        Poste* w = OpenTasks(c.tasks, QStringLiteral("Map%1").arg(n++));
        ASSERT_NE(w, nullptr);
        for (int i = 0; i < c.taskKeys.size(); ++i)
            EXPECT_EQ(Text(w, Task, 3 + i, 10), c.taskKeys[i]) << "task row " << 3 + i;
        EXPECT_EQ(RowMap(w), c.rows);
        const int last = 2 + int(c.rows.size());
        EXPECT_EQ(F(w, Edition, 1, 11), QStringLiteral("K%1").arg(last));
        EXPECT_EQ(F(w, Edition, last, 11), QStringLiteral("ROW()"));
        const int grand = 3 + int(c.rows.indexOf(QStringLiteral("G")));
        EXPECT_EQ(F(w, Edition, 1, 13), QStringLiteral("EDITION!M%1").arg(grand));
        EXPECT_EQ(F(w, Task, 3, 12), QStringLiteral("EDITION!M%1").arg(grand));
        EXPECT_EQ(F(w, Task, 1, 11), QStringLiteral("EDITION!K1"));
        EXPECT_EQ(N(w, Task, 1, 12), grand);
        EXPECT_EQ(Text(w, Edition, grand, 2), QStringLiteral("MONTANT TOTAL (") +
                                                  basic::Trim(w->MasterMoney).toUpper() +
                                                  QStringLiteral(")"));
        ExpectCrossReferences(w);
        EXPECT_TRUE(Book(w).Protection().Protected(Task));
        EXPECT_TRUE(Book(w).Protection().Protected(Edition));
        EXPECT_TRUE(Book(w).Layout().ColHidden(10, Edition) && Book(w).Layout().ColHidden(26, Edition));
        EXPECT_FALSE(Book(w).Formats().LockedSRC(Edition, 5, 2));
        EXPECT_TRUE(Book(w).Formats().LockedSRC(Edition, 5, 9));
        EXPECT_FALSE(Book(w).Formats().LockedSRC(Edition, 5, 27));
        EXPECT_FALSE(w->State().RunningRecall);
        w->MnuFileItem_Click(3);
        ui::DoEvents();
    }
}

TEST_F(BillFillTest, RowsBelongToTheTaskAboveThem) {
    Poste* w =
        OpenTasks({T({1}, 0, "1"), T({1, 1}, 1, "1.1", {}, {"Béton", "dosé à 350 kg"}), T({1, 2}, 2, "1.2")});
    ASSERT_NE(w, nullptr);
    w->FreeBottomLines = 3;
    w->Bill().ReindexCurrentFile(-1);
    // 3 root, 4 empty, 5 and 6 the block of 1.1, 7 empty, 8 the task 1.2, 9 empty, 10 the total.
    EXPECT_EQ(Text(w, Edition, 5, 2), QStringLiteral("Béton"));
    EXPECT_EQ(Text(w, Edition, 6, 2), QStringLiteral("dosé à 350 kg"));
    EXPECT_EQ(Text(w, Task, 4, 2), QStringLiteral("Béton"));
    EXPECT_EQ(OwnerOf(w, 5).toString(), TaskIndex({1, 1}));
    EXPECT_EQ(OwnerOf(w, 6).toString(), TaskIndex({1, 1}));
    EXPECT_EQ(OwnerOf(w, 7).toString(), TaskIndex({1, 1}));
    EXPECT_EQ(OwnerOf(w, 9).toString(), TaskIndex({1, 2}));
    EXPECT_EQ(N(w, Edition, 1, 13), 10);
    // The comment zone under the total belongs to the root task.
    EXPECT_EQ(OwnerOf(w, 12).toString(), QStringLiteral("0100000000000000"));
    EXPECT_EQ(Text(w, Edition, 14, 1), QStringLiteral("OPTIONS & VARIANTES"));
    // The template's six highlighter marks stay out of the printed bill.
    ASSERT_EQ(Book(w).Objects().ObjectCount(Edition), 6);
    for (int id = Book(w).Objects().FirstObjectId(Edition); id != 0;
         id = Book(w).Objects().NextObjectId(id, Edition))
        EXPECT_FALSE(Book(w).Objects().Object(id, Edition).printable);
}

TEST_F(BillFillTest, ADescriptionBlockComesBackWithItsFontsAlignmentsAndLabels) {
    Poste* w = OpenTasks({T({1}, 0, "1"), T({1, 1}, 1, "1.1")});
    ASSERT_NE(w, nullptr);
    // Two rows: a page break before a bold white 12-point title centred, then an italic line with
    // the text "a)" in column A.
    const QString memo =
        QStringLiteral("2|~|&PB&Titre   |~| 3|~| 0|~| 1|~| 90|~|Times|~| 240|~|-1|~| 0|~| 0|~| 0|~|"
                       "16777215|~| 0|~| 0|~|suite|~| 4|~|-1|~| 3|~| 0|~|Arial|~| 190|~| 0|~|-1|~|"
                       " 0|~| 0|~| 255|~| 0|~| 0|~|a)|~|");
    int32_t row = 40;
    w->Bill().Memos().RestoreRowFromMemo(memo, row);
    EXPECT_EQ(row, 42);
    sheet::Workbook& book = Book(w);
    EXPECT_EQ(Text(w, Edition, 40, 2), QStringLiteral("Titre"));
    EXPECT_EQ(book.SheetAt(Edition).rowBreaks.count(40), 1u);
    const sheet::CellFormat& title = book.Formats().FormatSRC(Edition, 40, 2);
    EXPECT_EQ(title.alignment.horizontal, 3);
    EXPECT_TRUE(title.alignment.wrap);
    EXPECT_EQ(title.alignment.vertical, 1);
    EXPECT_EQ(title.alignment.orientation, 0);
    EXPECT_EQ(book.Formats().FontSRC(Edition, 40, 2).name, QStringLiteral("Times"));
    EXPECT_EQ(book.Formats().FontSRC(Edition, 40, 2).size20, 240);
    EXPECT_TRUE(book.Formats().FontSRC(Edition, 40, 2).bold);
    EXPECT_EQ(book.Formats().FontSRC(Edition, 40, 2).color.value, 0);
    EXPECT_FALSE(book.Formats().LockedSRC(Edition, 40, 2));
    EXPECT_FALSE(book.Formats().LockedSRC(Edition, 40, 1));
    EXPECT_EQ(Text(w, Edition, 41, 2), QStringLiteral("suite"));
    // 9.5 points are shown at the even point.
    EXPECT_EQ(book.Formats().FontSRC(Edition, 41, 2).size20, 200);
    EXPECT_TRUE(book.Formats().FontSRC(Edition, 41, 2).italic);
    EXPECT_EQ(book.Formats().FontSRC(Edition, 41, 2).color.value, 255);
    EXPECT_EQ(Text(w, Edition, 41, 1), QStringLiteral("a)"));
}

// A root, eight tasks, then a level-2 parent on row 12 whose eight sub-tasks end on row 20.
std::vector<QuotationTask> TotalsFixture(double parentQuantity, bool wrongLeaf) {
    std::vector<QuotationTask> tasks{T({1}, 0, "1")};
    for (int k = 1; k <= 8; ++k)
        tasks.push_back(T({1, k}, k, QStringLiteral("1.%1").arg(k), {{"WPRPRDataFromMinute", 10.0 * k}}));
    QuotationTask parent = T({1, 9}, 9, "1.9");
    parent.quantity = parentQuantity;
    tasks.push_back(parent);
    for (int k = 1; k <= 8; ++k) {
        QuotationTask leaf = T({1, 9, k}, 9 + k, QStringLiteral("1.9.%1").arg(k),
                               {{"WPRPRDataFromMinute", double(k)}, {"WPRtotalPrice", 2.0 * k}});
        leaf.quantity = 2;
        if (wrongLeaf && k == 4)
            leaf.fields.push_back({QStringLiteral("WPRDataIsWrong"), true});
        tasks.push_back(leaf);
    }
    return tasks;
}

TEST_F(BillFillTest, ParentsAddUpTheirOwnSubTasks) {
    Poste* w = OpenTasks(TotalsFixture(3, false));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Text(w, Task, 12, 10), TaskIndex({1, 9}));
    EXPECT_EQ(F(w, Task, 12, 27), QStringLiteral("SUM(U13:U20)"));
    EXPECT_EQ(F(w, Task, 12, 36), QStringLiteral("SUM(AD13:AD20)"));
    EXPECT_EQ(F(w, Task, 12, 20), QStringLiteral("D12*AA12"));
    EXPECT_EQ(F(w, Task, 12, 29), QStringLiteral("D12*AJ12"));
    EXPECT_EQ(F(w, Task, 12, 5), QStringLiteral("AJ12"));
    EXPECT_EQ(F(w, Task, 12, 6), QStringLiteral("D12*E12"));
    for (int row : {3, 4, 12, 20}) {
        EXPECT_EQ(F(w, Task, row, 8), QStringLiteral("IF($M$1=0,AM%1,NA())").arg(row));
        EXPECT_EQ(F(w, Task, row, 9), QStringLiteral("IF($M$1=0,AN%1,NA())").arg(row));
    }
    // Each leaf of the branch shows 2 x k: the parent's unit price is their sum, 72, counted three
    // times in its total; the root adds its eight tasks (360) and the branch (216).
    EXPECT_DOUBLE_EQ(N(w, Task, 12, 5), 72);
    EXPECT_DOUBLE_EQ(N(w, Task, 12, 6), 216);
    EXPECT_DOUBLE_EQ(N(w, Task, 3, 5), 360 + 216);
    EXPECT_DOUBLE_EQ(N(w, Task, 12, 27), 72);
    EXPECT_DOUBLE_EQ(N(w, Task, 3, 27), 360 * 0 + 216);
    // The bill shows the root's total on the grand-total row.
    const int grand = int(N(w, Edition, 1, 13));
    EXPECT_DOUBLE_EQ(N(w, Edition, grand, 6), 576);

    // Given in either order, and from below the first row, the same formulas.
    sheet::Workbook& book = Book(w);
    const QString sum = F(w, Task, 12, 27);
    for (auto [first, last] : {std::pair{20, 3}, std::pair{1, 20}}) {
        for (int col : {5, 6, 20, 27, 29, 36})
            book.Ranges().ClearCells(Task, sheet::Range{3, col, 20, col}, sheet::ClearKind::Contents);
        w->Bill().WriteTotalFormulas(first, last);
        EXPECT_EQ(F(w, Task, 12, 27), sum);
        // The root's direct sub-tasks end with the parent: deeper rows hold 0 in its columns.
        EXPECT_EQ(F(w, Task, 3, 36), QStringLiteral("SUM(AC4:AC12)"));
    }
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST_F(BillFillTest, AWrongLeafMakesEveryParentAboveItWrong) {
    Poste* w = OpenTasks(TotalsFixture(1, true));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(IsNA(w, Task, 16, 5));
    EXPECT_TRUE(IsNA(w, Task, 16, 21));
    EXPECT_TRUE(IsNA(w, Task, 12, 6));
    EXPECT_TRUE(IsNA(w, Task, 3, 6));
    EXPECT_TRUE(IsNA(w, Task, 3, 27));
    EXPECT_FALSE(IsNA(w, Task, 4, 6));
    EXPECT_TRUE(IsNA(w, Edition, int(N(w, Edition, 1, 13)), 6));
}

TEST_F(BillFillTest, NumberFormatsFollowTheRoundingOptions) {
    Poste* w = OpenTasks({T({1}, 0, "1"), T({1, 1}, 1, "1.1")});
    ASSERT_NE(w, nullptr);
    struct Case {
        int nbDecPrice;
        int roundedQty;
        int alignQuantity;
        int alignPrices;
        const char* price;
        const char* quantity;
        int quantityAlignment;
        int priceAlignment;
    };
    const Case cases[] = {
        {1, 2, 1, 3, "#,##0", "#,##0.", 2, 3},
        {2, 0, 3, 1, "#,##0.0", "#,##0.00", 3, 2},
        {3, 4, 0, 0, "#,##0.00", "#,##0.000", 4, 4},
        {7, 3, 2, 2, "#,##0.00", "General", 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        w->NbDecPrice = int16_t(c.nbDecPrice);
        w->RoundedQtyInBordereau = int16_t(c.roundedQty);
        w->AlignTheQuantity = int16_t(c.alignQuantity);
        w->AlignThePrices = int16_t(c.alignPrices);
        w->Bill().FormatTheColsRounded();
        for (int s : {Task, Edition}) {
            EXPECT_EQ(Book(w).Formats().NumberFormatSRC(s, 4, 4), QString::fromUtf8(c.quantity));
            for (int col : {5, 6, 8, 9})
                EXPECT_EQ(Book(w).Formats().NumberFormatSRC(s, 4, col), QString::fromUtf8(c.price)) << col;
            EXPECT_EQ(Book(w).Formats().FormatSRC(s, 4, 4).alignment.horizontal, c.quantityAlignment);
            EXPECT_EQ(Book(w).Formats().FormatSRC(s, 4, 6).alignment.horizontal, c.priceAlignment);
        }
    }
    // A whole quantity keeps its point with no decimals.
    w->RoundedQtyInBordereau = 2;
    w->Bill().FormatTheColsRounded();
    Book(w).SetNumberSRC(Task, 4, 4, 1234);
    EXPECT_EQ(Text(w, Task, 4, 4), QStringLiteral("1,234."));
}

TEST_F(BillFillTest, TaskRows) {
    const QString forcedKey = TaskIndex({1, 1});
    // The opening's reindex compacts the over-long memo of 1.8 and offers to optimise.
    ui::TestScript::Answer(ui::vbNo);
    Poste* w = OpenTasks({
        T({1}, 0, "1"),
        // Forced, but with nothing to force its price with.
        T({1, 1}, 1, "1.1",
          {{"WPRForcedMode", true},
           {"WPRForcedCoeff", QVariant()},
           {"WPRForcedPricePerUnit", QVariant()},
           {"WPRForcedTotalPrice", QVariant()},
           {"WPRPRDataFromMinute", 5.0}}),
        // In total mode with wrong data.
        T({1, 2}, 2, "1.2", {{"WPRByTotal", true}, {"WPRDataIsWrong", true}, {"WPRPRDataFromMinute", 9.0}}),
        // In total mode without a quantity.
        T({1, 3}, 3, "1.3", {{"WPRByTotal", true}, {"WPRQuantity", 0.0}, {"WPRPRDataFromMinute", 40.0}}),
        // Forced per unit.
        T({1, 4}, 4, "1.4", {{"WPRForcedMode", true}, {"WPRForcedPricePerUnit", 7.5}, {"WPRQuantity", 4.0}}),
        // Bill coefficients, one of them 0, and a selling price.
        T({1, 5}, 5, "1.5",
          {{"WPRQuantity", 0.0},
           {"WPRPVAfterCoeffs", 100.0},
           {"WPRSellingPricePerUnit", 12.0},
           {"WPRBordValue01", 1.5},
           {"WPRBordValue02", 0.0},
           {"WPRBordValue03", 2.0}}),
        T({1, 6}, 6, "1.6",
          {{"WPRQuantity", 4.0},
           {"WPRPVAfterCoeffs", 100.0},
           {"WPRBordValue01", 1.5},
           {"WPRBordValue02", 0.0},
           {"WPRBordValue03", 2.0}}),
        // A description grown past what a cell holds by blank blocks after its text.
        T({1, 8}, 8, "1.8",
          {{"WPRDataMemo", testsupport::DescriptionMemo({QStringLiteral("Ouvrage 1.8")})
                               .leftJustified(20000, QLatin1Char(' '))}}),
        // A selling price too large for its quantity.
        T({1, 7}, 7, "1.7", {{"WPRQuantity", 1e-300}, {"WPRPVAfterCoeffs", 1e300}}),
    });
    ASSERT_NE(w, nullptr);
    // The forced mode without a forced value is stored back unforced.
    EXPECT_EQ(Field(forcedKey, QStringLiteral("WPRForcedMode")), 0);
    EXPECT_EQ(N(w, Task, 4, 15), 0);
    EXPECT_DOUBLE_EQ(N(w, Task, 4, 5), 5);
    EXPECT_FALSE(Book(w).Formats().FontSRC(Task, 4, 5).bold);
    EXPECT_TRUE(IsNA(w, Task, 5, 6));
    EXPECT_TRUE(IsNA(w, Task, 5, 5));
    EXPECT_EQ(N(w, Task, 5, 14), -1);
    // No quantity: a unit price of 0 rather than a division by zero.
    EXPECT_EQ(Book(w).ValueSRC(Task, 6, 5), sheet::CellValue::Number(0));
    EXPECT_DOUBLE_EQ(N(w, Task, 7, 5), 7.5);
    EXPECT_DOUBLE_EQ(N(w, Task, 7, 6), 30);
    EXPECT_TRUE(Book(w).Formats().FontSRC(Task, 7, 5).bold);
    EXPECT_EQ(Book(w).Formats().FontSRC(Task, 7, 5).color.value, 255);
    EXPECT_EQ(Book(w).Formats().FontSRC(Edition, int(N(w, Task, 7, 13)), 5).color.value, 255);
    EXPECT_FALSE(Book(w).Formats().LockedSRC(Task, 7, 5));
    // Without the bill coefficients, the stored selling price.
    EXPECT_DOUBLE_EQ(N(w, Task, 8, 37), 12);

    // With the bill coefficients in use; the opening's reindex marked every task, the fill marks
    // only the one it cannot price.
    w->EnvirWord = int16_t(w->EnvirWord | 0x800);
    Execute(CurrentSlot().QuotationFilePaths, QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0"), {});
    w->State().WPRCloneRecordset->Requery();
    w->Bill().ReindexCurrentFile(-1);
    for (int col = 37; col <= 40; ++col)
        EXPECT_EQ(N(w, Task, 8, col), 0) << col;
    EXPECT_DOUBLE_EQ(N(w, Task, 9, 37), 25);
    EXPECT_DOUBLE_EQ(N(w, Task, 9, 40), 100);
    // A factor of 0 counts as 1, as the pricing counts it.
    EXPECT_DOUBLE_EQ(N(w, Task, 9, 7), 3);
    // Compacted, never emptied: the text stays, the blank blocks after it go.
    EXPECT_EQ(Rows(CurrentSlot().QuotationFilePaths, QStringLiteral("WordProc"),
                   QStringLiteral("WPRIndex = ? AND length(WPRDataMemo) = 128 AND WPRDataMemo LIKE ?"),
                   {TaskIndex({1, 8}), QStringLiteral(" 1|~|Ouvrage 1.8|~|%")}),
              1);
    EXPECT_TRUE(w->Bill().MemosCompacted);
    // No number that is not finite: the error value, and the task is to be priced again.
    EXPECT_TRUE(IsNA(w, Task, 10, 37));
    EXPECT_TRUE(IsNA(w, Task, 10, 40));
    EXPECT_EQ(Field(TaskIndex({1, 7}), QStringLiteral("WPRDataIsWrong")), -1);
    EXPECT_EQ(Field(TaskIndex({1, 6}), QStringLiteral("WPRDataIsWrong")), 0);

    // Every task marked wrong, then the bill priced again, which tells that the forced task 1.1
    // cannot be compensated.
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    w->Bill().WriteRecalcInAllWPRRecords();
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("La compensation des prix forcés donne un facteur nul ou négatif : les "
                                         "prix de vente non forcés deviennent nuls ou négatifs. Revoyez vos prix "
                                         "forcés !")});
    EXPECT_EQ(Field(TaskIndex({1, 6}), QStringLiteral("WPRDataIsWrong")), -1);
    EXPECT_EQ(Field(TaskIndex({1}), QStringLiteral("WPRDataIsWrong")), -1);
}

// A bill priced again writes into each task's row only what changed there, and leaves the row as
// the same pricing writes it into emptied cells: after each change of the table below, the rows
// written over their former content equal, cell by cell, the rows written afresh.
TEST_F(BillFillTest, ARowPricedAgainHoldsWhatItsPricingWritesIntoEmptyCells) {
    Poste* w = OpenTasks({
        T({1}, 0, "1"),
        T({1, 1}, 1, "1.1", {{"WPRPRDataFromMinute", 5.0}, {"WPRQuantity", 2.0}}),
        T({1, 2}, 2, "1.2", {{"WPRPRDataFromMinute", 9.0}, {"WPRQuantity", 3.0}}),
        T({1, 3}, 3, "1.3", {{"WPRPRDataFromMinute", 40.0}, {"WPRQuantity", 1.0}, {"TheTaskOwner", QStringLiteral("Eric")}}),
    });
    ASSERT_NE(w, nullptr);
    ui::TestScript::ClearLog();
    // The columns a task's values go to: prices, coefficient, marks, level totals and prices,
    // selling prices, owner and alternative quantities.
    std::vector<int> columns{5, 6, 7, 14, 15, 16, 17};
    for (int col = 19; col <= 26; ++col)
        columns.push_back(col);
    for (int col = 28; col <= 35; ++col)
        columns.push_back(col);
    for (int col = 37; col <= 46; ++col)
        columns.push_back(col);
    const auto rows = [&] {
        QStringList cells;
        for (int row = 3; row <= 6; ++row)
            for (int col : columns)
                cells << QStringLiteral("%1:%2=%3").arg(row).arg(col).arg(Book(w).EntrySRC(Task, row, col));
        return cells;
    };
    const auto price = [&] {
        w->State().WPRCloneRecordset->Requery();
        int16_t shown = 0;
        w->Bill().CalcAllAndUpdate(shown);
    };
    struct Change {
        const char* what;
        const char* sql;
    };
    const Change changes[] = {
        {"nothing", ""},
        {"a forced unit price", "UPDATE WordProc SET WPRForcedMode = -1, WPRForcedPricePerUnit = 7.5 WHERE WPRIndex = ?"},
        {"the forced price released", "UPDATE WordProc SET WPRForcedMode = 0, WPRForcedPricePerUnit = NULL WHERE WPRIndex = ?"},
        {"priced by its total", "UPDATE WordProc SET WPRByTotal = -1 WHERE WPRIndex = ?"},
        {"wrong data", "UPDATE WordProc SET WPRDataIsWrong = -1 WHERE WPRIndex = ?"},
        {"right again, another cost", "UPDATE WordProc SET WPRDataIsWrong = 0, WPRPRDataFromMinute = 11 WHERE WPRIndex = ?"},
        {"a forced coefficient", "UPDATE WordProc SET WPRForcedMode = -1, WPRForcedCoeff = 1.25 WHERE WPRIndex = ?"},
        {"an option", "UPDATE WordProc SET WPRIsAnOption = 1 WHERE WPRIndex = ?"},
    };
    // The opening's reindex marked every task to recalculate.
    Execute(CurrentSlot().QuotationFilePaths, QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = 0"), {});
    price();
    ASSERT_FALSE(IsNA(w, Task, 5, 5));
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        if (*change.sql)
            Execute(CurrentSlot().QuotationFilePaths, QString::fromLatin1(change.sql), {TaskIndex({1, 2})});
        price();
        const QStringList over = rows();
        // The leaves' rows: the parent's totals are formulas over them, which the pricing keeps.
        for (int row = 4; row <= 6; ++row)
            for (int col : columns)
                Book(w).Ranges().ClearCells(Task, sheet::Range{row, col, row, col}, sheet::ClearKind::Contents);
        price();
        EXPECT_EQ(over, rows());
    }
}

TEST_F(BillFillTest, ATaskWhoseIndexIsNotSixteenCharactersIsNoTask) {
    QuotationTask odd = T({1, 2}, 2, "odd");
    odd.index = QStringLiteral("0102'\"00000000");
    // The level routine says so with two boxes each time it meets the row: once while the
    // opening's reindex gives the tasks their lines, once while the bill fills; the tree leaves the
    // row out without a word.
    ui::TestScript::Answers({ui::vbOK, ui::vbOK, ui::vbOK, ui::vbOK});
    Poste* w = OpenTasks({T({1}, 0, "1"), T({1, 1}, 1, "1.1"), odd, T({1, 3}, 3, "1.3")});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ui::TestScript::Messages().size(), 4u) << testsupport::ScriptLog();
    EXPECT_TRUE(testsupport::MessageShown(QStringLiteral("Wrong index length WARNING")));
    EXPECT_TRUE(testsupport::MessageShown(odd.index));
    EXPECT_EQ(Text(w, Task, 5, 10), TaskIndex({1, 3}));
    EXPECT_EQ(Text(w, Task, 6, 10), QString());
    EXPECT_EQ(RowMap(w), (QStringList{"N1", "", "T1.1", "", "T1.3", "", "G", "O", "", "", "L"}));
    EXPECT_TRUE(w->Bill().BillMatchesTasks());
}

TEST_F(BillFillTest, APriceThatNoLongerComesFromItsBuildUpSheetTurnsBlack) {
    const QString key = TaskIndex({1, 1});
    Poste* w = OpenTasks({T({1}, 0, "1"), T({1, 1}, 1, "1.1",
                                            {{"WPRTotalPVFromMinute", 80.0}, {"WPRPRDataFromMinute", 8.0}})});
    ASSERT_NE(w, nullptr);
    const int heading = int(N(w, Task, 4, 13));
    EXPECT_EQ(N(w, Task, 4, 17), -1);
    EXPECT_EQ(Book(w).Formats().FontSRC(Task, 4, 5).color.value, 255);
    EXPECT_EQ(Book(w).Formats().FontSRC(Edition, heading, 5).color.value, 255);

    // (The opening's reindex marked the task for pricing; it is priced now.)
    Execute(CurrentSlot().QuotationFilePaths,
            QStringLiteral("UPDATE WordProc SET WPRTotalPVFromMinute = 0, WPRDataIsWrong = 0 WHERE WPRIndex = ?"),
            {key});
    w->State().WPRCloneRecordset->Requery();
    w->State().WPRCloneRecordset->MoveFirst();
    w->State().WPRCloneRecordset->MoveNext();
    ASSERT_EQ(w->State().WPRCloneRecordset->Fields(QStringLiteral("WPRIndex")).Value().toString(), key);
    w->Bill().WriteTaskRowValues(4, 0, 0);
    EXPECT_EQ(Book(w).Formats().FontSRC(Task, 4, 5).color.value, 0);
    EXPECT_EQ(Book(w).Formats().FontSRC(Edition, heading, 5).color.value, 0);
    EXPECT_DOUBLE_EQ(N(w, Task, 4, 5), 8);
    EXPECT_EQ(F(w, Edition, heading, 5), QStringLiteral("ARBORESCENCE!E4"));
    EXPECT_EQ(N(w, Task, 4, 17), 0);
}

TEST_F(BillFillTest, KeyRebuildAfterACutWritesOnlyKeysAndPositions) {
    Poste* w = OpenTasks({T({1}, 0, "1"), T({1, 1}, 1, "1.1"), T({1, 2}, 2, "1.2"), T({1, 3}, 3, "1.3")});
    ASSERT_NE(w, nullptr);
    // The tree cut 1.2 and took its row out of the task sheet: the task after it moved up one place.
    const QString path = CurrentSlot().QuotationFilePaths;
    Execute(path, QStringLiteral("DELETE FROM WordProc WHERE WPRIndex = ?"), {TaskIndex({1, 2})});
    Execute(path, QStringLiteral("UPDATE WordProc SET WPRPosOnScreen = 2 WHERE WPRIndex = ?"),
            {TaskIndex({1, 3})});
    sheet::Workbook& book = Book(w);
    book.Ranges().DeleteCells(Task, sheet::Range{5, 1, 5, sheet::kMaxCols}, sheet::Shift::Up);
    book.SetTextSRC(Task, 5, 10, QStringLiteral("stale"));
    book.SetNumberSRC(Task, 5, 11, 3);
    book.SetTextSRC(Task, 5, 3, QStringLiteral("m3"));
    book.Ranges().ClearCells(Task, sheet::Range{3, 27, 3, 36}, sheet::ClearKind::Contents);
    const bool boldBefore = Book(w).Formats().FontSRC(Task, 3, 1).bold;
    w->Bill().RebuildBordereauRows(-1);
    EXPECT_EQ(Text(w, Task, 5, 10), TaskIndex({1, 3}));
    EXPECT_EQ(N(w, Task, 5, 11), 2);
    EXPECT_EQ(Text(w, Task, 5, 3), QStringLiteral("m3"));
    EXPECT_EQ(F(w, Task, 3, 27), QString());
    EXPECT_EQ(Book(w).Formats().FontSRC(Task, 3, 1).bold, boldBefore);
    // After a paste the total formulas come back.
    w->Bill().RebuildBordereauRows(0);
    EXPECT_EQ(F(w, Task, 3, 27), QStringLiteral("SUM(T4:T5)"));
    EXPECT_FALSE(w->State().RunningRecall);
}

TEST_F(BillFillTest, APasteThatAsksForAReindexFillsTheBillAgain) {
    Poste* w = OpenTasks({T({1}, 0, "1"), T({1, 1}, 1, "1.1")});
    ASSERT_NE(w, nullptr);
    sheet::Workbook buffer;
    const auto rebuildWith = [&](const QString& c1) {
        buffer.SetTextSRC(1, 1, 3, c1);
        Book(w).SetTextSRC(Edition, 4, 30, QStringLiteral("note"));
        PosteBill::MainBufferBook = [&buffer]() -> const sheet::Workbook* { return &buffer; };
        w->Bill().RebuildBordereauRows(0);
        PosteBill::MainBufferBook = nullptr;
        return Text(w, Edition, 4, 30);
    };
    EXPECT_EQ(rebuildWith(QStringLiteral("OTHER")), QStringLiteral("note"));
    EXPECT_EQ(rebuildWith(QStringLiteral("REINDEX")), QString());
    EXPECT_EQ(RowMap(w), (QStringList{"N1", "", "T1.1", "", "G", "O", "", "", "L"}));
}

TEST_F(BillFillTest, TheWindowStaysOpenAndLockedWhileTheBillFills) {
    testsupport::QuotationShape shape;
    shape.chapters = 2;
    shape.tasksPerChapter = 70;
    shape.lines = 0;
    QuotationContent content = testsupport::RealisticContent(shape);
    content.lines.clear();
    const QString dev = Folder + QStringLiteral("Long.DEV");
    testsupport::BuildQuotation(dev, content);
    Open(dev);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    Poste* w = Current();
    // What a click queued before the filling finds when window messages run between tasks.
    int seen = 0;
    bool idle = false, locked = false;
    const auto probe = [&] {
        ++seen;
        idle = w->State().RunningRecall;
        locked = LongOperationRunning;
        w->MnuFileItem_Click(3);
    };
    QTimer::singleShot(0, w, probe);
    w->Bill().ReindexCurrentFile(-1);
    ui::DoEvents();
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(idle);
    EXPECT_TRUE(locked);
    EXPECT_EQ(OpenCount(), 1);
    EXPECT_FALSE(LongOperationRunning);
    EXPECT_FALSE(w->State().RunningRecall);
    EXPECT_EQ(Text(w, Task, 2 + int(content.tasks.size()), 10), content.tasks.back().index);
    w->State().NeedToSave = 0;
}

TEST_F(BillFillTest, AnUnreadableTemplateRefusesTheFillAndKeepsTheBill) {
    Poste* w = OpenTasks({T({1}, 0, "1"), T({1, 1}, 1, "1.1")});
    ASSERT_NE(w, nullptr);
    Book(w).SetTextSRC(Edition, 30, 30, QStringLiteral("à moi"));
    const QString path = ProgramFolder + BillTemplate::FileName();
    {
        QFile file(fs::ToNative(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a workbook");
    }
    ui::TestScript::Answer(ui::vbOK);
    w->Bill().ReindexCurrentFile(-1);
    const ui::DialogRecord* box =
        ui::TestScript::FindMessage(QStringLiteral("Impossible de trouver le fichier ") + ProgramFolder +
                                    QStringLiteral("PstSheet.VTS. Réinstallez Zexora."));
    ASSERT_NE(box, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(box->icon, ui::vbCritical);
    EXPECT_EQ(Text(w, Edition, 30, 30), QStringLiteral("à moi"));
    EXPECT_FALSE(w->State().RunningRecall);
    QFile::remove(fs::ToNative(path));

    // The program folder's own template, when it is one, is the one the bill starts from.
    sheet::Workbook custom;
    BillTemplate::Build(custom);
    custom.SetTextSRC(Edition, 1, 2, QStringLiteral("Description des ouvrages"));
    custom.Write(path);
    w->Bill().ReindexCurrentFile(-1);
    EXPECT_EQ(Text(w, Edition, 1, 2), QStringLiteral("Description des ouvrages"));
    EXPECT_EQ(Text(w, Edition, 30, 30), QString());
    QFile::remove(fs::ToNative(path));
}

TEST_F(BillFillTest, AStoredBillIsFilledAgainOnlyWhenItsRowsDoNotMatchTheTasks) {
    // The stored bill has the rows of the root and two tasks, and a note in its free area.
    sheet::Workbook stored;
    BillTemplate::Build(stored);
    stored.SetTextSRC(Task, 3, 10, TaskIndex({1}));
    stored.SetTextSRC(Task, 4, 10, TaskIndex({1, 1}));
    stored.SetTextSRC(Task, 5, 10, TaskIndex({1, 2}));
    stored.SetTextSRC(Edition, 4, 30, QStringLiteral("note"));
    struct Case {
        const char* name;
        std::vector<QuotationTask> tasks;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"as many rows as tasks", {T({1}, 0, "1"), T({1, 1}, 1, "1.1"), T({1, 2}, 2, "1.2")}, true},
        {"a task more",
         {T({1}, 0, "1"), T({1, 1}, 1, "1.1"), T({1, 2}, 2, "1.2"), T({1, 3}, 3, "1.3")},
         false},
        {"a task less", {T({1}, 0, "1"), T({1, 1}, 1, "1.1")}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dev = Folder + QStringLiteral("Stored%1.DEV").arg(n++);
        QuotationContent content;
        content.tasks = c.tasks;
        // The new file has its environment row already: the bill comes second.
        content.storedSheets = {stored.ToBytes()};
        testsupport::BuildQuotation(dev, content);
        Open(dev);
        ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
        Poste* w = Current();
        EXPECT_EQ(Text(w, Edition, 4, 30), c.kept ? QStringLiteral("note") : QString());
        EXPECT_EQ(Text(w, Task, 2 + int(c.tasks.size()), 10), c.tasks.back().index);
        EXPECT_TRUE(w->Bill().BillMatchesTasks());
        // What the opening rebuilt is no change to save.
        EXPECT_EQ(w->State().NeedToSave, 0);
        w->MnuFileItem_Click(3);
        ui::DoEvents();
        ASSERT_EQ(OpenCount(), 0) << testsupport::ScriptLog();
    }
}

} // namespace
