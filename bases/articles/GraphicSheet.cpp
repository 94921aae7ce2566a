/*
 * Shows the current article's picture in a window sized to fit it, and in edit mode replaces or
 * removes it. A scratch file in the temporary folder is the middle station: EmulateWKSLoading
 * displays it, LoadPictureFile copies the chosen file over it, and StorePictureInArticle reads it
 * into the record. Writes to the article pass through ArticleWriteGate with the bookmark of the
 * article shown. GraphicSheetRules does the size arithmetic in twips, while the widgets are placed
 * in pixels, so Px converts between the two.
 */
#include "bases/articles/GraphicSheet.h"

#include "bases/Log.h"
#include "bases/articles/ArticleWriteGate.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/articles/ListArtSideWindows.h"
#include "core/Globals.h"
#include "core/Wendrix_System.h"
#include "core/Wendrix_Fields.h"
#include "platform/basic/Clock.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/picture/Picture.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/toolbars/ToolDesign.h"
#include "platform/ui/windows/WindowLock.h"
#include "platform/winsys/System.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QStyle>
#include <QToolBar>
#include <cmath>

using namespace ListArtMatrixTables;

namespace GraphicSheetRules {

// Example in edit mode: a picture of 5000 by 4000 at place 1000, 1000 on a screen of 15360 by
// 11520 has room for 14160 by 10320. The width shrinks to 5000 + 100 and the height to 4000 + 680,
// giving 5100 by 4680. A picture larger than the room is held to the room.
QSize WindowFor(QSizeF picture, QPoint place, QSize screen, bool edit) {
    const int pw = int(std::lround(picture.width())), ph = int(std::lround(picture.height()));
    int w = std::max(1500, screen.width() - place.x() - 200);
    int h = std::max(800, screen.height() - place.y() - 200);
    if (pw + 100 <= 1500)
        w = 1500;
    else if (w > pw + 100)
        w = pw + 100;
    const int margin = edit ? 680 : 300;
    if (ph + margin > 800) {
        if (h > ph + margin)
            h = ph + margin;
    } else {
        h = 800;
    }
    // The smallest size wins even over the room left on the screen, so a window placed near the
    // right or lower edge can reach past it.
    return {w < 3576 ? 3575 : w, std::max(h, edit ? 2000 : 1500)};
}

QSize EmptyWindow(bool edit) {
    return {3575, edit ? 2000 : 1500};
}

int PictureLeft(int windowWidth, int pictureWidth) {
    // A picture of 1465 in a window of 3575 starts at (3575 - 110 - 1465) / 2 = 1000; one that
    // leaves no spare width starts at 0 rather than at a negative place.
    return pictureWidth < windowWidth - 110 ? (windowWidth - 110 - pictureWidth) / 2 : 0;
}

} // namespace GraphicSheetRules

namespace {

const QString kBand = QStringLiteral("GraphicTools");

// The band name must match kBand, and the tool ids those tested in the ToolClick handler and
// switched in EnableToolBar.
const char* const kDesign = R"zx6(
band GraphicTools top
  ID_Load
  ID_Delete
  -
  ID_Previous
  ID_Next
caption ID_Load Charger un graphique...
caption ID_Delete Supprimer le graphique
caption ID_Previous Article précédent
caption ID_Next Article suivant
)zx6";

int Px(int twips) {
    return int(std::lround(double(twips) / winsys::kTwipsPerPixel));
}

QString PictureFile() {
    return TempFolder + ListArtSideWindows::ScratchFile(ArticleSideWindow::Kind::Picture);
}

ui::Picture PictureOf(const QString& path) {
    // A file that raises an error comes back as an empty picture, so callers need only test
    // IsNull.
    try {
        return ui::Picture::FromFile(fs::ToNative(path));
    } catch (const basic::Error&) {
        return {};
    }
}

} // namespace

GraphicSheet::GraphicSheet(ListArtMatrix& owner)
    : ArticleSideWindow(Kind::Picture, owner, QStringLiteral("GraphicSheet")) {
    setWindowTitle(T("Graphique"));
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->hide();
    BuildToolBar();
    // Comes last: Form_Resize lays out Picture1 and the tool panel, which must exist before the
    // window takes a size.
    SetEmptySize();
}

void GraphicSheet::BuildToolBar() {
    toolPanel_ = new QWidget(this);
    SSActiveToolBars1 = new ui::ToolBarsControl(this);
    SSActiveToolBars1->setObjectName(QStringLiteral("SSActiveToolBars1"));
    ui::LoadToolDesign(*SSActiveToolBars1, QString::fromUtf8(kDesign));
    const std::pair<const char*, QStyle::StandardPixmap> pictures[] = {{"ID_Load", QStyle::SP_DialogOpenButton},
                                                                        {"ID_Delete", QStyle::SP_TrashIcon},
                                                                        {"ID_Previous", QStyle::SP_ArrowUp},
                                                                        {"ID_Next", QStyle::SP_ArrowDown}};
    for (const auto& [id, picture] : pictures) {
        // Each icon is registered under its tool's id, then the tool is pointed at that name.
        SSActiveToolBars1->SetImage(QString::fromLatin1(id), style()->standardIcon(picture));
        SSActiveToolBars1->Tools(QString::fromLatin1(id)).SetPicture(QString::fromLatin1(id));
    }
    SSActiveToolBars1->Attach(*toolPanel_);
    QToolBar* bar = SSActiveToolBars1->ToolBar(kBand);
    bar->setMovable(false);
    auto* box = new QHBoxLayout(toolPanel_);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(bar);
    connect(SSActiveToolBars1, &ui::ToolBarsControl::ToolClick, this, [this](ui::Tool* tool) {
        if (!tool)
            return;
        const QString id = tool->ID();
        if (id == QLatin1String("ID_Load"))
            LoadPictureFile();
        else if (id == QLatin1String("ID_Delete"))
            DeletePicture();
        else if (id == QLatin1String("ID_Previous"))
            MoveArticle(0);
        else if (id == QLatin1String("ID_Next"))
            MoveArticle(1);
    });
    EnableToolBar();
}

void GraphicSheet::EnableToolBar() {
    const bool edit = EditMode();
    // Outside edit mode all four tools are off, the moves between articles included.
    for (const char* id : {"ID_Load", "ID_Delete", "ID_Previous", "ID_Next"})
        SSActiveToolBars1->SetEnabled(QString::fromLatin1(id), edit);
    SSActiveToolBars1->SetEnabled(edit);
}

void GraphicSheet::SetEmptySize() {
    const QRect r = WindowTwips();
    const QSize s = GraphicSheetRules::EmptyWindow(EditMode());
    SetWindowTwips(r.left(), r.top(), s.width(), s.height());
}

// --- showing ---

void GraphicSheet::EmulateWKSLoading() {
    if (!TakeCurrentArticle())
        return;
    // Hidden before the file is tested, so the previous article's picture cannot stay when this
    // one has none.
    Picture1->hide();
    EnableToolBar();
    if (!fs::FileExists(PictureFile()) || !ShowPicture(PictureFile()))
        SetEmptySize();
}

void GraphicSheet::BeginReload() {
    Picture1->hide();
    ArticleSideWindow::BeginReload();
}

bool GraphicSheet::ShowPicture(const QString& path) {
    const ui::Picture picture = PictureOf(path);
    // What is no picture (the blank a deletion leaves) shows nothing.
    if (picture.IsNull())
        return false;
    const QSizeF twips = picture.SizeTwips();
    // At least one pixel each way, as a tiny picture would round to an empty image.
    const QSize pixels(std::max(1, Px(int(twips.width()))), std::max(1, Px(int(twips.height()))));
    Picture1->setPixmap(QPixmap::fromImage(picture.ToImage(pixels)));
    Picture1->resize(pixels);
    Picture1->show();
    const QRect r = WindowTwips();
    const QSize screen(winsys::ScreenWidthTwips(), winsys::ScreenHeightTwips());
    const QSize size = GraphicSheetRules::WindowFor(twips, r.topLeft(), screen, EditMode());
    SetWindowTwips(r.left(), r.top(), size.width(), size.height());
    // Called directly so that the picture is centred even when the window keeps its size.
    Form_Resize();
    return true;
}

// --- loading, storing, deleting ---

void GraphicSheet::LoadPictureFile() {
    ui::CommonDialog dialog(this);
    dialog.DefaultExt = QStringLiteral("*.BMP;*.JPG;*.WMF;*.ICO");
    dialog.Filter = T("Fichiers graphiques") + QStringLiteral("|*.bmp;*.jpg;*.wmf;*.ico");
    dialog.FilterIndex = 1;
    dialog.DialogTitle = T("Charger graphique");
    dialog.Flags = 6148;
    dialog.CancelError = true;
    if (!dialog.ShowOpen())
        return;
    const QString chosen = dialog.FileName;
    // A file the picture layer cannot decode is told and kept out of the article.
    if (PictureOf(chosen).IsNull()) {
        ui::MsgBox(T("Format d'image non reconnu : ") + chosen, ui::vbExclamation);
        return;
    }
    ShowPicture(chosen);
    try {
        // The store below reads the scratch file, so it has to hold the chosen picture first; a
        // failed copy returns before the article is touched.
        if (fs::FileExists(PictureFile()))
            fs::Kill(PictureFile());
        fs::FileCopy(chosen, PictureFile());
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "picture" << chosen << "not copied:" << e.Description();
        ui::MsgBox(T("Impossible de copier le fichier ") + chosen + T(". Vérifiez la place dans le dossier ") +
                       TempFolder,
                   ui::vbCritical);
        return;
    }
    StorePictureInArticle();
}

void GraphicSheet::StorePictureInArticle() {
    ListArtMatrix* w = Owner();
    if (!w || shownBookmark_.isEmpty() || !w->ListArtArticleRecordset)
        return;
    ui::BusyCursor busy;
    ArticleWriteGate::WriteArticle(*w->ListArtArticleRecordset, shownBookmark_, w->BaseRights(),
                                   [](db::Recordset& rs) {
                                       // LoadFileIntoField reports a failure as text; raising it
                                       // as an error ends the callback before the alteration date
                                       // is set.
                                       const QString error =
                                           Wendrix::LoadFileIntoField(rs.Fields(QStringLiteral("Graphic")), PictureFile());
                                       if (!error.isEmpty())
                                           throw basic::Error(53, error);
                                       rs.Fields(QStringLiteral("AlterDate")).SetValue(basic::Clock::Current().Now());
                                   });
}

void GraphicSheet::DeletePicture() {
    // Clearing the pixmap matters besides hiding the label: Form_Activate shows it again whenever
    // it holds a pixmap and the scratch file exists.
    Picture1->clear();
    Picture1->hide();
    SetEmptySize();
    // Lets the emptied window repaint before the write begins.
    ui::DoEvents();
    EraseFileData();
}

void GraphicSheet::EraseFileData() {
    ListArtMatrix* w = Owner();
    if (!w || shownBookmark_.isEmpty() || !w->ListArtArticleRecordset)
        return;
    ui::BusyCursor busy;
    // The scratch file goes only once the article has been written, so a refused write leaves it
    // for the next showing.
    if (ArticleWriteGate::WriteArticle(*w->ListArtArticleRecordset, shownBookmark_, w->BaseRights(),
                                       [](db::Recordset& rs) {
                                           rs.Fields(QStringLiteral("Graphic")).SetValue(QStringLiteral(" "));
                                           rs.Fields(QStringLiteral("GraphicFormat")).SetValue(0);
                                           rs.Fields(QStringLiteral("AlterDate")).SetValue(basic::Clock::Current().Now());
                                       })) {
        try {
            if (fs::FileExists(PictureFile()))
                fs::Kill(PictureFile());
        } catch (const basic::Error&) {
        }
    }
}

void GraphicSheet::MoveArticle(int direction) {
    ArticleSideWindow::MoveArticle(direction, nullptr);
}

// --- activation, deactivation, unload, layout ---

void GraphicSheet::Form_Activate() {
    Picture1->setVisible(fs::FileExists(PictureFile()) && !Picture1->pixmap().isNull());
}

void GraphicSheet::Form_Deactivate() {
    // Outside the normal state the remembered place is left alone. Form_Unload comes through here
    // too, so closing the window records its place as well.
    if (!NormalState())
        return;
    const QRect r = WindowTwips();
    ArticleGraphicWindowTop = r.top();
    ArticleGraphicWindowLeft = r.left();
}

void GraphicSheet::Form_Unload() {
    Form_Deactivate();
}

void GraphicSheet::Form_Resize() {
    const QRect r = WindowTwips();
    const QSize least = GraphicSheetRules::EmptyWindow(EditMode());
    // The smallest height depends on edit mode, 2000 against 1500 twips, so a window sized while
    // reading may have to grow here.
    if (r.width() < least.width() || r.height() < least.height())
        SetWindowTwips(r.left(), r.top(), std::max(r.width(), least.width()), std::max(r.height(), least.height()));
    EnableToolBar();
    const int bar = toolPanel_->sizeHint().height();
    toolPanel_->setGeometry(0, 0, width(), bar);
    // PictureLeft reckons in twips, so the label's pixel width is converted for it and the result
    // converted back.
    const int pictureWidth = Picture1->width() * winsys::kTwipsPerPixel;
    Picture1->move(Px(GraphicSheetRules::PictureLeft(WindowTwips().width(), pictureWidth)), bar + 2);
    Label1->adjustSize();
    Label1->move((width() - Label1->width()) / 2, (height() - Label1->height()) / 2);
}
