#pragma once
#include "platform/sheet/formula/CellAccess.h"
#include "platform/sheet/formula/Reference.h"
#include "platform/sheet/formula/Value.h"
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace sheet::formula {

// Raised (as basic::Error) by Compile for a text that is not a formula of the language.
inline constexpr int32_t kErrInvalidFormula = 20100;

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
        bool invalid = false; // the referenced cells were deleted: #REF!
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
    enum BinOp : uint8_t { Add, Sub, Mul, Div, Pow, Concat, Eq, Ne, Lt, Le, Gt, Ge, RangeOp };
    struct Token {
        TokKind kind = TokKind::Number;
        uint8_t op = 0;         // BinOp, unary sign (0 minus, 1 plus), ErrorCode, boolean
        int16_t argc = 0;       // Function: number of arguments
        int32_t index = 0;      // Text/Name: into texts; Ref: into refs; Function: repository id
        int32_t nameIndex = -1; // Function: spelling as written for unknown functions (into texts)
        double number = 0;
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

    // The result of the formula held by the cell `at`. A single-cell reference result gives that
    // cell's value (0 for an empty one); a range result gives the cell of the same row or column as
    // `at`, else #VALUE!.
    Value Evaluate(const CellKey& at, const CellAccess& access) const;

    // Every area the formula reads directly (defined names not expanded), unqualified references
    // resolved to `hostSheet`; areas of invalid or unknown-sheet references are left out.
    std::vector<Area> References(int hostSheet) const;
    // The defined names used as operands, as written.
    std::vector<QString> Names() const;
    bool UsesName(const QString& name) const; // without regard to case
    // Holds a function whose result changes without any input changing (NOW, TODAY).
    bool IsVolatile() const { return volatile_; }
    bool IsEmpty() const { return tokens_.empty(); }

    // Structure changes of sheet `sheetId` seen from a formula held on `hostSheet`. Each returns
    // true when a reference changed. References to deleted cells become #REF!; ranges grow on
    // insertions inside them and shrink on deletions of part of them.
    bool InsertCells(int hostSheet, int sheetId, const Rect& area, Shift shift);
    bool DeleteCells(int hostSheet, int sheetId, const Rect& area, Shift shift);
    // The block `src` of `srcSheet` moved by (dRow, dCol) to `dstSheet` (cut and paste, MoveRange):
    // references into it follow, single-cell references to the cells it covered in its new place
    // become #REF!. `hostBefore` and `hostAfter` are the formula's own sheet before and after the
    // move (they differ when the formula itself was in the moved block and changed sheet).
    bool MoveCells(int hostBefore, int hostAfter, int srcSheet, const Rect& src, int dstSheet, int dRow,
                   int dCol);
    // A sheet removed from the workbook: references to it become #REF!.
    bool SheetDeleted(int sheetId);

    // The formula copied by (dRow, dCol) (copy, fill, sort, "row 2 formula translated to row r"):
    // relative parts shift, absolute parts stay; a reference shifted out of the sheet is #REF!.
    Formula Copied(int dRow, int dCol) const;
    // Sheet references mapped by name from the workbook `from` to the workbook `to` (copies
    // between workbooks never refer to the source workbook); a name `to` lacks gives #REF!.
    void RebindSheets(const SheetNames& from, const SheetNames& to);

    const std::vector<Token>& Tokens() const { return tokens_; }
    const std::vector<RefItem>& Refs() const { return refs_; }
    const std::vector<QString>& Texts() const { return texts_; }

private:
    friend class Parser;
    std::vector<Token> tokens_;
    std::vector<RefItem> refs_;
    std::vector<QString> texts_;
    bool volatile_ = false;
};

// Convenience for callers that hold texts: compiles `text` written at `from` and renders it as
// copied to `to` (the "formula of row 2 translated to row r" operation).
QString TranslateFormulaText(const QString& text, const CellKey& from, const CellKey& to,
                             const SheetNames& sheets);

} // namespace sheet::formula
