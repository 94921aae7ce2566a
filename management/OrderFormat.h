#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The order file of the ordering program: the format description file that lays out its fields
// (names, lengths, separator), and the lines it holds, one per exported nomenclature row.
namespace OrderFormat {

// The build-up fields the format names read.
enum class Kind { Text, Quantity, PerUnit };
struct Field {
    Kind kind = Kind::Text;
    int field = 0;   // the build-up field read (the numerator of a per-unit value)
    int divisor = 0; // per unit: the quantity's field
    int length = 100;
};
struct Layout {
    bool hasSeparator = false;
    QChar separator;
    std::vector<Field> fields;
};

// The layout a format file's lines describe: the last separator line wins, comment and blank
// lines are skipped, at most 101 recognised field lines are used.
Layout Parse(const QStringList& lines);
// The file read (errors of the file layer raised as they are).
Layout Read(const QString& windowsPath);

// One exported row: the trimmed text and the number of a build-up field's cell.
struct RowSource {
    std::function<QString(int field)> text;
    std::function<double(int field)> number;
};
// The row's line, without its line end.
QString Line(const Layout& layout, const RowSource& row);
// The lines written as the order file: Windows-1252, each ended by CR LF, through a temporary
// file renamed over the target, so that a failure leaves the previous file as it was.
void Write(const QString& windowsPath, const QStringList& lines);

QString ReadErrorMessage(int number, const QString& description);
QString WriteErrorMessage(int number, const QString& description);

} // namespace OrderFormat
