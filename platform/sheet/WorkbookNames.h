#pragma once
#include <QString>
#include <array>
#include <cstdint>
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

// The defined names of a workbook: listing, defining, deleting and renaming them.
namespace sheet {

struct DefinedNameEntry {
    QString name; // as given
    std::shared_ptr<formula::Formula> compiled;
    int hostSheetId = 0; // sheet whose unqualified references the definition means
};

class Workbook;

class WorkbookNames {
public:
    explicit WorkbookNames(Workbook& book);
    WorkbookNames(const WorkbookNames&) = delete;
    WorkbookNames& operator=(const WorkbookNames&) = delete;

    int NameCount() const;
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
    // DeleteDefinedName on each of `names` in turn, the formulas read once for all of them rather
    // than once for each: the same names go and the same stay. Returns those a formula kept; a
    // name the workbook does not have is passed over.
    std::vector<QString> DeleteUnusedNames(const std::vector<QString>& names);
    // Gives a name another name, in its definition and in every formula and definition using it.
    // Raises NoSuchName, or InvalidName when `to` is no valid name or is another existing name.
    void RenameDefinedName(const QString& from, const QString& to);
    static bool IsValidName(const QString& name);
    const std::map<QString, DefinedNameEntry>& Names() const;
    // Moves whenever a name is defined, deleted or renamed, or the names are replaced as a whole
    // (a copy of another book, a file read, the book cleared); no two states of any books share
    // one. The references of a definition following its cells when rows or sheets move are not
    // counted: they move as a cell's formula does.
    uint64_t ChangeCount() const { return change_; }

private:
    friend class Workbook;
    static uint64_t NextChange();
    void Changed() { change_ = NextChange(); }
    Workbook& wb() { return wb_; }
    const Workbook& wb() const { return wb_; }
    Workbook& wb_;
    uint64_t change_ = NextChange();
};

} // namespace sheet
