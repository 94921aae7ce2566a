// The management data of the quotation in the window: its own copy loaded and saved, the
// revisions lettered, shown and stepped through, the fields opened or locked by the declaration
// state, the tabs, the result options, the key filters and the postponed date.
#include "management/GestionForm.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "management/Log.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Format.h"
#include "platform/basic/Strings.h"
#include "platform/db/Values.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/MaskedEdit.h"
#include "platform/ui/controls/TabDialog.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/metrics/Colors.h"
#include "quotefile/QuotationFileLink.h"
#include "quotefile/QuotationFileWindow.h"

namespace {

// Used for the texts shown to the user; field and table names go through L instead.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}
QString L(const char* text) {
    return Localize::KeepLiteral(QString::fromUtf8(text));
}

using ManagementRules::kResultRow;

// The text of a field of the quotation's copy; nothing when it cannot be read or holds no value.
std::optional<QString> Stored(const db::RecordsetPtr& r, const char* field) {
    // Nothing is returned both for an unreadable field and for a null one, so callers can't tell
    // them apart; an empty string that is stored still comes back as a value.
    const QVariant v = ManagementRegister::FieldValue(*r, L(field));
    if (db::IsNull(v))
        return std::nullopt;
    return basic::CStr(v);
}

// Nothing stored leaves the box as it is, while a stored empty text clears it. A caller that needs
// blanks for missing values must clear the box first, as ShowRevision does.
void Put(ui::TextBox* box, const std::optional<QString>& text) {
    if (text)
        box->SetText(*text);
}

// A masked box takes a stored text only when it fits its mask.
void Put(ui::MaskedEdit* box, const std::optional<QString>& text) {
    if (!text)
        return;
    // The error stops here so that one text that doesn't fit leaves only its own box unfilled and
    // the rest of the row is still loaded.
    try {
        box->SetText(*text);
    } catch (const basic::Error& e) {
        qCDebug(lcManagement) << "management window: stored text does not fit" << box->objectName()
                              << e.what();
    }
}

// A locked comments box stays enabled, so the text colour is what shows whether it can be edited.
void ColourComments(ui::TextArea* box, bool open) {
    ui::SetForeColor(*box, ui::SystemColorFlag |
                               (open ? ui::syscolor::WindowText : ui::syscolor::InactiveTitleBar));
}

// The row of the copy's version table with this number, the cursor on it; false when there is none.
bool SeekLocal(const db::RecordsetPtr& r, int number) {
    // Seek works on the recordset's current index, which must be the one on the version number.
    r->Seek(QStringLiteral("="), number);
    return !r->NoMatch();
}

// The row edited, or a new one when there is none.
void EditOrAdd(const db::RecordsetPtr& r, bool found) {
    // Edit acts on the current row, so the search that produced the flag must have left the cursor
    // there and nothing may move it in between.
    if (found)
        r->Edit();
    else
        r->AddNew();
}

QString Today() {
    return ManagementRules::DateText(basic::Now());
}
QString Now() {
    return ManagementRules::TimeText(basic::Now());
}

} // namespace

void GestionForm::EnableDeclaring(QWidget* control, bool enabled) {
    control->setEnabled(enabled && !ReadOnlyManagement);
}

// The quotation row comes first because its stored state decides how many revisions exist, and
// that count decides which version row fills the revision tab. The result row is read last. State,
// key and path are reset beforehand, so an empty copy reads as a quotation with nothing declared.
void GestionForm::LoadLocalManagementData() {
    CurrentGestionState = 0;
    GestionDevisNumber = 0;
    GestionDatabase.clear();
    LabelX->clear();
    const db::RecordsetPtr& q = LocalQuotationRecordset;
    bool hasRow = false;
    try {
        hasRow = ManagementRegister::MoveToFirst(*q);
    } catch (const basic::Error& e) {
        // An unreadable copy is treated like an empty one: the state stays 0 and the quotation
        // fields keep their contents.
        qCWarning(lcManagement) << "management window: the quotation's copy is unreadable:" << e.what();
        hasRow = false;
    }
    if (hasRow) {
        Put(Client[6], Stored(q, "QUO-ClientNumber"));
        Put(Devis[2], Stored(q, "QUO-QuotationNumber"));
        Put(Devis[1], Stored(q, "QUO-EstimatedPrice"));
        // Marks these assignments as the window's own, so that loading the postponed date isn't
        // taken for an edit. WriteDelayedDate goes to the register only when DelayedDateChanged is
        // set.
        assigning_ = true;
        Put(MaskEdBox[1], Stored(q, "QUO-BoundDate"));
        Put(MaskEdBox[3], Stored(q, "QUO-BoundTime"));
        Put(MaskEdBox[2], Stored(q, "QUO-DelayedDate"));
        Put(MaskEdBox[0], Stored(q, "QUO-DelayedTime"));
        assigning_ = false;
        Put(Devis[0], Stored(q, "QUO-Title"));
        if (const std::optional<QString> kind = Stored(q, "QUO-ProjectKindString");
            kind && !basic::Trim(*kind).isEmpty())
            ShowInList(ProjectKind, *kind);
        if (const QVariant state = ManagementRegister::FieldValue(*q, L("QUO-StoredState"));
            !db::IsNull(state))
            CurrentGestionState = int16_t(basic::CInt(state));
        // Below the result row the state is itself the number of the revision in preparation:
        // state 3 gives a count of 3, so indexes 0 to 2 can be shown.
        if (CurrentGestionState < kResultRow) {
            RevisionCount = CurrentGestionState;
        } else {
            // Once the result is declared the state no longer tells the number of revisions, so it
            // is taken from the highest version row below the result row. With rows 1, 2, 3 and
            // 9999 the seek stops on 3. The count stays 1 when no such row is found.
            RevisionCount = 1;
            try {
                LocalVersionRecordset->Seek(QStringLiteral("<="), kResultRow - 1);
                if (!LocalVersionRecordset->NoMatch())
                    RevisionCount =
                        int16_t(basic::CInt(LocalVersionRecordset->Fields(L("VS-VersionNumber")).Value()));
            } catch (const basic::Error& e) {
                qCDebug(lcManagement) << "management window: no revision in the copy:" << e.what();
            }
        }
        if (const QVariant key = ManagementRegister::FieldValue(*q, L("QUO-VirtualNumber")); !db::IsNull(key))
            GestionDevisNumber = basic::CDbl(key);
        if (const std::optional<QString> currency = Stored(q, "QUO-Currency"))
            Currency1->SetCaption(*currency);
        if (const std::optional<QString> path = Stored(q, "QUO-Database")) {
            GestionDatabase = *path;
            LabelX->setText(*path);
        }
        Put(Client[0], Stored(q, "QUO-Company"));
        // The copy keeps title and name in one field, joined by JoinContact when saving; a contact
        // without a title leaves the Sex list alone.
        if (const std::optional<QString> contact = Stored(q, "QUO-Contact")) {
            const ManagementRules::Contact c = ManagementRules::SplitContact(*contact);
            if (c.title)
                ShowInList(Sex, *c.title);
            Client[2]->SetText(c.name);
        }
        // Street, postal code and town are likewise one stored text, written by JoinAddress.
        // Postal code and town are filled only when the split finds them.
        if (const std::optional<QString> address = Stored(q, "QUO-Address")) {
            const ManagementRules::Address a = ManagementRules::SplitAddress(*address);
            Client[1]->SetText(a.street);
            if (a.zipCode)
                Client[7]->SetText(*a.zipCode);
            if (a.town)
                Client[8]->SetText(*a.town);
        }
        Put(Client[3], Stored(q, "QUO-Telephone"));
        Put(Client[4], Stored(q, "QUO-Telefax"));
        Put(Client[5], Stored(q, "QUO-Email"));
        if (const std::optional<QString> comments =
                ManagementRegister::ReadMemo(q->Fields(L("QUO-Comments"))))
            Devis3->SetText(*comments);
    }
    // With state 0 there is no revision to load; for any higher state RevisionCount names the
    // latest one, whether still in preparation or already declared.
    if (CurrentGestionState > 0)
        LoadVersionRow(RevisionCount);
    const db::RecordsetPtr& v = LocalVersionRecordset;
    // The result shares the version table with the revisions, under the number kResultRow. Without
    // that row the result tab keeps its present contents.
    try {
        if (!SeekLocal(v, kResultRow))
            return;
    } catch (const basic::Error& e) {
        qCDebug(lcManagement) << "management window: no result in the copy:" << e.what();
        return;
    }
    if (const std::optional<QString> manager = Stored(v, "VS-WhoManageString");
        manager && !basic::Trim(*manager).isEmpty())
        ShowInList(WhoManage, *manager);
    if (const std::optional<QString> currency = Stored(v, "VS-Currency"))
        Currency2->SetCaption(*currency);
    const std::optional<QString> price = Stored(v, "VS-StdPrice");
    const std::optional<QString> date = Stored(v, "VS-VersionDate");
    const std::optional<QString> comments = ManagementRegister::ReadMemo(v->Fields(L("VS-Comments")));
    // A null result counts as 0, pending; 1 is won, and any other value selects the third option,
    // lost.
    int result = 0;
    if (const QVariant r = ManagementRegister::FieldValue(*v, L("VS-Result")); !db::IsNull(r))
        result = basic::CInt(r);
    AttribDate->SetText(ManagementRules::kEmptyDate);
    WinPrice->SetText(QString());
    // The option's own handling runs first, so that the loaded price and date stay.
    Option1Group->SetValue(result == 0 ? 0 : result == 1 ? 1 : 2, true);
    // Only a won result shows its price and date. Selecting that option may have put today's date
    // in the box, so a won result stored without a date has to be set back to the empty mask here.
    if (result == 1) {
        Put(WinPrice, price);
        if (date && !basic::Trim(*date).isEmpty())
            Put(AttribDate, date);
        else
            AttribDate->SetText(ManagementRules::kEmptyDate);
    }
    if (comments)
        LastComments->SetText(*comments);
}

void GestionForm::SaveLocalManagementData() {
    // Before the initialisation has opened the tables the controls hold nothing loaded, and saving
    // them would overwrite the stored copy with blanks.
    if (!tablesOpen_ || !LocalQuotationRecordset || !LocalVersionRecordset)
        return;
    try {
        const db::RecordsetPtr& q = LocalQuotationRecordset;
        // The quotation table is used as a single-row table: its first row is edited, and a row is
        // added only when it is empty.
        EditOrAdd(q, ManagementRegister::MoveToFirst(*q));
        const auto set = [&q](const char* field, const QVariant& value) { q->Fields(L(field)) = value; };
        set("QUO-ClientNumber", basic::Trim(Client[6]->Text()));
        set("QUO-QuotationNumber", basic::Trim(Devis[2]->Text()));
        set("QUO-EstimatedPrice", basic::Trim(Devis[1]->Text()));
        set("QUO-BoundDate", MaskEdBox[1]->Text());
        set("QUO-BoundTime", MaskEdBox[3]->Text());
        set("QUO-DelayedDate", MaskEdBox[2]->Text());
        set("QUO-DelayedTime", MaskEdBox[0]->Text());
        set("QUO-ProjectKindString", ProjectKind->Text());
        set("QUO-Title", basic::Trim(Devis[0]->Text()));
        set("QUO-StoredState", CurrentGestionState);
        set("QUO-VirtualNumber", GestionDevisNumber);
        set("QUO-Currency", Currency1->Caption());
        set("QUO-Database", basic::Trim(GestionDatabase));
        set("QUO-Company", basic::Trim(Client[0]->Text()));
        set("QUO-Contact", ManagementRules::JoinContact(Sex->Text(), Client[2]->Text()));
        set("QUO-Address",
            ManagementRules::JoinAddress(Client[1]->Text(), Client[7]->Text(), Client[8]->Text()));
        set("QUO-Telephone", basic::Trim(Client[3]->Text()));
        set("QUO-Telefax", basic::Trim(Client[4]->Text()));
        set("QUO-Email", basic::Trim(Client[5]->Text()));
        // The memo is appended while the row is still being edited, so that the Update below
        // stores it together with the other fields.
        ManagementRegister::AppendMemoInPieces(q->Fields(L("QUO-Comments")), Devis3->Text());
        q->Update();

        const db::RecordsetPtr& v = LocalVersionRecordset;
        // The result row is written by every save, even while the result is pending, so it exists
        // after the first successful one.
        EditOrAdd(v, SeekLocal(v, kResultRow));
        const auto put = [&v](const char* field, const QVariant& value) { v->Fields(L(field)) = value; };
        put("VS-VersionNumber", kResultRow);
        put("VS-StdPrice", basic::Trim(WinPrice->Text()));
        put("VS-VersionDate", basic::Trim(AttribDate->Text()));
        put("VS-WhoManageString", WhoManage->Text());
        put("VS-Currency", Currency2->Caption());
        put("VS-Result", Option1[0]->Value() ? 0 : Option1[1]->Value() ? 1 : 2);
        ManagementRegister::AppendMemoInPieces(v->Fields(L("VS-Comments")), LastComments->Text());
        v->Update();

        // Only the revision in preparation, shown: declared revisions are never rewritten.
        if (CurrentGestionState >= 1 && CurrentGestionState < kResultRow &&
            RevisionShown + 1 == RevisionCount) {
            // With state 3 and a count of 3, revision C has index 2 and 2 + 1 = 3, so row 3 is
            // written. After stepping back to B the index is 1 and this block is skipped, which
            // keeps B's fields out of row 3.
            EditOrAdd(v, SeekLocal(v, CurrentGestionState));
            put("VS-VersionNumber", CurrentGestionState);
            put("VS-StdPrice", basic::Trim(PrixVente->Text()));
            // The arrays count from 0 but the field names from 1: Variante[0] goes to VS-PriceVs1.
            for (int i = 0; i < 4; ++i) {
                v->Fields(L("VS-PriceVs") + QString::number(i + 1)) =
                    basic::Trim(Variante[size_t(i)]->Text());
                v->Fields(L("VS-TextVs") + QString::number(i + 1)) = basic::Trim(VarText[size_t(i)]->Text());
            }
            put("VS-WhoQuoteString", WhoQuote->Text());
            put("VS-VersionDate", DateEmission->Text());
            put("VS-VersionTime", TimeEmission->Text());
            put("VS-QualityNumber", basic::Trim(Chrono->Text()));
            put("VS-Currency", Currency0->Caption());
            ManagementRegister::AppendMemoInPieces(v->Fields(L("VS-Comments")), Comments->Text());
            v->Update();
        }
    } catch (const basic::Error& e) {
        qCWarning(lcManagement) << "management window: the quotation's copy was not saved:" << e.what();
        // An edit left pending by the failure is dropped, so that the next save doesn't meet a
        // half-filled row. Rows already updated before the failure stay written. An error while
        // cancelling is ignored so that the user still gets the message below.
        for (const db::RecordsetPtr& r : {LocalQuotationRecordset, LocalVersionRecordset})
            try {
                if (r->EditMode() != db::dbEditNone)
                    r->CancelUpdate();
            } catch (const basic::Error&) {
            }
        ui::MsgBox(T("La gestion n'a pas pu être enregistrée.") + QStringLiteral("\r\r") + e.Description(),
                   ui::vbCritical, QString());
    }
    // Reached after a failed local save too, since the error was handled above; the register's
    // date doesn't depend on the copy.
    WriteDelayedDate();
}

void GestionForm::WriteDelayedDate() {
    // Nothing is declared yet: the postponed date reaches the register with the opening.
    if (!DelayedDateChanged || ReadOnlyManagement || delayedDateGivenUp_ || !Register ||
        CurrentGestionState == 0)
        return;
    // Only a Bad result stops the write. With any other, the register receives the moment as the
    // parser left it, which is 0 if it set none.
    double moment = 0;
    if (ManagementRules::ParseMaskedDateTime(MaskEdBox[2]->Text(), MaskEdBox[0]->Text(), moment) ==
        ManagementRules::Moment::Bad) {
        ui::MsgBox(
            T("Le format de la date de réponse reportée est incorrect. La date doit être exprimée sous la "
              "forme jj.mm.aaaa et le temps sous la forme hh:mm") +
                QStringLiteral("\r\n\r\n") + T("Elle ne sera pas mise à jour dans la base centrale !"),
            ui::vbExclamation, QString());
        return;
    }
    bool written = false;
    {
        // The inner block ends the busy state before any message is shown, so the tabs and buttons
        // are already given back when the user reads it.
        GestionFormBusy busy(*this);
        written = Register->WriteDelayedDate(GestionDevisNumber, moment);
    }
    if (!written) {
        // Told once: the later saves of this showing leave the register alone.
        delayedDateGivenUp_ = true;
        ui::MsgBox(T("Impossible d'accèder à la base ") + GestionDatabase +
                       T(". La date de réponse reportée ne sera pas mise à jour en base centrale."),
                   ui::vbExclamation, QString());
    }
}

// Fills the revision fields from row n of the quotation's copy, n counting from 1. A missing or
// unreadable row, or a null field, leaves the controls unchanged; clearing them is up to the
// caller.
void GestionForm::LoadVersionRow(int16_t n) {
    const db::RecordsetPtr& v = LocalVersionRecordset;
    try {
        if (!SeekLocal(v, n))
            return;
    } catch (const basic::Error& e) {
        qCDebug(lcManagement) << "management window: revision row unreadable:" << n << e.what();
        return;
    }
    Put(PrixVente, Stored(v, "VS-StdPrice"));
    for (int i = 0; i < 4; ++i) {
        const QString k = QString::number(i + 1);
        // The temporary byte array lives until the end of the full statement, so the pointer
        // passed to Stored stays valid during the call.
        Put(Variante[size_t(i)], Stored(v, ("VS-PriceVs" + k).toLatin1().constData()));
        Put(VarText[size_t(i)], Stored(v, ("VS-TextVs" + k).toLatin1().constData()));
    }
    if (const std::optional<QString> estimator = Stored(v, "VS-WhoQuoteString"))
        ShowInList(WhoQuote, *estimator);
    Put(DateEmission, Stored(v, "VS-VersionDate"));
    Put(TimeEmission, Stored(v, "VS-VersionTime"));
    Put(Chrono, Stored(v, "VS-QualityNumber"));
    if (const std::optional<QString> currency = Stored(v, "VS-Currency"))
        Currency0->SetCaption(*currency);
    if (const std::optional<QString> comments = ManagementRegister::ReadMemo(v->Fields(L("VS-Comments"))))
        Comments->SetText(*comments);
}

// Fills the fields in three layers, each over the one before: blanks with the current date and
// time, then the quotation's copy, then the register. RevisionShown must be set beforehand,
// because the copy is read by n and the register by RevisionShown + 1; for revision C the index is
// 2 and n is 3.
void GestionForm::ShowRevision(int16_t n) {
    PrixVente->SetText(QString());
    for (int i = 0; i < 4; ++i) {
        Variante[size_t(i)]->SetText(QString());
        VarText[size_t(i)]->SetText(QString());
    }
    WhoQuote->SetListIndex(-1);
    DateEmission->SetText(Today());
    TimeEmission->SetText(Now());
    Chrono->SetText(QString());
    Comments->SetText(QString());
    LoadVersionRow(n);
    if (ReadOnlyManagement || !Register)
        return;
    try {
        ManagementRegister& r = *Register;
        // A revision the register doesn't hold, such as one still in preparation, keeps what the
        // copy supplied.
        if (!r.SeekVersion(GestionDevisNumber, RevisionShown + 1))
            return;
        const auto value = [&r](const QString& field) {
            return ManagementRegister::FieldValue(*r.VersionRecordset, field);
        };
        // The register's amounts are numbers and are formatted for the box; a null amount leaves
        // the text from the copy in place.
        const auto amount = [&](const QString& field, ui::TextBox* box) {
            if (const QVariant v = value(field); !db::IsNull(v))
                box->SetText(ManagementRules::RevisionAmountText(basic::CDbl(v)));
        };
        amount(L("VS-StdPrice"), PrixVente);
        for (int i = 0; i < 4; ++i) {
            const QString k = QString::number(i + 1);
            amount(L("VS-PriceVs") + k, Variante[size_t(i)]);
            if (const QVariant v = value(L("VS-TextVs") + k); !db::IsNull(v))
                VarText[size_t(i)]->SetText(basic::CStr(v));
        }
        if (const QVariant v = value(L("VS-Currency")); !db::IsNull(v))
            Currency0->SetCaption(basic::CStr(v));
        const QVariant estimator = value(L("VS-WhoQuoteNumber"));
        const QVariant date = value(L("VS-VersionDate"));
        const QVariant quality = value(L("VS-QualityNumber"));
        const std::optional<QString> comments =
            ManagementRegister::ReadMemo(r.VersionRecordset->Fields(L("VS-Comments")));
        // The register holds date and time in one value, whereas the copy keeps them as two texts,
        // so both boxes are filled from the same number.
        if (!db::IsNull(date)) {
            DateEmission->SetText(ManagementRules::DateText(basic::CDbl(date)));
            TimeEmission->SetText(ManagementRules::TimeText(basic::CDbl(date)));
        }
        if (!db::IsNull(quality))
            Chrono->SetText(basic::Format(quality, L("0")));
        if (comments)
            Comments->SetText(*comments);
        // The register stores the estimator as a number, which is looked up for its name. Unlike
        // the other fields, a null or unknown estimator doesn't keep the copy's value: the empty
        // text clears the choice.
        const std::optional<QString> name =
            db::IsNull(estimator)
                ? std::nullopt
                : r.LookupText(ManagementRegister::Lookup::WhoQuote, basic::CDbl(estimator));
        ShowInList(WhoQuote, name.value_or(QString()));
    } catch (const basic::Error& e) {
        // The failure is only logged. Fields already taken from the register stay, and the others
        // keep the copy's values.
        qCWarning(lcManagement) << "management window: the register's revision is unreadable:" << e.what();
    }
}

void GestionForm::ShowRevisionLetter() {
    Label5->SetCaption(ManagementRules::RevisionLetter(RevisionShown));
    // Only the last revision is open for editing. With a count of 3, index 2 is open and index 1
    // locked; with a count of 0 the comparison fails and everything is locked.
    EnableRevisionFields(RevisionCount == RevisionShown + 1);
}

void GestionForm::EnableRevisionFields(bool enabled) {
    // A declared result locks even the last revision, whatever the caller asked for.
    if (CurrentGestionState > kResultRow - 1)
        enabled = false;
    QList<QWidget*> fields = {PrixVente, Currency0, WhoQuote, DateEmission, TimeEmission, Chrono};
    for (int i = 0; i < 4; ++i)
        fields << Variante[size_t(i)] << VarText[size_t(i)];
    for (int i : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10})
        fields << Lab[size_t(i)];
    for (QWidget* w : fields)
        w->setEnabled(enabled);
    EnableDeclaring(Command5, enabled);
    // The comments are locked rather than disabled, so a long text can still be scrolled and read.
    Comments->setEnabled(true);
    Comments->SetLocked(!enabled);
    ColourComments(Comments, enabled);
    EnableDeclaring(Command1[0], enabled);
}

// Closes the whole opening tab, then sets the postponed date and the result tab according to the
// state. It must run again whenever CurrentGestionState changes, since it reads the state only at
// the call.
void GestionForm::LockPageZero() {
    for (size_t i = 0; i < 9; ++i) {
        Label1[i]->setEnabled(false);
        Client[i]->setEnabled(false);
        Label2[i]->setEnabled(false);
    }
    for (QWidget* w :
         {static_cast<QWidget*>(Sex), static_cast<QWidget*>(Devis[0]), static_cast<QWidget*>(Devis[1]),
          static_cast<QWidget*>(Devis[2]), static_cast<QWidget*>(Currency1),
          static_cast<QWidget*>(ProjectKind), static_cast<QWidget*>(Command4),
          static_cast<QWidget*>(Command2[1]), static_cast<QWidget*>(Command3[1])})
        w->setEnabled(false);
    for (ui::MaskedEdit* box : MaskEdBox)
        box->setEnabled(false);
    Devis3->setEnabled(true);
    Devis3->SetLocked(true);
    ColourComments(Devis3, false);
    // The postponed date may still change until the result is declared. This has to follow the
    // general locking above, which has just disabled the same boxes and labels.
    const bool postponedOpen = !ReadOnlyManagement && CurrentGestionState < kResultRow;
    for (QWidget* w : {static_cast<QWidget*>(MaskEdBox[2]), static_cast<QWidget*>(MaskEdBox[0]),
                       static_cast<QWidget*>(Label2[4]), static_cast<QWidget*>(Label2[5])})
        w->setEnabled(postponedOpen);
    LastComments->setEnabled(true);
    // A result needs at least one declared revision. State 1 means the first is still in
    // preparation, so the tab is closed; state 2 means the first is declared, so it opens; 9999
    // closes it again.
    const bool resultOpen = CurrentGestionState >= 2 && CurrentGestionState < kResultRow;
    for (QWidget* w :
         {static_cast<QWidget*>(WhoManage), static_cast<QWidget*>(Label6), static_cast<QWidget*>(Option1[0]),
          static_cast<QWidget*>(Option1[1]), static_cast<QWidget*>(Option1[2])})
        w->setEnabled(resultOpen);
    EnableDeclaring(Command6, resultOpen);
    LastComments->SetLocked(!resultOpen);
    ColourComments(LastComments, resultOpen);
}

void GestionForm::Command7_Click() {
    // Saved before the index moves: the fields are about to be replaced, and the save decides by
    // RevisionShown whether they belong to the revision in preparation.
    SaveLocalManagementData();
    if (RevisionShown > 0) {
        // The index changes before the two calls below, since both read it. From C, index 2
        // becomes 1, the letter becomes B and row 2 is loaded.
        --RevisionShown;
        ShowRevisionLetter();
        Command8->setEnabled(true);
        ShowRevision(int16_t(RevisionShown + 1));
    } else {
        // The button goes off only on a click made when the first revision is already shown, not
        // on arriving there.
        Command7->setEnabled(false);
        ui::Beep();
    }
}

void GestionForm::Command8_Click() {
    // RevisionCount - 1 is the last index: with 3 revisions, a step is possible from index 0 or 1
    // but not from 2.
    if (RevisionShown < RevisionCount - 1) {
        SaveLocalManagementData();
        if (RevisionShown <= ManagementRules::kLastDeclarableRevision) {
            ++RevisionShown;
            ShowRevisionLetter();
            Command7->setEnabled(true);
            ShowRevision(int16_t(RevisionShown + 1));
        } else {
            Command8->setEnabled(false);
            ui::Beep();
        }
        return;
    }
    ui::Beep();
    Command8->setEnabled(false);
    ui::MsgBox(T("Aucune révision n'est répertoriée au delà de la révision ") +
                   ManagementRules::RevisionLetter(RevisionShown),
               ui::vbExclamation, QString());
}

void GestionForm::Command9_Click() {
    // Set before closing, so that the text is there for the code that runs once the window is
    // gone. Closing passes through done(), which saves the copy first.
    DialogText1 = L("LAUNCHMSWORD");
    close();
}

void GestionForm::Command10_Click() {}

void GestionForm::SSTab1_Click() {
    // Pending events run before the tab is read, because they may still change it.
    ui::DoEvents();
    const int t = SSTab1->Tab();
    Command9->setEnabled(t == 1);
    if (CurrentGestionState == 0) {
        // With nothing declared only the opening can be declared, from tab 0, and there is no
        // revision to step through.
        EnableDeclaring(Command1[0], t == 0);
        Command7->setEnabled(false);
        Command8->setEnabled(false);
    } else if (CurrentGestionState > kResultRow - 1) {
        Command1[0]->setEnabled(false);
        Command7->setEnabled(t == 1);
        Command8->setEnabled(t == 1);
        // While the counter is below 2, a tab change goes back to the last revision: a count of 4
        // shows index 3, row 4. After that, the revision the user stepped to stays when the tabs
        // change.
        if (TabVisitCount < 2 && RevisionCount > 0) {
            RevisionShown = int16_t(RevisionCount - 1);
            ShowRevision(RevisionCount);
            ++TabVisitCount;
        }
    } else {
        // The opening is already declared, so only the revision and result tabs offer the
        // declaration.
        EnableDeclaring(Command1[0], t != 0);
        Command7->setEnabled(t == 1);
        Command8->setEnabled(t == 1);
    }
    // Comes after the branches above because it sets the declare button again: on the revisions
    // tab the button stays on only while the last revision is shown.
    if (t == 1)
        ShowRevisionLetter();
    // Empty currencies are passed on from the opening to the revision, then from the revision to
    // the result. The order matters: if both are empty, the second test relies on the caption the
    // first has just filled.
    if (Currency0->Caption().isEmpty())
        Currency0->SetCaption(Currency1->Caption());
    if (Currency2->Caption().isEmpty())
        Currency2->SetCaption(Currency0->Caption());
}

// Every run resets the price and the date, so stored values must be put in after the option is
// set, as LoadLocalManagementData does. Once the result is declared the fields stay disabled and
// the date is emptied, even for a won result.
void GestionForm::Option1_Click() {
    const bool won = Option1[1]->Value() && CurrentGestionState < kResultRow;
    for (QWidget* w : {static_cast<QWidget*>(Currency2), static_cast<QWidget*>(WinPrice),
                       static_cast<QWidget*>(AttribDate), static_cast<QWidget*>(Label4)})
        w->setEnabled(won);
    AttribDate->SetText(won ? Today() : ManagementRules::kEmptyDate);
    WinPrice->SetText(QString());
}

void GestionForm::FilterKeys(ui::TextBox* box, ManagementRules::KeyFilter filter) {
    connect(box, &ui::TextBox::KeyPress, this, [box, filter](int& keyAscii) {
        // The filter gets the present text and the cursor position, so it can judge a key by where
        // it would land. A result of 0 discards the key; any other value replaces the typed one
        // through the reference.
        const int typed = ManagementRules::FilterKey(filter, keyAscii, box->Text(), box->SelStart());
        if (typed == 0)
            ui::Beep();
        keyAscii = typed;
    });
}

// Turns all rows of the two management tables into one text, so that two states of the copy can be
// compared as strings. Without an open database it is empty; after a read error it holds only what
// was gathered so far.
QString GestionForm::Fingerprint() {
    QString print;
    try {
        QuotationFileLink* file = CurrentQuotationFile();
        const db::DatabasePtr d = file ? file->MinuteObject() : nullptr;
        if (!d || !d->IsOpen())
            return print;
        for (const char* table : {"ManagementQuotationTable", "ManagementVersionTable"}) {
            const int columns = d->TableDefs()[L(table)]->Fields().Count();
            d->ReadRows(QStringLiteral("SELECT * FROM \"%1\"").arg(L(table)), {},
                        [&](const db::RowView& row) {
                            // A separator follows each field and another each row, so that shifted
                            // contents differ: the fields "ab", "c" and "a", "bc" would otherwise
                            // both give "abc".
                            for (int c = 0; c < columns; ++c)
                                print += row.Text(c) + u'\x1f';
                            print += u'\x1e';
                        });
        }
    } catch (const basic::Error& e) {
        qCDebug(lcManagement) << "management window: the copy could not be compared:" << e.what();
    }
    return print;
}
