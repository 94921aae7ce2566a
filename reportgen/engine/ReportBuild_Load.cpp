// The report's data as the hand-over gives them: the bill of the main program into the bill book,
// its colours into the report's books, and the quotation's working copy opened with the recordsets
// of its tasks and build-up lines.
#include "reportgen/engine/ReportBuild.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/ForMainOnly_VersionCheck.h"
#include "reportgen/Log.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/engine/ReportGenState.h"

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// The working copy must be a quotation of a layout this program reads before it is opened for
// writing: a stray database named on line 2 of the hand-over is never written to.
bool IsReadableQuotation(const QString& path) {
    try {
        if (!fs::FileExists(path))
            return false;
        db::DatabasePtr probe = TheWorkspace->OpenDatabase(path, false, true);
        bool ok = true;
        for (const char* table : {"WordProc", "Minute", "OptionsTable"})
            ok = ok && probe->TableExists(QString::fromLatin1(table));
        int version = 0;
        if (ok) {
            db::RecordsetPtr options = probe->OpenRecordset(QStringLiteral("OptionsTable"), db::dbOpenTable);
            options->SetIndex(QStringLiteral("OptionIndex"));
            options->Seek(QStringLiteral("="), QStringLiteral("VersionIdentifier"));
            if (!options->NoMatch())
                version = options->Fields(QStringLiteral("OptionValue")).asInt();
            options->Close();
        }
        probe->Close();
        return ok && version >= ForMainOnly::CurrentQuotationVersion &&
               version < ForMainOnly::FirstRefusedQuotationVersion;
    } catch (const basic::Error& e) {
        qCWarning(lcReportgen) << "load: the working copy" << path << "is no quotation:" << e.what();
        return false;
    }
}

} // namespace

bool ReportBuild::LoadQuotationData() {
    // The report's rows still to lay are those of the bill read before.
    LayWholeBill();
    billParts_.reset();
    state_.QuotationHasOptions = false;
    try {
        PassThroughReportGen::ReadReportHandOver(*state_.Book[3]);
    } catch (const basic::Error& e) {
        ui::MsgBox(T(QStringLiteral("Impossible de lire les données transmises par Zexora.")) + QStringLiteral("\r\r") +
                       T(QStringLiteral("Erreur N°")) + QString::number(e.Number()) + QStringLiteral("\r") +
                       e.Description(),
                   ui::vbCritical, T(QStringLiteral("Générateur d'états")));
        return false;
    }
    // Colour indexes of the report mean the colours of the main program's bill.
    for (int w = 0; w <= 2; ++w)
        for (int i = 1; i <= 56; ++i)
            state_.Book[size_t(w)]->Formats().SetPaletteEntry(i, BillPaletteColors[size_t(i - 1)]);
    Localize::InitWorkspace();
    const auto refuse = [] {
        ui::MsgBox(T(QStringLiteral("Cette application doit impérativement être appelée par Zexora !")), ui::vbCritical,
                   T(QStringLiteral("LANCEMENT IMPOSSIBLE")));
        return false;
    };
    if (!IsReadableQuotation(QuotationFilePath))
        return refuse();
    try {
        state_.QuotationDatabase = TheWorkspace->OpenDatabase(QuotationFilePath, false, false);
        state_.WPRRecordset = state_.QuotationDatabase->OpenRecordset(QStringLiteral("WordProc"), db::dbOpenTable);
        state_.WPRRecordset->SetIndex(QStringLiteral("MasterIndex"));
        for (db::RecordsetPtr& lines : state_.MinuteRecordsets) {
            lines = state_.QuotationDatabase->OpenRecordset(QStringLiteral("Minute"), db::dbOpenTable);
            lines->SetIndex(QStringLiteral("IndexOnTaskAndLine"));
        }
        db::RecordsetPtr scan = state_.WPRRecordset->Clone();
        scan->SetIndex(QStringLiteral("MasterIndex"));
        for (scan->MoveFirst(); !scan->EOF_(); scan->MoveNext()) {
            const QVariant option = scan->Fields(QStringLiteral("WPRIsAnOption")).Value();
            if (!option.isNull() && option.toInt() == 1)
                state_.QuotationHasOptions = true;
        }
    } catch (const basic::Error& e) {
        qCWarning(lcReportgen) << "load: the quotation" << QuotationFilePath << "cannot be opened:" << e.what();
        for (db::RecordsetPtr& lines : state_.MinuteRecordsets)
            lines.reset();
        state_.WPRRecordset.reset();
        state_.QuotationDatabase.reset();
        return refuse();
    }
    return true;
}
