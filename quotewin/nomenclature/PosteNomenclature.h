#pragma once
#include "quotewin/shell/PosteArea.h"

#include <QChar>
#include <QString>
#include <cstdint>
#include <optional>

struct NomenclatureRun;
namespace Nomenclature {
struct PlannedRow;
}

// The nomenclature of a quotation window: the bill of materials that it draws from the build-up
// lines of the whole quotation or of a branch, sorted and grouped by its keys, with its totals,
// kept in a cache between two visits of view N and built again after a change. The nomenclature
// shows in the build-up sheet (grid 2). The refresh flag that the other areas raise and the
// run flags of a build (the stop request, the build running, the branch) are in the window's
// state; the keys and display modes are the quotation's settings on the window.
class PosteNomenclature : public PosteArea {
public:
    using PosteArea::PosteArea;

    // Writes the nomenclature cell copied last into the active cell of the nomenclature.
    void PasteInNOM();
    // The find dialog over the sheet that shows the nomenclature. The dialog comes with the search
    // of the task tree; until then the call is only written into the journal.
    void ShowFindDialog();

    // --- The nomenclature sheet of view N and its cache (PosteNomenclature_Sheet.cpp)
    // Builds the sheet from the build-up lines (NeedANomRefresh set, or no cache for the slot), or
    // reads it back from the slot's cache. Called by the view switch (calledOnViewSwitch: the
    // switch keeps the tools and windows), else with the tools of the view disabled meanwhile and
    // the user interface given back at the end; restoreCursorRow puts the cursor back on the row
    // that matches row 1 of the print buffer. Lets events run after each line: a stop request
    // (ExitPaging) ends it at its next check, and it never runs inside another build.
    void BuildNomenclatureSheet(bool calledOnViewSwitch, bool restoreCursorRow);
    // Writes the sheet and its column headings from column 4 to the slot's cache, each to a
    // temporary name renamed over the file; keeps the last column in TheSavedLastColInNOM.
    // Raises the file error when either cannot be written, and refuses a sheet that no build
    // finished (a stopped or refused one), which must be built again.
    void WriteCache();
    // N is left: the sheet control is the build-up sheet's again, without the nomenclature's
    // column headings.
    void ReleaseSheet();

    // --- The restart of a build (PosteNomenclature_Restart.cpp)
    // Timer11, the deferred rebuild after a change of the view's options: once, then the focus
    // back on the window.
    void Timer11_Timer();
    // The nomenclature built again from the lines, the cursor on row 1.
    void GroupTheRowsInNom();
    // Builds from the lines begun since the window opened (a reload from the cache is none).
    int Rebuilds = 0;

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

public:
    // The nomenclature sorted and shown again from the lines (PosteNomenclature_Restart.cpp).
    void RefreshTheNoms();
    // --- Still to come (PosteNomenclature_Least.cpp): records its call on the window, and the
    // tool-state engine keeps its tool disabled. The nomenclature written for the ordering program.
    void ExportToNomOrder();

private:
    // The parts of a build (PosteNomenclature_Sheet.cpp): the rebuild from the lines, the reload
    // from the cache, and what both do at the end. False when the build stopped.
    bool Rebuild(NomenclatureRun& run);
    bool Reload();
    bool Finish(bool calledOnViewSwitch, bool restoreCursorRow);
    // A build that failed gives the sheet, the windows and the tools back; the sheet is built
    // again at the next entry.
    void GiveBack(bool calledOnViewSwitch);
    // The build may go on: the window is still there and shows N, and nobody asked for a stop.
    bool MayGoOn() const;
    // One row of the plan written into the sheet: a line (PosteNomenclature_Lines.cpp) or a
    // summary row (PosteNomenclature_Summary.cpp).
    void WriteLineRow(NomenclatureRun& run, const Nomenclature::PlannedRow& row);
    void WriteSummaryRow(NomenclatureRun& run, const Nomenclature::PlannedRow& row);
    // The internal quantity of a task from the task tree, looked up once a build; none, after
    // telling the user once a build, for a task the tree lacks.
    std::optional<double> InternalQuantityOf(NomenclatureRun& run, const QString& task);
    // What the cache records beside the sheet: the column count, the mode of the build and the
    // layout it was built with.
    QString CacheStamp(int lastCol) const;

    // The sheet on screen was finished by a build or read back from the cache.
    bool complete_ = false;
    // The sheet's mode when it was built: what a reload after a restart of the program gives
    // TotalAreShownInNomenclatures back.
    bool builtInTotalMode_ = true;
    // The layout of the columns the sheet on screen was built with.
    QString builtLayout_;
};
