#pragma once
#include "quotewin/shell/PosteArea.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace sheet {
struct Range;
} // namespace sheet
class PosteEnvironment;

// The commands of view E, owned by the environment: the cell commands on the environment grid's
// selection with the one verdict they all ask first (the zones the program maintains and the
// locks of the rate sheets), the objects and colours, the format, print and forwarding members
// of view E's menus, and the printing of the environment workbook.
class EnvironmentCommands : public PosteArea {
public:
    using PosteArea::PosteArea;

    // --- The cell commands of view E and the zones they keep (EnvironmentCommands_Cells.cpp).
    // The commands of the toolbar that act on the environment grid's selection.
    enum class CellCommand { Copy, Cut, Paste, Clear, Sort, Insert, Delete, Protect, PasteName };
    // What the zones the program maintains and the locks of the rate sheets say of a command:
    // allowed, refused with a message (its text, icon and title), refused with a beep, or allowed
    // with nothing to do on that sheet.
    struct CommandVerdict {
        enum Kind { Allowed, Refused, Beep, Nothing };
        Kind kind = Allowed;
        QString text;
        int icon = 0;
        QString title;
    };
    // The rate sheets locked for the quotation: labour kinds (3), supply kinds (4), currencies (8).
    struct RateLocks {
        bool labour = false;
        bool supply = false;
        bool currency = false;
    };
    // For a sheet, its selection with its corners in order, the active column, a pricing mode and
    // a command. Every cell command and the protection guard ask it.
    static CommandVerdict CellCommandVerdict(int sheetNumber, const sheet::Range& selection, int activeCol,
                                             int mode, CellCommand command, const RateLocks& locks);
    // The message of a locked rate sheet, empty for a sheet that is not locked.
    static QString RateLockText(int sheetNumber, const RateLocks& locks);
    RateLocks Locks() const;
    // The clipboard commands of the component; a copy changes no flag of the quotation.
    void EC_Copy();
    void EC_Cut();
    // Through the paste-special dialog, its request set by sheet and pricing mode.
    void EC_Paste();
    // Clears the selected cells, or deletes the selected objects; in pricing mode 1 a coefficient
    // cell of the labour (sheet 3, column 10) or supply (sheet 4, column 8) kinds of rows 4 to 103
    // gets its automatic formula and colours back instead, on every selected row.
    void EC_Clear();
    // Sorts the rows of the selection on up to three of its columns; ascending -1.
    void EC_Sort(int16_t ascending);
    void ECopyMnu_Click();
    void EPasteMnu_Click();
    void ECutMnu_Click();
    void EDeleteMnu_Click();
    // Cells, rows or columns inserted or deleted, the direction chosen from the selection's shape.
    void EInsertMnu_Click();
    void EKillMnu_Click();
    void EProtectMnu_Click();
    void EpasteNameMnu_Click();

    // --- Objects and colours (EnvironmentCommands_Objects.cpp). 0 a chart, 1 a check box, 2 a
    // drop-down list, framed from the selection's first cell.
    void InsertANewChart(int32_t PassedParm);
    // The palette entry as the text colour (ETextOrFillColorFlag 1) or the fill of the selected
    // cells, or as the colour of the selected objects.
    void ESetObjectColor(int16_t ThePaletteEntry);
    void ElblTextColor_Click();
    void ElblFillColor_Click();
    int16_t ETextOrFillColorFlag = 0;
    int16_t ECurrentFillColorIndex = 0;
    int16_t ECurrentTextColorIndex = 0;

    // --- The format, print and forwarding members of view E's menus (EnvironmentCommands_Menus.cpp).
    void EFontMnu_Click();
    void EAlignMnu_Click();
    void EBorderMnu_Click();
    void EFillMnu_Click();
    void EFmnNumberMnu_Click();
    void EColumnWidth();
    void ERowHeight();
    void ENameMnu_Click();
    void EPageSetupMnu_Click();
    void EPrintAreaMnu_Click();
    void EPrintTitleMnu_Click();
    void EConfigPrinter_Click();
    void EFindMnu_Click();
    void EGotoMnu_Click();
    // Replaces over the sheet or the workbook, the program's cells and the locked rate sheets
    // left alone, then recalculates.
    void FindAndReplace();
    // The limits of the iterative calculation, through the dialog "Itérations".
    void DefineIterations();
    // The calculation menu by number: 3 partial, 4 cost prices, 5 global, 9 the calculator, 11
    // the automatic modifications.
    void EMnuCalcItem_Click(int index);
    // The tools menu: 1 the management register, 2 its reset, 5 the environment variables.
    void EMnuToolsItem_Click(int index);
    // The parameters menu: 4, 5, 6 and 8 pass on to the build-up view's.
    void EMnuVentilItem_Click(int index);
    // The paste-name dialog over the environment workbook.
    void ShowPasteName();

    // --- Printing the environment workbook (EnvironmentCommands_Print.cpp)
    // The active sheet printed (false) or previewed (true) with the environment's header and
    // footer; sheets 1, 2 and 20 to 37 keep their own page settings, the others get the standard
    // environment page, which stays in the workbook.
    void EmPrintEnviron(bool ForPreview);
    // The quotation marked modified, then the workbook printed with the printer dialog; failures
    // are ignored.
    void EC_Print();
    // The environment's footer: the quotation's path, shortened past 100 characters, and the moment.
    static QString EnvironFooter(const QString& path, const QDateTime& now);

private:
    PosteEnvironment& Env();
    // The insertion (true) or the deletion of the selected cells, rows or columns.
    void InsertOrDeleteCells(bool insert);
};
