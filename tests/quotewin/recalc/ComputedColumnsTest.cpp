#include "tests/quotewin/recalc/RecalcFixture.h"

#include "core/Wendrix.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/RecalcRun.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"

#include <span>
#include <sqlite3.h>

namespace {

using testsupport::NoMessageShown;
using testsupport::QuotationContent;
using testsupport::ScriptLog;

// The free numeric columns of the build-up sheet whose layout gives them a formula over the other
// columns of the line: each line's values go into the scratch row, the formulas are evaluated
// there and their results stored in the line.
class ComputedColumnsTest : public testsupport::RecalcFixture {
protected:
    Poste* OpenWithFormulas() {
        QuotationContent c = Leaves(1);
        c.supplyKinds = {{1, QStringLiteral("Cuivre")}};
        c.lines.push_back(Line(First, 1, {{Qty, 3}, {Price, 10}, {QStringLiteral("SupplyKind"), 1}}));
        c.lines.push_back(Line(First, 2, {{Qty, 2}}));
        Poste* w = OpenQuotation(c, QStringLiteral("Formules"));
        if (!w)
            return nullptr;
        // The build-up view on the task's sheet, as the user opens it.
        w->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(1));
        w->MenuStrip(QStringLiteral("M"));
        ui::DoEvents();
        QuotationSlot& s = Slot();
        s.HourlyRatesInBase[5] = 12.3456789;
        const QString q = Letters(w, BuildUpFields::Quantity);
        const QString kind = Letters(w, BuildUpFields::SupplyKind);
        const std::pair<int, QString> formulas[] = {
            {36, QStringLiteral("=%1*2").arg(q)},
            {37, QStringLiteral("@ =%1*2").arg(q)},
            // IU2 is a column no field is placed in.
            {38, QStringLiteral("=%1/IU2").arg(q)},
            {39, QStringLiteral("=MO05*1000000")},
            {40, QStringLiteral("=IF(%1=\"01 - Cuivre\",1,0)").arg(kind)},
        };
        GiveFormulas(w, formulas);
        return w;
    }
    // Free columns shown from position 90 on, each with its formula, and the sheet bound again.
    static void GiveFormulas(Poste* w, std::span<const std::pair<int, QString>> formulas) {
        for (const auto& [field, formula] : formulas) {
            ColumnDefinition& d = Slot().MinuteColumns[size_t(field)];
            d.position = int16_t(90 + field - 36);
            d.width = 900;
            d.formula = formula;
        }
        ForMainOnly::RebindMinuteGrid(*w);
    }
    // The letters of a field's column followed by the scratch row's number.
    static QString Letters(Poste* w, int field) {
        return Wendrix::GetColumnLetters(w->BuildUp().GetTheColFromField(int16_t(field))) + QStringLiteral("2");
    }
    static double Free(Poste* w, int line, int number) {
        return LineField(w, First, line, QStringLiteral("FreeUSERNumField%1").arg(number, 2, 10, QLatin1Char('0')))
            .toDouble();
    }
    // The lines the file is asked to change from now on, counted by a trigger.
    static void CountLineWrites(Poste* w) {
        sqlite3* raw = w->State().MinuteObjectDatabase->Conn()->Handle();
        ASSERT_EQ(sqlite3_exec(raw,
                               "CREATE TEMP TABLE Writes (n INTEGER);"
                               "CREATE TEMP TRIGGER Counted AFTER UPDATE ON Minute WHEN NEW.LineNumber > 0 "
                               "BEGIN INSERT INTO Writes VALUES (NEW.LineNumber); END;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(raw);
    }
    static int LineWrites(Poste* w) { return Read(w, QStringLiteral("SELECT COUNT(*) FROM Writes"), {}).toInt(); }
};

TEST_F(ComputedColumnsTest, EachLineGetsWhatItsFormulasGiveInTheScratchRow) {
    Poste* w = OpenWithFormulas();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->BuildUp().ThereAreAddedColsInODBC);
    ASSERT_TRUE(w->BuildUp().TheMinuteHandlesFormulas);
    RecalcTask(First);
    EXPECT_EQ(DialogNumber6, -1);
    const double error = -0.000123456789;
    const struct {
        int line;
        double doubled, doubledAt, divided, rate, kind;
    } cases[] = {
        {1, 6, 6, error, 12345679, 1},
        {2, 4, 4, error, 12345679, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_DOUBLE_EQ(Free(w, c.line, 1), c.doubled);
        EXPECT_DOUBLE_EQ(Free(w, c.line, 2), c.doubledAt);
        EXPECT_DOUBLE_EQ(Free(w, c.line, 3), c.divided);
        EXPECT_DOUBLE_EQ(Free(w, c.line, 4), c.rate);
        EXPECT_DOUBLE_EQ(Free(w, c.line, 5), c.kind);
    }
    // Once more with nothing changed: no line is written again.
    CountLineWrites(w);
    w->State().CalcReallyEverything = false;
    RecalcTask(First);
    EXPECT_EQ(LineWrites(w), 0);
    // A new quantity changes the line's results, and only that line is written.
    Execute(w, QStringLiteral("UPDATE Minute SET Quantity = 5 WHERE TaskIndex = ? AND LineNumber = 2"), {First});
    Execute(w, QStringLiteral("DELETE FROM Writes"));
    RecalcTask(First);
    EXPECT_DOUBLE_EQ(Free(w, 2, 1), 10);
    EXPECT_EQ(LineWrites(w), 1);
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

// The walk of every line of the quotation: formulas between free columns in their order, the
// error value on the failing lines only, no write when nothing changed, header lines left alone,
// and the bound of the walk.
TEST_F(ComputedColumnsTest, TheWalkComputesEveryLineInTheOrderOfTheFreeColumns) {
    Poste* w = OpenWithFormulas();
    ASSERT_NE(w, nullptr);
    QuotationSlot& s = Slot();
    // Free 6 uses free 7's stored value, free 7 uses free 1's new result.
    const QString free1 = Letters(w, 36);
    s.MinuteColumns[41] = {QStringLiteral("A"), 95, 4, QStringLiteral("0.00"), 900, 16777215, QString()};
    s.MinuteColumns[42] = {QStringLiteral("B"), 96, 4, QStringLiteral("0.00"), 900, 16777215, QString()};
    ForMainOnly::RebindMinuteGrid(*w);
    s.MinuteColumns[41].formula = QStringLiteral("=%1+1").arg(Letters(w, 42));
    s.MinuteColumns[42].formula = QStringLiteral("=%1+1").arg(free1);
    ForMainOnly::RebindMinuteGrid(*w);
    Execute(w, QStringLiteral("UPDATE Minute SET FreeUSERNumField07 = 100 WHERE TaskIndex = ?"), {First});
    CountLineWrites(w);
    ForMainOnly::WriteSpecialColumns(*w);
    const double error = -0.000123456789;
    EXPECT_DOUBLE_EQ(Free(w, 1, 1), 6);
    EXPECT_DOUBLE_EQ(Free(w, 1, 3), error);
    EXPECT_DOUBLE_EQ(Free(w, 1, 6), 101);
    EXPECT_DOUBLE_EQ(Free(w, 1, 7), 7);
    EXPECT_DOUBLE_EQ(Free(w, 2, 7), 5);
    EXPECT_TRUE(LineField(w, First, 0, QStringLiteral("FreeUSERNumField01")).isNull() ||
                LineField(w, First, 0, QStringLiteral("FreeUSERNumField01")).toDouble() == 0);
    const int first = LineWrites(w);
    EXPECT_EQ(first, 2);
    // Nothing changed: nothing written.
    Execute(w, QStringLiteral("DELETE FROM Writes"));
    Execute(w, QStringLiteral("UPDATE Minute SET FreeUSERNumField06 = FreeUSERNumField07 + 1 WHERE TaskIndex = ?"),
            {First});
    Execute(w, QStringLiteral("DELETE FROM Writes"));
    ForMainOnly::WriteSpecialColumns(*w);
    EXPECT_EQ(LineWrites(w), 0);
    // The bound: the walk stops with its warning.
    const int64_t bound = ForMainOnly::WalkBound;
    ForMainOnly::WalkBound = 1;
    Execute(w, QStringLiteral("UPDATE Minute SET Quantity = 7 WHERE TaskIndex = ? AND LineNumber > 0"), {First});
    ui::TestScript::Answer(ui::vbOK);
    ForMainOnly::WriteSpecialColumns(*w);
    ForMainOnly::WalkBound = bound;
    EXPECT_TRUE(testsupport::MessageShown(
        QStringLiteral("Erreur de inscription des colonnes spéciales. Plus de 250 000 lignes !")))
        << ScriptLog();
    EXPECT_DOUBLE_EQ(Free(w, 2, 1), 4);
}

// Formulas that read only their line are evaluated from the line's values; one that reads
// another row sends the layout back through the scratch sheet. Both give every line the same
// results: ranges over placed and empty columns, rates, a computed column read by a later one,
// logical and text results, errors.
TEST_F(ComputedColumnsTest, TheLinesValuesGiveTheSameResultsAsTheScratchSheet) {
    Poste* w = OpenWithFormulas();
    ASSERT_NE(w, nullptr);
    const QString q = Letters(w, BuildUpFields::Quantity);
    const bool quantityFirst =
        w->BuildUp().GetTheColFromField(BuildUpFields::Quantity) < w->BuildUp().GetTheColFromField(BuildUpFields::PricePerUnit);
    const QString first = Letters(w, quantityFirst ? BuildUpFields::Quantity : BuildUpFields::PricePerUnit);
    const QString last = Letters(w, quantityFirst ? BuildUpFields::PricePerUnit : BuildUpFields::Quantity);
    const QString kind = Letters(w, BuildUpFields::SupplyKind);
    const std::pair<int, QString> more[] = {
        {41, QStringLiteral("=SUM(%1:%2)+COUNT(%1:%2)").arg(first, last)},
        {42, QStringLiteral("=%1+0.5").arg(Letters(w, 36))},
        {43, QStringLiteral("=%1>2").arg(q)},
        {44, QStringLiteral("=%1&\"!\"").arg(kind)},
        {45, QStringLiteral("=SUM(A2:%1)+SUM(A1:A3)").arg(q)},
    };
    GiveFormulas(w, more);
    const auto results = [&] {
        std::vector<double> all;
        for (int line = 1; line <= 2; ++line)
            for (int n = 1; n <= 10; ++n)
                all.push_back(Free(w, line, n));
        return all;
    };
    const auto evaluatesFromTheLine = [&] {
        ForMainOnly::Recalc::ComputedColumns c;
        c.Setup(*w);
        return c.EvaluatesFromTheLine();
    };
    ASSERT_TRUE(evaluatesFromTheLine());
    ForMainOnly::WriteSpecialColumns(*w);
    const std::vector<double> fromTheLine = results();
    EXPECT_DOUBLE_EQ(fromTheLine[0], 6);
    EXPECT_DOUBLE_EQ(fromTheLine[6], 6.5) << "the later formula reads the computed column";
    EXPECT_DOUBLE_EQ(fromTheLine[7], 1) << "a logical result counts as 1";
    EXPECT_DOUBLE_EQ(fromTheLine[8], 0) << "a text result counts as 0";

    // The same formulas behind one that reads the rows around the line.
    Execute(w, QStringLiteral("UPDATE Minute SET FreeUSERNumField01 = 0, FreeUSERNumField02 = 0, "
                              "FreeUSERNumField03 = 0, FreeUSERNumField04 = 0, FreeUSERNumField05 = 0, "
                              "FreeUSERNumField06 = 0, FreeUSERNumField07 = 0, FreeUSERNumField08 = 0, "
                              "FreeUSERNumField09 = 0, FreeUSERNumField10 = 0"));
    const std::pair<int, QString> readingAnotherRow[] = {{46, QStringLiteral("=A4+1")}};
    GiveFormulas(w, readingAnotherRow);
    ASSERT_FALSE(evaluatesFromTheLine());
    ForMainOnly::WriteSpecialColumns(*w);
    const std::vector<double> inTheSheet = results();
    for (size_t i = 0; i < fromTheLine.size(); ++i)
        EXPECT_DOUBLE_EQ(inTheSheet[i], fromTheLine[i]) << "line " << i / 10 + 1 << ", free column " << i % 10 + 1;
    EXPECT_DOUBLE_EQ(Free(w, 1, 11), 1);
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

// A layout without formulas reads and writes nothing.
TEST_F(ComputedColumnsTest, ALayoutWithoutFormulasWritesNothing) {
    Poste* w = OpenWithFormulas();
    ASSERT_NE(w, nullptr);
    for (ColumnDefinition& d : Slot().MinuteColumns)
        d.formula.clear();
    ForMainOnly::RebindMinuteGrid(*w);
    CountLineWrites(w);
    Execute(w, QStringLiteral("UPDATE Minute SET Quantity = 9 WHERE TaskIndex = ?"), {First});
    Execute(w, QStringLiteral("DELETE FROM Writes"));
    ForMainOnly::WriteSpecialColumns(*w);
    EXPECT_EQ(LineWrites(w), 0);
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

} // namespace
