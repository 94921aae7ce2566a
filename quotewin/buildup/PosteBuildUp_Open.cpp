// The open build-up sheet: the build-up part of a quotation's load (connection, rate lists, the
// fields older files lack), the opening of a task's sheet with its header lines, the seeks by task
// and the reset and close of the open-sheet state.
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/RateNames.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/shell/Poste.h"

#include <QWidget>
#include <algorithm>
#include <array>

namespace {

using namespace BuildUpFields;
using quotewin::CloseQuietly;

constexpr int kRateRows = 99;
// The fields a build-up line had before the selling prices came to the build-up sheets.
constexpr int kFieldsWithSellingPrices = 28;
// The key no task bears: the cursor of a load opens on no line.
const QString kNoLine = QStringLiteral("0000000000000000");
// Widths of the pick lists, in twips.
constexpr int kSupplyListWidth = 4000, kCurrencyListWidth = 1200, kHoursListWidth = 4500;

QString Text(db::Recordset& rs, const char* field) {
    return TextOf(rs.Fields(L(field)));
}

double Number(db::Recordset& rs, const char* field, double whenNone) {
    const double d = NumberOf(rs.Fields(L(field)));
    return d == 0 ? whenNone : d;
}

// The six time units of labour rates, French first; a unit stored in English is written back in
// French.
QString FrenchTimeUnit(const QString& unit) {
    static const std::array<const char*, 6> names = {"Heure", "Minute", "Seconde", "Mois", "Jour", "Semaine"};
    for (const char* name : names) {
        const QString french = QString::fromUtf8(name);
        if (unit.compare(french, Qt::CaseInsensitive) == 0 ||
            unit.compare(Localize::CvMultiLang(french, L("EN")), Qt::CaseInsensitive) == 0)
            return french;
    }
    return unit;
}

void ReadSupplyKinds(db::Database& d, QuotationSlot& slot) {
    const db::RecordsetPtr rs = d.OpenRecordset(L("SupplyKind"), db::dbOpenTable);
    rs->SetIndex(L("SupplyKindIndex"));
    int i = 1;
    for (; i <= kRateRows && !rs->EOF_(); ++i, rs->MoveNext())
        slot.SupplyKindNames[size_t(i)] = basic::Trim(Text(*rs, "SupplyKindDescription")).left(50);
    for (; i <= kRateRows; ++i)
        slot.SupplyKindNames[size_t(i)].clear();
    rs->Close();
}

// The currency codes, normalised and unique, with the main currency given a free row when no row
// has it. True when currency 1 is not the euro.
bool ReadCurrencies(db::Database& d, QuotationSlot& slot, const QString& masterMoney) {
    const db::RecordsetPtr rs = d.OpenRecordset(L("CurrencyTable"), db::dbOpenTable);
    rs->SetIndex(L("CurrencyIndex"));
    const QString description = L("MoneyDescription");
    const QString euro = L("EUR");
    std::array<QString, 100> asRead;
    int firstFree = 0;
    bool euroWarning = false;
    QString freeBookmark;
    for (int i = 1; i <= kRateRows; ++i) {
        if (rs->EOF_()) {
            slot.CurrencyCodes[size_t(i)].clear();
            slot.CurrencyRates[size_t(i)] = 0;
            continue;
        }
        const QString stored = TextOf(rs->Fields(description));
        const QString code = basic::Trim(stored.toUpper().left(3));
        asRead[size_t(i)] = code;
        if (code.isEmpty() && firstFree == 0) {
            firstFree = i;
            freeBookmark = rs->Bookmark();
        }
        const double rate = Number(*rs, "KMoneyVersusBasis", 0);
        slot.CurrencyRates[size_t(i)] = rate > 0 ? rate : 0;
        QString normal = code;
        if (normal.isEmpty() || normal == QStringLiteral("€"))
            normal = euro;
        else if (normal == L("FF") || normal == L("FFR"))
            normal = L("FRF");
        for (int earlier = 1; earlier < i; ++earlier)
            if (slot.CurrencyCodes[size_t(earlier)] == normal) {
                normal.clear();
                break;
            }
        slot.CurrencyCodes[size_t(i)] = normal;
        if (i == 1 && !basic::Trim(stored).isEmpty() && code != euro)
            euroWarning = true;
        if (stored != normal) {
            rs->Edit();
            rs->Fields(description) = normal;
            rs->Update();
        }
        rs->MoveNext();
    }
    const QString master = basic::Trim(masterMoney);
    const bool present = std::any_of(asRead.begin(), asRead.end(), [&](const QString& code) {
        return code.compare(master, Qt::CaseInsensitive) == 0;
    });
    if (!master.isEmpty() && firstFree > 0 && !present) {
        slot.CurrencyCodes[size_t(firstFree)] = master;
        slot.CurrencyRates[size_t(firstFree)] = 1;
        rs->SetBookmark(freeBookmark);
        rs->Edit();
        rs->Fields(description) = master;
        rs->Fields(L("KMoneyVersusBasis")) = 1.0;
        rs->Fields(L("KBasisVersusMoney")) = 1.0;
        rs->Update();
    }
    rs->Close();
    return euroWarning;
}

void ReadLabourRates(db::Database& d, QuotationSlot& slot) {
    const db::RecordsetPtr rs = d.OpenRecordset(L("HoursRates"), db::dbOpenTable);
    rs->SetIndex(L("HoursRatesIndex"));
    const QString unitField = L("HoursRatesUnit");
    const QString descriptionField = L("HoursRatesDescription");
    for (int i = 1; i <= kRateRows; ++i) {
        const size_t at = size_t(i);
        if (rs->EOF_()) {
            slot.HourlyRateNames[at].clear();
            continue;
        }
        slot.HourlyRatesInBase[at] = Number(*rs, "HoursRatesInBasisDouble", 0);
        slot.HourlyRateUnitsPerHour[at] = Number(*rs, "UnitPerHour", 1);
        slot.HourlyRateValues[at] = Number(*rs, "HoursRatesValue", 0);
        slot.HourlyRateCurrencies[at] = int16_t(Number(*rs, "HoursRatesMoney", 0));
        const QString description = TextOf(rs->Fields(descriptionField));
        if (description.isEmpty()) {
            slot.HourlyRateNames[at] = T("[Heure] - Taux non attribué");
            rs->MoveNext();
            continue;
        }
        const bool unitNull = rs->Fields(unitField).IsNull();
        const QString unit = TextOf(rs->Fields(unitField));
        const QString french = FrenchTimeUnit(unit);
        // A description that an older program prefixed with its unit loses that prefix.
        const QString cleaned = description.contains(QLatin1Char(']'))
                                    ? RateNames::SplitRateName(description).label
                                    : description;
        if (unitNull || french != unit || cleaned != description) {
            rs->Edit();
            rs->Fields(unitField) = french;
            rs->Fields(descriptionField) = cleaned;
            rs->Update();
        }
        slot.HourlyRateNames[at] = RateNames::JoinRateName(basic::Trim(french), basic::Trim(cleaned));
        rs->MoveNext();
    }
    rs->Close();
}

// The cursor of a load: the lines of a task no task bears, through which the table's fields are
// counted.
db::RecordsetPtr OpenEmptyLines(db::Database& d) {
    return d.OpenRecordset(L("SELECT * FROM Minute WHERE TaskIndex = ? AND LineNumber > 0 ORDER BY LineNumber"),
                           db::dbOpenDynaset, {kNoLine});
}

// KSPForSupply, KSPForTime and LineSellingPrice appended to the build-up lines of an older file,
// each once, all or none.
void AddSellingPriceFields(db::Database& d, db::Workspace& workspace) {
    const QString table = L("Minute");
    const std::array<std::pair<const char*, int16_t>, 3> fields = {
        {{"KSPForSupply", db::dbSingle}, {"KSPForTime", db::dbSingle}, {"LineSellingPrice", db::dbDouble}}};
    workspace.BeginTrans();
    try {
        db::TableDefPtr minute = d.TableDefs()[table];
        for (const auto& [name, type] : fields) {
            if (d.FieldExists(table, L(name)))
                continue;
            db::Field f = minute->CreateField(L(name), type);
            f.SetRequired(false);
            minute->Fields().Append(f);
        }
        workspace.CommitTrans();
    } catch (...) {
        try {
            workspace.Rollback();
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "build-up: the upgrade was not rolled back:" << e.what();
        }
        throw;
    }
}

} // namespace

sheet::Workbook& PosteBuildUp::Book() {
    return *state_.BuildUpBook;
}

void PosteBuildUp::MinuteEmulateFormLoading() {
    if (state_.Quitting)
        return;
    QuotationSlot* slot = window_.OwnSlot();
    if (!slot)
        return;
    window_.setEnabled(true);
    ColumnDefinition& userField = slot->MinuteColumns[UserDefinedField];
    if (basic::Trim(userField.name).isEmpty())
        userField.name = T("Champ utilisateur");
    if (ui::Label* info = window_.Info[1])
        info->SetCaption(T("Qté globale   Description Famille Fabricant ") + basic::Trim(userField.name.left(10)));
    if (!state_.MinuteObjectDatabase || !state_.MinuteObjectDatabase->IsOpen())
        state_.MinuteObjectDatabase = window_.MyWorkspace()->OpenDatabase(slot->QuotationFilePaths, false, false);
    db::Database& d = *state_.MinuteObjectDatabase;
    ReadSupplyKinds(d, *slot);
    PickLists().FillPickList(PickLists().SupplyList, slot->SupplyKindNames, kSupplyListWidth);
    const bool euroWarning = ReadCurrencies(d, *slot, window_.MasterMoney);
    PickLists().FillPickList(PickLists().CurrencyList, slot->CurrencyCodes, kCurrencyListWidth);
    ReadLabourRates(d, *slot);
    PickLists().FillPickList(PickLists().HoursList, slot->HourlyRateNames, kHoursListWidth);

    CloseMinuteRecordsets();
    MRecordset = OpenEmptyLines(d);
    TableRecordset = d.OpenRecordset(L("Minute"), db::dbOpenTable);
    TableRecordset->SetIndex(L("IndexOnTaskAndLine"));
    if (MRecordset->FieldCount() < kFieldsWithSellingPrices) {
        ui::MsgBox(T("Ce devis a été créé avec une version de Zexora antérieure. Les colonnes nécessaires à "
                     "l'affichage des PV dans les minutes vont lui être ajoutées. Si vous le sauvegardez, il "
                     "ne sera plus compatible avec l'ancienne version."),
                   ui::vbInformation, QString());
        window_.GiveFocusTOActiveControl();
        ui::BusyCursor hourglass;
        CloseQuietly(MRecordset);
        CloseQuietly(TableRecordset);
        try {
            AddSellingPriceFields(d, *window_.MyWorkspace());
        } catch (const basic::Error& e) {
            // The file keeps its older lines; the other views work on it as they did.
            qCWarning(lcQuotewin) << "build-up: the selling-price fields were not added:" << e.what();
            ui::MsgBox(T("Les colonnes des PV n'ont pas pu être ajoutées aux minutes de ce devis : le fichier "
                         "est peut-être en lecture seule ou utilisé par ailleurs. Les minutes ne montreront pas "
                         "leurs PV.") +
                           ForMainOnly::ErrorLines(e.Number(), e.Description()),
                       ui::vbExclamation, QString());
        }
        MRecordset = OpenEmptyLines(d);
        TableRecordset = d.OpenRecordset(L("Minute"), db::dbOpenTable);
    }
    MCloneRecordset = MRecordset->Clone();
    TableRecordset->SetIndex(L("IndexOnTaskAndLine"));
    if (euroWarning) {
        const QString crlf = QStringLiteral("\r\n");
        ui::MsgBox(T("Ce devis n'emploie pas l'euro comme monnaie N°1 !") + crlf + crlf +
                       T("Il est vivement recommandé d'employer les tables de change par défaut pour favoriser "
                         "le passage à l'euro.") +
                       crlf +
                       T("Vous pouvez charger les valeurs par défaut en appelant la fonction 'Taux de change' "
                         "dans le menu 'Ventilation'."),
                   ui::vbExclamation, T("ET L'EURO ?"));
    }
}

void PosteBuildUp::CloseMinuteRecordsets() {
    // The connection may close next: no statement of the lay keeps it open.
    KeptLinesQuery = LinesQuery{};
    CloseQuietly(MCloneRecordset);
    CloseQuietly(MRecordset);
    CloseQuietly(TableRecordset);
}

void PosteBuildUp::ReopenMinuteRecordsets(int mode) {
    const db::DatabasePtr d = state_.MinuteObjectDatabase;
    if (!d || !d->IsOpen()) {
        SkipMinuteReopen = false;
        return;
    }
    const QString minute = L("Minute");
    const QString index = L("IndexOnTaskAndLine");
    if (mode == 1 || !SkipMinuteReopen) {
        // The cursors read the lines as the undo point leaves them: it is committed first.
        window_.CommitAndBeginTrans(true, QString());
        const void* connection = d->Conn().get();
        LinesQuery& made = KeptLinesQuery;
        // Cursors of the table cloned from the table cursor, on the same connection, by the index
        // they are given and with no edit pending, read the table as it stands, as a rollback
        // leaves them: sought at once, as clones made again would be, they are kept.
        const auto keepable = [&](const db::RecordsetPtr& rs) {
            return rs && rs->IsOpen() && !rs->Restartable() && rs->Index() == index &&
                   rs->EditMode() == db::dbEditNone;
        };
        const bool kept = mode == 2 && TableRecordset && TableRecordset->IsOpen() &&
                          TableRecordset->Index() == index && made.cursorsConnection == connection &&
                          made.cursorsTable == TableRecordset.get() && keepable(MRecordset) &&
                          keepable(MCloneRecordset);
        if (!kept) {
            if (MRecordset && MRecordset->IsOpen() && MRecordset->Restartable())
                LogFailureOf("build-up: the line cursor's requery", [&] { MRecordset->Requery(); });
            CloseQuietly(MCloneRecordset);
            CloseQuietly(MRecordset);
            made.cursorsConnection = made.cursorsTable = nullptr;
            if (!TableRecordset || !TableRecordset->IsOpen()) {
                TableRecordset = d->OpenRecordset(minute, db::dbOpenTable);
                TableRecordset->SetIndex(index);
            }
            // A cursor opened again to be sought at once is the table cursor's clone: the same
            // table and order, without reading the table's first line nor building the order's
            // queries anew.
            const bool cloned = mode == 2 && TableRecordset->Index() == index;
            if (cloned)
                MRecordset = TableRecordset->Clone();
            else
                MRecordset = d->OpenRecordset(minute, db::dbOpenTable);
            MRecordset->SetIndex(index);
            MCloneRecordset = MRecordset->Clone();
            MCloneRecordset->SetIndex(index);
            if (cloned) {
                made.cursorsConnection = connection;
                made.cursorsTable = TableRecordset.get();
            }
        }
    }
    SkipMinuteReopen = false;
    if (mode != 2 || !MRecordset)
        return;
    LogFailureOf("build-up: the open task's line 0",
                 [&] { MRecordset->Seek(QStringLiteral("="), state_.TaskCurrentlyOpen, 0); });
    // The cursor goes to the first column from 4 that shows something.
    LogFailureOf("build-up: the sheet's column", [&] {
        sheet::Workbook& book = Book();
        const int last = std::max(4, book.LastUsedColumn());
        int col = 4;
        while (col < last && !book.Layout().IsColumnVisible(col))
            ++col;
        book.SetActiveCell(std::max(1, book.Row()), col);
    });
}

namespace {

// The cursor on the last line at or before (task, line) of the index, or nowhere.
void SeekAtOrBefore(const db::RecordsetPtr& rs, const QString& task, int line) {
    if (rs)
        rs->Seek(QStringLiteral("<="), task, line);
}

} // namespace

void PosteBuildUp::SeekCloneToTaskStart() {
    SeekAtOrBefore(MCloneRecordset, state_.TaskCurrentlyOpen, 1);
}

void PosteBuildUp::SeekMinuteToTaskStart() {
    SeekAtOrBefore(MRecordset, state_.TaskCurrentlyOpen, 1);
}

void PosteBuildUp::SeekCloneToTaskEnd() {
    SeekAtOrBefore(MCloneRecordset, state_.TaskCurrentlyOpen, EndOfTask);
}

void PosteBuildUp::SeekMinuteToTaskEnd() {
    SeekAtOrBefore(MRecordset, state_.TaskCurrentlyOpen, EndOfTask);
}

void PosteBuildUp::AssignCloneRecordset() {
    LogFailureOf("build-up: the clone on the line", [&] { MCloneRecordset->SetBookmark(MRecordset->Bookmark()); });
    ui::DoEvents();
}

QString PosteBuildUp::OpenTaskKey() const {
    const QuotationSlot* slot = window_.OwnSlot();
    return slot && !slot->CurrentTaskKeys.trimmed().isEmpty() ? slot->CurrentTaskKeys : state_.TaskCurrentlyOpen;
}

void PosteBuildUp::GetLastLineOfTask(bool putBack) {
    if (!TableRecordset)
        return;
    const QString key = OpenTaskKey();
    // The table cursor comes back where it was, when it was on a record.
    QString before;
    try {
        if (putBack && !TableRecordset->EOF_() && !TableRecordset->BOF())
            before = TableRecordset->Bookmark();
    } catch (const basic::Error&) {
        before.clear();
    }
    try {
        TableRecordset->Seek(QStringLiteral("<="), key, EndOfTask);
        // A task without lines lands on the task before it: it has no last line of its own.
        LastLineOfTask = !TableRecordset->NoMatch() && TextOf(TableRecordset->Fields(TaskIndex)) == key
                             ? TableRecordset->Fields(LineNumber).asInt()
                             : 0;
        if (!before.isEmpty())
            TableRecordset->SetBookmark(before);
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "build-up: the task's last line was not read:" << e.what();
    }
}

void PosteBuildUp::EnsureMinuteHeaderLines(const QString& task) {
    const db::DatabasePtr& d = state_.MinuteObjectDatabase;
    if (PosteState::NamesNoTask(task) || !d || !d->IsOpen())
        return;
    bool missing = true;
    try {
        SeekAtOrBefore(MCloneRecordset, task, 1);
        missing = MCloneRecordset->NoMatch() || TextOf(MCloneRecordset->Fields(TaskIndex)) != task;
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "build-up: the task's first lines were not sought:" << e.what();
    }
    if (!missing)
        return;
    bool lineZero = false;
    try {
        TableRecordset->Seek(QStringLiteral("="), task, 0);
        lineZero = !TableRecordset->NoMatch() && TableRecordset->Fields(LineNumber).asInt() == 0;
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "build-up: the task's line 0 was not read:" << e.what();
    }
    if (!lineZero)
        InsertEmptyLine(task, 0);
    InsertEmptyLine(task, 1);
    LogFailureOf("build-up: the task's first line", [&] {
        SeekAtOrBefore(MCloneRecordset, task, 1);
        MinuteStartBookmark = MCloneRecordset->Bookmark();
    });
    GetLastLineOfTask();
}

void PosteBuildUp::InsertEmptyLine(const QString& task, int32_t line) {
    state_.MinuteObjectDatabase->Execute(
        L("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, Reference, Familly, "
          "UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute) "
          "VALUES (?, ?, '', '', '', '', '', '', '', '', '', 0)"),
        {task, line});
}

void PosteBuildUp::OpenQuotation(QString& taskIndex, bool itsWrong) {
    if (OpeningSheet)
        return;
    OpeningSheet = true;
    struct EndOpening {
        bool& flag;
        ~EndOpening() { flag = false; }
    } endOpening{OpeningSheet};
    ui::BusyCursor hourglass;
    PxTotalFo = NbHrsTotal = PxTotalMo = PRtotal = 0;
    RecalcAttemptCount = 0;
    if (PosteState::NamesNoTask(taskIndex))
        return;
    if (taskIndex.size() != 16) {
        ui::MsgBox(L("We said 16 bytes length indexes !!!!!"), ui::vbOKOnly);
        state_.TaskCurrentlyOpen.clear();
        return;
    }
    state_.TaskCurrentlyOpen = taskIndex;
    ++SheetLoads;
    // The last task in screen order, read without moving the window's task cursor.
    // The query stays prepared by the connection from one opening to the next.
    LogFailureOf("build-up: the last task's position", [&] {
        db::Statement last(*state_.WPRObject, QStringLiteral("SELECT MAX(WPRPosOnScreen) FROM WordProc"),
                           db::Statement::KeptByTheConnection);
        last.Read([&](const db::RowView& row) {
            if (!row.IsNull(0))
                state_.MasterLastTask = int16_t(row.Number(0));
            return false;
        });
    });
    QuotationSlot* slot = window_.OwnSlot();
    if (slot) {
        slot->CurrentTaskKeys = taskIndex;
        slot->CurrentTaskKeyQuoted = QLatin1Char('"') + taskIndex + QLatin1Char('"');
    }
    if (!SwitchingTask)
        ReopenMinuteRecordsets(2);
    SelectedFirstLine = SelectedLastLine = 0;
    Cursor().CollapseMinuteSelection();
    LogFailureOf("build-up: the cursor column", [&] {
        sheet::Workbook& book = Book();
        int col = SavedMinuteColumn;
        if (col < 4) {
            const int last = std::max(4, book.LastUsedColumn());
            col = 4;
            while (col < last && !book.Layout().IsColumnVisible(col))
                ++col;
        }
        book.SetActiveCell(std::max(1, book.Row()), col);
    });
    // On a task switch too: the header line is read below. The table cursor is sought on that
    // line below in any case, so it is not put back where it stood.
    EnsureMinuteHeaderLines(taskIndex);
    GetLastLineOfTask(false);
    if (!SwitchingTask)
        LogFailureOf("build-up: the line cursor on the task", [&] {
            SeekMinuteToTaskStart();
            MRecordset->MovePrevious();
        });

    MinuteInErrorCalc = false;
    bool recalcDue = false;
    try {
        TableRecordset->Seek(QStringLiteral("="), taskIndex, 0);
        if (TableRecordset->NoMatch()) {
            // Without its header line the sheet's figures are unknown until it is recalculated.
            MinuteInErrorCalc = true;
        } else {
            const QString unit = TextOf(TableRecordset->Fields(Unit));
            if (itsWrong || unit.compare(QLatin1String(ForMainOnly::RecalcMark), Qt::CaseInsensitive) == 0) {
                MinuteInErrorCalc = true;
            } else if (TextOf(TableRecordset->Fields(Familly)) == QLatin1String("-")) {
                // Left open last time: its totals are not to be trusted.
                MinuteInErrorCalc = true;
                recalcDue = true;
            }
            PxTotalFo = NumberOf(TableRecordset->Fields(TotalSupply));
            NbHrsTotal = NumberOf(TableRecordset->Fields(TotalTime));
            PxTotalMo = NumberOf(TableRecordset->Fields(TotalAmountForTime));
            PRtotal = PxTotalFo + PxTotalMo;
            // The mark a sheet left open already carries is not written again.
            if (!recalcDue) {
                TableRecordset->Edit();
                TableRecordset->Fields(Familly) = QStringLiteral("-");
                TableRecordset->Update();
            }
        }
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "build-up: the task's header line was not read:" << e.what();
        MinuteInErrorCalc = true;
    }
    LogFailureOf("build-up: the clone on the task", [&] { SeekCloneToTaskStart(); });
    if (!SwitchingTask) {
        View().ReEvaluateMinuteSize();
        if (QWidget* grid = window_.F1Book1(2); grid && (window_.TheWhereAmIStringValue == QLatin1String("M") ||
                                                         window_.TheWhereAmIStringValue == QLatin1String("N")))
            grid->setVisible(true);
    }
    if (recalcDue)
        MinuteRecalcTask();
    LogFailureOf("build-up: the task's header", [&] {
        if (state_.WPRCloneRecordset)
            ShowTaskHeader(*state_.WPRCloneRecordset);
    });
    if (!SwitchingTask) {
        sheet::Workbook& book = Book();
        const int column = book.Col();
        BindToODBC();
        const int lastColumn = std::max(book.LastUsedColumn(), TheLastBoundCol);
        if (column >= 1 && column <= lastColumn)
            book.SetActiveCell(book.Row(), column);
        {
            NoRepaint hold(book);
            int row = 1;
            for (int r = 1, last = book.LastUsedRow(); r < last; ++r)
                if (!book.TextSRC(0, r, TaskKeyColumn).isEmpty()) {
                    row = r;
                    break;
                }
            book.Display().SetTopLeft(1, book.Display().View().leftCol);
            book.SetActiveCell(row, book.Col());
        }
        Cursor().PositionMinuteOnLine();
    }
    OpeningSheet = false;
    Cursor().SetMinuteScrollRange();
    // The header above shows the quantity of the task just opened: its totals go beside it,
    // whichever road opened it.
    View().ShowMinuteTotals();
}

void PosteBuildUp::ResetAfterModeChange() {
    Cursor().CollapseMinuteSelection();
    View().ReEvaluateMinuteSize();
    ReopenMinuteRecordsets(2);
}

void PosteBuildUp::ResetMinuteAsUnload() {
    SelectedFirstLine = SelectedLastLine = 0;
    RecalcAttemptCount = 0;
    LastLineOfTask = 0;
    MinuteInErrorCalc = false;
    MinuteStartBookmark.clear();
    PxTotalFo = NbHrsTotal = PxTotalMo = PRtotal = 0;
    SavedMinuteColumn = 0;
    CloseQuietly(MRecordset);
}

void PosteBuildUp::CloseMinuteForQuit() {
    CloseMinuteRecordsets();
    CloseQuietly(state_.MinuteObjectDatabase);
}
