/*
 * Creates a quotation database file with its tables and starting rows. The tables come from the
 * layouts of QuotationSchema; WriteTaskRows then fills WordProc, and WriteInitialRows fills the
 * other tables when the full schema is made. All of it runs in one transaction of a separate
 * workspace, so a failure can be undone without touching the caller's work. The rows of WordProc
 * and Minute are tied by the same task index, and CurrencyTable takes its lines in the order of
 * kFixedRates.
 */
#include "quotefile/CommonCreateDev.h"

#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/db/TableLayout.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "quotefile/Log.h"
#include "quotefile/QuotationSchema.h"

#include <utility>
#include <vector>

namespace CommonCreateDev {

namespace {

using Localize::KeepLiteral;
using Localize::TranslateText;

// Table, field and option names are keys stored in the file, so they go through KeepLiteral and
// not through TranslateText, which is kept for texts shown to the user.
QString L(const char* text) {
    return KeepLiteral(QString::fromUtf8(text));
}
// The leading zero gives all hundred labels of a series the same length: 7 gives "07", so the
// series runs from KForTime00 to KForTime99.
QString TwoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The numeric options of a new quotation, in the order they are written.
std::vector<std::pair<QString, double>> InitialOptions() {
    std::vector<std::pair<QString, double>> rows;
    // The rows number 4 + 200 + 23 + 16 + 8 = 251. The reservation only spares reallocations; an
    // added option needs no change here to work.
    rows.reserve(251);
    auto add = [&rows](const QString& label, double value) { rows.emplace_back(label, value); };
    add(L("Envir_Mode"), 0);
    add(L("Recalc_Always"), 0);
    add(L("NotRecalc_Tree"), -1);
    add(L("NotRefresh_Envir"), -1);
    for (int k = 0; k < 100; ++k)
        add(L("KForTime") + TwoDigits(k), 1);
    for (int k = 0; k < 100; ++k)
        add(L("KForSupply") + TwoDigits(k), 1);
    add(L("FCATBCompensated"), -1);
    add(L("Shared_RQtyInBord"), 3);
    add(L("GPVIsWrong"), 0);
    add(L("IWNPriceOff"), 0);
    add(L("Print_Word"), 127);
    add(L("Envir_Word"), 0);
    add(L("Arrondi_Word"), 0);
    add(L("THEArbore"), 0);
    add(L("TVA_Double"), 19.6);
    add(L("Get_Color"), 16777215);
    // Written as a double because the whole list holds doubles; this lowest value of a signed
    // 32-bit integer is represented exactly.
    add(L("NoGet_Color"), -2147483648.0);
    add(L("Sh_Left_Margin"), 0);
    add(L("Sh_Top_Margin"), 0);
    add(L("Error_In_File"), 0);
    add(L("WPR_Zoom_Status"), 100);
    add(L("MainUnforcedPrice"), 0);
    add(L("Path_One_Database"), 0);
    add(L("Hudge_Minute_Mode"), -1);
    add(L("Sh_Low_Shift"), 0);
    add(L("Sh_Top_Shift"), 0);
    add(L("Image_Of_Envir_Cell"), 0);
    add(L("VersionIdentifier"), 603);
    add(L("Coeffs_Are_AutoSet"), 0);
    for (int k = 0; k < 8; ++k)
        add(L("Shared_SizeLevel_") + QString::number(k), 8);
    for (int k = 0; k < 8; ++k)
        add(L("Shared_TypeLevel_") + QString::number(k), 0);
    add(L("Shared_ForcedMinuteFlag"), 0);
    add(L("Shared_CenterLogo"), 0);
    add(L("Shared_FontFlag"), 0);
    add(L("Genre_Word"), 0);
    add(L("Write_The_PVs"), 0);
    add(L("EHPrint_Word"), 0);
    add(L("Shared_Start_Page"), 0);
    add(L("Shared_Rounded_Minute"), 0);
    return rows;
}

std::vector<std::pair<QString, QString>> InitialTextOptions() {
    // The labels are fixed, but the values that pass through TranslateText are stored in the
    // language in use when the file is created.
    return {{L("UserField_Short"), TranslateText(QStringLiteral("Champ util."))},
            {L("UserField_Long"), TranslateText(QStringLiteral("Champ utilisateur"))},
            {L("MasterMoneyIn"), L("EUR")},
            {L("Double_Cur"), L("euro")},
            {L("Multiple_Cur"), L("euros")},
            {L("Double_Cent"), L("cent")},
            {L("Multiple_Cent"), L("cents")},
            {L("Name_One_Database"), QString()},
            {L("FileName_ForReports"), QString()},
            {L("DateTime_ForReports"), QString()},
            {L("Language_Of_Letters"), QStringLiteral("Français (standard)")},
            {L("Shared_Top_Title"), TranslateText(QStringLiteral("DETAIL ESTIMATIF"))},
            {L("Last_Language_Used"), QStringLiteral("Français")}};
}

// The euro and the ten currencies of the fixed conversion, in units per euro.
struct FixedRate {
    const char* code;
    double rate;
};
constexpr FixedRate kFixedRates[] = {{"EUR", 1.0},      {"FRF", 6.55957}, {"DEM", 1.95583}, {"ATS", 13.7603},
                                     {"BEF", 40.3399},  {"ESP", 166.386}, {"FIM", 5.94573}, {"NLG", 2.20371},
                                     {"IEP", 0.787564}, {"ITL", 1936.27}, {"PTE", 200.482}};

void WriteTaskRows(db::Database& d) {
    auto rs = d.OpenRecordset(L("WordProc"), db::dbOpenTable);
    struct Task {
        const char* index;
        int position;
        QString label;
        QString unit;
        bool isMinute;
    };
    // The second index must stay equal to the TaskIndex that WriteInitialRows gives to the Minute
    // rows, since it ties those lines to this task.
    const Task tasks[] = {{"0100000000000000", 0, QString(), QString(), false},
                          {"0101000000000000", 1, L("A"), TranslateText(QStringLiteral("Ens.")), true}};
    for (const auto& task : tasks) {
        rs->AddNew();
        rs->Fields(L("WPRIndex")) = QString::fromLatin1(task.index);
        rs->Fields(L("WPRPosOnScreen")) = task.position;
        rs->Fields(L("WPRLabel")) = task.label;
        rs->Fields(L("WPRUnit")) = task.unit;
        rs->Fields(L("WPRQuantity")) = 1.0;
        rs->Fields(L("WPRPricePerUnit")) = 0.0;
        rs->Fields(L("WPRTotalPrice")) = 0.0;
        rs->Fields(L("WPRCoeff")) = 0.0;
        rs->Fields(L("WPRIsAMinute")) = task.isMinute;
        rs->Fields(L("WPRByTotal")) = false;
        rs->Fields(L("WPRForcedMode")) = false;
        // An empty QVariant leaves the three forced values without a value, which differs from a
        // forced price of 0.
        rs->Fields(L("WPRForcedPricePerUnit")) = QVariant();
        rs->Fields(L("WPRForcedTotalPrice")) = QVariant();
        rs->Fields(L("WPRForcedCoeff")) = QVariant();
        rs->Fields(L("WPRThirdLines")) = QString();
        rs->Fields(L("WPRWholeMinuteIndex")) = 0.0;
        rs->Update();
    }
    rs->Close();
}

void WriteInitialRows(db::Database& d) {
    // The first task's header line and its first line, naming only these fields.
    const QString minuteInsert = QStringLiteral(
        "INSERT INTO \"Minute\" (\"TaskIndex\", \"LineNumber\", \"Description\", \"Unit\", \"TimeUnit\", "
        "\"Supplier\", \"Reference\", \"Familly\", \"UserDefinedField\", \"DatabaseSource\", \"FreeField\", "
        "\"IndexForWholeMinute\") VALUES (?1, ?2, ?3, ?3, ?3, ?3, ?3, ?3, ?3, ?3, ?3, ?4)");
    for (int line = 0; line <= 1; ++line)
        d.Execute(minuteInsert, {QStringLiteral("0101000000000000"), line, QString(), 0.0});

    {
        auto rs = d.OpenRecordset(L("CurrencyTable"), db::dbOpenTable);
        for (int n = 1; n <= 99; ++n) {
            rs->AddNew();
            rs->Fields(L("LineNumberDouble")) = n;
            if (n <= int(std::size(kFixedRates))) {
                const FixedRate& r = kFixedRates[n - 1];
                rs->Fields(L("MoneyDescription")) = L(r.code);
                rs->Fields(L("KBasisVersusMoney")) = r.rate;
                // The opposite rate is calculated and not typed, so the two always agree: 6.55957
                // for FRF gives about 0.152449.
                rs->Fields(L("KMoneyVersusBasis")) = 1.0 / r.rate;
            }
            rs->Update();
        }
        rs->Close();
    }
    {
        auto rs = d.OpenRecordset(L("EnvironTable"), db::dbOpenTable);
        rs->AddNew();
        rs->Fields(L("CurrentSheet")) = 2;
        rs->Fields(L("DataString")) = QByteArray();
        rs->Update();
        rs->Close();
    }
    for (const char* table : {"HoursRates", "SupplyKind"}) {
        const QString name = L(table);
        // The key field is named after its table, which gives LineNumberHoursRates and
        // LineNumberSupplyKind.
        const QString key = L("LineNumber") + name;
        auto rs = d.OpenRecordset(name, db::dbOpenTable);
        for (int n = 1; n <= 99; ++n) {
            rs->AddNew();
            rs->Fields(key) = n;
            rs->Update();
        }
        rs->Close();
    }
    {
        auto rs = d.OpenRecordset(L("OptionsTable"), db::dbOpenTable);
        for (const auto& [label, value] : InitialOptions()) {
            rs->AddNew();
            rs->Fields(L("OptionLabel")) = label;
            rs->Fields(L("OptionValue")) = value;
            rs->Update();
        }
        rs->Close();
    }
    {
        auto rs = d.OpenRecordset(L("OptionsTextTable"), db::dbOpenTable);
        for (const auto& [label, value] : InitialTextOptions()) {
            rs->AddNew();
            rs->Fields(L("OptionTextLabel")) = label;
            rs->Fields(L("OptionTextValue")) = value;
            rs->Update();
        }
        rs->Close();
    }
}

} // namespace

// Works in two stages with different clean-up. Until CreateDatabase has succeeded only the
// workspace is closed; from then on a failure also deletes the file. In both cases the original
// exception goes on to the caller.
void CreateQuotationDatabase(const QString& path, bool newEngineFormat, bool withoutInitialRows,
                             bool buffersOnly) {
    if (path.trimmed().isEmpty()) {
        ui::Beep();
        return;
    }
    // A workspace of its own, so that the creation is one unit of work that neither joins nor
    // ends a transaction the caller may have open.
    auto ws = db::DBEngine().CreateWorkspace(QStringLiteral("CommonCreateDev"));
    db::DatabasePtr d;
    try {
        d = ws->CreateDatabase(path, db::dbLangGeneral, newEngineFormat ? db::dbVersion30 : db::dbVersion20);
    } catch (...) {
        // The file is not deleted here: the refusal may mean that a file already stood at this
        // path, and that one must stay.
        ws->Close();
        throw;
    }
    try {
        ws->BeginTrans();
        const auto& tables = QuotationSchema::QuotationTables();
        // With buffersOnly the first BufferTableCount layouts are taken, so the buffer tables must
        // stay at the head of QuotationTables.
        const size_t count = buffersOnly ? size_t(QuotationSchema::BufferTableCount) : tables.size();
        for (size_t i = 0; i < count; ++i)
            db::CreateTableFromLayout(*d, tables[i]);
        if (!withoutInitialRows) {
            WriteTaskRows(*d);
            // The other starting rows go into tables such as OptionsTable that a file with buffers
            // only does not have.
            if (!buffersOnly)
                WriteInitialRows(*d);
        }
        // The commit comes before both closings, because closing the workspace with the
        // transaction still open rolls it back.
        ws->CommitTrans();
        d->Close();
        ws->Close();
    } catch (...) {
        // An error while closing is swallowed, so that it neither hides the first error nor
        // prevents the deletion below.
        try {
            ws->Close(); // rolls back and closes the new file
        } catch (...) {
        }
        try {
            // The deletion comes after the closing, since the file must no longer be held when it
            // is removed. If it still fails, the path is logged.
            fs::Kill(path);
        } catch (const basic::Error& e) {
            qCWarning(lcQuotefile) << "CreateQuotationDatabase: partial file left at" << path << e.what();
        }
        // The inner handlers have ended, so this passes on the error that stopped the creation and
        // not one from the clean-up.
        throw;
    }
}

} // namespace CommonCreateDev
