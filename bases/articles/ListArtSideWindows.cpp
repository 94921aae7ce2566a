// The article window's side of its side windows: one table tells, for the calculation sheet, the
// picture and the long text, the scratch file, the field, the fields an old base may lack, the
// remembered geometry and the texts; one routine opens and one reads for all three.
#include "bases/articles/ListArtSideWindows.h"

#include "bases/Log.h"
#include "bases/articles/AuxWProc.h"
#include "bases/articles/GraphicSheet.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixEditing.h"
#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/articles/ListArtMatrixPanel.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/articles/WorkSheet.h"
#include "bases/files/Wendrix_BaseChecks.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "core/Wendrix_Fields.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/toolbars/ToolBarsControl.h"

#include <QLabel>
#include <array>

using namespace ListArtMatrixTables;

namespace {

using Kind = ArticleSideWindow::Kind;

// One row of the table per side window. The strings are untranslated source texts, put through T()
// where they are used. The four geometry members point at the global settings themselves, so a
// write through them changes the remembered value and not a copy.
struct SideTraits {
    const char* tool;
    const char* scratch;
    const char* field;
    std::array<const char*, 4> probed; // nullptr ends the list
    // The remembered geometry (settings lines) and its defaults; no size for the picture, whose
    // window follows the picture.
    int32_t* top;
    int32_t* left;
    int32_t* width;
    int32_t* height;
    // Same order as the geometry array in ShowArticleSide, which pairs the two by index. The
    // picture's two zeros are not used, because its width and height pointers are null.
    std::array<int, 4> defaults; // top, left, width, height
    const char* missing;
    // The caption's text when the article has no description, at the opening and at the reload.
    const char* nullCaption;
    // The reload uses its own prefixes: the calculation sheet opens under "EDITION : " but reloads
    // under "EDITION ARTICLE : ".
    const char* reloadEdit;
    const char* reloadConsultation;
    const char* reloadNullCaption;
};

// The rows must stand in the order of Kind's values, since the kind is used directly as the index.
const SideTraits& TraitsOf(Kind kind) {
    static const SideTraits specs[] = {
        {"ID_Calcul", "ArtSheet.TMP", "SpreadSheet", {"NbRow", "NbCol", "DataTextString", "SpreadSheet"},
         &ArticleSheetWindowTop, &ArticleSheetWindowLeft, &ArticleSheetWindowWidth, &ArticleSheetWindowHeight,
         {30, 30, 8350, 2795},
         "Cette base d'articles ne comporte pas de champ pour les données spécifiques au calcul !",
         "Calcul de l'article...", "EDITION ARTICLE : ", "CONSULTATION ARTICLE : ", "Calcul de l'article..."},
        {"ID_Graphic", "GraphicD.TMP", "Graphic", {"LastUserInformation", "Graphic", nullptr, nullptr},
         &ArticleGraphicWindowTop, &ArticleGraphicWindowLeft, nullptr, nullptr, {30, 30, 0, 0},
         "Cette base d'articles ne comporte pas de champ pour les données spécifiques aux graphiques !",
         "Article...", "EDITION : ", "CONSULTATION : ", "Article..."},
        {"ID_Text", "TempText.TMP", "DataTextString", {"DataTextString", nullptr, nullptr, nullptr},
         &ArticleTextWindowTop, &ArticleTextWindowLeft, &ArticleTextWindowWidth, &ArticleTextWindowHeight,
         {30, 30, 6645, 3500},
         "Cette base d'articles ne comporte pas de champ pour les données spécifiques aux textes !", "Article...",
         "EDITION ARTICLE : ", "CONSULTATION ARTICLE : ", "Texte étendu de l'article..."},
    };
    // No bounds check here: a new Kind needs its row in the table before anything asks for its
    // traits.
    return specs[size_t(kind)];
}

// Returns a newly allocated window as a plain pointer; ShowArticleSide watches it through a
// QPointer. Text leaves the switch for the last return, so an unlisted kind would also become an
// AuxWProc.
ArticleSideWindow* Create(Kind kind, ListArtMatrix& owner) {
    switch (kind) {
    case Kind::Calc:
        return new WorkSheet(owner);
    case Kind::Picture:
        return new GraphicSheet(owner);
    case Kind::Text:
        break;
    }
    return new AuxWProc(owner);
}

} // namespace

// Gives the bare name; ReadArticleSide puts TempFolder in front of it.
QString ListArtSideWindows::ScratchFile(Kind kind) {
    return QString::fromLatin1(TraitsOf(kind).scratch);
}

ArticleSideWindow* ListArtSideWindows::OpenFor(Kind kind) const {
    ArticleSideWindow* side = ArticleSideWindow::Loaded(kind);
    // Loaded() knows the kind but not the article window, so both the ID and the owner must match
    // before the side window counts as ours.
    return side && side->IdentifiedID == w_.MyID && side->Owner() == &w_ ? side : nullptr;
}

// Reads the current record and may raise basic::Error, which the caller has to catch. A null
// description gives the replacement caption; an empty one gives the prefix alone.
QString ListArtSideWindows::CaptionFor(Kind kind, const QString& editPrefix,
                                       const QString& consultationPrefix) const {
    const QString prefix = w_.SharedModeEdit == 1 ? editPrefix : consultationPrefix;
    const QVariant description = w_.ListArtArticleRecordset->Fields(QStringLiteral("Description")).Value();
    if (description.isNull())
        return prefix + T(TraitsOf(kind).nullCaption);
    return prefix + description.toString().trimmed();
}

// --- the opening family ---

void ListArtSideWindows::ShowArticleSide(Kind kind) {
    const SideTraits& traits = TraitsOf(kind);
    // The rights are checked for editing alone; a consultation goes straight on.
    if (w_.SharedModeEdit == 1 && !w_.Editing().CheckFullRights(false)) {
        w_.Grid().GiveFocusToSSSheet();
        return;
    }
    // The reading below exports from whatever record is current, so the recordset must first stand
    // on the grid's current row. If it cannot, nothing is opened.
    bool wrong = false;
    w_.Grid().PositionRecordset(wrong);
    if (wrong) {
        ui::Beep();
        return;
    }
    if (!ArticleSideWindow::HoldScratchFiles()) {
        w_.Grid().GiveFocusToSSSheet();
        return;
    }
    // This global hands over the window's ID and is set before Create, so it is in place when the
    // side window's constructor runs.
    DialogNumber10 = w_.MyID;
    // The reading below can show a question and even unload this article window, so the side
    // window may be destroyed meanwhile. The QPointer then turns null, which is tested before the
    // next use.
    QPointer<ArticleSideWindow> side = Create(kind, w_);

    // The geometry: a value never remembered takes its default.
    int32_t* geometry[4] = {traits.top, traits.left, traits.width, traits.height};
    // Zero stands for "never remembered": a left of 0 becomes 30, and so does a window really left
    // at 0. The default is written into the setting itself. Null pointers are skipped.
    for (size_t i = 0; i < 4; ++i)
        if (geometry[i] && *geometry[i] == 0)
            *geometry[i] = traits.defaults[i];
    if (kind != Kind::Picture)
        side->SetNormalState();
    const QRect now = side->WindowTwips();
    int height = traits.height ? *traits.height : now.height();
    // The long text is opened lower in consultation. The reduction touches the local height, so
    // the remembered one stays that of the edit mode.
    if (kind == Kind::Text && w_.SharedModeEdit != 1)
        height -= AuxWProc::kConsultationLess;
    side->SetWindowTwips(*traits.left, *traits.top, traits.width ? *traits.width : now.width(), height);

    // The caption is not essential: if the description cannot be read, the opening goes on with
    // the title the window already has.
    try {
        side->setWindowTitle(CaptionFor(kind, T("EDITION : "), T("CONSULTATION : ")));
    } catch (const basic::Error&) {
    }

    // Cleared before the reading, so that JustUpgraded() speaks of this reading and not of an
    // earlier one.
    justUpgraded_ = false;
    int failed = 0;
    ReadArticleSide(kind, failed, QString::fromLatin1(traits.scratch));
    if (!side)
        return;
    // Two ways to give up: the reading failed, or the article window itself was unloaded during
    // it, as happens after a successful upgrade.
    if (failed != 0 || s_.unloaded_) {
        side->Unload();
        return;
    }
    // The content is loaded from the scratch file before the window is shown.
    side->EmulateWKSLoading();
    side->show();
    side->raise();
    side->activateWindow();
    // In consultation the side window is shown, but the keyboard goes back to the grid.
    if (w_.SharedModeEdit == 0 && !justUpgraded_) {
        w_.window()->activateWindow();
        w_.Grid().GiveFocusToSSSheet();
    }
}

// --- the reading family ---

void ListArtSideWindows::ReadArticleText(int& Failed) {
    ReadArticleSide(Kind::Text, Failed, ScratchFile(Kind::Text));
}

void ListArtSideWindows::ReadArticleGraphic(int& Failed) {
    ReadArticleSide(Kind::Picture, Failed, ScratchFile(Kind::Picture));
}

// Works in fixed order: delete the old scratch file, check the fields, then export. Inside this
// routine the parameter ScratchFile hides the static method of the same name.
void ListArtSideWindows::ReadArticleSide(Kind kind, int& Failed, const QString& ScratchFile) {
    const SideTraits& traits = TraitsOf(kind);
    Failed = 0;
    const QString path = TempFolder + ScratchFile;
    // An empty attachment writes no file, so a leftover from another article would be taken for
    // this one's. A failed deletion is logged and the reading goes on.
    try {
        if (!Wendrix::SafeDir(path).isEmpty())
            fs::Kill(path);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "scratch file" << path << "not deleted:" << e.Description();
    }
    if (!w_.ListArtArticleRecordset) {
        Failed = -1;
        return;
    }
    db::Recordset& rs = *w_.ListArtArticleRecordset;
    bool missing = false;
    try {
        (void)rs.Bookmark();
        // Null entries are skipped, and after the first absent field HasField is no longer called.
        // The picture thus has two fields checked and two empty places passed over.
        for (const char* f : traits.probed)
            missing = missing || (f && !rs.HasField(QString::fromLatin1(f)));
    } catch (const basic::Error&) {
        missing = true;
    }
    if (!missing && kind == Kind::Calc) {
        // The sheet gets at least 2 rows and 6 columns: a stored 0 by 8 is handed over as 2 by 8.
        // An error here counts as a missing field.
        try {
            DialogNumber4 = std::max(2.0, NumberOf(rs.Fields(QStringLiteral("NbRow")).Value()));
            DialogNumber5 = std::max(6.0, NumberOf(rs.Fields(QStringLiteral("NbCol")).Value()));
        } catch (const basic::Error&) {
            missing = true;
        }
    }
    if (missing) {
        // Set before the question, so the caller gives up whatever the answer. Even a successful
        // upgrade must not go on to load, since it unloads this window.
        Failed = -1;
        if (ui::MsgBox(T(traits.missing) + kCrLf + kCrLf + T("Voulez-vous ajouter les champs nécessaires à la base ?"),
                       ui::vbYesNo | ui::vbQuestion) == ui::vbYes)
            AddMissingFields();
        return;
    }
    try {
        db::Field& field = rs.Fields(QString::fromLatin1(traits.field));
        // An empty field leaves no scratch file, yet Failed stays 0 and the side window is still
        // loaded.
        if (field.FieldSize() > 0) {
            const QString error = Wendrix::SaveFieldToFile(field, path);
            if (!error.isEmpty())
                ui::MsgBox(error, ui::vbCritical);
        }
    } catch (const basic::Error& e) {
        ui::MsgBox(e.Description(), ui::vbCritical);
    }
}

// --- the upgrade of an old base ---

bool ListArtSideWindows::AddMissingFields() {
    // The upgrade puts a new file in the base's place: nothing of this window may hold the old one.
    w_.Panel().CloseDiscountFile();
    // The loop goes over the addresses of the window's own pointers, so that the reset empties the
    // members themselves. An error in Close is ignored because the reset follows anyway.
    for (db::RecordsetPtr* rs : {&w_.TreeRecordset, &w_.ListArtArticleRecordset}) {
        if (*rs) {
            try {
                (*rs)->Close();
            } catch (const basic::Error&) {
            }
            rs->reset();
        }
    }
    // The progress callback runs the event loop, so user input can arrive in the middle of the
    // upgrade; the two EnableDisable calls bracket that time.
    w_.EnableDisable(false, false);
    const bool done = Wendrix::AddMissingArticleFields(w_.ListArtArticleObject, [this](const QString& text) {
        w_.Label2->setText(text);
        w_.Label2->show();
        ui::DoEvents();
    });
    w_.EnableDisable(true, false);
    w_.Label2->setText(T("Veuillez patienter..."));
    if (done) {
        // Set before UnloadMe, so that code run by the unload already sees it.
        justUpgraded_ = true;
        w_.UnloadMe();
        return true;
    }
    // The base is as it was: the window shows it again.
    w_.ReloadBase();
    return false;
}

// --- closing ---

void ListArtSideWindows::UnloadArticleSheets() {
    for (Kind kind : {Kind::Calc, Kind::Picture, Kind::Text}) {
        ArticleSideWindow* side = ArticleSideWindow::Loaded(kind);
        // A side window of the same kind that belongs to another article window is left open.
        if (side && side->IdentifiedID == w_.MyID)
            side->Unload();
    }
}

// --- the tools ---

bool ListArtSideWindows::ToolClick(const QString& toolId) {
    for (Kind kind : {Kind::Calc, Kind::Picture, Kind::Text}) {
        const QString id = QString::fromLatin1(TraitsOf(kind).tool);
        if (toolId.compare(id, Qt::CaseInsensitive) != 0)
            continue;
        // The state is read before the unload, so nothing the unload does to the tool can change
        // the decision. If it cannot be read, the click just closes.
        bool pressed = false;
        try {
            pressed = w_.SSActiveToolBars1->Tools(id).State() == 1;
        } catch (const basic::Error&) {
        }
        // Whichever article window it belongs to, the side window closes first.
        if (ArticleSideWindow* side = ArticleSideWindow::Loaded(kind))
            side->Unload();
        if (pressed)
            ShowArticleSide(kind);
        // True means that the tool was recognised, even when nothing was opened.
        return true;
    }
    return false;
}

// --- the follow-up ---

void ListArtSideWindows::ReloadSide(Kind kind) {
    ArticleSideWindow* side = OpenFor(kind);
    if (!side)
        return;
    const SideTraits& traits = TraitsOf(kind);
    // The reading can end with the side window deleted, or unloaded but not yet deleted; the test
    // after it covers both.
    QPointer<ArticleSideWindow> guard = side;
    if (kind != Kind::Text)
        side->BeginReload();
    try {
        const QString prefix = w_.SharedModeEdit == 1 ? T(traits.reloadEdit) : T(traits.reloadConsultation);
        const QVariant description = w_.ListArtArticleRecordset->Fields(QStringLiteral("Description")).Value();
        side->setWindowTitle(prefix +
                             (description.isNull() ? T(traits.reloadNullCaption) : description.toString().trimmed()));
    } catch (const basic::Error&) {
    }
    int failed = 0;
    ReadArticleSide(kind, failed, ScratchFile(kind));
    if (!guard || guard->Unloaded())
        return;
    // Pairs with BeginReload under the same condition. It runs even after a failed reading, so the
    // reload state is not left open.
    if (kind != Kind::Text)
        side->EndReload();
    // After a failed reading there is nothing to load.
    if (failed == 0)
        side->EmulateWKSLoading();
}
