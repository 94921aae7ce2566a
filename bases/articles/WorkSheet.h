#pragma once
#include "bases/articles/ArticleSideWindow.h"
#include "platform/sheet/SheetTypes.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <functional>

class QAction;
class QComboBox;
class QMenu;
class QMenuBar;
class QPushButton;
class QToolButton;

namespace ui {
class SheetControl;
}

// The rules of the calculation sheet window, apart from its widgets.
namespace WorkSheetRules {

// The figures of the window's layout count its caption and its menus, which the room of its
// controls leaves out.
inline constexpr int kCaption = 410;
inline constexpr int kMenus = 275;
// The sheet and the rows of results: "Px unitaire", "Remise (%)", "Tps unitaire" in row 1.
inline constexpr int kLabelRow = 1;

struct Counts {
    int rows = 2;
    int cols = 6;
    bool operator==(const Counts&) const = default;
};
// A sheet loaded or recorded has at least 2 rows and 6 columns.
Counts AtLeast(double rows, double cols);
// The counts the size dialog's answer gives: the whole values of the texts (an empty text is
// 0), rows from 2 to 1000, columns from 3 to 255.
Counts FromSizeDialog(const QString& rows, const QString& cols);

// What the window remembers of the view from one article to the next.
struct ViewPosition {
    int sheet = 1;
    int topRow = 1;
    int leftCol = 1;
    int row = 2;
    int col = 1;
    bool operator==(const ViewPosition&) const = default;
};
// The position applied to a sheet of these counts: the remembered one when the sheet has as many
// sheets, rows and columns as it needs, else the start (sheet 1, first row and column, A2).
ViewPosition PositionFor(const ViewPosition& remembered, int sheets, int rows, int cols);

// What an insertion or deletion over a selection (its bounds in order) does on a sheet of these
// counts.
enum class Block { Refused, WholeSheet, Columns, Rows, Cells };
Block BlockOf(const sheet::Range& selection, int rows, int cols, bool insertion);

// The window's layout for its size (twips, caption counted): the size it is held to in the normal
// state, the sheet, the bottom bar's top-left corner for a bar of `bar` size, and the top of a
// `label` centred in it.
struct Layout {
    QSize window;
    QRect sheet;
    QPoint bar;
    QPoint label;
};
Layout Arrange(QSize window, bool edit, bool normal, QSize bar, QSize label);

} // namespace WorkSheetRules

// The controls of the calculation sheet window, as its code knows them.
struct WorkSheetControls {
    ui::SheetControl* F1Book1 = nullptr;
    // The format bar (edit mode only).
    QWidget* Picture1 = nullptr;
    QComboBox* cboFont = nullptr;
    QComboBox* cboSize = nullptr;
    // Bold, italic, underline: the raised image shows while the style is off, the pressed one
    // (beneath) while it is on.
    std::array<QToolButton*, 3> imgFace{};
    std::array<QToolButton*, 3> imgFaceDown{};
    // Left, centre, right, centre across the selection.
    std::array<QToolButton*, 4> imgAlign{};
    std::array<QToolButton*, 4> imgAlignDown{};
    QToolButton* imgFormatCurrency = nullptr;
    QToolButton* imgFormatPercent = nullptr;
    QToolButton* imgFormatComma = nullptr;
    QToolButton* imgFormatFraction = nullptr;
    QPushButton* SSCommand2 = nullptr; // number format
    QPushButton* btnBorder = nullptr;
    QPushButton* lblFillColor = nullptr; // the fill swatch
    QPushButton* btnFillColor = nullptr;
    QPushButton* lblTextColor = nullptr; // the text swatch
    QPushButton* btnTextColor = nullptr;
    QPushButton* SSCommand1 = nullptr; // sheet size
    // The bottom bar (edit mode only): previous, next, (none), destroy, reset the size.
    QWidget* Picture2 = nullptr;
    std::array<QPushButton*, 5> Command2{};
    QPushButton* Command1 = nullptr; // "Créer nouveau calcul..."
    QMenuBar* MenuBar = nullptr;
    QMenu* mnuFile = nullptr;
    QMenu* mnuEdit = nullptr;
    QMenu* mnuFormat = nullptr;
};

// The calculation sheet of the current article: a small workbook stored in the article, whose
// cells A2, B2 and C2 give its unit price, discount and unit time, with the names of the article
// and of the quotation's environment for its formulas. In edit mode the user changes it, and the
// window records it into the article when it loses the focus or closes; it creates one from the
// template DefSheet.VTS, destroys it, resizes it, opens and saves it as an outside file, and
// copies or destroys it in other articles.
class WorkSheet : public ArticleSideWindow, public WorkSheetControls {
    Q_OBJECT
public:
    explicit WorkSheet(ListArtMatrix& owner);

    void EmulateWKSLoading() override;
    void BeginReload() override;
    void RecordData();
    void DefineArticleNames();

    // The sheet of an article is shown (the reset button shows exactly then).
    bool SheetPresent() const;
    // The control's change notification came since the last load or recording.
    bool ChangeFlag() const { return changed_; }
    const QString& ExternalFile() const { return externalFile_; }
    sheet::FileType ExternalType() const { return externalType_; }
    const WorkSheetRules::ViewPosition& RememberedView() const { return view_; }

    int CurrentTextColorIndex = 3;
    int CurrentFillColorIndex = 15;
    // 1 while the text swatch applies, 0 while the fill swatch does.
    int TextOrFillColorFlag = 1;

    // --- Edit mode and the format bar (WorkSheet_Format.cpp)
    void ApplyEditMode();
    void RefreshEditMode();
    void RefreshFormatToolbar();
    void ShowFontState();
    void ShowFontStyleState();
    void ShowAlignmentState();
    void SetObjectColor(int paletteEntry);

    // --- The commands (WorkSheet_Commands.cpp)
    void C_Clear();
    void C_Copy();
    void C_Cut();
    void C_Paste();
    void C_Print();
    void InsertCells();
    void DeleteCells();
    void SetPrintArea();
    void PasteNameMenu();
    // Copies the sheet into other articles, or destroys theirs.
    void CarryToArticles(bool destroy);
    void OpenExternalFile(const QString& fileName);
    void SaveSheet();
    void SaveSheetAs();
    void Command1_Click();
    void Command2_Click(int index);
    void SSCommand1_Click();

protected:
    void Form_Activate() override;
    void Form_Deactivate() override;
    void Form_Unload() override;
    void Form_Resize() override;

private:
    void BuildControls();
    void BuildFormatBar();
    void BuildMenus();
    void ConnectFormatBar();
    // The look without a sheet, and with one.
    void ShowNoSheet();
    void ShowSheet();
    void SetMenusEnabled(bool enabled);
    void WriteLabels();
    void ApplyCounts();
    void SaveViewPosition();
    // The view position and, in the normal state, the window's place in the settings.
    void RememberPlace();
    void ClearChange();
    // The sheet's protection lifted around one of the control's dialogs.
    bool WithoutProtection(const std::function<bool()>& dialog);
    // A format action of the bar: the run-time error text in a warning box on failure.
    void FormatAction(const std::function<void()>& action, bool focusBack);
    // Reads the template into the sheet: false after the message when it is missing.
    bool CreateFromTemplate();
    void WriteScratchFile();

    WorkSheetRules::ViewPosition view_;
    bool changed_ = false;
    bool noQuotation_ = false;
    bool ignoreFormatEvents_ = false;
    QString externalFile_;
    sheet::FileType externalType_ = sheet::FileType::Workbook;
};
