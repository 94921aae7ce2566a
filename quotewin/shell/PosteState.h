#pragma once
#include "platform/db/DBEngine.h"

#include <QString>

namespace sheet {
class Workbook;
}

// What every area of a quotation window shares: the working copy's connections and recordsets,
// the three workbooks, the task being worked on and the flags that keep the areas from stepping on
// each other. The window owns one and lends it to its areas; an area keeps here only what another
// area reads or changes too, the rest stays with the area.
struct PosteState {
    // --- The working copy
    // The connection for build-up lines, rate tables and options.
    db::DatabasePtr MinuteObjectDatabase;
    // The task table's own connection.
    db::DatabasePtr WPRObject;
    // The recordset on the task table, in screen order for the tree.
    db::RecordsetPtr WPRCloneRecordset;

    // --- The workbooks, children of the window: the bill (grid 0), the environment (grid 1) and the
    // build-up sheet of the open task (grid 2).
    sheet::Workbook* BillBook = nullptr;
    sheet::Workbook* EnvironBook = nullptr;
    sheet::Workbook* BuildUpBook = nullptr;

    // --- The task being worked on: its index, empty when no build-up sheet is open.
    QString TaskCurrentlyOpen;

    // --- Guard and busy flags
    // Set by code that changes the sheets on its own account: the sheets' event handlers return at
    // once meanwhile.
    bool RunningRecall = false;
    bool Quitting = false;
    bool AdevisIsLoaded = false;
    // Non-zero when the quotation changed since it was last saved.
    int NeedToSave = 0;
    // Set while the file command loads the quotation, so the tree does not recalculate.
    bool MasterDoNotCalcTree = false;
    bool CalcReallyEverything = false;
    bool UnloadIsOver = false;
    bool MyFileIsReadOnly = false;
    bool ErrorWhileLoadingIt = false;
    QString ErrorMyTimeDev;
    // The environment workbook changed and is stored at the next save.
    bool RecordEnvironSheet = false;
    // Refreshes that a change leaves for the areas that show prices, nomenclatures and statistics.
    bool RedispatchPV = false;
    bool NeedANomRefresh = false;
    bool NeedAStatisticRefresh = false;
    // The user named between braces in the file name of a shared copy, upper case.
    QString TheGlobalSharingUSER;
};
