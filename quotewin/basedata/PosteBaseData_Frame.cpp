// The frame of the data commands, the update of the selected lines from their bases, the two
// launchers, and the refresh of the base windows after a command wrote into a base.
#include "quotewin/basedata/PosteBaseData_Frame.h"

#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/articles/ShowRecord.h"
#include "bases/files/ForMainOnly_BaseConverter.h"
#include "bases/groups/ListGroupMatrix.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/Log.h"
#include "quotewin/basedata/SourceBase.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpCursor.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteState.h"
#include "quotewin/update/ForMainOnly_UpdateLines.h"
#include "quotewin/update/SUdtLines.h"

#include <QLabel>

using BuildUpFields::T;

namespace {

// Does nothing when the control behind F1Book1(2) is not a SheetControl, since the cast then gives
// null, or when no cell is being edited.
void EndCellEdit(Poste& window) {
    if (auto* grid = qobject_cast<ui::SheetControl*>(window.F1Book1(2)); grid && grid->Editing().EditInProgress())
        LogFailureOf("data command: the cell's edit", [&] { grid->Editing().FinishCellEdit(); });
}

} // namespace

// The comma expression in the lock's first argument calls EndCellEdit and then yields
// EnableAllWindows. As arguments are evaluated before the constructor's body, an open cell edit is
// finished before the lock is set up.
PosteBaseData::Frame::Frame(Poste& w, PosteBuildUp& b)
    : window(w), buildUp(b), lock((EndCellEdit(w), ForMainOnly::EnableAllWindows), {&LongOperationRunning}, false) {}

// Runs on every return from MMnuDataItem_Click, so the command's branches can leave early without
// cleaning up. The order matters: the progress window is finished and destroyed first, pending
// events are then handled while the lock is still held, and only after that is the lock released
// and the focus given back.
PosteBaseData::Frame::~Frame() {
    if (progress) {
        LogFailureOf("data command: the progress window", [&] { progress->Finish(); });
        progress.reset();
    }
    ui::DoEvents();
    if (window.Timer1)
        window.Timer1->SetEnabled(true);
    lock.Release();
    window.GiveFocusTOActiveControl();
    // The destructor tests the book for null, whereas NotePlace dereferences it straight away and
    // so needs an open build-up.
    if (sheet::Workbook* book = window.State().BuildUpBook)
        book->SetRepaint(true);
    ui::SetBusyCursor(false);
}

// Records the place that RestoreSheet and UpdateSelectedLines later lay the sheet back to. Only
// the first range of the selection counts, and its ends are put in order: a range from row 12 up
// to row 9 gives firstRow 9, lastRow 12 and multiRow true, while a single row gives multiRow
// false. With no selection the two rows keep the values they had.
void PosteBaseData::Frame::NotePlace() {
    const sheet::Workbook& book = *window.State().BuildUpBook;
    row = book.Row();
    column = book.Col();
    topRow = book.Display().View().topRow;
    if (const auto& selection = book.Selections().Selection(); !selection.empty()) {
        firstRow = std::min(selection.front().row1, selection.front().row2);
        lastRow = std::max(selection.front().row1, selection.front().row2);
    }
    multiRow = lastRow > firstRow;
}

PosteBaseData::~PosteBaseData() = default;

void PosteBaseData::MMnuDataItem_Click(int index) {
    Frame frame(window_, buildUp_);
    if (index == 12) {
        // The converter needs no line of the sheet.
        ForMainOnly::RunBaseConverter();
        buildUp_.Book().SetRepaint(true);
        return;
    }
    // The preparation has to come before NotePlace, because it may stretch the selection, and the
    // rows noted in the frame must cover the stretched one. Indexes 5, 10 and 13 go on with the
    // selection as it stands.
    if (index == 3 || index == 4)
        PrepareCarriedLines(frame);
    else if (index != 5 && index != 10 && index != 13)
        return;
    PosteBuildUpCursor& cursor = buildUp_.Cursor();
    if (cursor.OnLineZero())
        return;
    if (!cursor.SetTheMinuteRecordset()) {
        cursor.AdjustMinuteSelection();
        return;
    }
    // Noted before AdjustMinuteSelection runs, so the frame holds the selection as it was up to
    // this point. A command that leaves at one of the checks above has noted no place here.
    frame.NotePlace();
    cursor.AdjustMinuteSelection();
    switch (index) {
    case 3:
        RecordArticles(frame);
        break;
    case 4:
        cursor.AdjustMinuteSelection();
        WriteBack(frame);
        break;
    case 5:
        UpdateSelectedLines(frame);
        break;
    case 10:
        RecordGroup(frame);
        break;
    case 13:
        // Calling an empty std::function would throw, so the hook is tested first. The
        // recalculation below runs in both cases.
        if (ImportExcelLines)
            ImportExcelLines();
        else
            state_.Journal(QStringLiteral("ImportExcelLines()"));
        buildUp_.MinuteRecalcTask();
        break;
    default:
        break;
    }
}

// Puts back the user's own selection if PrepareCarriedLines kept one, then lays the sheet at the
// place held in the frame.
void PosteBaseData::RestoreSheet(Frame& frame) {
    if (!frame.keptSelection.empty()) {
        // The selection as the user left it before the folded rows were taken in.
        LogFailureOf("data command: the kept selection", [&] {
            sheet::Workbook& book = buildUp_.Book();
            book.Selections().SetSelection(frame.keptSelection);
            // Replaces the rows noted for the stretched selection. Without it the code below would
            // lay the sheet back with the folded rows still selected.
            frame.NotePlace();
        });
    }
    LogFailureOf("data command: the sheet laid again", [&] {
        // When linesAsLaid is set, placing the cursor is enough; otherwise the grid is reloaded at
        // the same place.
        if (frame.linesAsLaid)
            ForMainOnly::PlaceMinuteCursor(window_, frame.row, frame.column, frame.multiRow, frame.firstRow,
                                           frame.lastRow, frame.topRow);
        else
            ForMainOnly::ReloadMinuteGrid(window_, frame.row, frame.column, frame.multiRow, frame.firstRow,
                                          frame.lastRow, QString(), frame.topRow);
    });
    if (window_.Timer1)
        window_.Timer1->SetEnabled(true);
    window_.GiveFocusTOActiveControl();
    buildUp_.Book().SetRepaint(true);
}

// The window is created on the first call and later calls only change its title. The frame owns
// it, so the returned reference must not be used after the frame is gone.
ShowRecord& PosteBaseData::ShowProgress(Frame& frame, const QString& title) {
    if (!frame.progress) {
        frame.progress = std::make_unique<ShowRecord>(&window_);
        frame.progress->show();
    }
    frame.progress->Label1->setText(title);
    return *frame.progress;
}

void PosteBaseData::ShowLineInProgress(Frame& frame, const BaseData::LineValues& line, const QString& base,
                                       const QString& folder) {
    // Without an earlier ShowProgress on the same frame there is no window, and the call has no
    // effect.
    if (!frame.progress)
        return;
    ShowRecord& shown = *frame.progress;
    shown.Label13->setText(QStringLiteral("%1").arg(line.line, 4, 10, QLatin1Char('0')));
    // Five labels for the keys, taken in key order; the loop runs to KeyCount, which must
    // therefore not exceed five.
    QLabel* const values[] = {shown.Label7, shown.Label8, shown.Label9, shown.Label10, shown.Label11};
    for (int k = 0; k < BaseData::KeyCount; ++k)
        values[k]->setText(line.keys[size_t(k)]);
    shown.Label16->setText(base);
    shown.Label17->setText(folder);
    // Events are handled for the first line shown and then at most once every 100 ms, so that a
    // long recording is not slowed by repainting at each line. With lines shown at 0, 40, 90 and
    // 120 ms, only the first and the last let the window repaint. The timer restarts after the
    // events, so their own duration is not counted.
    if (!frame.shownSince.isValid() || frame.shownSince.elapsed() >= 100) {
        ui::DoEvents();
        frame.shownSince.start();
    }
}

// Finds the line by task key and line number through the clone, which must be on the task and line
// index; ReadLines sets that index. A line that is no longer found is left alone, and an empty
// source leaves the line's database as it is.
void PosteBaseData::StampLine(int32_t line, double now, const QString& source) {
    LogFailureOf("data command: the line's article date", [&] {
        db::Recordset& clone = *buildUp_.MCloneRecordset;
        clone.Seek(QStringLiteral("="), buildUp_.OpenTaskKey(), line);
        if (clone.NoMatch())
            return;
        clone.Edit();
        clone.Fields(BuildUpFields::ArticleDate).SetValue(now);
        if (!source.isEmpty())
            clone.Fields(BuildUpFields::DatabaseSource).SetValue(source);
        clone.Update();
    });
}

// Works from the marker column, where "C" marks a carrier row and "H" the folded rows that follow
// it. It first widens the selection, then fills numberedUserFields, which ReadLines consults. It
// does nothing when no lines are shown in columns, when there is no marker column or when nothing
// is selected.
void PosteBaseData::PrepareCarriedLines(Frame& frame) {
    if (!state_.ThereAreRowInColsShown)
        return;
    sheet::Workbook& book = buildUp_.Book();
    const int marker = buildUp_.TheMarkerCol;
    if (marker <= 0 || book.Selections().Selection().empty())
        return;
    // Must be saved before SetSelection below, which replaces the whole selection with a single
    // block of rows. RestoreSheet puts this copy back.
    frame.keptSelection = book.Selections().Selection();
    const sheet::Range range = book.Selections().Selection().front();
    const int first = std::min(range.row1, range.row2);
    int last = std::max(range.row1, range.row2);
    auto markOf = [&](int r) { return book.TextRC(r, marker).trimmed().toUpper(); };
    // Only the last row needs the test, as the folded rows of an earlier carrier already lie
    // inside the range. With rows 5 to 8 selected, row 8 marked "C" and rows 9 and 10 marked "H",
    // the selection becomes rows 5 to 10.
    if (markOf(last) == QLatin1String("C")) {
        while (markOf(last + 1) == QLatin1String("H"))
            ++last;
        book.Selections().SetSelection({sheet::Range::Rows(first, last)});
    }
    // With no column for the user field the lines are not numbered, but the widened selection
    // stays.
    if (buildUp_.GetTheColFromField(BuildUpFields::UserDefinedField) <= 0)
        return;
    // The lines of a carrier row are told apart by their number alone: the user field of each
    // stands for "RECORD 001", "RECORD 002"... for this command, and the lines keep their own.
    for (int r = first; r <= last; ++r) {
        if (markOf(r) != QLatin1String("C"))
            continue;
        // Numbering starts again at each carrier.
        int number = 0;
        // The test k == r lets the carrier itself in, although its mark is "C", so it gets 001.
        // For a carrier in row 8 with folded rows 9 and 10, the three lines get 001, 002 and 003.
        // The map is keyed by the line number read from the sheet, not by the row.
        for (int k = r; k == r || markOf(k) == QLatin1String("H"); ++k)
            frame.numberedUserFields[int32_t(book.NumberRC(k, PosteBuildUp::LineColumn))] =
                QStringLiteral("RECORD %1").arg(++number, 3, 10, QLatin1Char('0'));
    }
}

std::vector<BaseData::LineValues> PosteBaseData::ReadLines(const Frame& frame, int32_t first, int32_t last) {
    // The clone stays on the index its later seeks use.
    buildUp_.MCloneRecordset->SetIndex(BuildUpFields::L("IndexOnTaskAndLine"));
    std::vector<BaseData::LineValues> lines =
        BaseData::ReadTaskLines(*state_.MinuteObjectDatabase, buildUp_.OpenTaskKey(), first, last);
    // The numbered user field goes only into the values returned here; nothing is written back to
    // the task.
    for (BaseData::LineValues& line : lines) {
        line.numberedUserField = frame.numberedUserFields.count(line.line) != 0;
        line.keys[BaseData::KeyUserField] = UserFieldOf(frame, line.line, line.keys[BaseData::KeyUserField]);
    }
    return lines;
}

QString PosteBaseData::UserFieldOf(const Frame& frame, int32_t line, const QString& stored) const {
    const auto it = frame.numberedUserFields.find(line);
    return it == frame.numberedUserFields.end() ? stored : it->second;
}

// Checks the selection, warns about folded lines, asks for the fields in a dialog, then runs the
// update. Each way out goes through finish, which lays the sheet again.
void PosteBaseData::UpdateSelectedLines(Frame& frame) {
    bool recalculated = false;
    // Captures by reference, so it sees the value recalculated has when it is called, not the one
    // at this point. A calculation in error takes precedence and is run again whatever that flag
    // says.
    const auto finish = [&] {
        // A recalculation has just laid the sheet again where it was.
        if (buildUp_.MinuteInErrorCalc)
            buildUp_.MinuteRecalcTask();
        else if (!recalculated)
            LogFailureOf("line update: the sheet laid again", [&] {
                ForMainOnly::ReloadMinuteGrid(window_, frame.row, frame.column, frame.multiRow, frame.firstRow,
                                              frame.lastRow, QString(), frame.topRow);
            });
        if (window_.Timer1)
            window_.Timer1->SetEnabled(true);
        window_.GiveFocusTOActiveControl();
        buildUp_.Book().SetRepaint(true);
    };
    if (buildUp_.SelectedFirstLine == 0 || buildUp_.SelectedLastLine == 0) {
        ui::MsgBox(T("Sélectionnez les lignes à mettre à jour") + QStringLiteral("\r") + T("avant d'appeler la fonction !"),
                   ui::vbExclamation);
        finish();
        return;
    }
    if (state_.ThereAreRowInColsShown && buildUp_.TheMarkerCol > 0) {
        const sheet::Workbook& book = buildUp_.Book();
        // This only warns: the command goes on after the message, and the first folded row found
        // is enough to stop looking.
        for (int r = frame.firstRow; r <= frame.lastRow; ++r) {
            if (book.TextRC(r, buildUp_.TheMarkerCol).trimmed().toUpper() == QLatin1String("H")) {
                ui::MsgBox(T("Des lignes présentées en colonnes sont présentes dans la sélection, ces lignes ne "
                             "pourront pas être mises à jour automatiquement à partir des bases."),
                           ui::vbExclamation);
                break;
            }
        }
    }
    {
        // The inner block destroys the dialog before the update starts. Its outcome is read
        // afterwards from globals: DialogText1 for a cancel, and the two field masks for the
        // choices.
        SUdtLines dialog(&window_);
        ui::ShowModal(dialog);
    }
    if (DialogText1 == QLatin1String("CANCELED")) {
        finish();
        return;
    }
    // Set only once the dialog has been accepted, so a cancelled update does not mark the
    // quotation as needing a save.
    window_.SetNeedToSave();
    window_.SetNeedEnvirRefresh(true);

    int16_t first = int16_t(buildUp_.SelectedFirstLine), last = int16_t(buildUp_.SelectedLastLine);
    QuotationSlot* slot = window_.OwnSlot();
    // The task key is the first 16 characters of the slot's current keys, or the open task's key
    // when the window has no slot. The variable is stored back into the slot after the update.
    QString task = slot ? slot->CurrentTaskKeys.left(16) : buildUp_.OpenTaskKey();
    int16_t fromSheet = -1, changed = 0, quiet = 0, missed = 0;
    QStringList bases;
    QString heading, forcedBase, forcedReference;
    std::array<QString, 17> choices = UpdateChoices::FromMasks(RecognitionFieldsMask, UpdateFieldsMask).AsTexts();
    ForMainOnly::UpdateLinesFromDatabases(first, last, task, fromSheet, changed, nullptr, bases, heading, choices,
                                          forcedBase, forcedReference, quiet, missed);
    if (slot)
        slot->CurrentTaskKeys = task;
    // The value -1 is what triggers the recalculation; for any other value finish just reloads the
    // grid, unless the calculation is in error.
    if (changed == -1) {
        LogFailureOf("line update: the current line saved", [&] {
            if (db::Recordset* line = buildUp_.MRecordset.get()) {
                line->Edit();
                line->Update();
            }
        });
        buildUp_.MinuteRecalcTask();
        recalculated = true;
        window_.GiveFocusTOActiveControl();
        if (window_.Timer1)
            window_.Timer1->SetEnabled(true);
    }
    finish();
}

namespace BaseData {

// Returns the lines that have a key and whose base can be read. No value means stop: the user
// declined, or no line has a key. An empty list is still possible, when lines have keys but none
// of their bases can be read, so callers must allow for it.
std::optional<std::vector<LineValues>> LinesFromBases(const std::vector<LineValues>& lines, SourceBaseReader& sources) {
    std::vector<LineValues> taking;
    bool asked = false;
    int withKeys = 0;
    for (const LineValues& line : lines) {
        // Counted before the base is read, so a line whose base cannot be read still counts as an
        // article. Take three lines: one readable, one with an unreadable base, one without a key.
        // The question comes at the second, withKeys ends at 2, and one line is returned if the
        // user says yes.
        withKeys += line.HasKey() ? 1 : 0;
        if (line.HasKey() && sources.Read(line.databaseSource)) {
            taking.push_back(line);
            continue;
        }
        // The question is put once, at the first line that cannot be taken; later ones are skipped
        // silently.
        if (asked)
            continue;
        asked = true;
        if (ui::MsgBox(T("Parmi les lignes enregistrables sélectionnées, certaines ne correpondent pas à des articles "
                         "provenant de bases de données.") +
                           QStringLiteral("\r") +
                           T("Elles ne peuvent être enregistrées dans un groupe ou dans une base virtuelle !") +
                           QStringLiteral("\r\r") + T("Souhaitez vous continuer en ignorant ces lignes ?"),
                       ui::vbYesNo | ui::vbQuestion, T("Certaines lignes ne pourront être enregistrées")) != ui::vbYes)
            return std::nullopt;
    }
    if (withKeys == 0) {
        ui::MsgBox(T("La sélection ne comporte aucun article") + QStringLiteral("\r") + T("qui provienne d'une base.") +
                       QStringLiteral("\r") + T("l'enregistrement est impossible !"),
                   ui::vbExclamation);
        return std::nullopt;
    }
    return taking;
}

} // namespace BaseData

// The key worked out from the file name and path number decides whether article or group windows
// are searched; without a key nothing is refreshed. ForAdding has no effect for a group base.
void PosteBaseData::RefreshSourceBaseWindows(const QString& BaseFileName, int32_t PathNumber, bool ForAdding) {
    const auto key = BaseData::RefreshKeyOf(BaseFileName, PathNumber);
    if (!key)
        return;
    if (!key->groupBase) {
        for (size_t i = 0; i < ArticleBaseSlots.size(); ++i) {
            // A window may unload while another one refreshes: each is looked up afresh.
            if (i >= ArticleBaseSlots.size() || !ArticleBaseSlots[i].ArticleWindowInUse)
                continue;
            auto* shown = qobject_cast<ListArtMatrix*>(ArticleBaseSlots[i].ArticleBaseWindows);
            if (shown && BaseData::RefreshMatches(*key, PathNumber, shown->ZeFullBaseName, shown->MyPathNum))
                LogFailureOf("data command: an article window refreshed",
                             [&] { shown->Grid().RefreshTheScreen(ForAdding); });
        }
        return;
    }
    // Same precaution as for the article windows: the index and the slot's use are tested again at
    // each turn, since a refresh may change the slots.
    for (size_t i = 0; i < GroupBaseSlots.size(); ++i) {
        if (i >= GroupBaseSlots.size() || !GroupBaseSlots[i].GroupWindowInUse)
            continue;
        auto* shown = qobject_cast<ListGroupMatrix*>(GroupBaseSlots[i].GroupBaseWindows);
        if (shown && BaseData::RefreshMatches(*key, PathNumber, shown->State().ZeFullBaseName, shown->State().MyPathNum))
            LogFailureOf("data command: a group window refreshed", [&] { shown->RefreshTheScreen(); });
    }
}
