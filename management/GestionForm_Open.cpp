// The management window's initialisation: the quotation's tables, the choice of the register,
// its opening and the filling of the window from it, the register missing and the read-only mode.
#include "management/GestionForm.h"

#include "bases/files/NoBaseFound.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "management/Log.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Format.h"
#include "platform/basic/Strings.h"
#include "platform/db/Values.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/MaskedEdit.h"
#include "platform/ui/controls/TabDialog.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/metrics/Colors.h"
#include "platform/ui/windows/WindowKinds.h"
#include "quotefile/QuotationFileLink.h"
#include "quotefile/QuotationSettings.h"

#include <QLabel>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}
QString L(const char* text) {
    return Localize::KeepLiteral(QString::fromUtf8(text));
}
const QString kLineBreaks = QStringLiteral("\r\n\r\n");

} // namespace

// The import, the lookup entries and the opening show this same text when a register cannot be
// used.
QString GestionForm::AccessMessage(const QString& path) {
    return T("Impossible d'accèder à la base ") + path +
           T(". Vérifiez qu'il s'agit bien d'une base de gestion Zexora et qu'elle n'est pas vérrouillée en "
             "écriture par un autre utilisateur.");
}

// Runs the whole initialisation once, since the timer switches itself off first. The order
// matters: defaults come first, then the quotation's own data, then the register, so that a later
// source overwrites an earlier one.
void GestionForm::Timer1_Timer() {
    Timer1->SetEnabled(false);
    const double now = basic::Now();
    // One reading of the clock serves the six boxes, so dates and times belong to the same moment.
    // assigning_ is true while the code writes them.
    assigning_ = true;
    for (ui::MaskedEdit* date : {MaskEdBox[1], MaskEdBox[2], DateEmission})
        date->SetText(ManagementRules::DateText(now));
    for (ui::MaskedEdit* time : {MaskEdBox[3], MaskEdBox[0], TimeEmission})
        time->SetText(ManagementRules::TimeText(now));
    assigning_ = false;
    // Reset after the boxes are filled, so the default date just written does not count as a
    // change to the delayed date.
    DelayedDateChanged = false;
    if (QuotationSettingsLink* settings = CurrentQuotationSettings()) {
        // The quotation's currency is the default for the three labels; FillFromRegister may
        // replace Currency1 and Currency2 with what the register holds.
        const QString currency = basic::Trim(settings->Parameters().MasterMoney);
        for (ui::Label* label : {Currency0, Currency1, Currency2})
            label->SetCaption(currency);
    }
    // Without the quotation's own tables the window has nothing to work on. OpenLocalTables has
    // already told the user why, so the window just closes.
    if (!OpenLocalTables()) {
        close();
        return;
    }
    loadedFingerprint_ = Fingerprint();
    LoadLocalManagementData();
    // Must come before ChooseRegister, which can end in OpenReadOnly and set the flag to true.
    ReadOnlyManagement = false;
    ChooseRegister();
}

// Opens the two tables kept in the quotation file itself. tablesOpen_ becomes true only when both
// are open and the index of the version table is set.
bool GestionForm::OpenLocalTables() {
    try {
        QuotationFileLink* file = CurrentQuotationFile();
        const db::DatabasePtr d = file ? file->MinuteObject() : nullptr;
        // Raised inside the try, so that a quotation without an open connection takes the same way
        // as a table that fails to open: logged, shown to the user, false returned.
        if (!d || !d->IsOpen())
            basic::Raise(91, T("Le devis n'a pas de connexion ouverte."));
        LocalQuotationRecordset = d->OpenRecordset(L("ManagementQuotationTable"), db::dbOpenTable);
        LocalVersionRecordset = d->OpenRecordset(L("ManagementVersionTable"), db::dbOpenTable);
        LocalVersionRecordset->SetIndex(L("ManagementVersionIndex"));
        tablesOpen_ = true;
        return true;
    } catch (const basic::Error& e) {
        qCWarning(lcManagement) << "management window: the quotation's tables cannot be opened:" << e.what();
        ui::MsgBox(T("La gestion du devis ne peut être lue.") + kLineBreaks + e.Description(), ui::vbCritical,
                   QString());
        return false;
    }
}

// Decides which register the window works with. One that is already named, or needed by a declared
// quotation, is opened directly; otherwise the user chooses a file and confirms it. Each way ends
// in ChooseTabAndFinish, in RegisterMissing or with the window closing.
void GestionForm::ChooseRegister() {
    // The general register file is a fallback: it is taken only when the quotation names none, and
    // never replaces a name that is there.
    if (basic::Trim(GestionDatabase).isEmpty() && !ManagementBaseFile.isEmpty()) {
        GestionDatabase = ManagementBaseFile;
        // The label the printout reads shows the register the window works with.
        LabelX->setText(GestionDatabase);
    }
    // A state other than 0 leads here even when no register is named, because a declared quotation
    // already belongs to one and must not be offered a free choice.
    if (CurrentGestionState != 0 || !basic::Trim(GestionDatabase).isEmpty()) {
        if (!fs::FileExists(GestionDatabase)) {
            RegisterMissing(false);
            return;
        }
        // OpenRegister has already shown its message and closed the window, so there is nothing
        // left to do here.
        if (!OpenRegister(GestionDatabase))
            return;
        // False means that the register opened but does not hold the key of this declared
        // quotation.
        if (!FillFromRegister()) {
            RegisterMissing(true);
            return;
        }
        ChooseTabAndFinish(Finish::Known);
        return;
    }
    // Never declared and no register named: the user chooses it, once and for all.
    QString path;
    // Answering No, the default button, returns to the file dialog; cancelling that dialog is the
    // way out and closes the window.
    for (;;) {
        path = AskRegisterFile();
        if (path.isEmpty()) {
            close();
            return;
        }
        if (ui::MsgBox(
                T("ATTENTION : vous ne pourrez plus changer la base de gestion après cette opération.") +
                    kLineBreaks + T("Etes vous sûr de vouloir utiliser la base ") + path +
                    T(" pour la gestion de ce devis ?"),
                ui::vbQuestion | ui::vbYesNo | ui::vbDefaultButton2, QString()) == ui::vbYes)
            break;
    }
    GestionDatabase = path;
    LabelX->setText(path);
    if (!OpenRegister(path))
        return;
    // The result needs no test: the state is 0 on this path, so no quotation is sought and the
    // call merely fills the three lists.
    FillFromRegister();
    ChooseTabAndFinish(Finish::Chosen);
}

// Returns the trimmed path, or an empty text when the dialog is cancelled, which both callers
// answer by closing the window. The dialog starts in the management folder if one is set,
// otherwise in the last quotation folder.
QString GestionForm::AskRegisterFile() {
    ui::CommonDialog dialog(this);
    dialog.DefaultExt = L("ZXC");
    dialog.Filter = T("Fichiers gestion") + L("|*.zxc");
    dialog.FilterIndex = 1;
    dialog.DialogTitle = T("Base de données de gestion...");
    dialog.InitDir = !basic::Trim(ManagementBaseFolder).isEmpty() ? basic::Trim(ManagementBaseFolder)
                                                                  : LastQuotationFolder;
    dialog.FileName = L("*.zxc");
    // The register will be written to, so the flags ask for an existing file that is not
    // write-protected.
    dialog.Flags = ui::cdlOFNPathMustExist | ui::cdlOFNFileMustExist | ui::cdlOFNNoReadOnlyReturn |
                   ui::cdlOFNHideReadOnly;
    dialog.CancelError = true;
    const bool chosen = dialog.ShowOpen();
    ui::DoEvents();
    return chosen ? basic::Trim(dialog.FileName) : QString();
}

// On failure this shows the message and closes the window itself, so callers must return at once
// when it gives false. A failed upgrade is told with the number and text of the error, any other
// failure with the general access message.
bool GestionForm::OpenRegister(const QString& path) {
    ui::SetBusyCursor(true);
    try {
        Register = ManagementRegister::Open(path);
    } catch (const ManagementRegister::OpenFailure& f) {
        // The busy cursor is taken away before the message box, which waits for the user.
        ui::SetBusyCursor(false);
        if (f.upgrade)
            ui::MsgBox(T("Impossible d'ajouter les champs necessaires à cette base de gestion !") +
                           kLineBreaks + T("Erreur N°:") + QString::number(f.error.Number()) +
                           QStringLiteral(" ") + f.error.Description(),
                       ui::vbCritical, QString());
        else
            ui::MsgBox(AccessMessage(path), ui::vbCritical, QString());
        close();
        return false;
    }
    ui::SetBusyCursor(false);
    return true;
}

// Selects a text in a combo and adds it when it is missing, so a value from the register is shown
// even if the list does not offer it. A blank text clears the selection.
void GestionForm::ShowInList(ui::ComboBox* list, const QString& text) {
    const QString entry = basic::Trim(text);
    if (entry.isEmpty()) {
        list->SetListIndex(-1);
        return;
    }
    if (list->FindItem(entry) < 0)
        list->AddItem(entry);
    // Searched again instead of assuming the last place, since an added item need not be at the
    // end.
    list->SetListIndex(list->FindItem(entry));
}

// Fills the lists and, for a declared quotation, the window from the register. It returns false
// only when the quotation's key is not found; an error while reading is logged and still gives
// true. A register that lacks the quotation can thus be told apart from one that is partly
// unreadable.
bool GestionForm::FillFromRegister() {
    ManagementRegister& r = *Register;
    const auto value = [](db::RecordsetPtr& rs, const char* field) {
        return ManagementRegister::FieldValue(*rs, L(field));
    };
    try {
        const std::pair<ManagementRegister::Lookup, ui::ComboBox*> lists[] = {
            {ManagementRegister::Lookup::ProjectKind, ProjectKind},
            {ManagementRegister::Lookup::WhoQuote, WhoQuote},
            {ManagementRegister::Lookup::WhoManage, WhoManage}};
        // Blank texts and those already listed are skipped. This also lets the method run again on
        // the same combos, after another register was chosen, without doubling the entries.
        for (const auto& [list, combo] : lists)
            for (const QString& text : r.LookupTexts(list))
                if (!text.isEmpty() && combo->FindItem(text) < 0)
                    combo->AddItem(text);
        // An undeclared quotation has no row in the register, so the lists are all that can be
        // filled.
        if (CurrentGestionState < 1)
            return true;
        if (!r.SeekQuotation(GestionDevisNumber))
            return false;
        // The register prevails over the quotation's copy.
        const QVariant state = value(r.QuotationRecordset, "QUO-StoredState");
        if (!db::IsNull(state))
            CurrentGestionState = int16_t(basic::CInt(state));
        // Below kResultRow the state is one more than the last declared revision: declaring
        // revision 2 stores 3, so RevisionCount becomes 3 and ChooseTabAndFinish shows index 2.
        // Once the result is declared the state no longer carries that number.
        if (CurrentGestionState < ManagementRules::kResultRow) {
            RevisionCount = CurrentGestionState;
        } else {
            // Taken from the version rows instead. At least 1 is kept, because ChooseTabAndFinish
            // subtracts 1 to get the index shown.
            const int last = r.LastRevisionNumber(GestionDevisNumber);
            RevisionCount = int16_t(last > 0 ? last : 1);
        }
        const auto text = [&](const char* field, ui::TextBox* box) {
            const QVariant v = value(r.QuotationRecordset, field);
            if (!db::IsNull(v))
                box->SetText(basic::CStr(v));
        };
        text("QUO-ClientNumber", Client[6]);
        text("QUO-QuotationNumber", Devis[2]);
        text("QUO-Title", Devis[0]);
        if (const QVariant v = value(r.QuotationRecordset, "QUO-Currency"); !db::IsNull(v))
            Currency1->SetCaption(basic::CStr(v));
        if (const QVariant v = value(r.QuotationRecordset, "QUO-EstimatedPrice"); !db::IsNull(v))
            Devis[1]->SetText(ManagementRules::AmountText(basic::CDbl(v)));
        assigning_ = true;
        const std::pair<const char*, std::pair<ui::MaskedEdit*, ui::MaskedEdit*>> moments[] = {
            {"QUO-BoundDate", {MaskEdBox[1], MaskEdBox[3]}},
            {"QUO-DelayedDate", {MaskEdBox[2], MaskEdBox[0]}}};
        for (const auto& [field, boxes] : moments)
            if (const QVariant v = value(r.QuotationRecordset, field); !db::IsNull(v)) {
                boxes.first->SetText(ManagementRules::DateText(basic::CDbl(v)));
                boxes.second->SetText(ManagementRules::TimeText(basic::CDbl(v)));
            }
        assigning_ = false;
        const QVariant kind = value(r.QuotationRecordset, "QUO-ProjectKindNumber");
        const std::optional<QString> kindText =
            db::IsNull(kind) ? std::nullopt
                             : r.LookupText(ManagementRegister::Lookup::ProjectKind, basic::CDbl(kind));
        // A Null key or one without an entry gives an empty text, which clears the selection.
        ShowInList(ProjectKind, kindText.value_or(QString()));
        if (const std::optional<QString> comments =
                ManagementRegister::ReadMemo(r.QuotationRecordset->Fields(L("QUO-Comments"))))
            Devis3->SetText(*comments);

        // The result is stored in the same table as the revisions, as the row numbered kResultRow.
        // Until it is declared there is no such row and this block is skipped.
        if (r.SeekVersion(GestionDevisNumber, ManagementRules::kResultRow)) {
            // The values of the row are read before the controls below change, so setting a
            // control cannot come between two reads.
            const QVariant manager = value(r.VersionRecordset, "VS-WhoManageNumber");
            const QVariant currency = value(r.VersionRecordset, "VS-Currency");
            const QVariant outcome = value(r.VersionRecordset, "VS-Result");
            const QVariant price = value(r.VersionRecordset, "VS-StdPrice");
            const QVariant date = value(r.VersionRecordset, "VS-VersionDate");
            const std::optional<QString> comments =
                ManagementRegister::ReadMemo(r.VersionRecordset->Fields(L("VS-Comments")));
            if (!db::IsNull(manager))
                if (const std::optional<QString> name =
                        r.LookupText(ManagementRegister::Lookup::WhoManage, basic::CDbl(manager)))
                    ShowInList(WhoManage, *name);
            if (!db::IsNull(currency))
                Currency2->SetCaption(basic::CStr(currency));
            // Emptied first, so that a price is shown only for a result stored as 1.
            WinPrice->SetText(QString());
            const int result = db::IsNull(outcome) ? 0 : basic::CInt(outcome);
            // DeclareResult stores 1 for won and 2 for not won. A Null or 0 selects option 0, and
            // a value other than 0 and 1 selects option 2, so both 2 and 3 would end there.
            Option1Group->SetValue(result == 0 ? 0 : result == 1 ? 1 : 2, true);
            if (result == 1) {
                if (!db::IsNull(price))
                    WinPrice->SetText(ManagementRules::AmountText(basic::CDbl(price)));
                if (!db::IsNull(date))
                    AttribDate->SetText(ManagementRules::DateText(basic::CDbl(date)));
            }
            if (comments)
                LastComments->SetText(*comments);
        }
    } catch (const basic::Error& e) {
        // One unreadable value costs the window only that value: what was read stays.
        qCWarning(lcManagement) << "management window: the register could not be read whole:" << e.what();
    }
    // From kResultRow on the result is final and its controls are shut. The comment box is locked
    // and greyed, not disabled, so it can still be scrolled and read. This part also runs after a
    // logged read error.
    if (CurrentGestionState > ManagementRules::kResultRow - 1) {
        LastComments->SetLocked(true);
        ui::SetForeColor(*LastComments, ui::SystemColorFlag | ui::syscolor::InactiveTitleBar);
        for (QWidget* w : {static_cast<QWidget*>(WhoManage), static_cast<QWidget*>(Command6),
                           static_cast<QWidget*>(Label6), static_cast<QWidget*>(Option1[0]),
                           static_cast<QWidget*>(Option1[1]), static_cast<QWidget*>(Option1[2]),
                           static_cast<QWidget*>(MaskEdBox[2]), static_cast<QWidget*>(MaskEdBox[0]),
                           static_cast<QWidget*>(Label2[4]), static_cast<QWidget*>(Label2[5])})
            w->setEnabled(false);
    }
    return true;
}

// Handles a register file that is not there (false) and a register that does not hold the
// quotation (true). NoBaseFound puts its answer into DialogText1: look for another file, open
// without a register, or anything else, which closes the window.
void GestionForm::RegisterMissing(bool withoutQuotation) {
    if (withoutQuotation) {
        ui::MsgBox(
            T("La base ") + GestionDatabase +
                T(" ne contient pas le devis courant. Vérifiez qu'il s'agisse bien de la base sur laquelle a "
                  "été déclaré ce devis."),
            ui::vbCritical, QString());
        // The window goes on without this register: what it holds is saved and the register let go.
        SaveAndCopyToBackup();
        // The window stays open after the save, so it takes fresh recordsets on the quotation's
        // own tables.
        OpenLocalTables();
    }
    NoBaseFound dialog(this);
    dialog.Label1[1]->setText(GestionDatabase);
    dialog.adjustSize();
    ui::CenterOnScreen(dialog);
    // Emptied first, so a dialog dismissed without an answer matches neither word below and closes
    // the window.
    DialogText1.clear();
    ui::ShowModal(dialog);
    const QString answer = DialogText1;
    if (answer == L("LOOKAHEAD")) {
        const QString path = AskRegisterFile();
        if (path.isEmpty()) {
            close();
            return;
        }
        GestionDatabase = basic::Trim(path);
        LabelX->setText(GestionDatabase);
        if (!OpenRegister(GestionDatabase))
            return;
        if (!FillFromRegister()) {
            // The newly chosen register may lack the quotation as well. The same questions are
            // then asked again, until one register fits or the user gives up.
            RegisterMissing(true);
            return;
        }
        ChooseTabAndFinish(Finish::Looked);
    } else if (answer == L("OPENANYWAY")) {
        OpenReadOnly();
    } else {
        close();
    }
}

// Goes on without opening a register. The client and quotation header are disabled, and
// ReadOnlyManagement makes AddLookupEntry return before it asks for anything.
void GestionForm::OpenReadOnly() {
    ReadOnlyManagement = true;
    for (size_t i = 0; i < 9; ++i) {
        Label1[i]->setEnabled(false);
        Client[i]->setEnabled(false);
        Label2[i]->setEnabled(false);
    }
    for (QWidget* w :
         {static_cast<QWidget*>(Sex), static_cast<QWidget*>(Devis[0]), static_cast<QWidget*>(Devis[1]),
          static_cast<QWidget*>(Devis[2]), static_cast<QWidget*>(Devis3), static_cast<QWidget*>(Currency1),
          static_cast<QWidget*>(ProjectKind), static_cast<QWidget*>(Command4),
          static_cast<QWidget*>(Command2[1]), static_cast<QWidget*>(Command3[1])})
        w->setEnabled(false);
    for (ui::MaskedEdit* box : MaskEdBox)
        box->setEnabled(false);
    ChooseTabAndFinish(Finish::ReadOnly);
}

// The last step of each successful way of opening: picks the tab and revision to show, enables the
// commands and sets the title. A register just chosen starts on the empty client page with the
// focus on the client number; the other ways derive the tab from CurrentGestionState.
void GestionForm::ChooseTabAndFinish(Finish finish) {
    if (finish == Finish::Chosen) {
        RevisionShown = 0;
        SelectTab(0);
        ShowRevisionLetter();
        EnableDeclaring(Command1[0], true);
        Command1[3]->setEnabled(true);
        Command1[4]->setEnabled(true);
        Client[6]->setFocus();
    } else {
        // Tab 1 is for states from 1 to kResultRow - 1, tab 0 for an undeclared quotation and tab
        // 2 once the result is in. RevisionShown counts from 0, so state 3 shows index 2.
        int tab = 1;
        if (CurrentGestionState == 0) {
            tab = 0;
            RevisionShown = 0;
        } else if (CurrentGestionState > ManagementRules::kResultRow - 1) {
            tab = 2;
            RevisionShown = int16_t(RevisionCount - 1);
        } else {
            RevisionShown = int16_t(CurrentGestionState - 1);
        }
        SelectTab(tab);
        // The default selling price is offered only on the revision tab and only when the known
        // register was opened directly. A price of 0 leaves the box empty instead of showing 0.00.
        if (tab == 1 && finish == Finish::Known)
            PrixVente->SetText(DefaultSellingPrice == 0 ? QString()
                                                        : basic::Format(DefaultSellingPrice, L("0.00")));
        ShowRevisionLetter();
        EnableDeclaring(Command1[0], true);
        Command1[3]->setEnabled(true);
        Command1[4]->setEnabled(true);
        if (finish == Finish::ReadOnly) {
            Command7->setEnabled(true);
            Command8->setEnabled(true);
            for (QWidget* w : {static_cast<QWidget*>(MaskEdBox[2]), static_cast<QWidget*>(MaskEdBox[0]),
                               static_cast<QWidget*>(Label2[4]), static_cast<QWidget*>(Label2[5])})
                w->setEnabled(false);
        }
    }
    // Once the opening is declared, the register holds the client and the header, so page zero is
    // locked whichever way the window was opened.
    if (CurrentGestionState > 0) {
        LockPageZero();
        EnableRevisionFields(true);
    }
    const QString path = basic::Trim(GestionDatabase);
    if (path.isEmpty())
        setWindowTitle(T("Gestion des devis..."));
    else if (path.size() < 36)
        setWindowTitle(T("Gestion des devis : ") + path);
    else
        setWindowTitle(T("Gestion des devis : ...") + basic::Right(path, 32));
}
