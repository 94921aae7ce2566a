#pragma once
#include <QString>
#include <cstdint>
#include <vector>

namespace sheet {
class Workbook;
}

// The spreadsheet text form of a task text (WPRDataMemo): the number of lines, then 14 fields per
// line, every item followed by "|~|"; stored in pieces of 128 characters, the last one padded
// with spaces.
namespace TaskTextForm {

inline const QString Separator = QStringLiteral("|~|");
inline constexpr int PieceLength = 128;

struct Line {
    QString text;
    int hAlign = 2; // 2 left, 3 centre, 4 right, 6 justified
    bool wordWrap = true;
    int vAlign = 3;
    int orientation = 0;
    QString fontName = QStringLiteral("Arial");
    double fontSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int color = 0;
    bool outline = false;
    bool shadow = false;
    bool operator==(const Line&) const = default;
};

// The line of a sheet cell: its text, alignment and font as a task memo records them.
Line LineOfCell(const sheet::Workbook& book, int sheet, int row, int col);

// The form of the lines, numbers with the leading space of non-negative numbers (" 3", "-1").
QString Encode(const std::vector<Line>& lines);
// The encoded value padded with spaces to a whole number of pieces.
QString ToStored(const QString& encoded);
// The lines of a stored value; raises 13 when the value is not of this form.
std::vector<Line> Decode(const QString& stored);

} // namespace TaskTextForm

// The task memo as the bill records it and every reader of WPRDataMemo takes it: the lines above
// (sizes in twentieths of a point), then, when the block has them, the texts of column A of its
// rows 2 to N, each followed by the separator. Texts are stored as they are: a text holding the
// separator cannot be recorded, and the callers refuse it before it gets here.
namespace TaskTextForm {

// A memo longer than this is compacted when it is read.
inline constexpr int CompactAbove = 16383;

// One row record read item by item: bit k of `unread` is set when item k + 1 could not be read,
// and the line then holds the item's default.
struct ReadLine {
    Line line;
    uint16_t unread = 0;
};
struct ReadMemo {
    std::vector<ReadLine> lines;
    // Column A of rows 2 to N; empty for a memo that ends after its row records.
    std::vector<QString> labels;
    bool hasLabels = false;
};

// The record of a task never recorded: one row holding one blank, left-aligned, Arial 10 points.
const QString& DefaultMemo();
bool HoldsSeparator(const QString& text);
// The lines and the column A texts of rows 2 to N, each item followed by the separator.
QString EncodeMemo(const std::vector<Line>& lines, const std::vector<QString>& labels);
// Whatever can be read, item by item, never raising: the row count (or, when it cannot be read,
// the number of whole records), the row records and the column A texts. A blank memo reads as
// the default record.
ReadMemo DecodeMemo(const QString& text);
// The stored value cut into its blocks of PieceLength characters, the last one padded.
std::vector<QString> Blocks(const QString& encoded);
// The text of a stored value and whether it must be compacted: a value longer than CompactAbove
// whose trailing blocks are blank loses those blocks and the trailing blanks (an inner blank
// block stays, it is part of a text); `compacted` is then the stored form to write back.
struct StoredText {
    QString text;
    bool compact = false;
    QString compacted;
};
StoredText ReadStored(const QString& stored);

} // namespace TaskTextForm
