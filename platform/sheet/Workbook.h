#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/sheet/CellFormat.h"
#include "platform/sheet/DrawingObject.h"
#include "platform/sheet/FormulaSlot.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/WorkbookCalc.h"
#include "platform/sheet/WorkbookDisplay.h"
#include "platform/sheet/WorkbookFormats.h"
#include "platform/sheet/WorkbookLayout.h"
#include "platform/sheet/WorkbookNames.h"
#include "platform/sheet/WorkbookObjects.h"
#include "platform/sheet/WorkbookPrint.h"
#include "platform/sheet/WorkbookProtection.h"
#include "platform/sheet/WorkbookRanges.h"
#include "platform/sheet/WorkbookSelection.h"
#include "platform/sheet/Worksheet.h"
#include "platform/sheet/formula/Formula.h"
#include "platform/sheet/formula/RecalcManager.h"
#include "platform/sheet/formula/Reference.h"

// The workbook model that every grid, sheet and report page of the programs is made of. Sheets,
// rows and columns are numbered from 1; a `sheet` argument of 0 means the active sheet. Setters
// called by the program ignore protection; the operations a user performs through the sheet
// control (typing, paste, clear, sort, insert, delete) pass `asUser` and are refused on locked
// cells while the sheet is protected.
namespace sheet {

class Workbook;
class WorkbookAccess;
class TextMetrics;
struct FormatUndoPoint;

// The private state of a workbook, kept apart from its routines; the workbook and its facets
// reach it as the workbook's own.
struct WorkbookState {
    explicit WorkbookState(Workbook& book);

    int Resolve(int sheet) const;
    static void Check(int row, int col);
    static void Check(const Range& range);
    int NewSheetId() { return nextSheetId_++; }

    std::vector<Worksheet> sheets_;
    int active_ = 1;
    bool showTabs_ = true;
    StyleTable styles_;
    std::array<int32_t, 56> palette_;
    QString defaultFontName_ = QStringLiteral("Arial");
    int defaultFontSize20_ = 200;
    std::map<QString, DefinedNameEntry> names_; // key: name folded to lower case
    bool autoRecalc_ = true;
    bool iteration_ = false;
    int maxIterations_ = 100;
    double maxChange_ = 0.001;
    bool allowInCellEditing_ = true;
    bool allowResize_ = true;
    bool allowDragFill_ = true;
    bool allowEditHeadings_ = false;
    bool modified_ = false;
    bool repaint_ = true;
    int recalcTimeLimitMs_ = 0;
    int nextSheetId_ = 1;
    int nextObjectId_ = 1;
    std::unique_ptr<WorkbookAccess> access_;
    std::unique_ptr<Workbook> undoPoint_;
    std::shared_ptr<const FormatUndoPoint> formatPoint_;
    WorkbookSelection selections_;
    WorkbookDisplay display_;
    WorkbookFormats formats_;
    WorkbookLayout layout_;
    WorkbookObjects objects_;
    WorkbookNames definedNames_;
    WorkbookProtection protection_;
    WorkbookCalc calc_;
    WorkbookRanges ranges_;
    WorkbookPrint print_;
};

class Workbook : public QObject, private WorkbookState {
    Q_OBJECT
public:
    explicit Workbook(QObject* parent = nullptr);
    ~Workbook() override;

    // An independent copy (undo point, scratch copies); RestoreFrom takes another's whole state,
    // copied, or moved from a workbook that is done with (left with one empty sheet).
    std::unique_ptr<Workbook> Clone() const;
    void RestoreFrom(const Workbook& other);
    void RestoreFrom(Workbook&& other);
    // One level of undo over the whole workbook: SetUndoPoint records the state, Undo goes back
    // to it (false when there is none) and forgets it.
    void SetUndoPoint();
    bool Undo();
    bool HasUndoPoint() const { return undoPoint_ != nullptr || formatPoint_ != nullptr; }
    // The same for a command that changes only the look of the selection of the active sheet
    // (formats, merges, row heights and widths, hidden rows and columns): the undo point keeps
    // what those can change and Undo puts it back, instead of a copy of the whole workbook.
    void SetFormatUndoPoint();

    // ---- the topics, each reached through its facet ------------------------------------------
    WorkbookSelection& Selections() { return selections_; }
    const WorkbookSelection& Selections() const { return selections_; }
    WorkbookDisplay& Display() { return display_; }
    const WorkbookDisplay& Display() const { return display_; }
    WorkbookFormats& Formats() { return formats_; }
    const WorkbookFormats& Formats() const { return formats_; }
    WorkbookLayout& Layout() { return layout_; }
    const WorkbookLayout& Layout() const { return layout_; }
    WorkbookObjects& Objects() { return objects_; }
    const WorkbookObjects& Objects() const { return objects_; }
    WorkbookNames& DefinedNames() { return definedNames_; }
    const WorkbookNames& DefinedNames() const { return definedNames_; }
    WorkbookProtection& Protection() { return protection_; }
    const WorkbookProtection& Protection() const { return protection_; }
    WorkbookCalc& Calc() { return calc_; }
    const WorkbookCalc& Calc() const { return calc_; }
    WorkbookRanges& Ranges() { return ranges_; }
    const WorkbookRanges& Ranges() const { return ranges_; }
    WorkbookPrint& Print() { return print_; }
    const WorkbookPrint& Print() const { return print_; }

    // ---- sheets -----------------------------------------------------------------------------
    int NumSheets() const { return int(sheets_.size()); }
    void SetNumSheets(int count);
    int Sheet() const { return active_; }
    void SetSheet(int sheet);
    QString SheetName(int sheet = 0) const;
    // Refuses an empty name, one longer than 31 characters, one with []:*?/\ and a name another
    // sheet has (without regard to case).
    void SetSheetName(int sheet, const QString& name);
    int SheetIndex(const QString& name) const; // 0 when none
    void InsertSheets(int position, int count = 1);
    void DeleteSheets(int position, int count = 1);
    bool ShowTabs() const { return showTabs_; }
    void SetShowTabs(bool on);
    // Raises NoSuchSheet when the sheet does not exist.
    Worksheet& SheetAt(int sheet);
    const Worksheet& SheetAt(int sheet) const;

    // Empties every sheet and leaves one empty sheet, as a new workbook has.
    void ClearWorkbook(bool keepPageSetup = false);

    // ---- extents and used range -------------------------------------------------------------
    int MaxRow(int sheet = 0) const { return SheetAt(sheet).maxRow; }
    void SetMaxRow(int rows, int sheet = 0);
    int MaxCol(int sheet = 0) const { return SheetAt(sheet).maxCol; }
    void SetMaxCol(int cols, int sheet = 0);
    int LastDataRow(int sheet = 0) const { return SheetAt(sheet).LastDataRow(); }
    int LastDataColumn(int sheet = 0) const { return SheetAt(sheet).LastDataCol(); }
    int LastUsedRow(int sheet = 0) const { return LastDataRow(sheet); }
    int LastUsedColumn(int sheet = 0) const { return LastDataColumn(sheet); }
    int LastColumnInRow(int row, int sheet = 0) const { return SheetAt(sheet).LastDataColInRow(row); }

    // ---- cells by sheet, row, column ----------------------------------------------------------
    CellValue ValueSRC(int sheet, int row, int col) const;
    void SetValueSRC(int sheet, int row, int col, const CellValue& value);
    // The text the user sees: the value through the cell's number format.
    QString TextSRC(int sheet, int row, int col) const;
    // Stores a text, even one that looks like a number.
    void SetTextSRC(int sheet, int row, int col, const QString& text);
    // 0 for a text, an empty cell or an error.
    double NumberSRC(int sheet, int row, int col) const;
    // Fails (returns nullopt) on anything but a number.
    std::optional<double> TryNumberSRC(int sheet, int row, int col) const;
    void SetNumberSRC(int sheet, int row, int col, double number);
    void SetLogicalSRC(int sheet, int row, int col, bool value);
    // The sum of the numbers in the ranges, as SUM gives it: texts, logicals and empty cells are
    // passed over and a cell in two ranges counts twice; nothing when one holds an error value.
    std::optional<double> SumOfRanges(int sheet, const std::vector<Range>& ranges) const;
    // Formula text without "=", canonical; "" when the cell holds no formula.
    QString FormulaSRC(int sheet, int row, int col) const;
    // Raises InvalidFormula and leaves the cell without a formula when the text is not one.
    void SetFormulaSRC(int sheet, int row, int col, const QString& formula);
    // What the user would type to get the cell: "=" + formula, a number with the regional decimal
    // separator, or the text.
    QString EntrySRC(int sheet, int row, int col) const;
    // Takes a string as the user's typing: "=..." a formula, a number in regional form, else text.
    void SetEntrySRC(int sheet, int row, int col, const QString& entry, bool asUser = false);
    CellKind TypeSRC(int sheet, int row, int col) const;
    bool HasFormulaSRC(int sheet, int row, int col) const;

    // ---- the same on the active sheet ---------------------------------------------------------
    QString TextRC(int row, int col) const { return TextSRC(0, row, col); }
    void SetTextRC(int row, int col, const QString& t) { SetTextSRC(0, row, col, t); }
    double NumberRC(int row, int col) const { return NumberSRC(0, row, col); }
    void SetNumberRC(int row, int col, double v) { SetNumberSRC(0, row, col, v); }
    QString FormulaRC(int row, int col) const { return FormulaSRC(0, row, col); }
    void SetFormulaRC(int row, int col, const QString& f) { SetFormulaSRC(0, row, col, f); }
    QString EntryRC(int row, int col) const { return EntrySRC(0, row, col); }
    void SetEntryRC(int row, int col, const QString& e, bool asUser = false) {
        SetEntrySRC(0, row, col, e, asUser);
    }
    CellKind TypeRC(int row, int col) const { return TypeSRC(0, row, col); }

    // ---- the same on the active cell ----------------------------------------------------------
    QString ActiveCellText() const { return TextRC(Row(), Col()); }
    void SetActiveCellText(const QString& t) { SetTextRC(Row(), Col(), t); }
    double ActiveCellNumber() const { return NumberRC(Row(), Col()); }
    void SetActiveCellNumber(double v) { SetNumberRC(Row(), Col(), v); }
    QString ActiveCellFormula() const { return FormulaRC(Row(), Col()); }
    void SetActiveCellFormula(const QString& f) { SetFormulaRC(Row(), Col(), f); }
    QString ActiveCellEntry() const { return EntryRC(Row(), Col()); }
    void SetActiveCellEntry(const QString& e, bool asUser = false) { SetEntryRC(Row(), Col(), e, asUser); }

    // Slot of a formula cell for the formula engine; nullptr when the cell holds no formula.
    const FormulaSlot* FormulaSlotSRC(int sheet, int row, int col) const;
    // Stores a computed result into a formula cell (used by the recalculation).
    void SetCachedValueSRC(int sheet, int row, int col, const CellValue& value);

    // ---- selection and active cell ------------------------------------------------------------
    int Row(int sheet = 0) const { return SheetAt(sheet).view.activeRow; }
    int Col(int sheet = 0) const { return SheetAt(sheet).view.activeCol; }
    void SetActiveCell(int row, int col, int sheet = 0);

    // ---- files --------------------------------------------------------------------------------
    // Windows paths through the file namespace. Read replaces the whole content, clears the
    // modified flag and returns the type it read; a file that is no workbook raises DamagedFile
    // and leaves the workbook as it was.
    FileType Read(const QString& path);
    void Write(const QString& path, FileType type = FileType::Workbook);
    FileType ReadNative(const QString& nativePath);
    void WriteNative(const QString& nativePath, FileType type = FileType::Workbook);
    // The workbook's own file type in memory (database blobs).
    QByteArray ToBytes() const;
    void FromBytes(const QByteArray& bytes);

    // ---- state --------------------------------------------------------------------------------
    bool IsModified() const { return modified_; }
    void SetModified(bool modified);
    // While off, no change notification is sent; turning it on sends one for everything.
    bool RepaintOn() const { return repaint_; }
    void SetRepaint(bool on);
    StyleTable& Styles() { return styles_; }
    const StyleTable& Styles() const { return styles_; }
    size_t FormulaCount() const;
    // Identifier of a sheet as formulas hold it, and back (0 when none).
    int SheetId(int sheet) const { return SheetAt(sheet).id; }
    int SheetOfId(int id) const;

signals:
    void ModifiedChanged(bool modified);
    void StartRecalc();
    void EndRecalc();
    void SheetChanged(int sheet);
    // The selection or the active cell of a sheet changed through the model, so that a control
    // showing the sheet can follow; sent only when something actually moved.
    void SelectionChanged(int sheet);
    // Cells of a sheet changed (content or look); sheet 0 with the whole range after a bulk change.
    void Changed(int sheet, const sheet::Range& range);

private:
    friend class WorkbookFile;
    friend class WorkbookAccess;
    friend class WorkbookSelection;
    friend class WorkbookDisplay;
    friend class WorkbookFormats;
    friend class WorkbookLayout;
    friend class WorkbookObjects;
    friend class WorkbookNames;
    friend class WorkbookProtection;
    friend class WorkbookCalc;
    friend class WorkbookRanges;
    friend class WorkbookPrint;

    void Touched(int sheet, const Range& range);
    void RequireUnlocked(int sheet, const Range& range, const QString& message) const;
    void Dirty();
    // A copy of a workbook whose results are up to date keeps them: only its volatile formulas are
    // recalculated.
    void CopyStateFrom(const Workbook& other);
    // Same, taking the other's storage instead of copying it (the other is left empty); its
    // results are recalculated unless resultsCurrent says they were up to date.
    void TakeStateFrom(Workbook&& other, bool resultsCurrent);
    // The sheets taken and the rest copied, the other left with one empty sheet; the calculation
    // is the caller's to set up.
    void MoveStateFrom(Workbook& other);
    void RestoreFormats(const FormatUndoPoint& point);
    void StoreEntry(int sheet, int row, int col, const QString& entry);
    void StoreFormula(int sheet, int row, int col, std::shared_ptr<formula::Formula> f);
    void ValuesChanged(int sheet, const Range& range);
};

} // namespace sheet
