// Articles and groups chosen in the article and group windows arrive in the transfer file that
// those windows write into the user's temporary folder, one value a line, and become lines of the
// open sheet before the cursor line, in place of the selected lines when asked. The whole file is
// read and checked before anything changes: a foreign file inserts nothing, a file cut in the
// middle of a record inserts its complete records, and the line numbers never keep a gap.
#include "quotewin/buildup/PosteBuildUp.h"

#include "bases/articles/TransferFile.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/RateNames.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/shell/Poste.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using namespace BuildUpFields;

// During the move the moved lines are numbered above any line's number.
constexpr int32_t kShiftOffset = 20000;

using TransferLine = TransferFile::Record;

// A bare file name: no folder part, no way up.
bool BareFileName(const QString& name) {
    // A colon is refused as well, which excludes drive prefixes, and two dots are refused
    // anywhere, even inside a name such as "a..b". An empty name passes, so the callers test for
    // that themselves.
    return !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char(':')) &&
           !name.contains(QStringLiteral(".."));
}

// The attribute string of an inserted line.
QString AttributesOf(const TransferLine& r, bool group, bool cursorInGroup) {
    // The attributes are read by position: G or F stands third and X sixth, so the leading spaces
    // count. An article takes the G only when the cursor line already carries it.
    if (!group)
        return cursorInGroup ? QStringLiteral("  G") : QString();
    const bool printGroups = (GroupInsertOptions & 16) != 0;
    const QString familly = r.familly.toUpper();
    // This test has to come before the next one, because "MONTANT DE GROUPE" also contains "DE
    // GROUPE" and would otherwise never receive its F.
    if (familly.contains(QStringLiteral("MONTANT DE GROUPE")))
        return printGroups ? QStringLiteral("  F  X") : QStringLiteral("     X");
    if (familly.contains(QStringLiteral("DE GROUPE")))
        return QStringLiteral("     X");
    // This text holds "D'ARTICLES", not "DE GROUPE", so it gets past the test above and its line
    // is left without attributes, whatever the print option.
    if (familly.contains(QStringLiteral("GROUPE D'ARTICLES")))
        return QString();
    return printGroups ? QStringLiteral("  G   ") : QString();
}

} // namespace

// Works in phases: note the cursor, read and parse the file, delete the replaced lines, compute
// the place and the room, write within one transaction, then set the cursors and lay or
// recalculate the sheet. CurrentLine is an output: the value passed in is overwritten with the
// number of the first inserted line.
void PosteBuildUp::MinuteInsertArticles(bool& GroupInserting, bool& ImportWithNoPriceOff, QString& /*FileOfBaseOne*/,
                                        QString& /*FirstBmk*/, int32_t& CurrentLine,
                                        bool& ReplaceTheCurrentSelection, QString& FileOfBase,
                                        QString& FileHandlingData, bool& ThatWasAVDB, bool& Succeeded) {
    // Cleared first so that each early return below reports failure without having to set it.
    Succeeded = false;
    QuotationSlot* slot = window_.OwnSlot();
    const db::DatabasePtr& database = state_.MinuteObjectDatabase;
    if (!slot || !database || !database->IsOpen() || !MRecordset || !TableRecordset ||
        !IsKey(state_.TaskCurrentlyOpen))
        return;
    if (!Cursor().SetTheMinuteRecordset()) {
        Cursor().AdjustMinuteSelection();
        window_.GiveFocusTOActiveControl();
        return;
    }
    sheet::Workbook& book = Book();
    const int freeFieldCol = GetTheColFromField(FreeField);
    // Read now, while the cursor is still on its original row, since a replacement deletes rows.
    // Padding to three characters lets at(2) work on a shorter or empty text.
    const bool cursorInGroup =
        freeFieldCol > 0 && book.TextSRC(1, book.Row(), freeFieldCol).leftJustified(3, QLatin1Char(' ')).at(2) == u'G';
    // The view is noted before selections and deletions move it; the reload at the end uses these
    // values to bring the sheet back to the same place.
    const int activeRow = book.Row(), activeCol = book.Col(), topRow = book.Display().View().topRow;
    Cursor().AdjustMinuteSelection();

    // The file, a bare name in the user's temporary folder, read and checked as a whole.
    const QString name = basic::Trim(FileHandlingData);
    if (name.isEmpty() || !BareFileName(name))
        return;
    // The two strings are joined without a separator, so TempFolder has to end with one.
    const QString path = TempFolder + name;
    // The one codec of the transfer file, shared with its writers.
    const TransferFile::BlockKind kind = GroupInserting ? TransferFile::BlockKind::Group
                                         : ThatWasAVDB  ? TransferFile::BlockKind::Virtual
                                                        : TransferFile::BlockKind::Standard;
    if (!fs::FileExists(path))
        return;
    TransferFile::Contents contents;
    if (!TransferFile::Read(path, kind, contents)) {
        qCWarning(lcQuotewin) << "build-up: the transfer file was not read:" << path;
        ui::MsgBox(T("Le fichier de transfert des articles ") + path +
                       T(" n'a pas pu être lu : aucune ligne n'a été insérée dans la minute."),
                   ui::vbExclamation, T("ATTENTION"));
        return;
    }
    if (!contents.wellFormed) {
        ui::MsgBox(T("Le fichier de transfert des articles n'a pas la forme attendue : aucune ligne n'a été "
                     "insérée dans la minute."),
                   ui::vbExclamation, T("ATTENTION"));
        return;
    }
    // All blocks are parsed here, ahead of the deletion, so the later steps work from memory and
    // do not go back to the file.
    std::vector<TransferLine> records;
    records.reserve(contents.blocks.size());
    for (const TransferFile::Block& block : contents.blocks)
        records.push_back(TransferFile::ParseBlock(block, kind));
    ui::BusyCursor hourglass;

    // Replacing the selection: the selected lines' quantities kept, then the lines deleted.
    std::vector<double> keptQuantities;
    bool replaced = false;
    int restoreColumn = 0;
    if (!ReplaceTheCurrentSelection) {
        Cursor().CollapseMinuteSelection();
    } else {
        // Without whole lines selected, the cursor's row is selected across all its columns,
        // provided it holds a task key. The selection is then read again to fill SelectedFirstLine
        // and SelectedLastLine, and the column is remembered to be restored after the insertion.
        if ((SelectedFirstLine == 0 || SelectedLastLine == 0) &&
            IsKey(book.TextSRC(1, book.Row(), TaskKeyColumn))) {
            restoreColumn = book.Col();
            book.Selections().SetSelection(book.Row(), 1, book.Row(), kLastSheetColumn);
            book.SetActiveCell(activeRow, activeCol);
            Cursor().AdjustMinuteSelection();
        }
        if (SelectedFirstLine > 0 && SelectedLastLine > 0) {
            const sheet::Range selection = book.Selections().Selection().front();
            const int quantityCol = GetTheColFromField(Quantity);
            // The rows are taken from top to bottom whichever way the selection was made, so that
            // the first quantity goes with the first inserted line. A missing quantity column
            // gives zeros, which keeps the count equal to the rows read.
            for (int r = std::min(selection.row1, selection.row2);
                 r <= std::max(selection.row1, selection.row2) && keptQuantities.size() < 1001; ++r)
                keptQuantities.push_back(quantityCol > 0 ? book.NumberSRC(1, r, quantityCol) : 0);
            // The deletion must not start a recalculation of its own, as the lines to insert are
            // still to come. The guard lowers the flag at the end of this block, on an exception
            // too, before the final recalculation tests it.
            RecalcSuspended = true;
            const auto resumed = qScopeGuard([this] { RecalcSuspended = false; });
            commands_.MMnuEditItem_Click(8);
            ui::DoEvents();
            replaced = true;
        }
    }

    // Where the lines go: before the line under the line cursor.
    const QString task = state_.TaskCurrentlyOpen;
    // Must follow the deletion: the place, the shift and the room below are all computed from
    // LastLineOfTask.
    GetLastLineOfTask();
    if (replaced) {
        CurrentLine = SelectedFirstLine;
    } else {
        // A line cursor without a current record raises an error when its field is read; the lines
        // are then added after the task's last one.
        try {
            CurrentLine = MRecordset->Fields(LineNumber).asInt();
        } catch (const basic::Error&) {
            CurrentLine = LastLineOfTask + 1;
        }
    }
    CurrentLine = std::max<int32_t>(1, CurrentLine);
    const int32_t later = std::max<int32_t>(0, LastLineOfTask - CurrentLine + 1);
    const int room = std::clamp<int>(LastLineNumber - (CurrentLine - 1) - later, 0, int(records.size()));

    // The quantities that stay, asked once.
    bool keep = false;
    if (replaced && !keptQuantities.empty() && !GroupInserting && room > 0) {
        // A single line whose file quantity is 0 or 1 takes the old quantity without a question.
        // In the other cases the user decides once for all the lines.
        const double first = records.front().quantity;
        if ((first == 0 || first == 1) && room == 1)
            keep = true;
        else
            keep = ui::MsgBox(T("Souhaitez vous conserver les quantités présentes sur les lignes de minutes "
                                "sélectionnées ?"),
                              ui::vbYesNo | ui::vbQuestion, T("Conserver les quantités ?")) == ui::vbYes;
    }
    // The deletion ran with the recalculation suspended, so the figures have to be recalculated
    // even if the new lines would not require it.
    if (replaced)
        MinuteInErrorCalc = true;

    // Field sizes of the schema: a longer text is cut.
    const auto sizeOf = [&](Field f) {
        // The size comes from the open table itself; 255 stands in only when the field cannot be
        // read.
        try {
            return int(TableRecordset->Fields(f).Size());
        } catch (const basic::Error&) {
            return 255;
        }
    };
    const int descriptionSize = std::min(250, sizeOf(Description)), unitSize = sizeOf(Unit),
              sourceSize = sizeOf(DatabaseSource), referenceSize = sizeOf(Reference),
              famillySize = sizeOf(Familly), userSize = sizeOf(UserDefinedField), supplierSize = sizeOf(Supplier),
              timeUnitSize = sizeOf(TimeUnit);
    QString articleSource = FileOfBase;
    articleSource.remove(QLatin1Char('"'));
    bool currencyWarned = false, baseWarned = false;
    // Taken once, so that all the lines of one insertion carry the same AlterDate.
    const double now = basic::Now();
    try {
        BillArithmetic::Transaction transaction(window_.MyWorkspace());
        if (room > 0 && later > 0) {
            database->Execute(
                L("UPDATE Minute SET LineNumber = LineNumber + ? WHERE TaskIndex = ? AND LineNumber >= ?"),
                {kShiftOffset, task, CurrentLine});
            // The condition selects the lines just moved by their number alone, so ordinary line
            // numbers have to stay below kShiftOffset.
            database->Execute(
                L("UPDATE Minute SET LineNumber = LineNumber - ? WHERE TaskIndex = ? AND LineNumber >= ?"),
                {kShiftOffset - room, task, kShiftOffset});
        }
        for (int i = 0; i < room; ++i) {
            const TransferLine& r = records[size_t(i)];
            // The currency: its line number, or its code looked up among the quotation's.
            int currency = 0;
            double asNumber = 0;
            if (basic::TryParseNumber(r.currency, asNumber)) {
                // Clamped because the currency table is indexed up to 99: 120 becomes 99 and a
                // negative number becomes 0.
                currency = basic::ClampToInt(asNumber, 0, 99);
            } else {
                const QString code = basic::Trim(r.currency.left(3).toUpper());
                // An empty code leaves the currency at 0 and raises no warning.
                if (!code.isEmpty()) {
                    // 99 is set first as the fallback; the first matching code from 1 upwards
                    // replaces it.
                    currency = 99;
                    for (int c = 1; c <= 99; ++c)
                        if (basic::Trim(slot->CurrencyCodes[size_t(c)]).compare(code, Qt::CaseInsensitive) == 0) {
                            currency = c;
                            break;
                        }
                    // 99 can mean either that nothing matched or that entry 99 itself carries the
                    // code, so that entry is compared again before the currency is called unknown.
                    if (currency == 99 &&
                        basic::Trim(slot->CurrencyCodes[99]).compare(code, Qt::CaseInsensitive) != 0) {
                        // The lines of an unknown currency need a recalculation once it exists.
                        MinuteInErrorCalc = true;
                        // One message per insertion, however many lines are concerned; the
                        // recalculation flag above is still set for each of them.
                        if (!currencyWarned) {
                            currencyWarned = true;
                            ui::MsgBox(T("La monnaie spécifiée dans la base de données (") + code +
                                           T(") n'existe pas dans la rubrique 'Taux de change'.") +
                                           QStringLiteral("\r\r") +
                                           T("Ajoutez la et ré-importez les articles si besoin ! ") +
                                           QStringLiteral("\r") +
                                           T("La monnaie N°99 va être affectée aux articles en cause."),
                                       ui::vbCritical, T("ATTENTION"));
                        }
                    }
                }
            }
            double price = r.price, discount = r.discount;
            // The discount is taken into the price and then cleared so that it does not count
            // twice: 200 with a discount of 15 is stored as 200 - 200 * 15 / 100 = 170, with
            // discount 0.
            if (ImportWithNoPriceOff) {
                QString d = r.discountText.isEmpty() ? QStringLiteral("0") : r.discountText;
                price = price - price * TransferFile::ReadNumber(d) / 100;
                discount = 0;
            }
            double quantity = r.quantity;
            if (!GroupInserting) {
                // Quantities are matched by position. With 3 lines replaced by 5 articles, the
                // fourth and fifth have no old quantity and get 0.
                if (keep && i < 1000)
                    quantity = size_t(i) < keptQuantities.size() ? keptQuantities[size_t(i)] : 0;
                // An article with a quantity changes the task's figures, one without leaves them
                // as they are. Group lines need no flag here, since inserting a group asks for the
                // recalculation by itself.
                if (quantity != 0)
                    MinuteInErrorCalc = true;
            }
            // Clamped because it serves as an index into the hourly rate names just below. Kind 0
            // gets no time unit, nor does a group line marked as having no labour.
            const int timeKind = basic::ClampToInt(r.timeKind, 0, 99);
            QString timeUnit;
            if (!(GroupInserting && r.noLabour) && timeKind > 0)
                timeUnit = RateNames::SplitRateName(slot->HourlyRateNames[size_t(timeKind)]).unit;
            QString source;
            if (GroupInserting) {
                // The base name comes from the file, so it passes the same test as the transfer
                // file's own name. Path number 3 gives "03 - " before the name; without a positive
                // number the name stands alone.
                if (!r.baseName.isEmpty() && BareFileName(r.baseName)) {
                    source = r.pathNumber > 0
                                 ? QStringLiteral("%1 - ").arg(r.pathNumber, 2, 10, QLatin1Char('0')) + r.baseName
                                 : r.baseName;
                } else if (!r.baseName.isEmpty() && !baseWarned) {
                    // Only the first refused name is shown; later lines with such a name are
                    // inserted without a source and without a message.
                    baseWarned = true;
                    ui::MsgBox(T("La base d'origine d'une ligne du groupe (") + r.baseName +
                                   T(") n'est pas un simple nom de fichier : la ligne est insérée sans base "
                                     "d'origine."),
                               ui::vbExclamation, T("ATTENTION"));
                }
            } else {
                source = ThatWasAVDB ? r.source : articleSource;
            }
            // The values follow the column list by position, so a column added to one has to be
            // added at the same place in the other. FreeDouble2 is the field in which a forced
            // price typed into the sheet is also stored.
            database->Execute(
                L("INSERT INTO Minute (TaskIndex, LineNumber, Description, Reference, Familly, "
                  "UserDefinedField, "
                  "Supplier, Unit, Quantity, PricePerUnit, LocalDouble, SupplyKind, PriceOff, TimePerUnit, "
                  "TimeKind, FreeDouble2, TimeUnit, ArticleDate, AlterDate, DatabaseSource, FreeField, "
                  "IndexForWholeMinute) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                  "?, 0)"),
                {task,
                 CurrentLine + i,
                 r.description.left(descriptionSize),
                 r.reference.left(referenceSize),
                 r.familly.left(famillySize),
                 r.userField.left(userSize),
                 r.supplier.left(supplierSize),
                 r.unit.left(unitSize),
                 quantity,
                 price,
                 currency,
                 basic::ClampToInt(r.supplyKind, 0, 99),
                 discount,
                 r.timePerUnit,
                 timeKind,
                 r.forcedPrice,
                 timeUnit.left(timeUnitSize),
                 r.articleDate,
                 now,
                 source.left(sourceSize),
                 AttributesOf(r, GroupInserting, cursorInGroup)});
        }
        // The renumbering and all the inserted lines are committed together. LastLineOfTask and
        // the cursors are changed only after this, so a failure leaves them alone.
        transaction.Commit();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "build-up: the transferred lines were not inserted:" << e.what();
        ui::MsgBox(T("Les lignes n'ont pas pu être insérées dans la minute : ses lignes sont restées telles qu'elles "
                     "étaient.") +
                       ForMainOnly::ErrorLines(e.Number(), e.Description()),
                   ui::vbCritical, QString());
        return;
    }

    // Set only when the cursor's row was selected on the user's behalf; the cursor goes back to
    // the column it had before that.
    if (restoreColumn > 0)
        book.SetActiveCell(book.Row(), restoreColumn);
    // The lines went in before the cursor line or after the task's last: its last line follows.
    if (room > 0)
        LastLineOfTask = std::max(LastLineOfTask, CurrentLine - 1) + room;
    // A group's lines go in before the line under the cursor, which stays under it: the next
    // group of a series follows the one before.
    const int32_t cursorLine = GroupInserting && !replaced ? CurrentLine + room : CurrentLine;
    LogFailureOf("build-up: the cursors on the inserted lines", [&] {
        // The clone accepts the next existing line, while the line cursor below wants the exact
        // number. A group added after the last line aims one past the end, so both then go to the
        // task's end.
        MCloneRecordset->Seek(QStringLiteral(">="), task, cursorLine);
        if (MCloneRecordset->NoMatch())
            SeekCloneToTaskEnd();
        MRecordset->Seek(QStringLiteral("="), task, cursorLine);
        if (MRecordset->NoMatch())
            SeekMinuteToTaskEnd();
    });
    // The recalculation lays the sheet itself; only a sheet left unrecalculated is laid here.
    const bool recalculate = (MinuteInErrorCalc || GroupInserting) && !RecalcSuspended;
    // Inserting a group recalculates even when no line raised the flag, unless RecalcSuspended is
    // set.
    if (recalculate)
        MinuteRecalcTask();
    // The two differ only when a group pushed the cursor line down by room rows; the active cell
    // follows it by as many.
    if (cursorLine != CurrentLine)
        book.SetActiveCell(book.Row() + room, book.Col());
    else if (!recalculate)
        LogFailureOf("build-up: the sheet laid again", [&] {
            ForMainOnly::ReloadMinuteGrid(window_, activeRow, activeCol, false, 0, 0, QString(), topRow);
        });
    // Also reached when the task had no room left, so it does not tell that lines were added; room
    // does.
    Succeeded = true;
    // The other case collapsed its selection before the insertion; here the selection was needed
    // for the deletion and for the insertion place.
    if (ReplaceTheCurrentSelection)
        Cursor().CollapseMinuteSelection();
}
