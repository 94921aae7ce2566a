// Declaring into the register: the opening (client and header), each revision, the result. Every
// field is checked and converted before the register is touched; the register step then runs in
// one transaction with its retries, the window's other controls held off meanwhile.
#include "management/GestionForm.h"

#include "core/Localize.h"
#include "management/Log.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Strings.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/MaskedEdit.h"
#include "platform/ui/controls/TabDialog.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/metrics/Colors.h"

#include <limits>

namespace {

// The French literal is decoded as UTF-8, since the accented letters would otherwise be garbled,
// then handed to the translation lookup. Callers pass the raw literal.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

using ManagementRules::Moment;

// Translates the text itself, so it takes an untranslated literal. Messages that splice in a path
// or a number call MsgBox directly with each fragment translated on its own.
void Warn(const char* text) {
    ui::MsgBox(T(text), ui::vbExclamation, QString());
}

// Shared by the opening's answer date and the revision's date, which use the same date and time
// format.
const char* const kBadAnswerDate =
    "Le format de la date de réponse est incorrect. La date doit être exprimée sous la "
    "forme jj.mm.aaaa et le temps sous la forme hh:mm";
// Used both when a price field is blank and when its text does not convert to an amount, for a
// revision as for a won result.
const char* const kPriceMissing = "Le prix de vente n'a pas été spécifié !";

bool Blank(const QString& text) {
    return basic::Trim(text).isEmpty();
}

} // namespace

// Returns the control the caller should focus, or null when there is none to point at. Null does
// not mean success: a refusal, a cancelled confirmation and a register failure return it too. The
// local save comes first, so it runs even when the declaration is then refused.
QWidget* GestionForm::Declare() {
    SaveLocalManagementData();
    if (ReadOnlyManagement) {
        Warn("La gestion est ouverte en lecture seule !");
        return nullptr;
    }
    if (CurrentGestionState > ManagementRules::kResultRow - 1) {
        Warn("Le projet a été totalement déclaré. Seul votre administrateur peut y opérer des modifications "
             "!");
        return nullptr;
    }
    // Disabled only after the two refusals above, which return without restoring anything. Every
    // branch of the switch falls through to the lines that enable these buttons again, so a
    // handler may return early at any point.
    for (int i : {0, 3, 4})
        Command1[size_t(i)]->setEnabled(false);
    QWidget* focus = nullptr;
    // The state and the selected tab together choose the step. None does nothing, and the buttons
    // are simply restored below.
    switch (ManagementRules::DeclarationFor(CurrentGestionState, SSTab1->Tab())) {
    case ManagementRules::Declaration::Opening:
        focus = DeclareOpening();
        break;
    case ManagementRules::Declaration::Revision:
        focus = DeclareRevision();
        break;
    case ManagementRules::Declaration::Result:
        focus = DeclareResult();
        break;
    case ManagementRules::Declaration::None:
        break;
    }
    // Evaluated after the handler because a declared result moves the state to kResultRow. The
    // button then stays off, while after an opening, a revision or an abandoned attempt it comes
    // back.
    EnableDeclaring(Command1[0], CurrentGestionState < ManagementRules::kResultRow);
    Command1[3]->setEnabled(true);
    Command1[4]->setEnabled(true);
    return focus;
}

// Asked by each of the three declarations after its field checks and just before the write. The
// second button, No, is the default, so pressing Enter by reflex does not declare.
bool GestionForm::ConfirmIrreversibleDeclare() {
    return ui::MsgBox(T("ATTENTION : Toutes les déclarations que vous effectuez en base centrale sont "
                        "irréversibles. "
                        "Elle ne peuvent être altérées que par l'administrateur !") +
                          QStringLiteral("\r\r") + T("Souhaitez vous continuer ?"),
                      ui::vbQuestion | ui::vbYesNo | ui::vbDefaultButton2, QString()) == ui::vbYes;
}

void GestionForm::RegisterFailed() {
    ui::MsgBox(AccessMessage(GestionDatabase), ui::vbCritical, QString());
}

// Initialises the struct by position, so the order here must follow the member order of Client.
// The address is joined from three boxes and the contact from the Sex box and a name box. The same
// conversion serves the check against the register and the opening itself, so both see identical
// values.
ManagementRegister::Client GestionForm::TypedClient() const {
    return {basic::Trim(Client[6]->Text()),
            basic::Trim(Client[0]->Text()),
            ManagementRules::JoinAddress(Client[1]->Text(), Client[7]->Text(), Client[8]->Text()),
            ManagementRules::JoinContact(Sex->Text(), Client[2]->Text()),
            basic::Trim(Client[3]->Text()),
            basic::Trim(Client[4]->Text()),
            basic::Trim(Client[5]->Text())};
}

namespace {

// Asked in two places: when the check before the opening finds the number with other data, and
// when the write itself reports ClientChanged.
QString KnownClientQuestion(const QString& path) {
    return T("Le numéro de client spécifié existe déjà dans la base ") + path +
           T(" et il comporte des données différentes. Donnez un autre numéro ou importez les données "
             "correspondantes de la base.") +
           QStringLiteral("\r") + T("Importer les données de la base ?");
}

bool AskYes(const QString& question) {
    return ui::MsgBox(question, ui::vbQuestion | ui::vbYesNo | ui::vbDefaultButton2, QString()) == ui::vbYes;
}

} // namespace

// The caller must read goOn, not the returned widget, to know whether to proceed: null comes back
// both on success and on some stops. goOn ends true in two cases only: the number is registered
// with the same data, or neither the number nor a similar client is found.
QWidget* GestionForm::CheckClientInRegister(bool& goOn) {
    goOn = false;
    const ManagementRegister::Client typed = TypedClient();
    try {
        if (Register->SeekClient(typed.number)) {
            if (ManagementRegister::SameClient(Register->CurrentClient(), typed)) {
                goOn = true;
                return nullptr;
            }
            if (AskYes(KnownClientQuestion(GestionDatabase))) {
                // The import stops this attempt with goOn still false, so the user sees the
                // imported data before declaring again. On the next attempt the number is found
                // and compared with the fields afresh.
                FillClientFields();
                return Devis[2];
            }
            return Client[6];
        }
        // The similarity search is reached only when the typed number is unknown to the register.
        ui::SetBusyCursor(true);
        const bool similar = Register->FindSimilarClient(typed);
        ui::SetBusyCursor(false);
        if (similar) {
            // The number is copied before the question is shown, then put in the number box after
            // the import, replacing the unknown number the user had typed.
            const QString number = Register->CurrentClient().number;
            if (AskYes(T("Un client portant le même nom d'entreprise, le même contact à la même adresse "
                         "existe déjà "
                         "dans la base ") +
                       GestionDatabase + QStringLiteral(".") + QStringLiteral("\r") +
                       T("Importer les données correspondantes de la base ?"))) {
                FillClientFields();
                Client[6]->SetText(number);
                return Devis[2];
            }
            return nullptr;
        }
    } catch (const basic::Error& e) {
        // Needed when the search throws, as the reset after it is then skipped. It also runs if
        // the earlier lookup threw before the cursor was changed.
        ui::SetBusyCursor(false);
        qCWarning(lcManagement) << "management window: the register's clients are unreadable:" << e.what();
        RegisterFailed();
        return nullptr;
    }
    // A new client: it is written with the opening, in the same transaction.
    goOn = true;
    return nullptr;
}

// The client number is required first because the register lookup is keyed on it. The client's
// name is checked only after that lookup, which may offer to import the client's data. Nothing is
// written until the user has confirmed.
QWidget* GestionForm::DeclareOpening() {
    if (Blank(Client[6]->Text())) {
        Warn("Le numéro de client n'a pas été entré !");
        return Client[6];
    }
    if (Blank(Devis[2]->Text())) {
        Warn("Le numéro de devis n'a pas été entré !");
        return Devis[2];
    }
    bool goOn = false;
    // The condition tests goOn after the call has set it. The returned widget, possibly null, is
    // passed on only when the check stopped the declaration.
    if (QWidget* focus = CheckClientInRegister(goOn); !goOn)
        return focus;
    if (Blank(Client[0]->Text())) {
        Warn("Le nom de l'entreprise cliente n'a pas été spécifié !");
        return Client[0];
    }
    if (Blank(Devis[0]->Text())) {
        Warn("L'intitulé du devis n'a pas été spécifié !");
        return Devis[0];
    }
    ManagementRegister::Opening o;
    // Box 1 holds the date and box 3 the time. An empty date is refused here because the answer
    // date is mandatory.
    switch (ManagementRules::ParseMaskedDateTime(MaskEdBox[1]->Text(), MaskEdBox[3]->Text(), o.boundDate)) {
    case Moment::Empty:
        Warn("La date de réponse n'a pas été spécifiée !");
        return MaskEdBox[1];
    case Moment::Bad:
        Warn(kBadAnswerDate);
        return nullptr;
    case Moment::Good:
        break;
    }
    // Box 2 holds the date and box 0 the time. Only Bad is refused: the postponed date is
    // optional, so Empty passes.
    if (ManagementRules::ParseMaskedDateTime(MaskEdBox[2]->Text(), MaskEdBox[0]->Text(), o.delayedDate) ==
        Moment::Bad) {
        Warn("Le format de la date de réponse reportée est incorrect. La date doit être exprimée sous la "
             "forme "
             "jj.mm.aaaa et le temps sous la forme hh:mm");
        return nullptr;
    }
    // The budget is optional: a blank box leaves estimatedPrice as Opening initialises it, while
    // text that does not convert stops the declaration.
    if (!Blank(Devis[1]->Text())) {
        const std::optional<double> budget = ManagementRules::ParseDeclaredAmount(Devis[1]->Text());
        if (!budget) {
            Warn("Le budget estimé n'est pas un montant valide !");
            return Devis[1];
        }
        o.estimatedPrice = *budget;
    }
    try {
        // An early check, so that a taken number is reported before the irreversible confirmation.
        // Another user can still take it in between, which is why the DuplicateNumber outcome is
        // handled after the write as well.
        if (Register->QuotationNumberTaken(Devis[2]->Text())) {
            ui::MsgBox(T("Le numéro de devis spécifié existe déjà dans la base ") + GestionDatabase +
                           QStringLiteral("."),
                       ui::vbExclamation, QString());
            return Devis[2];
        }
    } catch (const basic::Error& e) {
        qCWarning(lcManagement) << "management window: the register's quotations are unreadable:" << e.what();
        RegisterFailed();
        return nullptr;
    }
    if (!ConfirmIrreversibleDeclare())
        return nullptr;

    o.client = TypedClient();
    o.quotationNumber = basic::Trim(Devis[2]->Text());
    o.title = basic::Trim(Devis[0]->Text());
    o.currency = Currency1->Caption();
    o.projectKind = ProjectKind->Text();
    o.comments = Devis3->Text();
    ManagementRegister::OpeningResult result;
    {
        // The inner scope ends the busy guard before any message box below is shown.
        GestionFormBusy busy(*this);
        result = Register->DeclareOpening(o);
    }
    switch (result.outcome) {
    case ManagementRegister::OpeningOutcome::Failed:
        RegisterFailed();
        return nullptr;
    case ManagementRegister::OpeningOutcome::DuplicateNumber:
        ui::MsgBox(T("Le numéro de devis spécifié existe déjà dans la base ") + GestionDatabase +
                       QStringLiteral("."),
                   ui::vbExclamation, QString());
        return Devis[2];
    case ManagementRegister::OpeningOutcome::ClientChanged:
        // Another user gave that number to a client of his meanwhile: asked again, not overwritten.
        if (AskYes(KnownClientQuestion(GestionDatabase))) {
            if (Register->SeekClient(o.client.number))
                FillClientFields();
            return Devis[2];
        }
        return Client[6];
    case ManagementRegister::OpeningOutcome::Declared:
        break;
    }
    // This key ties later steps to the opening: both the revision and the result send it to the
    // register. From here on the window's state changes, which happens only for the Declared
    // outcome.
    GestionDevisNumber = result.key;
    LockPageZero();
    // State 1 means the opening is done and the first revision is next. RevisionCount is the
    // number the next revision will be declared under, starting at 1, while RevisionShown starts
    // at 0.
    CurrentGestionState = 1;
    RevisionCount = 1;
    ui::DoEvents();
    SelectTab(1);
    const double now = basic::Now();
    DateEmission->SetText(ManagementRules::DateText(now));
    TimeEmission->SetText(ManagementRules::TimeText(now));
    RevisionShown = 0;
    ShowRevisionLetter();
    return nullptr;
}

// Can be repeated: each success advances the state and prepares the page for the next revision,
// until the result is declared or the last supported revision is reached.
QWidget* GestionForm::DeclareRevision() {
    if (Blank(PrixVente->Text())) {
        Warn(kPriceMissing);
        return PrixVente;
    }
    if (Blank(WhoQuote->Text())) {
        Warn("Le nom du chiffreur n'a pas été spécifié !");
        return WhoQuote;
    }
    // Checked before conversion and confirmation, so the user is not asked to confirm a revision
    // that has no letter left.
    if (CurrentGestionState > ManagementRules::kLastDeclarableRevision) {
        Warn("Vous avez atteint l'ultime révision supportée par Zexora (ZZ). Impossible de continuer.");
        return nullptr;
    }
    ManagementRegister::Revision v;
    switch (ManagementRules::ParseMaskedDateTime(DateEmission->Text(), TimeEmission->Text(), v.versionDate)) {
    case Moment::Empty:
        Warn("La date de réponse n'a pas été spécifiée !");
        return DateEmission;
    case Moment::Bad:
        Warn(kBadAnswerDate);
        return nullptr;
    case Moment::Good:
        break;
    }
    // Every value converts before the register is touched: a value that cannot be stored is the
    // user's to correct, not a failure of the register.
    const std::optional<double> price = ManagementRules::ParseDeclaredAmount(PrixVente->Text());
    if (!price) {
        Warn(kPriceMissing);
        return PrixVente;
    }
    v.stdPrice = *price;
    // The index starts at 0 but the message counts from 1: a bad third variant, i = 2, is reported
    // as N°3.
    for (size_t i = 0; i < 4; ++i) {
        const std::optional<double> variant = ManagementRules::ParseDeclaredAmount(Variante[i]->Text());
        if (!variant) {
            ui::MsgBox(T("Le montant de la variante / option N°") + QString::number(i + 1) +
                           T(" n'est pas un montant valide !"),
                       ui::vbExclamation, QString());
            return Variante[i];
        }
        v.prices[i] = *variant;
        v.texts[i] = basic::Trim(VarText[i]->Text());
    }
    bool whole = false;
    // The leading zero lets a blank box count as 0, and "42" becomes "042", still read as decimal
    // 42. It also rejects signs: "-5" becomes "0-5", which does not convert.
    const qlonglong quality = (QStringLiteral("0") + basic::Trim(Chrono->Text())).toLongLong(&whole);
    // Only the upper bound needs testing, since the prefix already rules out negatives. 2147483647
    // is accepted and 2147483648 refused, so the narrowing cast below cannot lose digits.
    if (!whole || quality > std::numeric_limits<int32_t>::max()) {
        Warn("Le numéro de document n'est pas valide !");
        return Chrono;
    }
    v.qualityNumber = int32_t(quality);
    if (!ConfirmIrreversibleDeclare())
        return nullptr;

    v.key = GestionDevisNumber;
    v.number = RevisionCount;
    v.currency = Currency0->Caption();
    v.whoQuote = WhoQuote->Text();
    v.comments = Comments->Text();
    bool declared = false;
    {
        GestionFormBusy busy(*this);
        declared = Register->DeclareRevision(v);
    }
    if (!declared) {
        RegisterFailed();
        return nullptr;
    }
    LockPageZero();
    // Advanced only once the register has accepted the revision, so after a failure the same
    // number can be declared again.
    ++CurrentGestionState;
    ++RevisionCount;
    // With at least one revision declared, the outcome can be recorded, so the result's comments,
    // options and button are opened.
    LastComments->setEnabled(true);
    LastComments->SetLocked(false);
    ui::SetForeColor(*LastComments, ui::SystemColorFlag | ui::syscolor::WindowText);
    for (QWidget* w :
         {static_cast<QWidget*>(WhoManage), static_cast<QWidget*>(Label6), static_cast<QWidget*>(Option1[0]),
          static_cast<QWidget*>(Option1[1]), static_cast<QWidget*>(Option1[2])})
        w->setEnabled(true);
    EnableDeclaring(Command6, true);
    ui::DoEvents();
    SelectTab(1);
    const double now = basic::Now();
    DateEmission->SetText(ManagementRules::DateText(now));
    TimeEmission->SetText(ManagementRules::TimeText(now));
    ++RevisionShown;
    // Cleared so that the next revision needs its own price; the blank check at the top stops it
    // otherwise.
    PrixVente->SetText(QString());
    // Proposes the following document number: after 42 the box shows 43, and after a blank box,
    // stored as 0, it shows 1. The sum is done in 64 bits, so the largest accepted number does not
    // overflow.
    Chrono->SetText(QString::number(qlonglong(v.qualityNumber) + 1));
    ShowRevisionLetter();
    return nullptr;
}

// Option 0 is pending and is refused, option 1 is won, and anything else is recorded as lost.
// Price and award date are required only for a won quotation; for a lost one they keep the values
// Result starts with.
QWidget* GestionForm::DeclareResult() {
    if (Option1[0]->Value()) {
        Warn("Le devis est en attente, vous devez spécifier s'il est gagné ou perdu pour pouvoir le "
             "déclarer.");
        return Option1[0];
    }
    ManagementRegister::Result r;
    r.won = Option1[1]->Value();
    if (r.won) {
        if (Blank(WinPrice->Text())) {
            Warn(kPriceMissing);
            return WinPrice;
        }
        // There is no time box for the award, so nullopt is passed in place of the time text.
        switch (ManagementRules::ParseMaskedDateTime(AttribDate->Text(), std::nullopt, r.awardDate)) {
        case Moment::Empty:
            Warn("La date d'attribution n'a pas été spécifiée !");
            return AttribDate;
        case Moment::Bad:
            Warn("Le format de la date d'attribution est incorrect. La date doit être exprimée sous la forme "
                 "jj.mm.aaaa et le temps sous la forme hh:mm");
            return nullptr;
        case Moment::Good:
            break;
        }
        const std::optional<double> amount = ManagementRules::ParseDeclaredAmount(WinPrice->Text());
        if (!amount) {
            Warn(kPriceMissing);
            return WinPrice;
        }
        r.amount = *amount;
    }
    if (!ConfirmIrreversibleDeclare())
        return nullptr;

    r.key = GestionDevisNumber;
    r.currency = Currency2->Caption();
    r.whoManage = WhoManage->Text();
    r.comments = LastComments->Text();
    bool declared = false;
    {
        GestionFormBusy busy(*this);
        declared = Register->DeclareResult(r);
    }
    if (!declared) {
        RegisterFailed();
        return nullptr;
    }
    // This final state makes Declare refuse further attempts and keeps its button off.
    CurrentGestionState = ManagementRules::kResultRow;
    SelectTab(2);
    LastComments->setEnabled(true);
    // Enabled but locked, and greyed by colour: the comments can still be read but no longer
    // edited.
    LastComments->SetLocked(true);
    ui::SetForeColor(*LastComments, ui::SystemColorFlag | ui::syscolor::InactiveTitleBar);
    // Freezes what fed the result, and also the postponed answer date and time (boxes 2 and 0).
    // The casts give the list one element type, as the controls are of different classes.
    for (QWidget* w :
         {static_cast<QWidget*>(WhoManage), static_cast<QWidget*>(Label2[4]),
          static_cast<QWidget*>(Label2[5]), static_cast<QWidget*>(Command6), static_cast<QWidget*>(Label6),
          static_cast<QWidget*>(Option1[0]), static_cast<QWidget*>(Option1[1]),
          static_cast<QWidget*>(Option1[2]), static_cast<QWidget*>(Currency2),
          static_cast<QWidget*>(WinPrice), static_cast<QWidget*>(AttribDate), static_cast<QWidget*>(Label4),
          static_cast<QWidget*>(MaskEdBox[2]), static_cast<QWidget*>(MaskEdBox[0]),
          static_cast<QWidget*>(Command1[0])})
        w->setEnabled(false);
    return nullptr;
}
