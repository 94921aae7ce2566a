#pragma once
#include "bases/articles/ArticleSideWindow.h"

#include <QString>
#include <array>
#include <cstdint>

class QAction;
class QMenu;
class QMenuBar;
class QPushButton;

namespace ui {
class RichTextEditor;
class RichTextRuler;
} // namespace ui

class QToolBar;

// The zoom of the long text window, in percent, carried from one opening to the next.
inline int16_t ArticleTextZoom = 100;

// The rules of the long text window, apart from its widgets.
namespace AuxWProcRules {

inline constexpr int kChunk = 128;
// The text as the field stores it: the rich text cut into chunks of 128 characters, the last
// filled out with blanks; empty when the text's plain content is blank.
QString StoredText(const QString& rtf, const QString& plainText);
// The rich text of a scratch file written from the field: the records joined, cut before the
// first NUL, trimmed.
QString TextOfRecords(const QByteArray& content);
// The zoom a window opens with: the remembered one, 100 when below 25 or above 200.
int OpeningZoom(int remembered);
// The right button's zoom: 50 from 100, 100 from anything else.
int ToggledZoom(int zoom);
// The zooms of the menu, in its order.
inline constexpr std::array<int, 5> kZooms = {30, 50, 75, 100, 200};

} // namespace AuxWProcRules

// The long text of the current article: a formatted description kept in the article as rich
// text, shown and, in edit mode, edited in a word processor with its button bar and ruler, found
// and replaced, coloured, zoomed and printed by page. The window records the text into the
// article when it loses the focus, in edit mode and only when the text changed.
class AuxWProc : public ArticleSideWindow {
    Q_OBJECT
public:
    // A window opened in consultation is this much lower than the remembered edit-mode height.
    static constexpr int kConsultationLess = 1300;

    explicit AuxWProc(ListArtMatrix& owner);

    void EmulateWKSLoading() override;
    // Records the text into the shown article: false when it could not (the user was told and the
    // text stays in the window).
    bool SaveArticleText();
    void GiveFocusToText();
    void PrintText();
    void EditCutProc();
    void EditCopyProc();
    void EditPasteProc();
    void EditDeleteProc();
    // 1 the find dialog, 2 the replace dialog.
    void EditFindReplaceProc(int mode);
    void EditSelectAll();
    // 1 the text colour of the selection, 2 its background colour.
    void FormatColorProc(int which);
    // The File menu's entries by index: 8 prints, the others do nothing.
    void mnuFile_Click(int index);
    void SetZoom(int percent);

    // The text changed since its load.
    bool TextChanged() const { return changed_; }

    ui::RichTextEditor* VisualWriter1 = nullptr;
    ui::RichTextRuler* VWRuler1 = nullptr;
    QToolBar* VWButtonBar1 = nullptr;
    QWidget* Picture2 = nullptr;
    std::array<QPushButton*, 2> Command2{};
    QMenuBar* MenuBar = nullptr;
    QMenu* mnuFile = nullptr;
    QMenu* mnuEdit = nullptr;
    QMenu* mnuFormat = nullptr;
    QMenu* mnuOptions = nullptr;
    QAction* mnuUndo = nullptr;
    QAction* mnuRedo = nullptr;
    QAction* mnuControlChars = nullptr;
    std::array<QAction*, 5> mnuZoom{};

protected:
    void Form_Activate() override;
    void Form_Deactivate() override;
    void Form_Unload() override;
    void Form_Resize() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void ShowEditTools(bool edit, bool optionsMenu);
    void SetPageLayout();
    void TakeCarriedSettings();
    void RememberGeometry();

    bool changed_ = false;
    bool loading_ = false;
};
