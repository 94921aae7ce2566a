#pragma once
#include <QString>
#include <vector>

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

// The form of the lines, numbers with the leading space of non-negative numbers (" 3", "-1").
QString Encode(const std::vector<Line>& lines);
// The encoded value padded with spaces to a whole number of pieces.
QString ToStored(const QString& encoded);
// The lines of a stored value; raises 13 when the value is not of this form.
std::vector<Line> Decode(const QString& stored);

} // namespace TaskTextForm
