// The group shown turned into lines of the open build-up sheet: its lines' quantities (the
// results of its calculation workbook for a calculation group), each line's article found again
// in its source base, the transfer file written through the one codec, results of the workbook
// written back into the quotation's environment, and the insertion by the quotation window.
#include "bases/groups/GroupWindowInsertion.h"

#include "bases/Log.h"
#include "bases/groups/GroupSourceLookup.h"
#include "bases/groups/GroupTransferRecords.h"
#include "bases/groups/GroupWindowCalc.h"
#include "bases/groups/GroupWindowContent.h"
#include "bases/groups/GroupWindowList.h"
#include "bases/groups/GroupWindowState.h"
#include "bases/groups/ListGroupMatrix.h"
#include "bases/groups/ListGroupMatrix_Private.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/fs/File.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotefile/ArticleTransferLink.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/QuotationFileLink.h"
#include "quotefile/QuotationFileWindow.h"

#include <cmath>

using namespace groupwindow;

namespace GroupTransfer {

namespace {

// Exactly the given width: longer text is cut, shorter text is filled with blanks. "AB" at width 4
// becomes "AB" and two blanks.
QString Fixed(const QString& text, int width) {
    return text.left(width).leftJustified(width, QLatin1Char(' '));
}

// A field as its record line carries it: numbers with the user's separator, dates as serials.
QString Line(const QVariant& v) {
    // An empty value still yields a line, an empty one. The records are read by position, so
    // leaving it out would shift every field after it.
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::Char:
    case QMetaType::SChar:
        return TransferFile::Number(v.toDouble());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return TransferFile::Date(v);
    default:
        return v.toString();
    }
}

} // namespace

// Splits a name over 250 characters at a space between positions 250 and 125, taking the last one.
// Without such a space it cuts after 124: 600 characters without spaces give pieces of 124, 124,
// 124 and 228. After nine cuts the remainder stays whole and HeaderRecords trims it to 250. An
// empty name still gives one empty piece, so there is always a last one.
QStringList HeaderPieces(const QString& groupName) {
    QStringList pieces;
    QString rest = groupName.trimmed();
    while (rest.size() > 250 && pieces.size() < 9) {
        int cut = 124;
        for (int p = 250; p >= 125; --p)
            if (rest.at(p - 1) == QLatin1Char(' ')) {
                cut = p;
                break;
            }
        pieces << rest.left(cut).trimmed();
        rest = rest.mid(cut).trimmed();
    }
    pieces << rest;
    return pieces;
}

// One record for each piece of the name. Only the last carries the quantity, reference, unit and
// price; the earlier ones are titles. Each record has fifteen lines, like those of ArticleRecord
// and UnresolvedRecord, and the group marker takes the third, where an article has its family.
std::vector<TransferFile::Block> HeaderRecords(const Header& h) {
    std::vector<TransferFile::Block> records;
    const QStringList pieces = HeaderPieces(h.name);
    const QString date = TransferFile::Number(h.now);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const bool last = i == pieces.size() - 1;
        TransferFile::Block b;
        if (last) {
            // "0.000" with the separator every number of the file carries.
            QString quantity = QString::number(h.quantity, 'f', 3);
            // QString::number writes a point whatever the user's settings, so 2.5 becomes "2.500"
            // and then "2,500" where the separator is a comma.
            quantity.replace(QLatin1Char('.'), DecimalSeparator);
            b << TransferFile::ComposeGroupLine({quantity, h.pathSlot, h.baseFileName, Fixed(pieces[i], 250)});
            b << Fixed(h.reference, 20) << TransferFile::kGroupAmount;
        } else {
            b << QString(100, QLatin1Char(' ')) + Fixed(pieces[i], 250) << QString() << TransferFile::kGroupTitle;
        }
        b << QString(20, QLatin1Char(' ')) << QString(20, QLatin1Char(' '));
        b << (last ? h.unit : QString());
        for (int l = 7; l <= 12; ++l)
            b << QString();
        b << date << date;
        // The group's own price is written when option 32 is set and 64 is not: options 32 give
        // the selling price, options 96 give 0. ArticleRecord tests the same bits, and the two
        // must stay in step.
        const bool price = last && (h.insertOptions & 32) && !(h.insertOptions & 64);
        b << TransferFile::Number(price ? h.sellingPrice : 0.0);
        records.push_back(b);
    }
    return records;
}

// An empty text means that no quantity was entered, which differs from a written zero.
// TransferGroupToMinute decides which applies.
QString QuantityText(double quantity, bool empty) {
    return empty ? QString() : TransferFile::Number(quantity);
}

// Fifteen lines in fixed order, from the composed description line to the selling price. Adding,
// dropping or moving one here means doing the same in HeaderRecords and UnresolvedRecord.
TransferFile::Block ArticleRecord(const QString& quantityText, const GroupSourceLookup::Result& a,
                                  bool timeNotCounted, int insertOptions, double groupSellingPrice) {
    TransferFile::Block b;
    QString description = TransferFile::Text(a.Field("Description"));
    if (timeNotCounted)
        description += TransferFile::kTimeNotCounted;
    b << TransferFile::ComposeGroupLine(
        {quantityText, QStringLiteral(" %1").arg(a.pathNumber), a.openedFileName, description});
    for (const char* f : {"Reference", "Familly", "UserDefinedField", "Supplier", "Unit", "Currencies", "SupplyKind"})
        b << Line(a.Field(f));
    // For an article priced by a calculation sheet, time, price and discount come from its results
    // instead of the base's fields. The three tests must agree, or the line would mix both
    // sources.
    b << (a.fromCalcSheet ? TransferFile::Number(a.calcTime) : Line(a.Field("WorkTime")));
    b << Line(a.Field("KindOfWork"));
    b << (a.fromCalcSheet ? TransferFile::Number(a.calcPrice) : Line(a.Field("HardPrice")));
    // Order of precedence: the calculation sheet's discount, then the one found in the discount
    // file, then the article's own field.
    b << (a.fromCalcSheet      ? TransferFile::Number(a.calcDiscount)
          : a.discountFromFile ? TransferFile::Number(a.fileDiscount)
                               : Line(a.Field("PriceOff")));
    b << TransferFile::Date(a.Field("BaseDate")) << TransferFile::Date(a.Field("AlterDate"));
    // The field is read only where the base has forced prices; a null there counts as 0.
    const QVariant forced = a.forcedPriceBase ? a.Field("SellingPriceForced") : QVariant();
    const QString forcedText = forced.isNull() ? TransferFile::Number(0.0) : Line(forced);
    // Take an article with a forced price of 12. Under option 64 it keeps 12, while an article
    // from a base without forced prices gets -1. Under option 32 alone, a group price of 150 gives
    // -1 to every article, forced or not; a group price of 0 falls through to the last case, which
    // writes 12, or 0 without forced prices.
    if (insertOptions & 64)
        b << (a.forcedPriceBase ? forcedText : TransferFile::Number(-1.0));
    else if ((insertOptions & 32) && groupSellingPrice != 0)
        b << TransferFile::Number(-1.0);
    else
        b << (a.forcedPriceBase ? forcedText : TransferFile::Number(0.0));
    return b;
}

TransferFile::Block UnresolvedRecord(const QString& quantityText, const std::array<QString, 5>& keys, double now) {
    TransferFile::Block b;
    b << TransferFile::ComposeGroupLine({quantityText, QString(), QString(), keys[0]});
    // Reference, family, user field, supplier: the record's order.
    b << keys[1] << keys[2] << keys[4] << keys[3];
    for (int l = 6; l <= 12; ++l)
        b << QString();
    const QString date = TransferFile::Number(now);
    b << date << date << TransferFile::Number(0.0);
    return b;
}

} // namespace GroupTransfer

namespace {

// The number a quantity cell shows, spaces and apostrophes (digit grouping) left out.
bool QuantityOf(const sheet::Workbook& book, int sheetNo, int row, double& out) {
    // False means the cell holds no usable number: an error, a logical value, unreadable text or a
    // number that is not finite. An empty cell, or one with only spaces and apostrophes, is a
    // valid 0.
    const sheet::CellValue v = book.ValueSRC(sheetNo, row, 1);
    if (v.kind == sheet::CellKind::Number) {
        out = v.number;
        return std::isfinite(out);
    }
    if (v.kind == sheet::CellKind::Empty) {
        out = 0;
        return true;
    }
    if (v.kind != sheet::CellKind::Text)
        return false;
    QString text = v.text;
    text.remove(QLatin1Char(' ')).remove(QLatin1Char('\''));
    if (text.isEmpty()) {
        out = 0;
        return true;
    }
    // Tried as it stands first, then with the user's separator turned into a point: "1 250,5" has
    // become "1250,5" and is read as 1250.5.
    return basic::TryParseNumber(text, out) ||
           basic::TryParseNumber(QString(text).replace(DecimalSeparator, QStringLiteral(".")), out);
}

} // namespace

void GroupWindowInsertion::ReportCheckProblem(const QString& line) {
    // The flag is raised before the file is looked at, so a problem counts even when no report is
    // open or the line cannot be written. A failed write is logged and the check goes on.
    state_.CheckErrorsFound_ = true;
    if (!state_.CheckReportFile_)
        return;
    try {
        state_.CheckReportFile_->Print(line);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "group check: the report line was not written:" << e.what();
    }
}

// Runs in stages: refuse an empty group, test the calculated quantities, count the rows, build the
// records in memory, write the file, hand it to the quotation. In check mode it stops after the
// walk over the rows and only reports. The flag failed becomes true for a refusal, an error or an
// unsuccessful insertion; a group without articles, or a call outside the "M" context, returns
// with it false.
void GroupWindowInsertion::TransferGroupToMinute(bool checkMode, bool replaceCurrent, double quantity,
                                                 bool& failed, bool oneOfSeveral, bool positioned) {
    failed = false;
    sheet::Workbook& book = window_.Content().ContentBook();
    const int sheetNo = window_.Content().ArticleSheet();
    const int first = window_.Content().FirstArticleRow();
    const QString listedName = window_.List().ListText(window_.F1BookGROUP[0]->Row(), 2);
    bool empty = true;
    try {
        // If the cell cannot be read, empty keeps its initial true and the group is treated as
        // having no articles.
        empty = book.TextSRC(sheetNo, first, 8).trimmed().isEmpty();
    } catch (const basic::Error&) {
    }
    if (empty) {
        ui::MsgBox(T("Aucun article dans le groupe : ") + listedName, ui::vbInformation, T("Pas d'article"));
        return;
    }
    if (!checkMode && ForMainOnly::GetWhereAmI() != QLatin1String("M"))
        return;

    if (!positioned) {
        bool nomatch = false;
        // The group's name, reference, unit and price are read from the recordset further down, so
        // it must stand on the group shown in the list. With positioned true the caller has seen
        // to that.
        window_.List().ConforGroupRecordsetToGrid(nomatch);
    }
    // The window's controls, the sheet's repainting and the progress panel come back on every way
    // out.
    window_.EnableDisable(false, false);
    window_.F1BookGROUP[1]->SetRepaint(false);
    const int activeSheet = book.Sheet();
    // Set up right after the controls are disabled, so each return below passes through it. When
    // this group is one of several, the panel stays and the controls stay disabled, so they do not
    // flicker between groups.
    ScopeExit restore([&] {
        try {
            book.SetSheet(activeSheet);
        } catch (const basic::Error&) {
        }
        window_.F1BookGROUP[1]->SetRepaint(true);
        if (!oneOfSeveral) {
            window_.SSPanel2->hide();
            window_.EnableDisable(true, false);
        }
    });
    const int lastRow = std::max(first, book.LastDataRow(sheetNo));

    // A calculation group: its apparent unit and quantity, and quantities that all compute.
    QString apparentUnit;
    double apparentQuantity = 0;
    if (state_.IntelliGroup) {
        // The unit is cut to ten characters before its quotation marks are removed. A "0" counts
        // as no unit, and the group's own unit is then used in the header.
        QString unit = book.TextSRC(1, 1, 27);
        if (unit.size() > 10)
            unit = unit.left(10);
        unit.remove(QLatin1Char('"'));
        if (unit.trimmed() != QLatin1String("0"))
            apparentUnit = unit.trimmed();
        const auto aa2 = book.TryNumberSRC(1, 2, 27);
        // No number in the cell gives 0, which makes the header fall back on the requested
        // quantity.
        apparentQuantity = aa2 ? *aa2 : 0;
        for (int r = first; r <= lastRow; ++r) {
            double q = 0;
            // All quantities are tested before any record is built, so one bad result stops the
            // import with nothing written. A check skips this test.
            if (!checkMode && !QuantityOf(book, sheetNo, r, q)) {
                // Repainting is switched on early so that the recalculated sheet is visible behind
                // the message.
                window_.F1BookGROUP[1]->SetRepaint(true);
                book.Calc().Recalc();
                ui::MsgBox(T("Une quantité n'est pas calculée correctement dans le tableur du groupe (Erreur : ") +
                               book.TextSRC(sheetNo, r, 1) + T("). Editez le calcul pour vérifier !"),
                           ui::vbCritical, T("Erreur de calcul de quantité"));
                failed = true;
                return;
            }
        }
    }

    // The rows to process.
    int count = 0;
    for (int r = first; r <= lastRow; ++r) {
        double q = 0;
        // In a calculation group only rows with a readable quantity other than 0 count; in an
        // ordinary group every row does.
        if (!state_.IntelliGroup || (QuantityOf(book, sheetNo, r, q) && q != 0))
            ++count;
    }
    // A single counted row with columns 2 to 6 blank throughout the sheet is an empty line rather
    // than an article, so the count drops to 0 and the question below is asked.
    if (count == 1) {
        bool blank = true;
        for (int r = first; r <= lastRow && blank; ++r)
            for (int c = 2; c <= 6; ++c)
                blank = blank && book.TextSRC(sheetNo, r, c).trimmed().isEmpty();
        if (blank)
            count = 0;
    }
    bool importAll = false;
    if (checkMode) {
        count = lastRow - first + 1;
    } else if (count == 0) {
        const QString text =
            (state_.IntelliGroup ? T("Le calcul renvoie une quantité de zéro pour tous les articles.")
                          : T("La quantité de tous les articles est à zéro.")) +
            kCrLf + kCrLf +
            (state_.IntelliGroup ? T("Souhaitez-vous tout de même importer l'ensemble des articles ?")
                          : T("Souhaitez-vous tout de même importer le groupe ?"));
        // The second button, No, is the default. No and Cancel both end the import as failed.
        if (ui::MsgBox(text, ui::vbYesNoCancel | ui::vbQuestion | ui::vbDefaultButton2, T("Pas d'article quantifié")) !=
            ui::vbYes) {
            failed = true;
            return;
        }
        // Without this flag the walk would skip the zero rows the user has just agreed to import.
        // The count is widened to all rows for the same reason.
        importAll = true;
        count = lastRow - first + 1;
    }

    if (!window_.SSPanel1->isVisible()) {
        window_.SSPanel2->show();
        window_.SSPanel2->raise();
    }
    window_.Timer1->SetEnabled(false);
    window_.SSPanel2->SetCaption(T("VERIFICATION"));

    // The walk.
    const bool header = !(QuotationEnvirWord() & 64);
    // Read once, so all records built here that carry the current time agree.
    const double now = checkMode ? 0 : basic::Now();
    std::array<bool, 5> recognise{};
    // A tick box that does not exist counts as not ticked.
    for (size_t i = 0; i < 5; ++i)
        recognise[i] = window_.SSCheck1[i] && window_.SSCheck1[i]->Value() == ui::vbChecked;
    // One lookup serves the whole walk and is closed after it. A check passes in its own source
    // bases.
    GroupSourceLookup lookup(recognise, checkMode, checkMode ? state_.CheckSourceBases_ : nullptr);
    std::vector<TransferFile::Block> records;
    bool goOn = false;
    int processed = 0;
    double groupPrice = 0;
    QString groupReference, groupUnit;
    try {
        const QVariant p = state_.GroupRecordset->Fields(QStringLiteral("GroupSellingPrice")).Value();
        groupPrice = p.isNull() ? 0 : p.toDouble();
        groupReference = TextOf(state_.GroupRecordset->Fields(QStringLiteral("GroupReference")).Value());
        groupUnit = TextOf(state_.GroupRecordset->Fields(QStringLiteral("GroupUnit")).Value()).trimmed();
    } catch (const basic::Error& e) {
        // Unreadable figures do not stop the import: whatever was not read stays 0 or empty.
        qCWarning(lcBases) << "group window: the group's figures cannot be read:" << e.what();
    }
    const QString groupName = [&] {
        try {
            return TextOf(state_.GroupRecordset->Fields(QStringLiteral("GroupName")).Value());
        } catch (const basic::Error&) {
            return listedName;
        }
    }();
    // Stops once the counted rows are done. With calculated quantities 2, 0, 3, 0 the count is 2:
    // the second row is skipped and the walk ends after the third.
    for (int r = first; r <= lastRow && processed < count; ++r) {
        double q = 0;
        QuantityOf(book, sheetNo, r, q);
        if (state_.IntelliGroup && !checkMode && !importAll && q == 0)
            continue;
        ++processed;
        // A check shows its own panel.
        const bool progress = !checkMode || window_.SSPanel2->isVisible();
        if (progress)
            window_.SSPanel2->SetCaption(QStringLiteral("%1 / %2").arg(processed).arg(count));
        // Other windows keep painting between rows; the user's input waits for the end. A check
        // lets them paint as often as its walk does.
        if (checkMode && state_.CheckSourceBases_)
            state_.CheckSourceBases_->LetEventsRun(true);
        else
            ui::DoEventsExceptUserInput();
        GroupSourceLookup::Request request;
        // Columns 2 to 6 hold the five search keys, column 7 the path number and column 8 the name
        // of the base.
        for (size_t k = 0; k < 5; ++k)
            request.keys[k] = book.TextSRC(sheetNo, r, int(k) + 2);
        request.path = book.NumberSRC(sheetNo, r, 7);
        request.baseName = book.TextSRC(sheetNo, r, 8);
        const GroupSourceLookup::Result found = lookup.Locate(request);
        const QString prefix = request.keys[0] + QStringLiteral(" / ") + request.keys[1] + QStringLiteral(" : ");
        // Abandon concerns the discount file as a whole, so the walk ends at once, in a check as
        // well, and nothing is inserted.
        if (found.outcome == GroupSourceLookup::Outcome::Abandon) {
            if (checkMode) {
                ReportCheckProblem(prefix + T("Fichier remises.rem introuvable"));
            } else if (found.status == T("REMISES INTROUVABLES")) {
                ui::MsgBox(T("Le fichier 'Remises.rem' n'est pas présent dans le répertoire ") + DataPaths[9] + kCrLf +
                               kCrLf + T("Importez le via la fonction 'mise à jour bases WEB'"),
                           ui::vbCritical);
            } else {
                ui::MsgBox(T("Fichier remises inaccessible") + QStringLiteral(" (") + DataPaths[9] +
                               QStringLiteral("Remises.rem)"),
                           ui::vbCritical);
            }
            failed = true;
            return;
        }
        if (progress)
            window_.SSPanel2->SetCaption(found.status);
        if (found.outcome == GroupSourceLookup::Outcome::Unresolved) {
            if (checkMode) {
                ReportCheckProblem(prefix + found.report);
            } else if (!goOn) {
                // The question is asked for the first article not found. A yes is remembered in
                // goOn, and later ones in the same group pass without asking.
                ui::Beep();
                if (ui::MsgBox(T("Malgré l'erreur affichée, le groupe peut être importé si vous le souhaitez.") +
                                   kCrLf +
                                   T("Vous pourrez localiser les articles en erreur après import en vérifiant si les "
                                     "champs ont été importés.") +
                                   kCrLf + kCrLf + T("Souhaitez vous continuer l'import de ce groupe ?"),
                               ui::vbYesNo | ui::vbQuestion) != ui::vbYes) {
                    failed = true;
                    return;
                }
                goOn = true;
            }
        }
        if (checkMode && !lookup.DiscountReport().isEmpty())
            ReportCheckProblem(prefix + lookup.DiscountReport());
        // A check only reports; it writes no transfer file.
        if (checkMode)
            continue;
        // The heading goes in just before the first article. Every row below adds a record, so the
        // list is empty only at that moment and the heading cannot be repeated.
        if (records.empty() && header) {
            GroupTransfer::Header h;
            h.name = groupName;
            // With 2 requested and 10 as the calculated quantity, the heading shows 10, while a
            // row with quantity 3 is written as 2 times 3, so 6.
            h.quantity = state_.IntelliGroup && apparentQuantity != 0 ? apparentQuantity : quantity;
            h.pathSlot = QStringLiteral(" %1").arg(state_.MyPathNum);
            h.baseFileName = Wendrix::GetFileNameOfPath(state_.ZeFullBaseName);
            h.reference = groupReference;
            h.unit = state_.IntelliGroup && !apparentUnit.isEmpty() ? apparentUnit : groupUnit;
            h.sellingPrice = groupPrice;
            h.insertOptions = GroupInsertOptions;
            h.now = now;
            for (TransferFile::Block& b : GroupTransfer::HeaderRecords(h))
                records.push_back(std::move(b));
        }
        const QString quantityText =
            GroupTransfer::QuantityText(q * quantity, !state_.IntelliGroup && q == 0);
        const bool found_ = !found.fields.empty();
        if (found_)
            records.push_back(GroupTransfer::ArticleRecord(
                quantityText, found, book.TextSRC(sheetNo, r, 9).trimmed().toUpper() == QLatin1String("NON"),
                GroupInsertOptions, groupPrice));
        else
            records.push_back(GroupTransfer::UnresolvedRecord(quantityText, request.keys, now));
    }
    lookup.Close();
    if (checkMode)
        return;

    // The environment written back by the workbook.
    if (state_.IntelliGroup)
        window_.Calc().WriteBackEnvironment();

    // The file, written once with its final count.
    const QString path = TransferFile::Path();
    try {
        // The number of records includes the heading's, which may be several for a long name.
        TransferFile::Write(path, int(records.size()), records);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "group window: the transfer file was not written:" << e.what();
        try {
            // A half-written file is removed so that it cannot be taken for a complete transfer.
            // If the removal fails too, the user still gets the message about the write.
            if (fs::FileExists(path))
                fs::Kill(path);
        } catch (const basic::Error&) {
        }
        ui::MsgBox(T("Le fichier de transfert ") + path + T(" ne peut pas être écrit : le groupe n'a pas été importé.") +
                       kCrLf + kCrLf + e.Description(),
                   ui::vbCritical, T("ERREUR"));
        failed = true;
        return;
    }
    ArticleTransferLink* quotation = CurrentArticleTransferLink();
    bool succeeded = false;
    if (quotation) {
        // The base's file name with the path number filled up to two digits: path 3 ends in " -
        // 03".
        const QString designation = Wendrix::GetFileNameOfPath(state_.ZeFullBaseName) +
                                    QStringLiteral(" - %1").arg(state_.MyPathNum, 2, 10, QLatin1Char('0'));
        int32_t line = 0;
        try {
            quotation->MinuteInsertArticles(true, quotation->ImportWithNoPriceOffValue(), designation, QString(), line,
                                            replaceCurrent, designation, TransferFile::kFileName, false, succeeded);
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "group window: the group was not inserted:" << e.what();
            ui::MsgBox(T("Le groupe n'a pas pu être inséré dans la minute.") +
                           ForMainOnly::ErrorLines(e.Number(), e.Description()),
                       ui::vbCritical, T("ERREUR"));
            succeeded = false;
        }
    }
    // Covers both a refused insertion and the case where no quotation is open, since succeeded
    // then keeps its initial false.
    if (!succeeded)
        failed = true;
    window_.GiveFocusToSSSheet();
}

// 0 stands for no open quotation, which callers read as no option bit set.
int GroupWindowInsertion::QuotationEnvirWord() const {
    const ArticleTransferLink* quotation = CurrentArticleTransferLink();
    return quotation ? quotation->EnvirWordValue() : 0;
}

