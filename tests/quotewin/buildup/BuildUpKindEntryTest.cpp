// Values typed into the kind blocks of the build-up sheet: the row's own line, a folded line of the
// kind, a folded line without values, a line made under the carrier in the middle of a task or after
// its last line; the refusals with the old content back.
#include "tests/quotewin/buildup/BuildUpDisplayFixture.h"

#include "core/Wendrix.h"
#include "platform/ui/controls/ListControls.h"
#include "quotewin/buildup/EntryRules.h"

namespace {

using testsupport::BuildUpDisplayFixture;
using namespace BuildUpFields;

class BuildUpKindEntryTest : public BuildUpDisplayFixture {
protected:
    // Supply kinds 3 and 5 and labour kinds 2 and 4 shown as blocks.
    Poste* Opened(const std::vector<Fields>& lines, const QString& name = QStringLiteral("Minutes")) {
        Poste* w = OpenTask(lines, {}, name);
        if (w)
            KindsAsColumns(w, {3, 5}, {2, 4});
        return w;
    }
    static Fields Supply(int kind, double price) {
        return {{QStringLiteral("SupplyKind"), kind}, {QStringLiteral("PricePerUnit"), price}};
    }
    static Fields Labour(int kind, double time) {
        return {{QStringLiteral("TimeKind"), kind}, {QStringLiteral("TimePerUnit"), time}};
    }
    static Fields Other(Fields more = {}) {
        more.emplace_back(QStringLiteral("Description"), QStringLiteral("Autre"));
        return more;
    }
    static QString Marker(Poste* w, int line) {
        return Sheet(w).TextSRC(1, RowOf(w, 1, line), w->BuildUp().TheMarkerCol);
    }
    static int State(Poste* w, int line) { return int(Num(w, line, "EncodingFreeNumField")); }
    // The task's total row below its lines: the sum it shows of a column, and the sum of the
    // column's cells over the lines' rows (0, 0 without a total row).
    static std::pair<double, double> TotalAndLines(Poste* w, int lastLine, Field field) {
        const sheet::Workbook& book = Sheet(w);
        const int col = Col(w, field);
        double lines = 0;
        for (int line = 1; line <= lastLine; ++line)
            lines += book.NumberSRC(1, RowOf(w, 1, line), col);
        for (int r = RowOf(w, 1, lastLine) + 1, last = book.LastDataRow(1); r <= last; ++r)
            if (book.FormulaSRC(1, r, col).startsWith(QStringLiteral("SUM"), Qt::CaseInsensitive))
                return {book.NumberSRC(1, r, col), lines};
        return {0, 0};
    }
};

TEST(KindBlockCodesTest, KindZeroHasNoBlock) {
    const std::pair<int, bool> codes[] = {{1000, false}, {1001, true}, {1099, true}, {1100, false},
                                          {1101, true},  {1199, true}, {1200, false}, {999, false}};
    for (const auto& [code, block] : codes)
        EXPECT_EQ(IsKindBlockCode(code), block) << code;
}

// The row's own line takes a kind's value when it has no other kind with values; the cell then
// refers to the line's own field.
TEST_F(BuildUpKindEntryTest, TheRowsOwnLineTakesTheValue) {
    Poste* w = Opened({{}, Other(Labour(4, 2))});
    ASSERT_NE(w, nullptr);
    const int row = RowOf(w, 1, 1);
    Type(w, row, SupplyBlock(w, 5), QStringLiteral("12"));
    EXPECT_EQ(Num(w, 1, "SupplyKind"), 5);
    EXPECT_EQ(Num(w, 1, "PricePerUnit"), 12);
    const sheet::Workbook& book = Sheet(w);
    EXPECT_EQ(book.FormulaSRC(1, row, SupplyBlock(w, 5)),
              Wendrix::GetColumnLetters(Col(w, PricePerUnit)) + QString::number(row));
    EXPECT_EQ(book.NumberSRC(1, row, SupplyBlock(w, 5)), 12);
    EXPECT_EQ(Num(w, 1, "TotalSupply"), 12);
    EXPECT_EQ(LineNumbers(w, 1), (std::vector<int>{0, 1, 2}));
    // The discount and the currency of the same block, and the time of a labour line's own kind.
    Type(w, row, SupplyBlock(w, 5) + 2, QStringLiteral("10"));
    EXPECT_EQ(Num(w, 1, "PriceOff"), 10);
    Type(w, RowOf(w, 1, 2), LabourBlock(w, 4), QStringLiteral("3,5"));
    EXPECT_EQ(Num(w, 2, "TimePerUnit"), 3.5);
    EXPECT_EQ(Num(w, 2, "TimeKind"), 4);
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{}));
}

// Every shown line's kind cells read its own row's fields, in its kind's block only, wherever
// lines of one kind are interleaved with others; the same after an entry makes a line in the
// middle and the lines below it move down.
TEST_F(BuildUpKindEntryTest, EachLinesKindCellsReadItsOwnRow) {
    Poste* w = Opened({Supply(3, 8), Other(), Supply(5, 4), Other(), Supply(3, 6), Other(), Supply(5, 7),
                       Other(Labour(2, 3))});
    ASSERT_NE(w, nullptr);
    const auto check = [&](int lineCount, const char* when) {
        const sheet::Workbook& book = Sheet(w);
        for (int line = 1; line <= lineCount; ++line) {
            if (Marker(w, line) == QLatin1String("H"))
                continue;
            const int row = RowOf(w, 1, line);
            const struct {
                const char* kindField;
                Field source;
                std::vector<int> kinds;
                int (*block)(Poste*, int);
            } readings[] = {{"SupplyKind", PricePerUnit, {3, 5}, &SupplyBlock},
                            {"TimeKind", TimePerUnit, {2, 4}, &LabourBlock}};
            for (const auto& r : readings)
                for (int kind : r.kinds) {
                    const int cell = r.block(w, kind);
                    if (int(Num(w, line, r.kindField)) == kind) {
                        EXPECT_EQ(book.FormulaSRC(1, row, cell),
                                  Wendrix::GetColumnLetters(Col(w, r.source)) + QString::number(row))
                            << when << " line " << line << " kind " << kind;
                        EXPECT_EQ(book.NumberSRC(1, row, cell), book.NumberSRC(1, row, Col(w, r.source)))
                            << when << " line " << line << " kind " << kind;
                    } else {
                        EXPECT_TRUE(book.FormulaSRC(1, row, cell).isEmpty())
                            << when << " line " << line << " kind " << kind;
                    }
                }
        }
    };
    check(8, "laid");
    EXPECT_EQ(Num(w, 5, "PricePerUnit"), 6);
    Type(w, RowOf(w, 1, 1), SupplyBlock(w, 5), QStringLiteral("12"));
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{}));
    ASSERT_EQ(LineNumbers(w, 1).size(), 10u);
    EXPECT_EQ(Marker(w, 2), QStringLiteral("H"));
    check(9, "after the entry");
    EXPECT_EQ(Sheet(w).NumberSRC(1, RowOf(w, 1, 8), SupplyBlock(w, 5)), 7);
    EXPECT_EQ(Sheet(w).NumberSRC(1, RowOf(w, 1, 6), SupplyBlock(w, 3)), 6);
    EXPECT_EQ(Sheet(w).NumberSRC(1, RowOf(w, 1, 9), LabourBlock(w, 2)), 3);
    CloseWindow(w);
}

// Another kind's value under a line of kind 3 with a price: a folded line of the kind takes it, else
// the first folded line without values, else a new line is made right under the carrier.
TEST_F(BuildUpKindEntryTest, AnotherKindsValueGoesToAFoldedLineFoundOrMade) {
    struct Case {
        const char* name;
        std::vector<Fields> lines;
        int typedIn; // 0 the price of supply kind 5, 2 the time coefficient of labour kind 2
        const char* typed;
        int target; // the line that takes the value
        std::vector<int> lineNumbers;
    };
    const Case cases[] = {
        {"a new line in the middle of the task", {Supply(3, 8), Other()}, 0, "12", 2, {0, 1, 2, 3}},
        {"a new line after the task's last line", {Supply(3, 8)}, 0, "12", 2, {0, 1, 2}},
        {"the folded line of the kind", {Supply(3, 8), Supply(5, 4), Other()}, 0, "12", 2, {0, 1, 2, 3}},
        {"the folded line without supply values", {Supply(3, 8), Labour(2, 3)}, 0, "12", 2, {0, 1, 2}},
        {"a time coefficient of 1 makes a line", {Labour(4, 2)}, 2, "1", 2, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        Poste* w = Opened(c.lines, QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')));
        ASSERT_NE(w, nullptr) << c.name;
        const int carrier = RowOf(w, 1, 1);
        const int col = c.typedIn == 0 ? SupplyBlock(w, 5) : LabourBlock(w, 2) + 2;
        Type(w, carrier, col, QString::fromLatin1(c.typed));
        EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{})) << c.name;
        EXPECT_EQ(LineNumbers(w, 1), c.lineNumbers) << c.name;
        const int t = c.target;
        if (c.typedIn == 0) {
            EXPECT_EQ(Num(w, t, "SupplyKind"), 5) << c.name;
            EXPECT_EQ(Num(w, t, "PricePerUnit"), 12) << c.name;
            EXPECT_EQ(Num(w, 1, "SupplyKind"), 3) << c.name;
            EXPECT_EQ(Num(w, 1, "PricePerUnit"), 8) << c.name;
            EXPECT_EQ(Sheet(w).NumberSRC(1, RowOf(w, 1, 1), SupplyBlock(w, 5)), 12) << c.name;
            EXPECT_DOUBLE_EQ(Sheet(w).NumberSRC(1, RowOf(w, 1, 1), Col(w, TotalSupply)), 20) << c.name;
            // The carrier's totals written with the sheet's recalculation held: the task's sums
            // over them shown once they are all written.
            const auto [total, lines] = TotalAndLines(w, int(c.lineNumbers.size()) - 1, TotalSupply);
            EXPECT_GE(total, 20) << c.name;
            EXPECT_DOUBLE_EQ(total, lines) << c.name;
        } else {
            EXPECT_EQ(Num(w, t, "TimeKind"), 2) << c.name;
            EXPECT_EQ(Num(w, t, "CoeffOnTime"), 1) << c.name;
            EXPECT_EQ(Num(w, t, "TimePerUnit"), 0) << c.name;
        }
        // Folded under the carrier, with its shared fields and neutral coefficients.
        EXPECT_EQ(State(w, 1), 1) << c.name;
        EXPECT_EQ(State(w, t), 2) << c.name;
        EXPECT_EQ(Marker(w, t), QStringLiteral("H")) << c.name;
        EXPECT_FALSE(Sheet(w).Layout().IsRowVisible(RowOf(w, 1, t))) << c.name;
        EXPECT_EQ(Text(w, t, "Description"), QStringLiteral("Tube")) << c.name;
        EXPECT_EQ(Text(w, t, "Unit"), QStringLiteral("m")) << c.name;
        EXPECT_EQ(Num(w, t, "Quantity"), 1) << c.name;
        EXPECT_EQ(Num(w, t, "CoeffOnPrice"), 1) << c.name;
        if (c.lineNumbers.size() == 4) {
            EXPECT_EQ(Text(w, 3, "Description"), QStringLiteral("Autre")) << c.name;
        }
        CloseWindow(w);
    }
}

// The currency of a supply block is picked from its list: the row's own line takes it, the cell
// shows the line's own currency cell.
TEST_F(BuildUpKindEntryTest, TheCurrencyOfABlockIsPickedFromItsList) {
    Poste* w = Opened({{}, Other()});
    ASSERT_NE(w, nullptr);
    const int row = RowOf(w, 1, 1);
    testsupport::Keyboard::Focus(Grid(w), row, SupplyBlock(w, 3) + 1);
    testsupport::Keyboard::Keys(QStringLiteral("2"));
    ASSERT_TRUE(w->BuildUp().PickLists().CurrencyList->isVisibleTo(w));
    testsupport::Keyboard::Key(Qt::Key_Home);
    testsupport::Keyboard::Key(Qt::Key_Down);
    testsupport::Keyboard::Key(Qt::Key_Return);
    EXPECT_EQ(Num(w, 1, "LocalDouble"), 2);
    EXPECT_EQ(Num(w, 1, "SupplyKind"), 3);
    EXPECT_EQ(Sheet(w).TextSRC(1, row, Col(w, LocalDouble)).left(5), QStringLiteral("02 - "));
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{}));
}

// Values that are refused, or that would need a line and are worth none: the cell gets its old
// content back, formula or text, and nothing is written.
TEST_F(BuildUpKindEntryTest, RefusedValuesPutTheOldContentBack) {
    Poste* w = Opened({Supply(5, 8), Supply(3, 4), Other()});
    ASSERT_NE(w, nullptr);
    const sheet::Workbook& book = Sheet(w);
    const int carrier = RowOf(w, 1, 1);
    const int own = SupplyBlock(w, 5);
    const QString formula = book.FormulaSRC(1, carrier, own + 1);
    ASSERT_FALSE(formula.isEmpty());
    const struct {
        int col;
        const char* typed;
        const char* message;
    } cases[] = {{own + 2, "99,5", "Remise erronée (0 < R < 99) !"},
                 {own + 3, "6", "Coefficient erroné (0,1 < K < 5) !"},
                 {own, "abc", "abc n'est pas un nombre !"}};
    for (const auto& c : cases) {
        ui::TestScript::Answer(ui::vbOK);
        Type(w, carrier, c.col, QString::fromUtf8(c.typed));
        EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{{QString::fromUtf8(c.message), QString()}}))
            << c.typed;
        EXPECT_FALSE(book.FormulaSRC(1, carrier, c.col).isEmpty()) << c.typed;
        ui::TestScript::ClearLog();
    }
    EXPECT_EQ(book.FormulaSRC(1, carrier, own + 1), formula);
    EXPECT_EQ(Num(w, 1, "PricePerUnit"), 8);
    EXPECT_EQ(Num(w, 1, "LocalDouble"), 0);
}

// A 0, or a negotiation coefficient of 1, for a kind the row has no line of makes none; the time
// unit of a labour block is never typed.
TEST_F(BuildUpKindEntryTest, ValuesWorthNoLineMakeNone) {
    Poste* w = Opened({Supply(3, 8), Other()});
    ASSERT_NE(w, nullptr);
    const sheet::Workbook& book = Sheet(w);
    const int row = RowOf(w, 1, 1);
    Type(w, row, SupplyBlock(w, 5) + 3, QStringLiteral("1"));
    Type(w, row, SupplyBlock(w, 5), QStringLiteral("0"));
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{}));
    // The time unit follows the labour kind: its cell refuses the typing.
    ui::TestScript::Answer(ui::vbOK);
    Type(w, row, LabourBlock(w, 2) + 1, QStringLiteral("5"));
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{{QStringLiteral("Edition impossible !"), QString()}}));
    EXPECT_EQ(LineNumbers(w, 1), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(book.TextSRC(1, row, SupplyBlock(w, 5) + 3), QString());
    EXPECT_EQ(book.TextSRC(1, row, LabourBlock(w, 2) + 1), QString());
    EXPECT_EQ(Num(w, 1, "TimeKind"), 0);
    EXPECT_EQ(Num(w, 1, "CoeffOnPrice"), 1);
}

// A line the database refuses to make leaves nothing behind: the message, the old content, the
// lines as they were and the sheet laid again; the nomenclature refuses every block.
TEST_F(BuildUpKindEntryTest, ALineNotMadeLeavesNothingBehind) {
    Poste* w = Opened({Supply(3, 8)});
    ASSERT_NE(w, nullptr);
    RefuseUpdates(w, QStringLiteral("NEW.LineNumber = 2"), "INSERT");
    ui::TestScript::Answer(ui::vbOK);
    Type(w, RowOf(w, 1, 1), SupplyBlock(w, 5), QStringLiteral("12"));
    AcceptUpdates(w);
    const std::vector<std::pair<QString, QString>> shown = Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].first.startsWith(QStringLiteral("Impossible d'éditer !"))) << shown[0].first.toStdString();
    EXPECT_EQ(shown[0].second, QStringLiteral("ERREUR"));
    EXPECT_EQ(LineNumbers(w, 1), (std::vector<int>{0, 1}));
    EXPECT_EQ(State(w, 1), 0);
    EXPECT_EQ(Sheet(w).TextSRC(1, RowOf(w, 1, 1), SupplyBlock(w, 5)), QString());
    ExpectWindowsBack(w);
    // The sheet is usable: the same entry made again succeeds.
    Type(w, RowOf(w, 1, 1), SupplyBlock(w, 5), QStringLiteral("12"));
    EXPECT_EQ(LineNumbers(w, 1), (std::vector<int>{0, 1, 2}));

    // In the nomenclature view.
    PosteBuildUp& b = w->BuildUp();
    Sheet(w).SetActiveCell(RowOf(w, 1, 1), SupplyBlock(w, 3));
    ASSERT_TRUE(b.Line().PrepareMinuteEdit());
    w->MinuteFormulaBeforeEdit = QStringLiteral("X9");
    w->TheWhereAmIStringValue = QStringLiteral("N");
    QString text = QStringLiteral("7");
    ui::TestScript::Answer(ui::vbOK);
    b.Pricing().StoreMinuteEntry(text, false);
    w->TheWhereAmIStringValue = QStringLiteral("M");
    EXPECT_EQ(text, QStringLiteral("=X9"));
    EXPECT_EQ(Messages().back().first,
              QStringLiteral("Impossible d'éditer directement les colonnes spéciales en mode 'nomenclatures' !"));
    EXPECT_EQ(Num(w, 1, "PricePerUnit"), 8);
}

} // namespace
