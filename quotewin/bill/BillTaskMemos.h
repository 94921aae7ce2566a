#pragma once
#include "quotefile/TaskTextForm.h"
#include "quotewin/shell/PosteArea.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace sheet {
class Workbook;
}
namespace db {
class Recordset;
}

// The task memos, owned by the bill (BillTaskMemos.cpp): the designation and description block of
// each task, recorded from the bill into the task's record, written back onto the bill, copied
// between task records, and given the level fonts again by the font update.
class BillTaskMemos : public PosteArea {
public:
    using PosteArea::PosteArea;

    // --- Task memos copied from one task record to another
    // The description block of the current row of a recordset on the task table, as stored.
    static QString ReadTaskMemo(db::Recordset& tasks);
    // Writes the description block of the row being edited or added, block by block; a blank
    // text writes the default block. Raises when a block cannot be written.
    static void WriteTaskMemo(db::Recordset& tasks, const QString& text);
    // The block of a task that has none: one blank row in the default font.
    static const QString& DefaultTaskMemo();

    // --- Task memos on the bill
    // The designation and description rows of the current task's memo, from presentation row
    // `row`, which ends on the row after the block.
    void RestoreRowFromMemo(int32_t& row);
    void RestoreRowFromMemo(const QString& memo, int32_t& row);
    // Records the block of presentation row `row` into the memo of task `taskKey` ("XXXCHECKXXX":
    // found from the sheet, and given back). False when nothing was stored: no block (told), no
    // such task, or a write that failed (told, and the memo keeps its former value).
    bool X_RecInWPRMemo(int32_t& row, QString& taskKey);
    // One memo to record: the row and key as X_RecInWPRMemo takes and gives them back, and
    // whether it was stored.
    struct MemoToRecord {
        int32_t row = 0;
        QString taskKey;
        bool stored = false;
        // Only the block's formats changed since it was last recorded (a new font).
        bool formatsOnly = false;
    };
    // Each memo recorded as X_RecInWPRMemo records it, in turn; the tree's task is read again
    // once after the last rather than after each. Gives how many were not stored.
    int X_RecInWPRMemos(std::vector<MemoToRecord>& memos);
    // The memo record of one bill row: its description's text, alignment and font.
    static TaskTextForm::Line MemoLineOfRow(const sheet::Workbook& book, int row);
    // The memo of the current record of the window's task recordset, compacted when it must be.
    QString ReadTaskMemo();
    // Writes the memo (the default record for a blank text) into the record being added: the
    // paste buffer's, or the window's own while DialogText1 is "FORAPPENDINGFIRSTTASK".
    void WriteTaskMemo(QString& text);
    // The paste buffer's task recordset, set by the main window.
    static inline std::function<db::Recordset*()> BufferRecordset;
    // The font update: the shared level fonts re-applied to every task's memo.
    void UpdateFonts();
    void MnuEditItemUpdateFonts_Click() { UpdateFonts(); }
    void ReplacePolice();
    // One task of the font update: its memo's rows in the level font of its level.
    void ReadDataMemo();
    // The memo blocks written into a task record; false when a block write failed.
    static bool WriteMemoBlocks(db::Recordset& tasks, const QString& encoded);
    // A text that would break the memo's form, told to the user.
    static bool RefuseSeparator(const QString& text);

private:
    // One memo of X_RecInWPRMemos, the cursor and the sheet being put back by the caller; synced
    // is set once the task's label has gone to its build-up header.
    bool RecordTaskMemo(int32_t& row, QString& taskKey, bool& synced, bool formatsOnly = false);
    // The memo of a block whose formats alone changed; a failure is logged and left for the
    // caller to count.
    bool StoreMemoFormats(const QString& encoded, const QString& taskKey);
};
