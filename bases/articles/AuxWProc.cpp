// The long text window: its rules, its controls and menus, the load of the shown article's text,
// its recording, and the window's activation, deactivation, unload and layout.
#include "bases/articles/AuxWProc.h"

#include "bases/Log.h"
#include "bases/articles/ArticleWriteGate.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/articles/ListArtSideWindows.h"
#include "core/Globals.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/richtext/RichTextEditor.h"
#include "platform/ui/windows/WindowLock.h"
#include "platform/winsys/System.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <cmath>

using namespace ListArtMatrixTables;

namespace AuxWProcRules {

// Blankness is judged on the plain text, since the rich text of an empty document still holds
// markup. The size is rounded up to whole chunks: 300 characters give (300 + 127) / 128 = 3
// chunks, so 384 characters with 84 blanks added, while 256 stay 256.
QString StoredText(const QString& rtf, const QString& plainText) {
    if (plainText.trimmed().isEmpty())
        return {};
    const qsizetype chunks = (rtf.size() + kChunk - 1) / kChunk;
    return rtf.leftJustified(chunks * kChunk, u' ');
}

// Trimming comes after the cut at the NUL, so blanks that stood before it, such as the filling
// added by StoredText, go too.
QString TextOfRecords(const QByteArray& content) {
    QString text = fs::DecodeText(content);
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text.trimmed();
}

// Both limits are accepted: 25 and 200 are kept, 24 and 201 become 100.
int OpeningZoom(int remembered) {
    return remembered < 25 || remembered > 200 ? 100 : remembered;
}

int ToggledZoom(int zoom) {
    return zoom == 100 ? 50 : 100;
}

} // namespace AuxWProcRules

namespace {

int Px(int twips) {
    return int(std::lround(double(twips) / winsys::kTwipsPerPixel));
}

// The two parts are joined as they are, so no separator is added between folder and file name.
QString TextFile() {
    return TempFolder + ListArtSideWindows::ScratchFile(ArticleSideWindow::Kind::Text);
}

} // namespace

AuxWProc::AuxWProc(ListArtMatrix& owner) : ArticleSideWindow(Kind::Text, owner, QStringLiteral("AuxWProc")) {
    setWindowTitle(T("Article..."));
    VisualWriter1 = new ui::RichTextEditor(this);
    VisualWriter1->setObjectName(QStringLiteral("VisualWriter1"));
    VWRuler1 = VisualWriter1->Ruler;
    VWButtonBar1 = VisualWriter1->ButtonBar;
    VisualWriter1->Text->setContextMenuPolicy(Qt::NoContextMenu);
    // The right button is handled in eventFilter as a zoom switch, which is why the editor's
    // context menu is turned off above.
    VisualWriter1->Text->viewport()->installEventFilter(this);
    // Changes made by the window itself while loading_ is set do not count as the user's; without
    // this test a mere load would lead to a write at deactivation.
    connect(VisualWriter1, &ui::RichTextEditor::Changed, this, [this] {
        if (!loading_)
            changed_ = true;
    });

    Picture2 = new QWidget(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    const char* const captions[2] = {"<< Article &précédent", "Article &suivant >>"};
    for (int i = 0; i < 2; ++i) {
        Command2[size_t(i)] = new QPushButton(T(captions[i]), Picture2);
        Command2[size_t(i)]->setObjectName(QStringLiteral("Command2_%1").arg(i));
        Command2[size_t(i)]->setGeometry(i * 130, 0, 125, 24);
        // The index is captured by value and gives the direction: 0 for the previous article, 1
        // for the next.
        connect(Command2[size_t(i)], &QPushButton::clicked, this,
                [this, i] { MoveArticle(i, Command2[size_t(i)]); });
    }
    Picture2->resize(255, 24);
    // The menus must exist before SetZoom and ShowEditTools run below, because both use the menu
    // actions without testing them for null.
    BuildMenus();

    SetPageLayout();
    ArticleTextZoom = int16_t(AuxWProcRules::OpeningZoom(ArticleTextZoom));
    SetZoom(ArticleTextZoom);
    ShowEditTools(EditMode(), EditMode());
}

void AuxWProc::BuildMenus() {
    MenuBar = new QMenuBar(this);
    MenuBar->setObjectName(QStringLiteral("MenuBar"));
    auto add = [this](QMenu* menu, const char* name, const char* caption, const QKeySequence& keys,
                      std::function<void()> run) { return AddMenuEntry(menu, name, caption, keys, std::move(run)); };
    mnuFile = MenuBar->addMenu(T("&Fichier"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    add(mnuFile, "mnuPrint", "&Imprimer", QKeySequence(Qt::CTRL | Qt::Key_P), [this] { mnuFile_Click(8); });

    mnuEdit = MenuBar->addMenu(T("&Edition"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    mnuUndo = add(mnuEdit, "mnuUndo", "&Annuler", QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { VisualWriter1->Undo(); });
    mnuRedo = add(mnuEdit, "mnuRedo", "&Rétablir", QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { VisualWriter1->Redo(); });
    mnuEdit->addSeparator();
    add(mnuEdit, "mnuCut", "&Couper", QKeySequence(Qt::CTRL | Qt::Key_X), [this] { EditCutProc(); });
    add(mnuEdit, "mnuCopy", "Cop&ier", QKeySequence(Qt::CTRL | Qt::Key_C), [this] { EditCopyProc(); });
    add(mnuEdit, "mnuPaste", "C&oller", {}, [this] { EditPasteProc(); });
    add(mnuEdit, "mnuDelete", "&Effacer", {}, [this] { EditDeleteProc(); });
    mnuEdit->addSeparator();
    add(mnuEdit, "mnuFind", "&Rechercher", QKeySequence(Qt::CTRL | Qt::Key_F), [this] { EditFindReplaceProc(1); });
    add(mnuEdit, "mnuReplace", "Re&mplacer", QKeySequence(Qt::CTRL | Qt::Key_H), [this] { EditFindReplaceProc(2); });
    add(mnuEdit, "mnuSelectAll", "&Sélectionner tout", QKeySequence(Qt::CTRL | Qt::Key_A), [this] { EditSelectAll(); });
    mnuEdit->addSeparator();
    add(mnuEdit, "mnuPageBreak", "&Insèrer un saut de page", {}, [this] {
        VisualWriter1->InsertPageBreak();
        GiveFocusToText();
    });
    // The undo and the redo are offered as the editor can do them.
    connect(mnuEdit, &QMenu::aboutToShow, this, [this] {
        // The state is read each time the menu opens, not followed while the user types.
        mnuUndo->setEnabled(VisualWriter1->CanUndo());
        mnuRedo->setEnabled(VisualWriter1->CanRedo());
    });

    mnuFormat = MenuBar->addMenu(T("F&ormat"));
    mnuFormat->setObjectName(QStringLiteral("mnuFormat"));
    add(mnuFormat, "mnuCharacter", "&Caractère", {}, [this] { VisualWriter1->ShowCharacterDialog(); });
    add(mnuFormat, "mnuForeColor", "&Couleur d'avant plan", {}, [this] { FormatColorProc(1); });
    add(mnuFormat, "mnuBackColor", "&Couleur d'arrière plan", {}, [this] { FormatColorProc(2); });

    mnuOptions = MenuBar->addMenu(T("O&ptions"));
    mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    mnuControlChars = add(mnuOptions, "mnuControlChars", "Afficher &caractères de contrôle", {}, [this] {
        // The check mark is set from what the editor reports after the switch, so the two cannot
        // drift apart.
        VisualWriter1->SetShowControlChars(!VisualWriter1->ShowControlChars());
        mnuControlChars->setChecked(VisualWriter1->ShowControlChars());
    });
    mnuControlChars->setCheckable(true);
    QMenu* zoom = mnuOptions->addMenu(T("&Zoom"));
    zoom->setObjectName(QStringLiteral("mnuZoom"));
    auto* group = new QActionGroup(this);
    // mnuZoom and kZooms run in parallel, five entries each, and SetZoom relies on the same order.
    // The percentage is copied into the lambda because the loop variable is gone when the entry is
    // chosen.
    for (size_t i = 0; i < mnuZoom.size(); ++i) {
        const int percent = AuxWProcRules::kZooms[i];
        mnuZoom[i] = add(zoom, "mnuZoomEntry", "", {}, [this, percent] { SetZoom(percent); });
        mnuZoom[i]->setText(QStringLiteral("&%1%").arg(percent));
        mnuZoom[i]->setObjectName(QStringLiteral("mnuZoom%1").arg(percent));
        mnuZoom[i]->setCheckable(true);
        group->addAction(mnuZoom[i]);
    }
    MenuBar->hide();
}

void AuxWProc::SetZoom(int percent) {
    // The zoom is read back from the editor, so the value remembered for the next opening is the
    // one really in force. The menu follows it: 50 checks the second entry and unchecks the
    // others.
    VisualWriter1->SetZoom(percent);
    ArticleTextZoom = int16_t(VisualWriter1->Zoom());
    for (size_t i = 0; i < mnuZoom.size(); ++i)
        mnuZoom[i]->setChecked(AuxWProcRules::kZooms[i] == ArticleTextZoom);
}

void AuxWProc::SetPageLayout() {
    ui::RichTextEditor::PageLayout page;
    page.textWidth = 7000;
    page.pageHeight = 16837;
    page.marginLeft = 1000;
    page.marginTop = 1000;
    page.marginBottom = 2000;
    VisualWriter1->SetPageLayout(page);
}

// The two flags are separate because an article without a scratch file is loaded with optionsMenu
// false: in edit mode the File, Edit and Format menus then stay while Options disappears. With
// both false the whole bar is hidden.
void AuxWProc::ShowEditTools(bool edit, bool optionsMenu) {
    VisualWriter1->SetEditMode(edit);
    VisualWriter1->SetReadOnly(!edit);
    Picture2->setVisible(edit);
    MenuBar->setVisible(edit || optionsMenu);
    for (QMenu* m : {mnuFile, mnuEdit, mnuFormat})
        m->menuAction()->setVisible(edit);
    mnuOptions->menuAction()->setVisible(optionsMenu);
}

void AuxWProc::GiveFocusToText() {
    // An article can be loaded while another window is active; the focus is then left where it is.
    if (!Active())
        return;
    VisualWriter1->Text->setFocus();
}

// --- the load ---

void AuxWProc::EmulateWKSLoading() {
    if (!TakeCurrentArticle())
        return;
    const bool edit = EditMode();
    // Set before the first change to the editor and cleared only after the last, so that nothing
    // in between marks the text as changed.
    loading_ = true;
    // Emptied first, so that an article without a scratch file does not show the text of the one
    // before.
    VisualWriter1->SetPlainText(QString());
    VisualWriter1->setEnabled(true);
    if (fs::FileExists(TextFile())) {
        ShowEditTools(edit, edit);
        // If the reading fails, text stays empty, does not pass the rich text test below, and the
        // editor is left empty.
        QString text;
        try {
            text = AuxWProcRules::TextOfRecords(fs::ReadAllBytes(TextFile()));
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "long text: scratch file unreadable:" << e.Description();
        }
        // A stored value that is no rich text leaves the editor empty: it is not shown as text.
        if (!text.startsWith(QLatin1String("{\\rtf")) || !VisualWriter1->SetTextRTF(text))
            VisualWriter1->SetPlainText(QString());
    } else {
        ShowEditTools(edit, false);
    }
    // The article's text as loaded is where the undo starts.
    VisualWriter1->Text->document()->clearUndoRedoStacks();
    QTextCursor start = VisualWriter1->Text->textCursor();
    start.movePosition(QTextCursor::Start);
    VisualWriter1->Text->setTextCursor(start);
    loading_ = false;
    // From here on a change is the user's own, and SaveArticleText will write it.
    changed_ = false;
    GiveFocusToText();
    // Laid out last, because ShowEditTools may have shown or hidden the menu bar, which moves the
    // top of the text.
    Form_Resize();
}

// --- the recording ---

bool AuxWProc::SaveArticleText() {
    // True also covers the case where there was nothing to write; false means a write was refused
    // or failed.
    ListArtMatrix* w = Owner();
    // Consultation writes nothing, and an unchanged text needs no write.
    if (!w || shownBookmark_.isEmpty() || w->SharedModeEdit != 1 || !changed_ || !w->ListArtArticleRecordset)
        return true;
    // The text is prepared before the record is opened, so the edit only has to set one field. The
    // row is found by shownBookmark_, the article on display, wherever the recordset stands by
    // then.
    const QString stored = AuxWProcRules::StoredText(VisualWriter1->TextRTF(), VisualWriter1->PlainText());
    const bool written = ArticleWriteGate::WriteArticle(
        *w->ListArtArticleRecordset, shownBookmark_, w->BaseRights(),
        [&](db::Recordset& rs) { rs.Fields(QStringLiteral("DataTextString")).SetValue(stored); },
        T("Le texte de l'article n'a pu être enregistré."));
    // After a failure the mark stays, so the next deactivation tries the write again.
    if (written)
        changed_ = false;
    return written;
}

// --- activation, deactivation, unload ---

void AuxWProc::Form_Activate() {
    {
        ui::BusyCursor busy;
        SetPageLayout();
        QTextCursor start = VisualWriter1->Text->textCursor();
        start.movePosition(QTextCursor::Start);
        VisualWriter1->Text->setTextCursor(start);
    }
    // A remembered size too small to use, such as 0, is replaced by 8.
    if (ArticleTextFontSize < 5)
        ArticleTextFontSize = 8;
    // The carried font settings go only to a blank text; one with content keeps its own
    // formatting.
    if (VisualWriter1->PlainText().trimmed().isEmpty()) {
        ui::RichTextEditor::CarriedSettings s;
        s.size = ArticleTextFontSize;
        s.bold = ArticleTextSetting6 != 0;
        s.italic = ArticleTextSetting7 != 0;
        s.underline = ArticleTextSetting10 != 0;
        s.fontIndex = ArticleTextSetting11;
        // The former value is put back instead of plain false, so a load in progress would stay
        // marked as one.
        const bool loading = loading_;
        loading_ = true;
        VisualWriter1->ApplyCarriedSettings(s);
        loading_ = loading;
    }
    // The edit mode is asked again at each activation, not taken from the last load.
    VisualWriter1->SetReadOnly(!EditMode());
    GiveFocusToText();
}

void AuxWProc::TakeCarriedSettings() {
    try {
        // The settings are fetched whole before the first global is assigned, so an error in
        // fetching them leaves the remembered ones as they were. The size is rounded to a whole
        // number: 9.5 is kept as 10.
        const ui::RichTextEditor::CarriedSettings s = VisualWriter1->TakeCarriedSettings();
        ArticleTextFontSize = int16_t(std::lround(s.size));
        ArticleTextSetting6 = s.bold ? 1 : 0;
        ArticleTextSetting7 = s.italic ? 1 : 0;
        ArticleTextSetting10 = s.underline ? 1 : 0;
        ArticleTextSetting11 = int16_t(s.fontIndex);
    } catch (const basic::Error&) {
    }
}

void AuxWProc::RememberGeometry() {
    // A maximized or minimized window has no size worth remembering, so the last normal one is
    // kept.
    if (!NormalState())
        return;
    const QRect r = WindowTwips();
    ArticleTextWindowTop = r.top();
    ArticleTextWindowLeft = r.left();
    // The difference is added back in consultation: a window 4000 twips high is remembered as
    // 5300, and an edit window of 5300 as 5300.
    ArticleTextWindowWidth = r.width();
    // The height remembered is the edit-mode one.
    ArticleTextWindowHeight = r.height() + (EditMode() ? 0 : kConsultationLess);
}

void AuxWProc::Form_Deactivate() {
    // The result is not needed here: after a failure the user has been told and the text is still
    // marked as changed.
    SaveArticleText();
    TakeCarriedSettings();
    RememberGeometry();
}

void AuxWProc::Form_Unload() {
    // Closed while active, the window records as its deactivation would.
    if (Active())
        Form_Deactivate();
}

// --- the layout ---

void AuxWProc::Form_Resize() {
    const bool edit = EditMode();
    const QRect r = WindowTwips();
    // Sizes are reckoned in twips and turned into pixels only when widgets are placed. isVisibleTo
    // answers for the bar even while the window itself is not yet shown.
    const int menu = MenuBar->isVisibleTo(this) ? std::max(1, MenuBar->sizeHint().height()) * winsys::kTwipsPerPixel : 0;
    if (NormalState()) {
        const int width = std::max(4000, r.width());
        // The least height is 2300 - 410 = 1890 twips in edit mode and 600 - 410 = 190 in
        // consultation, so an edit window of 1500 grows to 1890. The size is set only when it
        // differs, so a further resize finds nothing left to correct.
        const int height = std::max((edit ? 2300 : 600) - 410, r.height());
        if (width != r.width() || height != r.height())
            SetWindowTwips(r.left(), r.top(), width, height);
    }
    if (isMinimized())
        return;
    // The height is read again because the window may just have been enlarged. Edit mode keeps 500
    // twips free at the foot: a height of 5000 with a menu of 300 gives 4700 inside and 4200 for
    // the text.
    const int inner = WindowTwips().height() - menu;
    if (edit)
        MenuBar->setGeometry(0, 0, width(), Px(menu));
    // In edit mode the button bar and the ruler stand above the text, the bottom bar below it.
    VisualWriter1->setGeometry(0, Px(menu), width(), std::max(0, Px(edit ? inner - 500 : inner)));
    // The buttons are centred, then moved 100 twips to the left but not past the edge. Their top
    // is the window height less 455 twips (410 + 275 - 1140), which falls in the strip left free
    // under the text.
    if (edit) {
        // 1140 twips above the foot of the window, its caption and menus counted.
        Picture2->move(std::max(0, (width() - Picture2->width()) / 2 - Px(100)),
                       Px(WindowTwips().height() + 410 + 275 - 1140));
        Picture2->raise();
    }
}

bool AuxWProc::eventFilter(QObject* watched, QEvent* event) {
    if (watched == VisualWriter1->Text->viewport() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        // The press is used up here and does not reach the editor. A zoom of 75 goes to 100 first,
        // and only the next press gives 50.
        SetZoom(AuxWProcRules::ToggledZoom(VisualWriter1->Zoom()));
        return true;
    }
    return ArticleSideWindow::eventFilter(watched, event);
}
