// The nomenclature sheet of view N, shown in the build-up sheet control: built from the build-up
// lines with one query and one pass, or read back from its cache in the private temporary folder
// when nothing changed since it was last built. A build lets events run after each line; a stop
// request, the window closing or leaving N ends it at its next check.
#include "quotewin/nomenclature/NomenclatureRun.h"
#include "quotewin/nomenclature/PosteNomenclature.h"

#include "core/ForMainOnly.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/ToolStates.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "quotefile/MainMenuLink.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotewin/Log.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/shell/Poste.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using namespace BuildUpFields;
using namespace NomenclatureSheet;
using Nomenclature::PlannedRow;
using Nomenclature::RowKind;
// What the cache records beside the sheet, as a name of its workbook.
const QString kStampName = QStringLiteral("ZXNomenclatureCache");

// The window went while events ran: the build ends without touching anything of it.
struct WindowGone {};
// A build refused after telling the user why.
constexpr int kRefused = -1;

// Written to a temporary name in the same folder, then renamed over the file.
void WriteReplacing(const QString& path, const QByteArray& bytes) {
    const QString native = fs::ToNative(path);
    QSaveFile file(native);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        basic::Raise(75, QStringLiteral("Impossible d'écrire le fichier %1").arg(path));
}

QByteArray ReadAll(const QString& path) {
    QFile file(fs::ToNative(path));
    if (!file.open(QIODevice::ReadOnly))
        basic::Raise(53, QStringLiteral("Fichier introuvable %1").arg(path));
    return file.readAll();
}

// The tools a build started by a change of the view's options disables, the key combos and the
// toolbars themselves staying usable.
const char* const kToolsOffDuringBuild[] = {
    "ID_PresMinutes",  "ID_Reporterlesvaleurs", "ID_Modificationsautomatiques", "ID_Exportverssystèmedecommande",
    "ID_RefreshNOM",   "ID_Copy",               "ID_ButtonCopy",                "ID_Paste",
    "ID_ButtonPaste",  "ID_SelectTheTree",      "ID_WorksheetMsExcel",          "ID_Nouveaudevis",
    "ID_EditionNOM",   "ID_Open...",            "ID_Rechercher",                "ID_Save",
    "ID_Generateuretats", "ID_Imprimer",        "ID_FichierMinutes",            "ID_Ecran",
    "ID_Help",         "ID_Modeligne",          "ID_RemoveNonValuedRows",       "ID_AccessData",
};

template <typename F> void WithTools(F&& change) {
    if (ui::ToolRegistry* bars = Poste::MainTools()) {
        core::ToolStates tools(*bars);
        change(tools);
    }
}

// The layout that a cached sheet was built with, in one text: what the columns show and how.
QString LayoutOf(const QuotationSlot& slot) {
    QString text;
    for (const ColumnDefinition& d : slot.MinuteColumns)
        text += d.name + QLatin1Char('|') + QString::number(d.position) + QLatin1Char('|') +
                QString::number(d.alignment) + QLatin1Char('|') + d.numberFormat + QLatin1Char('|') +
                QString::number(d.width) + QLatin1Char('|') + QString::number(d.backColor) + QLatin1Char('|') +
                d.formula + QLatin1Char('\n');
    for (const auto& row : slot.ColumnPlacement)
        for (int16_t v : row)
            text += QString::number(v) + QLatin1Char(',');
    text += QString::number(slot.CurrentExtendColors) + QLatin1Char(',') + slot.CurrentFontNames + QLatin1Char(',') +
            QString::number(slot.CurrentFontSizes);
    return QString::number(qHash(text), 16);
}

// The field list of the query: what the rows show and compare, the extended comment by its size.
QString SelectList(const std::vector<int16_t>& fields) {
    QStringList names;
    for (int16_t f : fields)
        names << (f == DataTextString ? L("LENGTH(DataTextString)") : MinuteFieldCatalogue[size_t(f)].FieldName);
    return names.join(QStringLiteral(", "));
}

} // namespace

// --- The entry

bool PosteNomenclature::MayGoOn() const {
    return !state_.ExitPaging && state_.AdevisIsLoaded && window_.TheWhereAmIStringValue == QLatin1String("N") &&
           window_.OwnSlot() && state_.MinuteObjectDatabase && state_.MinuteObjectDatabase->IsOpen();
}

void PosteNomenclature::BuildNomenclatureSheet(bool calledOnViewSwitch, bool restoreCursorRow) {
    if (state_.TheNomInPaging) {
        // Never one build inside another: the running one stops at its next check, and the
        // restart timer builds afresh once it has returned.
        state_.ExitPaging = true;
        state_.NeedANomRefresh = true;
        if (window_.Timer11)
            window_.Timer11->SetEnabled(true);
        return;
    }
    if (window_.TheWhereAmIStringValue != QLatin1String("N") || !window_.OwnSlot())
        return;
    QPointer<Poste> alive(&window_);
    try {
        state_.TheNomInPaging = true;
        state_.ExitPaging = false;
        const QString path = ForMainOnly::GetQuotationPath(window_.QuotationIDValue);
        window_.SetCaptionText(ForMainOnly::ShortenText(path, int(std::lround(window_.WidthTwips() / 100.0))));
        ForMainOnly::EnableAllWindows(false);
        if (!calledOnViewSwitch) {
            WithTools([](core::ToolStates& tools) {
                for (const char* id : kToolsOffDuringBuild)
                    tools.SetEnabled(L(id), false);
                tools.SetEnabled(L("ID_KeyOne"), true);
                tools.SetEnabled(L("ID_KeyTwo"), true);
            });
            if (ForMainOnly::EnableToolBars)
                ForMainOnly::EnableToolBars(true);
        }
        const int16_t slot = window_.QuotationIDValue;
        const bool cached = !state_.NeedANomRefresh && fs::FileExists(NomenclatureCacheFile(slot, u'T'));
        bool done = cached && Reload();
        if (!done) {
            NomenclatureRun run(*state_.BuildUpBook, *window_.OwnSlot());
            try {
                done = Rebuild(run);
            } catch (const basic::Error& e) {
                // The lines could not be read (a working copy locked by another program) or the
                // sheet could not take them: said, and the view given back as it is.
                qCWarning(lcQuotewin) << "nomenclature: the build failed:" << e.what();
                if (e.Number() != kRefused)
                    ui::MsgBox(e.Description(), ui::vbCritical, QString());
                if (!alive)
                    return;
                GiveBack(calledOnViewSwitch);
                return;
            }
        }
        if (done)
            done = Finish(calledOnViewSwitch, restoreCursorRow);
        // A stop leaves the windows and the tools as they are for the build that the stopper
        // starts.
        state_.TheNomInPaging = false;
    } catch (const WindowGone&) {
        return;
    }
}

void PosteNomenclature::GiveBack(bool calledOnViewSwitch) {
    sheet::Workbook& book = *state_.BuildUpBook;
    LogFailureOf("nomenclature: the sheet given back", [&] {
        book.SetMaxRow(std::max(5, book.LastUsedRow(kSheet)), kSheet);
        book.Protection().SetProtected(true, kSheet);
        book.Display().SetHeadingsShown(false, true, kSheet);
        book.SetRepaint(true);
    });
    state_.TheNomInPaging = false;
    complete_ = false;
    state_.NeedANomRefresh = true;
    if (calledOnViewSwitch)
        return;
    window_.SSPanel5->setVisible(false);
    ui::SetBusyCursor(false);
    if (MainMenuLink* menus = MainMenus())
        menus->UpdateMenusForContext(true);
    ForMainOnly::EnableAllWindows(true);
}

// --- The rebuild

bool PosteNomenclature::Rebuild(NomenclatureRun& run) {
    QPointer<Poste> alive(&window_);
    // Pending events run; a window that went meanwhile ends the build at once.
    const auto pump = [&] {
        ui::DoEvents();
        if (!alive)
            throw WindowGone{};
    };
    sheet::Workbook& book = run.book;
    PosteBuildUp& buildUp = window_.BuildUp();
    ++Rebuilds;
    complete_ = false;
    state_.NeedANomRefresh = true;
    state_.TotalAreShownInNomenclatures = false;
    QLabel& panel = *window_.SSPanel5;
    panel.setText(T("Tri nomenclatures en cours..."));
    panel.setVisible(true);
    panel.raise();
    pump();
    if (!MayGoOn())
        return false;
    // The rows of the last build go before the columns are laid again: laying a column formats
    // every row the sheet still has.
    book.SetRepaint(false);
    book.Ranges().DeleteCells(kSheet, sheet::Range::Rows(1, std::max(5, book.LastUsedRow(kSheet))),
                              sheet::Shift::Up);
    // The rebinding lets events run.
    ForMainOnly::RebindMinuteGrid(window_);
    if (!alive)
        throw WindowGone{};
    if (!MayGoOn())
        return false;

    // The keys as the combos can show them, written back.
    window_.TheKeyOne = Nomenclature::KeyCode::ClampFirst(window_.TheKeyOne);
    window_.TheKeyTwo = Nomenclature::KeyCode::ClampSecond(window_.TheKeyTwo);
    if (window_.NomGroupTheRows < 0 || window_.NomGroupTheRows > 2 || window_.NomRowMode)
        window_.NomGroupTheRows = 0;
    const bool total = !window_.NomRowMode;
    state_.TotalAreShownInNomenclatures = total;
    builtInTotalMode_ = total;
    // The quantities of the tasks that could not be brought up to date were told: the build ends.
    int16_t quiet = -1;
    const bool quantities = window_.Bill().RecallInternalQuantities(quiet);
    if (!alive)
        throw WindowGone{};
    if (!quantities)
        basic::Raise(kRefused, QStringLiteral("the internal quantities were not brought up to date"));
    if (!MayGoOn())
        return false;
    book.SetRepaint(false);
    book.Protection().SetProtected(false, kSheet);
    book.SetMaxRow(5, kSheet);
    book.Ranges().DeleteCells(kSheet, sheet::Range::Rows(1, std::max(5, book.LastUsedRow(kSheet))),
                              sheet::Shift::Up);
    ui::SetBusyCursor(true);

    // What the rows need of the layout: the column map, the computed and the summed columns.
    for (int f = 0; f < FieldCount; ++f)
        run.col[size_t(f)] = buildUp.GetTheColFromField(int16_t(f));
    run.lastCol = std::max(kFirstDataColumn, book.MaxCol(kSheet));
    run.addedColumns = buildUp.ThereAreAddedColsInODBC;
    run.roundedMinute = window_.SharedRoundedMinute;
    const QuotationSlot& slot = run.slot;
    run.black = book.Formats().MakeColor(0);
    run.white = book.Formats().MakeColor(0xFFFFFF);
    const int32_t zone = slot.CurrentExtendColors;
    run.zone = book.Formats().MakeColor(zone >= 0 && zone <= 0xFFFFFF ? zone : 0xFFFFFF);
    run.summedColumns.clear();
    for (Field f : {Quantity, TotalSupply, TotalTime, TotalAmountForTime, TotalCost, LineSellingPrice})
        if (run.Col(f) >= 1)
            run.summedColumns.push_back(run.Col(f));
    std::vector<int16_t> valueColumns;
    for (int f = FirstFreeNumber; f <= LastField; ++f) {
        const int col = run.Col(f);
        if (col < 1)
            continue;
        QString formula = basic::Trim(slot.MinuteColumns[size_t(f)].formula);
        if (formula.isEmpty()) {
            valueColumns.push_back(int16_t(f));
            run.freeColumns.push_back({int16_t(f), col, QString()});
            continue;
        }
        if (formula.startsWith(QLatin1Char('@'))) {
            run.summedColumns.push_back(col);
            formula = basic::Trim(formula.mid(1));
        }
        if (formula.startsWith(QLatin1Char('=')))
            formula.remove(0, 1);
        run.freeColumns.push_back({int16_t(f), col, formula});
    }

    // The query: the lines (with a price or a time when asked), in the order of the keys, then of
    // the article, under the collation of the file's text columns.
    Nomenclature::WalkSettings& settings = run.settings;
    settings.keyOne = window_.TheKeyOne;
    settings.totalMode = total;
    settings.grouping = window_.NomGroupTheRows;
    settings.identity = Nomenclature::IdentityFields(settings.grouping, valueColumns);
    settings.supplyKindNames = slot.SupplyKindNames;
    settings.labourKindNames = slot.HourlyRateNames;
    std::vector<int16_t> order{Nomenclature::KeyCode::FieldOfFirst(window_.TheKeyOne)};
    if (const int16_t second = Nomenclature::KeyCode::FieldOfSecond(window_.TheKeyTwo); second >= 0)
        order.push_back(second);
    for (Field f : {Description, Supplier, Reference, Familly, UserDefinedField, Unit, PricePerUnit, LocalDouble,
                    SupplyKind, PriceOff, CoeffOnPrice, TimePerUnit, TimeKind, CoeffOnTime, EncodingFreeTextField,
                    EncodingFreeNumField})
        order.push_back(f);
    order.insert(order.end(), valueColumns.begin(), valueColumns.end());
    QStringList sortList;
    for (int16_t f : order)
        sortList << MinuteFieldCatalogue[size_t(f)].FieldName;
    std::vector<int16_t> fields;
    for (int f = 0; f <= DataTextString; ++f)
        if (f != IndexForWholeMinute && f != EncodingFreeTextField && f != EncodingFreeNumField)
            fields.push_back(int16_t(f));
    fields.insert(fields.end(), valueColumns.begin(), valueColumns.end());
    run.records.emplace(fields);
    Nomenclature::LineRecords& records = *run.records;
    const QString sql = L("SELECT ") + SelectList(fields) + L(" FROM Minute WHERE LineNumber > 0") +
                        (window_.NomHideNVRows ? L(" AND (PricePerUnit <> 0 OR TimePerUnit <> 0)") : QString()) +
                        L(" ORDER BY ") + sortList.join(QStringLiteral(" , ")) + QLatin1Char(';');
    // The branch: its lines only; a selector that names no task of the tree lists everything.
    QString prefix = Nomenclature::BranchPrefix(state_.TheNomTreeSelector);
    if (!prefix.isEmpty()) {
        bool found = false;
        LogFailureOf("nomenclature: the branch in the tree", [&] {
            const db::RecordsetPtr& mouse = state_.WPRMouseRecordset;
            if (mouse->Index() != L("MasterIndex"))
                mouse->SetIndex(L("MasterIndex"));
            mouse->Seek(QStringLiteral("="), state_.TheNomTreeSelector);
            found = !mouse->NoMatch();
        });
        if (!found)
            prefix.clear();
    }
    int queried = 0;
    state_.MinuteObjectDatabase->ReadRows(sql, {}, [&](const db::RowView& row) {
        ++queried;
        const QString task = row.Text(0);
        if (!prefix.isEmpty() && !task.startsWith(prefix))
            return;
        const int i = records.Append();
        for (size_t c = 0; c < fields.size(); ++c) {
            if (row.IsNull(int(c)))
                continue;
            const int16_t f = fields[c];
            if (records.IsText(f))
                records.SetText(i, f, c == 0 ? task : row.Text(int(c)));
            else
                records.SetNumber(i, f, row.Number(int(c)));
        }
    });
    if (!MayGoOn())
        return false;
    const int description = buildUp.ThePositionOfDescro;
    if (description > 0)
        book.Layout().SetRowHeightAuto(1, description, sheet::kMaxRows, description, true, kSheet);

    run.plan = Nomenclature::Walk(records, settings);
    if (run.plan.LastRow() > sheet::kMaxRows) {
        ui::MsgBox(T("La nomenclature demandée compte ") + QString::number(run.plan.LastRow()) +
                       T(" lignes : la feuille ne peut en afficher que ") + QString::number(sheet::kMaxRows) +
                       T(". Choisissez une branche de l'arborescence."),
                   ui::vbExclamation, QString());
        if (!alive)
            throw WindowGone{};
        basic::Raise(kRefused, QStringLiteral("the nomenclature is larger than the sheet"));
    }

    // Thin lines between the columns and a thick line on each side of the sheet, as column
    // formats: every cell the rows write takes them.
    LogFailureOf("nomenclature: the lines between the columns", [&] {
        for (int c = 1; c <= run.lastCol; ++c)
            book.Formats().FormatRange(kSheet, sheet::Range::Cols(c, c), [&](sheet::CellFormat& f) {
                f.borders[sheet::kLeft] = sheet::BorderSide{int8_t(c == 1 ? kThick : kThin), run.black};
                f.borders[sheet::kRight] = sheet::BorderSide{int8_t(c == run.lastCol ? kThick : kThin), run.black};
            });
    });

    // The walk: the lines first, events let run after each line, then the rows that sum them, so
    // that the sheet holds no formula while its values are written; one recalculation at the end.
    const int step = std::max(1, int(std::lround(queried / 50.0)));
    int sinceShown = step;
    int written = 0;
    book.Calc().SetAutoRecalc(false);
    for (const PlannedRow& row : run.plan.rows) {
        if (row.kind != RowKind::Line)
            continue;
        if (++sinceShown > step) {
            panel.setText(T("Tri des nomenclatures : ") + QString::number(written + 1) + QLatin1Char('/') +
                          QString::number(queried));
            sinceShown = 0;
        }
        WriteLineRow(run, row);
        ++written;
        if (row.lineBelow)
            run.Underline(row.row);
        pump();
        if (!MayGoOn())
            return false;
    }
    const int lastLine = run.plan.rows.empty() ? 0 : [&] {
        int last = 0;
        for (const PlannedRow& row : run.plan.rows)
            if (row.kind == RowKind::Line)
                last = row.row;
        return last;
    }();
    for (const PlannedRow& row : run.plan.rows) {
        if (row.kind == RowKind::Line)
            continue;
        // The subtotal of the last group and the total wait for a last check.
        if (row.row > lastLine && row.kind != RowKind::BlockSummary && !MayGoOn())
            return false;
        WriteSummaryRow(run, row);
        if (row.lineBelow)
            run.Underline(row.row);
    }
    // Back on, the recalculation computes the formulas written meanwhile.
    LogFailureOf("nomenclature: the sheet recalculated", [&] { book.Calc().SetAutoRecalc(true); });
    panel.setText(T("Tri des nomenclatures : ") + QString::number(queried) + QLatin1Char('/') +
                  QString::number(queried));
    if (!MayGoOn())
        return false;

    // The finish: the extent, the locks of the computed columns, the frame, the cursor, the
    // styles of the descriptions and the heights of the rows.
    const int rowCount = std::max(5, book.LastUsedRow(kSheet));
    book.SetMaxRow(rowCount, kSheet);
    if (run.addedColumns)
        for (const NomenclatureRun::FreeColumn& free : run.freeColumns)
            if (!free.formula.isEmpty())
                run.Format(1, free.col, rowCount, free.col, [](sheet::CellFormat& f) { f.locked = true; });
    // The frame: thick around the rows, thin between the columns. The columns took the thin lines
    // and the sides before the rows were written; the summary rows' own frames give the right
    // side its thick line back.
    LogFailureOf("nomenclature: the sheet's frame", [&] {
        const auto thick = [&](const sheet::Range& range, sheet::BorderIndex side) {
            book.Formats().FormatRange(kSheet, range, [&](sheet::CellFormat& f) {
                f.borders[side] = sheet::BorderSide{int8_t(kThick), run.black};
            });
        };
        thick(sheet::Range{1, 1, 1, run.lastCol}, sheet::kTop);
        thick(sheet::Range{rowCount, 1, rowCount, run.lastCol}, sheet::kBottom);
        thick(sheet::Range{1, run.lastCol, rowCount, run.lastCol}, sheet::kRight);
    });
    const int wide = ForMainOnly::FindFirstWideColumn(window_);
    book.Display().SetTopLeft(1, wide, kSheet);
    book.Selections().SetSelection(1, wide, 1, wide, kSheet);
    book.SetActiveCell(1, wide, kSheet);
    if (!MayGoOn())
        return false;
    int32_t first = 1, last = rowCount;
    LogFailureOf("nomenclature: the styles of the descriptions", [&] { buildUp.DisplayAttribs(first, last, false); });
    if (description > 0)
        LogFailureOf("nomenclature: the heights of the rows", [&] {
            book.Layout().SetRowHeightAuto(1, description, rowCount, description, false, kSheet);
        });
    builtLayout_ = LayoutOf(slot);
    return true;
}

// --- The reload

bool PosteNomenclature::Reload() {
    sheet::Workbook& book = *state_.BuildUpBook;
    const int16_t slot = window_.QuotationIDValue;
    const QuotationSlot* own = window_.OwnSlot();
    try {
        book.Read(NomenclatureCacheFile(slot, u'T'));
        // The stamp: the column count, the mode and the layout of the build that made the cache.
        QString stamp;
        if (book.DefinedNames().HasName(kStampName)) {
            stamp = book.DefinedNames().DefinedName(kStampName);
            book.DefinedNames().DeleteDefinedName(kStampName);
        }
        stamp.remove(QLatin1Char('"'));
        const QStringList parts = stamp.split(QLatin1Char(';'));
        bool ok = parts.size() == 3;
        const int lastCol = ok ? parts[0].toInt(&ok) : 0;
        if (!ok || lastCol < kFirstDataColumn || (TheSavedLastColInNOM > 0 && lastCol != TheSavedLastColInNOM) ||
            !own || parts[2] != LayoutOf(*own))
            basic::Raise(sheet::err::DamagedFile, QStringLiteral("the cache is not of this layout"));
        builtInTotalMode_ = parts[1] == QLatin1String("1");
        TheSavedLastColInNOM = lastCol;
        builtLayout_ = parts[2];
        book.SetMaxRow(std::max(1, book.LastUsedRow(kSheet)), kSheet);
        book.SetMaxCol(lastCol, kSheet);
        const QString headings = NomenclatureCacheFile(slot, u'Z');
        if (fs::FileExists(headings)) {
            const QStringList lines = QString::fromUtf8(ReadAll(headings)).split(QStringLiteral("\r\n"));
            for (int c = kFirstDataColumn; c <= lastCol && c - kFirstDataColumn < lines.size(); ++c)
                book.Display().SetColHeadingText(c, lines[c - kFirstDataColumn], kSheet);
        }
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "nomenclature: the cache is unreadable, the sheet is built again:" << e.what();
        state_.NeedANomRefresh = true;
        return false;
    }
    window_.Form_Resize();
    state_.TotalAreShownInNomenclatures = builtInTotalMode_;
    return true;
}

// --- Both roads

bool PosteNomenclature::Finish(bool calledOnViewSwitch, bool restoreCursorRow) {
    sheet::Workbook& book = *state_.BuildUpBook;
    book.Display().ClearRowHeadings(kSheet);
    if (!MayGoOn())
        return false;
    const int16_t grouping = window_.NomGroupTheRows;
    if (grouping == 1 || grouping == 2) {
        // The lines, and in grouping 2 the block summaries: every row with something in column 2.
        const int last = book.LastUsedRow(kSheet);
        for (int r = 1; r <= last;) {
            if (book.ValueSRC(kSheet, r, PosteBuildUp::TaskKeyColumn).kind == sheet::CellKind::Empty) {
                ++r;
                continue;
            }
            int end = r;
            while (end < last && book.ValueSRC(kSheet, end + 1, PosteBuildUp::TaskKeyColumn).kind !=
                                     sheet::CellKind::Empty)
                ++end;
            book.Layout().SetRowHidden(r, end, true, kSheet);
            r = end + 1;
        }
    }
    book.Protection().SetProtected(true, kSheet);
    // A bill of materials has no row numbers to show: its rows are no places of the build-up.
    book.Display().SetHeadingsShown(false, true, kSheet);
    book.SetRepaint(true);
    if (!MayGoOn())
        return false;
    WithTools([grouping](core::ToolStates& tools) {
        for (const char* id : {"ID_RefreshNOM", "ID_SelectTheTree", "ID_Modificationsautomatiques",
                               "ID_Exportverssystèmedecommande", "ID_PresMinutes", "ID_AccessData"})
            tools.SetEnabled(L(id), true);
        tools.SetEnabled(L("ID_Modeligne"), grouping != 2);
        tools.SetEnabled(L("ID_RemoveNonValuedRows"), grouping != 2);
    });
    state_.TheNomInPaging = false;
    complete_ = true;
    if (calledOnViewSwitch)
        return true;

    // The cursor: back on the row kept in the print buffer, else on row 1.
    const int rowCount = book.MaxRow(kSheet);
    const int lastCol = book.MaxCol(kSheet);
    int found = 0;
    if (restoreCursorRow)
        if (const sheet::Workbook* kept = Poste::ScratchBook ? Poste::ScratchBook() : nullptr) {
            // The kept row's texts once; its text cells compared first, for a row's text is read
            // as it stands while a number is formatted, and most rows differ in a text.
            std::vector<std::pair<int, QString>> texts;
            for (int c = kFirstDataColumn; c < lastCol; ++c)
                texts.emplace_back(c, kept->TextSRC(1, 1, c));
            std::stable_partition(texts.begin(), texts.end(), [&](const std::pair<int, QString>& cell) {
                return kept->ValueSRC(1, 1, cell.first).kind == sheet::CellKind::Text;
            });
            for (int r = 1; r <= rowCount && !found; ++r) {
                if (book.Layout().RowHidden(r, kSheet))
                    continue;
                bool same = true;
                for (auto it = texts.begin(); it != texts.end() && same; ++it)
                    same = book.TextSRC(kSheet, r, it->first) == it->second;
                if (same)
                    found = r;
            }
        }
    if (found) {
        const int col = std::clamp<int>(NomenclatureSavedColumn, 1, std::max(1, lastCol));
        book.Display().SetTopLeft(book.Display().View(kSheet).topRow,
                                  std::clamp<int>(NomenclatureSavedLeftColumn, 1, sheet::kMaxCols), kSheet);
        book.Selections().SetSelection(found, col, found, col, kSheet);
        book.SetActiveCell(found, col, kSheet);
        if (auto* control = qobject_cast<ui::SheetControl*>(window_.F1Book1(2)))
            LogFailureOf("nomenclature: the cursor in view", [&] { control->View().ShowActiveCell(); });
    } else {
        const int wide = ForMainOnly::FindFirstWideColumn(window_);
        book.Selections().SetSelection(1, wide, 1, wide, kSheet);
        book.SetActiveCell(1, wide, kSheet);
        book.Display().SetTopLeft(1, wide, kSheet);
    }
    window_.SSPanel5->setVisible(false);
    ui::SetBusyCursor(false);
    if (MainMenuLink* menus = MainMenus())
        menus->UpdateMenusForContext(true);
    ForMainOnly::EnableAllWindows(true);
    return true;
}

// --- The cache

QString PosteNomenclature::CacheStamp(int lastCol) const {
    return QString::number(lastCol) + QLatin1Char(';') + (builtInTotalMode_ ? QLatin1Char('1') : QLatin1Char('0')) +
           QLatin1Char(';') + builtLayout_;
}

void PosteNomenclature::WriteCache() {
    if (!complete_ || state_.TheNomInPaging)
        basic::Raise(75, QStringLiteral("the nomenclature on screen is not finished"));
    sheet::Workbook& book = *state_.BuildUpBook;
    const int16_t slot = window_.QuotationIDValue;
    const int lastCol = book.MaxCol();
    QStringList lines;
    for (int c = kFirstDataColumn; c <= lastCol; ++c)
        lines << book.Display().ColHeadingText(c);
    book.DefinedNames().DefineText(kStampName, CacheStamp(lastCol));
    QByteArray bytes;
    try {
        bytes = book.ToBytes();
    } catch (...) {
        book.DefinedNames().DeleteDefinedName(kStampName);
        throw;
    }
    book.DefinedNames().DeleteDefinedName(kStampName);
    WriteReplacing(PosteNomenclature::NomenclatureCacheFile(slot, u'T'), bytes);
    WriteReplacing(PosteNomenclature::NomenclatureCacheFile(slot, u'Z'), lines.join(QStringLiteral("\r\n")).toUtf8());
    TheSavedLastColInNOM = lastCol;
}

void PosteNomenclature::ReleaseSheet() {
    sheet::Workbook& book = *state_.BuildUpBook;
    book.Display().SetHeadingsShown(true, true, kSheet);
    for (int c = 1; c <= book.MaxCol(); ++c)
        if (!book.Display().ColHeadingText(c).isEmpty())
            book.Display().SetColHeadingText(c, QString());
}
