#pragma once
#include "platform/sheet/formula/CellAccess.h"
#include "platform/sheet/formula/Reference.h"
#include "platform/sheet/formula/Value.h"
#include <QString>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace sheet::formula {

// Raised (as basic::Error) by Compile for a text that is not a formula of the language.
inline constexpr int32_t kErrInvalidFormula = 20100;

// Blocks of whole rows deleted from one sheet at once, each named by its first and last row before
// any is deleted, in increasing order and apart from one another.
class DeletedRows {
public:
    explicit DeletedRows(std::vector<std::pair<int, int>> blocks);
    const std::vector<std::pair<int, int>>& Blocks() const { return blocks_; }
    // How many of the rows 1 to `row` are left.
    int Left(int row) const;
    // How far up a row now at `row` moved: the rows of the blocks above where it was.
    int RaisedBy(int rowNow) const;

private:
    std::vector<std::pair<int, int>> blocks_;
    std::vector<int> goneThrough_; // rows deleted up to the end of each block
    std::vector<int> landing_;     // where the row after each block is now
};

// Blocks of empty whole rows opened in one sheet at once, each named by the row before which it
// opens and its count, the row as it is before any block opens; in increasing order of rows, no
// two before the same row.
class InsertedRows {
public:
    InsertedRows() = default;
    explicit InsertedRows(std::vector<std::pair<int, int>> blocks);
    // Adds rows opened afterwards, each named by the row before which it opens and its count, the
    // row as it is once the blocks already held opened and before any of these: the blocks then
    // move a row as the earlier openings followed by these would.
    void ThenOpened(const std::vector<std::pair<int, int>>& later);
    const std::vector<std::pair<int, int>>& Blocks() const { return blocks_; }
    // Where a row that was at `row` is now (past the sheet's end when pushed off it).
    int Moved(int row) const;
    // How far down a row now at `rowNow` (none of the new ones) moved: the rows opened above it.
    int LoweredBy(int rowNow) const;
    // Each block as its first and last row before any opens.
    std::vector<std::pair<int, int>> Spans() const;

private:
    // The first row before the openings that lands at `rowNow` or below it.
    int FirstAtOrBelow(int rowNow) const;
    void Tally(size_t from);

    std::vector<std::pair<int, int>> blocks_;
    std::vector<int> openedThrough_; // rows opened up to the end of each block
    std::vector<int> landing_;       // where the row each block opens before is now
};

// References read and written in A1 form ($C$5, Sheet!A1:B2) or in R1C1 form (R5C3, R[-1]C).
enum class Notation { A1, R1C1 };

// Direction in which cells give way on an insertion or close up on a deletion: Rows moves the cells
// below the area (whole rows when the area spans every column), Columns the cells to its right.
enum class Shift { Rows, Columns };

// One formula in compiled form: the parsed expression in evaluation order, with every reference held
// as an absolute position of the workbook, so structure changes shift it without parsing again.
// Texts are passed without the leading "="; the stored form is canonical: English function names,
// "." for decimals, "," between arguments, no blanks outside texts.
class Formula {
public:
    // Sheet identifier of an unqualified reference: the sheet of the cell holding the formula.
    static constexpr int kHostSheet = -1;
    // Sheet identifier of a reference to a sheet name the workbook does not have: evaluates #REF!.
    static constexpr int kUnknownSheet = -2;

    struct RefCorner {
        int row = 1;
        int col = 1;
        bool rowAbs = false;
        bool colAbs = false;
    };
    struct RefItem {
        int sheet = kHostSheet;
        QString sheetName; // kept for kUnknownSheet only
        RefCorner a;
        RefCorner b; // equals a for a single cell
        bool isRange = false;
        bool invalid = false;   // the referenced cells were deleted: #REF!
        bool wholeCols = false; // A:C, rows 1..kMaxRow whatever rows are inserted or deleted
        bool wholeRows = false; // 1:3, columns 1..kMaxCol
        // Read as a set of cells by an aggregate or lookup function (SUM(A1:A9)), so the result
        // does not depend on the position of the formula reading it.
        bool readAsSet = false;
    };
    // The sheet written before a defined name (Sheet!Name); names are workbook-wide, the
    // qualifier only has to name an existing sheet.
    struct NameQualifier {
        int sheet = kUnknownSheet;
        QString sheetName; // kept for kUnknownSheet only
    };
    // What a structure change did to the result of a formula. In: how far the formula's own
    // cell moved. Out: whether its result may differ now, so that only such formulas (and what
    // reads them) need recalculating. References that moved together with the cells they read
    // keep the result; grown, shrunk, lost or overtaken references, and formulas that depend on
    // their own position (ROW(), a range read through the formula's own row), do not.
    struct Effect {
        int hostDRow = 0;
        int hostDCol = 0;
        bool valueMayChange = false;
    };
    enum class TokKind : uint8_t {
        Number,
        Text,
        Boolean,
        Error,
        Ref,
        Name,
        Binary,
        Unary,
        Percent,
        Paren,
        Function,
        Missing
    };
    // Binary operator codes, also the canonical spellings' order.
    // Union joins references into a list, written "," inside parentheses: SUM((A1:A3,C1:C3)).
    enum BinOp : uint8_t {
        Add,
        Sub,
        Mul,
        Div,
        Pow,
        Concat,
        Eq,
        Ne,
        Lt,
        Le,
        Gt,
        Ge,
        RangeOp,
        Intersect,
        Union
    };
    // What a reference token reads, copied from its reference item: evaluation finds it in the
    // token itself instead of in another block of memory, which is what a recalculation of many
    // formulas waits on. The sheet is kHostSheet, an identifier, or kUnknownSheet when the
    // reference cannot be read.
    struct TokenRef {
        int32_t sheet;
        int32_t row1;
        int32_t row2;
        int16_t col1;
        int16_t col2;
    };
    struct Token {
        TokKind kind = TokKind::Number;
        uint8_t op = 0;    // BinOp, unary sign (0 minus, 1 plus), ErrorCode, boolean
        int16_t argc = 0;  // Function: number of arguments
        int32_t index = 0; // Text/Name: into texts; Ref: into refs; Function: repository id
        // Function: spelling as written for unknown functions (into texts); Name: its sheet
        // qualifier (into qualifiers), -1 when unqualified.
        int32_t nameIndex = -1;
        union {
            double number = 0; // Number
            TokenRef ref;      // Ref, kept in step with refs by SyncRefTokens
        };
    };

    Formula() = default;

    // Parses `text` written at cell `at` (relative R1C1 references count from it). Sheet names are
    // resolved through `sheets`; an unquoted sheet name containing blanks is accepted when the
    // workbook has a sheet of that name. French function names are accepted as aliases. Raises
    // basic::Error(kErrInvalidFormula) with a description of the fault.
    static Formula Compile(const QString& text, const CellKey& at, const SheetNames& sheets,
                           Notation notation = Notation::A1);

    // The canonical text of the formula held by the cell `at`.
    QString ToText(const CellKey& at, const SheetNames& sheets, Notation notation = Notation::A1) const;
    // The text of the copy by `offset` held by the cell `at` (see Offset).
    QString ToText(const CellKey& at, const SheetNames& sheets, Notation notation, const Offset& offset) const;

    // The result of the formula held by the cell `at`. A single-cell reference result gives that
    // cell's value (0 for an empty one); a range result gives the cell of the same row or column as
    // `at`, else #VALUE!.
    Value Evaluate(const CellKey& at, const CellAccess& access) const;
    // The result of the copy by `offset` held by the cell `at`, as Copied(offset) would give it.
    Value Evaluate(const CellKey& at, const CellAccess& access, const Offset& offset) const;

    // Every area the formula reads directly (defined names not expanded), unqualified references
    // resolved to `hostSheet`; areas of invalid or unknown-sheet references are left out.
    std::vector<Area> References(int hostSheet) const;
    // The defined names used as operands, as written.
    std::vector<QString> Names() const;
    bool UsesName(const QString& name) const; // without regard to case
    bool UsesNames() const;
    // A reference to rows of sheet `sheetId` (seen from a formula on that sheet) that ends at the
    // sheet's last row without being a whole column.
    bool ReachesLastRow(int sheetId) const;
    // Holds a function whose result changes without any input changing (NOW, TODAY).
    bool IsVolatile() const { return volatile_; }
    // Holds ROW or COLUMN, or a range that is not read as a set of cells: its result depends on
    // where the formula and its references are.
    bool IsPositional() const;
    bool IsEmpty() const { return tokens_.empty(); }

    // Structure changes of sheet `sheetId` seen from a formula held on `hostSheet`. Each returns
    // true when a reference changed. References to deleted cells become #REF!; ranges grow on
    // insertions inside them and shrink on deletions of part of them.
    bool InsertCells(int hostSheet, int sheetId, const Rect& area, Shift shift);
    bool DeleteCells(int hostSheet, int sheetId, const Rect& area, Shift shift);
    // Same, reporting in `effect` whether the result may have changed (see Effect).
    bool InsertCells(int hostSheet, int sheetId, const Rect& area, Shift shift, Effect& effect);
    bool DeleteCells(int hostSheet, int sheetId, const Rect& area, Shift shift, Effect& effect);
    // Same as deleting the blocks of whole rows `rows` of sheet `sheetId` one after the other.
    bool DeleteRows(int hostSheet, int sheetId, const DeletedRows& rows, Effect& effect);
    // Same as opening the blocks of whole rows `rows` of sheet `sheetId` one after the other.
    bool InsertRows(int hostSheet, int sheetId, const InsertedRows& rows, Effect& effect);
    // The block `src` of `srcSheet` moved by (dRow, dCol) to `dstSheet` (cut and paste, MoveRange):
    // references into it follow, single-cell references to the cells it covered in its new place
    // become #REF!. `hostBefore` and `hostAfter` are the formula's own sheet before and after the
    // move (they differ when the formula itself was in the moved block and changed sheet).
    bool MoveCells(int hostBefore, int hostAfter, int srcSheet, const Rect& src, int dstSheet, int dRow,
                   int dCol);
    // Same, reporting in `effect` whether the result may have changed: a reference lost to the
    // block, a reference that stayed while cells under it left or were overwritten, or a formula
    // that moved (effect's host offsets) while its result depends on where it is. References
    // that followed their cells keep the result.
    bool MoveCells(int hostBefore, int hostAfter, int srcSheet, const Rect& src, int dstSheet, int dRow,
                   int dCol, Effect& effect);
    // A sheet removed from the workbook: references to it become #REF!; a name qualified by it
    // keeps the sheet's last name `sheetName` and evaluates #REF! until such a sheet exists again.
    bool SheetDeleted(int sheetId, const QString& sheetName = {});
    // References and name qualifiers written for a sheet name the workbook lacked now point at
    // the sheet of that name, when `sheets` has one (a sheet inserted or renamed).
    bool RelinkSheets(const SheetNames& sheets);
    // Every use of the defined name `from` (without regard to case) now reads `to`, which must be
    // a valid name; returns true when one was found.
    bool RenameName(const QString& from, const QString& to);
    // Replaces `find` by `replaceBy` inside the names the formula uses, when every occurrence of
    // `find` in the formula's text lies within such a name and each result is still a name (not
    // a cell reference); otherwise changes nothing and returns false. The sound form of a text
    // replacement that renames a family of names (prefix_ to other prefix_).
    bool ReplaceInNames(const QString& find, const QString& replaceBy, Qt::CaseSensitivity cs,
                        const CellKey& at, const SheetNames& sheets);

    // The formula copied by (dRow, dCol) (copy, fill, sort, "row 2 formula translated to row r"):
    // relative parts shift, absolute parts stay; a reference shifted out of the sheet is #REF!.
    Formula Copied(int dRow, int dCol) const;
    Formula Copied(const Offset& offset) const { return Copied(offset.dRow, offset.dCol); }
    // Whether the copy by (dRow, dCol) is this formula read with its relative parts moved, and
    // nothing else: no reference leaves the sheet nor turns its corners over. Such a copy may
    // share this compiled formula, keeping only its offset.
    bool CopiesByOffset(int dRow, int dCol) const;
    // What the reference token `t` reads in the copy by `offset`: its relative parts moved. Only
    // for copies CopiesByOffset allows.
    TokenRef RefOf(const Token& t, const Offset& offset) const {
        if (offset.IsZero() || t.ref.sheet == kUnknownSheet)
            return t.ref;
        const RefItem& r = refs_[static_cast<size_t>(t.index)];
        TokenRef m = t.ref;
        if (!r.a.rowAbs)
            m.row1 += offset.dRow;
        if (!r.b.rowAbs)
            m.row2 += offset.dRow;
        if (!r.a.colAbs)
            m.col1 = static_cast<int16_t>(m.col1 + offset.dCol);
        if (!r.b.colAbs)
            m.col2 = static_cast<int16_t>(m.col2 + offset.dCol);
        return m;
    }
    // The corners of reference item `r` in the copy by `offset` (as RefOf moves them).
    static Rect MovedRect(const RefItem& r, const Offset& offset) {
        return Rect{r.a.row + (r.a.rowAbs ? 0 : offset.dRow), r.a.col + (r.a.colAbs ? 0 : offset.dCol),
                    r.b.row + (r.b.rowAbs ? 0 : offset.dRow), r.b.col + (r.b.colAbs ? 0 : offset.dCol)};
    }
    // Sheet references mapped by name from the workbook `from` to the workbook `to` (copies
    // between workbooks never refer to the source workbook); a name `to` lacks gives #REF!.
    void RebindSheets(const SheetNames& from, const SheetNames& to);

    const std::vector<Token>& Tokens() const { return tokens_; }
    const std::vector<RefItem>& Refs() const { return refs_; }
    const std::vector<QString>& Texts() const { return texts_; }
    const std::vector<NameQualifier>& Qualifiers() const { return quals_; }

private:
    friend class Parser;
    bool Shifted(int hostSheet, int sheetId, const Rect& area, Shift shift, bool insert, Effect* effect);
    bool Moved(int hostBefore, int hostAfter, int srcSheet, const Rect& src, int dstSheet, int dRow, int dCol,
               Effect* effect);
    // Blocks of whole rows of sheet `sheetId` deleted or opened from row `firstMoved` on: `ends`
    // moves a reference's first and last rows, false when none of its rows is left.
    bool WholeRowsMoved(int hostSheet, int sheetId, int firstMoved, Effect& effect,
                        const std::function<bool(int& first, int& last)>& ends);
    // Copies every reference item into its tokens; each change of the items ends with it.
    void SyncRefTokens();

    std::vector<Token> tokens_;
    std::vector<RefItem> refs_;
    std::vector<QString> texts_;
    std::vector<NameQualifier> quals_;
    bool volatile_ = false;
    bool positional_ = false; // ROW or COLUMN used
};

// Convenience for callers that hold texts: compiles `text` written at `from` and renders it as
// copied to `to` (the "formula of row 2 translated to row r" operation).
QString TranslateFormulaText(const QString& text, const CellKey& from, const CellKey& to,
                             const SheetNames& sheets);

} // namespace sheet::formula
