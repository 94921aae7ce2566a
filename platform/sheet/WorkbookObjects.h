#pragma once
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/sheet/CellFormat.h"
#include "platform/sheet/DrawingObject.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/Worksheet.h"
#include "platform/sheet/formula/Formula.h"
#include "platform/sheet/formula/RecalcManager.h"

// The drawing objects of the sheets of a workbook: adding, changing, walking, selecting and
// deleting them, and moving them with the cells they stand on.
namespace sheet {

class Workbook;

class WorkbookObjects {
public:
    explicit WorkbookObjects(Workbook& book);
    WorkbookObjects(const WorkbookObjects&) = delete;
    WorkbookObjects& operator=(const WorkbookObjects&) = delete;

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
    int ObjectCount(int sheet = 0) const;
    void SelectObject(int id, bool addToSelection = false, int sheet = 0);
    void ClearObjectSelection(int sheet = 0);
    int SelectedObjectCount(int sheet = 0) const;
    int SelectedObjectId(int index, int sheet = 0) const; // index from 1
    void DeleteSelectedObjects(int sheet = 0);

private:
    friend class Workbook;
    friend class WorkbookRanges;
    void ShiftObjects(Worksheet& ws, const Range& range, Shift shift, int count, bool insert);
    Workbook& wb() { return wb_; }
    const Workbook& wb() const { return wb_; }
    Workbook& wb_;
};

} // namespace sheet
