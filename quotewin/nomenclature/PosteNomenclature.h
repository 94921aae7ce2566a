#pragma once
#include "quotewin/shell/PosteArea.h"

#include <QChar>
#include <QString>
#include <cstdint>

// The nomenclature of a quotation window: the lists of supplies and labour that it draws from the
// build-up lines, grouped by its keys, and their refresh after a change. The nomenclature shows in
// the build-up sheet (grid 2); the refresh flag that the other areas raise is in the window's
// state.
class PosteNomenclature : public PosteArea {
public:
    using PosteArea::PosteArea;

    // Writes the nomenclature cell copied last into the active cell of the nomenclature.
    void PasteInNOM();
    // The find dialog over the sheet that shows the nomenclature. The dialog comes with the search
    // of the task tree; until then the call is only written into the journal.
    void ShowFindDialog();

    // --- The nomenclature sheet of view N and its cache (PosteNomenclature_Sheet.cpp). Until the
    // nomenclature is drawn from the build-up lines, a sheet built afresh is empty under the
    // headings of the nomenclature column set in force.
    // Reloads the sheet from the slot's cache when nothing asks for a rebuild (NeedANomRefresh
    // clear) and the cache is there; otherwise builds it, the cursor on row 1.
    void BuildNomenclatureSheet(bool quiet, bool restore);
    // Writes the sheet and its column headings from column 4 to the slot's cache, each to a
    // temporary name renamed over the file; keeps the last column in TheSavedLastColInNOM.
    // Raises the file error when either cannot be written.
    void WriteCache();
    // N is left: the sheet control is the build-up sheet's again, without the nomenclature's
    // column headings.
    void ReleaseSheet();

public:
    // --- The nomenclature's side of a selection change of the build-up sheet
    // (PosteNomenclature_Selection.cpp)
    void SelChangeNomenclature();

public:
    // --- The nomenclature's cache files in the private temporary folder
    // The nomenclature cache of a slot in the private temporary folder: the sheet ('T') and its
    // column headings from column 4, one a line ('Z').
    static QString NomenclatureCacheFile(int16_t slot, QChar kind);
    // The last used column of the nomenclature sheet when it was cached.
    int32_t TheSavedLastColInNOM = 0;
    // The task index of the branch whose lines the nomenclature lists; "" for the whole quotation.
    QString TheNomTreeSelector;

public:
    // --- The runs of the nomenclature build: set while one runs; a stop asked meanwhile ends it
    // at its next step, and the window's Timer11 starts the next.
    bool TheNomInPaging = false;
    bool ExitPaging = false;

    // --- The nomenclature's commands still to come (PosteNomenclature_Least.cpp): each records
    // its call on the window, and the tool-state engine keeps their tools disabled.
    // The nomenclature sorted, grouped and shown again (the work of Timer11).
    void GroupTheRowsInNom();
    void RefreshTheNoms();
    // The nomenclature written for the ordering program.
    void ExportToNomOrder();
};
