// The task memo: the description block the user typed under a task on the bill of quantities,
// kept in the task's record in the memo form that every reader of the quotation shares
// (quotefile/TaskTextForm). Recording a block from the sheet, restoring it into the sheet, the raw
// copy of a memo between records, and the font update that walks every memo.
#include "quotewin/bill/BillTaskMemos.h"

#include "quotewin/bill/PosteBill.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/TaskTextForm.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BillModel.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <cmath>

namespace {

using namespace BillCells;
namespace form = TaskTextForm;

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}
const QString& MemoField() {
    static const QString name = QStringLiteral("WPRDataMemo");
    return name;
}

// The third lines of a block: its texts, trimmed and each followed by CR LF, while the text
// gathered is shorter than 240 characters.
QString ThirdLinesOf(const std::vector<form::Line>& lines) {
    QString third;
    for (const form::Line& line : lines) {
        // The length is tested before a line is added, so the result can pass 240 characters: with
        // 230 gathered, a line of 50 still goes in whole and makes 282 with its CR LF.
        if (third.size() >= 240)
            break;
        third += basic::Trim(line.text) + QStringLiteral("\r\n");
    }
    return third;
}

// Whole points from twentieths, halves to the even point.
int Points(double size20) {
    // In the default rounding mode 210 twentieths (10.5 points) give 10, while 230 (11.5 points)
    // give 12.
    return int(std::nearbyint(size20 / 20.0));
}

} // namespace

const QString& BillTaskMemos::DefaultTaskMemo() {
    return form::DefaultMemo();
}

// Returns true when the text must not be stored, after telling the user; a caller stops on true.
bool BillTaskMemos::RefuseSeparator(const QString& text) {
    if (!form::HoldsSeparator(text))
        return false;
    ui::MsgBox(T("Ce texte contient la suite de caractères \"|~|\" que Zexora réserve à ses descriptions : "
                 "il ne peut pas être enregistré."),
               ui::vbExclamation, QString());
    return true;
}

QString BillTaskMemos::ReadTaskMemo(db::Recordset& tasks) {
    const db::Field& memo = tasks.Fields(MemoField());
    return memo.IsNull() ? QString() : memo.Value().toString();
}

// Works inside an edit the caller has opened, and leaves Update or CancelUpdate to the caller. On
// false the field has lost its former content and may hold some of the blocks, so that edit has to
// be cancelled.
bool BillTaskMemos::WriteMemoBlocks(db::Recordset& tasks, const QString& encoded) {
    db::Field& memo = tasks.Fields(MemoField());
    // The whole former content goes; the blocks follow one another.
    memo = QString();
    for (const QString& block : form::Blocks(encoded)) {
        try {
            memo.AppendChunk(block);
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "bill: a memo block was not written:" << e.what();
            return false;
        }
    }
    return true;
}

// A blank text is stored as the default memo, not as an empty field. A refused block becomes an
// exception here; opening and ending the edit remain the caller's work.
void BillTaskMemos::WriteTaskMemo(db::Recordset& tasks, const QString& text) {
    if (!WriteMemoBlocks(tasks, basic::Trim(text).isEmpty() ? DefaultTaskMemo() : text))
        throw basic::Error(basic::err::TypeMismatch, QStringLiteral("the memo was not written"));
}

// Reads the current record's memo, and may also write: when the stored form can be compacted, the
// shorter form is put back into the record and the quotation is marked for saving. The text
// returned is the same whether or not that write succeeds, so a failure is logged and reading goes
// on.
QString BillTaskMemos::ReadTaskMemo() {
    const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
    if (!tasks || tasks->EOF_())
        return QString();
    const form::StoredText stored = form::ReadStored(ReadTaskMemo(*tasks));
    if (stored.compact) {
        try {
            tasks->Edit();
            tasks->Fields(MemoField()) = stored.compacted;
            tasks->Update();
            window_.SetNeedToSave();
        } catch (const basic::Error& e) {
            // The failure may come from Edit itself, with no edit to cancel, so the cancel is
            // tried on its own and cannot replace the first error in the log.
            LogFailureOf("bill: the compaction's edit", [&] { tasks->CancelUpdate(); });
            qCWarning(lcQuotewin) << "bill: the memo was not compacted:" << e.what();
        }
    }
    return stored.text;
}

// The target record depends on DialogText1: the marker text selects the window's task recordset,
// anything else the buffer recordset if there is one. With no target the call does nothing.
void BillTaskMemos::WriteTaskMemo(QString& text) {
    db::Recordset* target = nullptr;
    if (DialogText1 == QLatin1String("FORAPPENDINGFIRSTTASK"))
        target = state_.WPRCloneRecordset.get();
    else if (BufferRecordset)
        target = BufferRecordset();
    if (!target)
        return;
    try {
        WriteTaskMemo(*target, text);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill: the memo copy failed:" << e.what();
        ui::MsgBox(T("Impossible d'enregistrer le texte modifié !"), ui::vbCritical, QString());
        // The message informs the user; the exception goes on so that the caller does not carry on
        // as if the memo had been stored.
        throw;
    }
}

// The one-memo form of the batch below. Row and key are copied back because the batch can change
// the key, for instance when the caller passes the marker that asks for it to be looked up.
bool BillTaskMemos::X_RecInWPRMemo(int32_t& row, QString& taskKey) {
    std::vector<MemoToRecord> memos{{row, taskKey, false}};
    X_RecInWPRMemos(memos);
    row = memos.front().row;
    taskKey = memos.front().taskKey;
    return memos.front().stored;
}

// Records several memos under one saved state of sheet, cursor and focus, and returns how many
// failed. Each entry also receives its own result and its resolved key, so a caller can tell which
// ones failed.
int BillTaskMemos::X_RecInWPRMemos(std::vector<MemoToRecord>& memos) {
    sheet::Workbook& book = window_.Bill().Book();
    // The sheet's own events stay out, and the sheet and the cursor come back as they were.
    struct Back {
        BillTaskMemos& memos;
        sheet::Workbook& book;
        bool recall;
        int sheetNumber, r, c;
        ~Back() {
            LogFailureOf("bill: the sheet after a memo", [&] {
                book.SetSheet(sheetNumber);
                book.SetActiveCell(std::max(r, 1), std::max(c, 1), sheetNumber);
            });
            memos.state_.RunningRecall = recall;
        }
    } back{*this, book, state_.RunningRecall, book.Sheet(), book.Row(), book.Col()};
    // Set after the former value has been saved in back, whose destructor restores it on every way
    // out.
    state_.RunningRecall = true;
    int failed = 0;
    bool synced = false;
    {
        // Reading the tree's task moves the cursor to it: put back once, after the last memo.
        const BillModel::CursorBack cursor(state_.WPRCloneRecordset);
        for (MemoToRecord& memo : memos) {
            // One refused memo does not stop the others; synced stays true once a memo has set it.
            memo.stored = RecordTaskMemo(memo.row, memo.taskKey, synced, memo.formatsOnly);
            failed += memo.stored ? 0 : 1;
        }
        // The tree shows one task, the same after every memo: it is read once.
        if (synced)
            LogFailureOf("bill: the task shown again", [&] { window_.Tree().ReadInformation(false); });
    }
    // An empty list gives 0 failures and leaves the focus alone, as does a batch in which every
    // memo failed.
    if (failed < int(memos.size()))
        window_.GiveFocusTOActiveControl();
    return failed;
}

// Finds the task and the rows of its block, reads the rows, refuses any that hold the separator,
// then stores the encoded memo. With formatsOnly the store is a single statement; otherwise the
// memo and the task's label are written together in a transaction. False means that nothing was
// recorded.
bool BillTaskMemos::RecordTaskMemo(int32_t& row, QString& taskKey, bool& synced, bool formatsOnly) {
    sheet::Workbook& book = window_.Bill().Book();
    // This marker asks for the key to be found from the sheet: going up from the row, the first
    // non-zero number in the kLastRow column is a row of the task sheet, and the key is read
    // there. If that number is out of range the key stays empty and the memo is refused further
    // down.
    if (taskKey == QLatin1String("XXXCHECKXXX")) {
        taskKey.clear();
        for (int r = row; r > 2; --r) {
            const int n = int(book.NumberSRC(EditionSheet, r, kLastRow));
            if (n != 0) {
                if (n >= kFirstRow && n <= sheet::kMaxRows)
                    taskKey = basic::Trim(book.TextSRC(TaskSheet, n, kKey));
                break;
            }
        }
    }
    // e is the row of the block's heading, the nearest row with a key at or above the given one. f
    // is its last row, two above the next heading. Both stay 0 when not found, so a block needs a
    // keyed row below it to be recorded, the last task's included.
    int e = 0, f = 0;
    for (int r = row; r >= kFirstRow; --r)
        if (!basic::Trim(book.TextSRC(EditionSheet, r, kKey)).isEmpty()) {
            e = r;
            break;
        }
    // The next heading is nearly always close: the end of the sheet, a walk over all its cells, is
    // only looked for when it is not.
    int last = -1;
    for (int r = row + 1; r <= sheet::kMaxRows; ++r) {
        if (last < 0 && r - row > 1024)
            last = book.LastDataRow(EditionSheet);
        if (last >= 0 && r > last)
            break;
        if (!basic::Trim(book.TextSRC(EditionSheet, r, kKey)).isEmpty()) {
            f = r - 2;
            break;
        }
    }
    if (e == 0 || f == 0) {
        ui::MsgBox(T("Impossible d'enregistrer le texte modifié !"), ui::vbCritical);
        return false;
    }
    // With headings on rows 20 and 27 the block is 20 to 25, and row 26 stays out. With headings
    // on 20 and 21, f would be 19, so it is raised to 20 and the heading row alone is kept.
    f = std::max(f, e);

    std::vector<form::Line> lines;
    std::vector<QString> labels;
    lines.reserve(size_t(f - e + 1));
    for (int r = e; r <= f; ++r) {
        lines.push_back(MemoLineOfRow(book, r));
        // The heading row's label is not part of the memo, so the labels run one behind the lines:
        // rows 20 to 22 give three lines and two labels, and labels[k - 1] goes with lines[k].
        if (r > e)
            labels.push_back(book.TextSRC(EditionSheet, r, kLabel));
    }
    // A text that holds the separator would be read back cut in two: the memo keeps its value.
    for (size_t k = 0; k < lines.size(); ++k)
        if (form::HoldsSeparator(lines[k].text) || (k > 0 && form::HoldsSeparator(labels[k - 1]))) {
            // Text and label are passed joined because either one may hold the separator; the
            // message then appears in both cases.
            RefuseSeparator(lines[k].text + (k > 0 ? labels[k - 1] : QString()));
            return false;
        }
    const QString encoded = form::EncodeMemo(lines, labels);
    if (formatsOnly) {
        // Set even if the statement fails: it asks the batch to show the tree's task again
        // afterwards, since this path writes past the open recordset.
        synced = true;
        return StoreMemoFormats(encoded, taskKey);
    }
    QString thirdLines = ThirdLinesOf(lines);

    const db::RecordsetPtr tasks = state_.WPRCloneRecordset;
    if (!tasks || !tasks->IsOpen() || taskKey.isEmpty())
        return false;
    bool stored = false;
    try {
        // The tree follows the bill's cursor, so the task is nearly always the current record
        // already: the seek, which re-reads the record twice, is then skipped.
        const bool current = !tasks->EOF_() && !tasks->BOF() &&
                             tasks->Fields(QStringLiteral("WPRIndex")).Value().toString() == taskKey;
        if (!current) {
            if (tasks->Index() != QLatin1String("MasterIndex"))
                tasks->SetIndex(QStringLiteral("MasterIndex"));
            // The seek accepts the first key at or above the one asked for, and works on the
            // recordset's current index, which is why the index is set just before. The caller's
            // key is then replaced by that of the record reached.
            tasks->Seek(QStringLiteral(">="), taskKey);
            if (tasks->NoMatch())
                return false;
        }
        taskKey = tasks->Fields(QStringLiteral("WPRIndex")).Value().toString();
        // The memo and the label derived from it are saved together: an error in either write, or
        // in the commit, undoes both.
        BillArithmetic::Transaction transaction(window_.MyWorkspace());
        tasks->Edit();
        if (!WriteMemoBlocks(*tasks, encoded)) {
            tasks->CancelUpdate();
            throw basic::Error(basic::err::TypeMismatch, QStringLiteral("a memo block was refused"));
        }
        tasks->Update();
        // Kept true if an earlier memo of the batch had already set it.
        synced = synced || !tasks->EOF_();
        window_.Bill().SyncTaskLabelToMinute(thirdLines, false);
        transaction.Commit();
        stored = true;
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill: the memo of task" << taskKey << "was not recorded:" << e.what();
        // A refused block has already cancelled its edit and an error after Update has none open,
        // so this cancel may fail; that failure is logged apart from the real one.
        LogFailureOf("bill: the memo's edit", [&] { tasks->CancelUpdate(); });
        ui::MsgBox(T("Impossible d'enregistrer le texte modifié !") + QStringLiteral("\r\r") +
                       e.Description(),
                   ui::vbCritical, QString());
    }
    return stored;
}

TaskTextForm::Line BillTaskMemos::MemoLineOfRow(const sheet::Workbook& book, int row) {
    return TaskTextForm::LineOfCell(book, EditionSheet, row, kDesignation);
}

bool BillTaskMemos::StoreMemoFormats(const QString& encoded, const QString& taskKey) {
    // The block's texts are those recorded: its third lines and the build-up header stay as they
    // are, and the memo alone is written, by one statement rather than through the record.
    static const QString statement =
        QStringLiteral("UPDATE WordProc SET WPRDataMemo = ?1 WHERE WPRIndex = ?2");
    const db::DatabasePtr& quotation = state_.WPRObject;
    const QString key = basic::Trim(taskKey);
    if (!quotation || key.isEmpty())
        return false;
    try {
        quotation->Execute(statement, {form::ToStored(encoded), key});
        // Exactly one record must have changed. A key that matches no record raises no error in
        // SQL, so the count is what reveals it. This path logs and shows no message box.
        if (quotation->RecordsAffected() == 1)
            return true;
        qCWarning(lcQuotewin) << "bill: no task record holds the memo of" << key;
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill: the memo of task" << key << "was not recorded:" << e.what();
    }
    return false;
}

// Lays out the current record's memo. The text is read once here, and ReadTaskMemo is called just
// when a compaction is due, since that method also writes the record. Without a current record an
// empty memo is laid out.
void BillTaskMemos::RestoreRowFromMemo(int32_t& row) {
    const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
    QString memo;
    if (tasks && !tasks->EOF_()) {
        const form::StoredText stored = form::ReadStored(ReadTaskMemo(*tasks));
        memo = stored.compact ? ReadTaskMemo() : stored.text;
        if (stored.compact)
            window_.Bill().MemosCompacted = true;
    }
    RestoreRowFromMemo(memo, row);
}

// Writes the decoded lines downwards from row, one sheet row for each, and moves row to the first
// one after the block.
void BillTaskMemos::RestoreRowFromMemo(const QString& stored, int32_t& row) {
    sheet::Workbook& book = window_.Bill().Book();
    // Four writes a row: what formulas read of them is recalculated once, at the end.
    const auto hold = book.Calc().DeferRecalc();
    const form::ReadMemo memo = form::DecodeMemo(stored);
    // Bit n of unread is set when item n of the line could not be read; the cell then keeps its
    // present format for that item. With unread equal to 2, bit 1 is set and the horizontal
    // alignment is left alone.
    const auto read = [](const form::ReadLine& l, int item) { return (l.unread & (1u << item)) == 0; };
    int k = 0;
    for (const form::ReadLine& record : memo.lines) {
        const form::Line& l = record.line;
        const int r = row + k++;
        QString text = l.text;
        // The four-character mark at the start stands for a page break before this row. It is
        // taken off the text shown, which is cut to 255 characters.
        if (text.startsWith(QLatin1String("&PB&"))) {
            text = basic::RTrim(text.mid(4).left(255));
            LogFailureOf("bill: a page break of a description",
                         [&] { book.Print().AddRowPageBreak(r, EditionSheet); });
        }
        book.SetTextSRC(EditionSheet, r, kDesignation, text);
        const int points = Points(l.fontSize);
        Format(book, EditionSheet, r, kDesignation, r, kDesignation, [&](sheet::CellFormat& f) {
            // The description and the label beside it stay open to typing when the sheet is
            // protected.
            f.locked = false;
            // A value outside the accepted range is dropped and not clamped, so a damaged memo
            // leaves the cell's own setting.
            if (read(record, 1) && l.hAlign >= 1 && l.hAlign <= 7)
                f.alignment.horizontal = int8_t(l.hAlign);
            f.alignment.wrap = true;
            if (read(record, 3) && l.vAlign >= 1 && l.vAlign <= 3)
                f.alignment.vertical = int8_t(l.vAlign);
            f.alignment.orientation = 0;
            if (read(record, 5) && !l.fontName.trimmed().isEmpty())
                f.font.name = l.fontName.trimmed();
            // Sizes from 1 to 409 points are accepted and written back in whole points: 210
            // twentieths become 10 points, stored as 200.
            if (read(record, 6) && points > 0 && points < 410)
                f.font.size20 = int16_t(points * 20);
            if (read(record, 7))
                f.font.bold = l.bold;
            if (read(record, 8))
                f.font.italic = l.italic;
            if (read(record, 9))
                f.font.underline = l.underline;
            if (read(record, 10))
                f.font.strikeout = l.strike;
            // White text would not show on the bill: it comes back black.
            if (read(record, 11))
                f.font.color = book.Formats().MakeColor(l.color == 0xFFFFFF ? 0 : l.color);
            if (read(record, 12))
                f.font.outline = l.outline;
            if (read(record, 13))
                f.font.shadow = l.shadow;
        });
        Unlock(book, EditionSheet, r, kLabel, r, kLabel);
    }
    // The first label belongs to the second row of the block. With three lines, labels 0 and 1 go
    // to row + 1 and row + 2, and further ones are ignored so that they cannot spill into the next
    // block. A memo without labels leaves the label cells untouched.
    if (memo.hasLabels)
        for (size_t i = 0; i < memo.labels.size() && int(i) + 1 < k; ++i)
            book.SetTextSRC(EditionSheet, row + int(i) + 1, kLabel, memo.labels[i]);
    // Moves on by at least one row even when the memo holds no line, so the next block cannot land
    // on this one.
    row += std::max(k, 1);
}

void BillTaskMemos::UpdateFonts() {
    if (!window_.SharedFontFlag) {
        ui::MsgBox(T("Impossible de mettre à jour les polices.") + QStringLiteral("\r") +
                       T("Pour effectuer cette mise à jour choisir") + QStringLiteral("\r") +
                       T("'Arborescence' dans le menu 'Options' et ") + QStringLiteral("\r") +
                       T("valider la case 'Employer ces polices par défaut'"),
                   ui::vbExclamation, T("Mise à jour impossible"));
        return;
    }
    // The second button, Cancel, is the default, so pressing Enter by reflex changes nothing.
    if (ui::MsgBox(T("Attention, la remise à jour des polices sur le traitement de texte est irrémédiable.") +
                       QStringLiteral("\n") + T("Voulez-vous vraiment effectuer cette mise à jour ?"),
                   ui::vbOKCancel + ui::vbQuestion + ui::vbDefaultButton2,
                   T("Mise à jour des Polices")) != ui::vbOK)
        return;
    ReplacePolice();
}

void BillTaskMemos::ReplacePolice() {
    const db::RecordsetPtr tasks = state_.WPRCloneRecordset;
    if (!tasks || !tasks->IsOpen())
        return;
    QuotationSlot* slot = window_.OwnSlot();
    try {
        // One undo point for the whole walk: the fonts change everywhere or nowhere.
        BillArithmetic::Transaction transaction(window_.MyWorkspace());
        // The keys first: the per-task step shows the task again, which moves the recordset.
        QStringList keys;
        {
            // The braces put the cursor back before the second loop starts moving the recordset.
            const BillModel::CursorBack cursor(tasks);
            tasks->SetIndex(QStringLiteral("MasterIndex"));
            // MoveFirst is an error on an empty recordset, which is the case where BOF and EOF are
            // both true.
            if (!(tasks->BOF() && tasks->EOF_()))
                tasks->MoveFirst();
            for (; !tasks->EOF_(); tasks->MoveNext()) {
                const QString index = tasks->Fields(QStringLiteral("WPRIndex")).Value().toString();
                // The walk ends at the first key that starts with FF: that record and those after
                // it keep their fonts.
                if (index.startsWith(QLatin1String("FF")))
                    break;
                keys << index;
            }
        }
        for (const QString& index : keys) {
            if (slot)
                slot->ScanTaskKeys = index;
            // ReadDataMemo takes no record: it rewrites the current one, so it has to run inside
            // WithTask.
            window_.Bill().WithTask(index, [&](db::Recordset&) { ReadDataMemo(); });
        }
        // An exception from any task skips this line, and the tasks already rewritten go back to
        // their former fonts too.
        transaction.Commit();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill: the font update failed:" << e.what();
        ui::MsgBox(T("La mise à jour des polices a échoué : rien n'a été modifié.") + QStringLiteral("\r\r") +
                       e.Description(),
                   ui::vbCritical, QString());
        return;
    }
    // Reached after the commit alone: a failed update returns above and does not mark the
    // quotation as changed.
    window_.SetNeedToSave();
    window_.Bill().ReindexCurrentFile(-1);
}

// Despite its name this rewrites the current record's memo: it decodes it, replaces the font name
// and size of every line, and stores it with the same labels. Bold, colour, alignment and the
// other settings of a line are carried over.
void BillTaskMemos::ReadDataMemo() {
    const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
    const QuotationSlot* slot = window_.OwnSlot();
    if (!tasks || tasks->EOF_() || !slot)
        return;
    const QString index = tasks->Fields(QStringLiteral("WPRIndex")).Value().toString();
    // The total takes the first level font; a task of k levels the font k - 1.
    const int level = std::clamp(int(Wendrix::GetIndexLevel(index)) - 1, 0, 7);
    // A level of 3 uses entry 2 of both lists; levels of 1 or less use entry 0 and those above 8
    // use entry 7, so the index stays within 0 to 7.
    const QString name = slot->SharedFontLevelNames[size_t(level)];
    const int size = slot->SharedFontLevelSizes[size_t(level)];
    const form::ReadMemo memo = form::DecodeMemo(ReadTaskMemo(*tasks));
    std::vector<form::Line> lines;
    for (const form::ReadLine& r : memo.lines) {
        form::Line l = r.line;
        if (!name.trimmed().isEmpty())
            l.fontName = name.trimmed();
        // A size of 11 points is stored as 220 twentieths. A size of 0, like a blank font name,
        // means that the line keeps its own.
        if (size > 0)
            l.fontSize = size * 20;
        lines.push_back(l);
    }
    tasks->Edit();
    if (!WriteMemoBlocks(*tasks, form::EncodeMemo(lines, memo.labels))) {
        tasks->CancelUpdate();
        // Caught in ReplacePolice, where it abandons the whole update and not just this task.
        throw basic::Error(basic::err::TypeMismatch, QStringLiteral("a memo block was refused"));
    }
    tasks->Update();
    // The label is brought into line after Update, from the same lines that were stored.
    QString third = ThirdLinesOf(lines);
    window_.Bill().SyncTaskLabelToMinute(third);
}
