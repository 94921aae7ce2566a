// The family tree of the article window: its table opened with the base, the tree built from the
// table or from the supplier's discount codes, the click on a family, the creation of the table
// and the tree editor.
#include "bases/articles/ListArtTree.h"

#include "bases/Log.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/articles/ListArtMatrixPanel.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/files/EditTheTree.h"
#include "bases/files/FamilyTree.h"
#include "bases/files/ForMainOnly_Rights.h"
#include "bases/files/Temporary.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/db/TableLayout.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/WindowLock.h"

namespace {

// Runs one step of a build or a click; a step that fails is logged and skipped.
template <class Step> void Skipping(const char* what, Step step) {
    // Catches basic::Error alone; another exception passes through. Steps capture by reference, so
    // what a step had gathered before failing stays with the caller.
    try {
        step();
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "family tree:" << what << "failed:" << e.Description();
    }
}

} // namespace

// A base with external discounts gets its tree from the discount codes first, and TreeTable is
// still tried afterwards. TreeBuilt_ keeps a table that opens from causing a second build.
void ListArtTree::OpenTreeTable() {
    s_.TreeBuilt_ = false;
    if (w_.CodeRemiseIsExternal) {
        BuildFamilyTree();
        w_.TreeView1->show();
    }
    // Assumed open until an error says otherwise. A table that opens but has no TreeIndex also
    // counts as absent, and its recordset is dropped.
    s_.TreeOpen_ = true;
    try {
        w_.TreeRecordset =
            w_.ListArtArticleObject->OpenRecordset(QStringLiteral("TreeTable"), db::dbOpenTable);
        w_.TreeRecordset->SetIndex(QStringLiteral("TreeIndex"));
    } catch (const basic::Error&) {
        // A base without a tree table opens without a tree.
        s_.TreeOpen_ = false;
        w_.TreeRecordset.reset();
    }
    if (s_.TreeOpen_) {
        w_.TreeView1->hide();
        // BuildFamilyTree sets this flag, so it is true here when the discount tree was built
        // above.
        if (!s_.TreeBuilt_)
            BuildFamilyTree();
        w_.TreeView1->show();
    }
}

// The result reads the other way round from the name: true means there is still no tree, false
// that one is available, whether it was there before or has just been made.
bool ListArtTree::CreateTreeTable() {
    if (s_.TreeOpen_)
        return false;
    if (ui::MsgBox(ListArtMatrixTables::T("La base ne comporte aucune arborescence.") +
                       ListArtMatrixTables::kCrLf + ListArtMatrixTables::kCrLf +
                       ListArtMatrixTables::T("Désirez-vous en créer une ?"),
                   ui::vbQuestion | ui::vbYesNo, ListArtMatrixTables::T("Pas d'arborecence !")) != ui::vbYes)
        return true;
    // The right belongs to the base's folder. Anything other than exactly "RW" leaves `created`
    // false and leads to the warning.
    const QString rights =
        ForMainOnly::GetDatabaseRights(Wendrix::GetDirectoryOfPath(s_.BasePath_), QStringLiteral("ARTICLES"));
    bool created = false;
    if (rights == QLatin1String("RW") && w_.ListArtArticleObject) {
        ui::BusyCursor busy;
        try {
            // A table may exist although it could not be opened earlier, for example without its
            // index; it is then not created again.
            if (!w_.ListArtArticleObject->TableExists(QStringLiteral("TreeTable")))
                db::CreateTableFromLayout(*w_.ListArtArticleObject, Temporary::TreeTableLayout());
            w_.TreeRecordset =
                w_.ListArtArticleObject->OpenRecordset(QStringLiteral("TreeTable"), db::dbOpenTable);
            w_.TreeRecordset->SetIndex(QStringLiteral("TreeIndex"));
            // Reached after both the opening and the index have succeeded, so TreeOpen_ does not
            // become true for a half-opened table.
            s_.TreeOpen_ = created = true;
            TheTreeField = FamilyTree::kDefaultCodeField;
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "the tree table of" << w_.ZeFullBaseName
                               << "was not created:" << e.Description();
            // Puts the state back to "no tree", so that the pointer and TreeOpen_ agree for later
            // callers.
            w_.TreeRecordset.reset();
            s_.TreeOpen_ = false;
        }
    }
    if (!created) {
        ui::MsgBox(
            ListArtMatrixTables::T(
                "Impossible d'ajouter l'arborescence à la base, vos droits écriture sont insuffisants !"),
            ui::vbExclamation, ListArtMatrixTables::T("Droits restreints"));
        return true;
    }
    BuildFamilyTree();
    return false;
}

// Works in two passes: the families are first gathered into a flat list, then FamilyTree::Parents
// works out the nesting and the nodes are added. The source is the discount codes for an external
// base, otherwise TreeTable; with neither, the tree is left empty.
void ListArtTree::BuildFamilyTree() {
    ui::TreeView& view = *w_.TreeView1;
    s_.TreeBuilt_ = true;
    // The view's own setting, whether or not its window shows yet.
    const bool shown = !view.isHidden();
    // Hidden while it is emptied and filled; the last line of the method restores the visibility
    // found at the start.
    view.hide();
    ui::DoEvents();
    view.Clear();
    // Back to the default first, because a table without the special row would otherwise keep the
    // field of the previous tree.
    TheTreeField = FamilyTree::kDefaultCodeField;

    std::vector<FamilyTree::Entry> entries;
    if (w_.CodeRemiseIsExternal) {
        Skipping("the discount codes", [&] {
            if (!s_.DiscountRecordset_)
                return;
            // The walk is made on a clone, so its moves are not made on the shared
            // DiscountRecordset_.
            db::RecordsetPtr codes = s_.DiscountRecordset_->Clone();
            const QString supplier = s_.DiscountSupplierCode_;
            // An empty second key sorts before any code, so the seek lands on the supplier's first
            // one.
            codes->Seek(QStringLiteral(">="), {supplier, QString()});
            for (; !codes->NoMatch() && !codes->EOF_(); codes->MoveNext()) {
                // The rows are in supplier order, so the first row of another supplier ends the
                // walk. Only the table's side is put in upper case here: DiscountSupplierCode_
                // must already be so.
                if (ListArtMatrixTables::TextOf(codes->Fields(0).Value()).toUpper() != supplier)
                    break;
                // The label comes from column 3, or from column 2 when that is empty.
                QString label = ListArtMatrixTables::TextOf(codes->Fields(3).Value());
                if (label.isEmpty())
                    label = ListArtMatrixTables::TextOf(codes->Fields(2).Value());
                entries.push_back({ListArtMatrixTables::TextOf(codes->Fields(1).Value()), label});
            }
            codes->Close();
        });
    } else if (s_.TreeOpen_ && w_.ListArtArticleObject) {
        Skipping("the tree table", [&] {
            // The table in the order of its index TreeIndex.
            w_.ListArtArticleObject->ReadRows(
                QStringLiteral(
                    "SELECT FamilyValue, FamilyText, MarkerField FROM TreeTable ORDER BY FamilyValue"),
                {}, [&](const db::RowView& row) {
                    const QString code = row.Text(0);
                    // This row is no family: it carries the marker of the field that holds the
                    // codes. It sets TheTreeField and stays out of the list.
                    if (code.trimmed().compare(FamilyTree::kSpecialCode, Qt::CaseInsensitive) == 0) {
                        if (!row.IsNull(2))
                            TheTreeField = FamilyTree::ByMarker(int(row.Number(2))).marker;
                        return;
                    }
                    entries.push_back({code, row.Text(1)});
                });
        });
    }

    const std::vector<int> parents = FamilyTree::Parents(entries);
    for (size_t i = 0; i < entries.size(); ++i) {
        // Node keys count from 1 while the list counts from 0: entry 0 has key number 1, and a
        // child whose parent index is 0 is hung under NodeKey(0 + 1).
        const int number = int(i) + 1;
        // Each node is its own step, so one that fails does not stop the rest. A parent has to
        // come before its children in the list, since they name it by its key.
        Skipping("a node", [&] {
            const QString text = FamilyTree::NodeText(entries[i].code, entries[i].label);
            if (parents[i] < 0)
                view.Add(QString(), ui::tvwLast, FamilyTree::NodeKey(number), text);
            else
                view.Add(FamilyTree::NodeKey(parents[i] + 1), ui::tvwChild, FamilyTree::NodeKey(number),
                         text);
        });
    }
    view.SetStyle(ui::tvwTreelinesPlusMinusText);
    view.SetLineStyle(1);
    view.SetIndentationTwips(10 * ui::TwipsPerPixel);
    view.SetLabelEdit(false);
    view.SetHideSelection(true);
    view.setVisible(shown);
}

void ListArtTree::TreeView1_NodeClick(const QString& key) {
    w_.ReinitTimer10();
    Skipping("the focus", [&] { w_.Grid().GiveFocusToSSSheet(); });
    // The family's field decides the order; a tree of discount codes is the user field's.
    const int sortKey = s_.TreeOpen_ ? FamilyTree::ByMarker(TheTreeField).sortKey : 3;
    Skipping("the sort key", [&] {
        // A new sort key needs the grid set up again even without a filter. It also empties
        // ThePattern, so the test below acts just when the key was already right but a filter was
        // on.
        if (sortKey != w_.ActiveIndexArticles) {
            w_.ActiveIndexArticles = sortKey;
            w_.ThePattern.clear();
            w_.Grid().SizeColumns();
        }
        // A click on a family always shows the whole base.
        if (!w_.ThePattern.isEmpty()) {
            w_.ThePattern.clear();
            w_.Grid().SizeColumns();
        }
    });
    // The order may have changed by now, but without a known node or an open recordset there is
    // nothing to seek.
    if (key.isEmpty() || !w_.TreeView1->Exists(key) || !w_.ListArtArticleRecordset)
        return;
    // A node whose text holds no bracketed code names no family to look for, so the grid stays
    // where it is.
    bool bracket = false;
    const QString code = FamilyTree::CodeOfNodeText(w_.TreeView1->Text(key), &bracket);
    if (!bracket)
        return;
    // For discount codes the user field holds the supplier in proper case followed by the code:
    // supplier "ABC" and code "12" are sought as "Abc12".
    const QString sought = s_.TreeOpen_ ? code : basic::ProperCase(s_.DiscountSupplierCode_) + code;

    db::Recordset& rs = *w_.ListArtArticleRecordset;
    // The family code is the first part of the key and the other four are empty, so ">=" stops at
    // the first article at or after the start of the family.
    const QVariantList probe = {sought, QString(), QString(), QString(), QString()};
    bool current = false;
    Skipping("the seek", [&] {
        rs.Seek(QStringLiteral(">="), probe);
        current = !rs.NoMatch() && !rs.EOF_() && !rs.BOF();
    });
    // Nothing lies at or after the code, so the last article before it is taken; failing that too,
    // the first of the base.
    if (!current)
        Skipping("the seek backwards", [&] {
            rs.Seek(QStringLiteral("<="), probe);
            current = !rs.NoMatch() && !rs.EOF_() && !rs.BOF();
        });
    if (!current)
        Skipping("the first article", [&] { rs.MoveFirst(); });
    // One single step: if the filling fails, the calls after it are skipped too. The rows are
    // filled from the record just found, so the family's first article is in row 1.
    Skipping("the rows", [&] {
        w_.Grid().FillFivtyRows();
        w_.Grid().SetCurrentRow(1);
        bool wrong = false;
        w_.Grid().PositionRecordset(wrong);
        w_.F1BookART->View().ShowActiveCell();
        w_.Panel().F1BookART_SelChange();
    });
}

void ListArtTree::EditFamilyTree() {
    // TreeOpen_ speaks of TreeTable alone, so a tree built from discount codes is refused here.
    if (!s_.TreeOpen_) {
        ui::MsgBox(ListArtMatrixTables::T("L'arborescence des bases constructeurs ne peut être éditée !"),
                   ui::vbExclamation, ListArtMatrixTables::T("Accès interdit"));
        return;
    }
    if (ForMainOnly::GetDatabaseRights(Wendrix::GetDirectoryOfPath(s_.BasePath_),
                                       QStringLiteral("ARTICLES")) != QLatin1String("RW")) {
        ui::MsgBox(
            ListArtMatrixTables::T(
                "Impossible d'éditer l'arborescence de cette base, vos droits écriture sont insuffisants !"),
            ui::vbExclamation, ListArtMatrixTables::T("Droits restreints"));
        return;
    }
    // Emptied beforehand, because a text found in DialogText1 after the dialog is the sign that
    // the tree was saved.
    DialogText1.clear();
    DialogText9.clear();
    DialogNumber10 = w_.MyID;
    {
        // The inner block destroys the editor before the tree is built again. Its callback passes
        // the chosen code field straight to TheTreeField.
        EditTheTree editor({db::DBEngine().DefaultWorkspace(), w_.ListArtArticleObject,
                            [this](int field) { TheTreeField = field; }},
                           &w_);
        ui::ShowModal(editor, w_);
    }
    DialogNumber10 = 0;
    ui::BusyCursor busy;
    if (!DialogText1.isEmpty()) {
        // BuildFamilyTree restores the visibility it finds, which is hidden here, so the view has
        // to be shown again afterwards.
        w_.TreeView1->hide();
        BuildFamilyTree();
        w_.TreeView1->show();
        DialogText1.clear();
    }
}
