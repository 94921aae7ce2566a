#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

// A drawing object of a sheet: lines, shapes, charts, pictures and form controls. The model keeps
// what the program sets and reads back; drawing them is the sheet control's business.
namespace sheet {

// Object types with the numbers the callers use.
enum class ObjectType : int8_t {
    Line = 1,
    Rectangle = 2,
    Oval = 3,
    Arc = 4,
    Chart = 5,
    Picture = 8,
    CheckBox = 9,
    DropDown = 10
};

struct DrawingObject {
    int id = 0; // unique within the workbook, never reused
    ObjectType type = ObjectType::Rectangle;
    QString name;
    // Anchored to cells, so that the object moves with rows and columns: the top-left and
    // bottom-right cells and offsets in twips inside them.
    int row1 = 1, col1 = 1, row2 = 1, col2 = 1;
    int dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0;
    int32_t fillColor = -1; // Windows colour; -1 none
    int fillPattern = 0;
    int32_t lineColor = 0;
    int lineStyle = 1;  // 0 none, 1 solid, 2 dash, 3 dot ...
    int lineWeight = 1; // in 1/20 of a point steps as the callers give them
    bool visible = true;
    bool printable = true;
    QString text;        // caption of a control, title of a chart
    QStringList items;   // drop-down list entries
    int value = 0;       // check box state, selected entry
    QString linkedCell;  // cell reference the control writes to
    QString sourceRange; // chart data or drop-down input range
    QByteArray picture;  // image bytes as given (PNG, BMP...)
    bool operator==(const DrawingObject&) const = default;
};

} // namespace sheet
