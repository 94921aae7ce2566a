// The dialog of the parameter load: the choice of the other quotation, which is read and never
// changed (a compressed one is expanded into a private file, an older one converted on a private
// copy), and the load itself, whose rows go into the window's transaction and whose changes to
// the window are taken back when a group fails.
#include "printing/LoadParam.h"

#include "core/ForMainOnly.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "printing/Log.h"
#include "printing/TVAEuro.h"
#include "quotefile/ForMainOnly_Options.h"
#include "quotefile/ForMainOnly_Repair.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/ForMainOnly_VersionCheck.h"
#include "quotefile/QuotationSettings.h"
#include "quotefile/forms/ZipUnzip.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <memory>

namespace {

using Localize::KeepLiteral;

// For texts the user reads: they pass through the translation, unlike those given to L.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}
// For texts that must keep their exact spelling, such as SQL, table names, option labels and file
// extensions: they do not go through TranslateText.
QString L(const char* text) {
    return KeepLiteral(QString::fromLatin1(text));
}
const QString CR = QStringLiteral("\r");

// Runs a step whose failure must not stop the ones after it. Only basic::Error is swallowed and
// logged; another exception still leaves through the caller.
void Quietly(const char* what, const std::function<void()>& step) {
    try {
        step();
    } catch (const basic::Error& e) {
        qCDebug(lcPrinting) << "parameter load:" << what << e.what();
    }
}

void CloseQuietly(const db::DatabasePtr& d) {
    if (d)
        Quietly("closing the source", [&] { d->Close(); });
}

// The boxes top to bottom: index and caption.
struct GroupBox {
    // The group's number, which is also the box's place in SSCheck and the suffix of its object
    // name. The order on screen comes from the table, not from this number.
    int index;
    const char* caption;
    bool ticked;
};
// Captions are stored untranslated and go through T when they are used. The numbers skip 8, and
// the loops over SSCheck test each pointer before using it.
constexpr GroupBox kBoxes[] = {
    {1, "Les taux horaires", true},
    {2, "Les taux de change", true},
    {3, "Les types de fournitures", true},
    {4, "Les attributs des minutes", true},
    {5, "Les options de calcul d'environnem. et d'import", true},
    {6, "Les attributs et polices du bordereau", true},
    {7, "Les arrondis et alignements des prix de vente", false},
    {11, "Les arrondis et alignements des quantités", false},
    {9, "Le taux de T.V.A.", true},
    {0, "Les variables d'environnement", true},
    {10, "Les colonnes spécifiques du bordereau", false},
    {12, "Les feuilles d'environnement", true},
};

// Gives the failure message the same words as the box the user ticked; a number without a box
// gives an empty text.
QString CaptionOf(int group) {
    for (const GroupBox& box : kBoxes)
        if (box.index == group)
            return T(box.caption);
    return QString();
}

void ShowUnrecognised(const QString& path) {
    ui::SetBusyCursor(false);
    ui::MsgBox(T("Le devis ") + path +
                   T(" n'est pas dans un format reconnu par cette version ou est ouvert par un autre utilisateur"),
               ui::vbCritical, QString());
}

// Whether the file must go through the version and language check before it is read.
bool NeedsCheck(db::Database& d) {
    // Versions from CurrentQuotationVersion up to, but not including, FirstRefusedQuotationVersion
    // can be read as they are, provided the language test below agrees. Older and newer ones go
    // through the check.
    const int version = int(ForMainOnly::GetQuotationOptionIn(d, L("VersionIdentifier")));
    if (version < ForMainOnly::CurrentQuotationVersion || version >= ForMainOnly::FirstRefusedQuotationVersion)
        return true;
    try {
        return ForMainOnly::LanguageCodeOf(
                   ForMainOnly::GetQuotationTextOption(d, L("Last_Language_Used")).value_or(QString())) !=
               QStringLiteral("FR");
    } catch (const basic::Error&) {
        // A language that cannot be read is no reason to convert the file.
        return false;
    }
}

// What a failed load takes back: the window's parameters, the slot's arrays and the workbooks the
// chosen groups change.
struct Recorded {
    // Held by value, so that later changes through the link's references do not touch what was
    // recorded.
    QuotationParameters parameters;
    QuotationSlot slot;
    // Both workbooks stay null when no ticked group can change them, and the undo restores only
    // those that are set.
    std::unique_ptr<sheet::Workbook> bill;
    std::unique_ptr<sheet::Workbook> environment;
};

} // namespace

// --- The run's options.

std::optional<QVariant> LoadParamRun::Number(const QString& label) const {
    // ReadOptions stores the labels in upper case, so the label is raised the same way and callers
    // may write it in any case. A null value counts as a missing option.
    const auto it = numbers.constFind(label.toUpper());
    if (it == numbers.constEnd() || it->isNull())
        return std::nullopt;
    return *it;
}

std::optional<QString> LoadParamRun::Text(const QString& label) const {
    const auto it = texts.constFind(label.toUpper());
    if (it == texts.constEnd() || it->isNull())
        return std::nullopt;
    return it->toString();
}

void LoadParamRun::ReadOptions() {
    {
        // An error here is not caught: a file whose numeric options cannot be read is refused by
        // LoadDataEffective, whereas missing text options are tolerated.
        const db::RecordsetPtr r = source.OpenRecordset(L("SELECT OptionLabel, OptionValue FROM OptionsTable"),
                                                        db::dbOpenSnapshot);
        // Labels that differ only in case share one key, and the row read last wins.
        for (; !r->EOF_(); r->MoveNext())
            numbers.insert(r->Fields(0).Value().toString().toUpper(), r->Fields(1).Value());
        r->Close();
    }
    // A file without text options copies none of them.
    Quietly("text options", [&] {
        const db::RecordsetPtr r = source.OpenRecordset(
            L("SELECT OptionTextLabel, OptionTextValue FROM OptionsTextTable"), db::dbOpenSnapshot);
        for (; !r->EOF_(); r->MoveNext())
            texts.insert(r->Fields(0).Value().toString().toUpper(), r->Fields(1).Value());
        r->Close();
    });
}

void LoadParamRun::Record() {
    // Keeps the window's values as they were before the load. It must run before CopyGroups, whose
    // steps receive this run and may overwrite the parameters.
    const QuotationParameters& p = link.Parameters();
    NbDecPrice = p.NbDecPrice;
    AlignThePrices = p.AlignThePrices;
    RoundedQtyInBordereau = p.RoundedQtyInBordereau;
    RoundedQtyInMinute = p.RoundedQtyInMinute;
    NbDecQty = p.NbDecQty;
    AlignTheQuantity = p.AlignTheQuantity;
    GenHeaderColor = p.GenHeaderColor;
    ForcedCellsColor = p.ForcedCellsColor;
    UnForcedCellsColor = p.UnForcedCellsColor;
    FreeBottomLines = p.FreeBottomLines;
}

// Copies the ticked groups in a fixed order and returns -1, or the group that failed first with
// its error text in failure. It undoes nothing itself: the caller rolls back when the result is
// not -1.
int LoadParamRun::CopyGroups(bool billUsable, QString& failure) {
    int failedGroup = -1;
    const auto step = [&](int group, const std::function<void()>& act) {
        // After the first failure the remaining steps do nothing. If the currencies fail, the
        // supply kinds, the list refill, the environment workbook and the commit are all passed
        // over, and the currencies are returned.
        if (failedGroup >= 0)
            return;
        try {
            act();
        } catch (const basic::Error& e) {
            qCWarning(lcPrinting) << "parameter load: group" << group << "failed:" << e.what();
            failedGroup = group;
            failure = ForMainOnly::ErrorLines(e.Number(), e.Description());
        }
    };
    using namespace LoadParamGroup;
    LoadParamRun& r = *this;
    // The bill's attributes and its specific columns come from the same workbook, so one step
    // serves both; a failure is put down to the attributes when both are ticked.
    const bool billParts = Ticked(BillAttributes) || Ticked(SpecificColumns);
    if (Ticked(MinuteAttributes))
        step(MinuteAttributes, [&] { LoadParamOptions::MinuteAttributes(r); });
    if (Ticked(Options))
        step(Options, [&] { LoadParamOptions::EnvironmentOptions(r); });
    if (Ticked(PriceRounding))
        step(PriceRounding, [&] { LoadParamOptions::PriceRounding(r); });
    if (Ticked(QuantityRounding))
        step(QuantityRounding, [&] { LoadParamOptions::QuantityRounding(r); });
    if (Ticked(BillAttributes))
        step(BillAttributes, [&] { LoadParamOptions::BillNumbers(r); });
    if (billParts && billUsable)
        step(Ticked(BillAttributes) ? BillAttributes : SpecificColumns, [&] { LoadParamRates::BillWorkbook(r); });
    if (Ticked(Tax))
        step(Tax, [&] { LoadParamOptions::Tax(r); });
    // Runs even when the variables are not ticked; the function receives the whole run and with it
    // every tick.
    step(Variables, [&] { LoadParamOptions::TextOptions(r); });
    if (Ticked(HourlyRates))
        step(HourlyRates, [&] { LoadParamRates::HourlyRates(r); });
    if (Ticked(Currencies))
        step(Currencies, [&] { LoadParamRates::Currencies(r); });
    if (Ticked(SupplyKinds))
        step(SupplyKinds, [&] { LoadParamRates::SupplyKinds(r); });
    // The lists and the recalculation marks follow the rate tables once, whichever were copied.
    if (Ticked(HourlyRates) || Ticked(Currencies) || Ticked(SupplyKinds))
        step(Ticked(HourlyRates) ? HourlyRates : Ticked(Currencies) ? Currencies : SupplyKinds,
             [&] { link.RefillRateLists(); });
    // Supply kinds alone refill the lists above but do not call for RatesChanged.
    if (Ticked(HourlyRates) || Ticked(Currencies))
        step(Ticked(HourlyRates) ? HourlyRates : Currencies, [&] { link.RatesChanged(); });
    if (Ticked(EnvironmentBook))
        step(EnvironmentBook, [&] { LoadParamRates::EnvironmentWorkbook(r); });
    // The commit passes through the same gate: it is skipped once a group has failed. An error in
    // the commit itself is returned under the hourly rates, so that the caller rolls back.
    step(failedGroup < 0 ? HourlyRates : failedGroup, [&] { link.CommitLoad(); });
    return failedGroup;
}

// --- The dialog.

LoadParam::LoadParam(LoadParamLink& link, QWidget* parent) : QDialog(parent), link_(link) {
    setObjectName(QStringLiteral("LoadParam"));
    setWindowTitle(T("Charger paramètres"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint &
                   ~Qt::WindowMinMaxButtonsHint);
    SSFrame1 = new ui::Frame3D(T("Vous souhaitez charger :"), this);
    SSFrame1->setObjectName(QStringLiteral("SSFrame1"));
    auto* boxes = new QVBoxLayout(SSFrame1);
    for (const GroupBox& box : kBoxes) {
        auto* check = new ui::CheckBox(T(box.caption), SSFrame1);
        check->setObjectName(QStringLiteral("SSCheck_%1").arg(box.index));
        check->SetValue(box.ticked ? 1 : 0);
        // A copy for the lambda, which outlives the loop variable.
        const int index = box.index;
        // Connected after SetValue, so that setting the initial ticks does not reach
        // SSCheck_Click.
        connect(check, &ui::CheckBox::Click, this, [this, index] { SSCheck_Click(index); });
        SSCheck[size_t(box.index)] = check;
        boxes->addWidget(check);
    }
    SSFrame2 = new ui::Frame3D(T("A partir du devis :"), this);
    SSFrame2->setObjectName(QStringLiteral("SSFrame2"));
    Combo1 = new ui::ComboBox(ui::vbComboDropdownList, SSFrame2);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->SetListSuppressed(true);
    Combo1->setMinimumWidth(260);
    // The combo box serves as a button: opening it brings up the file dialog, and its own list
    // shows only the file chosen.
    connect(Combo1, &ui::ComboBox::DropDown, this, &LoadParam::ChooseSourceQuotation);
    Combo1->installEventFilter(this);
    auto* source = new QVBoxLayout(SSFrame2);
    source->addWidget(Combo1);
    Command1 = new ui::CommandButton(T("&Charger"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->SetDefault(true);
    connect(Command1, &ui::CommandButton::Click, this, [this] { LoadDataEffective(ChosenSourcePath); });
    Command2 = new ui::CommandButton(T("&Annuler"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->SetCancel(true);
    connect(Command2, &ui::CommandButton::Click, this, &LoadParam::Command2_Click);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SSFrame1);
    layout->addWidget(SSFrame2);
    layout->addLayout(buttons);

    // PickedFilePath belongs to ForMainOnly and outlives the dialog, so a path left from an
    // earlier use is dropped here.
    ChosenSourcePath.clear();
    UnzippedCopyPath.clear();
    ForMainOnly::PickedFilePath.clear();
    RoundingWarningShown = false;
    adjustSize();
    CentreOnScreen(*this);
}

LoadParam::~LoadParam() {
    // Catches the copies left when the dialog is destroyed without a close event. After an earlier
    // cleanup the list is empty and nothing happens.
    RemovePrivateCopies();
}

bool LoadParam::eventFilter(QObject* watched, QEvent* event) {
    // Any key on the list chooses the source: the list holds nothing but the choice.
    if (watched == Combo1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Tab, Escape and Enter keep their usual work of moving the focus and pressing the cancel
        // or default button. Other keys open the choice and are consumed, so that the combo box
        // does not act on them.
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab && key->key() != Qt::Key_Escape &&
            key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
            ChooseSourceQuotation();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void LoadParam::SSCheck_Click(int index) {
    // The warning comes when the box is being ticked, not when it is cleared, and once for the
    // life of the dialog.
    if (RoundingWarningShown || index != LoadParamGroup::QuantityRounding ||
        SSCheck[size_t(index)]->Value() == 0)
        return;
    ui::MsgBox(T("Le fait de charger l'arrondi des quantités risque de provoquer la modification de certaines "
                 "quantités de votre devis en tronquant les décimales non requises !") +
                   CR + T("Ces modifications sont irréversibles, sauf à reprendre manuellement les quantités."),
               ui::vbInformation, T("ATTENTION"));
    RoundingWarningShown = true;
}

void LoadParam::Command2_Click() {
    ForMainOnly::PickedFilePath.clear();
    // Closing goes through closeEvent, which also removes the private copies.
    close();
}

void LoadParam::closeEvent(QCloseEvent* event) {
    // A load under way ends by itself; the dialog goes once it has.
    if (loading_) {
        // LoadDataEffective is still on the stack and may be letting events through; closing now
        // would delete the copies it reads.
        event->ignore();
        return;
    }
    RemovePrivateCopies();
    ForMainOnly::PickedFilePath.clear();
    QDialog::closeEvent(event);
}

void LoadParam::RemovePrivateCopies() {
    // Only what this dialog made: the user's files and the slots' working copies stay.
    for (const QString& path : std::as_const(privateCopies_))
        Quietly("private copy", [&] { ForMainOnly::DeleteFileIfExists(path); });
    // The list is emptied even if a deletion failed, and UnzippedCopyPath goes with it because it
    // names one of these files.
    privateCopies_.clear();
    UnzippedCopyPath.clear();
}

void LoadParam::EnableControls() {
    for (ui::CheckBox* box : SSCheck)
        if (box)
            box->setEnabled(true);
    Combo1->setEnabled(true);
    Command1->setEnabled(true);
    Command2->setEnabled(true);
}

void LoadParam::DisableControls() {
    // Locks the inputs for the whole load, so that a click handled during it cannot start a second
    // one or change the source or the ticks.
    for (ui::CheckBox* box : SSCheck)
        if (box)
            box->setEnabled(false);
    Combo1->setEnabled(false);
    Command1->setEnabled(false);
    Command2->setEnabled(false);
}

// Asks for the source file and sets ChosenSourcePath, which "&Charger" then loads. When the user
// cancels, or the file is refused or cannot be expanded, the previous ChosenSourcePath stays.
void LoadParam::ChooseSourceQuotation() {
    ForMainOnly::PickedFilePath.clear();
    if (core::MainWindowLink* main = core::MainWindow())
        main->SetStatusText(1, T("Choisir le devis comportant les paramètres"));
    ui::CommonDialog dialog(core::MainWindow() ? core::MainWindow()->Window() : this);
    dialog.DefaultExt = L("DEV");
    dialog.Filter = T("Fichiers DEVIS (*.dev;*.dvz)") + L("|*.dev;*.dvz");
    dialog.FilterIndex = 1;
    dialog.DialogTitle = T("Charger paramètres");
    dialog.Flags = ui::cdlOFNHideReadOnly | ui::cdlOFNPathMustExist | ui::cdlOFNFileMustExist;
    dialog.CancelError = true;
    // The starting folder is QuotationFolder if set, otherwise that of the last file dialog with
    // its file name proposed, otherwise LastQuotationFolder.
    if (!QuotationFolder.trimmed().isEmpty()) {
        dialog.InitDir = QuotationFolder;
        dialog.FileName = L("*.dev;*.dvz");
    } else if (!ForMainOnly::LastFileDialogPath.isEmpty()) {
        dialog.InitDir = Wendrix::GetDirectoryOfPath(ForMainOnly::LastFileDialogPath);
        dialog.FileName = Wendrix::GetFileNameOfPath(ForMainOnly::LastFileDialogPath);
    } else {
        dialog.InitDir = LastQuotationFolder;
        dialog.FileName = L("*.dev;*.dvz");
    }
    if (!dialog.ShowOpen())
        return;
    ui::DoEvents();
    QString p = dialog.FileName.trimmed();

    const auto refuse = [&](const QString& text, const QString& title) {
        ui::MsgBox(text, ui::vbExclamation, title);
        Command1->setFocus();
    };
    const int16_t current = CurrentQuotationSlot;
    // Compared in upper case, as Windows file names ignore case. The target quotation is tested
    // before the loop, which would also find it but with the less precise message.
    if (p.toUpper() == ForMainOnly::GetQuotationPath(current).trimmed().toUpper()) {
        refuse(p + T(" est aussi le devis cible !"), QString());
        return;
    }
    for (int16_t slot = 0; slot < ForMainOnly::QuotationSlotCount(); ++slot) {
        const QuotationSlot& s = ForMainOnly::Slot(slot);
        if (!s.QuotationSlotInUse)
            continue;
        const QString open = ForMainOnly::GetQuotationPath(slot).trimmed().toUpper();
        // A slot in use may have no path yet; an empty one is never taken for a match.
        if (!open.isEmpty() && p.toUpper() == open) {
            refuse(T("Le devis ") + p +
                       T(" est déjà ouvert. Il est impossible de charger des paramètres à partir d'un devis ouvert."),
                   T("Devis déjà ouvert"));
            return;
        }
    }
    if (!p.isEmpty()) {
        bool expanded = true;
        if (p.right(4).toUpper() == L(".DVZ")) {
            // Expanded into a file of its own, so that no slot's working copy of the same name
            // is touched, now or when the dialog goes.
            const QString target = LoadParamRates::PrivateFile(L("PARAMDVZ"), L(".DEV"));
            // The DialogText globals carry the request to ZipUnzip and its answer back.
            // DialogText5 is emptied first because any text in it after Run is read as a failed
            // expansion.
            DialogText5.clear();
            DialogText8.clear();
            DialogText6 = basic::ProperCase(p);
            DialogText7 = L("DEZIPINCACHE");
            ZipUnzip::Run(this, target);
            if (!DialogText5.isEmpty()) {
                expanded = false;
                // Whatever was written so far is deleted. The copies of the previous choice have
                // not been touched yet, so that choice can still be loaded.
                Quietly("failed expansion", [&] { ForMainOnly::DeleteFileIfExists(target); });
            } else {
                // The old copies go only now that the new one is complete, and before it joins the
                // list; in the other order it would be deleted with them.
                RemovePrivateCopies();
                ForMainOnly::PickedFilePath = p;
                privateCopies_.push_back(target);
                UnzippedCopyPath = target;
            }
        } else {
            RemovePrivateCopies();
            ForMainOnly::PickedFilePath = p;
        }
        if (expanded) {
            // The path the user picked, kept for the messages; the file actually read may be a
            // private copy with another name.
            shownPath_ = p;
            if (Combo1->count() > 0)
                Combo1->RemoveItem(0);
            // Up to 30 characters are shown whole. A path of 50 becomes "..." and its last 27,
            // again 30 characters, which keeps the file name end visible.
            Combo1->AddItem(p.length() > 30 ? QStringLiteral("...") + p.right(27) : p);
            // For a plain file UnzippedCopyPath is empty here, since RemovePrivateCopies has just
            // cleared it, so the picked path itself is used.
            ChosenSourcePath = UnzippedCopyPath.isEmpty() ? p : UnzippedCopyPath;
            Combo1->SetListIndex(0);
            ui::DoEvents();
        }
    }
    Command1->setFocus();
    DialogText5.clear();
    DialogText6.clear();
    DialogText7.clear();
    DialogText8.clear();
}

// Returns the path the load may read: the chosen file itself when it needs no check, otherwise a
// private copy that went through it. An empty result means that the source was refused and the
// load must stop.
QString LoadParam::CheckedSource(const QString& chosen) {
    QString toRead = chosen;
    bool check = false;
    try {
        // Opened read-only and only to decide on the check; it is closed again before the file is
        // copied or converted.
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(chosen, false, true);
        check = NeedsCheck(*d);
        d->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcPrinting) << "parameter load:" << chosen << "not opened:" << e.what();
        ShowUnrecognised(shownPath_.isEmpty() ? chosen : shownPath_);
        return QString();
    }
    if (!check)
        return toRead;
    // The version and language check converts only a private copy: the user's file is never
    // changed, whatever the user answers.
    const bool ownCopy = privateCopies_.contains(chosen);
    if (!ownCopy) {
        toRead = LoadParamRates::PrivateFile(L("PARAMOLD"), L(".DEV"));
        try {
            fs::FileCopy(chosen, toRead);
        } catch (const basic::Error& e) {
            qCWarning(lcPrinting) << "parameter load: no private copy of" << chosen << e.what();
            ShowUnrecognised(shownPath_.isEmpty() ? chosen : shownPath_);
            return QString();
        }
        // Listed before the conversion starts, so that the copy is cleaned up whatever the check
        // does with it.
        privateCopies_.push_back(toRead);
    }
    bool refused = false;
    ForMainOnly::OpeningForImport = true;
    // An expanded copy is converted without a question, as a cache copy always was; a copy of a
    // plain file asks first.
    DialogText1 = ownCopy ? L("DoNotCreateReplica") : QString();
    try {
        ForMainOnly::CheckAndConvertQuotation(toRead, refused, true);
    } catch (const basic::Error& e) {
        qCWarning(lcPrinting) << "parameter load: the check failed:" << e.what();
        ShowUnrecognised(shownPath_.isEmpty() ? chosen : shownPath_);
    }
    // Reached after an error as well, because the catch above does not leave: the shared text and
    // the import flag must not stay set for the next opening.
    DialogText1.clear();
    ForMainOnly::OpeningForImport = false;
    return refused ? QString() : toRead;
}

// Runs the load in stages: check the source, read its options, record the window's state, copy the
// groups in a transaction, then either undo everything or do the follow-up. On the early exits and
// after an undo the dialog stays open for another try.
void LoadParam::LoadDataEffective(const QString& fileToOpenParm) {
    if (fileToOpenParm.isEmpty()) {
        ui::MsgBox(T("Vous devez sélectionner le devis") + CR + T("à partir duquel vous souhaitez") + CR +
                       T("importer des données !"),
                   ui::vbExclamation, QString());
        Combo1->setFocus();
        return;
    }
    DisableControls();
    loading_ = true;
    // The common way out of a load that did not succeed: it releases the close lock and gives the
    // controls back.
    const auto stop = [&] {
        loading_ = false;
        ui::SetBusyCursor(false);
        EnableControls();
        Combo1->setFocus();
    };
    const QString toRead = CheckedSource(fileToOpenParm);
    if (toRead.isEmpty()) {
        stop();
        return;
    }
    const QString shown = shownPath_.isEmpty() ? fileToOpenParm : shownPath_;
    ui::SetBusyCursor(true);

    // The source read through a connection of its own, read-only.
    db::DatabasePtr source;
    // Optional because the run needs the opened source, which does not exist until the try block
    // below.
    std::optional<LoadParamRun> run;
    LoadParamRates::StoredBooks books;
    try {
        source = TheWorkspace->OpenDatabase(toRead, false, true);
        // Nothing is read through this recordset. Opening the table and selecting its index raises
        // an error when either is missing, and the file is then refused before anything is
        // changed.
        const db::RecordsetPtr options = source->OpenRecordset(L("OptionsTable"), db::dbOpenTable);
        options->SetIndex(L("OptionIndex"));
        options->Close();
        run.emplace(LoadParamRun{link_, *source, {}, {}, {}});
        run->ReadOptions();
        books = LoadParamRates::CheckStoredBooks(*source);
    } catch (const basic::Error& e) {
        qCWarning(lcPrinting) << "parameter load:" << toRead << "not read:" << e.what();
        CloseQuietly(source);
        ShowUnrecognised(shown);
        stop();
        return;
    }
    // A group without a box counts as not ticked.
    for (int g = 0; g < LoadParamGroup::Count; ++g)
        run->ticked[size_t(g)] = SSCheck[size_t(g)] && SSCheck[size_t(g)]->Value() != 0;
    run->Record();
    const bool billParts = run->Ticked(LoadParamGroup::BillAttributes) || run->Ticked(LoadParamGroup::SpecificColumns);
    // An empty stored bill is known before anything is copied: only the bill's parts are left out.
    bool billUsable = books.billRow && !books.billEmpty;
    // A source without a stored bill is passed over silently; one whose bill is there but empty is
    // announced. In both cases billUsable is false and the other groups still load.
    if (billParts && books.billRow && books.billEmpty) {
        ui::SetBusyCursor(false);
        ui::MsgBox(T("Le bordereau de devis stocké dans le fichier est endommagé. Zexora ne pourra pas charger les "
                     "attributs et polices du bordereau, ni même les colonnes spécifiques."),
                   ui::vbCritical, QString());
        ui::SetBusyCursor(true);
    }

    // Taken before the transaction begins, since the database rollback does not bring back what
    // lives in memory. The workbooks are cloned only for the groups that can change them.
    Recorded recorded{link_.Parameters(), link_.Slot(), nullptr, nullptr};
    if (billParts)
        recorded.bill = link_.BillBook().Clone();
    if (run->Ticked(LoadParamGroup::EnvironmentBook))
        recorded.environment = link_.EnvironmentBook().Clone();

    int failedGroup = -1;
    // Tells a transaction that never started from a group that failed inside it: both lead to the
    // undo, but only the second has something to roll back.
    bool begun = false;
    try {
        link_.BeginLoad();
        begun = true;
    } catch (const basic::Error& e) {
        qCWarning(lcPrinting) << "parameter load: no transaction:" << e.what();
        // No group has run yet; any number that is not negative leads to the undo, and this one
        // also supplies the caption in the message.
        failedGroup = LoadParamGroup::HourlyRates;
        failure_ = ForMainOnly::ErrorLines(e.Number(), e.Description());
    }
    LoadParamRun& r = *run;
    using namespace LoadParamGroup;
    if (begun)
        failedGroup = r.CopyGroups(billUsable, failure_);
    // The source is no longer needed. From here on only the run's flags and ticks may be used, not
    // its database.
    CloseQuietly(source);

    if (failedGroup >= 0) {
        // Nothing of the load stays: the rows go back with the transaction, the window and the
        // slot take their recorded values again.
        if (begun)
            Quietly("rollback", [&] { link_.RollBackLoad(); });
        link_.Parameters() = recorded.parameters;
        link_.Slot() = recorded.slot;
        if (recorded.bill)
            link_.BillBook().RestoreFrom(*recorded.bill);
        if (recorded.environment)
            link_.EnvironmentBook().RestoreFrom(*recorded.environment);
        // The lists and variables are read again after the rollback and the restored parameters,
        // so that they show the old state and not the abandoned one.
        Quietly("lists", [&] { link_.RefillRateLists(); });
        Quietly("variables", [&] { link_.LoadENVVar(); });
        ui::SetBusyCursor(false);
        ui::MsgBox(T("Le chargement des paramètres a échoué (") + CaptionOf(failedGroup) +
                       T(") : le devis reste tel qu'il était.") + failure_,
                   ui::vbCritical, QString());
        stop();
        return;
    }

    // The follow-up: one recalculation, the bill laid again when asked, the column settings and
    // the environment brought into line.
    Quietly("recalculation", [&] { link_.CalcAllAndUpdate(); });
    if (link_.View() == QLatin1String("M"))
        Quietly("build-up task", [&] { link_.MinuteRecalcTask(); });
    // The reindex flag is raised by the copied groups, not by a tick. The dialog is hidden first
    // and the events processed, so that the window behind is visible while it is rebuilt; the tax
    // and euro lines are laid only after that.
    if (r.reindex) {
        hide();
        ui::DoEvents();
        Quietly("reindex", [&] { link_.ReindexCurrentFile(); });
        if (r.tvaEuro)
            Quietly("tax and euro lines", [&] { link_.ImplanteTVAAndEuro(); });
    }
    QuotationParameters& p = link_.Parameters();
    // With bit 0x2000 clear, both values are forced whatever the groups copied. An EnvirWord of
    // 0x2001 leaves them alone, one of 0x0001 sets them to 6 and 0.
    if ((p.EnvirWord & 0x2000) == 0) {
        p.RoundedQtyInMinute = 6;
        p.SharedRoundedMinute = 0;
    }
    if (r.Ticked(MinuteAttributes)) {
        Wendrix::WaitSeconds(1);
        // The settings are copied before the grid is bound again, so that the new binding finds
        // them in place.
        Quietly("column settings", [&] { link_.CopyColumnSettings(); });
        Quietly("build-up grid", [&] { link_.RebindMinuteGrid(); });
    }
    // The environment sheet is rebuilt only when one of the three rate tables was loaded.
    if (r.Ticked(HourlyRates) || r.Ticked(Currencies) || r.Ticked(SupplyKinds))
        Quietly("environment", [&] { link_.BuildEnvironmentSheet(); });
    Quietly("information", [&] { link_.ReadInformation(); });
    // Released before accept(), because closeEvent refuses to close while a load is marked as
    // running.
    loading_ = false;
    ui::SetBusyCursor(false);
    ForMainOnly::PickedFilePath.clear();
    EnableControls();
    accept();
    // Possible now because the source was closed above; Windows does not normally delete a file
    // that is still open.
    RemovePrivateCopies();
}
