/*
 * Keeps a sheet's drawing objects in one vector, whose order FirstObjectId and NextObjectId
 * follow, and finds them by a linear search on id. Adding and replacing check the anchor before
 * the sheet is reached. The selection is a separate list of ids on the same sheet, so deleting an
 * object must also take its id out of that list. Adding, replacing and deleting end with a call to
 * Touched; selecting and shifting do not.
 */
#include <algorithm>

#include "platform/sheet/Workbook.h"

// Drawing objects of the sheets.
namespace sheet {

namespace {

auto FindObject(std::vector<DrawingObject>& objects, int id) {
    return std::find_if(objects.begin(), objects.end(), [&](const DrawingObject& o) { return o.id == id; });
}
auto FindObject(const std::vector<DrawingObject>& objects, int id) {
    return std::find_if(objects.begin(), objects.end(), [&](const DrawingObject& o) { return o.id == id; });
}

// Rows and columns count from 1 and both ends are inclusive, so an object inside a single cell
// (row1 == row2) passes.
void CheckAnchor(const DrawingObject& o) {
    if (o.row1 < 1 || o.row2 > kMaxRows || o.row1 > o.row2 || o.col1 < 1 || o.col2 > kMaxCols ||
        o.col1 > o.col2)
        Fail(err::InvalidArgument);
}

} // namespace

int Workbook::AddObject(const DrawingObject& object, int sheet) {
    CheckAnchor(object);
    Worksheet& ws = SheetAt(sheet);
    DrawingObject o = object;
    // The id the caller filled in is overwritten. The counter belongs to the workbook, not to the
    // sheet, and advances only after the anchor check and the sheet lookup.
    o.id = nextObjectId_++;
    ws.objects.push_back(o);
    Touched(Resolve(sheet), Range{o.row1, o.col1, o.row2, o.col2});
    return o.id;
}

void Workbook::SetObject(const DrawingObject& object, int sheet) {
    CheckAnchor(object);
    Worksheet& ws = SheetAt(sheet);
    auto it = FindObject(ws.objects, object.id);
    if (it == ws.objects.end())
        Fail(err::NoSuchObject);
    *it = object;
    Touched(Resolve(sheet), Range::All());
}

const DrawingObject& Workbook::Object(int id, int sheet) const {
    const Worksheet& ws = SheetAt(sheet);
    auto it = FindObject(ws.objects, id);
    if (it == ws.objects.end())
        Fail(err::NoSuchObject);
    // The reference points into the sheet's vector, so adding or deleting an object there can
    // leave it dangling.
    return *it;
}

bool Workbook::HasObject(int id, int sheet) const {
    const Worksheet& ws = SheetAt(sheet);
    return FindObject(ws.objects, id) != ws.objects.end();
}

void Workbook::DeleteObject(int id, int sheet) {
    Worksheet& ws = SheetAt(sheet);
    auto it = FindObject(ws.objects, id);
    if (it == ws.objects.end())
        Fail(err::NoSuchObject);
    ws.objects.erase(it);
    auto& sel = ws.selectedObjects;
    sel.erase(std::remove(sel.begin(), sel.end(), id), sel.end());
    Touched(Resolve(sheet), Range::All());
}

int Workbook::FirstObjectId(int sheet) const {
    const Worksheet& ws = SheetAt(sheet);
    return ws.objects.empty() ? 0 : ws.objects.front().id;
}

int Workbook::NextObjectId(int id, int sheet) const {
    const Worksheet& ws = SheetAt(sheet);
    auto it = FindObject(ws.objects, id);
    // Zero answers both an unknown id and the last object, which ends a walk. The end test must
    // come first, as end() cannot be incremented.
    if (it == ws.objects.end() || ++it == ws.objects.end())
        return 0;
    return it->id;
}

void Workbook::SelectObject(int id, bool addToSelection, int sheet) {
    Worksheet& ws = SheetAt(sheet);
    if (FindObject(ws.objects, id) == ws.objects.end())
        Fail(err::NoSuchObject);
    if (!addToSelection)
        ws.selectedObjects.clear();
    // An id already selected keeps its place, so the list holds no duplicates and SelectedObjectId
    // counts in the order of selection.
    if (std::find(ws.selectedObjects.begin(), ws.selectedObjects.end(), id) == ws.selectedObjects.end())
        ws.selectedObjects.push_back(id);
}

void Workbook::ClearObjectSelection(int sheet) {
    SheetAt(sheet).selectedObjects.clear();
}

int Workbook::SelectedObjectId(int index, int sheet) const {
    const Worksheet& ws = SheetAt(sheet);
    if (index < 1 || index > int(ws.selectedObjects.size()))
        Fail(err::InvalidArgument);
    return ws.selectedObjects[index - 1];
}

void Workbook::DeleteSelectedObjects(int sheet) {
    Worksheet& ws = SheetAt(sheet);
    // DeleteObject erases from selectedObjects, so the loop needs its own copy of the ids.
    const std::vector<int> ids = ws.selectedObjects;
    for (int id : ids)
        DeleteObject(id, sheet);
}

void Workbook::ShiftObjects(Worksheet& ws, const Range& range, Shift shift, int count, bool insert) {
    // Objects follow whole rows and columns; a shift of a block of cells leaves them in place.
    const bool rows = shift == Shift::Down;
    if ((rows && !range.IsWholeRows()) || (!rows && !range.IsWholeCols()))
        return;
    const int at = rows ? range.row1 : range.col1;
    const int limit = rows ? kMaxRows : kMaxCols;
    // Each edge moves by itself, so an object can stretch or shrink. Three rows inserted at 5 turn
    // rows 4 to 6 into 4 to 9; with rows 5 to 7 deleted, an edge at 9 goes to 6.
    auto move = [&](int& v) {
        if (insert) {
            if (v >= at)
                v = std::min(limit, v + count);
        } else if (v >= at + count) {
            v -= count;
        } else if (v >= at) {
            v = std::max(1, at == 1 ? 1 : at);
        }
    };
    for (DrawingObject& o : ws.objects) {
        if (rows) {
            move(o.row1);
            move(o.row2);
        } else {
            move(o.col1);
            move(o.col2);
        }
    }
}

} // namespace sheet
