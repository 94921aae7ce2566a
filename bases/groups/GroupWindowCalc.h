#pragma once
#include "bases/groups/GroupWindowArea.h"

#include <QString>
#include <QStringList>
#include <cstdint>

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
    QString ChooseName(const QString& title, const QString& button, const QStringList& entries, bool& ok);

    QString CalcCacheFolder_;
};
