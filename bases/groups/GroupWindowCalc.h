#pragma once
#include "bases/groups/GroupWindowArea.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>

namespace sheet {
class Workbook;
}

// The calculation workbook of a group shown on the content sheet: its two sheets, its load from
// the group's XtendedCalc field or this window's cache, its save, its creation and removal, the
// names of the quotation's environment, the tools of its editing (variables, names, apparent
// unit and quantity, find and replace), and the results it writes back into the environment.
class GroupWindowCalc : public GroupWindowArea {
public:
    using GroupWindowArea::GroupWindowArea;

    void InitGroupSheetHeadings();
    void EnsureTwoSheets();
    void LoadGroupCalc(bool& Failed);
    void RecordTheSpreadsheet();
    void CreateGroupCalc();
    void DeleteGroupCalc();
    void DeleteCalcTempFiles();
    void DefineEnvNames();
    void DefineSheetVariable();
    void InsertNameInFormula();
    void ShowApparentQtyCells();
    void SetSIInGroups();
    void FindAndReplace();
    void WriteBackEnvironment();
    // This window's own cache of the workbooks changed outside edit mode, and the file of a group.
    QString CalcCacheFolder();
    QString CalcCacheFile(int32_t groupIndex);
    void RemoveCalcCacheFolder();

private:
    int32_t ShownGroupIndexForCalc() const;
    // The name dialog over this window's calculation workbook: its formulas, or with "TOWRITE"
    // its variables bound to `reference`.
    void PasteNameInGroup(const QString& mode, const QString& reference);
    static std::map<QString, QString> WriteNames(const sheet::Workbook& book);

    QString CalcCacheFolder_;
};
