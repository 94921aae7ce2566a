#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/sheet/CellFormat.h"
#include "platform/sheet/DrawingObject.h"
#include "platform/sheet/FormulaSlot.h"
#include "platform/sheet/NumberFormat.h"
#include "platform/sheet/SheetTypes.h"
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

// A partial change of the font: fields left empty keep what each cell has.
struct FontChange {
    std::optional<QString> name;
    std::optional<int> size20; // twentieths of a point
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<bool> strikeout;
    std::optional<int32_t> color;
    std::optional<bool> outline;
    std::optional<bool> shadow;
};

// Border styles per side; -1 keeps what each cell has. `outline` draws around the whole range,
// `insideVertical`/`insideHorizontal` between its cells, `left`..`bottom` on every cell.
struct BorderChange {
    int outline = -1;
    int left = -1;
    int right = -1;
    int top = -1;
    int bottom = -1;
    int insideVertical = -1;
    int insideHorizontal = -1;
    int32_t color = 0;
};

struct SortKey {
    int index = 1; // column (or row when sorting columns), 1-based on the sheet
    bool ascending = true;
};

struct DefinedNameEntry {
    QString name; // as given
    std::shared_ptr<formula::Formula> compiled;
    int hostSheetId = 0; // sheet whose unqualified references the definition means
};

class WorkbookAccess;
class TextMetrics;

class Workbook : public QObject {
    Q_OBJECT
public:
    explicit Workbook(QObject* parent = nullptr);
    ~Workbook() override;

    // An independent copy (undo point, scratch copies); RestoreFrom takes another's whole state.
    std::unique_ptr<Workbook> Clone() const;
    void RestoreFrom(const Workbook& other);
    // One level of undo over the whole workbook: SetUndoPoint records the state, Undo goes back
    // to it (false when there is none) and forgets it.
    void SetUndoPoint();
    bool Undo();
    bool HasUndoPoint() const { return undoPoint_ != nullptr; }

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
    // One range; the active cell moves to its first cell.
    void SetSelection(int row1, int col1, int row2, int col2, int sheet = 0);
    void SetSelection(const std::vector<Range>& ranges, int sheet = 0);
    const std::vector<Range>& Selection(int sheet = 0) const { return SheetAt(sheet).view.selection; }
    int SelectedRangeCount(int sheet = 0) const { return int(Selection(sheet).size()); }
    int SelStartRow() const { return Selection().front().row1; }
    int SelEndRow() const { return Selection().front().row2; }
    int SelStartCol() const { return Selection().front().col1; }
    int SelEndCol() const { return Selection().front().col2; }
    // "$A$1:$B$4,$D$1" of the selection.
    QString SelectionReference(int sheet = 0) const;
    bool SelectionCutsMergedCells(int sheet = 0) const;
    void ExtendSelectionToMergedCells(int sheet = 0);

    // ---- view ---------------------------------------------------------------------------------
    const SheetView& View(int sheet = 0) const { return SheetAt(sheet).view; }
    void SetView(const SheetView& view, int sheet = 0);
    void SetTopLeft(int topRow, int leftCol, int sheet = 0);
    void SetFrozenPanes(int rows, int cols, int sheet = 0);
    void SetGridLines(bool shown, int sheet = 0);
    void SetZoom(int percent, int sheet = 0);
    // Whether zero values show; carried into the workbooks written, not into the book's own file.
    void SetZerosShown(bool shown, int sheet = 0);
    void SetHeadingsShown(bool rowHeadings, bool colHeadings, int sheet = 0);
    void SetHeadingSizes(int colHeadingHeight, int rowHeadingWidth, int sheet = 0);
    QString RowHeadingText(int row, int sheet = 0) const { return SheetAt(sheet).rowHeadings.value(row); }
    void SetRowHeadingText(int row, const QString& text, int sheet = 0);
    QString ColHeadingText(int col, int sheet = 0) const { return SheetAt(sheet).colHeadings.value(col); }
    void SetColHeadingText(int col, const QString& text, int sheet = 0);
    void ClearRowHeadings(int sheet = 0);

    // ---- formats ------------------------------------------------------------------------------
    // The format a cell shows, with its own palette references; colours resolve through Resolve().
    const CellFormat& FormatSRC(int sheet, int row, int col) const;
    // Applies `change` to every cell of the range; whole rows and whole columns are one step.
    void FormatRange(int sheet, const Range& range, const std::function<void(CellFormat&)>& change);
    void FormatSelection(const std::function<void(CellFormat&)>& change);
    int32_t Resolve(const Color& color) const;
    // A colour as a cell stores it: the palette entry it equals, or exact.
    Color MakeColor(int32_t value) const;

    void SetFont(const FontChange& change);
    // The callers' form: size in points, or negated in twentieths, 0 keeps; "" keeps the name;
    // -1 keeps a flag or the colour.
    void SetFont(const QString& name, int size, int bold, int italic, int underline, int strikeout,
                 int32_t color, int outline, int shadow);
    // Font of the active cell with defaults resolved; size in twentieths.
    Font GetFont() const;
    Font FontSRC(int sheet, int row, int col) const;
    bool SelectionBold() const { return GetFont().bold; }
    bool SelectionItalic() const { return GetFont().italic; }
    bool SelectionUnderline() const { return GetFont().underline; }
    int32_t SelectionFontColor() const { return GetFont().color.value; }

    // -1 keeps any of the four.
    void SetAlignment(int horizontal, int wrap, int vertical, int orientation);
    Alignment GetAlignment() const;
    void SetBorders(const BorderChange& change);
    // The same borders on a range of a sheet, the selection left alone.
    void SetRangeBorders(int sheet, const Range& range, const BorderChange& change);
    BorderSide GetBorder(BorderIndex side) const;
    BorderSide BorderSRC(int sheet, int row, int col, BorderIndex side) const;
    void SetPattern(int pattern, int32_t foreground, int32_t background);
    // Pattern and colours of the active cell; a cell never filled reads 0, 0, 0.
    Fill GetPattern() const;
    Fill PatternSRC(int sheet, int row, int col) const;
    void SetProtection(bool locked, bool hidden);
    void GetProtection(bool& locked, bool& hidden) const;
    bool LockedSRC(int sheet, int row, int col) const;
    // Raises InvalidNumberFormat on a code that cannot be one.
    void SetNumberFormat(const QString& code);
    QString NumberFormat() const;
    QString NumberFormatSRC(int sheet, int row, int col) const;
    void FormatCurrency() { SetNumberFormat(CurrencyFormatCode()); }
    void FormatPercent() { SetNumberFormat(PercentFormatCode()); }
    void FormatComma() { SetNumberFormat(CommaFormatCode()); }
    void FormatDate() { SetNumberFormat(DateFormatCode()); }
    void FormatFraction() { SetNumberFormat(FractionFormatCode()); }

    QString DefaultFontName() const { return defaultFontName_; }
    int DefaultFontSize20() const { return defaultFontSize20_; }
    void SetDefaultFont(const QString& name, int size20);

    // Palette entries 1..56 as Windows colour integers.
    int32_t PaletteEntry(int index) const;
    void SetPaletteEntry(int index, int32_t color);
    void CopyPaletteFrom(const Workbook& other);
    int PaletteIndexOf(int32_t color) const; // 0 when no entry has it
    static std::array<int32_t, 56> DefaultPalette();

    // ---- merges -------------------------------------------------------------------------------
    void MergeCells(const Range& range, int sheet = 0);
    void UnmergeCells(const Range& range, int sheet = 0);
    const std::vector<Range>& Merges(int sheet = 0) const { return SheetAt(sheet).merges; }

    // ---- drawing objects ----------------------------------------------------------------------
    // Adds an object (its id is given here) and returns the id.
    int AddObject(const DrawingObject& object, int sheet = 0);
    // Replaces an object's properties, keeping its id; NoSuchObject when the id is unknown.
    void SetObject(const DrawingObject& object, int sheet = 0);
    const DrawingObject& Object(int id, int sheet = 0) const;
    bool HasObject(int id, int sheet = 0) const;
    void DeleteObject(int id, int sheet = 0);
    // Ids in drawing order; 0 after the last.
    int FirstObjectId(int sheet = 0) const;
    int NextObjectId(int id, int sheet = 0) const;
    int ObjectCount(int sheet = 0) const { return int(SheetAt(sheet).objects.size()); }
    void SelectObject(int id, bool addToSelection = false, int sheet = 0);
    void ClearObjectSelection(int sheet = 0);
    int SelectedObjectCount(int sheet = 0) const { return int(SheetAt(sheet).selectedObjects.size()); }
    int SelectedObjectId(int index, int sheet = 0) const; // index from 1
    void DeleteSelectedObjects(int sheet = 0);

    // ---- rows and columns ---------------------------------------------------------------------
    static constexpr int kStandardRowHeight = 255;
    static constexpr int kStandardColWidth = 960; // twips; 2560 in 1/256 of a character
    static constexpr int kTwipsPerChar = 96;
    int RowHeight(int row, int sheet = 0) const;
    void SetRowHeight(int row1, int row2, int twips, int sheet = 0);
    bool RowHidden(int row, int sheet = 0) const;
    void SetRowHidden(int row1, int row2, bool hidden, int sheet = 0);
    bool IsRowVisible(int row, int sheet = 0) const {
        return !RowHidden(row, sheet) && RowHeight(row, sheet) > 0;
    }
    int ColWidthTwips(int col, int sheet = 0) const;
    void SetColWidthTwips(int col1, int col2, int twips, int sheet = 0);
    int ColWidth(int col, int sheet = 0) const; // 1/256 of a character
    void SetColWidth(int col1, int col2, int width256, int sheet = 0);
    bool ColHidden(int col, int sheet = 0) const;
    void SetColHidden(int col1, int col2, bool hidden, int sheet = 0);
    bool IsColumnVisible(int col, int sheet = 0) const {
        return !ColHidden(col, sheet) && ColWidthTwips(col, sheet) > 0;
    }
    // Fits rows row1..row2 to the wrapped texts of columns col1..col2; only cells that exist are
    // measured and no row ends below the standard height. With `defaults`, rows with nothing to
    // show in those columns go back to the standard height; without, they keep the height they
    // have, so a height set by hand on an empty row survives a refit of its neighbours.
    void SetRowHeightAuto(int row1, int col1, int row2, int col2, bool defaults = true, int sheet = 0);
    void SetColWidthAuto(int row1, int col1, int row2, int col2, int sheet = 0);
    // Widths and hidden flags of columns col1..col2 taken from another workbook's sheet.
    void CopyColumnsFrom(const Workbook& src, int srcSheet, int col1, int col2, int sheet = 0);

    // ---- defined names ------------------------------------------------------------------------
    int NameCount() const { return int(names_.size()); }
    // Names in case-insensitive alphabetical order, 1..NameCount().
    QString NameAt(int index) const;
    bool HasName(const QString& name) const;
    // Definition text without "="; raises NoSuchName for an unknown name.
    QString DefinedName(const QString& name) const;
    // Creates or redefines; raises InvalidName or InvalidFormula.
    void SetDefinedName(const QString& name, const QString& definition);
    void DefineNumber(const QString& name, double value);
    void DefineText(const QString& name, const QString& text);
    void DefineReference(const QString& name, int sheet, int row, int col);
    // Refuses (NameInUse) while a formula of the workbook uses the name.
    void DeleteDefinedName(const QString& name);
    // Gives a name another name, in its definition and in every formula and definition using it.
    // Raises NoSuchName, or InvalidName when `to` is no valid name or is another existing name.
    void RenameDefinedName(const QString& from, const QString& to);
    static bool IsValidName(const QString& name);
    const std::map<QString, DefinedNameEntry>& Names() const { return names_; }

    // ---- protection and permissions -----------------------------------------------------------
    bool Protected(int sheet = 0) const { return SheetAt(sheet).protectedOn; }
    void SetProtected(bool on, int sheet = 0);
    bool AllowInCellEditing() const { return allowInCellEditing_; }
    void SetAllowInCellEditing(bool on) { allowInCellEditing_ = on; }
    bool AllowResize() const { return allowResize_; }
    void SetAllowResize(bool on) { allowResize_ = on; }
    bool AllowDragFill() const { return allowDragFill_; }
    void SetAllowDragFill(bool on) { allowDragFill_ = on; }
    bool AllowEditHeadings() const { return allowEditHeadings_; }
    void SetAllowEditHeadings(bool on) { allowEditHeadings_ = on; }
    // True when a protected sheet has a locked cell in the range.
    bool RangeHasLockedCells(int sheet, const Range& range) const;

    // ---- calculation --------------------------------------------------------------------------
    bool AutoRecalc() const { return autoRecalc_; }
    void SetAutoRecalc(bool on);
    void Recalc();
    // Holds the automatic recalculation while a caller writes a group of cells that formulas
    // read: what they changed is recalculated once, when the last hold ends.
    [[nodiscard]] formula::RecalcManager::Deferral DeferRecalc();
    bool Iteration() const { return iteration_; }
    int MaxIterations() const { return maxIterations_; }
    double MaxChange() const { return maxChange_; }
    // Refuses (IterationLimits) iterations outside 1..32767 or a change not above 0.
    void SetIteration(bool on, int maxIterations, double maxChange);
    // A recalculation of this workbook running beyond `ms` milliseconds stops where it is (0: no
    // limit); RecalcWasCut tells it until ClearRecalcCut or the next read. The limit belongs to
    // the workbook object, not to its content: reading or copying another content keeps it.
    void SetRecalcTimeLimit(int ms);
    int RecalcTimeLimit() const { return recalcTimeLimitMs_; }
    bool RecalcWasCut() const;
    void ClearRecalcCut();

    // ---- structure operations -----------------------------------------------------------------
    // Inserts empty cells in front of the range, shifting what is there down or right; whole rows
    // and whole columns insert rows and columns. Refuses (SheetLimit) when a non-empty cell would
    // leave the sheet; empty ones are dropped.
    void InsertRange(int row1, int col1, int row2, int col2, Shift shift, bool asUser = false);
    void InsertCells(int sheet, const Range& range, Shift shift, bool asUser = false);
    void DeleteRange(int row1, int col1, int row2, int col2, Shift shift, bool asUser = false);
    void DeleteCells(int sheet, const Range& range, Shift shift, bool asUser = false);
    // Moves a block by an offset; what it lands on is replaced, references into it follow.
    void MoveRange(int row1, int col1, int row2, int col2, int rowOffset, int colOffset);
    void MoveCells(int sheet, const Range& range, int rowOffset, int colOffset);
    // Copies src's range to the destination of this workbook (the same workbook allowed). A
    // destination larger than the source repeats it; relative references shift by the offset.
    void CopyRange(int dstRow1, int dstCol1, int dstRow2, int dstCol2, const Workbook& src, int srcRow1,
                   int srcCol1, int srcRow2, int srcCol2, CopyKind kind = CopyKind::All);
    void CopyCells(int dstSheet, const Range& dst, const Workbook& src, int srcSheet, const Range& srcRange,
                   CopyKind kind = CopyKind::All, bool asUser = false);
    // Copies a whole sheet (cells, formats, row and column sizes, view, page setup); from row
    // `valuesFrom` on, the formulas land as their results, as a copy of values over them would
    // leave them.
    void CopySheetFrom(const Workbook& src, int srcSheet, int dstSheet, int valuesFrom = kMaxRows + 1);
    void ClearRange(int row1, int col1, int row2, int col2, ClearKind kind, bool asUser = false);
    void ClearCells(int sheet, const Range& range, ClearKind kind, bool asUser = false);
    // Sorts the rows of the range (or its columns when !byRows) by up to four keys. Numbers come
    // before texts, texts compare without regard to case, empty cells go last whatever the order.
    void Sort(int sheet, const Range& range, bool byRows, const std::vector<SortKey>& keys,
              bool asUser = false);
    // Copies the first row (column) of the range over the others.
    void FillDown(int sheet, const Range& range);
    void FillRight(int sheet, const Range& range);
    // Replaces a text in the entries of the range's cells and enters each changed cell again;
    // returns how many cells changed.
    int ReplaceInRange(int sheet, const Range& range, const QString& find, const QString& replaceBy,
                       bool matchCase = false);
    // Deletes the rows below the last data row and the columns right of the last data column of
    // every sheet, and sets the extents to the data.
    void RemoveBottomLinesRightCols();
    // Deletes the empty rows below `lastRow` and the empty columns right of `lastCol` of one sheet
    // (their cells, heights, widths and formats). Only empty cells go, so no reference changes;
    // the extent the sheet shows stays as it is.
    void DeleteBeyond(int sheet, int lastRow, int lastCol);

    // ---- page setup and page breaks -----------------------------------------------------------
    const PageSetup& Page(int sheet = 0) const { return SheetAt(sheet).page; }
    // Raises BadPageMargins on negative margins and InvalidPrintArea on an area that is no
    // reference list (";" and "," both separate ranges).
    void SetPageSetup(const PageSetup& page, int sheet = 0);
    void SetPrintArea(const QString& area, int sheet = 0);
    void SetPrintTitles(const QString& titles, int sheet = 0);
    void AddRowPageBreak(int row, int sheet = 0);
    void AddColPageBreak(int col, int sheet = 0);
    void RemoveRowPageBreak(int row, int sheet = 0);
    void RemoveColPageBreak(int col, int sheet = 0);
    void ClearPageBreaks(int sheet = 0);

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

    int Resolve(int sheet) const;
    void Check(int row, int col) const;
    void Check(const Range& range) const;
    void Touched(int sheet, const Range& range);
    void RequireUnlocked(int sheet, const Range& range, const QString& message) const;
    void Dirty();
    // A copy of a workbook whose results are up to date keeps them: only its volatile formulas are
    // recalculated.
    void CopyStateFrom(const Workbook& other);
    // Same, taking the other's storage instead of copying it (the other is left empty); its
    // results are recalculated unless resultsCurrent says they were up to date.
    void TakeStateFrom(Workbook&& other, bool resultsCurrent);
    // A new recalculation engine over the cells, registering every formula.
    void ResetCalculation(bool resultsCurrent);
    uint32_t MapStyle(const Workbook& src, uint32_t style);
    // CopyCells; the formulas written are registered unless the caller registers a wider area.
    // From source row `valuesFrom` on, formulas are written as their results.
    void CopyBlock(int ds, const Range& dst, const Workbook& src, int srcSheet, const Range& from, CopyKind kind,
                   bool asUser, bool registerFormulas, int valuesFrom = kMaxRows + 1);
    // ClearCells on a resolved sheet, telling the recalculation only when `notify`; returns whether
    // it removed a formula.
    bool ClearBlock(int s, const Range& range, ClearKind kind, bool notify);
    void StoreEntry(int sheet, int row, int col, const QString& entry);
    void StoreFormula(int sheet, int row, int col, std::shared_ptr<formula::Formula> f);
    void ValuesChanged(int sheet, const Range& range);
    // After the cells of `replaced` changed places or contents while every other cell kept its
    // place (copy, fill, sort, clear, sheets removed or relinked): applies `adjust`, when given, to
    // every formula and name definition, then registers again and recalculates only the replaced
    // cells, the formulas and names `adjust` changed, and what reads them.
    void FormulasReplaced(const std::vector<formula::Area>& replaced,
                          const std::function<bool(formula::Formula&, int hostSheetId)>& adjust = {});
    // After the block `from` of sheet `sheetId` moved by (dr, dc) on its sheet: references into it
    // follow, and only the formulas whose result may differ (and what reads them) are
    // recalculated.
    void FormulasMovedWithBlock(int sheetId, const Range& from, int dr, int dc);
    // Adds to `changedNames` every name whose definition reads one of them, directly or not.
    void AddNamesReadingThem(std::vector<QString>& changedNames) const;
    // What a reference adjustment did: the formulas and names it rewrote (to register again) and
    // those whose value may change (to recalculate), names reading them included.
    struct AdjustTally {
        std::vector<formula::CellKey> rewritten, dirty;
        std::vector<QString> changedNames, dirtyNames;
    };
    // A formula cell found for an adjustment: where it is and what it holds.
    struct FormulaAt {
        formula::CellKey cell;
        FormulaSlot* slot;
    };
    // Applies `change` to every formula (or only those of `cells`, when given) and every name
    // definition (isName tells which), with an effect in which the change records how the
    // formula's own cell moved, and tallies the outcome.
    AdjustTally
    AdjustAndTally(const std::function<bool(formula::Formula&, int hostSheetId, int row, int col, bool isName,
                                            formula::Formula::Effect& effect)>& change,
                   const std::vector<FormulaAt>* cells = nullptr);
    void ConnectRecalcEvents();
    void ShiftObjects(Worksheet& ws, const Range& range, Shift shift, int count, bool insert);
    // Applies `change` to every formula (or only those of `cells`, in their order) and every name
    // definition, with the cell holding each formula or the name for a name definition (row 0);
    // copies shared ones before changing.
    void AdjustFormulasAt(const std::function<bool(formula::Formula&, int hostSheetId, int row, int col,
                                                   const QString* name)>& change,
                          const std::vector<FormulaAt>* cells = nullptr);
    // After rows or columns of sheet `sheetId` were inserted or deleted: adjusts the formulas the
    // change can reach and recalculates only those whose result may have changed, and what reads
    // them.
    void FormulasShifted(int sheetId, const Range& range, Shift shift, bool insert);
    // The formulas an insertion or deletion over `range` can change, where they are once the cells
    // moved, in the order of a walk of the workbook: those of the band that moved and those
    // reading into it. Found through the dependency index, which names every formula by where it
    // was; nullopt when that index does not account for every formula, and all must be visited.
    std::optional<std::vector<FormulaAt>> FormulasAShiftReaches(int sheetId, const Range& range, Shift shift,
                                                                bool insert);
    // References to sheet names the workbook lacked follow a sheet that now has the name.
    void RelinkSheetReferences();
    bool ReplaceInFormulaNames(int sheet, int row, int col, const QString& find, const QString& replaceBy,
                               Qt::CaseSensitivity cs);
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
    // The measures of the fitted texts, kept from one fit to the next: the rows of one sheet
    // shown after another repeat their words.
    TextMetrics& Metrics();
    std::unique_ptr<TextMetrics> metrics_;
};

} // namespace sheet
