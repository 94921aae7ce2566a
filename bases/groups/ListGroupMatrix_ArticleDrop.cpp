// Articles reaching the group shown from an article window, and the way back: rows of an article
// grid dragged over the content sheet show where they would go with the marker Frame2 and are
// handed, on the drop, to the article window that owns them, which lays them into the sheet and
// has the group recorded; the tool "Retrouver l'article" shows the article of the content-sheet
// line under the cursor in an article window. Beside them, the rule of the five criterion boxes
// of the details frame: one at least stays ticked.
#include "bases/groups/GroupWindowContent.h"

#include "bases/Log.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/articles/ListArtMatrixTransfer.h"
#include "bases/files/ForMainOnly_DatabaseWindows.h"
#include "bases/files/ForMainOnly_DatedBases.h"
#include "bases/groups/GroupSourceLookup.h"
#include "bases/groups/GroupWindowState.h"
#include "bases/groups/ListGroupMatrix.h"
#include "bases/groups/ListGroupMatrix_Private.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/DragDrop.h"

#include <cmath>

using namespace groupwindow;

namespace {

// Below this distance from the top of the sheet the articles go before the row under the
// pointer: the heading row and the first line of a simple group, the two title rows and the
// first line of a calculation group.
constexpr int kBeforeZone = 600;
constexpr int kBeforeZoneCalculation = 1550;
constexpr int kMarkerHeight = 30;

// The article window a dragged control belongs to.
ListArtMatrix* ArticleWindowOfDrag(const ui::DragSource& source) {
    for (QObject* o = source.control ? source.control.data() : nullptr; o; o = o->parent())
        if (auto* w = qobject_cast<ListArtMatrix*>(o))
            return w;
    return nullptr;
}

} // namespace

namespace groupwindow {

ListArtMatrix* DraggingArticleWindow(int articleDragWindow) {
    const int id = articleDragWindow - 1000;
    if (articleDragWindow <= 0 || id < 0 || size_t(id) >= ArticleBaseSlots.size() ||
        !ArticleBaseSlots[size_t(id)].ArticleWindowInUse)
        return nullptr;
    return qobject_cast<ListArtMatrix*>(ArticleBaseSlots[size_t(id)].ArticleBaseWindows);
}

} // namespace groupwindow

GroupWindowContent::DropPlace GroupWindowContent::ArticleDropPlace(const DropProbe& probe) {
    // The title rows of a calculation group take no articles above or between them.
    if ((probe.calculation && !probe.articlesShown) || probe.row <= 0 || (probe.calculation && probe.row < 3))
        return {-1, -1, 5};
    const int zone = probe.calculation ? kBeforeZoneCalculation : kBeforeZone;
    if (probe.y < zone)
        return {probe.row - 1, probe.rowTop + kMarkerHeight, 4};
    return {probe.row, probe.rowTop + probe.rowHeight, 4};
}

void GroupWindowContent::F1BookGROUP_DragOver(int index, const ui::DragSource& source, int x, int y, int) {
    state_.ArticleDropRow_ = -1;
    window_.ReinitTimer10();
    ListArtMatrix* articles = ArticleWindowOfDrag(source);
    if (articles) {
        state_.ArticleDragWindow_ = articles->MyID + 1000;
        articles->ReinitTimer10();
    }
    QWidget* marker = window_.Frame2;
    ui::SheetControl& sheet = *window_.F1BookGROUP[1];
    const bool articleGrid = articles && source.IsControl(QStringLiteral("F1BookART"));
    if (articleGrid && index == 1) {
        int row = 0, col = 0;
        sheet.View().HitTest(x, y, row, col);
        const DropPlace place =
            ArticleDropPlace({y, row, row > 0 ? sheet.View().RowTopTwips(row) : 0,
                              row > 0 ? sheet.View().RowHeightTwips(row) : 0, state_.IntelliGroup,
                              ContentBook().Sheet() == ArticleSheet()});
        state_.ArticleDropRow_ = place.dropRow;
        articles->DragIcon = articles->Cursors[size_t(place.cursor)];
        if (place.markerTop >= 0) {
            const QRect at = ui::ToTwips(sheet.geometry());
            ListGroupMatrix::Place(marker, at.left(), at.top() + place.markerTop, at.width(), kMarkerHeight);
            marker->show();
            marker->raise();
        } else {
            marker->hide();
        }
    } else {
        marker->hide();
        if (articleGrid && index == 1)
            articles->DragIcon = articles->Cursors[5];
    }
    if (state_.ArticleDropRow_ == -1)
        state_.ArticleDragWindow_ = 0;
}

void GroupWindowContent::F1BookGROUP_DragDrop(int index, const ui::DragSource& source, int, int) {
    ListArtMatrix* articles = ArticleWindowOfDrag(source);
    const int row = state_.ArticleDropRow_;
    state_.ArticleDropRow_ = -1;
    if (index == 1 && articles && source.IsControl(QStringLiteral("F1BookART")) && row >= 0 &&
        !state_.unloaded_) {
        window_.Frame2->hide();
        ui::SheetControl& sheet = *window_.F1BookGROUP[1];
        if (sheet.Editing().EditInProgress())
            sheet.Editing().FinishCellEdit();
        window_.EnableDisable(false, false);
        ui::SetBusyCursor(true);
        {
            // Whatever the insertion does or refuses, the window comes back enabled.
            ScopeExit enable([this] {
                ui::SetBusyCursor(false);
                if (!state_.unloaded_)
                    window_.EnableDisable(true, false);
            });
            articles->Transfer().InsertArticleInGroup(state_.MyID, row);
        }
        ui::DoEvents();
    }
    // A drop on the group list ends the drag of its own groups: nothing else to do here.
    if (!state_.unloaded_)
        window_.Frame2->hide();
    state_.ArticleDragWindow_ = 0;
}

// --- Back to the article ------------------------------------------------------------------------

void ListGroupMatrix::ShowSourceArticle() {
    for (QString* text : {&DialogText4, &DialogText5, &DialogText6, &DialogText7, &DialogText8})
        text->clear();
    GroupWindowContent& content = Content();
    const auto refuse = [&](const QString& message, const char* title) {
        ui::MsgBox(message, ui::vbExclamation, T(title));
        content.FocusContentSheet();
    };
    sheet::Workbook& book = content.ContentBook();
    const int s = content.ArticleSheet();
    const int row = book.Row(s);
    if (state_.EmptyDatabase || book.Sheet() != s || row < content.FirstArticleRow() || row > book.LastDataRow(s)) {
        refuse(T("Le curseur n'est pas placé sur un article !"), "Mauvaise sélection");
        return;
    }
    const std::optional<double> pathCell = book.TryNumberSRC(s, row, 7);
    const QString name = book.TextSRC(s, row, 8).trimmed();
    const bool wholePath = pathCell && *pathCell == std::floor(*pathCell) && *pathCell >= 1 && *pathCell <= 10;
    const int path = wholePath ? int(*pathCell) : 0;
    // The stored name must be a bare file name of that data folder: a folder part or a way up
    // would show a file that the group never pointed to.
    const std::optional<ForMainOnly::BaseDesignation> designation =
        wholePath ? ForMainOnly::ParseBaseDesignation(QStringLiteral("%1 - ").arg(path, 2, 10, QLatin1Char('0')) + name)
                  : std::nullopt;
    if (!designation) {
        refuse(T("La base dont provient l'article sur lequel se trouve le curseur n'a pas un nom valide !"),
               "Nom de base invalide");
        return;
    }
    const QString folder = DataPaths[size_t(path)].trimmed();
    // A dated downloaded base is found through any issue of its family, and shown on the newest.
    const QString shown = GroupSourceLookup::ResolveIssue(folder, path, designation->fileName);
    if (!fs::FileExists(folder + shown)) {
        refuse(T("La base dont provient l'article sur lequel se trouve le curseur est introuvable dans le chemin "
                 "spécifié !"),
               "Base introuvable");
        return;
    }
    const QString baseText = QStringLiteral("%1 - ").arg(path, 2, 10, QLatin1Char('0')) + shown;
    DialogText4 = book.TextSRC(s, row, 2);
    DialogText5 = book.TextSRC(s, row, 3);
    DialogText6 = book.TextSRC(s, row, 4);
    DialogText7 = book.TextSRC(s, row, 6);
    DialogText8 = book.TextSRC(s, row, 5);
    // The window that shows the base: its full name begins with the tested path, cut after the
    // "[" of a dated base so that any issue of it counts.
    QString tested = (folder + designation->fileName).trimmed().toUpper();
    if (const qsizetype open = tested.lastIndexOf(QLatin1Char('[')); open >= 0 && ForMainOnly::HasDatedShape(tested))
        tested = tested.left(open + 1);
    for (const ArticleBaseSlot& slot : ArticleBaseSlots) {
        auto* w = slot.ArticleWindowInUse ? qobject_cast<ListArtMatrix*>(slot.ArticleBaseWindows) : nullptr;
        if (!w || !w->ZeFullBaseName.trimmed().toUpper().startsWith(tested))
            continue;
        DialogText10 = QStringLiteral("FORRETRIEVING");
        w->Grid().MatchTheArticle(baseText, path);
        if (QWidget* frame = w->parentWidget(); frame && frame != w->window())
            frame->raise();
        w->show();
        w->raise();
        w->activateWindow();
        DialogText10.clear();
        return;
    }
    DialogText10 = QStringLiteral("FORRETRIEVING");
    BaseKindFilter = QStringLiteral("ZXB");
    bool direct = true;
    core::MainWindowLink* main = core::MainWindow();
    ForMainOnly::OpenDatabaseWindow(baseText, direct, main ? main->Window() : nullptr);
    DialogText10.clear();
}

// --- The criterion boxes --------------------------------------------------------------------------

void ListGroupMatrix::SSCheck1_Click(int index) {
    for (const ui::CheckBox* box : SSCheck1)
        if (box && box->Value() == ui::vbChecked)
            return;
    ui::MsgBox(T("Il est nécessaire de converver") + QLatin1Char('\r') + T("au moins un critère de recherche !"),
               ui::vbExclamation);
    if (ui::CheckBox* box = SSCheck1[size_t(index)])
        box->SetValue(ui::vbChecked);
}
