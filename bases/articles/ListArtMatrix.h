#pragma once
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>

class QComboBox;
class QLabel;
class QScrollBar;
class QTimer;
class QTreeWidget;

namespace ui {
class SheetControl;
}

// The article window: one open article base (".ZXB", or virtual ".VDB") inside the main window,
// in the slot of the article windows numbered MyID. Its grid shows the 50 articles of the current
// view while the scroll bar stands for the whole table, so a base of any size opens at the same
// cost. The window opens its base itself (EmulateLoad) and gives its slot back when it unloads.
class ListArtMatrix : public QWidget {
    Q_OBJECT
    // What the other windows compare to find the window that shows a base.
    Q_PROPERTY(QString ZeFullBaseName MEMBER ZeFullBaseName)

public:
    explicit ListArtMatrix(QWidget* parent = nullptr);
    ~ListArtMatrix() override;

    // The window's load: takes MyID from NextArticleWindowId and MyPathNum from DialogNumber7,
    // then opens BaseToOpen. OpenFailed() afterwards says whether the window is usable; a window
    // whose base failed closes itself at its next activation.
    void Form_Load();
    // Opens the base of BaseToOpen into the window (first load and every reload).
    void EmulateLoad();
    // True when the base may be written now; "RO" answers false without touching the base. Asked
    // by every command that writes, before it writes.
    bool CheckFullRights(int NoMessage);

    // Builds the recordset of the sort key and fills the grid from its first article.
    void SizeColumns();
    // The filters the user typed before on this base, from its ".FLT" file of TempFolder.
    void LoadFilterHistory();
    // Restarts the idle count.
    void ReinitTimer10();
    // The families of the base in the tree view.
    void BuildFamilyTree();
    // Clears Busy and closes the window.
    void UnloadMe();

    bool OpenFailed() const { return OpenFailed_; }
    const QString& BaseRights() const { return BaseRights_; }
    const QString& FullCaption() const { return FullCaption_; }
    bool TreeOpen() const { return TreeOpen_; }
    bool DiscountBaseOpen() const { return DiscountBaseOpen_; }
    const QString& DiscountSupplierCode() const { return DiscountSupplierCode_; }
    const db::RecordsetPtr& DiscountRecordset() const { return DiscountRecordset_; }
    const QStringList& FilterHistory() const { return FilterHistory_; }
    // The name of the base's state and filter files: the file name without its extension, " - "
    // and the path number on two digits.
    QString StateFileStem() const;

    // --- Public state, read and written by the other windows.
    db::DatabasePtr ListArtArticleObject;
    db::RecordsetPtr ListArtArticleRecordset;
    db::RecordsetPtr TreeRecordset;
    QString ZeFullBaseName;
    int MyID = -1;
    int MyPathNum = 1;
    int SharedModeEdit = 0;
    int ActiveIndexArticles = 0;
    QString ThePattern;
    bool ItsAVirtualDatabase = false;
    bool ItsAWebDatabase = false;
    bool ThisIsAForcedPriceOne = false;
    bool ThisIsAKordanexOne = false;
    bool CodeRemiseIsExternal = false;
    bool DirectCURRENCYData = false;
    bool Busy = false;

    // --- Controls.
    ui::SheetControl* F1BookART = nullptr;
    QScrollBar* VScroll1 = nullptr;
    std::array<QLabel*, 2> Info{};
    std::array<QLabel*, 5> ShowInfo{};
    std::array<QLabel*, 4> ShowTotal{};
    QComboBox* Combo1 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QLabel* SSPanel2 = nullptr;
    QTimer* Timer10 = nullptr;

    // The grid of the consultation layout (10690 by 5115 twips) with the labels under it.
    QSize sizeHint() const override { return {760, 480}; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OpenArticleBase();
    // False when the window must close (the boxes are shown).
    bool AttachDiscountFile();
    void CloseDiscountFile();
    void OpenTreeTable();
    void SetCaptionFromFull();
    void FillFivtyRows();
    void CloseBase();
    void Form_Unload();

    bool OpenFailed_ = false;
    bool TreeOpen_ = false;
    bool DiscountBaseOpen_ = false;
    bool TreeBuilt_ = false;
    bool IgnoreComboEvents_ = false;
    bool unloaded_ = false;
    db::DatabasePtr DiscountDatabase_;
    db::RecordsetPtr DiscountRecordset_;
    QString DiscountSupplierCode_;
    QString BaseRights_;
    QString FullCaption_;
    QStringList FilterHistory_;
    int SizeColumnsCalls_ = 0;
    int LoadedSortKey_ = 0;
};
