// Snapshots of the report kept inside the quotation: two whole workbooks in long binary fields of
// PhotoTable, which the report generator alone creates and writes.
#include "reportgen/engine/ReportSnapshots.h"

#include "core/Localize.h"
#include "core/Wendrix_Fields.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/sheet/Workbook.h"
#include "reportgen/Log.h"
#include "reportgen/engine/ReportBuild.h"
#include "reportgen/engine/ReportGenState.h"
#include "reportgen/engine/ReportPages.h"
#include "reportgen/engine/ReportProfiles.h"
#include "reportgen/engine/ReportWindowLink.h"

#include <algorithm>
#include <memory>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// Name of the index `CreateTable` makes. `List` refuses a table that lacks it, so renaming it
// would hide the snapshots already stored.
const QString kIndex = QStringLiteral("PhotoIndex");
// Dates here are serial numbers counted in days, so one second is 1/86400 of a day.
constexpr double kOneSecond = 1.0 / 86400.0;

// The tools whose changes a stored sheet could not follow.
const QStringList& ToolsOffOnSnapshot() {
    // Built once, at the first call. ID_Type and ID_PVPR are the two combos of the window, so the
    // report type and the price view are locked along with the buttons.
    static const QStringList ids{
        QStringLiteral("ID_DisplayColumn"), QStringLiteral("ID_Supprimertouslessauts"), QStringLiteral("ID_MatchTree"),
        QStringLiteral("ID_Conformer"),     QStringLiteral("ID_ShowHideBord"),          QStringLiteral("ID_Showgrouped"),
        QStringLiteral("ID_Photo"),         QStringLiteral("ID_NSZero"),                QStringLiteral("ID_CalcPV"),
        QStringLiteral("ID_Letters"),       QStringLiteral("ID_DisplayRef"),            QStringLiteral("ID_Percent"),
        QStringLiteral("ID_MaskDetail"),    QStringLiteral("ID_NoGroup"),               QStringLiteral("ID_InsertPageBreak"),
        QStringLiteral("ID_Reinit"),        QStringLiteral("ID_Type"),                  QStringLiteral("ID_PVPR"),
        QStringLiteral("ID_Formatnombre"),  QStringLiteral("ID_FirstPage"),             QStringLiteral("ID_LastPage"),
        QStringLiteral("ID_CommonPage"),    QStringLiteral("ID_OptionPage")};
    return ids;
}

} // namespace

const QString& ReportSnapshots::TableName() {
    static const QString name = QStringLiteral("PhotoTable");
    return name;
}

// In this format `mm` is the month and `nn` the minutes; writing `mm` for both would risk a month
// in the time.
QString ReportSnapshots::Line::DateText() const {
    return basic::Format(QVariant(basic::DateTimeFromSerial(date)), QStringLiteral("dd/mm/yyyy hh:nn:ss"));
}

bool ReportSnapshots::List(std::vector<Line>& lines) const {
    // Emptied before any test, so a false return never leaves the lines of an earlier call.
    lines.clear();
    const db::DatabasePtr& d = state_.QuotationDatabase;
    // Before the first store there is no table, and this is where that ordinary case ends, without
    // an exception or a log line.
    if (!d || !d->TableExists(TableName()) || !d->IndexExists(TableName(), kIndex))
        return false;
    try {
        // The two workbook fields are left out of the query, so listing doesn't load them. The
        // ascending date order is also what the date search in `Store` relies on.
        d->ReadRows(QStringLiteral("SELECT \"_rid\", ThePhotoName, ThePhotoComment, ThePhotoDate FROM PhotoTable "
                                   "ORDER BY ThePhotoDate"),
                    {}, [&](const db::RowView& row) {
                        // The columns come as row id, name, comment, date, whereas `Line` takes
                        // the date second; hence the order 0, 3, 1, 2.
                        lines.push_back(Line{static_cast<int64_t>(row.Number(0)), row.Number(3), row.Text(1),
                                             row.Text(2)});
                    });
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "snapshots: the table cannot be read:" << e.what();
        // The read may fail after some rows were added; a partial list must not pass for a full
        // one.
        lines.clear();
        return false;
    }
    return true;
}

// Runs inside the transaction opened by `Store`, so a failed first store takes the new table away
// with it. It doesn't test whether the table exists: the caller does.
void ReportSnapshots::CreateTable() {
    db::Database& d = *state_.QuotationDatabase;
    auto t = d.CreateTableDef(TableName());
    const auto longBinary = [&](const QString& name) {
        db::Field f(name, db::dbLongBinary);
        f.SetDefaultValue(QStringLiteral("\"\""));
        t->Fields().Append(f);
    };
    const auto text = [&](const QString& name) {
        db::Field f(name, db::dbText, 255);
        // The comment, once trimmed, may be empty, and the field has to accept that.
        f.SetAllowZeroLength(true);
        f.SetDefaultValue(QStringLiteral("\"\""));
        t->Fields().Append(f);
    };
    // The short fields come first: a record is laid out in the order of its fields, and a list of
    // the snapshots then reads their names without walking through the stored workbooks.
    text(QStringLiteral("ThePhotoName"));
    text(QStringLiteral("ThePhotoComment"));
    db::Field date(QStringLiteral("ThePhotoDate"), db::dbDouble);
    date.SetDefaultValue(QStringLiteral("0"));
    t->Fields().Append(date);
    longBinary(QStringLiteral("SpreadsheetImage"));
    longBinary(QStringLiteral("SpreadsheetBook2"));
    db::Index x = t->CreateIndex(kIndex);
    x.AppendField(QStringLiteral("ThePhotoDate"));
    // The date is the primary key, so two records can't share one. `Store` picks a free date
    // before it writes.
    x.SetPrimary(true);
    x.SetUnique(true);
    t->Indexes().Append(x);
    // The definition is appended last, once its fields and index are complete.
    d.TableDefs().Append(t);
}

QString ReportSnapshots::Store(const QString& name, const QString& comment) {
    const db::DatabasePtr& d = state_.QuotationDatabase;
    if (!d)
        return T(QStringLiteral("Le devis n'est pas ouvert."));
    QByteArray report;
    QByteArray templ;
    // Both workbooks are turned into bytes before the transaction starts, so a failure here has
    // nothing to undo.
    try {
        report = state_.Book[1]->ToBytes();
        templ = state_.Book[2]->ToBytes();
    } catch (const basic::Error& e) {
        return QString::fromUtf8(e.what());
    }
    // The whole store is one unit: a failure leaves neither a half record nor a half-made table.
    db::WorkspacePtr ws = db::DBEngine().DefaultWorkspace();
    db::RecordsetPtr rs;
    try {
        ws->BeginTrans();
        if (!d->TableExists(TableName()))
            CreateTable();
        std::vector<Line> lines;
        // A table just created gives an empty list and true. False means a table that can't be
        // read as expected; the error raised goes to the handler below, which rolls back.
        if (!List(lines))
            basic::Raise(basic::err::BadFileNameOrNumber);
        // Two stores within the same second keep distinct dates: the later one moves on.
        double date = basic::Now();
        // One pass is enough because the dates ascend. With now at 12:00:00 and records at
        // 12:00:00 and 12:00:01, the first moves the date to 12:00:01 and the second to 12:00:02.
        // Records dated later than the clock push it on likewise, so the new snapshot sorts last.
        for (const Line& l : lines)
            if (l.date > date - kOneSecond / 2)
                date = l.date + kOneSecond;
        rs = d->OpenRecordset(TableName(), db::dbOpenTable);
        rs->SetIndex(kIndex);
        rs->AddNew();
        rs->Fields(QStringLiteral("ThePhotoName")) = name.trimmed();
        rs->Fields(QStringLiteral("ThePhotoComment")) = comment.trimmed();
        rs->Fields(QStringLiteral("ThePhotoDate")) = date;
        Wendrix::LongFieldOf<db::Field> image(rs->Fields(QStringLiteral("SpreadsheetImage")));
        Wendrix::LoadBytesIntoField(image, report);
        Wendrix::LongFieldOf<db::Field> book2(rs->Fields(QStringLiteral("SpreadsheetBook2")));
        Wendrix::LoadBytesIntoField(book2, templ);
        rs->Update();
        rs->Close();
        ws->CommitTrans();
        return {};
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "snapshots: not stored:" << e.what();
        // The pending record is dropped before the rollback. Each step tests its state first,
        // since the failure may have come before the recordset was opened or the transaction
        // begun.
        try {
            if (rs && rs->IsOpen() && rs->EditMode() != db::dbEditNone)
                rs->CancelUpdate();
            if (ws->InTransaction())
                ws->Rollback();
        } catch (const basic::Error& again) {
            qCDebug(lcReportgen) << "snapshots: rollback:" << again.what();
        }
        // The caller gets the error that stopped the store; one met while undoing it is only
        // logged.
        return QString::fromUtf8(e.what());
    }
}

QString ReportSnapshots::Read(int64_t rowId, QByteArray& report, QByteArray& templ) const {
    // Cleared first, so a failed query can't leave the bytes of an earlier read in the caller's
    // arrays.
    report.clear();
    templ.clear();
    const db::DatabasePtr& d = state_.QuotationDatabase;
    bool found = false;
    try {
        d->ReadRows(QStringLiteral("SELECT SpreadsheetImage, SpreadsheetBook2 FROM PhotoTable WHERE \"_rid\" = ?1"),
                    {QVariant::fromValue<qlonglong>(rowId)}, [&](const db::RowView& row) {
                        found = true;
                        report = row.Value(0).toByteArray();
                        templ = row.Value(1).toByteArray();
                    });
    } catch (const basic::Error& e) {
        return QString::fromUtf8(e.what());
    }
    // An unknown row id and a record with either workbook empty give the same message: one without
    // the other can't be shown.
    if (!found || report.isEmpty() || templ.isEmpty())
        return T(QStringLiteral("Pas de donnée image !"));
    return {};
}

// Nothing is caught here, unlike in `Store` and `Read`: an error raised by the query reaches the
// caller.
void ReportSnapshots::Delete(int64_t rowId) {
    state_.QuotationDatabase->Execute(QStringLiteral("DELETE FROM PhotoTable WHERE \"_rid\" = ?1"),
                                      {QVariant::fromValue<qlonglong>(rowId)});
}

QString ReportSnapshots::Show(const QByteArray& reportBytes, const QByteArray& templBytes) {
    // Both workbooks are read before anything on screen changes.
    auto report = std::make_unique<sheet::Workbook>();
    auto templRead = std::make_unique<sheet::Workbook>();
    try {
        report->FromBytes(reportBytes);
        templRead->FromBytes(templBytes);
        // Sheets 3 and 4 are measured below, so a template with fewer than four sheets is refused
        // while the current report is still intact.
        if (templRead->NumSheets() < 4)
            basic::Raise(basic::err::BadFileNameOrNumber);
    } catch (const basic::Error& e) {
        return T(QStringLiteral("Pas de donnée image !")) + QStringLiteral("\r\n") + QString::fromUtf8(e.what());
    }
    sheet::Workbook& templ = *state_.Book[2];
    // The content is replaced inside the existing workbook object, so references to `Book[2]` held
    // elsewhere stay valid.
    templ.RestoreFrom(std::move(*templRead));
    templ.SetActiveCell(1, 1);
    // Row counts of the three header sheets, after raising sheets that are too short. A first
    // sheet of 12 rows gives 6 header rows; an empty sheet 3 or 4 counts as one row.
    const auto headerSizes = [&] {
        if (templ.MaxRow(1) <= 4)
            templ.SetMaxRow(5, 1);
        for (int s : {3, 4})
            if (templ.MaxRow(s) <= 0)
                templ.SetMaxRow(1, s);
        state_.FirstHeaderRows = templ.MaxRow(1) - 6;
        state_.CommonHeaderRows = templ.MaxRow(3);
        state_.OptionHeaderRows = templ.MaxRow(4);
    };
    headerSizes();
    // The template has already been replaced, so an error from here on is logged and the display
    // goes on instead of returning a failure.
    try {
        engine_.Build().ReadTypeFlags();
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "snapshots: type flags:" << e.what();
    }
    state_.LoadMinuteFontDefaults();
    try {
        // Only a template carrying this marker in sheet 2, row 100, column 33 has its stored
        // layout read; otherwise the defaults loaded just above stand.
        if (templ.TextSRC(2, 100, 33) == QLatin1String("REPORTDATAWERELOADED"))
            engine_.Profiles().ReadStoredMinuteLayout();
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "snapshots: stored layout:" << e.what();
    }
    // The window's state follows the template before the stored sheet takes the report's place.
    engine_.Pages().RemoveAllPageBreaks();

    sheet::Workbook& shown = *state_.Book[1];
    shown.RestoreFrom(std::move(*report));
    shown.SetSheet(1);
    shown.SetActiveCell(1, 1);
    shown.Protection().SetProtected(true, 1);
    // The extent is taken from the last row with data, with one row as the minimum for an empty
    // sheet.
    shown.SetMaxRow(std::max(1, shown.LastDataRow(1)), 1);
    shown.SetMaxCol(state_.LastColumn, 1);

    state_.WeReGettingAnOldOne = true;
    for (const QString& id : ToolsOffOnSnapshot())
        window_.SetToolEnabled(id, false);
    window_.SetToolEnabled(QStringLiteral("ID_ApplyCurrentValues"), true);
    window_.ShowPriceViewIndex(2);
    // Measured again, so that the counts match the template as it stands after the layout and
    // window steps above.
    headerSizes();

    // These options described the report just replaced; left on, they would misstate the stored
    // sheet, whose tools are now disabled.
    state_.FamiliesWithBase = false;
    state_.DisplayRefOn = false;
    state_.PercentOn = false;
    state_.NSZeroOn = false;
    state_.MaskDetailOn = false;
    state_.KeepFoldState = false;
    sheet::Workbook& bill = *state_.Book[3];
    // Stops at the first row whose column 10 is empty. If rows 3 to 7 are filled and row 8 is not,
    // column 256 is cleared in rows 3 to 7 and later rows stay untouched.
    for (int r = 3; r <= bill.MaxRow(1) && !bill.TextSRC(1, r, 10).isEmpty(); ++r)
        bill.SetTextSRC(1, r, 256, QString());
    engine_.Pages().ForceRebuildOnLeave = false;
    state_.MarketBordereau = false;
    state_.SortedMarketLines = false;
    state_.MarketByFamilies = false;
    state_.ShowOnlyTheMinutes = false;
    state_.DisplayAllTheBordLines = false;
    state_.ShowGrouped = false;
    state_.TheMinutesToPrint.clear();
    state_.LastLineMade = 10000000;
    // Comes after the new row and column extents are set, since the placing and the scroll range
    // follow the report's rows.
    window_.ArrangeControls();
    return {};
}
