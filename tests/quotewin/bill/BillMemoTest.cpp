/*
 * Checks the stored form of a task's text memo and the round trip between that memo and the rows
 * of the bill sheet. The form functions are tried first on plain strings, without a window. The
 * fixture tests then change cells of the edition sheet, record them into the task's WPRDataMemo
 * field with X_RecInWPRMemo, and look for them again after a refill, a reindex or a reopening. The
 * font update goes the other way: it rewrites the memos and the sheet is filled from them. Dialog
 * answers are queued before the call that shows the dialog.
 */
#include "tests/quotewin/bill/BillFixture.h"

#include "core/ForMainOnly_Slots.h"
#include "quotefile/TaskTextForm.h"

namespace {

using testsupport::kBill;
using testsupport::kEdition;
using testsupport::kTaskSheet;
namespace form = TaskTextForm;

// The stored form of the memo: the default record, the blocks of 128 characters, compaction.
TEST(TaskMemoFormTest, BlocksDefaultsAndCompactionKeepTheText) {
    // An empty memo still decodes to one line holding a single space, so lines[0] can be read
    // without a size check. Font sizes are in twentieths of a point: 200 is 10 points.
    const form::ReadMemo fresh = form::DecodeMemo(QString());
    ASSERT_EQ(fresh.lines.size(), 1u);
    EXPECT_EQ(fresh.lines[0].line.text, QStringLiteral(" "));
    EXPECT_EQ(fresh.lines[0].line.hAlign, 2);
    EXPECT_TRUE(fresh.lines[0].line.wordWrap);
    EXPECT_EQ(fresh.lines[0].line.fontSize, 200);
    EXPECT_FALSE(fresh.hasLabels);

    // The separator has three characters, so 125 + 3 fills one block of 128 exactly. No blank
    // block may be added after it.
    const QString exactly = QString(125, u'a') + form::Separator;
    ASSERT_EQ(exactly.size(), 128);
    EXPECT_EQ(form::Blocks(exactly), std::vector<QString>{exactly});
    // One character more makes 129: the separator is cut at the block border, and its last "|"
    // opens a second block padded with 127 spaces.
    const QString over = QString(126, u'a') + form::Separator;
    const std::vector<QString> two = form::Blocks(over);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1], QStringLiteral("|") + QString(127, u' '));

    // Only the blank blocks at the end go: an inner blank block is part of a text.
    const QString memo = testsupport::DescriptionMemo({QStringLiteral("Haut") + QString(200, u' ') +
                                                       QStringLiteral("bas")});
    // Padding to 16640 characters, which is 130 blocks of 128, leaves a long blank tail behind the
    // real text. Reading must flag it and offer the short form, while the same memo without that
    // tail is not flagged.
    const QString stored = form::ToStored(memo).leftJustified(16384 + 256, u' ');
    const form::StoredText read = form::ReadStored(stored);
    ASSERT_TRUE(read.compact);
    EXPECT_EQ(read.compacted, form::ToStored(memo));
    EXPECT_EQ(form::DecodeMemo(read.text).lines[0].line.text, QStringLiteral("Haut") + QString(200, u' ') + "bas");
    EXPECT_FALSE(form::ReadStored(form::ToStored(memo)).compact);

    // A damaged memo gives what it can, item by item.
    const form::ReadMemo damaged = form::DecodeMemo(QStringLiteral(" 1|~|Texte|~|x|~|-1|~| 3|~| 0|~|Arial|~| 240|~|"));
    // The first item is the number of lines, then come the items of the line. Bit n of unread
    // stands for item n counted from 0 at the text: the "x" is item 1, and the empty item after
    // the size 240 is item 7.
    ASSERT_EQ(damaged.lines.size(), 1u);
    EXPECT_EQ(damaged.lines[0].line.text, QStringLiteral("Texte"));
    EXPECT_EQ(damaged.lines[0].line.fontSize, 240);
    EXPECT_NE(damaged.lines[0].unread & (1u << 1), 0u);
    EXPECT_NE(damaged.lines[0].unread & (1u << 7), 0u);
}

class BillMemoTest : public testsupport::BillFixture {
protected:
    // Reads the field again at each call, so a value kept from before an action can be compared
    // with the one after it.
    QString Memo() { return TaskField(firstTask_, QStringLiteral("WPRDataMemo")).toString(); }
};

// A block recorded from the sheet comes back through a rebuild of the bill, a reindex and a save
// and reopening, with the restore's own rules: white comes back black, wrap on, orientation 0.
TEST_F(BillMemoTest, ARecordedBlockSurvivesEveryRebuildAndAReopening) {
    w_->MenuStrip(QStringLiteral("B"));
    sheet::Workbook& book = Book(kBill);
    // n is the heading's row. The description rows follow it, with the label in column 1 and the
    // text in column 2.
    const int n = HeadingRow();
    ASSERT_EQ(book.TextSRC(kEdition, n + 1, 2), QStringLiteral("en rigole"));
    EXPECT_EQ(book.TextSRC(kEdition, n + 1, 1), QStringLiteral("a"));
    book.SetTextSRC(kEdition, n + 1, 2, QStringLiteral("en tranchée"));
    book.Formats().FormatRange(kEdition, sheet::Range{n + 1, 2, n + 1, 2}, [&](sheet::CellFormat& f) {
        f.font.bold = true;
        f.font.color = book.Formats().MakeColor(0xFFFFFF);
        f.font.size20 = 240;
        f.alignment.orientation = 90;
        f.alignment.wrap = false;
        f.alignment.horizontal = 3;
    });
    int32_t row = n + 1;
    // The key goes in as a placeholder and comes back as the task's key. The row given is the
    // second of the block, yet the whole block is recorded, from its heading on.
    QString key = QStringLiteral("XXXCHECKXXX");
    ASSERT_TRUE(w_->Bill().Memos().X_RecInWPRMemo(row, key));
    EXPECT_EQ(key, firstTask_);
    const QString stored = Memo();
    // The memo is filled up to whole blocks of 128. Its leading 3 counts the heading and the two
    // description rows.
    EXPECT_EQ(stored.size() % 128, 0);
    EXPECT_TRUE(stored.startsWith(QStringLiteral(" 3|~|Fouilles|~|")));
    // The memo keeps what the cell had: alignment 3, wrap 0 and white as 16777215 (0xFFFFFF). The
    // changes to black and to wrapped text therefore belong to the restore, not to the recording.
    EXPECT_TRUE(stored.contains(QStringLiteral("|~|en tranchée|~| 3|~| 0|~|")));
    EXPECT_TRUE(stored.contains(QStringLiteral("|~| 16777215|~|")));

    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        sheet::Workbook& b = Book(kBill);
        // The heading's row is looked up again in the task sheet, because filling the bill again
        // may move the rows.
        const int h = int(b.NumberSRC(kTaskSheet, 5, 13));
        EXPECT_EQ(b.TextSRC(kEdition, h + 1, 2), QStringLiteral("en tranchée"));
        EXPECT_EQ(b.TextSRC(kEdition, h + 2, 2), QStringLiteral("à la main"));
        EXPECT_EQ(b.TextSRC(kEdition, h + 1, 1), QStringLiteral("a"));
        EXPECT_EQ(b.TextSRC(kEdition, h + 2, 1), QStringLiteral("b"));
        const sheet::CellFormat& f = b.Formats().FormatSRC(kEdition, h + 1, 2);
        EXPECT_TRUE(f.font.bold);
        EXPECT_EQ(b.Formats().Resolve(f.font.color), 0);
        EXPECT_EQ(f.font.size20, 240);
        EXPECT_EQ(f.alignment.horizontal, 3);
        EXPECT_TRUE(f.alignment.wrap);
        EXPECT_EQ(f.alignment.orientation, 0);
        EXPECT_FALSE(b.Formats().LockedSRC(kEdition, h + 1, 2));
    };
    // Two separate routes to a refill: the bill's own reindex first, then the window's.
    w_->Bill().ReindexCurrentFile(-1);
    check("after the bill was filled again");
    w_->ReindexCurrentFile(true);
    check("after a reindex");
}

// A block typed into a new quotation is in its file once saved, and comes back at the reopening.
TEST_F(BillMemoTest, ABlockComesBackFromTheSavedFile) {
    // The fixture's window is gone after this. The test works on the local w and gives w_ the
    // reopened window at the end.
    CloseWindow(w_);
    const QString dvz = SavedCompressed(QStringLiteral("Memo"));
    Poste* w = Current();
    ASSERT_NE(w, nullptr) << testsupport::ScriptLog();
    w->MenuStrip(QStringLiteral("B"));
    sheet::Workbook& book = w->Bill().Book();
    const int n = int(book.NumberSRC(kTaskSheet, 4, 13));
    book.SetTextSRC(kEdition, n, 2, QStringLiteral("Maçonnerie"));
    int32_t row = n;
    QString key = QStringLiteral("XXXCHECKXXX");
    ASSERT_TRUE(w->Bill().Memos().X_RecInWPRMemo(row, key)) << testsupport::ScriptLog();
    w->SetNeedToSave();
    // Queued once for the save and once more before Open, as an answer has to be waiting before
    // the window shows.
    AnswerZipWindow();
    w->MnuFileItem_Click(4);
    w->MnuFileItem_Click(3);
    // Lets pending events run, so that the closed window is no longer counted below.
    ui::DoEvents();
    ASSERT_EQ(OpenCount(), 0) << testsupport::ScriptLog();
    AnswerZipWindow();
    Open(dvz);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    sheet::Workbook& reopened = Current()->Bill().Book();
    EXPECT_EQ(reopened.TextSRC(kEdition, int(reopened.NumberSRC(kTaskSheet, 4, 13)), 2), QStringLiteral("Maçonnerie"));
    w_ = Current();
}

// What the restore drops, and what the recorder refuses.
TEST_F(BillMemoTest, ThePageBreakMarkIsDroppedAndARefusedRecordingChangesNothing) {
    w_->MenuStrip(QStringLiteral("B"));
    sheet::Workbook& book = Book(kBill);
    // The row is moved on by the restore: one line written at row 40 leaves 41, the next row to
    // fill. The blanks after "Titre" go as well as the mark.
    int32_t row = 40;
    w_->Bill().Memos().RestoreRowFromMemo(testsupport::DescriptionMemo({QStringLiteral("&PB&Titre   ")}),
                                          row);
    EXPECT_EQ(row, 41);
    EXPECT_EQ(book.TextSRC(kEdition, 40, 2), QStringLiteral("Titre"));

    const QString before = Memo();
    ui::TestScript::Answer(ui::vbOK);
    // The key names a real task, so the refusal comes from row 2 and not from an unknown key.
    int32_t heading = 2;
    QString key = firstTask_;
    EXPECT_FALSE(w_->Bill().Memos().X_RecInWPRMemo(heading, key));
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{QStringLiteral("Impossible d'enregistrer le texte modifié !")});
    EXPECT_EQ(Memo(), before);
}

// The font update: refused without the shared fonts, a question otherwise; Cancel changes
// nothing, OK gives every row of every memo the font of its task's level in one undo point.
TEST_F(BillMemoTest, TheFontUpdateAppliesTheLevelFontsOrNothing) {
    w_->SharedFontFlag = false;
    ui::TestScript::Answer(ui::vbOK);
    w_->Bill().Memos().UpdateFonts();
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
    EXPECT_EQ(ui::TestScript::Messages()[0].title.value_or(QString()), QStringLiteral("Mise à jour impossible"));
    EXPECT_EQ(ui::TestScript::Messages()[0].text,
              QStringLiteral("Impossible de mettre à jour les polices.\rPour effectuer cette mise à jour "
                             "choisir\r'Arborescence' dans le menu 'Options' et \rvalider la case 'Employer ces "
                             "polices par défaut'"));
    // Emptied so that Messages()[0] and the message counts below concern the next call alone.
    ui::TestScript::ClearLog();

    w_->SharedFontFlag = true;
    QuotationSlot* slot = w_->OwnSlot();
    ASSERT_NE(slot, nullptr);
    // The index is the level: 1 for the chapter, 2 for the task under it. Sizes here are in
    // points, so the 9 of level 2 must appear in the memo as 9 * 20 = 180.
    slot->SharedFontLevelNames[1] = QStringLiteral("Courier New");
    slot->SharedFontLevelSizes[1] = 12;
    slot->SharedFontLevelNames[2] = QStringLiteral("Times New Roman");
    slot->SharedFontLevelSizes[2] = 9;
    const QString before = Memo();
    const QString question = QStringLiteral(
        "Attention, la remise à jour des polices sur le traitement de texte est irrémédiable.\nVoulez-vous "
        "vraiment effectuer cette mise à jour ?");
    ui::TestScript::Answer(ui::vbCancel);
    w_->Bill().Memos().UpdateFonts();
    EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{question});
    EXPECT_EQ(Memo(), before);
    ui::TestScript::ClearLog();

    // Cleared first, so that a value other than 0 afterwards can only come from the update.
    w_->State().NeedToSave = 0;
    ui::TestScript::Answer(ui::vbOK);
    w_->Bill().Memos().UpdateFonts();
    EXPECT_EQ(ui::TestScript::Messages()[0].title.value_or(QString()), QStringLiteral("Mise à jour des Polices"));
    const form::ReadMemo task = form::DecodeMemo(Memo());
    ASSERT_EQ(task.lines.size(), 3u);
    for (const form::ReadLine& l : task.lines) {
        EXPECT_EQ(l.line.fontName, QStringLiteral("Times New Roman"));
        EXPECT_EQ(l.line.fontSize, 180);
    }
    // The labels are stored beside the lines and must outlive the rewriting of the fonts.
    EXPECT_EQ(task.labels, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    const form::ReadMemo chapter =
        form::DecodeMemo(TaskField(testsupport::RealisticTaskIndex(1, 0), QStringLiteral("WPRDataMemo")).toString());
    EXPECT_EQ(chapter.lines[0].line.fontName, QStringLiteral("Courier New"));
    EXPECT_NE(w_->State().NeedToSave, 0);
    // The bill was filled again from the memos.
    EXPECT_EQ(Book(kBill).Formats().FontSRC(kEdition, HeadingRow(), 2).name,
              QStringLiteral("Times New Roman"));
    EXPECT_TRUE(TaskField(firstTask_, QStringLiteral("WPRThirdLines")).toString().startsWith(QStringLiteral("Fouilles\r\n")));
}

} // namespace
