#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BillModel.h"
#include "quotewin/bill/PosteBill.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Collation.h"
#include "platform/db/Recordset.h"
#include "platform/db/Values.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <optional>
#include <utility>
#include <vector>

using BillArithmetic::Finite;

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

QString L(const QString& text) {
    return Localize::KeepLiteral(text);
}

// The value the field holds is the one about to be written: Null for Null, the same truth for a
// flag, the same number otherwise.
bool SameStored(const QVariant& stored, const QVariant& value) {
    if (db::IsNull(stored) || db::IsNull(value))
        return db::IsNull(stored) && db::IsNull(value);
    if (value.typeId() == QMetaType::Bool)
        return stored.toBool() == value.toBool();
    bool ok = false;
    const double number = stored.toDouble(&ok);
    return ok && number == value.toDouble();
}

} // namespace

bool PosteBill::WriteValidDataInWPR(QString& TaskToWriteIn, double& PrTotalPassed, int16_t& DataIsWrong) {
    if (TaskToWriteIn.size() != 16 || TaskToWriteIn.at(0) == QChar(0) ||
        PosteState::NamesNoTask(TaskToWriteIn))
        return true;
    const db::RecordsetPtr clone = state_.WPRCloneRecordset;
    if (!clone || !clone->IsOpen() || clone->EOF_() || clone->BOF())
        return true;
    // The cursor usually stands on the task already: the tree's reading of the task put it there.
    // It then stays in its own order and on its own row, and nothing is noted to put it back; a
    // cursor that has to move is put back where and in the order it stood.
    std::optional<BillModel::CursorBack> back;
    const auto inKeyOrder = [&] {
        if (!back)
            back.emplace(clone);
        clone->SetIndex(L(QStringLiteral("MasterIndex")));
    };
    const QString keyField = L(QStringLiteral("WPRIndex"));
    const QVariant current = clone->Fields(keyField).Value();
    if (db::IsNull(current) || current.toString() != TaskToWriteIn) {
        // The index compares keys without regard to case: a record found under a key that reads
        // otherwise is a damaged quotation, not the task.
        inKeyOrder();
        clone->Seek(QStringLiteral("="), TaskToWriteIn);
        if (clone->NoMatch())
            return true;
    }
    const QVariant storedKey = clone->Fields(keyField).Value();
    if (db::IsNull(storedKey) || storedKey.toString() != TaskToWriteIn) {
        ui::MsgBox(T(QStringLiteral("Votre devis est endommagé. Veuillez le réindexer SVP !")),
                   ui::vbCritical, QString());
        return true;
    }

    const QString name = basic::Trim(clone->Fields(L(QStringLiteral("WPRLabel"))).Value().toString());
    // The task as the messages name it, made only for a message.
    const auto label = [&] {
        return (PosteTree::ReturnIndent(TaskToWriteIn) >= 2 ? QStringLiteral("...") : QString()) + name;
    };
    const auto overflow = [&] {
        ui::MsgBox(T(QStringLiteral("Le PR total issu du poste ")) + label() + QLatin1Char('\r') +
                       T(QStringLiteral("est tel qu'il dépasse les capacités lorsqu'il")) +
                       QLatin1Char('\r') + T(QStringLiteral("est multiplié par la quantité du bordereau !")) +
                       QStringLiteral("\r\r") + T(QStringLiteral("Erreur N°: ")) +
                       BillArithmetic::ErrorCode(BillArithmetic::kOverflow),
                   ui::vbExclamation, QString());
        DataIsWrong = -1;
    };
    // A computed value that is no finite number is the overflow: the field keeps what it held.
    std::vector<std::pair<QString, QVariant>> values;
    const auto assign = [&](const QString& field, std::optional<double> value) {
        if (!value)
            return overflow();
        values.emplace_back(field, *value);
    };
    // A Null quantity gives a Null price, as it gives a Null product.
    const QVariant quantity = clone->Fields(L(QStringLiteral("WPRQuantity"))).Value();
    const bool byTotal = clone->Fields(L(QStringLiteral("WPRByTotal"))).Value().toBool();
    const QString unitPrice = L(QStringLiteral("WPRPricePerUnit"));
    const QString totalPrice = L(QStringLiteral("WPRtotalPrice"));
    const std::optional<double> cost = Finite(PrTotalPassed);

    assign(L(QStringLiteral("WPRPRDataFromMinute")), cost);
    if (!byTotal) {
        assign(unitPrice, cost);
        if (db::IsNull(quantity))
            values.emplace_back(totalPrice, QVariant());
        else
            assign(totalPrice, cost ? Finite(quantity.toDouble() * *cost) : std::nullopt);
    } else {
        assign(totalPrice, cost);
        if (db::IsNull(quantity)) {
            values.emplace_back(unitPrice, QVariant());
        } else if (quantity.toDouble() == 0) {
            values.emplace_back(unitPrice, 0.0);
            values.emplace_back(totalPrice, 0.0);
        } else {
            assign(unitPrice, cost ? Finite(*cost / quantity.toDouble()) : std::nullopt);
        }
    }
    values.emplace_back(L(QStringLiteral("WPRDataIsWrong")), DataIsWrong != 0);
    // A sheet closed as it was opened leaves the task as it was: nothing is written, and the
    // working copy is not synced for it.
    const bool wholeFileWrong = state_.MasterDoNotCalcTree && DataIsWrong != 0;
    bool same = !wholeFileWrong;
    for (const auto& [field, value] : values)
        same = same && SameStored(clone->Fields(field).Value(), value);
    if (same) {
        WriteTaskRowValues(int32_t(clone->Fields(L(QStringLiteral("WPRPosOnScreen"))).Value().toInt() +
                                   BillCells::kFirstRow),
                           0, 0);
        return true;
    }

    BillArithmetic::Transaction transaction(window_.MyWorkspace());
    clone->Edit();
    for (const auto& [field, value] : values)
        clone->Fields(field).SetValue(value);
    try {
        clone->Update();
    } catch (const basic::Error& first) {
        qCWarning(lcQuotewin) << "bill: the task" << TaskToWriteIn
                              << "was not stored, once more:" << first.what();
        ui::DoEvents();
        try {
            clone->Update();
        } catch (const basic::Error& e) {
            // The cost total would be lost without a word: the user is told, the task stays to
            // be calculated again and nothing of this closing is left half written.
            clone->CancelUpdate();
            transaction.Rollback();
            DataIsWrong = -1;
            MarkTaskWrong(TaskToWriteIn);
            ForMainOnly::SetGlobalPVIsWrong(-1);
            ui::MsgBox(T(QStringLiteral("Le PR issu de la minute du poste ")) + label() +
                           T(QStringLiteral(" n'a pas pu être enregistré dans le devis ")) +
                           ForMainOnly::GetQuotationPath(window_.QuotationIDValue) + QStringLiteral(".\r") +
                           T(QStringLiteral("Le poste est marqué comme étant à recalculer.")) +
                           ForMainOnly::ErrorLines(e.Number(), e.Description()),
                       ui::vbCritical, QString());
            return false;
        }
    }

    // While the environment recalculates, a wrong task makes the whole quotation wrong.
    if (state_.MasterDoNotCalcTree && DataIsWrong != 0) {
        inKeyOrder();
        const QString bookmark = clone->Bookmark();
        clone->MoveFirst();
        clone->Edit();
        clone->Fields(L(QStringLiteral("WPRDataIsWrong"))).SetValue(true);
        clone->Update();
        clone->SetBookmark(bookmark);
    }
    transaction.Commit();

    const int32_t row =
        clone->Fields(L(QStringLiteral("WPRPosOnScreen"))).Value().toInt() + BillCells::kFirstRow;
    WriteTaskRowValues(row, 0, 0);
    return true;
}
