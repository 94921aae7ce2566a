/*
 * Copies chosen fields of one build-up line to the lines of the quotation that agree with it on
 * the chosen recognition fields. The dialog calls back through the link, and CarryOver builds one
 * condition from the source line, notes the tasks it matches, updates their lines and has
 * MarkTasks mark those tasks for recalculation. All of this runs in one transaction, so an
 * exception before the commit undoes the lines and the marks together. The source line is read
 * through the build-up's clone recordset, which must stand on it throughout.
 */
#include "quotewin/buildup/BuildUpCarryOver.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "printing/RecapSums.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"

#include <QSet>

using namespace BuildUpFields;

namespace {

// The recognition fields, in the order of the dialog's boxes; fields are reached by name, whatever
// their place in the file's layout.
constexpr const char* kKeyFields[5] = {"Description", "Reference", "Supplier", "Familly", "UserDefinedField"};
// The carried fields of boxes 0 to 15; box 16 carries the user-defined columns.
constexpr const char* kCarriedFields[16] = {"Description", "Unit",        "Quantity",    "PricePerUnit",
                                            "LocalDouble", "SupplyKind",  "PriceOff",    "CoeffOnPrice",
                                            "TimePerUnit", "TimeKind",    "CoeffOnTime", "Reference",
                                            "Supplier",    "Familly",     "UserDefinedField", "FreeDouble2"};

// A failure the window already told the user of.
struct Told : basic::Error {
    using basic::Error::Error;
};

// The numbers are positions in kCarriedFields, so a change in that table's order has to be
// followed here. Boxes 5 and 9, the kinds of supply and of time, do not count as text and are
// carried untouched.
bool IsText(int box) {
    return box <= 1 || (box >= 11 && box <= 14);
}

} // namespace

// The dialog keeps using the link, and both live on this stack frame: the link is declared first
// so that it outlives the dialog, and the call must be modal.
void BuildUpCarryOver::Show(Poste& window) {
    BuildUpCarryOver link(window);
    ReportData dialog(link, &window);
    ui::ShowModal(dialog, window);
}

bool BuildUpCarryOver::HasUserColumns() const {
    return window_.BuildUp().ThereAreAddedColsInODBC;
}

int BuildUpCarryOver::LineCount() {
    const db::RecordsetPtr r = window_.State().MinuteObjectDatabase->OpenRecordset(
        QStringLiteral("SELECT COUNT(*) FROM Minute"), db::dbOpenSnapshot);
    const int n = r->Fields(0).Value().toInt();
    r->Close();
    return n;
}

// Texts are trimmed and a Null text becomes an empty one, while other fields keep their raw value,
// Null included. The names come from the recordset's own fields, ready to be put into the SQL.
std::vector<BuildUpCarryOver::Carried> BuildUpCarryOver::CarriedValues(const CarryOverChoice& choice) const {
    PosteBuildUp& buildUp = window_.BuildUp();
    db::Recordset& source = *buildUp.MCloneRecordset;
    std::vector<Carried> carried;
    for (int i = 0; i < 16; ++i) {
        if (!choice.carried[size_t(i)])
            continue;
        const db::Field& f = source.Fields(QString::fromLatin1(kCarriedFields[i]));
        carried.push_back({f.Name(), IsText(i) ? QVariant(basic::Trim(TextOf(f))) : f.Value()});
    }
    if (choice.carried[16] && buildUp.ThereAreAddedColsInODBC) {
        // The user-defined fields are found through the sheet's columns, so only those that have a
        // column are carried. A field shown in two columns is taken once, to keep it from being
        // named twice in the UPDATE.
        QSet<int> seen;
        for (int col = 4, last = buildUp.Book().MaxCol(); col <= last; ++col) {
            const int field = buildUp.GetTheStoredColInt(col);
            if (field < FirstFreeNumber || field > LastField || seen.contains(field))
                continue;
            seen.insert(field);
            const QString name = RecapSum::UserFieldName(field);
            carried.push_back({name, source.Fields(name).Value()});
        }
    }
    return carried;
}

// Gives the number of matching lines, 0 when there are none, or no value when the carry-over was
// undone.
std::optional<int> BuildUpCarryOver::CarryOver(const CarryOverChoice& choice) {
    PosteState& state = window_.State();
    PosteBuildUp& buildUp = window_.BuildUp();
    db::Database& d = *state.MinuteObjectDatabase;
    // The command's undo point (set by its dispatch) takes the whole walk back at once; a refusal
    // of the file takes back what this walk wrote.
    try {
        BillArithmetic::Transaction carry(window_.MyWorkspace());
        db::Recordset& source = *buildUp.MCloneRecordset;
        // The condition text and its values grow together, one placeholder for each ticked box,
        // and both serve the SELECT and then the UPDATE. With no box ticked the condition is empty
        // and takes in the whole table.
        QString where;
        QVariantList keys;
        for (int i = 0; i < 5; ++i) {
            if (!choice.keys[size_t(i)])
                continue;
            const db::Field& f = source.Fields(QString::fromLatin1(kKeyFields[i]));
            const QString value = basic::Trim(TextOf(f));
            // Null and blank are made equal here, just as TextOf and Trim do for the source value,
            // so an empty reference matches lines whose reference is Null.
            const QString column = QStringLiteral("TRIM(COALESCE(") + f.Name() + QStringLiteral(", ''))");
            where += where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
            // Without case matching, both sides go through the same database function, so accented
            // letters cannot be folded one way in the column and another way in the value.
            if (choice.matchCase) {
                where += column + QStringLiteral(" = ?");
                keys << value;
            } else {
                where += QStringLiteral("jet_ucase(") + column + QStringLiteral(") = jet_ucase(?)");
                keys << value;
            }
        }
        // The matching lines' tasks, read before the carry can change a recognition field.
        std::vector<QString> tasks;
        int matched = 0;
        {
            const db::RecordsetPtr r = d.OpenRecordset(
                QStringLiteral("SELECT TaskIndex, COUNT(*) FROM Minute") + where + QStringLiteral(" GROUP BY TaskIndex"),
                db::dbOpenSnapshot, keys);
            // Grouping gives one row for each task: two matching lines in one task and three in
            // another make two tasks to mark and five lines matched.
            for (; !r->EOF_(); r->MoveNext()) {
                tasks.push_back(r->Fields(0).Value().toString());
                matched += r->Fields(1).Value().toInt();
            }
            r->Close();
        }
        const std::vector<Carried> carried = CarriedValues(choice);
        if (matched > 0 && !carried.empty()) {
            QString set;
            QVariantList params;
            for (const Carried& c : carried) {
                set += (set.isEmpty() ? QString() : QStringLiteral(", ")) + c.field + QStringLiteral(" = ?");
                params << c.value;
            }
            // The placeholders are filled by position, so the values of the SET part have to come
            // before those of the WHERE part.
            d.Execute(QStringLiteral("UPDATE Minute SET ") + set + where, params + keys);
        }
        if (!MarkTasks(tasks) && !state.PRWasWrittenWrong) {
            window_.Bill().WriteRecalcInAllWPRRecords();
            state.PRWasWrittenWrong = true;
        }
        carry.Commit();
        // Requeried after the commit so that the build-up shows the new values. A failure here is
        // only logged, since the lines are already saved.
        LogFailureOf("carry-over: the build-up recordset", [&] { buildUp.TableRecordset->Requery(); });
        return matched;
    } catch (const Told& e) {
        qCWarning(lcQuotewin) << "carry-over: rolled back after a task was refused:" << e.what();
        return std::nullopt;
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "carry-over: rolled back:" << e.what();
        ui::MsgBox(T("Le report sur tout le devis n'a pas pu être enregistré : aucune ligne n'a été modifiée.") +
                       QStringLiteral("\r\r") + e.Description(),
                   ui::vbCritical, QString());
        return std::nullopt;
    }
}

// Must run inside the caller's transaction, because a refused task is reported by an exception
// that leaves the earlier marks to be rolled back.
bool BuildUpCarryOver::MarkTasks(const std::vector<QString>& tasks) {
    PosteState& state = window_.State();
    db::Database& d = *state.MinuteObjectDatabase;
    bool everyLineZero = true;
    for (QString task : tasks) {
        const db::RecordsetPtr r = d.OpenRecordset(
            QStringLiteral("SELECT Unit, TotalCost FROM Minute WHERE TaskIndex = ? AND LineNumber = 0"),
            db::dbOpenSnapshot, {task});
        if (r->EOF_()) {
            r->Close();
            everyLineZero = false;
            continue;
        }
        const bool marked = basic::Trim(r->Fields(0).Value().toString()) == QLatin1String(ForMainOnly::RecalcMark);
        double cost = r->Fields(1).Value().toDouble();
        r->Close();
        if (marked)
            continue;
        d.Execute(QStringLiteral("UPDATE Minute SET Unit = ? WHERE TaskIndex = ? AND LineNumber = 0"),
                  {QString::fromLatin1(ForMainOnly::RecalcMark), task});
        // The task keeps the cost its sheet last gave and is marked wrong until recalculated.
        int16_t wrong = -1;
        if (!window_.Bill().WriteValidDataInWPR(task, cost, wrong))
            throw Told(db::err::NoCurrentRecord, T("La tâche ") + task + T(" n'a pas pu être marquée à recalculer."));
    }
    if (!everyLineZero)
        d.Execute(QStringLiteral("UPDATE Minute SET Unit = ? WHERE LineNumber = 0"),
                  {QString::fromLatin1(ForMainOnly::RecalcMark)});
    if (!tasks.empty())
        ForMainOnly::SetGlobalPVIsWrong(-1);
    return everyLineZero;
}
