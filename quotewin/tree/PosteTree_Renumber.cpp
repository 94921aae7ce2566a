/*
 * Rewrites the code of the tasks in the quotation, in screen order, once the user has confirmed.
 * The walk first copies index and position of the task rows into memory, then derives each new
 * code from one already given, so the order of the rows decides the result. Each code goes to the
 * database and, where the tree has a node for that position, to the node's text. Selection and
 * cursor are noted before the walk and put back after it, and the reindexing of the file comes
 * last, only when the walk went through.
 */
#include "quotewin/tree/PosteTree.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTreeCreation.h"

#include <array>
#include <utility>
#include <vector>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// Rows at this screen position or beyond are not tasks and keep their codes.
constexpr int32_t kFirstNonTaskPosition = 20000;

} // namespace

void PosteTree::Renumerote() {
    state_.Journal(QStringLiteral("Renumerote()"));
    const QString crlf = QStringLiteral("\r\n");
    const QString question = T(QStringLiteral("ATTENTION !")) + crlf +
                             T(QStringLiteral("Vous allez modifier les repères de tous les postes")) + crlf +
                             T(QStringLiteral("suivant les indications du menu 'Option/Arborescence' ")) +
                             crlf + T(QStringLiteral(" - Item d'un nouveau poste : ")) + NewTaskLabel + crlf +
                             T(QStringLiteral(" - Item d'un nouveau sous poste : ")) + NewSubTaskLabel +
                             crlf + crlf + T(QStringLiteral("Souhaitez-vous néanmoins continuer ?"));
    // The second button is the default, so pressing Enter at once answers No and changes nothing.
    if (ui::MsgBox(question, ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2,
                   T(QStringLiteral("ATTENTION : Renumérotation complète !"))) != ui::vbYes)
        return;
    if (!state_.WPRObject)
        return;
    ui::SetBusyCursor(true);
    const QString selected = CatalogTree->SelectedItem();
    const CursorPlace place = NoteCursor();
    // The codes go in as one change; a failure keeps those already written, as the walk stops there.
    const db::WorkspacePtr workspace = window_.MyWorkspace();
    workspace->BeginTrans();
    try {
        std::vector<std::pair<QString, int32_t>> rows;
        {
            // The rows are read to the end and the recordset closed before the first UPDATE, so no
            // cursor is open on the table while it is rewritten.
            const db::RecordsetPtr walk = state_.WPRObject->OpenRecordset(
                QStringLiteral(
                    "SELECT WPRIndex, WPRPosOnScreen FROM WordProc ORDER BY WPRPosOnScreen, WPRIndex"),
                db::dbOpenSnapshot);
            for (; !walk->EOF_(); walk->MoveNext()) {
                const int32_t position = walk->Fields(1).asInt();
                // Sorted by position, the rows after this one lie beyond the limit too, so the
                // walk can stop.
                if (position >= kFirstNonTaskPosition)
                    break;
                rows.emplace_back(walk->Fields(0).asText(), position);
            }
            walk->Close();
        }
        // The last code given at each depth, slots 1 to 8; slot 0 stays unused, as depths are
        // clamped to 1 at least.
        std::array<QString, 9> lastOfDepth;
        QString previous;
        int previousDepth = 2;
        // The first row is the quotation total, which keeps its code.
        for (size_t i = 1; i < rows.size(); ++i) {
            const auto& [index, position] = rows[i];
            QString code;
            int depth = 2;
            if (i == 1) {
                code = NewTaskLabel;
            } else {
                // Depths 2, 3, 3, 2 show the three cases: the second code comes from the first
                // with true (one level down), the third from the second with false, and the fourth
                // from lastOfDepth[2], the first code, with false.
                depth = std::clamp(int(RenumberingDepth(index)), 1, 8);
                if (depth > previousDepth)
                    code = PosteTreeCreation::Intelligence_key(previous, true);
                else if (depth < previousDepth)
                    code = PosteTreeCreation::Intelligence_key(lastOfDepth[size_t(depth)], false);
                else
                    code = PosteTreeCreation::Intelligence_key(previous, false);
            }
            state_.WPRObject->Execute(QStringLiteral("UPDATE WordProc SET WPRLabel = ? WHERE WPRIndex = ?"),
                                      {code, index});
            lastOfDepth[size_t(depth)] = code;
            // The node is found by screen position, while the UPDATE finds its row by index.
            const QString key = NodeKey(position);
            if (CatalogTree->Exists(key))
                CatalogTree->SetText(key, code);
            previous = code;
            previousDepth = depth;
        }
        workspace->CommitTrans();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "tree: the renumbering stopped:" << e.what();
        workspace->CommitTrans();
        ui::SetBusyCursor(false);
        // The error number is padded to six digits: 3021 shows as 003021.
        ui::MsgBox(T(QStringLiteral("Une erreur s'est produite durant la renumérotation")) +
                       QLatin1Char('\r') + T(QStringLiteral("Il faut certainement réindéxer le devis")) +
                       QStringLiteral("\r\r") + T(QStringLiteral("Erreur N°: ")) +
                       QStringLiteral("%1").arg(e.Number(), 6, 10, QLatin1Char('0')),
                   ui::vbExclamation, QString());
        return;
    }
    CatalogTree->SetSelectedItem(selected);
    PutCursorBack(place);
    ui::SetBusyCursor(false);
    window_.ReindexCurrentFile(true);
}
