// The special columns of the bill report in the real report window on a real hand-over: which
// columns count as shown, the formula columns copied down the report, their values after the data
// columns', the closing pass run once per build and the formula error told once per build.
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "reportgen/engine/ReportPages.h"
#include "tests/reportgen/ReportWindowFixture.h"

namespace {

const QString kFormulaError = QStringLiteral("Une erreur de formule dans les colonnes spécifiques a été "
                                             "rencontrée !\r\rLa formulation est impérativement en "
                                             "anglais. Exemple : ROUND(A3*3.675,2). Le séparateur de listes "
                                             "est toujours une virgule, le séparateur décimal "
                                             "est toujours un point.");

class SpecialColumnsTest : public testsupport::ReportWindowFixture {
protected:
    void SetUp() override {
        ReportWindowFixture::SetUp();
        OpenBuilt(path_, testsupport::RealisticContent({3, 4, 60}));
        if (HasFatalFailure())
            return;
        StartPriced();
    }
    sheet::Workbook& Templ() { return *g_->Book[2]; }
    sheet::Workbook& Report() { return *g_->Book[1]; }
    // Template column c shown at `width` twips (0 hidden), with the three definition rows.
    void Define(int c, int width, const QString& code, const QString& definition,
                const QString& totals = {}) {
        sheet::Workbook& t = Templ();
        t.Layout().SetColHidden(c, c, width == 0, 1);
        if (width > 0)
            t.Layout().SetColWidthTwips(c, c, width, 1);
        t.SetTextSRC(1, 2, c, code);
        t.SetTextSRC(1, 3, c, definition);
        t.SetTextSRC(1, 5, c, totals.isEmpty() ? QStringLiteral("Totaux NON") : totals);
    }
    void Rebuild(int answers = 0) {
        ui::TestScript::ClearLog();
        for (int i = 0; i < answers; ++i)
            ui::TestScript::Answer(ui::vbOK);
        g_->Build().SetReportTypeFlags(1);
        g_->Timer1_Timer();
        g_->Pages().RemovePageHeadersFrom(0);
    }
    int Marks(const QString& mark) {
        int n = 0;
        for (int r = 1; r <= Report().LastDataRow(1); ++r)
            n += Report().TextSRC(1, r, 110) == mark ? 1 : 0;
        return n;
    }

    const QString path_ = Folder + QStringLiteral("Colonnes spéciales.DEV");
};

TEST_F(SpecialColumnsTest, OnlyColumnsWiderThanFiftyTwipsAndNotHiddenAreShown) {
    const struct {
        int width;
        bool shown;
    } cases[] = {{0, false}, {50, false}, {51, true}, {1200, true}};
    for (int c = 10; c <= 50; ++c)
        Templ().Layout().SetColHidden(c, c, true, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Define(20, c.width, QStringLiteral("Libre"), QString());
        Rebuild();
        EXPECT_EQ(g_->SpecialColumnsShown, c.shown);
        EXPECT_EQ(g_->LastSpecialColumn, c.shown ? 20 : 0);
        EXPECT_EQ(g_->LastColumn, c.shown ? 20 : 9);
        EXPECT_EQ(Report().MaxCol(1), c.shown ? 20 : 9);
        // Columns 5 and 6 take the formats of column 8 in every case.
        EXPECT_EQ(Report().Formats().NumberFormatSRC(1, 5, 5), Report().Formats().NumberFormatSRC(1, 5, 8));
    }
}

TEST_F(SpecialColumnsTest, FormulaColumnsFollowEachRowAfterTheDataColumnsAndTheClosingPassRunsOnce) {
    // A data column J, a formula column K on J, its row 2 with blanks around "FORMULE", a formula
    // longer than 255 characters in L, and a hidden formula column M.
    const auto longSum = [](int row) {
        QString sum = QStringLiteral("J%1").arg(row);
        for (int i = 0; i < 60; ++i)
            sum += QStringLiteral("+J%1*0").arg(row);
        return sum;
    };
    const QString sum = QLatin1Char('=') + longSum(3);
    ASSERT_GT(sum.size(), 300);
    Define(10, 1200, QStringLiteral("FO-PR"), QStringLiteral("ID:00"), QStringLiteral("Totaux OUI (x)"));
    Define(11, 1200, QStringLiteral(" FORMULE "), QStringLiteral(" =J3*2"));
    Define(12, 1200, QStringLiteral("FORMULE"), sum);
    Define(13, 0, QStringLiteral("FORMULE"), QStringLiteral("=D3"));
    Templ().Selections().SetSelection(4, 11, 4, 11);
    Templ().SetNumberSRC(1, 4, 11, 1.5);
    Templ().Formats().SetNumberFormat(QStringLiteral("0.0"));
    Rebuild();
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    sheet::Workbook& r = Report();
    EXPECT_EQ(g_->LastSpecialColumn, 12);
    EXPECT_EQ(Templ().TextSRC(1, 3, 11), QStringLiteral(" =J3*2"));
    int tasks = 0;
    for (int row = 1; row <= r.LastDataRow(1); ++row) {
        // Every row, the heading rows included, holds the formula for itself.
        EXPECT_EQ(r.FormulaSRC(1, row, 11), QStringLiteral("J%1*2").arg(row)) << row;
        EXPECT_EQ(r.FormulaSRC(1, row, 13), QStringLiteral("D%1").arg(row)) << row;
        EXPECT_EQ(r.FormulaSRC(1, row, 12), longSum(row)) << row;
        if (r.TextSRC(1, row, 110).size() == 16 && r.NumberSRC(1, row, 10) != 0) {
            ++tasks;
            EXPECT_EQ(r.NumberSRC(1, row, 11), 2 * r.NumberSRC(1, row, 10)) << row;
        }
    }
    EXPECT_GT(tasks, 0);
    EXPECT_EQ(r.Formats().NumberFormatSRC(1, 5, 11), QStringLiteral("0.0"));
    EXPECT_NE(r.Formats().NumberFormatSRC(1, 5, 13), QStringLiteral("0.0"));
    // "Totaux OUI (x)" is not "Totaux OUI": no totals carried up.
    const int total = [&] {
        for (int row = 1; row <= r.LastDataRow(1); ++row)
            if (r.TextSRC(1, row, 2).startsWith(QLatin1String("MONTANT TOTAL")))
                return row;
        return 0;
    }();
    ASSERT_GT(total, 0);
    EXPECT_EQ(r.NumberSRC(1, total, 10), 0);

    // The closing pass marks the same rows, once, whether a formula column is the last or not.
    const int marked = Marks(QStringLiteral("WAS"));
    EXPECT_GT(marked, 0);
    Define(12, 0, QStringLiteral("Libre"), QString());
    Define(13, 0, QStringLiteral("Libre"), QString());
    Rebuild();
    EXPECT_EQ(g_->LastSpecialColumn, 11);
    EXPECT_EQ(Marks(QStringLiteral("WAS")), marked);
    Define(11, 0, QStringLiteral("Libre"), QString());
    Rebuild();
    EXPECT_EQ(g_->LastSpecialColumn, 10);
    EXPECT_EQ(Marks(QStringLiteral("WAS")), marked);
}

TEST_F(SpecialColumnsTest, AFormulaThatDoesNotParseIsToldOncePerBuildAndTheReportIsBuilt) {
    Define(10, 1200, QStringLiteral("FORMULE"), QStringLiteral("=SUM(J3"));
    Define(11, 1200, QStringLiteral("FORMULE"), QStringLiteral("=(("));
    for (int build = 0; build < 2; ++build) {
        Rebuild(1);
        const auto messages = ui::TestScript::Messages();
        ASSERT_EQ(messages.size(), 1u) << testsupport::ScriptLog();
        EXPECT_EQ(messages[0].text, kFormulaError);
        EXPECT_EQ(messages[0].title, QStringLiteral("Erreur dans une formule"));
        EXPECT_TRUE(g_->ReportSheetShown);
        EXPECT_EQ(g_->LastSpecialColumn, 11);
        EXPECT_EQ(Templ().TextSRC(1, 3, 10), QStringLiteral("=SUM(J3"));
        EXPECT_FALSE(Report().HasFormulaSRC(1, 5, 10));
    }
}

} // namespace
