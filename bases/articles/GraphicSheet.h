#pragma once
#include "bases/articles/ArticleSideWindow.h"

#include <QPoint>
#include <QSize>
#include <QSizeF>
#include <QString>

namespace ui {
class ToolBarsControl;
}

// The rules of the picture window, apart from its widgets, in twips.
namespace GraphicSheetRules {

// The window's size for a picture shown in edit mode or not, the window standing at `place` on a
// screen of `screen`: the picture with its margins, within the screen less 200 twips on the right
// and at the foot, and never below the window's smallest size.
QSize WindowFor(QSizeF picture, QPoint place, QSize screen, bool edit);
// The window without a picture, and its smallest size.
QSize EmptyWindow(bool edit);
// The picture's left edge, centred across a window of that width.
int PictureLeft(int windowWidth, int pictureWidth);

} // namespace GraphicSheetRules

// The picture of the current article: the content of a BMP, JPG, WMF or ICO file kept in the
// article. The window shows it at its own size and, in edit mode, loads another one into the
// article, deletes it, and moves to the previous or next article. A picture is stored as soon as
// it is loaded: the window has nothing pending.
class GraphicSheet : public ArticleSideWindow {
    Q_OBJECT
public:
    explicit GraphicSheet(ListArtMatrix& owner);

    void EmulateWKSLoading() override;
    void BeginReload() override;
    // Shows a picture file (a Windows path); false, showing nothing, when it is no picture.
    bool ShowPicture(const QString& path);
    void LoadPictureFile();
    void StorePictureInArticle();
    void DeletePicture();
    void EraseFileData();
    // 0 the previous article, 1 the next.
    void MoveArticle(int direction);

    QLabel* Picture1 = nullptr;
    ui::ToolBarsControl* SSActiveToolBars1 = nullptr;

protected:
    void Form_Activate() override;
    void Form_Deactivate() override;
    void Form_Unload() override;
    void Form_Resize() override;

private:
    void BuildToolBar();
    void EnableToolBar();
    void SetEmptySize();

    QWidget* toolPanel_ = nullptr;
};
