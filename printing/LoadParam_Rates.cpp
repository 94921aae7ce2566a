// The rate tables and the stored workbooks of a parameter load: the rows 1 to 99 of the rate
// tables copied by position into the working copy (inside the window's transaction) and their
// names into the slot; the bill's attribute cells, page setup and specific columns, and the
// environment workbook, read from the source's stored workbooks.
#include "core/ForMainOnly.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/SpecificColumnCodes.h"
#include "core/Wendrix_Fields.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/WorkbookFormats.h"
#include "platform/sheet/WorkbookPrint.h"
#include "platform/sheet/WorkbookRanges.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "printing/LoadParam.h"
#include "printing/Log.h"
#include "quotefile/QuotationSettings.h"

#include <QHash>
#include <QScopeGuard>

namespace {

using Localize::KeepLiteral;

// For text shown to the user: read as UTF-8, because the messages carry accents, and translated. L
// below is for names and SQL, which must not be translated.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}
QString L(const char* text) {
    return KeepLiteral(QString::fromLatin1(text));
}

// A scratch file that cannot be deleted is logged and the load goes on. The scope guards below
// call this from their destructors, where an escaping basic::Error would end the program.
void DeleteQuietly(const QString& path) {
    try {
        ForMainOnly::DeleteFileIfExists(path);
    } catch (const basic::Error& e) {
        qCDebug(lcPrinting) << "parameter load: scratch file" << path << e.what();
    }
}

// Rows 1 to 99 of a rate table by their number, every field in the table's order.
QHash<int, QVariantList> RateRows(db::Database& d, const QString& table, QStringList* names) {
    QHash<int, QVariantList> rows;
    const db::RecordsetPtr r = d.OpenRecordset(table, db::dbOpenTable);
    // The names are taken before the rows are read, so the list is filled even for an empty table.
    if (names) {
        names->clear();
        for (int i = 0; i < r->FieldCount(); ++i)
            names->push_back(r->Fields(i).Name());
    }
    for (; !r->EOF_(); r->MoveNext()) {
        const int key = r->Fields(0).Value().toInt();
        // A Null or non-numeric key converts to 0 and is dropped here with the other keys outside
        // 1 to 99, which keeps the numbers usable as slot indexes.
        if (key < 1 || key > 99)
            continue;
        QVariantList values;
        // Field 0 stays in the list, so an index into the row is the field's number in the table:
        // row.value(1) is the first field after the key.
        for (int i = 0; i < r->FieldCount(); ++i)
            values.push_back(r->Fields(i).Value());
        rows.insert(key, values);
    }
    r->Close();
    return rows;
}

// The rows both files have, copied by position from field 1 on; a row either lacks is skipped.
void CopyByPosition(db::Database& target, const QString& table, const QHash<int, QVariantList>& source,
                    const QHash<int, QVariantList>& current, const QStringList& names) {
    // The statement is built once, in the form UPDATE t SET b = ?, c = ? WHERE a = ?, and executed
    // for each shared row. The names come from the caller's list, so the target table must have
    // columns of those names.
    const int fields = int(names.size());
    QString sql = L("UPDATE ") + table + L(" SET ");
    for (int i = 1; i < fields; ++i)
        sql += (i > 1 ? L(", ") : QString()) + names[i] + L(" = ?");
    sql += L(" WHERE ") + names[0] + L(" = ?");
    for (int n = 1; n <= 99; ++n) {
        const auto from = source.constFind(n);
        if (from == source.constEnd() || !current.contains(n))
            continue;
        QVariantList params;
        // A row shorter than the list of names is filled up with Null, so that the number of
        // parameters matches the placeholders. The key goes last, for the WHERE clause.
        for (int i = 1; i < fields; ++i)
            params.push_back(i < from->size() ? (*from)[i] : QVariant());
        params.push_back(n);
        target.Execute(sql, params);
    }
}

// A text that is not a number converts to 0 and so counts as zero too.
bool IsZeroOrNull(const QVariant& v) {
    return v.isNull() || !v.isValid() || v.toDouble() == 0;
}

constexpr int kBillSheet = 2;
// Columns 27 to 256, that is AA to IV. They begin right after the attribute cells, 16 to 26, which
// BillWorkbook copies.
constexpr int kFirstSpecific = 27, kLastSpecific = 256;
const char* const kSpecificCodes[] = {"FO-PR", "FO-PV", "MO-PR", "MO-PV", "MN-PR", "MN-PV",
                                      "MO-HR", "FO-PF", "FO-QT", "MO-QT", "MO-PF"};

// The source's language for its column codes: English is converted; German and Spanish, which
// the conversion table does not know, are read as French.
QString ColumnLanguage(const LoadParamRun& run) {
    // A source without a recorded language is read as French, like one with any value other than
    // "English".
    return run.Text(L("Last_Language_Used")).value_or(QString()) == L("English") ? L("EN") : L("FR");
}

void RemoveBufferReferences(sheet::Workbook& book, int row1, int col1, int row2, int col2) {
    // Only the text of the prefix is removed: "[F1BookBuffer(0)]X" becomes "X", so the copied cell
    // no longer names another workbook.
    book.Ranges().ReplaceInRange(kBillSheet, sheet::Range{row1, col1, row2, col2}, L("[F1BookBuffer(0)]"),
                                 QString());
}

// The stored workbook of the source's row (1 the environment, 2 the bill) written to a private
// file; empty when the row is missing or holds nothing. `sheet` takes the row's active sheet.
QString StoredBookFile(db::Database& source, int row, int16_t* sheet) {
    const db::RecordsetPtr r = source.OpenRecordset(L("EnvironTable"), db::dbOpenTable);
    // The recordset is closed on every way out, including an exception while the field is being
    // saved.
    auto close = qScopeGuard([&] { r->Close(); });
    if (r->EOF_())
        return QString();
    r->MoveFirst();
    // Steps row - 1 times: none for the environment, one for the bill. A table that ends sooner is
    // caught by the test that follows.
    for (int n = 1; n < row && !r->EOF_(); ++n)
        r->MoveNext();
    if (r->EOF_())
        return QString();
    // Written before the size is tested, so the caller's variable may change even when no file is
    // returned.
    if (sheet)
        *sheet = int16_t(r->Fields(L("CurrentSheet")).Value().toInt());
    if (r->Fields(L("DataString")).FieldSize() <= 0)
        return QString();
    const QString file = LoadParamRates::PrivateFile(row == 1 ? L("PARAMENV") : L("PARAMBRD"), L(".TMP"));
    // The result is the text of the failure, empty on success. On failure the partial file is
    // removed here and the user is told; on success the file belongs to the caller, who must
    // delete it. The caller cannot tell a failed save from an empty workbook.
    const QString failure = Wendrix::SaveFieldToFile(r->Fields(L("DataString")), file);
    if (!failure.isEmpty()) {
        DeleteQuietly(file);
        ui::MsgBox(failure, ui::vbCritical, QString());
        return QString();
    }
    return file;
}

void FormatSpecificValues(sheet::Workbook& book, int col, int lastRow) {
    // Rows 1 and 2 are the head of the column, so below 3 there are no value cells to format.
    if (lastRow < 3)
        return;
    sheet::WorkbookFormats& formats = book.Formats();
    const uint16_t twoDecimals = book.Styles().InternCode(QStringLiteral("0.00"));
    formats.FormatRange(kBillSheet, sheet::Range{3, col, lastRow, col}, [&](sheet::CellFormat& f) {
        f.locked = false;
        f.hidden = false;
        f.borders[sheet::kLeft] = {1, formats.MakeColor(0)};
        f.borders[sheet::kRight] = {1, formats.MakeColor(0)};
        f.numberFormat = twoDecimals;
        f.alignment.horizontal = 1;
        f.alignment.vertical = 2;
        f.alignment.wrap = false;
        f.alignment.orientation = 0;
        // Starts from a fresh font so that nothing of the cell's earlier font survives beside the
        // name, size and color set here.
        f.font = sheet::Font{};
        f.font.name = QStringLiteral("Arial");
        f.font.size20 = 160;
        f.font.color = formats.MakeColor(0);
        f.fill.pattern = 1;
        f.fill.foreground = formats.MakeColor(0xE0E0E0);
    });
}

// Copies the whole block of specific columns, then goes back over those whose first row holds a
// known code: they keep only their two head rows, and their value rows are emptied and formatted
// anew. Columns with another head keep the cells as copied. At the end English codes are turned
// into the French ones.
void SpecificColumns(LoadParamRun& run, sheet::Workbook& bill, const sheet::Workbook& stored) {
    const QString language = ColumnLanguage(run);
    QStringList french, local;
    for (const char* code : kSpecificCodes) {
        // The two lists grow together, so a position found in `local` gives the French code at the
        // same position in `french`.
        french << L(code);
        // The program's own table of the column codes: the word table knows none of them.
        local << (language == L("EN") ? SpecificColumnCodes::EnglishForm(L(code)) : L(code));
    }
    // The bill being loaded into sets the height: stored rows below its last one are not copied.
    // The minimum of 2 keeps the head rows in the range even when the bill is empty.
    const int lastRow = std::max(bill.LastDataRow(kBillSheet), 2);
    run.link.SetRunningRecall(true);
    // Lowers the flag again even if one of the copies raises.
    auto running = qScopeGuard([&] { run.link.SetRunningRecall(false); });
    // The copy clears what it lands on first.
    bill.Ranges().CopyCells(kBillSheet, sheet::Range{1, kFirstSpecific, lastRow, kLastSpecific}, stored, kBillSheet,
                            sheet::Range{1, kFirstSpecific, lastRow, kLastSpecific});
    for (int c = kFirstSpecific; c <= kLastSpecific; ++c) {
        if (!local.contains(stored.TextSRC(kBillSheet, 1, c).trimmed()))
            continue;
        bill.Ranges().CopyCells(kBillSheet, sheet::Range{1, c, 2, c}, stored, kBillSheet, sheet::Range{1, c, 2, c});
        RemoveBufferReferences(bill, 1, c, 2, c);
        if (lastRow >= 3)
            bill.Ranges().ClearCells(kBillSheet, sheet::Range{3, c, lastRow, c}, sheet::ClearKind::All);
        // Must come after the clearing, which would otherwise take the new format away with the
        // contents.
        FormatSpecificValues(bill, c, lastRow);
    }
    // The codes are already in the French form, so there is nothing to convert.
    if (language == L("FR"))
        return;
    // Column 256 keeps the source's code, as it always did.
    for (int c = kFirstSpecific; c < kLastSpecific; ++c) {
        const int at = int(local.indexOf(bill.TextSRC(kBillSheet, 1, c).trimmed()));
        if (at >= 0)
            bill.SetTextSRC(kBillSheet, 1, c, french[at]);
    }
}

} // namespace

namespace LoadParamRates {

// Finds a free name but does not create the file: a second call with the same stem returns the
// same path until something is written there. If PARAMBRD_1.TMP exists, the next name is
// PARAMBRD_2.TMP.
QString PrivateFile(const QString& stem, const QString& extension) {
    for (int n = 1;; ++n) {
        const QString path = TempFolder + stem + QStringLiteral("_%1").arg(n) + extension;
        if (!fs::FileExists(path))
            return path;
    }
}

// Keeps a missing bill row apart from an empty one: without a second row both flags stay false.
// That row is the same one StoredBookFile reaches as row 2.
StoredBooks CheckStoredBooks(db::Database& source) {
    StoredBooks books;
    // The second row in the table's own order, its workbook's size asked of the engine: the
    // workbook itself is read once, when it is copied.
    source.ReadRows(L("SELECT LENGTH(DataString) FROM EnvironTable ORDER BY \"_rid\" LIMIT 1 OFFSET 1"), {},
                    [&](const db::RowView& row) {
                        books.billRow = true;
                        books.billEmpty = row.Number(0) <= 0;
                    });
    return books;
}

// Fills the slot's rate arrays with cleaned values and then copies the table rows as the source
// stores them. Defaults and renamed units therefore exist in the slot only, not in the working
// copy's table.
void HourlyRates(LoadParamRun& run) {
    QuotationSlot& slot = run.link.Slot();
    static const char* const words[] = {"Heure", "Minute", "Seconde", "Mois", "Jour", "Semaine"};
    QStringList french, english;
    for (const char* word : words) {
        french << L(word);
        // The English form of each unit is kept at the same index, so that a source saved in
        // English can be brought back to the French word.
        english << Localize::CvMultiLang(L(word), L("EN"));
    }
    QStringList names;
    const QHash<int, QVariantList> source =
        RateRows(run.source, L("HoursRates"), &names);
    db::DatabasePtr target = run.link.WorkingCopy();
    const QHash<int, QVariantList> current = RateRows(*target, L("HoursRates"), nullptr);
    for (int n = 1; n <= 99; ++n) {
        const auto it = source.constFind(n);
        // The same test as in CopyByPosition, so slot and table change for the same row numbers.
        if (it == source.constEnd() || !current.contains(n))
            continue;
        const QVariantList& row = *it;
        const size_t i = size_t(n);
        // QList::value gives an invalid QVariant past the end, which IsZeroOrNull accepts, so a
        // table with fewer fields yields the defaults instead of a bad access.
        slot.HourlyRatesInBase[i] = IsZeroOrNull(row.value(6)) ? 0 : row.value(6).toDouble();
        const QString description = row.value(1).toString().trimmed();
        if (!description.isEmpty()) {
            QString unit = row.value(3).toString().trimmed();
            for (int w = 0; w < french.size(); ++w) {
                if (unit == french[w] || unit == english[w]) {
                    if (unit != french[w]) {
                        unit = french[w];
                        // Raised only when a unit really changes its word; a unit already in
                        // French, or one that is not in the list, leaves the flag alone.
                        run.reindex = true;
                    }
                    break;
                }
            }
            // Unit "Heure" with description "Montage" gives "[Heure] Montage". A row without a
            // description gets the fixed text below, whatever its unit.
            slot.HourlyRateNames[i] = QStringLiteral("[") + unit + QStringLiteral("] ") + description;
        } else {
            slot.HourlyRateNames[i] = T("[Heure] - Taux non attribué");
        }
        // Here a zero or Null becomes 1, whereas the other numbers of the row become 0.
        slot.HourlyRateUnitsPerHour[i] = IsZeroOrNull(row.value(5)) ? 1 : row.value(5).toDouble();
        slot.HourlyRateCurrencies[i] = IsZeroOrNull(row.value(4)) ? int16_t(0) : int16_t(row.value(4).toInt());
        slot.HourlyRateValues[i] = IsZeroOrNull(row.value(2)) ? 0 : row.value(2).toDouble();
    }
    CopyByPosition(*target, L("HoursRates"), source, current, names);
}

void Currencies(LoadParamRun& run) {
    QuotationSlot& slot = run.link.Slot();
    QStringList names;
    const QHash<int, QVariantList> source = RateRows(run.source, L("CurrencyTable"), &names);
    db::DatabasePtr target = run.link.WorkingCopy();
    const QHash<int, QVariantList> current = RateRows(*target, L("CurrencyTable"), nullptr);
    for (int n = 1; n <= 99; ++n) {
        const auto it = source.constFind(n);
        if (it == source.constEnd() || !current.contains(n))
            continue;
        const QVariantList& row = *it;
        const size_t i = size_t(n);
        slot.CurrencyRates[i] = row.value(2).isNull() ? 0 : row.value(2).toDouble();
        const QString stored = row.value(1).toString();
        QString code = stored.isEmpty() ? QString() : (stored + QStringLiteral("   ")).left(3).toUpper().trimmed();
        if (code.isEmpty() || code == QStringLiteral("€"))
            code = L("EUR");
        else if (code == L("FF") || code == L("FFR"))
            code = L("FRF");
        // A code may stand only once, and the lowest row keeps it: with EUR in row 1, a "€" in row
        // 4 becomes EUR and is then cleared. Blank codes also become EUR first, so they are
        // cleared likewise once an earlier row has it. The earlier rows were already updated by
        // this loop, or kept their old code if they were skipped.
        for (size_t earlier = 1; !code.isEmpty() && earlier < i; ++earlier)
            if (slot.CurrencyCodes[earlier] == code)
                code.clear();
        slot.CurrencyCodes[i] = code;
    }
    // The table receives the codes as the source stores them; the normalizing and the removal of
    // duplicates apply to the slot only.
    CopyByPosition(*target, L("CurrencyTable"), source, current, names);
}

void SupplyKinds(LoadParamRun& run) {
    QuotationSlot& slot = run.link.Slot();
    const QHash<int, QVariantList> source = RateRows(run.source, L("SupplyKind"), nullptr);
    db::DatabasePtr target = run.link.WorkingCopy();
    const QHash<int, QVariantList> current = RateRows(*target, L("SupplyKind"), nullptr);
    for (int n = 1; n <= 99; ++n) {
        const auto it = source.constFind(n);
        if (it == source.constEnd() || !current.contains(n))
            continue;
        // Trimmed again after the cut, because the fiftieth character may be a blank inside the
        // name.
        const QString name = it->value(1).toString().trimmed().left(50).trimmed();
        slot.SupplyKindNames[size_t(n)] = name;
        // Written row by row with the cleaned name, so slot and table agree. Only the description
        // is updated; the other fields of the row stay as they are in the working copy.
        target->Execute(L("UPDATE SupplyKind SET SupplyKindDescription = ? WHERE LineNumberSupplyKind = ?"),
                        {name, n});
    }
}

bool BillWorkbook(LoadParamRun& run) {
    // Set before anything can fail, so a load that stops below with false still asks for the
    // reindex.
    run.reindex = true;
    const QString file = StoredBookFile(run.source, 2, nullptr);
    if (file.isEmpty())
        return false;
    auto remove = qScopeGuard([&] { DeleteQuietly(file); });
    // The stored bill is read aside, into a workbook of its own: the main window's buffer keeps
    // what it holds.
    sheet::Workbook stored;
    bool readable = false;
    try {
        // The sheet count is asked only once the file has been recognized as a workbook. The bill
        // lies on sheet 2, so a workbook with a single sheet counts as unreadable.
        readable = stored.Read(file) == sheet::FileType::Workbook && stored.NumSheets() >= kBillSheet;
    } catch (const basic::Error& e) {
        qCWarning(lcPrinting) << "parameter load: the stored bill does not read:" << e.what();
    }
    if (!readable) {
        ui::SetBusyCursor(false);
        ui::MsgBox(T("Le bordereau de devis stocké dans le fichier est endommagé. Zexora ne pourra pas charger les "
                     "attributs et polices du bordereau, ni même les colonnes spécifiques."),
                   ui::vbCritical, QString());
        ui::SetBusyCursor(true);
        return false;
    }
    sheet::Workbook& bill = run.link.BillBook();
    const int activeSheet = bill.Sheet();
    // Puts the bill's active sheet back on every way out, whatever the copies and the window's
    // calls select meanwhile.
    auto back = qScopeGuard([&] { bill.SetSheet(activeSheet); });
    if (run.Ticked(LoadParamGroup::BillAttributes)) {
        bill.Ranges().CopyCells(kBillSheet, sheet::Range{1, 16, 2, 26}, stored, kBillSheet, sheet::Range{1, 16, 2, 26});
        RemoveBufferReferences(bill, 1, 16, 2, 26);
        // Comes after the cells are copied and their references stripped, since it applies what
        // those cells now hold.
        run.link.ApplyBillAttributes();
    }
    if (run.Ticked(LoadParamGroup::Tax)) {
        const sheet::PageSetup& from = stored.Print().Page(kBillSheet);
        // A copy of the bill's own page setup, changed field by field and then stored whole, so
        // any setting not listed here keeps the bill's value.
        sheet::PageSetup page = bill.Print().Page(kBillSheet);
        page.printGridLines = from.printGridLines;
        page.printHeadings = from.printHeadings;
        page.blackAndWhite = from.blackAndWhite;
        page.centerHorizontally = from.centerHorizontally;
        page.centerVertically = from.centerVertically;
        page.landscape = from.landscape;
        page.header = from.header;
        page.footer = from.footer;
        page.printArea = from.printArea;
        page.printTitles = from.printTitles;
        page.topMargin = from.topMargin;
        page.bottomMargin = from.bottomMargin;
        page.headerMargin = from.headerMargin;
        page.footerMargin = from.footerMargin;
        page.scale = from.scale;
        page.fitToPage = from.fitToPage;
        page.fitWidth = from.fitWidth;
        page.fitHeight = from.fitHeight;
        bill.Print().SetPageSetup(page, kBillSheet);
    }
    if (run.Ticked(LoadParamGroup::SpecificColumns))
        SpecificColumns(run, bill, stored);
    return true;
}

void EnvironmentWorkbook(LoadParamRun& run) {
    int16_t sheet = 0;
    const QString file = StoredBookFile(run.source, 1, &sheet);
    // With no stored environment the window keeps its own, and AfterEnvironment is not called
    // either.
    if (file.isEmpty())
        return;
    auto remove = qScopeGuard([&] { DeleteQuietly(file); });
    core::MainWindowLink* main = core::MainWindow();
    // The main window may be absent, hence the tests. Its text is kept so that it can be put back
    // once the message has been shown.
    const QString status = main ? main->StatusText(1) : QString();
    if (main)
        main->SetStatusText(1, T("Lecture de l'environnement..."));
    // Lets the status text appear before the long read; other waiting events are handled at this
    // point too, in the middle of the load.
    ui::DoEvents();
    double stored = 0;
    if (const auto mode = run.Number(L("Envir_Mode")))
        stored = mode->toDouble();
    // The range is tested on the double, before the cast: 1.7 gives 1, while 3, -1 or a missing
    // option gives 0.
    const int16_t mode = stored >= 0 && stored <= 2 ? int16_t(stored) : int16_t(0);
    if (main)
        main->SetStatusText(1, status);
    try {
        run.link.TakeEnvironmentWorkbook(file, sheet, mode);
    } catch (const basic::Error& e) {
        qCWarning(lcPrinting) << "parameter load: the environment does not read:" << e.what();
        ui::SetBusyCursor(false);
        ui::MsgBox(T("La feuille d'environnement du devis sélectionné est endommagée.") + QStringLiteral("\r\r") +
                       e.Description(),
                   ui::vbCritical, T("Chargement impossible"));
        ui::SetBusyCursor(true);
        // A damaged workbook does not stop the load: after the message the template takes its
        // place.
        run.link.TakeEnvironmentTemplate();
    }
    // Reached both after a successful read and after the fallback to the template, so the
    // follow-up finds an environment in either case.
    run.link.AfterEnvironment();
}

} // namespace LoadParamRates
