#pragma once
#include "bases/articles/ListArtMatrixArea.h"

#include <QString>
#include <functional>

// Editing an article base in the grid's edit layout under the user's rights: the rights asked
// before every write, the columns a user may type into, the start and end of a cell edit with the
// row's own article, the write-back a moment later, new articles, the deletion of the chosen ones
// and the hand-over to the request dialog.
class ListArtMatrixEditing : public ListArtMatrixArea {
public:
    using ListArtMatrixArea::ListArtMatrixArea;

    // True when the base may be written now; "RO" answers false without touching the base. Asked
    // by every command that writes, before it writes.
    bool CheckFullRights(int NoMessage);
    void ColourEditableColumns();
    void F1BookART_StartEdit(QString& EditString, bool& Cancel);
    void F1BookART_EndEdit(QString& EditString, bool& Cancel);
    // The columns of the edit layout written back as text: what is typed there stays as typed.
    bool TextColumn(int col) const;
    void Timer9_Timer();
    void WriteEditedCell();
    // A move key during a cell edit ends the edit as Enter would and writes the cell back at once,
    // so that the rows move or slide with nothing of the edit waiting on them. False when the
    // edit stays open (its end was refused).
    bool EndEditForMove();
    void AddNewArticle();
    void DeleteArticles();
    void ShowAutoModify();
    // The request dialog, shown modally over the window; empty until the dialog exists.
    static inline std::function<void(ListArtMatrix&)> ShowModifAuto;
    // The export of the window's articles to a spreadsheet file; set by the program.
    static inline std::function<void(ListArtMatrix&)> ShowArticleExport;
};
