#pragma once
#include "bases/groups/GroupWindowArea.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>

namespace db {
class Database;
class RowView;
} // namespace db
namespace sheet {
class Workbook;
}
namespace ui {
struct DragSource;
}

// The content sheet of a group window (sheet 1): the lines of the group selected in the list or
// the tree, shown 250 ms after the selection moved, typed and checked cell by cell in edit mode,
// written back into ArticlesInGroup when the user leaves the group, the details under the sheet,
// the sheet's permissions and its one undo point.
class GroupWindowContent : public GroupWindowArea {
public:
    using GroupWindowArea::GroupWindowArea;

    void Timer1_Timer();
    // False when the lines were not written and the sheet keeps them: the save failed (it said
    // so and rolled back), or the user chose to go back to the group.
    bool RecordTheCurrentGroupShown(bool FromGroupRecording);
    void NormalizeArticleRow(int ArticleRow);
    void RefreshSheetTools();
    // `lookOnly`: the command changes only the look of the selection, which is all the undo
    // point keeps.
    void SetUndoPoint(const QString& Label, bool lookOnly = false);
    void C_Clear();

    // --- The editing tools (_Editing.cpp).
    // What decides which sheet tools are enabled.
    struct SheetToolContext {
        int mode;
        bool calculation;      // a calculation group is shown
        bool quantitiesActive; // its "Quantités" sheet is active
        bool groupShown;       // a group and not a tree branch
        bool baseEmpty;
    };
    static std::map<QString, bool> SheetToolStates(const SheetToolContext& context);
    // The tools that run an operation on the content sheet after their undo point.
    static QStringList SheetToolIds();
    void RunSheetTool(const QString& id);
    void UpdateSheetTools(bool NoGroup);
    void WarnLockedCut();
    void WarnLockedErase();
    void PasteSpecial();
    void FocusContentSheet();
    // Removes the line under the cursor from the group shown, edit mode only.
    void KillArticleLine();
    void F1BookGROUP_StartEdit(int index, QString& editString, bool& cancel);
    void F1BookGROUP_EndEdit(int index, QString& editString, bool& cancel);
    void F1BookGROUP_CancelEdit(int index);
    void F1BookGROUP_KeyDown(int index, int& keyCode, int shift);
    void F1BookGROUP_Modified(int index);

    // --- Articles dragged from an article window (ListGroupMatrix_ArticleDrop.cpp).
    // Where the articles go for the pointer at `y` twips from the top of the sheet over `row`
    // (whose top and height the sheet gives): the row they go after (0 before the first, -1
    // nowhere), the marker's top in the sheet's twips (-1 hidden) and the article grid's pointer
    // picture (4 drop allowed, 5 not).
    struct DropProbe {
        int y;
        int row;
        int rowTop;
        int rowHeight;
        bool calculation;
        bool articlesShown; // the calculation group shows its article lines
    };
    struct DropPlace {
        int dropRow;
        int markerTop;
        int cursor;
    };
    static DropPlace ArticleDropPlace(const DropProbe& probe);
    void F1BookGROUP_DragOver(int index, const ui::DragSource& source, int x, int y, int state);
    void F1BookGROUP_DragDrop(int index, const ui::DragSource& source, int x, int y);

    sheet::Workbook& ContentBook();
    int ArticleSheet() const;
    int FirstArticleRow() const;
    // The name, reference, unit and forced price of the current group under the content sheet.
    void ShowDetails();

    int32_t ShownGroupIndex() const { return ShownGroupIndex_; }
    bool GroupShownDone() const { return GroupShownDone_; }
    // While a check runs the display leaves the list, the tree and the focus alone.
    void SetGroupCheckRunning(bool running) { GroupCheckRunning_ = running; }
    bool GroupCheckRunning() const { return GroupCheckRunning_; }
    // The current group shown at once, as the check needs it; false when it could not be.
    bool ShowGroupNow();

    // --- The content book and the spreadsheet application (_Exchange.cpp): the book sent to it,
    // an edited book brought back and recorded; the file exchanged last, which the import
    // proposes.
    void ExportGroupToExcel();
    void ImportGroupFromExcel();
    static QString ExportFile();
    const QString& LastExchangedFile() const { return LastExchangedFile_; }

private:
    QString LastExchangedFile_;
    void LaySimpleLayout();
    void WriteArticleRows(int32_t groupIndex);
    // One line of ArticlesInGroup as WriteArticleRows reads it: the quantity, the seven fields of
    // kLineFields, the group's number and the import flag.
    void WriteArticleRow(const db::RowView& line, int row);
    void LayArticleFormats(int lastRow);
    void ShowWebIndicator();
    // The pictures of the group's kind in the corner.
    void ShowKindIcon();
    bool CheckTypedCell(int col, QString& text);
    // Goes back to the group shown when its lines could not be left.
    void ReturnToShownGroup();

    int32_t ShownGroupIndex_ = 0;
    bool GroupShownDone_ = false;
    bool GroupCheckRunning_ = false;
    // The query of a group's lines, and the base it was made for.
    QString lineQuery_;
    std::weak_ptr<db::Database> lineQueryOf_;
    bool CellEditInProgress_ = false;
    QString CellTextBeforeEdit_;
};
