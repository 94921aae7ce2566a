#pragma once
#include "quotewin/shell/PosteArea.h"

#include <QString>
#include <cstdint>

// The bill's format and display commands, owned by the bill: the format bar that follows the
// active cell, the format dialogs of its edit menu, and the commands of the main toolbar that,
// until the bill's own formatting comes, each record their call on the window while the
// tool-state engine keeps their tools disabled.
class BillFormatCommands : public PosteArea {
public:
    using PosteArea::PosteArea;

    // --- The format bar after the active cell, and the troubleshooting switch of the splitter
    // (BillFormatCommands_FormatBar.cpp)
    // The format bar from the active cell of the bill (view B) or of the environment (view E); in
    // the other views blank, 0 and every button released.
    void UpdateFace();
    void UpdateCBOFontAndSize();
    void UpdateAlignButtons();
    // The format bar after a click or a key on the bill workbook (nothing on the task sheet), and
    // on the environment workbook (nothing before its first focus or during an import).
    void ShowNames();
    void RefreshFormatToolbar();
    // The troubleshooting switch of the splitter: the bill's technical columns from column 10 on
    // shown (after a question) or hidden again on both sheets.
    void Frame3_DblClick();

    // --- The format dialogs of the bill's edit menu (BillFormatCommands_Dialogs.cpp): the control's
    // own font, alignment and column-width dialogs on the selection, with the sheet's protection
    // off meanwhile, the quotation marked modified and the format bar following.
    void FontMnu_Click();
    void AlignMnu_Click();
    void ColumnWidth();
    // The row height item of the edit menu does nothing: row heights follow the designations.
    void RowHeightMnu_Click();

    // --- The commands still to come (BillFormatCommands.cpp).
    // The grid lines of the task sheet (views A) or of the bill (B) shown or hidden.
    void SheetShowGridLines(bool shown);
    // The panes of the bill or of the build-up sheet frozen when free, freed when frozen.
    void FreesPanesToggle();
    // "BOLD", "NOBOLD", "ITALIC", "NOITALIC", "UNDERLINE" or "NOUNDERLINE" on the selection.
    void TheToolFormat(const QString& setWhat);
    // 0 left, 1 right, 2 centre, 3 merged and centred.
    void ToolAlign(int index);
    // 0 currency, 1 percentage, 2 decimal, 3 date.
    void ToolFormatCell(int formatCell);
    // The font (alignment when alignment) of the simple task rows (0), the subtotals (1) or the
    // grand total (2).
    void SetTheFontsMenu(int kind, bool alignment);
    // Automatic (false) or manual (true) row heights.
    void AutoRowSettings(bool manual);
    void RowHeight();
    void BorderMnu_Click();
    void FillMnu_Click();
    void FmnNumberMnu_Click();
    void ProtectMnu_Click();
    void AssignSpecCols();
    // The font of the designations of the selected task rows: changeWhat 3 its name, 4 its size
    // (whole points), 5 the whole font; the task memos keep it.
    void AssignFonts(const QString& fontText, int fontSize, bool bold, bool italic, bool underline, bool strikeout,
                     int32_t color, bool outline, bool shadow, int changeWhat);
};
