// The build-up detail paginated to its end, and a one-line task priced under its bill line, in
// the report window on a real quotation.
#include "tests/reportgen/ReportDetailFixture.h"

namespace {

using namespace reportbuildtest;

// A realistic quotation of twelve tasks of eight build-up lines each, its last task an option,
// handed over by the quotation window and paginated to its end as "Bordereau avec minutes".
class PaginatedDetailTest : public ReportDetailTest {
protected:
    testsupport::QuotationContent Content() const override {
        testsupport::QuotationContent c = testsupport::RealisticContent({3, 4, 12 * 9});
        c.tasks.back().isAnOption = 1;
        return c;
    }
};

TEST_F(PaginatedDetailTest, EachTaskKeepsItsLinesOnFullPagesAndOnlyTheOptionComesUnderTheOptionsTitle) {
    ReportGen* g = Built();
    ASSERT_NE(g, nullptr) << testsupport::ScriptLog();
    g->Build().SetReportTypeFlags(0);
    g->Timer1_Timer();
    g->Pages().PositionPageBreaks(false, 0, false, false, sheet::kMaxRows);
    ASSERT_FALSE(g->PaginationBlocked);
    ASSERT_EQ(g->LastLineMade, 10000000);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    const sheet::Workbook& r = *g->Book[1];
    const int last = r.LastUsedRow(1);

    // Each task's bill row, its lines in line order and its sub-total, all shown; the one options
    // title of the sheet lies between the last task and the option.
    testsupport::QuotationContent content = Content();
    std::stable_sort(content.lines.begin(), content.lines.end(),
                     [](const QuotationLine& a, const QuotationLine& b) { return a.line < b.line; });
    QStringList expected;
    for (const QuotationTask& task : content.tasks) {
        if (!task.isAMinute.value_or(false))
            continue;
        if (task.isAnOption)
            expected << g->OptionsHeaderTitle;
        expected << *task.label;
        for (const QuotationLine& l : content.lines)
            if (l.task == task.index && l.line > 0)
                expected << *l.description;
        expected << QStringLiteral("Sous total poste : ") + *task.label;
    }
    QStringList laid;
    int titleRow = 0;
    for (int row = 1; row <= last; ++row) {
        const QString label = r.TextSRC(1, row, 1);
        const QString text = r.TextSRC(1, row, 2);
        if (label == g->OptionsHeaderTitle) {
            EXPECT_EQ(titleRow, 0) << "a second options title on row " << row;
            titleRow = row;
            laid << label;
        } else if (label.contains(QLatin1Char('.')) || text.startsWith(QLatin1String("Tube")) ||
                   text.startsWith(QLatin1String("Sous total poste"))) {
            laid << (label.contains(QLatin1Char('.')) ? label : text);
            EXPECT_TRUE(r.Layout().IsRowVisible(row, 1)) << "row " << row << " " << text.toStdString();
        }
    }
    EXPECT_EQ(laid, expected);

    // A page ends only where its next row would not fit, or before the options title.
    const auto height = [&](int row) {
        return r.Layout().IsRowVisible(row, 1)
                   ? std::lround(r.Layout().RowHeight(row, 1) * g->Pages().FitScalePercent / 100)
                   : 0L;
    };
    long tallest = 0;
    for (int row = 1; row <= last; ++row)
        tallest = std::max(tallest, height(row));
    std::vector<int> separators;
    for (int row = 1; row <= last; ++row)
        if (r.TextSRC(1, row, 1) == g->PageSep)
            separators.push_back(row);
    ASSERT_GE(separators.size(), 3u);
    int titleBreak = 0;
    for (int sep : separators)
        if (sep < titleRow)
            titleBreak = sep;
    ASSERT_GT(titleBreak, 0);
    int from = 1;
    for (int sep : separators) {
        long page = 0;
        for (int row = from; row < sep; ++row)
            page += height(row);
        if (sep != titleBreak) {
            EXPECT_GE(page + tallest, g->Pages().PrintableHeight) << "the page ending on row " << sep;
        }
        from = sep + 1;
    }
}

// The engine builds and pages the report on a state of its own, with no window at all: the same
// hand-over gives the same report sheet, row for row, as the window's build and pagination.
TEST_F(PaginatedDetailTest, TheEngineBuildsAndPagesTheReportWithoutAWindow) {
    ReportHandOver h = HandOff();
    h.GlobalPVIsWrong = false;
    ReportGen* g = Start(h);
    ASSERT_NE(g, nullptr) << testsupport::ScriptLog();
    // The report with build-up detail, rebuilt over the first build, then paged to its end.
    const auto buildAndPage = [](ReportBuild& build, ReportPages& pages) {
        build.Timer1_Timer();
        build.SetReportTypeFlags(0);
        build.Timer1_Timer();
        pages.PositionPageBreaks(false, 0, false, false, sheet::kMaxRows);
    };
    buildAndPage(g->Build(), g->Pages());
    ASSERT_EQ(g->LastLineMade, 10000000);

    // The marks and the layout the window's load leaves in its state.
    ReportGenState state;
    state.PageSep = g->PageSep;
    state.OptionsHeaderTitle = g->OptionsHeaderTitle;
    state.KeepFoldState = true;
    state.LoadMinuteFontDefaults();
    NoReportWindow none;
    ReportEngine engine(state, none);
    ASSERT_TRUE(engine.Build().LoadQuotationData()) << testsupport::ScriptLog();
    buildAndPage(engine.Build(), engine.Pages());
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_FALSE(state.BuildInProgress);
    EXPECT_EQ(state.LastLineMade, 10000000);

    const auto rows = [](const ReportGenState& s) {
        const sheet::Workbook& r = *s.Book[1];
        QStringList out;
        for (int row = 1; row <= r.LastUsedRow(1); ++row) {
            QStringList cells;
            for (int col = 1; col <= s.LastColumn; ++col)
                cells << r.TextSRC(1, row, col);
            out << cells.join(QLatin1Char('|')) + QStringLiteral(" @") +
                       QString::number(r.Layout().RowHeight(row, 1));
        }
        return out;
    };
    const QStringList alone = rows(state);
    int separators = 0;
    for (int row = 1; row <= state.Book[1]->LastUsedRow(1); ++row)
        separators += state.Book[1]->TextSRC(1, row, 1) == state.PageSep ? 1 : 0;
    EXPECT_GE(separators, 3) << "the report is cut into pages";
    const QStringList windowed = rows(*g);
    EXPECT_EQ(alone.size(), windowed.size());
    for (qsizetype row = 0; row < std::min(alone.size(), windowed.size()); ++row)
        if (alone[row] != windowed[row]) {
            ADD_FAILURE() << "row " << row + 1 << ": " << alone[row].toStdString() << " against the window's "
                          << windowed[row].toStdString();
            break;
        }
}

} // namespace

namespace {

using namespace reportbuildtest;

// One task under its chapter, its build-up sheet one priced line: 12.5 blocks at 1.80, the task
// 25 m2 at 22.50, as the quotation stands once its prices were computed.
class OnePricedLineTest : public ReportDetailTest {
protected:
    testsupport::QuotationContent Content() const override {
        testsupport::QuotationContent c;
        AddTotalAndChapter(c, QStringLiteral("Maçonnerie"), 1.0);
        QuotationTask wall;
        wall.index = kByTotal;
        wall.position = 2;
        wall.label = QStringLiteral("Mur");
        wall.unit = QStringLiteral("m2");
        wall.quantity = 25.0;
        wall.pricePerUnit = 22.5;
        wall.totalPrice = 562.5;
        wall.isAMinute = true;
        c.tasks.push_back(wall);
        QuotationLine head;
        head.task = kByTotal;
        head.line = 0;
        head.description = QStringLiteral("Mur");
        c.lines.push_back(head);
        QuotationLine block;
        block.task = kByTotal;
        block.line = 1;
        block.description = QStringLiteral("Parpaing 20x20x50");
        block.unit = QStringLiteral("U");
        block.quantity = 12.5;
        block.pricePerUnit = 1.8;
        block.totalSupply = 22.5;
        block.totalCost = 22.5;
        block.fields = {{QStringLiteral("FreeField"), QStringLiteral("          ")},
                        {QStringLiteral("SupplyKind"), 1.0},
                        {QStringLiteral("FreeDouble1"), 1.8},
                        {QStringLiteral("LineSellingPrice"), 22.5}};
        c.lines.push_back(block);
        c.supplyKinds = {{1, QStringLiteral("Matériaux")}};
        return c;
    }
};

// The line's cost columns come from its total cost, its selling columns from its computed unit
// selling price; selling prices the hand-over calls stale read NA rather than a figure.
TEST_F(OnePricedLineTest, TheLineShowsItsCostAndItsSellingPriceUnderItsBillLine) {
    ReportGen* g = Built();
    ASSERT_NE(g, nullptr) << testsupport::ScriptLog();
    g->Build().SetReportTypeFlags(0);
    struct Case {
        bool pricesStale;
        QStringList figures;
    };
    const QString na = QStringLiteral("NA");
    const std::vector<Case> cases{
        {false,
         {QString(), QStringLiteral("Parpaing 20x20x50"), QStringLiteral("U"), QStringLiteral("12.5"),
          QStringLiteral("1.8000"), QStringLiteral("22.5000"), QStringLiteral("0.0000"), QStringLiteral("1.8000"),
          QStringLiteral("22.5000")}},
        {true,
         {QString(), QStringLiteral("Parpaing 20x20x50"), QStringLiteral("U"), QStringLiteral("12.5"),
          QStringLiteral("1.8000"), QStringLiteral("22.5000"), na, na, na}},
    };
    for (const Case& c : cases) {
        PassedGlobalPVIsWrong = c.pricesStale;
        g->Timer1_Timer();
        g->Pages().RemovePageHeadersFrom(0);
        const sheet::Workbook& r = *g->Book[1];
        const int line = RowOf(r, QStringLiteral("Parpaing 20x20x50"));
        ASSERT_GT(line, 0) << c.pricesStale;
        EXPECT_EQ(Figures(r, line), c.figures) << c.pricesStale;
        // As the sheet shows them: a stale selling price reads as an error, never as 0.00.
        EXPECT_EQ(r.TextSRC(1, line, 8), c.pricesStale ? QStringLiteral("#N/A") : QStringLiteral("1.80")) << c.pricesStale;
        EXPECT_EQ(r.TextSRC(1, line, 9), c.pricesStale ? QStringLiteral("#N/A") : QStringLiteral("22.50")) << c.pricesStale;
        EXPECT_EQ(r.TextSRC(1, line + 2, 2), QStringLiteral("Sous total poste : Mur")) << c.pricesStale;
    }
}

// In a bordereau-oriented quotation the report with build-up detail shown in selling prices masks
// the lines' prices: they read 0 while their costs stay.
TEST_F(OnePricedLineTest, ABordereauOrientedQuotationMasksTheLinesSellingPrices) {
    ReportGen* g = Built(4, 2, 0);
    ASSERT_NE(g, nullptr) << testsupport::ScriptLog();
    g->Build().SetReportTypeFlags(0);
    g->TheTimerPVAreShown = true;
    g->Build().ApplyMaskingRules();
    ASSERT_TRUE(g->MaskDetailOn);
    g->Timer1_Timer();
    g->Pages().RemovePageHeadersFrom(0);
    const sheet::Workbook& r = *g->Book[1];
    const int line = RowOf(r, QStringLiteral("Parpaing 20x20x50"));
    ASSERT_GT(line, 0);
    EXPECT_EQ(Figures(r, line),
              (QStringList{QString(), QStringLiteral("Parpaing 20x20x50"), QStringLiteral("U"), QStringLiteral("12.5"),
                           QStringLiteral("1.8000"), QStringLiteral("22.5000"), QStringLiteral("0.0000"),
                           QStringLiteral("0.0000"), QStringLiteral("0.0000")}));
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
}

// The bill report reads a task's depth with its own reading of the index: the same as the
// quotation's rule for every depth, groups of "0" that are not "00" and a "00" group past the first.
TEST(ReportBuildIndexLevel, ReadsEveryDepthAsTheQuotationsRule) {
    for (const QString& index :
         {QStringLiteral("0000000000000000"), QStringLiteral("0100000000000000"), QStringLiteral("0102000000000000"),
          QStringLiteral("0102030405060700"), QStringLiteral("0102030405060708"), QStringLiteral("1020300000000000"),
          QStringLiteral("0100020000000000"), QStringLiteral("0A0B0C0D0E0F0G0H"), QStringLiteral("0010000000000000"),
          QStringLiteral("9999999999999900")})
        EXPECT_EQ(ReportBuild::IndexLevel(index), Wendrix::GetIndexLevel(index)) << index.toStdString();
}

} // namespace
