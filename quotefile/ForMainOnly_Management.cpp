/*
 * Tells whether the current quotation carries a management record, deletes that record, and offers
 * the editor a target for its management names. Reading uses the window's open connection and
 * falls back to a shared, read-only opening of the working copy; deleting needs the window's own
 * connection. The delete command first runs the same reading test, asks twice, empties both tables
 * and then marks the window as needing a save. The names target is installed during static
 * initialisation and looks up the current window at each call.
 */
#include "quotefile/ForMainOnly_Management.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix_Management.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/Log.h"
#include "quotefile/QuotationFileLink.h"
#include "quotefile/QuotationFileWindow.h"

namespace ForMainOnly {

namespace {

const QString CR = QStringLiteral("\r");

QString T(const QString& text) {
    return Localize::TranslateText(text);
}
QString L(const QString& text) {
    return Localize::KeepLiteral(text);
}

// The window's own connection when it has one open; else the working copy, read only.
db::DatabasePtr ManagementConnection(bool& own) {
    // Cleared first, so a borrowed connection or a null return leaves it false: the caller closes
    // only what was opened here.
    own = false;
    if (QuotationFileLink* link = CurrentQuotationFile())
        if (db::DatabasePtr d = link->MinuteObject(); d && d->IsOpen())
            return d;
    // With 3 slots, 0 to 2 pass while -1 and 3 give no connection; Slot() is not reached with such
    // a number.
    if (CurrentQuotationSlot < 0 || CurrentQuotationSlot >= QuotationSlotCount())
        return nullptr;
    const QString working = Slot(CurrentQuotationSlot).QuotationFilePaths;
    if (basic::Trim(working).isEmpty())
        return nullptr;
    // Set before the opening: if OpenDatabase throws, the caller sees true with a null pointer,
    // which is why its error path tests both.
    own = true;
    const db::WorkspacePtr ws = TheWorkspace ? TheWorkspace : db::DBEngine().DefaultWorkspace();
    return ws->OpenDatabase(working, false, true);
}

// The management names of the editor go to the environment workbook of the current quotation
// window, read through that window's own connection.
class EnvironmentManagementNames final : public Wendrix::ManagementNamesTarget {
public:
    // Has no fallback to the working copy, unlike the free function of the same name, and does not
    // test whether the connection is open.
    db::DatabasePtr ManagementConnection() override {
        QuotationFileLink* link = CurrentQuotationFile();
        return link ? link->MinuteObject() : nullptr;
    }
    // Without a current quotation the name is dropped silently.
    void DefineManagementName(const QString& name, const QString& value) override {
        if (QuotationFileLink* link = CurrentQuotationFile())
            link->EnvironmentWorkbook().DefinedNames().DefineText(name, value);
    }
};

// One static object can serve every window because it holds no state; null tells the editor that
// no quotation is current.
Wendrix::ManagementNamesTarget* CurrentEnvironmentManagementNames() {
    static EnvironmentManagementNames target;
    return CurrentQuotationFile() ? &target : nullptr;
}

// Set while the library initialises: the editor defines its names wherever the quotation-file
// code is linked, and a program with its own books (the report generator) sets its own target.
[[maybe_unused]] const bool kManagementNamesTargetSet =
    (Wendrix::CurrentManagementNamesTarget = &CurrentEnvironmentManagementNames, true);

} // namespace

bool HasManagementData() {
    bool own = false;
    db::DatabasePtr d;
    try {
        d = ManagementConnection(own);
        if (!d)
            return false;
        const db::RecordsetPtr r =
            d->OpenRecordset(L(QStringLiteral("ManagementQuotationTable")), db::dbOpenTable);
        bool has = false;
        // Only the first row counts. An empty table, or a Null or blank QUO-Database in that row,
        // means no record; a value of two spaces trims to nothing and gives false.
        if (!r->EOF_()) {
            r->MoveFirst();
            const QVariant v = r->Fields(L(QStringLiteral("QUO-Database"))).Value();
            has = !v.isNull() && !basic::Trim(v.toString()).isEmpty();
        }
        r->Close();
        if (own)
            d->Close();
        return has;
    } catch (const basic::Error& e) {
        // An error of the engine, such as an absent table, reads as "no management data" and is
        // only logged.
        qCDebug(lcQuotefile) << "management data: none readable:" << e.what();
        if (own && d)
            d->Close();
        return false;
    }
}

// Removes the rows and leaves the tables in place. Errors pass to the caller, which has to report
// them.
void SaveSteps::DeleteManagementRowsIn(db::Database& database) {
    database.Execute(QStringLiteral("DELETE FROM ") + L(QStringLiteral("ManagementQuotationTable")));
    ui::DoEvents();
    database.Execute(QStringLiteral("DELETE FROM ") + L(QStringLiteral("ManagementVersionTable")));
    ui::DoEvents();
}

void DeleteManagementData() {
    if (!HasManagementData()) {
        ui::Beep();
        ui::MsgBox(T(QStringLiteral("Le devis courant ne comporte aucune donnée de gestion !")),
                   ui::vbExclamation);
        return;
    }
    ui::Beep();
    // The second button, No, is the default, so pressing Enter keeps the data; both questions work
    // this way.
    if (ui::MsgBox(
            T(QStringLiteral("ATTENTION : La gestion sera détruite de votre poste et vous pourrez en créer "
                             "une nouvelle mais, seul votre administrateur peut détruire ce qui a déjà été "
                             "déclaré en base centrale.")) +
                CR + CR + T(QStringLiteral("Etes-vous certain de vouloir détruire la gestion ?")),
            ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2) != ui::vbYes)
        return;
    ui::Beep();
    if (ui::MsgBox(T(QStringLiteral("Confirmez de nouveau la destruction de la gestion S.V.P.")) + CR + CR +
                       T(QStringLiteral("Détruire la gestion ?")),
                   ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2) != ui::vbYes)
        return;
    // A positive test above does not prove that this connection exists, since the test may have
    // read the working copy instead.
    QuotationFileLink* link = CurrentQuotationFile();
    const db::DatabasePtr d = link ? link->MinuteObject() : nullptr;
    try {
        // Raised inside the try, so a missing connection ends in the same message as a failed
        // delete.
        if (!d || !d->IsOpen())
            basic::Raise(91, T(QStringLiteral("Le devis n'a pas de connexion ouverte.")));
        SaveSteps::DeleteManagementRowsIn(*d);
    } catch (const basic::Error& e) {
        // The user was about to be told it is gone: a failure is told instead.
        ui::MsgBox(T(QStringLiteral("La gestion n'a pas pu être détruite.")) +
                       ErrorLines(e.Number(), e.Description()),
                   ui::vbCritical);
        return;
    }
    // Reached only after both deletes went through; a refusal or failure leaves the window's state
    // as it was.
    if (QuotationFileWindow* window = CurrentQuotationFileWindow())
        window->MarkNeedToSave();
    ui::MsgBox(T(QStringLiteral("La gestion a été détruite")), ui::vbInformation);
}

} // namespace ForMainOnly
