#include "tests/quotewin/editing/EditingFixture.h"

#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/TreeView.h"
#include "printing/Recalcul.h"
#include "printing/TVAEuro.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/tree/PosteTree.h"

#include <algorithm>
#include <functional>

namespace {

constexpr int kBill = 0;
constexpr int kBuildUp = 2;

// A user's walk over a quotation: figures typed in the bill and in a build-up sheet, recalculated
// from the bill and from the build-up view, then the commands that end in a reindex of the
// quotation. Nothing of the build-up lines may be lost on the way, and once the prices are
// recalculated the bill and the sheets read as they did before the command.
class ReindexWalkTest : public testsupport::EditingFixture {
public:
    int linesBefore_ = 0;
    void Content(testsupport::QuotationContent& content) override {
        content = testsupport::RealisticContent({2, 3, 24});
    }
    using QuotationWindowFixture::Click;
    int Lines() {
        const db::RecordsetPtr r = w_->State().MinuteObjectDatabase->OpenRecordset(
            QStringLiteral("SELECT COUNT(*) FROM Minute"), db::dbOpenSnapshot);
        const int n = r->Fields(0).asInt();
        r->Close();
        return n;
    }
    // Every figure of the build-up lines, and of the tasks, as the working copy holds them.
    QStringList StoredFigures() {
        QStringList out;
        const auto read = [&](const QString& sql) {
            const db::RecordsetPtr r =
                w_->State().MinuteObjectDatabase->OpenRecordset(sql, db::dbOpenSnapshot);
            for (; !r->EOF_(); r->MoveNext()) {
                QStringList row;
                for (int f = 0; f < r->FieldCount(); ++f)
                    row << r->Fields(f).Value().toString();
                out << row.join(QLatin1Char('|'));
            }
            r->Close();
        };
        read(QStringLiteral(
            "SELECT TaskIndex, LineNumber, Description, Quantity, PricePerUnit, TotalSupply, "
            "TotalTime, TotalCost FROM Minute WHERE LineNumber > 0 ORDER BY TaskIndex, LineNumber"));
        read(QStringLiteral(
            "SELECT WPRIndex, WPRQuantity, WPRPricePerUnit, WPRTotalPrice, "
            "WPRSellingPricePerUnit, WPRSellingTotalPrice FROM WordProc ORDER BY WPRPosOnScreen"));
        return out;
    }
    // What the two sheets of the bill show, columns D to I.
    QStringList BillFigures() {
        QStringList out;
        for (int sheet : {1, 2})
            for (int row = 3; row <= Book(kBill).LastDataRow(sheet); ++row) {
                QStringList cells;
                for (int col = 4; col <= 9; ++col)
                    cells << Book(kBill).TextSRC(sheet, row, col);
                out << QStringLiteral("%1:%2 ").arg(sheet).arg(row) + cells.join(QLatin1Char('|'));
            }
        return out;
    }
    void Tax(bool tick) {
        ui::TestScript::AnswerFormAs<TVAEuro>([tick](TVAEuro& d) {
            d.SSCheck1->SetValue(tick ? 1 : 0);
            d.Command1->Press();
        });
        Click(QStringLiteral("ID_MentionsspécTVAEURO"));
        ui::DoEvents();
    }
    // A recalculation command, its progress window left to run to its end.
    void Recalc(const char* id) {
        ui::TestScript::AnswerFormAs<Recalcul>([](Recalcul& window) {
            for (int waited = 0; window.isVisible() && waited < 60000; waited += 50)
                ui::LetTimePass(50);
        });
        Click(QString::fromLatin1(id));
        ui::DoEvents();
        EXPECT_TRUE(ui::TestScript::Unused().isEmpty())
            << id << " " << w_->TheWhereAmIStringValue.toStdString();
    }
    void ShowBuildUpOf(int position) {
        w_->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(position));
        w_->MenuStrip(QStringLiteral("M"));
        ui::DoEvents();
    }
    int BuildUpRowOf(const QString& task, int line) {
        const sheet::Workbook& book = Book(kBuildUp);
        for (int r = 1; r <= book.LastUsedRow(); ++r)
            if (book.TextSRC(1, r, PosteBuildUp::TaskKeyColumn) == task &&
                book.TryNumberSRC(1, r, PosteBuildUp::LineColumn) == double(line))
                return r;
        return 0;
    }
};

struct ReindexCase {
    const char* name;
    // The commands that end in a reindex, the questions they ask answered Yes.
    std::function<void(ReindexWalkTest&)> run;
    size_t questions;
};

TEST_F(ReindexWalkTest, EveryCommandThatReindexesKeepsEveryLineAndFigure) {
    // A quantity typed in the bill of quantities, a line's quantity in the build-up view.
    w_->MenuStrip(QStringLiteral("B"));
    Type(kBill, 7, 4, QStringLiteral("14"));
    const QString second = testsupport::RealisticTaskIndex(1, 2);
    ShowBuildUpOf(3);
    const int row = BuildUpRowOf(second, 1);
    ASSERT_GT(row, 0);
    Type(kBuildUp, row, w_->BuildUp().GetTheColFromField(BuildUpFields::Quantity), QStringLiteral("6"));
    // Recalculated from the bill, then from the build-up view, then the prices of the bill.
    w_->MenuStrip(QStringLiteral("B"));
    Recalc("ID_SommePR");
    Recalc("ID_SommePV");
    ShowBuildUpOf(6);
    Click(QStringLiteral("ID_Somme"));
    w_->MenuStrip(QStringLiteral("B"));
    Recalc("ID_SommePR");
    Recalc("ID_SommePV");
    const int lines = Lines();
    const QStringList figures = StoredFigures();
    const QStringList bill = BillFigures();
    ASSERT_FALSE(bill.join(QString()).contains(QStringLiteral("#N/A")));

    const std::vector<ReindexCase> cases = {
        {"the tax lines ticked, then unticked",
         [](ReindexWalkTest& t) {
             t.Tax(true);
             EXPECT_EQ(t.Lines(), t.linesBefore_);
             t.Tax(false);
         },
         0},
        {"every task renumbered",
         [](ReindexWalkTest& t) {
             ui::TestScript::Answer(ui::vbYes);
             t.Click(QStringLiteral("ID_RenumAllTasks"));
         },
         1},
        {"the forced prices of the bill removed",
         [](ReindexWalkTest& t) {
             ui::TestScript::Answer(ui::vbYes);
             t.Click(QStringLiteral("ID_Danslebordereau"));
         },
         1},
    };
    linesBefore_ = lines;
    for (const ReindexCase& c : cases) {
        SCOPED_TRACE(c.name);
        w_->MenuStrip(QStringLiteral("B"));
        ui::TestScript::ClearLog();
        w_->State().CommandJournal.clear();
        c.run(*this);
        ui::DoEvents();
        const std::vector<QString>& journal = w_->State().CommandJournal;
        EXPECT_NE(std::find(journal.begin(), journal.end(), QStringLiteral("ReindexCurrentFile(true)")),
                  journal.end());
        EXPECT_EQ(Lines(), lines);
        Recalc("ID_SommePR");
        Recalc("ID_SommePV");
        EXPECT_EQ(Lines(), lines);
        EXPECT_EQ(StoredFigures(), figures);
        EXPECT_EQ(BillFigures(), bill);
        // The command's own question, and no other message.
        EXPECT_EQ(ui::TestScript::MessageTexts().size(), c.questions) << testsupport::ScriptLog();
    }
}

} // namespace
