#pragma once
#include <QString>

#include "platform/sheet/SheetTypes.h"

namespace ui {

class Printer;
class SheetControl;
enum class FormatPage;

// The engine's own dialogs on a sheet control. Each ends any in-cell edit first, acts on the
// selection (or the selected object) of the active sheet, returns whether the user confirmed, and
// raises Modified after a confirmed change. GotoDialog changes no content: it raises SelChange
// instead. Reached by SheetControl::Dialogs().
class SheetControlDialogs {
public:
    explicit SheetControlDialogs(SheetControl& control) : c_(control) {}

    bool FontDialog();
    bool AlignmentDialog();
    bool BorderDialog();
    bool PatternDialog();
    bool NumberFormatDialog();
    bool ProtectionDialog();
    bool FormatCellsDialog(FormatPage start);
    bool ColumnWidthDialog();
    bool RowHeightDialog();
    bool DefineNameDialog();
    bool GotoDialog();
    bool FindReplaceDialog(bool replace = true);
    bool PageSetupDialog();
    bool PrinterSetupDialog(Printer& printer);
    bool PrintDialog(Printer& printer, const QString& fileName = {});
    void PrintPreviewDialog(const QString& fileName = {});
    // The object format dialog on the first selected object; false (nothing shown) when none is
    // selected.
    bool ObjectFormatDialog();
    // "Ouvrir fichier..." reads the chosen file into the workbook and reports the type it read;
    // "Enregistrer sous" writes it in the chosen type. `path` (a Windows path) is the proposed
    // name in and the chosen one out. Reading and writing errors reach the caller, which words
    // its own message.
    bool OpenFileDialog(QString& path, sheet::FileType& type);
    bool SaveFileAsDialog(QString& path, sheet::FileType& type);
    // The workbook designer on a copy of the workbook; the copy replaces the content when the
    // user confirms.
    bool WorkbookDesigner();

private:
    friend class SheetControl;
    friend class SheetGridView;
    friend class SheetControlGeometry;
    friend class SheetControlDisplay;
    friend class SheetControlObjects;
    friend class SheetControlEditing;
    friend class SheetControlClipboard;
    friend class SheetControlInput;

    bool AfterDialog(bool confirmed);

    SheetControl& c_;
};

} // namespace ui
