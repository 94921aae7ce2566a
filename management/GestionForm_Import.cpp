// The client and the quotation header taken from the register: the two pickers, and the client
// number typed into an empty client frame.
#include "management/GestionForm.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "management/ClientList.h"
#include "management/Log.h"
#include "management/QuotationsList.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Strings.h"
#include "platform/db/Values.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/MaskedEdit.h"
#include "platform/ui/controls/TextBox.h"

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}
QString L(const char* text) {
    return Localize::KeepLiteral(QString::fromUtf8(text));
}

void Warn(const QString& text) {
    ui::MsgBox(text, ui::vbExclamation, QString());
}

} // namespace

// Lets the user pick a client from the register and copies it into the client frame. The picker's
// answer comes back through DialogText2 and is then sought again in ClientRecordset, so the fields
// are read from the register and not from the picker.
void GestionForm::ImportClient() {
    if (!Register)
        return;
    try {
        if (Register->ClientRecordset->RecordCount() <= 0) {
            Warn(T("Le fichier ") + basic::Trim(GestionDatabase) + T(" ne contient aucun client !"));
            return;
        }
        // Emptied before the picker opens, because an empty DialogText2 afterwards means that
        // nothing was chosen; an answer left by an earlier dialog would otherwise be taken for a
        // choice.
        DialogText2.clear();
        {
            // The inner block destroys the picker before the events are processed and before
            // SeekClient moves the cursor of the shared recordset.
            ClientList picker(*Register->GestionObject, this);
            ui::ShowModal(picker);
        }
        ui::DoEvents();
        const QString chosen = DialogText2;
        if (chosen.isEmpty())
            return;
        // The chosen client itself: one that another user removed meanwhile is told, not replaced
        // by its neighbour.
        if (!Register->SeekClient(chosen)) {
            Warn(T("Le client ") + chosen + T(" n'existe plus dans la base ") + basic::Trim(GestionDatabase) +
                 QStringLiteral("."));
            return;
        }
        // Works on the current record of ClientRecordset, which the successful SeekClient above
        // has just placed.
        FillClientFields();
        // The number is written here because FillClientFields leaves Client[6] alone: its other
        // caller starts from the number typed in that very box.
        if (const QVariant number =
                ManagementRegister::FieldValue(*Register->ClientRecordset, L("CLI-Number"));
            !db::IsNull(number))
            Client[6]->SetText(basic::CStr(number));
    } catch (const basic::Error& e) {
        qCWarning(lcManagement) << "management window: the client import failed:" << e.what();
        ui::MsgBox(AccessMessage(GestionDatabase), ui::vbCritical, QString());
    }
}

// Copies the header of a quotation chosen in the register into the window. The picker answers with
// the row's key in DialogNumber3, the row is sought by that key, and a Null field leaves its box
// as it was.
void GestionForm::ImportQuotationHeader() {
    if (!Register)
        return;
    ManagementRegister& r = *Register;
    bool empty = true;
    try {
        // Moving to the first row and reading a field from it shows that a row exists. A
        // basic::Error from either step counts as an empty table, and the picker is then not
        // opened.
        r.QuotationRecordset->MoveFirst();
        r.QuotationRecordset->Fields(L("QUO-QuotationNumber")).Value();
        empty = false;
    } catch (const basic::Error&) {
        empty = true;
    }
    if (empty) {
        Warn(T("Le fichier ") + basic::Trim(GestionDatabase) + T(" ne contient aucun devis !"));
        return;
    }
    // Zero stands for no choice, so it has to be set before the picker is shown.
    DialogNumber3 = 0;
    {
        QuotationsList picker(*r.GestionObject, this);
        ui::ShowModal(picker);
    }
    ui::DoEvents();
    const double chosen = DialogNumber3;
    if (chosen == 0)
        return;
    try {
        if (!r.SeekQuotation(chosen)) {
            Warn(T("Le devis choisi n'existe plus dans la base ") + basic::Trim(GestionDatabase) +
                 QStringLiteral("."));
            return;
        }
        // FieldValue turns an unreadable field into Null, so the tests below treat a missing field
        // and a Null one alike.
        const auto value = [&r](const char* field) {
            return ManagementRegister::FieldValue(*r.QuotationRecordset, L(field));
        };
        if (const QVariant v = value("QUO-QuotationNumber"); !db::IsNull(v))
            Devis[2]->SetText(basic::CStr(v));
        if (const QVariant v = value("QUO-Title"); !db::IsNull(v))
            Devis[0]->SetText(basic::CStr(v));
        if (const QVariant v = value("QUO-Currency"); !db::IsNull(v))
            Currency1->SetCaption(basic::CStr(v));
        if (const QVariant v = value("QUO-EstimatedPrice"); !db::IsNull(v))
            Devis[1]->SetText(ManagementRules::AmountText(basic::CDbl(v)));
        // Held true while the code itself fills the date and time boxes. The conversions in the
        // loop can raise, which is why the catch block sets it back to false as well.
        assigning_ = true;
        // One stored moment feeds two boxes, the date first and the time second: the bound moment
        // goes to boxes 1 and 3, the delayed one to boxes 2 and 0.
        const std::pair<const char*, std::pair<ui::MaskedEdit*, ui::MaskedEdit*>> moments[] = {
            {"QUO-BoundDate", {MaskEdBox[1], MaskEdBox[3]}},
            {"QUO-DelayedDate", {MaskEdBox[2], MaskEdBox[0]}}};
        for (const auto& [field, boxes] : moments)
            if (const QVariant v = value(field); !db::IsNull(v)) {
                boxes.first->SetText(ManagementRules::DateText(basic::CDbl(v)));
                boxes.second->SetText(ManagementRules::TimeText(basic::CDbl(v)));
            }
        assigning_ = false;
        const QVariant kind = value("QUO-ProjectKindNumber");
        const std::optional<QString> comments =
            ManagementRegister::ReadMemo(r.QuotationRecordset->Fields(L("QUO-Comments")));
        // The selection is cleared first, so a Null kind, a key without an entry or a text that
        // the combo does not hold ends with nothing selected. Unlike ShowInList, this does not add
        // the text to the combo.
        ProjectKind->SetListIndex(-1);
        if (!db::IsNull(kind))
            if (const std::optional<QString> text =
                    r.LookupText(ManagementRegister::Lookup::ProjectKind, basic::CDbl(kind));
                text && ProjectKind->FindItem(*text) >= 0)
                ProjectKind->SetListIndex(ProjectKind->FindItem(*text));
        // ReadMemo gives an empty text for a Null memo and nullopt for an unreadable one: the
        // first empties the box, the second leaves it untouched.
        if (comments)
            Devis3->SetText(*comments);
    } catch (const basic::Error& e) {
        assigning_ = false;
        qCWarning(lcManagement) << "management window: the quotation import failed:" << e.what();
        ui::MsgBox(AccessMessage(GestionDatabase), ui::vbCritical, QString());
    }
}

// Completes the client frame from the number in Client[6]. An unknown number changes nothing and
// shows no message, and a register error is only logged, so typing is not interrupted.
void GestionForm::FillClientFromNumber(int index) {
    if (index != 6 || !Register)
        return;
    // These are the other eight boxes of the frame. One that holds more than blanks stops the
    // filling, so details already typed are not overwritten.
    for (int i : {0, 1, 7, 8, 2, 3, 4, 5})
        if (!basic::Trim(Client[size_t(i)]->Text()).isEmpty())
            return;
    try {
        if (Register->SeekClient(Client[6]->Text()))
            FillClientFields();
    } catch (const basic::Error& e) {
        qCWarning(lcManagement) << "management window: the client number was not looked up:" << e.what();
    }
}

// Needs an open Register with ClientRecordset on the wanted client; both callers make sure of that
// with SeekClient. A Null field leaves its box unchanged instead of emptying it.
void GestionForm::FillClientFields() {
    db::Recordset& c = *Register->ClientRecordset;
    const auto text = [&c](const char* field) -> std::optional<QString> {
        const QVariant v = ManagementRegister::FieldValue(c, L(field));
        if (db::IsNull(v))
            return std::nullopt;
        return basic::CStr(v);
    };
    // The six values are read before the first box is written, so an error raised while reading
    // them leaves the whole frame as it was.
    const std::optional<QString> company = text("CLI-Company");
    const std::optional<QString> address = text("CLI-Address");
    const std::optional<QString> contact = text("CLI-ContactName");
    const std::optional<QString> telephone = text("CLI-Telephone");
    const std::optional<QString> fax = text("CLI-TeleFax");
    const std::optional<QString> email = text("CLI-Email");
    if (company)
        Client[0]->SetText(*company);
    // The register keeps the address as one text, which is split over three boxes. When no zip
    // code or town is recognised, the box concerned keeps its content.
    if (address) {
        const ManagementRules::Address a = ManagementRules::SplitAddress(*address);
        Client[1]->SetText(a.street);
        if (a.zipCode)
            Client[7]->SetText(*a.zipCode);
        if (a.town)
            Client[8]->SetText(*a.town);
    }
    // The contact is likewise one text. A recognised title is selected in Sex, and added there if
    // the list lacks it, while the rest goes into the name box.
    if (contact) {
        const ManagementRules::Contact parts = ManagementRules::SplitContact(*contact);
        if (parts.title)
            ShowInList(Sex, *parts.title);
        Client[2]->SetText(parts.name);
    }
    if (telephone)
        Client[3]->SetText(*telephone);
    if (fax)
        Client[4]->SetText(*fax);
    if (email)
        Client[5]->SetText(*email);
}
