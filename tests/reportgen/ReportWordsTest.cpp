// Amounts in words in the bill report on real hand-overs: the words under the grand total, the
// total with tax and every total line for each count of total lines the quotation's tax and
// currency choice gives, and under the priced lines and sub-totals.
#include "core/AmountInWords.h"
#include "core/Globals.h"
#include "platform/db/Field.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/print/Printer.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "quotewin/bill/BillTaxLines.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/shell/Poste.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "core/TaskTreeNodes.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/TreeView.h"
#include "reportgen/window/ReportGen.h"
#include "reportgen/window/SelectTree.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/Cursors.h"
#include "tests/reportgen/ReportWindowFixture.h"
#include "tests/platform/ui/print/PdfText.h"
#include "tests/support/DragPlay.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QSet>

namespace {

using namespace PassThroughReportGen;

// Shared tools for reading the built report. They work on sheet 1 of Book[1], where column 1 holds
// the number, 2 the designation, 3 the unit, 9 the amount and 110 the task index, with content
// searched from row 3. The options go into Book[2], so a test writes there, rebuilds, then reads
// Book[1]. The row finders answer 0 when nothing matches.
class ReportWordsTest : public testsupport::ReportWindowFixture {
protected:
    // A quotation whose bill carries the total lines of the tax and currency choice, reported
    // as "Bordereau sans minutes".
    void Start(const QString& taxChoice, const QString& money, testsupport::QuotationShape shape = {2, 3, 6}) {
        // The steps of StartOnQuotation are not reused here, because the tax choice and currency
        // have to be changed on the open quotation before it is handed over.
        BuildQuotation(path_, testsupport::RealisticContent(shape));
        Open(path_);
        ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
        Poste& w = *Current();
        // The total lines belong to the bill, so the choice is set on the window, the tax lines
        // are brought in line with it and the bill is reindexed, all before StartReportGen
        // collects the hand-over. A choice set after that point would not reach the generator.
        w.TVAEuroString = taxChoice;
        w.MasterMoney = money;
        int16_t reindex = 0;
        w.Bill().TaxLines().CheckTVAAndEuro(reindex);
        w.Bill().ReindexCurrentFile(-1);
        StartReportGen();
        // A failed ASSERT inside StartReportGen leaves that helper but not this one. Without this
        // check the next line could go through a null g_. The tests repeat the check after Start
        // for the same reason.
        if (HasFatalFailure())
            return;
        // The report type is chosen by its position in the list, so the text is checked straight
        // after. A reordered list then fails here and not in some later row comparison.
        ASSERT_TRUE(g_->SSActiveToolBars1->UserComboChoose(g_->SSActiveToolBars1->Tools(QStringLiteral("ID_Type")), 1));
        ASSERT_EQ(g_->ID_Type->currentText(), QStringLiteral("Bordereau sans minutes"));
        ui::TestScript::ClearLog();
    }
    // The report rebuilt in a words mode, without its page headers.
    void Build(int mode, bool unitFirst = true) {
        // The two option cells are written before the page breaks are removed, since that call is
        // what lays the report again and reads them. The unit option is stored inverted: unitFirst
        // true writes 0, false writes 1. Removing the headers afterwards leaves the rows
        // contiguous, so offsets such as "two rows below" hold.
        g_->Book[2]->SetNumberSRC(2, 86, 1, mode);
        g_->Book[2]->SetNumberSRC(2, 1, 15, unitFirst ? 0 : 1);
        g_->Pages().RemoveAllPageBreaks();
        g_->Pages().RemovePageHeadersFrom(0);
    }
    const sheet::Workbook& Report() const { return *g_->Book[1]; }
    // A text in a report cell that every rebuild clears.
    void Mark() { g_->Book[1]->SetTextSRC(1, 3, 240, QStringLiteral("before")); }
    // Means something only after Mark has written its text. The cell being empty without a
    // preceding Mark proves nothing.
    bool Rebuilt() const { return Text(3, 240).isEmpty(); }
    QString Text(int row, int col) const { return Report().TextSRC(1, row, col); }
    // The grand-total row of the report as built.
    int GrandTotalRow() const {
        // Matches on the start of the designation, so whatever follows the words does not matter,
        // and the first such row from the top wins.
        for (int r = 3; r <= Report().LastDataRow(1); ++r)
            if (Text(r, 2).startsWith(QStringLiteral("MONTANT TOTAL")))
                return r;
        return 0;
    }
    static QString Words(double amount) {
        // The expected text comes from the same core function, given fixed French and euro
        // wording. The tests therefore check which amount is spelled and where, not the spelling
        // itself.
        return CommonCreateDev::AmountInWords(amount, QStringLiteral("Français (standard)"), QStringLiteral("euros"), 0,
                                              QStringLiteral("euro"), QStringLiteral("cent"), QStringLiteral("cents"));
    }

    // Built from Folder, which belongs to the base fixture and so is already constructed when this
    // member is initialised.
    const QString path_ = Folder + QStringLiteral("Lettres.DEV");
};

TEST_F(ReportWordsTest, ModeFiveSpellsEachPricedLineAndSubTotalUnderItWithItsUnit) {
    // With this choice the bill has no total lines under the grand total, as the first case of the
    // totals table below also states. The row under the grand total is then free for its words.
    Start(QStringLiteral("0000000000"), QStringLiteral("EUR"));
    ASSERT_FALSE(HasFatalFailure());
    // Without total lines the words under the grand total come into the bill's frame.
    Build(1);
    const int M = GrandTotalRow();
    // The words row has to continue the frame: style 2 on the outer edges, left of column 1 and
    // right of column 9, and style 1 on the inner line left of column 2.
    EXPECT_EQ(Report().Formats().BorderSRC(1, M + 1, 1, sheet::kLeft).style, 2);
    EXPECT_EQ(Report().Formats().BorderSRC(1, M + 1, 9, sheet::kRight).style, 2);
    EXPECT_EQ(Report().Formats().BorderSRC(1, M + 1, 2, sheet::kLeft).style, 1);

    // A build without words gives the reference figures. Amounts and units are taken from it so
    // that the expectations do not depend on the layout being tested.
    Build(0);
    struct Priced {
        QString index;
        QString unit;
        double amount;
    };
    std::vector<Priced> priced;
    std::vector<Priced> subTotals;
    QSet<QString> minutes;
    // Which tasks are priced lines is read from the generator's own task records. Their indexes
    // are then matched against column 110 of the report, which ties a printed row back to its
    // task.
    db::Recordset& tasks = *g_->WPRRecordset;
    for (tasks.MoveFirst(); !tasks.EOF_(); tasks.MoveNext())
        if (tasks.Fields(QStringLiteral("WPRIsAMinute")).Value().toBool())
            minutes.insert(tasks.Fields(QStringLiteral("WPRIndex")).Value().toString());
    for (int r = 3; r <= Report().LastDataRow(1); ++r) {
        if (minutes.contains(Text(r, 110)))
            priced.push_back({Text(r, 110), Text(r, 3), Report().NumberSRC(1, r, 9)});
        // A sub-total is recognised by its designation, and that full text is kept in the index
        // field to find the row again later.
        if (Text(r, 2).startsWith(QStringLiteral("Sous total poste :")))
            subTotals.push_back({Text(r, 2), Text(r, 3), Report().NumberSRC(1, r, 9)});
    }
    // Guards against loops that check nothing. The second priced line is also used by position
    // further down.
    ASSERT_GE(priced.size(), 4u);
    ASSERT_GE(subTotals.size(), 2u);
    // Rows are looked up again after the rebuild, because the words inserted above push later
    // lines down and the row numbers of the first build no longer apply.
    const auto rowOf = [&](int col, const QString& text) {
        for (int r = 3; r <= Report().LastDataRow(1); ++r)
            if (Text(r, col) == text)
                return r;
        return 0;
    };
    // A line without a unit is announced by "L'unité : ", otherwise by the unit itself. A unit "m"
    // gives "m : " followed by the words.
    const auto label = [](const QString& unit) {
        return unit.isEmpty() ? QStringLiteral("L'unité : ") : unit + QStringLiteral(" : ");
    };
    // Taken before the rebuild, as the reference for the growth checked at the end of the loops.
    const int rows = g_->ReportRowCount;
    Build(5);
    for (const Priced& p : priced) {
        SCOPED_TRACE(p.index.toStdString());
        const int r = rowOf(110, p.index);
        ASSERT_GT(r, 0);
        // Two rows follow a priced line: an empty one, then the words in the designation column.
        // The same holds under a sub-total.
        EXPECT_TRUE(Text(r + 1, 2).isEmpty());
        EXPECT_EQ(Text(r + 2, 2), label(p.unit) + Words(p.amount));
        const sheet::Font font = Report().Formats().FontSRC(1, r + 2, 2);
        EXPECT_TRUE(font.italic);
        EXPECT_EQ(font.name, HandOver.NTpName);
    }
    for (const Priced& p : subTotals) {
        const int r = rowOf(2, p.index);
        ASSERT_GT(r, 0);
        EXPECT_EQ(Text(r + 2, 2), label(p.unit) + Words(p.amount)) << p.index.toStdString();
    }
    // Two rows per spelled line is a lower bound, since mode 5 also puts words under the grand
    // total. With four priced lines and two sub-totals the report grows by at least twelve rows.
    EXPECT_GE(g_->ReportRowCount, rows + 2 * int(priced.size() + subTotals.size()));

    // The unit option off: the words alone. A line no build-up sheet prices: no words.
    tasks.Seek(QStringLiteral("="), priced[1].index);
    ASSERT_FALSE(tasks.NoMatch());
    // The flag is cleared in the record set the generator itself holds, so the next build sees the
    // task as no longer priced by a build-up sheet. Seek has to find the record first, as Edit
    // works on the current one.
    tasks.Edit();
    tasks.Fields(QStringLiteral("WPRIsAMinute")) = false;
    tasks.Update();
    Build(5, false);
    const int first = rowOf(110, priced[0].index);
    // The first priced line still has its flag and is the control: same amount, now without the
    // unit label in front.
    EXPECT_EQ(Text(first + 2, 2), Words(priced[0].amount));
    const int second = rowOf(110, priced[1].index);
    EXPECT_NE(Text(second + 2, 2), Words(priced[1].amount));
    // Testing the end of the text also rules out the words standing behind a unit label, which the
    // plain inequality would let through.
    EXPECT_FALSE(Text(second + 2, 2).endsWith(Words(priced[1].amount)));
}

// One tax choice with the layout expected in four modes. The entries of words follow the order of
// the modes array in the test, 1, 2, 3, 5, so the fourth entry is for mode 5. Offsets count from
// the grand-total row of the report with its words already inserted, not from the bill's own rows.
struct TotalsCase {
    const char* taxChoice;
    int totalLines;
    // For modes 1, 2, 3 and 5: the rows below the grand total (offsets) that hold words, each
    // with the offset of the row it spells.
    std::vector<std::pair<int, int>> words[4];
};

// GoogleTest finds this function by argument lookup and uses it to name the case in failure
// output. Without it the structure would be shown as raw bytes.
void PrintTo(const TotalsCase& c, std::ostream* os) {
    *os << c.taxChoice;
}

class ReportWordsTotalsTest : public ReportWordsTest, public ::testing::WithParamInterface<TotalsCase> {};

// Compares a build without words to one build per mode. The words must stand at the listed
// offsets, and once those rows are skipped the remaining rows must be the reference lines,
// unchanged and in order.
TEST_P(ReportWordsTotalsTest, EachModeSpellsItsTotalLinesAndTheLinesKeepTheirFiguresInOrder) {
    const TotalsCase& c = GetParam();
    Start(QString::fromLatin1(c.taxChoice), QStringLiteral("EUR"));
    ASSERT_FALSE(HasFatalFailure());
    // Checks that the tax choice really gave the number of total lines the case is written for.
    // With another count, none of the offsets below would apply.
    ASSERT_EQ(HandOver.MaxiTotalLine, c.totalLines);
    Build(0);
    const int M0 = GrandTotalRow();
    ASSERT_GT(M0, 0);
    std::vector<std::pair<QString, double>> lines;
    // Index 0 is the grand total itself, so the list holds one entry more than there are total
    // lines.
    for (int k = 0; k <= c.totalLines; ++k)
        lines.emplace_back(Text(M0 + k, 2), Report().NumberSRC(1, M0 + k, 9));
    const int rows = g_->ReportRowCount;
    const int modes[] = {1, 2, 3, 5};
    for (int m = 0; m < 4; ++m) {
        SCOPED_TRACE(modes[m]);
        Build(modes[m]);
        // Only mode 5 lays words above the grand total, under the priced lines.
        const int M = GrandTotalRow();
        // Mode 5 also inserts rows under the priced lines higher up, so the grand total moves down
        // and its row can't be compared with the reference.
        if (modes[m] != 5) {
            ASSERT_EQ(M, M0) << "the rows above the grand total are those of the bill";
        }
        QSet<int> wordRows;
        // A pair {3, 2} means that row M+3 spells the amount of row M+2. The amount is read from
        // the row named in the pair, in the report being checked.
        for (const auto& [at, from] : c.words[m]) {
            wordRows.insert(at);
            EXPECT_EQ(Text(M + at, 2), Words(Report().NumberSRC(1, M + from, 9))) << "row M+" << at;
            EXPECT_TRUE(Report().Formats().FontSRC(1, M + at, 2).italic);
            EXPECT_FALSE(Report().Formats().FontSRC(1, M + at, 2).bold);
            // The words are laid at a marker in column 1. An empty cell shows that the marker was
            // replaced and not printed.
            EXPECT_TRUE(Text(M + at, 1).isEmpty()) << "no LETTERS marker left";
        }
        // The other rows are the total lines with their labels and figures, in order.
        std::vector<std::pair<QString, double>> shown;
        // Runs until the grand total and its total lines have been collected. With two total lines
        // in mode 3, words stand at offsets 1, 3 and 5, so rows M, M+2 and M+4 are kept and the
        // loop ends after three entries.
        for (int r = M; int(shown.size()) <= c.totalLines; ++r)
            if (!wordRows.contains(r - M))
                shown.emplace_back(Text(r, 2), Report().NumberSRC(1, r, 9));
        EXPECT_EQ(shown, lines);
        if (modes[m] != 5) {
            // One added row per words row and nothing else. Mode 5 is left out because its rows
            // above the grand total are not listed in the case.
            EXPECT_EQ(g_->ReportRowCount, rows + int(c.words[m].size()));
        }
    }
}

const std::vector<std::pair<int, int>> kUnderTotal{{1, 0}};
// Five total lines and the grand total make six figures but only five words rows. Offset 6 holds a
// total line that is not spelled, so the next pair is {8, 7} and not {7, 6}.
const std::vector<std::pair<int, int>> kFiveLines{{1, 0}, {3, 2}, {5, 4}, {8, 7}, {10, 9}};
// Mode 2 spells nothing with fewer than two total lines, otherwise the second one: lines at M to
// M+2, words at M+3, the remaining lines after them. Test names are built from the number of total
// lines, so a new case with a count already listed would clash with an existing name.
INSTANTIATE_TEST_SUITE_P(
    TotalLines, ReportWordsTotalsTest,
    ::testing::Values(TotalsCase{"0000000000", 0, {kUnderTotal, {}, kUnderTotal, kUnderTotal}},
                      TotalsCase{"0100000000", 1, {kUnderTotal, {}, {{1, 0}, {3, 2}}, {{1, 0}, {3, 2}}}},
                      TotalsCase{"1000000000", 2,
                                 {kUnderTotal, {{3, 2}}, {{1, 0}, {3, 2}, {5, 4}}, {{1, 0}, {3, 2}, {5, 4}}}},
                      TotalsCase{"1100000000", 5, {kUnderTotal, {{3, 2}}, kFiveLines, kFiveLines}}),
    [](const ::testing::TestParamInfo<TotalsCase>& info) { return "T" + std::to_string(info.param.totalLines); });

} // namespace

namespace {

// Folded branches: the branch picker on the real report, its answers, and the bill report
// closing the folded branches.
class ReportFoldsTest : public ReportWordsTest {
protected:
    // Shape is virtual and is called here, not in a constructor, so a derived fixture's larger
    // quotation is the one that gets built.
    void SetUp() override {
        ReportWordsTest::SetUp();
        Start(QStringLiteral("0000000000"), QStringLiteral("EUR"), Shape());
    }
    // Three chapters, so that two can be folded while the third shows that unfolded branches stay
    // as they were.
    virtual testsupport::QuotationShape Shape() const { return {3, 3, 12}; }
    // The row whose label column holds the text, 0 when none.
    int RowOfLabel(const QString& label) const {
        // Labels are compared whole: "2" finds the chapter's line and not "2.1". The first match
        // from the top wins, which matters in reports where a number can occur more than once.
        for (int r = 3; r <= Report().LastDataRow(1); ++r)
            if (Text(r, 1) == label)
                return r;
        return 0;
    }
    // Needs the complete designation, unlike GrandTotalRow, which accepts a beginning.
    int RowOfDesignation(const QString& text) const {
        for (int r = 3; r <= Report().LastDataRow(1); ++r)
            if (Text(r, 2) == text)
                return r;
        return 0;
    }
    // The record of a task on the bill book's tree sheet (row record + 3).
    int RecordOf(const QString& index) const {
        // The tree sheet lists one task per row from row 3, its index in column 10, and ends at
        // the first empty index. Record 0 is row 3, so callers add 3 to get back to the row. An
        // unknown index gives -1.
        const sheet::Workbook& bill = *g_->Book[3];
        for (int r = 3; !bill.TextSRC(1, r, 10).isEmpty(); ++r)
            if (bill.TextSRC(1, r, 10) == index)
                return r - 3;
        return -1;
    }
    // The branch picker through its tool, `act` given the filled tree.
    void Pick(const std::function<void(ReportSelectTree&)>& act, const char* tool = "ID_MatchTree") {
        // The answer is queued before the click, because the click opens the dialog and returns
        // once it is closed. The timer routine is called by hand to fill the tree, as the OK
        // button stays disabled and there are no nodes to act on until then.
        ui::TestScript::AnswerFormAs<ReportSelectTree>([&](ReportSelectTree& d) {
            d.Timer1_Timer();
            act(d);
        });
        ASSERT_TRUE(g_->SSActiveToolBars1->UserClick(QString::fromLatin1(tool)));
        // The picker's answer lays the report again with page headers. They are taken out so that
        // rows can be compared with those of a Build.
        g_->Pages().RemovePageHeadersFrom(0);
    }
    // Closes the nodes in the order of the list, then accepts with OK. The order matters to the
    // test that folds the lower chapter before the upper one.
    static void Fold(ReportSelectTree& d, const QStringList& keys) {
        for (const QString& key : keys)
            d.TreeView1->SetExpanded(key, false);
        d.Command1->click();
    }
    QString Key(const QString& index) const { return TaskTreeNodes::NodeKey(RecordOf(index)); }
};

TEST_F(ReportFoldsTest, ThePickerShowsTheTreeWithItsPicturesAndReadsTheFoldMarks) {
    ASSERT_FALSE(HasFatalFailure());
    // The root of the tree is the two leading digits followed by fourteen zeros, a full
    // sixteen-character index such as 0100000000000000.
    const QString root = testsupport::RealisticTaskIndex(1, 0).left(2) + QString(14, u'0');
    const QString chapter2 = testsupport::RealisticTaskIndex(2, 0);
    // The mark is put in column 256 of the task's row before the dialog opens, since the picker
    // reads the marks while it fills its tree.
    g_->Book[3]->SetTextSRC(1, RecordOf(chapter2) + 3, 256, QStringLiteral("COLLAPSED"));
    // Pick is not used here because the state of the dialog before the tree is filled has to be
    // checked too.
    ui::TestScript::AnswerFormAs<ReportSelectTree>([&](ReportSelectTree& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Arborescence à imprimer..."));
        EXPECT_EQ(d.Command1->text(), QStringLiteral("&Ok"));
        EXPECT_FALSE(d.Command1->isEnabled()) << "not before the tree is filled";
        d.Timer1_Timer();
        EXPECT_TRUE(d.Command1->isEnabled());
        const QString rootKey = Key(root);
        EXPECT_EQ(d.TreeView1->Image(rootKey), TaskTreeNodes::PicBranch);
        EXPECT_EQ(d.TreeView1->Image(Key(chapter2)), TaskTreeNodes::PicBranch);
        EXPECT_EQ(d.TreeView1->Image(Key(testsupport::RealisticTaskIndex(2, 1))), TaskTreeNodes::PicTask);
        EXPECT_FALSE(d.TreeView1->Expanded(Key(chapter2))) << "folded by its mark";
        EXPECT_TRUE(d.TreeView1->Expanded(Key(testsupport::RealisticTaskIndex(1, 0))));
        EXPECT_TRUE(d.TreeView1->Text(Key(chapter2)).startsWith(QStringLiteral("2 [")));
        d.Command3->click();
        EXPECT_TRUE(d.TreeView1->Expanded(Key(chapter2))) << "\"&Déployer tout\" opens every branch";
        // The dialog is left by its other button, not by OK. The checks after the click expect no
        // answer text and folding still switched on, although all branches had just been opened in
        // the tree.
        d.Command2->click();
    });
    ASSERT_TRUE(g_->SSActiveToolBars1->UserClick(QStringLiteral("ID_MatchTree")));
    EXPECT_TRUE(DialogText1.isEmpty());
    EXPECT_TRUE(g_->KeepFoldState);
}

TEST_F(ReportFoldsTest, AFoldedBranchPrintsAsItsLineWithTheSubTotalsFiguresAndTwoFoldsCloseInAnyOrder) {
    ASSERT_FALSE(HasFatalFailure());
    Build(0);
    const QString c1 = testsupport::RealisticTaskIndex(1, 0);
    const QString c2 = testsupport::RealisticTaskIndex(2, 0);
    const int line2 = RowOfLabel(QStringLiteral("2"));
    ASSERT_GT(line2, 0);
    int sub2 = 0;
    // The first sub-total at or below the chapter's line is that of chapter 2. The loop ends as
    // soon as it is found, otherwise a later chapter's sub-total would replace it.
    for (int r = line2; r <= Report().LastDataRow(1) && !sub2; ++r)
        if (Text(r, 2).startsWith(QStringLiteral("Sous total poste :")))
            sub2 = r;
    ASSERT_GT(sub2, line2);
    // Text and figures of the sub-total are copied now, because its row is gone once the branch is
    // folded.
    const QString subTotal2 = Text(sub2, 2);
    const double total2 = Report().NumberSRC(1, sub2, 9);
    const QString unit2 = Text(sub2, 3);
    const int rows = g_->ReportRowCount;
    const int last = Report().LastDataRow(1);
    const QString grandTotal = Text(GrandTotalRow(), 9);

    Pick([&](ReportSelectTree& d) { Fold(d, {Key(c2)}); });
    EXPECT_EQ(DialogText2, QString());
    EXPECT_TRUE(g_->KeepFoldState);
    const int record2 = RecordOf(c2);
    // The fold is recorded twice under the same row number: on the bill book's tree sheet for this
    // run and on sheet 2 of the template book, which is where a profile's marks are read from.
    EXPECT_EQ(g_->Book[3]->TextSRC(1, record2 + 3, 256), QStringLiteral("COLLAPSED"));
    EXPECT_EQ(g_->Book[2]->TextSRC(2, record2 + 3, 256), QStringLiteral("COLLAPSED"));
    const int folded = RowOfLabel(QStringLiteral("2"));
    ASSERT_EQ(folded, line2) << "the branch's line keeps its place, number and label";
    // The closed branch's own line takes over the amount and unit of the sub-total that disappears
    // with its rows.
    EXPECT_DOUBLE_EQ(Report().NumberSRC(1, folded, 9), total2);
    EXPECT_EQ(Text(folded, 3), unit2);
    EXPECT_EQ(RowOfLabel(QStringLiteral("2.1")), 0);
    EXPECT_EQ(RowOfDesignation(subTotal2), 0);
    // The rows below the chapter's line down to and including its sub-total are removed. With the
    // line at row 10 and the sub-total at row 24, fourteen rows go and the line stays.
    EXPECT_EQ(Report().LastDataRow(1), last - (sub2 - line2));
    EXPECT_EQ(g_->ReportRowCount, rows - (sub2 - line2));
    EXPECT_EQ(Text(GrandTotalRow(), 9), grandTotal);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();

    // Both chapters folded, and folding undone with nothing closed.
    Pick([&](ReportSelectTree& d) { Fold(d, {Key(c2), Key(c1)}); });
    EXPECT_EQ(RowOfLabel(QStringLiteral("1.1")), 0);
    EXPECT_EQ(RowOfLabel(QStringLiteral("2.1")), 0);
    EXPECT_GT(RowOfLabel(QStringLiteral("3.1")), 0);
    EXPECT_EQ(Text(GrandTotalRow(), 9), grandTotal);

    // Opening everything and accepting is how folding is undone. The marks are removed from the
    // bill book, the template keeps just an end mark, and the report gets its full length back.
    Pick([&](ReportSelectTree& d) {
        d.Command3->click();
        d.Command1->click();
    });
    EXPECT_FALSE(g_->KeepFoldState);
    EXPECT_EQ(g_->Book[2]->TextSRC(2, 4, 256), QStringLiteral("ENDCOLLAPSE"));
    EXPECT_TRUE(g_->Book[3]->TextSRC(1, record2 + 3, 256).isEmpty());
    EXPECT_GT(RowOfLabel(QStringLiteral("2.1")), 0);
    EXPECT_EQ(Report().LastDataRow(1), last);
}

// "Bordereau avec minutes" closes the same folded branch: no sub-task nor any of their build-up
// lines, the branch's line with its sub-total's figures, the grand total unchanged.
TEST_F(ReportFoldsTest, TheBillWithMinutesClosesTheSameFoldedBranch) {
    ASSERT_FALSE(HasFatalFailure());
    // The position is looked up by its text here, whereas Start uses a fixed position for the type
    // it needs.
    const int index = g_->ID_Type->findText(QStringLiteral("Bordereau avec minutes"));
    ASSERT_GE(index, 0);
    ASSERT_TRUE(g_->SSActiveToolBars1->UserComboChoose(g_->SSActiveToolBars1->Tools(QStringLiteral("ID_Type")), index));
    // The build of this type goes on under the clock after the choice is made. At most twenty
    // steps of 250 are played, so a build that never ends makes the test fail instead of hanging.
    for (int i = 0; i < 20 && g_->BuildInProgress; ++i)
        clock_.Advance(250);
    ASSERT_EQ(g_->ID_Type->currentText(), QStringLiteral("Bordereau avec minutes"));
    ui::TestScript::ClearLog();
    // Positioning the breaks lays out the whole report but brings separators and headers back with
    // it, so these are removed again before any row is counted.
    const auto expand = [&] {
        g_->Pages().PositionPageBreaks(false, 65535, true, false);
        g_->Pages().RemovePageHeadersFrom(0);
    };
    // A chapter is the first row of its number after the total of the chapter before.
    const auto chapterTotal = [&](const QString& chapter) {
        return RowOfDesignation(QStringLiteral("Total chapitre : ") + chapter);
    };
    // Starts strictly below the given row. In this report the number alone does not identify a
    // chapter, so the search begins after the previous chapter's total.
    const auto rowAfter = [&](int from, const QString& label) {
        for (int r = from + 1; r <= Report().LastDataRow(1); ++r)
            if (Text(r, 1) == label)
                return r;
        return 0;
    };
    // Both reports laid by the picker's answer, the first without a fold.
    Pick([&](ReportSelectTree& d) { d.Command1->click(); });
    expand();
    // The order matters: the total of one chapter is the starting point for finding the line of
    // the next.
    const int sub1 = chapterTotal(QStringLiteral("1"));
    const int line2 = rowAfter(sub1, QStringLiteral("2"));
    const int sub2 = chapterTotal(QStringLiteral("2"));
    const int line3 = rowAfter(sub2, QStringLiteral("3"));
    ASSERT_GT(sub1, 0);
    ASSERT_GT(line2, sub1);
    ASSERT_GT(sub2, line2);
    const int task21 = RowOfLabel(QStringLiteral("2.1"));
    ASSERT_GT(task21, line2);
    // The figures of a row, from the unit to the total.
    const auto figures = [&](int row) {
        QStringList cells;
        for (int c = 3; c <= 9; ++c)
            cells << Text(row, c);
        return cells;
    };
    // Kept as text before folding, because the row with the chapter total is removed and its
    // figures must reappear on the branch's line.
    const QStringList total2 = figures(sub2);
    const QString grandTotal = Text(GrandTotalRow(), 9);
    const int last = Report().LastDataRow(1);

    Pick([&](ReportSelectTree& d) { Fold(d, {Key(testsupport::RealisticTaskIndex(2, 0))}); });
    expand();
    EXPECT_EQ(g_->ID_Type->currentText(), QStringLiteral("Bordereau avec minutes"));
    EXPECT_EQ(chapterTotal(QStringLiteral("1")), sub1);
    const int folded = rowAfter(sub1, QStringLiteral("2"));
    ASSERT_EQ(folded, line2) << "the branch's line keeps its place and number";
    EXPECT_EQ(figures(folded), total2);
    EXPECT_EQ(RowOfLabel(QStringLiteral("2.1")), 0);
    EXPECT_EQ(chapterTotal(QStringLiteral("2")), 0);
    // The distance from chapter 2's total to chapter 3 must be the same as that from the folded
    // line to chapter 3. If the total was at row 60 and chapter 3 at 62, a folded line at row 30
    // puts chapter 3 at row 32.
    EXPECT_EQ(rowAfter(folded, QStringLiteral("3")), folded + (line3 - sub2)) << "the branch's rows and build-up lines gone";
    EXPECT_EQ(Report().LastDataRow(1), last - (sub2 - line2));
    EXPECT_GT(RowOfLabel(QStringLiteral("3.1")), 0);
    EXPECT_EQ(Text(GrandTotalRow(), 9), grandTotal);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
}

TEST_F(ReportFoldsTest, AFoldedBranchKeepsItsWordsInModeFive) {
    ASSERT_FALSE(HasFatalFailure());
    Build(0);
    const int line2 = RowOfLabel(QStringLiteral("2"));
    // The fold is made first and the report rebuilt in mode 5 afterwards, which also shows that a
    // fold survives a rebuild.
    Pick([&](ReportSelectTree& d) { Fold(d, {Key(testsupport::RealisticTaskIndex(2, 0))}); });
    Build(5, false);
    const int folded = RowOfLabel(QStringLiteral("2"));
    ASSERT_GT(folded, 0);
    EXPECT_TRUE(Text(folded, 239).isEmpty());
    // The words must spell the amount now standing on the folded line, which is the one taken over
    // from the sub-total. The unit option is off, so no label comes before them.
    EXPECT_EQ(Text(folded + 2, 2), Words(Report().NumberSRC(1, folded, 9)));
    EXPECT_LT(folded, RowOfLabel(QStringLiteral("3")));
    Q_UNUSED(line2);
}

TEST_F(ReportFoldsTest, MarksThatDoNotFitTheQuotationSwitchFoldingOffWithTheirMessages) {
    ASSERT_FALSE(HasFatalFailure());
    Build(0);
    const int last = Report().LastDataRow(1);
    // The first task of chapter 1 has no children, so a fold mark on it can't belong to this
    // quotation's tree.
    const QString leaf = testsupport::RealisticTaskIndex(1, 1);
    sheet::Workbook& templ = *g_->Book[2];
    // A profile's fold on a task without children, replayed from the template: the warning.
    templ.SetTextSRC(2, RecordOf(leaf) + 3, 256, QStringLiteral("COLLAPSED"));
    // This flag makes the build take the marks from the template instead of this run's tree. It is
    // put back right after the build, so that the next part reads the marks in the bill book.
    g_->RestoringKeptLayout = true;
    ui::TestScript::Answer(ui::vbOK);
    Build(0);
    g_->RestoringKeptLayout = false;
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("L'arborescence stockée ne correspond pas à celle du devis !\r\n\r\nLes "
                                         "branches ne seront pas 'pliées' !")});
    EXPECT_EQ(ui::TestScript::Messages()[0].titleKind(), ui::TitleKind::Empty);
    EXPECT_FALSE(g_->KeepFoldState);
    // The refused mark is wiped and the end mark written at row 4, which leaves the template with
    // no fold. A later build would otherwise meet the same mark again.
    EXPECT_TRUE(templ.TextSRC(2, RecordOf(leaf) + 3, 256).isEmpty());
    EXPECT_EQ(templ.TextSRC(2, 4, 256), QStringLiteral("ENDCOLLAPSE"));
    EXPECT_EQ(Report().LastDataRow(1), last);

    // The same in this run's marks: off without a word.
    ui::TestScript::ClearLog();
    // The first part left folding switched off, so it has to be switched on again for the marks in
    // the bill book to be looked at.
    g_->KeepFoldState = true;
    g_->Book[3]->SetTextSRC(1, RecordOf(leaf) + 3, 256, QStringLiteral("COLLAPSED"));
    Build(0);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_FALSE(g_->KeepFoldState);

    // A folded branch whose rows cannot be found: told once, left open; the other folds.
    ui::TestScript::ClearLog();
    g_->KeepFoldState = true;
    const int r1 = RecordOf(testsupport::RealisticTaskIndex(1, 0)) + 3;
    const int r2 = RecordOf(testsupport::RealisticTaskIndex(2, 0)) + 3;
    sheet::Workbook& bill = *g_->Book[3];
    // The end mark left by the first part stands above the chapters' rows, so it is cleared before
    // the new fold marks are written below it.
    templ.SetTextSRC(2, 4, 256, QString());
    for (int r : {r1, r2}) {
        bill.SetTextSRC(1, r, 256, QStringLiteral("COLLAPSED"));
        templ.SetTextSRC(2, r, 256, QStringLiteral("COLLAPSED"));
    }
    // Giving column 12 the value of column 13 makes the rows of chapter 1 impossible to locate in
    // the report. The original number is put back right after the build, before the results are
    // checked.
    const double b1 = bill.NumberSRC(1, r1, 12);
    bill.SetNumberSRC(1, r1, 12, bill.NumberSRC(1, r1, 13));
    ui::TestScript::Answer(ui::vbOK);
    Build(0);
    bill.SetNumberSRC(1, r1, 12, b1);
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Mauvais positionnement des branches. Réindexez le devis SVP !")});
    // A branch that can't be located costs only its own fold: chapter 1 stays open while chapter 2
    // is closed in the same build.
    EXPECT_GT(RowOfLabel(QStringLiteral("1.1")), 0);
    EXPECT_EQ(RowOfLabel(QStringLiteral("2.1")), 0);
}

// With no branch folded, the profile's marks still replace this run's whichever of the two holds
// a mark: a mark of the profile's comes into the tree, a mark of the tree's alone goes.
TEST_F(ReportFoldsTest, MarksWithoutAFoldReplaceThisRunsWhicheverOfTheTwoHoldsThem) {
    ASSERT_FALSE(HasFatalFailure());
    Build(0);
    const int last = Report().LastDataRow(1);
    const int r = RecordOf(testsupport::RealisticTaskIndex(1, 1)) + 3;
    sheet::Workbook& templ = *g_->Book[2];
    sheet::Workbook& bill = *g_->Book[3];
    // A mark other than COLLAPSED, so it travels between the two books without closing any branch.
    const QString open = QStringLiteral("OUVERT");
    const struct {
        bool inProfile; // the mark on the task's record: the profile's, else this run's
        QString after;  // this run's mark after the build
    } cases[] = {{true, open}, {false, QString()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inProfile ? "the profile's mark" : "this run's mark");
        // Both mark columns are emptied first, so that in each case exactly one of the two books
        // holds a mark and the previous case leaves nothing behind.
        templ.Ranges().ClearCells(2, sheet::Range{1, 256, 2000, 256}, sheet::ClearKind::All);
        bill.Ranges().ClearCells(1, sheet::Range{1, 256, sheet::kMaxRows, 256}, sheet::ClearKind::All);
        if (c.inProfile) {
            templ.SetTextSRC(2, r, 256, open);
            // The end mark goes on the row under the last mark and tells where the profile's list
            // stops.
            templ.SetTextSRC(2, r + 1, 256, QStringLiteral("ENDCOLLAPSE"));
        } else {
            bill.SetTextSRC(1, r, 256, open);
        }
        g_->KeepFoldState = true;
        ui::TestScript::ClearLog();
        Build(0);
        // Taken from the template, the mark appears in the tree. Present in the tree alone, it is
        // gone, because the template's empty cell replaces it.
        EXPECT_EQ(bill.TextSRC(1, r, 256), c.after);
        EXPECT_TRUE(g_->KeepFoldState);
        EXPECT_EQ(Report().LastDataRow(1), last) << "nothing folded";
        EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    }
}

TEST_F(ReportFoldsTest, MinutesModeAnswersThePrefixOfTheFirstNodeOfTheChosenText) {
    ASSERT_FALSE(HasFatalFailure());
    // The prefix drops the zero levels at the end of an index: 0102030000000000 gives 010203. An
    // index with no such levels, a short one and an empty one come back unchanged.
    const struct {
        const char* index;
        const char* prefix;
    } prefixes[] = {{"0100000000000000", "01"}, {"0101000000000000", "0101"}, {"0102030000000000", "010203"},
                    {"", ""}, {"0101", "0101"}, {"0101020304050607", "0101020304050607"}};
    for (const auto& p : prefixes)
        EXPECT_EQ(ReportSelectTree::BranchPrefix(QString::fromLatin1(p.index)), QString::fromLatin1(p.prefix)) << p.index;

    const QString chapter1 = testsupport::RealisticTaskIndex(1, 0);
    struct Case {
        QString selected;
        QString answer;
    };
    for (const Case& c : {Case{testsupport::RealisticTaskIndex(1, 0).left(2) + QString(14, u'0'), QStringLiteral("01")},
                          Case{chapter1, ReportSelectTree::BranchPrefix(chapter1)}}) {
        // The request is passed through a global text that the dialog reads and empties in its
        // constructor, so it has to be set before the dialog is created.
        DialogText1 = QStringLiteral(":FORMINUTES");
        DialogText2.clear();
        ReportSelectTree d(*g_);
        EXPECT_TRUE(d.ForMinutes);
        EXPECT_EQ(d.Command1->text(), QStringLiteral("&Sélectionner"));
        EXPECT_TRUE(DialogText1.isEmpty());
        d.Timer1_Timer();
        d.TreeView1->SetSelectedItem(Key(c.selected));
        // The answer comes back through the same globals: OK in the first, the prefix of the
        // selected node in the second. Selecting the root gives "01", which covers all its
        // chapters.
        d.Command1->click();
        EXPECT_EQ(DialogText1, QStringLiteral("OK"));
        EXPECT_EQ(DialogText2, c.answer);
    }
    // These globals outlive the test, so they are emptied for whichever test runs next.
    DialogText1.clear();
    DialogText2.clear();
}

} // namespace

namespace {

class ReportReapplyTest : public ReportFoldsTest {
protected:
    // A report of a few pages.
    testsupport::QuotationShape Shape() const override { return {20, 10, 220}; }
    // The separators of the report, each with its kind.
    QStringList Separators() const {
        QStringList out;
        for (int r = 1; r <= Report().LastUsedRow(1); ++r) {
            const QString mark = Text(r, 1);
            if (mark == g_->PageSep || mark == QStringLiteral(" ") + g_->PageSep)
                out << QStringLiteral("%1%2").arg(r).arg(mark == g_->PageSep ? "" : "m");
        }
        return out;
    }
    // A rebuild leaves the automatic breaks to be placed later. Tests call this before they read
    // separators, so that the whole report is paginated and not just its beginning.
    void Paginate() { g_->Pages().PositionPageBreaks(false, 65535, true, false); }
    const QString question =
        QStringLiteral("Désirez vous conserver les sauts de page et l'état (plié/déplié) de la structure arborescente ?");
};

TEST_F(ReportReapplyTest, CancelNoAndYesLeaveTheFoldsAndBreaksAsThePartSays) {
    ASSERT_FALSE(HasFatalFailure());
    Pick([&](ReportSelectTree& d) { Fold(d, {Key(testsupport::RealisticTaskIndex(2, 0))}); });
    Paginate();
    QStringList breaks = Separators();
    ASSERT_GE(breaks.size(), 2) << "a report of a few pages";
    // One break made by hand.
    const int manual = breaks[1].toInt();
    // The leading space turns the automatic separator into a manual one on the same row. The
    // expected list gets the matching suffix, so it describes the report as it now stands.
    g_->Book[1]->SetTextSRC(1, manual, 1, QStringLiteral(" ") + g_->PageSep);
    breaks[1] += QStringLiteral("m");

    // The reply is queued before the call that asks the question. The marked cell keeping its text
    // is the proof that Cancel did not rebuild anything.
    ui::TestScript::Answer(ui::vbCancel);
    Mark();
    g_->ReapplyCurrentValues();
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{question});
    EXPECT_EQ(ui::TestScript::Messages()[0].title, std::optional<QString>(QStringLiteral("Conserver les sauts de page ?")));
    EXPECT_EQ(ui::TestScript::Messages()[0].buttons, ui::vbYesNoCancel);
    EXPECT_FALSE(Rebuilt());

    // The mark from the Cancel part is still in place, so its disappearance shows the rebuild. The
    // breaks are read without paginating again, because this answer itself has to put them back.
    ui::TestScript::Answer(ui::vbYes);
    g_->ReapplyCurrentValues();
    EXPECT_TRUE(Rebuilt());
    EXPECT_EQ(Separators(), breaks) << "every break back at its row with its kind";
    EXPECT_EQ(RowOfLabel(QStringLiteral("2.1")), 0) << "the fold kept";
    EXPECT_FALSE(g_->RestoringKeptLayout);
    // Both switches are on just for the duration of the restoring build. Left on, they would
    // affect the next build.
    EXPECT_FALSE(g_->Pages().NoAutoBreaks);

    ui::TestScript::Answer(ui::vbNo);
    g_->ReapplyCurrentValues();
    Paginate();
    EXPECT_FALSE(g_->KeepFoldState);
    EXPECT_GT(RowOfLabel(QStringLiteral("2.1")), 0) << "the fold dropped";
    // The entry looked for carries the manual suffix, so an automatic break falling on the same
    // row does not count as the old one kept.
    EXPECT_FALSE(Separators().contains(breaks[1])) << "the manual break dropped";
}

} // namespace

namespace {

using ReportManualBreakTest = ReportReapplyTest;

// Probes both edges of the zone closed to breaks around a separator. With the separator at row 60
// and a common header of 5 rows, row 58 and row 68 are still refused and row 69 is the first one
// accepted below.
TEST_F(ReportManualBreakTest, ABreakIsRefusedInsideAndNextToHeadersAndPlacedElsewhereWithItsHeader) {
    ASSERT_FALSE(HasFatalFailure());
    Paginate();
    const QStringList breaks = Separators();
    ASSERT_GE(breaks.size(), 3);
    const int b1 = breaks[1].toInt();
    const int common = g_->CommonHeaderRows;
    const auto column = [&](int col) {
        QStringList cells;
        for (int r = 1; r <= Report().LastUsedRow(1); ++r)
            cells << Text(r, col);
        return cells;
    };
    struct Case {
        const char* where;
        int row;
    };
    const Case refused[] = {
        {"in the first-page header", g_->FirstHeaderRows + 1},
        {"on a separator", b1},
        {"just above a separator", b1 - 1},
        {"two rows above a separator", b1 - 2},
        {"inside the page header", b1 + 1},
        {"three rows after the header", b1 + common + 3},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.where);
        // The two columns that a break changes, separators and designations, are copied whole so
        // that a partly done insertion would be noticed.
        const QStringList before = column(1);
        const QStringList labels = column(2);
        ui::TestScript::ClearLog();
        // The tool works on the active cell, so the row is chosen by moving there before the
        // click.
        g_->Book[1]->SetActiveCell(c.row, 2, 1);
        ASSERT_TRUE(g_->SSActiveToolBars1->UserClick(QStringLiteral("ID_InsertPageBreak")));
        ASSERT_EQ(ui::TestScript::Log().size(), 1u) << testsupport::ScriptLog();
        EXPECT_EQ(ui::TestScript::Log()[0].kind, ui::DialogKind::Beep);
        EXPECT_EQ(column(1), before);
        EXPECT_EQ(column(2), labels);
        // A refusal must also undo what was switched off for the attempt: events heard again and
        // the view enabled.
        EXPECT_FALSE(g_->SheetEventsMuted);
        EXPECT_TRUE(g_->ReportView->isEnabled());
    }

    // Four rows after the header: a manual break with the common header under it.
    const int c = b1 + common + 4;
    // Read before the insertion, because the separator and its header push this row down.
    const QString label = Text(c, 2);
    ui::TestScript::ClearLog();
    g_->Book[1]->SetActiveCell(c, 2, 1);
    ASSERT_TRUE(g_->SSActiveToolBars1->UserClick(QStringLiteral("ID_InsertPageBreak")));
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_EQ(Text(c, 1), QStringLiteral(" ") + g_->PageSep);
    // The separator takes row c, the header the rows after it, and the chosen row follows. With c
    // at 69 and a header of 5 rows, the row that was at 69 is now at 75.
    EXPECT_EQ(Text(c + common + 1, 2), label) << "the row asked opens the new page under its header";
    Paginate();
    const QStringList after = Separators();
    // The first two separators lie above the new break, so a new pagination must leave them where
    // they were. Later ones may move.
    EXPECT_EQ(after.mid(0, 2), breaks.mid(0, 2));
    EXPECT_TRUE(after.contains(QStringLiteral("%1m").arg(c))) << after.join(u' ').toStdString();
    EXPECT_FALSE(g_->IntegrityCheckFailed);
}

} // namespace

namespace {

// A manual break placed by the tool ends its printed page: the row asked opens the next sheet
// of the PDF under its page header, and every separator ends a sheet.
TEST_F(ReportManualBreakTest, APlacedBreakEndsItsPrintedPage) {
    ASSERT_FALSE(HasFatalFailure());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    ui::ThePrinter().Select(ui::Printer::PdfPrinterName);
    ui::ThePrinter().SetOutputFile(pdf);
    Paginate();
    // value(1) gives an empty text when there are fewer than two separators. It converts to 0 and
    // is caught by the next line, where direct indexing would go out of bounds.
    const int b1 = Separators().value(1).toInt();
    ASSERT_GT(b1, 0);
    // The first task row that takes a break, a few rows into the second page, and the task row
    // above it: each printed with its number.
    int c = b1 + g_->CommonHeaderRows + 4;
    // A usable row has to be free for a break and carry a number with a dot, so that it can be
    // recognised in the printed text. The search is limited to 40 rows below the separator.
    while (c < b1 + 40 && (g_->Pages().ManualBreakRefusedAt(c) != 0 || !Text(c, 1).contains(u'.')))
        ++c;
    int above = c - 1;
    while (above > b1 && !Text(above, 1).contains(u'.'))
        --above;
    const QString opening = Text(c, 1);
    const QString closing = Text(above, 1);
    ASSERT_TRUE(opening.contains(u'.'));
    ASSERT_TRUE(closing.contains(u'.'));
    // A task number alone in its cell, as the PDF's text lays it out.
    const auto shows = [](const QString& page, const QString& number) {
        return page.contains(QRegularExpression(QStringLiteral("(^|\\s)") + QRegularExpression::escape(number) +
                                                QStringLiteral("(\\s|$)")));
    };
    g_->Book[1]->SetActiveCell(c, 2, 1);
    ASSERT_TRUE(g_->SSActiveToolBars1->UserClick(QStringLiteral("ID_InsertPageBreak")));
    Paginate();
    const QStringList breaks = Separators();
    // The position of the new break in the list tells which sheet it ends. The result is -1 if the
    // break did not survive the pagination, which the next line catches.
    const int page = int(breaks.indexOf(QStringLiteral("%1m").arg(c)));
    ASSERT_GE(page, 0) << breaks.join(u' ').toStdString();

    ui::TestScript::ClearLog();
    PrintEveryPage();
    ui::ThePrinter().SetOutputFile(QString());
    // Separators stand between pages, so there is one page more than there are separators.
    ASSERT_EQ(printtest::PdfPages(pdf), int(breaks.size()) + 1) << testsupport::ScriptLog();
    // Sheet page + 1 ends with the row above the break, the next one opens with the row asked.
    const QString before = printtest::PdfText(pdf, page + 1, page + 1);
    // List positions start at 0 and sheets at 1. A break at position 2 ends sheet 3, and the row
    // asked opens sheet 4.
    const QString after = printtest::PdfText(pdf, page + 2, page + 2);
    EXPECT_TRUE(shows(before, closing)) << before.toStdString();
    EXPECT_FALSE(shows(before, opening)) << before.toStdString();
    EXPECT_TRUE(shows(after, opening)) << after.toStdString();
    EXPECT_FALSE(shows(after, closing)) << after.toStdString();
}

TEST_F(ReportManualBreakTest, ABreakDroppedBetweenItsLimitsMovesAndAManualOneIsRemoved) {
    ASSERT_FALSE(HasFatalFailure());
    Paginate();
    const QStringList breaks = Separators();
    ASSERT_GE(breaks.size(), 3);
    ReportPages& pages = g_->Pages();
    const int b0 = breaks[0].toInt();
    const int b1 = breaks[1].toInt();
    const int b2 = breaks[2].toInt();
    const ReportPages::DragLimits limits = pages.DragLimitsOf(b1);
    // The upper limit is the end of the previous page's header or of the first-page header,
    // whichever is lower on the sheet. With the previous break at 40, a common header of 5 rows
    // and a first header of 12, that is the larger of 46 and 13, so 46. Both limits are themselves
    // refused as targets.
    EXPECT_EQ(limits.low, std::max(b0 + pages.PagedCommonHeaderRows + 1, pages.PagedFirstHeaderRows + 1));
    EXPECT_EQ(limits.high, b2 - 1);

    // Refused: its own row, at each limit, next to a separator.
    for (int a : {b1, limits.low, limits.high, b1 + 1}) {
        SCOPED_TRACE(a);
        const QStringList before = Separators();
        ui::TestScript::ClearLog();
        // A refused move answers false, beeps once and leaves the separators and event handling as
        // they were.
        EXPECT_FALSE(pages.MovePageBreak(b1, a, limits));
        ASSERT_EQ(ui::TestScript::Log().size(), 1u) << testsupport::ScriptLog();
        EXPECT_EQ(ui::TestScript::Log()[0].kind, ui::DialogKind::Beep);
        EXPECT_EQ(Separators(), before);
        EXPECT_FALSE(g_->SheetEventsMuted);
    }

    // The automatic break dragged up: a manual break takes its place at the row dropped on.
    const int a = b1 - 4;
    ASSERT_GT(a, limits.low);
    ui::TestScript::ClearLog();
    EXPECT_TRUE(pages.MovePageBreak(b1, a, limits));
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    Paginate();
    QStringList moved = Separators();
    EXPECT_EQ(moved[0], breaks[0]);
    EXPECT_EQ(moved[1], QStringLiteral("%1m").arg(a)) << moved.join(u' ').toStdString();
    EXPECT_FALSE(g_->IntegrityCheckFailed);

    // The manual break dragged down past its header: the pages are made again from the
    // separator above it, which lies before the new mark.
    const ReportPages::DragLimits manualLimits = pages.DragLimitsOf(a);
    // The target lies below the break's own header. The old separator and its header are removed
    // from above it, so the break ends up higher by those rows: from row 56 with a header of 5, a
    // drop at 64 lands at 58.
    const int down = a + pages.PagedCommonHeaderRows + 3;
    ASSERT_LT(down, manualLimits.high);
    ui::TestScript::ClearLog();
    EXPECT_TRUE(pages.MovePageBreak(a, down, manualLimits));
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    Paginate();
    moved = Separators();
    EXPECT_EQ(moved[0], breaks[0]);
    EXPECT_EQ(moved[1], QStringLiteral("%1m").arg(down - pages.PagedCommonHeaderRows - 1))
        << moved.join(u' ').toStdString();
    EXPECT_FALSE(g_->IntegrityCheckFailed);

    // A right click on it: automatic pages again from the separator above.
    pages.RemoveManualPageBreak(a);
    Paginate();
    EXPECT_EQ(Separators(), breaks);
    EXPECT_FALSE(g_->IntegrityCheckFailed);
}

} // namespace

namespace {

TEST_F(ReportManualBreakTest, TheBarShowsOverSeparatorsWithTheirKindAndItsDropAndRightClickEditTheBreaks) {
    ASSERT_FALSE(HasFatalFailure());
    Paginate();
    const QStringList breaks = Separators();
    ASSERT_GE(breaks.size(), 3);
    const int b1 = breaks[1].toInt();
    ReportPageBreakBar& bar = g_->BreakBar();
    ui::SheetControl& sheet = *g_->ReportView;
    // The separator is scrolled into view, since the bar works from a vertical position in the
    // window and not from a row number.
    sheet.View().SetTopRow(b1 - 10);
    // Worked out at the moment of use, because the tops of the rows change when the sheet is
    // scrolled. The 10 twips put the point just inside the row and off its edge.
    const auto y = [&](int row) { return sheet.View().RowTopTwips(row) + 10; };
    g_->KeyHandlingFlag = false;
    g_->SheetEventsMuted = false;

    bar.ReportMouseMove(y(b1 - 3));
    EXPECT_FALSE(bar.SSFrame1->isVisible());
    bar.ReportMouseMove(y(b1));
    ASSERT_TRUE(bar.SSFrame1->isVisible());
    EXPECT_EQ(bar.SSFrame1->text(), QStringLiteral("Saut de page automatique"));
    // The row and its limits are stored when the bar is shown. The later drop relies on them, so a
    // drop has to be preceded by a move over the separator.
    EXPECT_EQ(bar.DraggedBreakRow, b1);
    EXPECT_EQ(bar.Limits.low, g_->Pages().DragLimitsOf(b1).low);
    EXPECT_EQ(bar.Limits.high, g_->Pages().DragLimitsOf(b1).high);
    EXPECT_EQ(sheet.Display().MousePointer(), 9);
    // A right click on an automatic break does nothing.
    bar.SSFrame1_MouseDown(2);
    EXPECT_EQ(Separators(), breaks);
    bar.ReportMouseMove(y(b1 - 3));
    EXPECT_FALSE(bar.SSFrame1->isVisible());
    EXPECT_EQ(sheet.Display().MousePointer(), 0);
    // Keys being handled: the mouse is not followed.
    g_->KeyHandlingFlag = true;
    bar.ReportMouseMove(y(b1));
    EXPECT_FALSE(bar.SSFrame1->isVisible());
    g_->KeyHandlingFlag = false;

    // Dropped four rows higher: a manual break there, shown with its caption.
    bar.ReportMouseMove(y(b1));
    bar.ReportDrop(y(b1 - 4));
    EXPECT_FALSE(bar.SSFrame1->isVisible());
    Paginate();
    ASSERT_EQ(Separators().value(1), QStringLiteral("%1m").arg(b1 - 4));
    // The break is now four rows higher, so the sheet is scrolled by as much to keep it the same
    // distance below the top.
    sheet.View().SetTopRow(b1 - 14);
    bar.ReportMouseMove(y(b1 - 4));
    ASSERT_TRUE(bar.SSFrame1->isVisible());
    EXPECT_EQ(bar.SSFrame1->text(), QStringLiteral("Saut de page manuel (clic droit pour supprimer)"));
    bar.SSFrame1_MouseDown(2);
    Paginate();
    EXPECT_EQ(Separators(), breaks);
}

} // namespace

namespace {

// The report's grid under the pointer, as the mouse gives it: moves over rows, and the drag of
// the bar played over the grid through the platform's drag source.
class ReportBreakBarMouseTest : public ReportManualBreakTest {
protected:
    ui::SheetControl& Sheet() { return *g_->ReportView; }
    // The sheet control hands its focus to an inner widget, and that is the one receiving the
    // mouse events.
    QWidget* Grid() { return Sheet().focusProxy(); }
    // A point of the grid over a row, scrolled into view first, in the grid's pixels.
    QPoint Over(int row) {
        ui::SheetControl& sheet = Sheet();
        // Scrolls only when the row is not between the third and the ninth one shown, and then
        // puts it four rows below the top: row 60 makes row 56 the top one. The lower bound of 1
        // covers the first rows of the sheet.
        if (row < sheet.View().TopRow() + 2 || row > sheet.View().TopRow() + 8)
            sheet.View().SetTopRow(std::max(1, row - 4));
        // The row's place is known in the control's twips. It is turned into pixels first, then
        // shifted by the grid's offset inside the control, because the events are sent to the
        // grid.
        return ui::ToPixels(QPoint(3000, sheet.View().RowTopTwips(row) + 10)) - Grid()->mapTo(&sheet, QPoint(0, 0));
    }
    void MoveOver(int row) {
        const QPoint at = Over(row);
        QMouseEvent move(QEvent::MouseMove, QPointF(at), Grid()->mapToGlobal(QPointF(at)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // The event is handled before this call returns, so a test can look at the bar on the next
        // line.
        QApplication::sendEvent(Grid(), &move);
    }
    void PressBar(Qt::MouseButton button) {
        QLabel& bar = *g_->BreakBar().SSFrame1;
        const QPoint at = bar.rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), bar.mapToGlobal(QPointF(at)), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(&bar, &press);
    }
    // The bar shown over `breakRow`, then dragged through `rows` and dropped on the last one:
    // the drag icon seen over each.
    QList<qint64> DragBar(int breakRow, const QList<int>& rows) {
        MoveOver(breakRow);
        QList<qint64> icons;
        QList<std::function<QPoint()>> path;
        // The points are functions and not values, since Over may scroll. Computed in advance, the
        // points for earlier rows would be wrong once a later row had moved the sheet.
        for (int row : rows)
            path << [this, row] { return Over(row); };
        // The drag to play is set up before the press, because the press on the bar runs the whole
        // drag, drop included, before it returns. Icons are noted by their cache key, which
        // identifies a given pixmap.
        testsupport::PlayDragAlong(Grid(), path, [&](QPoint) { icons << ui::RunningDragIcon().cacheKey(); });
        PressBar(Qt::LeftButton);
        testsupport::StopPlayingDrags();
        return icons;
    }
    void SetUp() override {
        ReportManualBreakTest::SetUp();
        // If the window did not start, g_ may be null and the lines below must not run.
        if (HasFatalFailure())
            return;
        g_->KeyHandlingFlag = false;
        g_->SheetEventsMuted = false;
        Paginate();
    }
    void TearDown() override {
        // A test that ends early at a failed ASSERT would leave its played drag installed. It is
        // removed before the base fixture deletes the window it points to.
        testsupport::StopPlayingDrags();
        ReportManualBreakTest::TearDown();
    }
};

TEST_F(ReportBreakBarMouseTest, TheDragShowsTheAllowedIconStrictlyBetweenTheLimitsAndTheDropMovesTheBreak) {
    ASSERT_FALSE(HasFatalFailure());
    const QStringList breaks = Separators();
    ASSERT_GE(breaks.size(), 3);
    const int b1 = breaks[1].toInt();
    ReportPageBreakBar& bar = g_->BreakBar();
    const ReportPages::DragLimits limits = g_->Pages().DragLimitsOf(b1);
    // Keeps the row of the final drop clear of the upper limit and of the row next to it, so that
    // the icons along the path test distinct places.
    ASSERT_LT(limits.low + 1, b1 - 4);
    const qint64 allowed = bar.Label2.cacheKey();
    const qint64 refused = bar.Label1.cacheKey();
    ASSERT_NE(allowed, refused);
    // The reference icons are new pixmaps with other cache keys, so their images are compared
    // here. The keys serve only to tell which of the bar's two icons is being shown.
    EXPECT_EQ(bar.Label1.toImage(), ui::PageBreakDragIcon(false).toImage());
    EXPECT_EQ(bar.Label2.toImage(), ui::PageBreakDragIcon(true).toImage());

    // Over each limit refused, one row inside allowed, its own row allowed (the drop there only
    // beeps); dropped four rows higher.
    const QList<int> rows = {limits.low, limits.low + 1, b1, limits.high, limits.high - 1, limits.low - 1, b1 - 4};
    const QList<qint64> icons = DragBar(b1, rows);
    EXPECT_EQ(icons, (QList<qint64>{refused, allowed, allowed, refused, allowed, refused, allowed}));
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_FALSE(bar.SSFrame1->isVisible());
    EXPECT_FALSE(ui::DragInProgress());
    Paginate();
    EXPECT_EQ(Separators().value(1), QStringLiteral("%1m").arg(b1 - 4)) << Separators().join(u' ').toStdString();
    EXPECT_FALSE(g_->IntegrityCheckFailed);

    // Over the manual break, a drop past its limit beeps and changes nothing.
    const QStringList before = Separators();
    // Read for the moved break, as its limits differ from those of its first place. The high limit
    // itself is already outside the allowed rows.
    const ReportPages::DragLimits moved = g_->Pages().DragLimitsOf(b1 - 4);
    ui::TestScript::ClearLog();
    EXPECT_EQ(DragBar(b1 - 4, {moved.high}), QList<qint64>{refused});
    ASSERT_EQ(ui::TestScript::Log().size(), 1u) << testsupport::ScriptLog();
    EXPECT_EQ(ui::TestScript::Log()[0].kind, ui::DialogKind::Beep);
    EXPECT_EQ(Separators(), before);
    EXPECT_FALSE(bar.SSFrame1->isVisible());

    // Shown again, the bar's next drag starts with the allowed icon.
    MoveOver(b1 - 4);
    ASSERT_TRUE(bar.SSFrame1->isVisible());
    EXPECT_EQ(bar.SSFrame1->text(), QStringLiteral("Saut de page manuel (clic droit pour supprimer)"));
    qint64 started = 0;
    // This runner only notes the icon the drag starts with and reports it as ignored, so nothing
    // is dropped. The drag before ended on the refused icon, which must not be carried over to
    // this one.
    ui::SetDragRunner([&](QWidget&, QMimeData*, const QPixmap& icon) {
        started = icon.cacheKey();
        return Qt::IgnoreAction;
    });
    PressBar(Qt::LeftButton);
    testsupport::StopPlayingDrags();
    EXPECT_EQ(started, allowed);

    // A right click on the bar removes the manual break: automatic pages again.
    MoveOver(b1 - 4);
    ASSERT_TRUE(bar.SSFrame1->isVisible());
    PressBar(Qt::RightButton);
    EXPECT_FALSE(bar.SSFrame1->isVisible());
    Paginate();
    EXPECT_EQ(Separators(), breaks);
}


// The bar over a separator at two zooms: as wide as the window, its top 40 twips under the row's
// top and 380 twips high, both at the zoom, with the caption of its kind; hidden over other rows.
TEST_F(ReportBreakBarMouseTest, TheBarLiesOverItsSeparatorAtTheZoomsPlaceAndHeight) {
    ASSERT_FALSE(HasFatalFailure());
    const int b1 = Separators().value(1).toInt();
    ASSERT_GT(b1, 0);
    ReportPageBreakBar& bar = g_->BreakBar();
    for (int zoom : {100, 150}) {
        SCOPED_TRACE(zoom);
        g_->Book[1]->Display().SetZoom(zoom, 1);
        // Lets the events caused by the zoom change run before positions are read.
        QApplication::processEvents();
        // Leaving the separator first hides the bar, so that the next move has to show and place
        // it again at the current zoom.
        MoveOver(b1 - 3);
        EXPECT_FALSE(bar.SSFrame1->isVisible());
        MoveOver(b1);
        ASSERT_TRUE(bar.SSFrame1->isVisible());
        EXPECT_EQ(bar.SSFrame1->text(), QStringLiteral("Saut de page automatique"));
        // The bar belongs to the window and the row to the sheet, so the sheet's own offset is
        // added. Row top and gap are summed in twips before the conversion, to round once. At zoom
        // 150 the gap is 60 twips and the height 570, against 40 and 380 at zoom 100.
        const int top = Sheet().mapTo(g_.data(), QPoint(0, 0)).y() +
                        ui::ToPixels(Sheet().View().RowTopTwips(b1) + 40 * zoom / 100);
        EXPECT_EQ(bar.SSFrame1->geometry(),
                  QRect(0, top, g_->width(), std::max(1, ui::ToPixels(380 * zoom / 100))));
        MoveOver(b1 - 3);
        EXPECT_FALSE(bar.SSFrame1->isVisible());
    }
}

} // namespace
