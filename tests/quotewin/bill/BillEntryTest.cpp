/*
 * Checks what a cell entry on the task sheet or the bill of quantities does to the task record,
 * the workbook, the tree, the build-up header and the user's messages. Entries go in through
 * Store, which hands back the cell's final entry and a cancel flag, or through the scripted
 * keyboard. Message boxes are answered by ui::TestScript, so an answer has to be queued before the
 * entry that raises the box. The last test works on a new quotation and fires Timer15 by hand to
 * follow the recalculation.
 */
#include "tests/quotewin/bill/BillFixture.h"

#include "core/Globals.h"
#include "platform/basic/Regional.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "quotefile/TaskTextForm.h"
#include "quotewin/tree/PosteTree.h"

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own and direct use of
// w_, firstTask_, Store and Type.
class BillEntryTest : public testsupport::BillFixture {};
using testsupport::kBill;
using testsupport::kEdition;
using testsupport::kTaskSheet;

// The two refusals differ only in their last words, "dans le bordereau" against "dans celle du
// bordereau", so comparing the full text also proves which sheet's rule answered.
const QString kNegativeTask = QStringLiteral(
    "Pour éviter les multiplications de chiffres négatifs. Zexora ne permet leur saisie que dans la colonne "
    "quantité des minutes, pas dans le bordereau !");
const QString kNegativeBill = QStringLiteral(
    "Pour éviter les multiplications de chiffres négatifs. Zexora ne permet leur saisie que dans la colonne "
    "quantité des minutes, pas dans celle du bordereau !");

// Every column rule of both sheets: the field stored, what the cell finally holds and the message.
TEST_F(BillEntryTest, EachColumnStoresItsEntryAsItsRuleSays) {
    struct Case {
        // Printed by SCOPED_TRACE, so a failing check inside the loop can be tied to its row of
        // the table.
        const char* name;
        // Row 0 stands for the task's heading row on the bill, which is only known at run time
        // through HeadingRow().
        int sheet, row, col;
        const char* typed;
        // Goes into RoundedQtyInBordereau before the entry and decides how a quantity is shown:
        // with 0, 12.5 reads "12,50"; with 3, 2.5 reads "2,5".
        int rounding;
        // Also filled for entries that store nothing: it then names a field that must keep its
        // value.
        const char* field;
        // The field afterwards; invalid: as it was.
        QVariant stored;
        // The cell's entry afterwards: a number, or a text (formula "=..." included).
        QVariant entry;
        // Expected texts in order of appearance. Their number also sets how many OK answers are
        // queued, so a case that expects no message queues none.
        QStringList messages;
    };
    // Sixteen characters, one more than a label may hold: the table expects the first fifteen, up
    // to "O", in both the record and the cell.
    const QString label16 = QStringLiteral("ABCDEFGHIJKLMNOP");
    // Both kinds of quote and a semicolon, characters that would break an SQL text built by plain
    // concatenation; they must come back unchanged.
    const QString quoted = QStringLiteral("P\"1';x");
    // The cases run in this order on the same open quotation and build on each other. The third
    // stores 2.5, which is what the negative quantity after it brings back as "2,50"; the last
    // label written has to be the quoted one, because the checks after the loop look for it. On
    // the bill, label, unit and quantity cells end as formulas pointing to columns A, C and D of
    // row 5 of the task sheet: the value goes to the record while the cell keeps its link.
    const Case cases[] = {
        {"a quantity with a comma", kTaskSheet, 5, 4, "12,5", 0, "WPRQuantity", 12.5, QStringLiteral("12,50"), {}},
        {"a quantity of six decimals", kTaskSheet, 5, 4, "2,1234567", 3, "WPRQuantity", 2.123457,
         QStringLiteral("2,123457"), {}},
        {"trailing zeros go", kTaskSheet, 5, 4, "2,5000", 3, "WPRQuantity", 2.5, QStringLiteral("2,5"), {}},
        // The stored quantity comes back, in the bill's decimals.
        {"a negative quantity", kTaskSheet, 5, 4, "-3", 0, "WPRQuantity", QVariant(), QStringLiteral("2,50"),
         {kNegativeTask}},
        {"a quantity that is no number", kTaskSheet, 5, 4, "abc", 0, "WPRQuantity", QVariant(),
         QStringLiteral("=11"), {QStringLiteral("abc n'est pas un nombre !")}},
        {"the total's quantity", kTaskSheet, 3, 4, "2", 0, "WPRQuantity", 1.0, QStringLiteral("1"),
         {QStringLiteral("Le poste récapitulatif d'un devis ne peut recevoir qu'une quantité de 1 !")}},
        {"an alternate quantity", kTaskSheet, 5, 42, "4,5", 0, "TheAlternateQty1", 4.5, QStringLiteral("4,50"), {}},
        {"a negative alternate quantity", kTaskSheet, 5, 43, "-3", 0, "TheAlternateQty2", QVariant(),
         QStringLiteral("0,00"), {kNegativeTask}},
        {"an owner file name too long", kTaskSheet, 5, 41, "abcdefghijklmnopqrstuvwxyzabcdefghijklmnop", 0,
         "TheTaskOwner", QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdefghijklmn"),
         QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdefghijklmn"),
         {QStringLiteral("Ce texte est trop long pour un nom de fichier (maxi 40 caractères) !")}},
        {"a unit too long", kTaskSheet, 5, 3, "abcdefghijkl", 0, "WPRUnit", QStringLiteral("abcdefghij"),
         QStringLiteral("abcdefghij"),
         {QStringLiteral("Ce texte est trop long pour une 'unité' (maxi 10 caractères) !")}},
        {"a number label too long", kTaskSheet, 5, 1, "ABCDEFGHIJKLMNOP", 0, "WPRLabel", label16.left(15),
         label16.left(15),
         {QStringLiteral("Ce texte est trop long pour un 'numéro de poste' (maxi 15 caractères) !")}},
        {"a label with quotes", kTaskSheet, 5, 1, "P\"1';x", 0, "WPRLabel", quoted, quoted, {}},
        {"a number column of the task sheet stores nothing", kTaskSheet, 5, 8, "abc", 0, "WPRSellingPricePerUnit",
         QVariant(), QString(), {QStringLiteral("abc n'est pas un nombre !")}},
        {"a free column of the task sheet", kTaskSheet, 5, 20, "12", 0, "WPRQuantity", QVariant(),
         QStringLiteral("12"), {}},
        {"a quantity on the bill of quantities", kEdition, 0, 4, "5", 0, "WPRQuantity", 5.0,
         QStringLiteral("=Arborescence!D5"), {}},
        {"a negative quantity on the bill of quantities", kEdition, 0, 4, "-2", 0, "WPRQuantity", QVariant(),
         QStringLiteral("=Arborescence!D5"), {kNegativeBill}},
        {"a label on the bill of quantities", kEdition, 0, 1, "P\"1';x", 0, "WPRLabel", quoted,
         QStringLiteral("=Arborescence!A5"), {}},
        {"a unit on the bill of quantities", kEdition, 0, 3, "kg", 0, "WPRUnit", QStringLiteral("kg"),
         QStringLiteral("=Arborescence!C5"), {}},
        {"numbers only in H", kEdition, 0, 8, "abc", 0, "WPRQuantity", QVariant(), QString(),
         {QStringLiteral("abc n'est pas un nombre !")}},
        {"the free area keeps its text", kEdition, 0, 27, "libre", 0, "WPRQuantity", QVariant(),
         QStringLiteral("libre"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w_->MenuStrip(c.sheet == kTaskSheet ? QStringLiteral("A") : QStringLiteral("B"));
        w_->RoundedQtyInBordereau = int16_t(c.rounding);
        const int row = c.row ? c.row : HeadingRow();
        // The record key is read from column 10 of the task sheet whichever sheet is typed on. A
        // bill case takes it from row 5, the row that the formulas in its heading row refer to.
        const QString key = Book(kBill).TextSRC(kTaskSheet, c.sheet == kTaskSheet ? row : 5, 10);
        // Has to be read before the entry: it is the expected value wherever the case gives no
        // stored value.
        const QVariant before = TaskField(key, QString::fromLatin1(c.field));
        ui::TestScript::ClearLog();
        for (size_t i = 0; i < size_t(c.messages.size()); ++i)
            ui::TestScript::Answer(ui::vbOK);
        int16_t cancel = 0;
        const QString entry = Store(c.sheet, row, c.col, QString::fromUtf8(c.typed), cancel);
        // Zero even when a message was shown: these rules correct the cell instead of cancelling
        // the entry. A unit of twelve characters, for instance, is cut to "abcdefghij" and
        // accepted.
        EXPECT_EQ(cancel, 0);
        EXPECT_EQ(entry, c.entry.toString());
        EXPECT_EQ(TaskField(key, QString::fromLatin1(c.field)), c.stored.isValid() ? c.stored : before);
        EXPECT_EQ(ui::TestScript::MessageTexts(), c.messages);
        // A quantity entry can leave the timer running; stopping it keeps a recalculation from
        // falling into a later case.
        w_->Timer15->SetEnabled(false);
    }
    // The label reached the tree and the build-up header as typed, quotes and all.
    EXPECT_EQ(w_->Tree().CatalogTree->Text(PosteTree::NodeKey(2)), quoted);
    EXPECT_EQ(Book(kBill).TextSRC(kTaskSheet, 5, 1), quoted);
    EXPECT_TRUE(LineField(firstTask_, 0, QStringLiteral("Description")).toString().startsWith(quoted + " - "));
}

// Typed through the keyboard: a designation typed on the task sheet goes to the bill of
// quantities, into the memo with its third lines, and into the build-up header.
TEST_F(BillEntryTest, ADesignationTypedOnEitherSheetReachesTheMemoAndTheHeader) {
    w_->MenuStrip(QStringLiteral("A"));
    const int n = HeadingRow();
    Type(kBill, 5, 2, QStringLiteral("Terrassement"));
    EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty()) << testsupport::ScriptLog();
    EXPECT_EQ(Book(kBill).TextSRC(kEdition, n, 2), QStringLiteral("Terrassement"));
    // The designation is linked the other way round from label, unit and quantity: its text sits
    // on the bill, and the task sheet cell where it was typed ends as a formula to column B of the
    // bill's row n.
    EXPECT_EQ(Book(kBill).FormulaSRC(kTaskSheet, 5, 2), QStringLiteral("Edition!B%1").arg(n));
    EXPECT_TRUE(w_->Bill().BillRowsToRefit);
    const TaskTextForm::ReadMemo memo = TaskTextForm::DecodeMemo(TaskField(firstTask_, "WPRDataMemo").toString());
    ASSERT_EQ(memo.lines.size(), 3u);
    EXPECT_EQ(memo.lines[0].line.text, QStringLiteral("Terrassement"));
    // The labels come from column A of the rows below the heading, so three lines have only two
    // labels.
    EXPECT_EQ(memo.labels, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    // Each line is closed by a carriage return and line feed, the last one included.
    EXPECT_EQ(TaskField(firstTask_, "WPRThirdLines").toString(),
              QStringLiteral("Terrassement\r\nen rigole\r\nà la main\r\n"));
    EXPECT_TRUE(LineField(firstTask_, 0, QStringLiteral("Description"))
                    .toString()
                    .startsWith(QStringLiteral("1.1 - Terrassement")));
    // The second row of the block, typed on the bill of quantities, and a text in its column A.
    w_->MenuStrip(QStringLiteral("B"));
    Type(kBill, n + 1, 2, QStringLiteral("en tranchee"));
    // Row n + 2 is the third line of the block and holds the second label, so "b" becomes "c" and
    // "a" stays.
    Type(kBill, n + 2, 1, QStringLiteral("c"));
    const TaskTextForm::ReadMemo after = TaskTextForm::DecodeMemo(TaskField(firstTask_, "WPRDataMemo").toString());
    // Still three: typing over a row of the block replaces its line and adds none.
    ASSERT_EQ(after.lines.size(), 3u);
    EXPECT_EQ(after.lines[1].line.text, QStringLiteral("en tranchee"));
    EXPECT_EQ(after.labels, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty()) << testsupport::ScriptLog();
    // Texts already held are not written again: a change of case alone must still be written.
    Type(kBill, n, 2, QStringLiteral("TERRASSEMENT"));
    EXPECT_EQ(TaskField(firstTask_, "WPRThirdLines").toString(),
              QStringLiteral("TERRASSEMENT\r\nen tranchee\r\nà la main\r\n"));
    EXPECT_TRUE(LineField(firstTask_, 0, QStringLiteral("Description"))
                    .toString()
                    .startsWith(QStringLiteral("1.1 - TERRASSEMENT")));
}

// The separator of the memos and texts of 251 characters are refused, and nothing is stored.
TEST_F(BillEntryTest, ASeparatorOrAnOverlongTextIsRefusedWhole) {
    w_->MenuStrip(QStringLiteral("B"));
    // Kept from before both refusals and compared once at the end, so a change made by either of
    // them would show.
    const QString memo = TaskField(firstTask_, "WPRDataMemo").toString();
    ui::TestScript::Answer(ui::vbOK);
    int16_t cancel = 0;
    Store(kEdition, HeadingRow() + 1, 2, QStringLiteral("a|~|b"), cancel);
    // -1 cancels the entry, unlike the column rules above, which correct the cell and leave the
    // flag at 0.
    EXPECT_EQ(cancel, -1);
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
    EXPECT_TRUE(ui::TestScript::MessageTexts().front().contains(QStringLiteral("|~|")));
    // Empties the log so that the next comparison sees the message of the second refusal alone.
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    // One character over the limit of 250 given in the message.
    Store(kEdition, HeadingRow() + 1, 2, QString(251, u'x'), cancel);
    EXPECT_EQ(cancel, -1);
    EXPECT_EQ(ui::TestScript::MessageTexts(),
              QStringList{QStringLiteral("Les textes saisis ne doivent en aucun cas excèder 250 caractères de "
                                         "longueur.\r\rUtilisez des cellules superposées si vous devez entrer "
                                         "des textes plus longs.")});
    EXPECT_EQ(TaskField(firstTask_, "WPRDataMemo").toString(), memo);
}

// A write the file refuses (here the build-up header of the label, whose table is gone): the
// message, and neither the record, the tree nor the cell change.
TEST_F(BillEntryTest, AnEntryTheFileRefusesIsToldAndLeavesEverythingAsItWas) {
    w_->MenuStrip(QStringLiteral("A"));
    const QVariant before = TaskField(firstTask_, "WPRLabel");
    // Closed after the old label is read and before the entry, so that the entry itself meets the
    // failure.
    w_->State().MinuteObjectDatabase->Close();
    ui::TestScript::Answer(ui::vbOK);
    int16_t cancel = 0;
    Store(kTaskSheet, 5, 1, QStringLiteral("9.9"), cancel);
    EXPECT_EQ(cancel, -1);
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
    // Only the beginning is compared; what follows it in the message is left open.
    EXPECT_TRUE(ui::TestScript::MessageTexts().front().startsWith(
        QStringLiteral("La saisie n'a pas pu être enregistrée dans le poste : rien n'a été modifié.")));
    EXPECT_EQ(TaskField(firstTask_, "WPRLabel"), before);
    EXPECT_EQ(w_->Tree().CatalogTree->Text(PosteTree::NodeKey(2)), before.toString());
    // A refused entry must not leave a recalculation pending either.
    EXPECT_FALSE(w_->Timer15->Enabled());
}

// A new quotation: the first quantity typed is priced by the timer, once, 250 ms later and not at
// once; the timer is off before the recalculation runs.
class NewQuotationEntryTest : public testsupport::OpenQuotationFixture {};

TEST_F(NewQuotationEntryTest, TheFirstQuantityIsRecalculatedOnceByTheTimer) {
    PassThroughReportGen::InitMinuteColumnNames();
    Poste* w = NewQuotation(QStringLiteral("neuf.dev"));
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    testsupport::Keyboard::Show(*main_);
    ui::TestScript::ClearLog();
    w->MenuStrip(QStringLiteral("A"));
    // This flag and the mode below are set before the quantity is typed, so that the entry and the
    // timer run start from a known state.
    w->GlobalPVIsWrong = false;
    ui::Tool& mode = main_->SSToolBarsMDIZX->Tools(QStringLiteral("ID_Mode"));
    mode.SetList({QStringLiteral("Prix de revient"), QStringLiteral("Prix de vente"),
                  QStringLiteral("Coefficients seuls")});
    mode.SetListIndex(2);
    auto& grid = *qobject_cast<ui::SheetControl*>(w->F1Book1(0));
    sheet::Workbook& book = grid.Book();
    // The key of the task's record, kept to query that record after the run; the length check
    // stops the test if the row has no such key.
    const QString key = book.TextSRC(kTaskSheet, 4, 10);
    ASSERT_EQ(key.size(), 16);
    testsupport::Keyboard::Type(grid, 4, 4, QStringLiteral("3"));
    ASSERT_TRUE(w->Timer15->Enabled()) << testsupport::ScriptLog();
    int runs = 0;
    // Counts the Tick signals, so one raised again during the run would be counted too. The
    // counter is captured by reference so that the test can read it afterwards.
    QObject::connect(w->Timer15, &ui::Timer::Tick, [&] {
        ++runs;
        EXPECT_FALSE(w->Timer15->Enabled() && runs > 1);
    });
    // Emits the signal directly instead of waiting for the delay; the connected handlers have run
    // when the call returns.
    w->Timer15->Tick();
    EXPECT_FALSE(w->Timer15->Enabled());
    EXPECT_EQ(runs, 1);
    // The run rewrote the task's row from its record: the quantity is the one typed, and the
    // total follows the task's own pricing (a task whose build-up sheet was never calculated
    // stays marked until it is).
    EXPECT_DOUBLE_EQ(book.NumberSRC(kTaskSheet, 4, 4), 3);
    // Compares two yes/no answers: the total shows "#N/A" exactly when WPRDataIsWrong is not zero
    // in the record. With 0 there, a "#N/A" in the cell fails the test, and so does a plain amount
    // when the flag is set.
    EXPECT_EQ(book.TextSRC(kTaskSheet, 4, 6) == QStringLiteral("#N/A"),
              w->State().WPRObject->OpenRecordset(QStringLiteral("SELECT WPRDataIsWrong FROM WordProc WHERE WPRIndex = ?"),
                                                  db::dbOpenSnapshot, {key})
                      ->Fields(0)
                      .Value()
                      .toInt() != 0);
    EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty()) << testsupport::ScriptLog();
    w->State().NeedToSave = 0;
}

} // namespace
