#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ReportGen;
class QObject;
namespace sheet {
struct Range;
class Workbook;
}
namespace ui {
class SheetControl;
}

// The book's repainting off for a run of changes, back as it was on every way out.
class BookRepaintOff {
public:
    explicit BookRepaintOff(sheet::Workbook& book);
    ~BookRepaintOff();
    BookRepaintOff(const BookRepaintOff&) = delete;
    BookRepaintOff& operator=(const BookRepaintOff&) = delete;

private:
    sheet::Workbook& book_;
    bool before_;
};

// The header view of the report window: the template book's own control in the place of the
// report, the switch between the report and one of the three header pages, and the handlers of
// the template book's events that keep the template's definition rows out of the user's reach.
// It works on the window's state (the books, the flags the build shares) through the window.
class ReportHeaders {
public:
    explicit ReportHeaders(ReportGen& window);
    ReportHeaders(const ReportHeaders&) = delete;
    ReportHeaders& operator=(const ReportHeaders&) = delete;

    // The template book's control, shown in the report's place while a header page is open.
    ui::SheetControl* Book2 = nullptr;
    // The template book, not the report, is the book the window shows.
    bool TemplateViewShown = false;
    // The template book reported a change of its content since the page was opened.
    bool HeaderBookChanged = false;

    // ---- Switching between the report and a header page (ReportHeaders_Toggle.cpp)
    // leave false opens a page for editing, true goes back to the report. page 1 is the first
    // page (sheet 1), 0 every other page (sheet 3), 3 the option pages (sheet 4).
    void ToggleHeaderEditing(bool leave, int page);
    // The sheet a page opens, 0 for a page number that names none.
    static int SheetOfPage(int page);
    // The page open, if any, left as its tool's release leaves it (the tool released too).
    void LeaveOpenPage();

    // ---- Zones of the template book and its events (ReportHeaders_Events.cpp)
    enum class Zone {
        FreeHeader,      // any cell of sheets 2 to 4, rows 7 onward of sheet 1
        Definition,      // rows 1 to 6 of sheet 1 outside the special columns' cells below
        SpecialData,     // one cell of row 3 in a special column (10 onward)
        SpecialFormat,   // row 4 only, special columns
        SpecialTotals,   // one cell of row 5 in a special column
        MinutesFilled,   // the automatically filled last row of sheets 1 and 3 (minutes-only report)
    };
    // The zone of a selection of the template book. Only the first range counts, as everywhere
    // in the editor; lastUsedRow is the sheet's used row count.
    static Zone ZoneOf(int sheet, const sheet::Range& sel, bool minutesOnly, int lastUsedRow);
    // The zone of the template book's current selection (its first range given back in first);
    // none when a drawn object is selected in place of cells.
    std::optional<Zone> SelectionZone(sheet::Range* first = nullptr) const;
    static const QString& MinutesFilledMessage();
    // The typing rule: an edit of the selection is refused (told) where the zone says so.
    bool EditRefused();
    // The end of an edit in a special column's data cell: a formula kept as a text, the column
    // marked as a formula column.
    void EndOfEdit(QString& text);
    // Delete on the template book: the special columns' rows get their "empty" words, a drawn
    // object selected goes, the definition rows are refused.
    void DeleteKey();
    // The selection of sheet 1 enables the special-column tools of its zone.
    void UpdateSpecialTools();
    // The template book's double click: the special columns' commands, else in-cell editing.
    void DoubleClick();
    // ---- Cell commands of the header pages (ReportHeaders_CellCommands.cpp)
    // Copy and cut keep the selected block in the parameter sheet, where any page can paste it
    // again; in report view copy gives the report's selection to other programs.
    void C_Copy();
    void C_Cut();
    void C_Paste();
    // The contents of the selection cleared; locked cells refuse it, told.
    void C_Clear();
    // Mode 0 bold, 1 italic, 2 underline (each set to on), 3 the font name, 4 the size in points,
    // cell by cell: every other attribute of each cell stays its own.
    void ApplyFontStyle(const QString& FontName, int FontSize, bool on, int Mode);
    // Request 0 left, 1 centred, 2 right, 3 centred across the selection.
    void ApplyAlignment(int Request);
    // The font combos, the style and the alignment tools from the active cell.
    void RefreshFormatButtons();
    void UpdateCBOFontAndSize();
    void UpdateFace();
    void UpdateAlignButtons();
    // A metafile picture, from the clipboard or a file, pasted at the selection of the open page
    // (ReportHeaders_Graphic.cpp).
    void ImportGraphic();
    // The warning on large pictures has been shown since the window was loaded.
    bool RemarqueWasShown = false;
    // The data of the special column under the selection (rows 2 and 3) chosen in the
    // special-data dialog.
    void EditSpecialDataCell();
    // The totals flag of the special column under the selection, toggled.
    void ToggleColumnTotals();
    // The number format and alignment of the selected special columns, from the control's format
    // dialog; a change writes the sample figure into row 4 of each column.
    void FormatSpecialColumn();

    // ---- Rows of the pages and columns shown (ReportHeaders_Columns.cpp)
    // A row added to the page, within its 50 (first page) or 10 rows.
    void MoreLines();
    // A row removed: the first page keeps its seven rows.
    void LessLines();
    // Every column of the page shown, at least 3000 twips wide where it was narrower than 100.
    void SeeAllCols();
    // The selected columns of the book shown hidden, or shown when one of them is hidden, as long
    // as 10000 twips remain to print; in report view the header pages follow and the report is
    // rebuilt.
    void DisplayColumn();
    // A free special column inserted at the selected whole column, the columns to its right (and
    // their formulas' references) moving right on the three pages; the last one goes.
    void AddColumn();
    // The selected special column deleted, the others moving left and a free one coming in last.
    void KillColumn();
    // The control's border, fill, font colour and cell (or object) format dialogs on the page.
    void FormatDialog(const QString& id);

private:
    void CreateBook2();
    void StoreCopyBlock();
    bool SpecialColumnRefused(bool inserting);
    // The three pages changed as one: a step that fails leaves them as they were.
    void ChangeSpecialColumns(const std::function<void(sheet::Workbook&, int)>& change);
    // The header view is shown; in report view a beep.
    bool HeaderViewOrBeep();
    void ShowAlignment(int code);
    void OpenPage(int page);
    void LeavePage(int page);
    void ApplyToolList(const QStringList& ids, bool enabled);
    void SetToolVisible(const char* id, bool on);
    // The tools of the special columns released or pressed while their events stay muted.
    void SetAddTotalState(bool pressed);
    ReportGen& w_;
};
