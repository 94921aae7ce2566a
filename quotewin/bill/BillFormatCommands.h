#pragma once
#include "quotewin/shell/PosteArea.h"

#include "platform/sheet/SheetTypes.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace sheet {
struct CellFormat;
}

// The bill's format commands, owned by the bill: the format bar that follows the active cell,
// the gated format dialogs, the format bar's buttons, the colours, and the designation column
// whose look the task memos keep.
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

    // --- The gates (BillFormatCommands_Dialogs.cpp). A command formats only where the user's
    // format survives a rebuild: the free columns from AA, the comment zone under the totals,
    // and the designation column, whose look the task memos keep.
    enum class Gate { G1, G2, G3 };
    // The verdict of a gate on the ranges of the selection and the zone answer: every range must
    // lie where the gate allows it, whatever cell of it is active.
    static bool GatePasses(Gate gate, const std::vector<sheet::Range>& selection, int zone);
    // The gated commands, each with its gate and its refusal.
    enum class Refusal { R1, R2 };
    struct GatedCommand {
        const char* name;
        Gate gate;
        Refusal refusal;
    };
    static const std::vector<GatedCommand>& GatedCommands();
    // The refusal's message as shown, text, icon and title.
    static void ShowRefusal(Refusal refusal);

    // --- The format dialogs (BillFormatCommands_Dialogs.cpp): the control's own dialogs on the
    // selection, with the sheet's protection off meanwhile and the quotation marked modified.
    // Font and alignment: on the designation column the dialog shows the first unlocked cell and
    // its choice is carried to every unlocked designation of the selection and its memos.
    void FontMnu_Click();
    void AlignMnu_Click();
    void Police();
    void Alignement();
    void BorderMnu_Click();
    void FillMnu_Click();
    void FmnNumberMnu_Click();
    void FormatNomber();
    void ProtectMnu_Click();
    void ProtectCell();
    void AssignSpecCols();

    // --- The format bar's buttons (BillFormatCommands_Tools.cpp): in view B on the bill, by the
    // direct path (free columns, comment zone) or the designation path; in view E on the
    // environment's selection where it may change; in other views nothing.
    // "BOLD", "NOBOLD", "ITALIC", "NOITALIC", "UNDERLINE" or "NOUNDERLINE" on the selection.
    void TheToolFormat(const QString& setWhat);
    // 0 left, 1 right, 2 centre, 3 centred across the selection.
    void ToolAlign(int index);
    // 0 currency, 1 percentage, 2 thousands, 3 date.
    void ToolFormatCell(int formatCell);
    // 0 left, 1 centre, 2 right, 3 across the selection; no gate.
    void imgAlign_Click(int index);
    // The last chosen text or fill colour on the selected cells, or on the selected objects.
    void lblTextColor_Click();
    void lblFillColor_Click();
    void SetObjectColor(int thePaletteEntry);
    int16_t TextOrFillColorFlag = 1;
    int CurrentTextColorIndex = 1;
    int CurrentFillColorIndex = 2;

    // --- The designation column (BillFormatCommands_Designation.cpp): one change carried to
    // every unlocked designation cell of a selection lying wholly in column B, and the memos of
    // exactly the tasks whose blocks it touched recorded again.
    // changeWhat: 0 bold, 1 italic, 2 underline, 3 name (the cells keep their own sizes in whole
    // points for 0 to 3), 4 size in whole points, 5 the whole font.
    void AssignFonts(const QString& fontText, int fontSize, bool bold, bool italic, bool underline, bool strikeout,
                     int32_t color, bool outline, bool shadow, int changeWhat);
    void ApplyAlignmentToSelection(int horizontal, bool wordWrap, int vertical, int orientation);

private:
    // The walk of the two members above: `change` applied to each unlocked designation cell;
    // false when the selection is not wholly in column B.
    bool Propagate(const std::function<void(sheet::CellFormat&)>& change, bool lockWindows);
    // The font or alignment dialog of Police and Alignement.
    void FormatDialog(bool font);
    bool EditInProgress() const;
};
