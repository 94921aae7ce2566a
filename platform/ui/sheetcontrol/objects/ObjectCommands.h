#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "platform/sheet/DrawingObject.h"
#include "platform/ui/sheetcontrol/objects/ObjectGeometry.h"

namespace sheet {
class Workbook;
}

// What the sheet control does with drawing objects on behalf of the user and of the program:
// inserting, drawing, colouring, copying between workbooks. Every new or pasted object becomes
// the selected one, as the program expects when it goes on with "the selected object".
namespace ui {

// Fixed frames of inserted objects, in cells.
inline constexpr int kChartFrameCols = 5;
inline constexpr int kChartFrameRows = 15;
inline constexpr int kControlFrameCells = 5;

// A chart over the selection's data, its frame running from the selection's top-left cell.
int InsertChart(sheet::Workbook& book, int sheet = 0);
// A check box or a drop-down list framed from the selection's top-left cell.
int InsertCheckBox(sheet::Workbook& book, int sheet = 0);
int InsertDropDown(sheet::Workbook& book, int sheet = 0);
// A new object of the given type over a position (the rectangle of draw mode, a placed control).
int AddObjectAt(sheet::Workbook& book, sheet::ObjectType type, const ObjectPosition& position, int sheet = 0);

void SelectAllObjects(sheet::Workbook& book, int sheet = 0);
// Id of the first selected object; NoSuchObject when none is selected.
int FirstSelectedObjectId(const sheet::Workbook& book, int sheet = 0);

// The colour command on the selected objects: a line takes it as its line colour; rectangles,
// ovals, arcs and pictures as their fill, keeping their pattern (an unfilled one turns solid).
// Returns how many objects changed.
int ApplyObjectColor(sheet::Workbook& book, int32_t color, int sheet = 0);

struct ObjectLine {
    int style = 1;
    int32_t color = 0;
    int weight = 1;
};
ObjectLine GetObjectLine(const sheet::Workbook& book, int id, int sheet = 0);
// Applies to every selected object; -1 keeps a value.
void ApplyObjectLine(sheet::Workbook& book, int style, int32_t color, int weight = -1, int sheet = 0);

struct ObjectFill {
    int pattern = 0;
    int32_t foreground = -1;
};
ObjectFill GetObjectFill(const sheet::Workbook& book, int id, int sheet = 0);
// A negative pattern keeps each object's; no foreground keeps each object's colour.
void ApplyObjectFill(sheet::Workbook& book, int pattern, std::optional<int32_t> foreground, int sheet = 0);

// The cell a check box or a drop-down list writes to ("B3", "$B$3", "Feuil2!$B$3"); false when the
// object has none or the text names no cell of the workbook.
bool LinkedCellOf(const sheet::Workbook& book, const sheet::DrawingObject& object, int& targetSheet, int& row,
                  int& col, int sheet = 0);
// The entries a drop-down list offers: the texts of its input range when it has one (row by row,
// at most kMaxDropDownItems), else its own entries.
inline constexpr int kMaxDropDownItems = 1000;
QStringList DropDownItems(const sheet::Workbook& book, const sheet::DrawingObject& object, int sheet = 0);
// The entry a drop-down list shows, from 1; 0 when none. The linked cell decides when it holds the
// number of an entry, so that a value typed there shows in the list.
int DropDownChoice(const sheet::Workbook& book, const sheet::DrawingObject& object, int sheet = 0);
// What a user's choice does: the object keeps the entry's number (from 1) and its linked cell gets
// it. Out-of-range numbers are refused (InvalidArgument).
void ChooseDropDownEntry(sheet::Workbook& book, int id, int entry, int sheet = 0);
// What a click on a check box does: it turns over and its linked cell gets TRUE or FALSE.
void ToggleCheckBox(sheet::Workbook& book, int id, int sheet = 0);

// Copies one object into a sheet of another workbook (or the same one) at the same place, with
// its look and settings; returns the new id, which is then the selected object of that sheet.
int CopyObject(const sheet::Workbook& src, int srcSheet, int id, sheet::Workbook& dst, int dstSheet = 0);

// The engine's own clipboard for objects: what the program copies is kept here, never on the
// system clipboard, so a paste works after the source workbook changed or closed.
class ObjectBuffer {
public:
    // Copies the selected objects of a sheet; false when none is selected.
    bool CopySelection(const sheet::Workbook& book, int sheet = 0);
    void Copy(const sheet::Workbook& book, const std::vector<int>& ids, int sheet = 0);
    // Adds copies at the positions they were copied from; they become the selection. Returns the
    // new ids in copy order.
    std::vector<int> Paste(sheet::Workbook& book, int sheet = 0) const;
    bool IsEmpty() const { return objects_.empty(); }
    int Count() const { return int(objects_.size()); }
    void Clear() { objects_.clear(); }

    static ObjectBuffer& Shared();

private:
    std::vector<sheet::DrawingObject> objects_;
};

} // namespace ui
