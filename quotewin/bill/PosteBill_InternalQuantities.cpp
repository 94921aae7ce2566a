/*
 * Works out, for each displayed task, the quantity it stands for in the whole bill, by multiplying
 * its own quantity with those of the tasks above it. The recall loads the tasks from the quotation
 * database, has them calculated in memory, then stores them in one transaction. During a global or
 * cost price calculation a second pass, run once until its flag is reset, turns option branches
 * into options of quantity zero.
 */
#include "quotewin/bill/BillModel.h"
#include "quotewin/bill/PosteBill.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Localize.h"
#include "platform/db/Database.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"

#include <array>

using namespace BillModel;

void BillModel::InternalQuantities(Tasks& tasks, PosteState& state,
                                   const std::function<void(const basic::Error&)>& failed) {
    if (tasks.screen.empty())
        return;
    // The first displayed task is the root. Without sub-tasks it takes its own quantity, and
    // neither of the passes below runs.
    Task& root = tasks.rows[size_t(tasks.screen.front())];
    if (!root.hasChildren) {
        root.internalQuantity = root.quantity;
        root.isAnOption = 0;
        return;
    }
    // Entry n: the quantity of the last task of level n met that has sub-tasks, the display order
    // giving every task after its ancestors. A Null quantity counts 1, as the bill's recalculation
    // makes it.
    std::array<double, 9> ancestors{};
    ancestors.fill(1);
    for (const int i : tasks.screen) {
        Task& t = tasks.rows[size_t(i)];
        const double q = t.quantity.value_or(1);
        if (t.hasChildren)
            ancestors[size_t(t.level)] = q;
        // The product starts at level 1, so the root's quantity takes no part. With 2 at level 1
        // and 3 at level 2, a level 3 task of quantity 4 gets 24, or 6 when it is priced by its
        // total. A failed product leaves that one task's former value and the loop goes on.
        try {
            double product = 1;
            for (int level = 1; level < t.level; ++level)
                product = Checked(product * ancestors[size_t(level)]);
            // A task priced by its total counts once per occurrence of its parent.
            if (!t.byTotal)
                product = Checked(product * q);
            else if (q == 0)
                product = 0;
            t.internalQuantity = product;
        } catch (const basic::Error& e) {
            failed(e);
        }
    }

    if (!(state.FromCalculGlobal || state.FromCalculPR) || state.SetOptionsOk)
        return;
    // A branch marked as an option becomes an option of quantity zero, and everything under it
    // lies inside the option.
    for (size_t s = 1; s < tasks.screen.size();) {
        Task& t = tasks.rows[size_t(tasks.screen[s])];
        ++s;
        if (t.position >= 20000 || !(t.isAnOption == 1 || t.isAnOption == 3) || !t.hasChildren)
            continue;
        // The products above are already made, so they still carry the quantity that is zeroed
        // here.
        t.isAnOption = 1;
        t.quantity = 0.0;
        // Each level takes two characters of the index, so a level 3 task owns the rows that share
        // its first 6. The inner loop leaves s on the first row outside the branch, so a nested
        // option keeps its 3.
        const QString prefix = t.index.left(2 * t.level);
        for (; s < tasks.screen.size(); ++s) {
            Task& under = tasks.rows[size_t(tasks.screen[s])];
            if (!under.index.startsWith(prefix))
                break;
            under.isAnOption = 3;
        }
    }
    state.SetOptionsOk = true;
}

bool PosteBill::RecallInternalQuantities(int16_t& FromCalcAllAndUpdate) {
    if (!state_.WPRObject || !state_.WPRObject->IsOpen())
        return false;
    MainWindowBusy busy;
    busy.Show(FromCalcAllAndUpdate == 0
                  ? Localize::TranslateText(QStringLiteral("Mise à jour des quantités..."))
                  : QString());
    const CursorBack back(state_.WPRCloneRecordset);
    BillArithmetic::Transaction transaction(window_.MyWorkspace());
    try {
        Tasks tasks = Load(*state_.WPRObject, false);
        // A task whose product fails is only logged; it does not cancel the transaction, which
        // rolls back on errors from the load, the store or the commit.
        InternalQuantities(tasks, state_, [](const basic::Error& e) {
            qCWarning(lcQuotewin) << "bill: an internal quantity was left as it was:" << e.what();
        });
        Store(*state_.WPRObject, tasks);
        transaction.Commit();
    } catch (const basic::Error& e) {
        transaction.Rollback();
        ui::MsgBox(Localize::TranslateText(
                       QStringLiteral("Les quantités des postes n'ont pas pu être mises à jour dans "
                                      "le devis ")) +
                       ForMainOnly::GetQuotationPath(window_.QuotationIDValue) + QLatin1Char('.') +
                       ForMainOnly::ErrorLines(e.Number(), e.Description()),
                   ui::vbCritical, QString());
        return false;
    }
    return true;
}
