/*
 * Lets the user write requests that change data in bulk and starts them on a quotation or on
 * bases. Globals set by the caller (DialogNumber2, 3, 8 and 9, DialogText4 to 6) fix the mode and
 * opening text in the constructor; the mode then decides the field list, the verbs and which run
 * the execute button starts. Text2 holds the request; Text1 only shows the scope, whose definition
 * is kept in ModifAutoState or, once loaded for bases, in run_. ShowList and CloseList must pair,
 * since one disables the buttons that the other enables.
 */
#include "exchange/ModifAuto.h"

#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixEditing.h"
#include "bases/files/GetMultiBases.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "exchange/ConditionsOnlyRuns.h"
#include "exchange/ModifAutoRun.h"
#include "exchange/RequestFile.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/winsys/System.h"
#include "quotewin/shell/DataMenuDialogs.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/Poste2.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

using RequestLanguage::Mode;

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// The numbers act as flags, -1 meaning set. DialogNumber9 selects the special modes: with 2 also
// set, 3 separates removal from carry-over, otherwise the mode is the specific base. For example 9
// = -1, 2 = -1 and 3 = 0 gives SheetCarryOver, while 9 = 0 and 8 = -1 gives QuotationRequests.
Mode ModeOfDialogNumbers() {
    if (DialogNumber9 == -1) {
        if (DialogNumber2 == -1)
            return DialogNumber3 == -1 ? Mode::SheetRemoval : Mode::SheetCarryOver;
        return Mode::SpecificBase;
    }
    return DialogNumber8 == -1 ? Mode::QuotationRequests : Mode::BaseRequests;
}

QString Caption(Mode mode) {
    switch (mode) {
    case Mode::SheetCarryOver: return T("Reporter calcul étendu sur les articles...");
    case Mode::SheetRemoval: return T("Détruire calcul étendu sur les articles...");
    case Mode::SpecificBase: return T("Générer base spécifique...");
    default: return T("Modifications automatiques");
    }
}

QListWidget* MakeList(QWidget* parent, const char* name, const QStringList& entries) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->addItems(entries);
    list->setMinimumWidth(210);
    list->hide();
    return list;
}

// Pads with zeros to six digits: 75 is shown as 000075.
QString ErrorNumber(int32_t number) {
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

} // namespace

ModifAuto::ModifAuto(QWidget* parent) : QDialog(parent), run_(std::make_unique<Run>()) {
    setObjectName(QStringLiteral("ModifAuto"));
    mode_ = ModeOfDialogNumbers();
    // The conditions-only modes state their catalogue themselves.
    if (mode_ == Mode::SpecificBase)
        DialogNumber8 = -1;
    else if (mode_ == Mode::SheetCarryOver || mode_ == Mode::SheetRemoval)
        DialogNumber8 = 0;
    // Must be set before BuildControls, which chooses the field catalogue by it.
    quotationCatalogue_ = RequestLanguage::UsesQuotationCatalogue(mode_);
    setWindowTitle(Caption(mode_));
    BuildControls();

    if (!quotationCatalogue_) {
        Text1->setPlainText(basic::ProperCase(Wendrix::GetFileNameOfPath(BaseToOpen)) + QStringLiteral(" ; "));
    } else {
        Label6->show();
    }
    QString request = QStringLiteral("SI ;");
    if (!RequestLanguage::HasAction(mode_)) {
        // Modes without an action take their own opening request and ignore DialogText4, even when
        // it is filled.
        request = ConditionsOnlyRuns::InitialRequest(mode_);
    } else if (!DialogText4.isEmpty()) {
        // A request handed in by the caller brings its scope along: DialogText5 is the definition,
        // DialogText6 the text shown for it.
        request = DialogText4;
        ModifAutoState::ScopeDefinition = DialogText5;
        Text1->setPlainText(DialogText6);
    }
    Text2->setPlainText(request);
    QTextCursor caret = Text2->textCursor();
    // Puts the caret before the last character: "SI ;" has length 4, so it lands at 3, between "SI
    // " and the semicolon, where the condition goes. The lower bound of 0 covers an empty request.
    caret.setPosition(std::max(0, int(request.size()) - 1));
    Text2->setTextCursor(caret);
    EnableButtons();
}

ModifAuto::~ModifAuto() = default;

const QString& ModifAuto::ScopeDefinition() const {
    return ModifAutoState::ScopeDefinition;
}

void ModifAuto::BuildControls() {
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Text1->setMaximumHeight(48);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The position in this array is the index used by Button_Click. Position 4 has no caption, so
    // Button[4] stays null and loops over the buttons must test for it.
    const char* captions[9] = {"&Portée", "C&onditions", "C&hamps", "&Verbes", nullptr,
                               "E&xécuter", "&Charger des requètes", "&Enregistrer les requètes", "&Annuler"};
    for (int k = 0; k < 9; ++k) {
        if (!captions[k])
            continue;
        Button[size_t(k)] = new QPushButton(T(captions[k]), this);
        Button[size_t(k)]->setObjectName(QStringLiteral("Button%1").arg(k));
        Button[size_t(k)]->setAutoDefault(false);
        connect(Button[size_t(k)], &QPushButton::clicked, this, [this, k] { Button_Click(k); });
    }
    SSFrame1 = new QWidget(this);
    SSFrame1->setObjectName(QStringLiteral("SSFrame1"));
    Text2 = new QPlainTextEdit(SSFrame1);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ConditionsList = MakeList(SSFrame1, "ConditionsList",
                              {QStringLiteral(" SI "), QStringLiteral(" > "), QStringLiteral(" < "), QStringLiteral(" = "),
                               QStringLiteral(" <> "), QStringLiteral(" ET "), QStringLiteral(" OU "),
                               QStringLiteral(" ALORS "), QStringLiteral(" CONTIENT "), QStringLiteral(" COMMENCE_PAR "),
                               QStringLiteral(" SE_TERMINE_PAR ")});
    QStringList fields;
    const RequestLanguage::Catalogue& catalogue =
        quotationCatalogue_ ? RequestLanguage::QuotationCatalogue()
                            : RequestLanguage::BaseCatalogue(ModifAutoState::TextCurrencies);
    // A space on each side keeps an inserted name apart from its neighbours in the request.
    for (const RequestLanguage::CatalogueField& f : catalogue)
        fields << QLatin1Char(' ') + f.name + QLatin1Char(' ');
    FieldsList = MakeList(SSFrame1, "FieldsList", fields);
    VerbsList = MakeList(SSFrame1, "VerbsList", {QStringLiteral(" EFFACER_LIGNE "), QStringLiteral(" ACTUALISER_TOUT ")});
    // Captions only: the third shows x, but Opers_Click inserts an asterisk for it.
    const char* operators[6] = {"+", "-", "x", "/", "=", ";"};
    auto* operatorRow = new QHBoxLayout;
    for (int k = 0; k < 6; ++k) {
        Opers[size_t(k)] = new QPushButton(QString::fromLatin1(operators[k]), SSFrame1);
        Opers[size_t(k)]->setObjectName(QStringLiteral("Opers%1").arg(k));
        Opers[size_t(k)]->setAutoDefault(false);
        connect(Opers[size_t(k)], &QPushButton::clicked, this, [this, k] { Opers_Click(k); });
        operatorRow->addWidget(Opers[size_t(k)]);
    }
    Label1 = new QLabel(T("Nom de la requète :"), SSFrame1);
    Label2 = new QLabel(run_->fileName, SSFrame1);
    Label2->setObjectName(QStringLiteral("Label2"));
    for (QListWidget* list : {ConditionsList, FieldsList, VerbsList}) {
        // The filter handles the closing keys: Enter inserts, while Escape or a right click closes
        // without inserting. A left click on an entry also inserts, through the connection below.
        list->installEventFilter(this);
        connect(list, &QListWidget::itemClicked, this, [this, list] { CloseList(list, true); });
    }
    Text1->installEventFilter(this);
    Text2->installEventFilter(this);

    auto* requestLayout = new QGridLayout(SSFrame1);
    requestLayout->addWidget(Text2, 0, 0, 6, 1);
    requestLayout->addWidget(ConditionsList, 0, 1, 6, 1);
    requestLayout->addWidget(FieldsList, 0, 2, 6, 1);
    requestLayout->addWidget(VerbsList, 0, 3, 6, 1);
    for (int k : {1, 2, 3})
        requestLayout->addWidget(Button[size_t(k)], k - 1, 4);
    requestLayout->addLayout(operatorRow, 3, 4);
    for (int k : {5, 6, 7, 8})
        requestLayout->addWidget(Button[size_t(k)], k - 1, 5);
    requestLayout->addWidget(Label1, 6, 0);
    requestLayout->addWidget(Label2, 6, 1, 1, 4);
    requestLayout->setColumnStretch(0, 3);
    Text2->setMinimumWidth(280);

    SSFrame3 = new QWidget(this);
    SSFrame3->setObjectName(QStringLiteral("SSFrame3"));
    // Running() takes this frame's visibility as a sign of a run, so showing it also blocks
    // closing.
    SSFrame3->hide();
    auto* progress = new QGridLayout(SSFrame3);
    Label6 = new QLabel(T("Poste en cours :"), SSFrame3);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->hide();
    CommonTask = new QLabel(SSFrame3);
    CommonTask->setObjectName(QStringLiteral("CommonTask"));
    progress->addWidget(Label6, 0, 0);
    progress->addWidget(CommonTask, 0, 1, 1, 5);
    for (int k = 0; k < 21; ++k) {
        Label8[size_t(k)] = new QLabel(T("Requète ") + QString::number(k + 1) + T(" :"), SSFrame3);
        Label4[size_t(k)] = new QLabel(QStringLiteral("0"), SSFrame3);
        Label4[size_t(k)]->setObjectName(QStringLiteral("Label4_%1").arg(k));
        // Fills three pairs of columns with seven rows each: k = 9 goes to row 1 + 2 = 3, with its
        // caption in column 2 and its counter in column 3.
        progress->addWidget(Label8[size_t(k)], 1 + k % 7, 2 * (k / 7));
        progress->addWidget(Label4[size_t(k)], 1 + k % 7, 2 * (k / 7) + 1);
    }
    Label5 = new QLabel(QStringLiteral("0"), SSFrame3);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label3 = new QLabel(T("En cours..."), SSFrame3);
    Label3->setObjectName(QStringLiteral("Label3"));
    Command1 = new QPushButton(T("&Stopper le traitement"), SSFrame3);
    Command1->setObjectName(QStringLiteral("Command1"));
    connect(Command1, &QPushButton::clicked, this, &ModifAuto::Command1_Click);
    progress->addWidget(Label5, 8, 0, 1, 2);
    progress->addWidget(Label3, 8, 2, 1, 2);
    progress->addWidget(Command1, 8, 4, 1, 2);

    auto* scope = new QHBoxLayout;
    scope->addWidget(Button[0]);
    scope->addWidget(Text1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(scope);
    layout->addWidget(SSFrame1, 1);
    layout->addWidget(SSFrame3, 1);
    resize(900, 420);
}

// Makes the dialog reachable from the quotation's data menu and from the article list through
// function pointers. Both lambdas pass only the owner, so the mode must already be in the
// DialogNumber globals when they are called.
void ModifAuto::Install() {
    DataMenuDialogs::ModifAuto = [](Poste& window) { ShowCentred(&window); };
    ListArtMatrixEditing::ShowModifAuto = [](ListArtMatrix& window) { ShowCentred(&window); };
}

void ModifAuto::Uninstall() {
    DataMenuDialogs::ModifAuto = nullptr;
    ListArtMatrixEditing::ShowModifAuto = nullptr;
}

// The centring functions work in twips, so the pixel size is multiplied on the way in and the
// results divided on the way out. The dialog lives on the stack and is destroyed once the modal
// display returns.
void ModifAuto::ShowCentred(QWidget* owner) {
    ModifAuto dialog(owner);
    const QSize size = dialog.size() * winsys::kTwipsPerPixel;
    dialog.move(Wendrix::GetCenteredLeft(0, winsys::ScreenWidthTwips(), size.width()) / winsys::kTwipsPerPixel,
                Wendrix::GetCenteredTop(0, winsys::ScreenHeightTwips(), size.height()) / winsys::kTwipsPerPixel);
    if (owner)
        ui::ShowModal(dialog, *owner);
    else
        ui::ShowModal(dialog);
}

void ModifAuto::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Text2->setFocus();
}

void ModifAuto::DisableButtons() {
    for (QPushButton* b : Button)
        if (b)
            b->setEnabled(false);
    for (QPushButton* b : Opers)
        b->setEnabled(false);
}

void ModifAuto::EnableButtons() {
    // Button 3, the verbs, stays disabled in modes without an action, as their requests only state
    // conditions.
    for (int k = 1; k <= 8; ++k)
        if (Button[size_t(k)])
            Button[size_t(k)]->setEnabled(k != 3 || RequestLanguage::HasAction(mode_));
    if (quotationCatalogue_)
        Button[0]->setEnabled(true);
    for (QPushButton* b : Opers)
        b->setEnabled(true);
}

void ModifAuto::Button_Click(int index) {
    switch (index) {
    case 0: ChooseScope(); break;
    case 1: ShowList(ConditionsList); break;
    case 2: ShowList(FieldsList); break;
    case 3: ShowList(VerbsList); break;
    case 5:
        if (quotationCatalogue_) {
            RunRequests();
            // The recalculation comes after the run, so it sees the run's changes; it is skipped
            // when the current window is not a Poste.
            if (ForMainOnly::GetWhereAmI() == QLatin1String("M"))
                if (auto* poste = dynamic_cast<Poste*>(ForMainOnly::CurrentQuotationWindow()))
                    poste->MinuteRecalcTask();
        } else {
            RunOverBases();
        }
        break;
    case 6: LoadRequests(); break;
    case 7: SaveRequests(); break;
    case 8: reject(); break;
    default: break;
    }
}

void ModifAuto::Opers_Click(int index) {
    static const char* inserted[6] = {" + ", " - ", " * ", " / ", " = ", " ; "};
    Insert(QString::fromLatin1(inserted[index]));
    Text2->setFocus();
}

// A selection in the request is replaced by the text. textCursor() returns a copy, so the moved
// caret has to be set back, which leaves it behind the inserted text.
void ModifAuto::Insert(const QString& text) {
    QTextCursor caret = Text2->textCursor();
    caret.insertText(text);
    Text2->setTextCursor(caret);
}

void ModifAuto::ShowList(QListWidget* list) {
    list->show();
    // A list opened before keeps its last entry; only a list without a current entry starts at the
    // first one.
    if (list->currentRow() < 0)
        list->setCurrentRow(0);
    // With the buttons disabled, none of them can open a second list or start a run until
    // CloseList enables them.
    DisableButtons();
    list->setFocus();
}

void ModifAuto::CloseList(QListWidget* list, bool insert) {
    EnableButtons();
    const QString entry = list->currentItem() ? list->currentItem()->text() : QString();
    list->hide();
    if (insert && !entry.isEmpty())
        Insert(entry);
    Text2->setFocus();
    // contains() is used because the entry has a space on each side. The warning comes only after
    // an insertion: in this field 0 means not forced, and -1 forces the value zero.
    if (insert && list == FieldsList && entry.contains(QStringLiteral("Prix_Unit_Forcé")))
        ui::MsgBox(T("Si vous assignez la valeur zéro (0) à ce champ, il sera considéré comme 'Non forcé'.") +
                       QStringLiteral("\r\n") +
                       T("Pour le forcer à la valeur zéro, placez y la valeur moins un (-1)") +
                       QStringLiteral("\r\n\r\n") +
                       T("Cette remarque est également valable pour faire des tests sur ce champ."),
                   ui::vbInformation, T("ATTENTION : Champ à gestion spéciale"));
}

bool ModifAuto::eventFilter(QObject* watched, QEvent* event) {
    const bool key = event->type() == QEvent::KeyPress;
    const bool rightClick = event->type() == QEvent::MouseButtonPress &&
                            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
    auto* list = qobject_cast<QListWidget*>(watched);
    if (list && (key || rightClick)) {
        const int code = key ? static_cast<QKeyEvent*>(event)->key() : 0;
        if (rightClick || code == Qt::Key_Escape) {
            CloseList(list, false);
            return true;
        }
        if (code == Qt::Key_Return || code == Qt::Key_Enter) {
            CloseList(list, true);
            return true;
        }
        return false;
    }
    if ((watched == Text1 || watched == Text2) &&
        (rightClick || (key && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape))) {
        // An open list is closed first, and only a further Escape leaves the dialog. A right click
        // with no list open falls through to the normal handling.
        for (QListWidget* l : {ConditionsList, FieldsList, VerbsList}) {
            if (l->isVisible()) {
                CloseList(l, false);
                return true;
            }
        }
        if (key) {
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Both choosers answer through DialogText1: it is emptied first, so a non-empty value afterwards
// means a choice was made, and an empty one keeps the old scope. For a quotation it carries the
// definition, with the shown text in DialogText2; for bases it is the shown text itself.
void ModifAuto::ChooseScope() {
    if (quotationCatalogue_) {
        DialogText1.clear();
        DialogText4 = QStringLiteral("MODIFAUTO");
        ModifAutoQuotationPath = ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths;
        DialogText7 = T("Portée...");
        {
            Poste2 chooser(this);
            ui::ShowModal(chooser, *this);
        }
        // Cleared because the constructor takes a filled DialogText4 as a ready request; the
        // marker could otherwise open as one next time.
        DialogText4.clear();
        if (!DialogText1.isEmpty()) {
            ModifAutoState::ScopeDefinition = DialogText1;
            Text1->setPlainText(DialogText2);
        }
    } else {
        DialogText1.clear();
        {
            GetMultiBases chooser(this);
            ui::ShowModal(chooser, *this);
        }
        if (!DialogText1.isEmpty())
            Text1->setPlainText(DialogText1);
        DialogText1.clear();
    }
    Text2->setFocus();
}

bool ModifAuto::Running() const {
    return SSFrame3->isVisible() || run_->running;
}

void ModifAuto::closeEvent(QCloseEvent* event) {
    if (Running()) {
        ui::Beep();
        event->ignore();
        return;
    }
    DialogText4.clear();
    QDialog::closeEvent(event);
}

// Escape and the cancel button arrive here without a close event, so the check and the clearing
// done in closeEvent are repeated.
void ModifAuto::reject() {
    if (Running()) {
        ui::Beep();
        return;
    }
    DialogText4.clear();
    QDialog::reject();
}

// --- The request file

namespace {

// The main window's file dialog, in the folder of the quotation's last request file.
bool AskRequestFile(QWidget* owner, bool save, QString& path) {
    ui::CommonDialog dialog(owner);
    dialog.DefaultExt = QStringLiteral("REQ");
    dialog.Filter = T("Fichiers REQUETE|*.req");
    dialog.FilterIndex = 1;
    dialog.DialogTitle = save ? T("Enregistrer requête") : T("Charger requête");
    auto* poste = dynamic_cast<Poste*>(ForMainOnly::CurrentQuotationWindow());
    // Without a quotation window, or before its first request file, the dialog starts in
    // LastQuotationFolder with the pattern *.req.
    const QString shared = poste ? poste->State().SharedREQFile : QString();
    if (!shared.isEmpty()) {
        dialog.InitDir = Wendrix::GetDirectoryOfPath(shared);
        dialog.FileName = Wendrix::GetFileNameOfPath(shared);
    } else {
        dialog.InitDir = LastQuotationFolder;
        dialog.FileName = QStringLiteral("*.req");
    }
    // Saving asks before overwriting or creating a file; loading accepts only an existing one.
    dialog.Flags = ui::cdlOFNHideReadOnly | ui::cdlOFNNoReadOnlyReturn |
                   (save ? ui::cdlOFNOverwritePrompt | ui::cdlOFNCreatePrompt
                         : ui::cdlOFNPathMustExist | ui::cdlOFNFileMustExist);
    const bool chosen = save ? dialog.ShowSave() : dialog.ShowOpen();
    // Filled even on cancel, so callers must go by the returned value. A name of blanks counts as
    // cancelled.
    path = dialog.FileName.trimmed();
    return chosen && !path.isEmpty();
}

void RememberRequestFile(const QString& path) {
    if (auto* poste = dynamic_cast<Poste*>(ForMainOnly::CurrentQuotationWindow()))
        poste->State().SharedREQFile = path;
}

} // namespace

void ModifAuto::SaveRequests() {
    QString path;
    if (!AskRequestFile(this, true, path))
        return;
    if (!Wendrix::ValidateFilePath(path, QStringLiteral(".REQ")))
        return;
    // Remembered before the write, so after a failure the next file dialog starts from the same
    // name.
    RememberRequestFile(path);
    try {
        // For bases, the definition read by LoadRequests is written back unchanged, so loading and
        // then saving a file keeps it.
        RequestFile::Write(path, {Text1->toPlainText(), Text2->toPlainText(),
                                  quotationCatalogue_ ? ModifAutoState::ScopeDefinition : run_->loadedDefinition});
    } catch (const basic::Error& e) {
        ui::MsgBox(T("Le fichier que vous souhaitez créer existe déjà et est actuellement employé par ailleurs !") +
                       QLatin1Char('\r') + T("Donnez un autre nom au nouveau fichier.") + QLatin1Char('\r') +
                       QLatin1Char('\r') + T("Erreur N°: ") + ErrorNumber(e.Number()) + QLatin1Char('\r') +
                       e.Description(),
                   ui::vbExclamation, QString());
        return;
    }
    // Reached only after a successful write, so the label does not name a file that could not be
    // written.
    run_->fileName = RequestFile::ShownName(path);
    Label2->setText(run_->fileName);
}

void ModifAuto::LoadRequests() {
    QString path;
    if (!AskRequestFile(this, false, path))
        return;
    RememberRequestFile(path);
    // Read into a local first: on an error the request and scope in the window stay as they were.
    RequestFile::Content content;
    try {
        content = RequestFile::Read(path);
    } catch (const basic::Error& e) {
        ui::MsgBox(T("Le fichier sélectionné ne correpond pas à un fichier de requête Zexora ou est endommagé.") +
                       QLatin1Char('\r') + T("Erreur N°: ") + ErrorNumber(e.Number()) + QLatin1Char('\r') +
                       e.Description(),
                   ui::vbExclamation, QString());
        return;
    }
    Text1->setPlainText(content.scopeText);
    Text2->setPlainText(content.requestText);
    Text1->moveCursor(QTextCursor::Start);
    Text2->moveCursor(QTextCursor::Start);
    run_->fileName = RequestFile::ShownName(path);
    Label2->setText(run_->fileName);
    if (!quotationCatalogue_) {
        // The file's scope text gives way to the name of the open base, while its definition is
        // kept in run_, from where SaveRequests writes it.
        run_->loadedDefinition = content.scopeDefinition;
        Text1->setPlainText(basic::ProperCase(Wendrix::GetFileNameOfPath(BaseToOpen)) + QStringLiteral(" ; "));
        return;
    }
    ModifAutoState::ScopeDefinition = content.scopeDefinition;
    // The stored task must be in this quotation, under the same path.
    bool applies = false;
    if (auto* poste = dynamic_cast<Poste*>(ForMainOnly::CurrentQuotationWindow())) {
        try {
            db::Database& tasks = *poste->State().WPRObject;
            // The definition is looked up as a task's WPRIndex. If no row has it, the callback
            // does not run and applies stays false.
            tasks.ReadRows(QStringLiteral("SELECT \"WPRPosOnScreen\" FROM \"WordProc\" WHERE \"WPRIndex\" = ?1"),
                           {content.scopeDefinition}, [&](const db::RowView& row) {
                               // The scope chooser names a task by its own text; its whole tree
                               // path names it too.
                               const QString shown = ForMainOnly::GetTaskPathText(int16_t(row.Number(0))).trimmed();
                               // Only the stored text before the first bracket is compared. With
                               // "Lot 2 [x]" stored, scope is "Lot 2", which matches a task path
                               // "Lot 2" through shown, or one ending in "\Lot 2" through last.
                               const QString scope = content.scopeText.section(QLatin1Char('['), 0, 0).trimmed();
                               const QString last = shown.section(QLatin1Char('\\'), -1).trimmed();
                               applies = applies || shown == scope || last == scope;
                           });
        } catch (const basic::Error&) {
            // A failed query counts as a scope that does not fit, so the user has to choose one
            // again.
            applies = false;
        }
    }
    if (!applies) {
        ui::MsgBox(T("La portée définie dans cette requête") + QLatin1Char('\r') + T("n'est pas applicable pour ce devis.") +
                       QLatin1Char('\r') + T("Redéfinissez la !"),
                   ui::vbExclamation, QString());
        // Only the scope is dropped; the loaded request text stays for use with a new one.
        ModifAutoState::ScopeDefinition.clear();
        Text1->clear();
    }
}
