// Opening the group base: the timer-driven opening at load, the upgrades that bring an old base to
// the current format, the switch between the shared read-only and the exclusive connection, the
// reconnection after an idle disconnection and the write test.
//
// Every upgrade builds the new file beside the base under a temporary name, counts its rows
// against the old file, and only then takes the base's place in one rename; whatever fails, the
// base stays as it was.
#include "bases/groups/GroupWindowBase.h"

#include "bases/Log.h"
#include "bases/files/ForMainOnly_Rights.h"
#include "bases/files/Temporary.h"
#include "bases/files/Wendrix_BaseChecks.h"
#include "bases/groups/GroupWindowCalc.h"
#include "bases/groups/GroupWindowContent.h"
#include "bases/groups/GroupWindowList.h"
#include "bases/groups/GroupWindowState.h"
#include "bases/groups/ListGroupMatrix.h"
#include "bases/groups/ListGroupMatrix_Private.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Clock.h"
#include "platform/basic/Error.h"
#include "platform/db/DbError.h"
#include "platform/db/TableDef.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/windows/WindowLock.h"

#include <QDateTime>
#include <QPushButton>

using namespace groupwindow;

namespace {

const QString kGroups = QStringLiteral("Groups");
const QString kLines = QStringLiteral("ArticlesInGroup");
const QString kTree = QStringLiteral("TreeGroupsTable");
const QString kPriceList = QStringLiteral("Kordanex");
// The name the upgrades build their new file under, in the base's folder.
const QString kAsideName = QStringLiteral("TempGRP.TMP");
// Compared with the size of the second field of ArticlesInGroup. A smaller size sends the base to
// UpgradeLongDescriptions, which widens the descriptions to 255, so a converted base passes the
// test at its next opening.
constexpr int32_t kDescriptionThreshold = 250;

// The value less one is the index of the warning shown by UpgradeByCopy. The copy itself is the
// same for the three kinds.
enum CopyUpgrade { UpgradeReference = 1, UpgradeUnitAndPrice = 2, UpgradeExtendedCalc = 3 };

// The table name is joined to the query as it is, without brackets, so it has to be a plain name
// like the constants above.
int64_t RowCount(db::Database& d, const QString& table) {
    db::RecordsetPtr rs = d.OpenRecordset(QStringLiteral("SELECT COUNT(*) FROM ") + table, db::dbOpenSnapshot);
    const int64_t n = rs->Fields(0).Value().toLongLong();
    rs->Close();
    return n;
}

// Raises unless the new file holds as many groups, group lines and price-list rows as the old.
void VerifyCopy(db::Database& old, db::Database& copy) {
    for (const QString& table : {kGroups, kLines, kPriceList}) {
        // A table the old file never had is no loss, such as the price list of an ordinary group
        // base. One that the old file has and the copy lacks raises, as does a different count.
        if (!old.TableExists(table))
            continue;
        if (!copy.TableExists(table) || RowCount(old, table) != RowCount(copy, table))
            db::Raise(db::err::DiskOrNetwork, table);
    }
}

// Opens two files (read-only) and verifies the second against the first.
void VerifyFiles(const QString& oldPath, const QString& newPath) {
    db::DatabasePtr old = Workspace()->OpenDatabase(oldPath, false, true);
    db::DatabasePtr copy = Workspace()->OpenDatabase(newPath, false, true);
    VerifyCopy(*old, *copy);
    copy->Close();
    old->Close();
}

// "dd.mm.yy" and "hh.nn.ss" of now.
QString DatedName(const QString& fileName) {
    // The clock is read once, so the date and the time in the name belong to the same instant.
    // Dots separate the hours, minutes and seconds because Windows allows no colon in a file name.
    const QDateTime now = basic::Clock::Current().Now();
    return fileName + T(" du ") + now.toString(QStringLiteral("dd.MM.yy")) + T(" à ") +
           now.toString(QStringLiteral("hh.mm.ss")) + QStringLiteral(".GRP");
}

// The values a group row takes for the fields an old table lacks.
QVariantMap MissingGroupFields(const db::TableInfo& old) {
    // Keyed by field name, and empty when the old table has the three fields. A value goes in only
    // for an absent field, so what the user stored in an existing one is not replaced.
    QVariantMap overrides;
    if (old.FieldIndex(QStringLiteral("GroupReference")) < 0)
        overrides.insert(QStringLiteral("GroupReference"), T("Non spécifiée"));
    if (old.FieldIndex(QStringLiteral("GroupUnit")) < 0)
        overrides.insert(QStringLiteral("GroupUnit"), T("Ens"));
    if (old.FieldIndex(QStringLiteral("GroupSellingPrice")) < 0)
        overrides.insert(QStringLiteral("GroupSellingPrice"), 0.0);
    return overrides;
}

} // namespace

// The two parts are simply joined, so BaseFolder_ has to end with its separator.
QString GroupWindowBase::BasePath() const {
    return state_.BaseFolder_ + state_.BaseFileName_;
}

// --- The opening ------------------------------------------------------------------------------

void GroupWindowBase::Timer4_Timer() {
    // A tick can still arrive once the window has begun to close; opening the base then would
    // leave a connection behind a dying window.
    if (state_.WindowClosing_ || state_.unloaded_)
        return;
    // Stopped so that none of them fires again during the opening, which may show message boxes.
    // Timer8 is started again at the end of FinishOpening; Timer4 is not, as the opening is done
    // once.
    for (ui::Timer* timer : {window_.Timer4, window_.Timer1, window_.Timer8})
        timer->SetEnabled(false);
    state_.CurrentFillColorIndex = 15;
    state_.CurrentTextColorIndex = 3;
    // The base read as far as its opening needs it: a failure of any of these reads ends the
    // window with the message of a base that cannot be opened, as the opening itself does.
    const auto notOpened = [this](const basic::Error& e) {
        qCWarning(lcBases) << "group window: base not opened:" << BasePath() << e.what();
        ui::MsgBox(T("Impossible d'ouvrir la base ") + BasePath() + kCrLf + kCrLf + e.Description(),
                   ui::vbCritical, T("Accès impossible"));
        CloseAfterUpgrade();
    };
    QString version;
    try {
        state_.GroupObject = Workspace()->OpenDatabase(BasePath(), false, true);
        version = state_.GroupObject->Version();
    } catch (const basic::Error& e) {
        notOpened(e);
        return;
    }
    // Only the first digit counts: "2.0" is converted, "3.0" goes on. A version that is empty or
    // does not begin with a digit is taken as current.
    if (!version.isEmpty() && version.at(0).isDigit() && version.at(0).digitValue() <= 2) {
        UpgradeOldFormat(version);
        return;
    }
    bool narrow = false;
    try {
        // The table definition holds the connection: it goes before any upgrade closes the base.
        const db::TableDefPtr lines = state_.GroupObject->TableDefs()[kLines];
        // The description is found by its position, the second field, not by its name. With fewer
        // than two fields, or when the definition cannot be read, narrow stays false and the
        // opening goes on to ContinueOpening, whose own reads then decide.
        narrow = lines->Info().fields.size() >= 2 && lines->Info().fields[1].size < kDescriptionThreshold;
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "group window: lines table not read:" << e.what();
    }
    if (narrow) {
        UpgradeLongDescriptions();
        return;
    }
    try {
        // False means that the user has been told and the window is already being unloaded, so
        // nothing more is shown or touched here.
        if (!ContinueOpening())
            return;
    } catch (const basic::Error& e) {
        notOpened(e);
        return;
    }
    FinishOpening();
}

// Reads which optional tables the base has, brings its Groups table up to date, then sets the
// rights and the recognition boxes. It needs GroupObject open, and returns true only with a base
// that FinishOpening can use; before each false, CloseAfterUpgrade has run.
bool GroupWindowBase::ContinueOpening() {
    ui::BusyCursor busy;
    state_.KordanexTablePresent_ = state_.GroupObject->TableExists(kPriceList);
    state_.HasTreeTable_ = state_.GroupObject->TableExists(kTree);
    state_.TreeNeedsRebuild_ = state_.HasTreeTable_;
    {
        ui::RepaintSuspension suspended(*window_.SSActiveToolBars1);
        window_.SSActiveToolBars1->SetVisible(QStringLiteral("ID_Tree"), true);
    }
    // Counted again at each call because an upgrade replaces GroupObject. With a table of 4 fields
    // the first test below converts the base; if the new table then has 6, the second test finds
    // nothing left to do. A count kept from before would convert it twice.
    const auto fieldCount = [this] {
        return int(state_.GroupObject->TableDefs()[kGroups]->Info().fields.size());
    };
    try {
        if (!state_.GroupObject->IndexExists(kGroups, QString::fromLatin1(kIndexOnReference)) &&
            !UpgradeByCopy(UpgradeReference))
            return false;
        if (fieldCount() < 5 && !UpgradeByCopy(UpgradeUnitAndPrice))
            return false;
        if (fieldCount() < 6 && !UpgradeByCopy(UpgradeExtendedCalc))
            return false;
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "group window: table Groups not read:" << e.what();
        ui::MsgBox(T("Impossible d'ouvrir la base ") + BasePath() + kCrLf + kCrLf + e.Description(),
                   ui::vbCritical, T("Accès impossible"));
        CloseAfterUpgrade();
        return false;
    }
    // Kept for CheckFullRights, which refuses on "RO" without trying a save. OpenGroupBase does
    // not rely on it and asks for the rights again before each opening for writing.
    BaseRights_ = ForMainOnly::GetDatabaseRights(Wendrix::GetDirectoryOfPath(BaseToOpen.trimmed()),
                                                 QStringLiteral("GROUPS"));
    // The recognition boxes: all set; a price-list base keeps them so.
    for (ui::CheckBox* box : window_.SSCheck1) {
        box->SetValue(ui::vbChecked);
        box->setEnabled(!state_.KordanexTablePresent_);
    }
    return true;
}

// Fills the window from an open and current base: the recordset first, then the sort order, the
// first rows of the list, the layout, and last the remaining rows. The window can be used before
// the list is complete, and OpeningComplete_ is set only after all rows are in.
void GroupWindowBase::FinishOpening() {
    state_.EmptyDatabase = false;
    try {
        ReopenListRecordset(true);
        // Both ends at once mean a recordset without records, on which MoveFirst would fail. A
        // failed read is treated the same way: the window opens with an empty list instead of
        // closing.
        if (state_.GroupRecordset->BOF() && state_.GroupRecordset->EOF_())
            state_.EmptyDatabase = true;
        else
            state_.GroupRecordset->MoveFirst();
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "group window: groups not read:" << e.what();
        state_.EmptyDatabase = true;
    }
    DialogText1.clear();

    // A base without the tree table cannot be shown by tree, whatever order was saved, so the
    // names take its place.
    int mode = state_.SavedSortMode_;
    if (mode == ListGroupMatrix::SortByTree && !state_.HasTreeTable_)
        mode = ListGroupMatrix::SortByName;
    // The label set here is the one that comes before the wanted order, because ChangeSortMode
    // then steps on to the next: by tree leads to by name, by name to by reference, and by
    // reference to by tree. Setting the wanted label directly would open the list one order too
    // far.
    window_.SetOrderLabel(mode == ListGroupMatrix::SortByName        ? kByTree
                          : mode == ListGroupMatrix::SortByReference ? kByName
                                                                     : kByReference);
    window_.List().ChangeSortMode();
    if (state_.unloaded_)
        return;
    // The change to the tree fills no list, yet the list holds every group once the window is
    // open, whatever it shows: the tree's selection is found there and the group numbers are
    // read from it. Its first rows now, the rest below, as for the other orders.
    if (window_.IsOrderLabel(kByTree) && !state_.ListLoaded_ && !state_.EmptyDatabase) {
        // -1 asks for a fill from the start, and the call leaves in NextFillRow_ the row to go on
        // from. Zero, or a list already complete, is turned back into -1, so that only a positive
        // row starts the second fill further down.
        state_.NextFillRow_ = -1;
        window_.List().FillInTheGroupBook(state_.NextFillRow_);
        if (!state_.NextFillRow_ || state_.ListLoaded_)
            state_.NextFillRow_ = -1;
    }

    if (!state_.EmptyDatabase && state_.GroupRecordset &&
        !(state_.GroupRecordset->BOF() && state_.GroupRecordset->EOF_()))
        state_.GroupRecordset->MoveFirst();
    // Run after the recordset has gone back to its first record, so that the selection and the
    // recordset start from the same place.
    window_.List().F1BookGROUP_SelChange(0);
    window_.LayoutWindow();
    state_.DetailsCheckBusy_ = false;
    state_.DoNotEnableAnyWay = false;
    window_.EnableDisable(true, false);
    window_.GiveFocusToSSSheet();
    if (window_.TreeView1->isVisible())
        window_.Command2->show();
    if (state_.NextFillRow_ > 0) {
        // The rest of the list, after its first rows were shown at once.
        window_.List().FillInTheGroupBook(state_.NextFillRow_);
        state_.NextFillRow_ = -1;
        state_.RefilledFromTop_ = false;
        if (window_.IsOrderLabel(kByTree)) {
            window_.Command2->show();
            window_.TreeView1->show();
        } else {
            window_.F1BookGROUP[0]->show();
        }
        // The recordset has to be on the group of the list's current row before LayoutWindow shows
        // the details, or they would belong to another group. The answer in nomatch is not used
        // here.
        bool nomatch = false;
        window_.List().ConforGroupRecordsetToGrid(nomatch);
        state_.LastShownListRow_ = 0;
        window_.LayoutWindow();
        window_.EnableDisable(true, false);
        window_.GiveFocusToSSSheet();
    }
    state_.OpeningComplete_ = true;
    // A reload in place (the compaction) is over: the window's place is the user's again.
    state_.RestoringInPlace_ = false;

    // A complete list knows its own number of groups; otherwise the recordset gives it, or 0 when
    // there is none.
    const int count = state_.ListLoaded_ ? state_.ListedGroupCount_
                                         : (state_.GroupRecordset ? state_.GroupRecordset->RecordCount() : 0);
    window_.List().SetCountCaption(state_.EmptyDatabase ? 0 : count);
    OpenPathNumber_ = CurrentPathNumber;
    window_.List().LoadFilterHistory();

    // The opener of the window asks for a group through these shared texts: the marker in
    // DialogText9, the values to look for in DialogText4 and DialogText5, of which one is enough.
    // The marker is cleared afterwards so that the next opening does not repeat the search.
    if (DialogText9 == QLatin1String("FINDIN4AND5") && (!DialogText4.isEmpty() || !DialogText5.isEmpty()))
        window_.List().MatchTheGroup(DialogText4, DialogText5);
    DialogText9.clear();
    if (state_.unloaded_)
        return;
    window_.Content().Timer1_Timer();
    // Raised around the change of the combo's index so that it is not taken for a choice of filter
    // by the user.
    state_.FilterComboBusy_ = true;
    window_.Combo1->SetListIndex(0);
    state_.FilterComboBusy_ = false;
    window_.Timer8->SetEnabled(true);
    window_.Timer2->SetEnabled(true);
    window_.Calc().DeleteCalcTempFiles();
    window_.ReinitTimer10();
}

// Ends the window after a failure, and also after the two conversions that ask for the base to be
// opened again. "CANCELED" in DialogText1 tells the opener that no base is in use. The caller has
// to return at once, since the window is being unloaded.
void GroupWindowBase::CloseAfterUpgrade() {
    CloseBaseQuietly();
    DialogText1 = QStringLiteral("CANCELED");
    window_.UnloadMe();
}

// --- Upgrades ---------------------------------------------------------------------------------

void GroupWindowBase::UpgradeOldFormat(const QString& version) {
    ui::MsgBox(T("La base est en version ") + version + T(" seulement. Elle va être convertie."),
               ui::vbExclamation, T("Version 16 bits"));
    // The window's own connection would otherwise stand in the way of the compaction and of the
    // final rename.
    CloseBaseQuietly();
    const QString path = BasePath();
    const QString aside = state_.BaseFolder_ + kAsideName;
    const QString backup = state_.BaseFolder_ + T("Ancienne version de ") + state_.BaseFileName_;
    try {
        ui::BusyCursor busy;
        // A file left under this name by an interrupted conversion would block the creation of the
        // new one.
        Wendrix::DeleteQuietly(aside);
        db::DBEngine().CompactDatabase(path, aside, {}, db::dbVersion30);
        // Checked before the base or its earlier backup is touched: a count that differs raises
        // here, and the handler only has the new file to remove.
        VerifyFiles(path, aside);
        // The old file is kept under its backup name once its successor is complete.
        if (fs::FileExists(backup))
            db::DBEngine().DeleteDatabaseFile(backup);
        // Copied and not renamed, so the base keeps its own name until the last step. If the copy
        // or the replacement fails, the user can still open it.
        db::DBEngine().CopyDatabaseFile(path, backup);
        db::DBEngine().ReplaceDatabaseFile(path, aside);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "group base upgrade (format) failed:" << path << e.what();
        Wendrix::DeleteQuietly(aside);
        Wendrix::WarnConversionImpossible(BaseToOpen, e);
        CloseAfterUpgrade();
        return;
    }
    ui::MsgBox(T("La base a été convertie en 32 bits mais ne comporte pas encore les champs étendus à 255 "
                 "caractères. Réouvrez la pour terminer la conversion SVP !"),
               ui::vbInformation);
    CloseAfterUpgrade();
}

// Rebuilds the base table by table with wider description and reference fields. It reads the old
// file through an exclusive connection, so the rows counted by VerifyCopy cannot change before the
// close. The window closes afterwards, even on success, and the next opening finds the wide field.
void GroupWindowBase::UpgradeLongDescriptions() {
    ui::MsgBox(T("La base sélectionnée ne supporte pas les descriptions longues (255 caractères) apparues dans "
                 "la version 6. Elle va être convertie dans le nouveau format !"),
               ui::vbExclamation);
    CloseBaseQuietly();
    const QString path = BasePath();
    const QString aside = state_.BaseFolder_ + kAsideName;
    db::DatabasePtr old;
    db::DatabasePtr copy;
    try {
        ui::BusyCursor busy;
        // Nobody else may write the base while it is rebuilt.
        old = Workspace()->OpenDatabase(path, true, false);
        Wendrix::DeleteQuietly(aside);
        copy = Workspace()->CreateDatabase(aside, db::dbLangGeneral, db::dbVersion30);
        // New sizes by field name, given only for ArticlesInGroup; the other tables are copied
        // with an empty map and keep their sizes.
        const QMap<QString, int32_t> wider{{QStringLiteral("ArticleDescription"), 255},
                                           {QStringLiteral("ArticleReference"), 50}};
        // Goes through the tables found in the file instead of a fixed list, so a table this
        // window does not know is carried over too.
        for (const QString& table : Temporary::UserTables(*old))
            db::DBEngine().CopyTableDef(*old, table, *copy, true, {},
                                        db::SameName(table, kLines) ? wider : QMap<QString, int32_t>{});
        VerifyCopy(*old, *copy);
        // Both files have to be closed before the replacement, as Windows does not let an open
        // database file be renamed or replaced.
        copy->Close();
        old->Close();
        db::DBEngine().ReplaceDatabaseFile(path, aside);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "group base upgrade (descriptions) failed:" << path << e.what();
        // Closed before the deletion: the unfinished file could not be removed while its
        // connection is open.
        Temporary::CloseQuietly(copy);
        Temporary::CloseQuietly(old);
        Wendrix::DeleteQuietly(aside);
        Wendrix::WarnCannotResizeDescription();
        CloseAfterUpgrade();
        return;
    }
    ui::MsgBox(T("La base a été convertie. Elle est maintenant opérationnelle !"), ui::vbInformation);
    CloseAfterUpgrade();
}

// Creates an empty base of the current format, copies the rows into it and puts it in the place of
// the old one. Unlike the two other upgrades it opens the result again and returns true, so that
// ContinueOpening goes on with its next test. On false, the window has already been told to close.
bool GroupWindowBase::UpgradeByCopy(int kind) {
    const char* const warnings[] = {
        "La base de groupe sélectionnée ne supporte pas les recherches par références. Elle va être convertie !",
        "La base de groupe sélectionnée ne comporte pas les champs 'Unité' et 'Prix de vente du groupe'. Elle va "
        "être convertie !",
        "La base de groupe sélectionnée ne comporte pas le champ destiné au support du calcul étendu. Elle va être "
        "convertie !"};
    ui::MsgBox(T(warnings[std::clamp(kind, 1, 3) - 1]), ui::vbExclamation);
    // The exclusive opening below would be refused while this window still holds its own shared
    // connection.
    CloseBaseQuietly();
    const QString path = BasePath();
    const QString aside = state_.BaseFolder_ + kAsideName;
    // Fixed once, before the work starts, so that the copy of the old file and the closing message
    // bear the same name.
    const QString dated = DatedName(state_.BaseFileName_);
    db::DatabasePtr old;
    db::DatabasePtr copy;
    // Closes both files, removes the unfinished one, tells the user and ends the window. It
    // returns false so that the handler can pass its result straight on.
    const auto fail = [&](const basic::Error& e) {
        qCWarning(lcBases) << "group base upgrade (copy" << kind << ") failed:" << path << e.what();
        Temporary::CloseQuietly(copy);
        Temporary::CloseQuietly(old);
        Wendrix::DeleteQuietly(aside);
        Wendrix::WarnConversionImpossible(BaseToOpen, e);
        CloseAfterUpgrade();
        return false;
    };
    try {
        ui::BusyCursor busy;
        old = Workspace()->OpenDatabase(path, true, false);
        Wendrix::DeleteQuietly(aside);
        bool failed = false;
        Temporary::CreateGroupDatabase(state_.BaseFolder_, kAsideName, failed, 0, true,
                                       state_.KordanexTablePresent_);
        if (failed) {
            // The creation said why.
            Temporary::CloseQuietly(old);
            Wendrix::DeleteQuietly(aside);
            CloseAfterUpgrade();
            return false;
        }
        copy = Workspace()->OpenDatabase(aside, true, false);
        // Groups by name; the fields the old table lacks take their values of the upgrade, the
        // others are copied as they are.
        db::CopyOptions groups;
        groups.skipUnknown = true;
        groups.orderBy = QStringLiteral("GroupName");
        groups.overrides = MissingGroupFields(old->TableDefs()[kGroups]->Info());
        db::DBEngine().CopyRows(*old, kGroups, *copy, kGroups, groups);
        if (old->TableExists(kTree)) {
            // The order by name is kept, but the missing fields are looked up again: the tree
            // table may lack other fields than Groups does.
            db::CopyOptions tree = groups;
            tree.overrides = MissingGroupFields(old->TableDefs()[kTree]->Info());
            db::DBEngine().CopyRows(*old, kTree, *copy, kTree, tree);
        }
        db::CopyOptions lines;
        lines.skipUnknown = true;
        // The lines go into the new file group by group, each group's lines in their own order.
        lines.orderBy = QStringLiteral("AuxGroupIndex, ArticleOrder");
        db::DBEngine().CopyRows(*old, kLines, *copy, kLines, lines);
        // The flag was set by ContinueOpening from the old file before it was closed, so it still
        // tells whether there is a price list to carry over.
        if (state_.KordanexTablePresent_)
            db::DBEngine().CopyTableDef(*old, kPriceList, *copy, true);
        VerifyCopy(*old, *copy);
        copy->Close();
        old->Close();
        // The old file stays under its dated name once the new one is complete.
        db::DBEngine().CopyDatabaseFile(path, state_.BaseFolder_ + dated);
        db::DBEngine().ReplaceDatabaseFile(path, aside);
    } catch (const basic::Error& e) {
        return fail(e);
    }
    ui::MsgBox(T("Votre ancienne base de groupe a été convertie dans le nouveau format. L'ancien fichier "
                 "s'appelle maintenant ") +
                   state_.BaseFolder_ + dated,
               ui::vbExclamation);
    try {
        // The caller goes on reading GroupObject, which CloseBaseQuietly emptied at the start, so
        // an open base has to be put back before returning true.
        state_.GroupObject = Workspace()->OpenDatabase(path, true, false);
    } catch (const basic::Error& e) {
        ui::MsgBox(T("Impossible de réouvrir la base, même en lecture seule !") + kCrLf + kCrLf + e.Description(),
                   ui::vbCritical, T("Accès impossible"));
        CloseAfterUpgrade();
        return false;
    }
    // Read again from the new file, because the values set by ContinueOpening describe the file it
    // replaced.
    state_.HasTreeTable_ = state_.GroupObject->TableExists(kTree);
    state_.TreeNeedsRebuild_ = state_.HasTreeTable_;
    return true;
}

// --- Connections ------------------------------------------------------------------------------

void GroupWindowBase::ReopenListRecordset(bool byName) {
    // A dynaset, not a snapshot, because CheckFullRights saves a record through it. GroupObject
    // has to be open. The order's name is noted only after the query succeeds, so a failure leaves
    // the earlier name.
    state_.GroupRecordset = state_.GroupObject->OpenRecordset(
        byName ? QStringLiteral("SELECT * FROM Groups ORDER BY GroupName")
               : QStringLiteral("SELECT * FROM Groups ORDER BY GroupReference"),
        db::dbOpenDynaset);
    state_.CurrentOrderName_ = QString::fromLatin1(byName ? kIndexOnName : kIndexOnReference);
}

// Switches the window to an exclusive connection for writing or to a shared read-only one. When
// another user prevents the exclusive opening, failed is true but the base is opened again for
// reading, so the window stays usable. If even that fails the window is unloaded, and failed may
// still be false: the caller has to test unloaded_ as well.
void GroupWindowBase::OpenGroupBase(bool forWriting, bool& failed) {
    ui::BusyCursor busy;
    failed = false;
    const QString path = BasePath();
    bool exclusive = false;
    if (forWriting) {
        // Checked before anything is closed: without "RW" the present connection and recordset
        // stay as they are.
        if (ForMainOnly::GetDatabaseRights(state_.BaseFolder_, QStringLiteral("GROUPS")) !=
            QLatin1String("RW")) {
            ui::MsgBox(T("Vous ne disposez pas des autorisations nécessaires pour écrire dans cette base.") + kCrLf +
                           kCrLf + T("Contactez votre administrateur."),
                       ui::vbExclamation, T("Lecture seule"));
            failed = true;
            return;
        }
        CloseBaseQuietly();
        try {
            state_.GroupObject = Workspace()->OpenDatabase(path, true, false);
            exclusive = true;
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "group window: exclusive opening refused:" << path << e.what();
            ui::MsgBox(T("Impossible d'accèder en écriture à la base de groupes car elle est employée actuellement "
                         "par un autre utilisateur.") +
                           kCrLf + kCrLf + T("Réessayez plus tard SVP !"),
                       ui::vbExclamation, T("Accès en écriture impossible"));
            failed = true;
        }
    }
    // Reached for a reading request and after a refused exclusive opening alike. In the second
    // case failed stays true while the base comes back read-only.
    if (!exclusive) {
        CloseBaseQuietly();
        try {
            state_.GroupObject = Workspace()->OpenDatabase(path, false, true);
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "group window: base not reopened:" << path << e.what();
            ui::MsgBox(T("Impossible de réouvrir la base, même en lecture seule !") + kCrLf + kCrLf +
                           e.Description(),
                       ui::vbCritical, T("Accès impossible"));
            CloseAfterUpgrade();
            return;
        }
    }
    try {
        // Only the label by name gives the order by name; the labels by reference and by tree both
        // read the groups by reference.
        ReopenListRecordset(window_.IsOrderLabel(kByName));
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "group window: groups not reopened:" << e.what();
        ui::MsgBox(T("Impossible de réouvrir la base, même en lecture seule !") + kCrLf + kCrLf + e.Description(),
                   ui::vbCritical, T("Accès impossible"));
        CloseAfterUpgrade();
    }
}

// Brings back the full window after an idle spell, and does so only while it is reduced. If the
// base was given up in the meantime, it is opened again for reading and the list returns to the
// row where the user was.
void GroupWindowBase::Reconnect(bool& failed) {
    window_.Timer10->SetEnabled(false);
    failed = false;
    if (window_.IsReduced()) {
        ui::ToolBarsControl& bars = *window_.SSActiveToolBars1;
        bars.SetRepaint(false);
        // Repainting comes back on every way out, including the early return when the window was
        // unloaded during the opening.
        ScopeExit paint([&bars] { bars.SetRepaint(true); });
        bars.SetVisible(QStringLiteral("ID_Ehance"), false);
        bars.SetVisible(QStringLiteral("ID_Disconnected"), false);
        if (state_.Disconnected_) {
            state_.Disconnected_ = false;
            ui::SheetControl& list = *window_.F1BookGROUP[0];
            // Noted before the base is opened again, because a pending refresh fills the list anew
            // and would lose both the first visible row and the current one.
            const int top = list.View().TopRow();
            const int row = list.Row();
            bool reopenFailed = false;
            OpenGroupBase(false, reopenFailed);
            if (state_.unloaded_)
                return;
            // The reopened recordset back on the group of the list's row, before the layout
            // shows its details.
            if (!state_.RefreshPending_) {
                bool nomatch = false;
                window_.List().ConforGroupRecordsetToGrid(nomatch);
            }
            window_.LayoutWindow();
            state_.RestoringInPlace_ = false;
            // With a refresh pending the list is filled again at the noted rows, which is why the
            // recordset was not matched to the old rows above.
            if (state_.RefreshPending_)
                window_.List().RefillAt(top, row);
            state_.RefreshPending_ = false;
            window_.EnableDisable(true, false);
        } else {
            window_.EnableDisable(true, false);
            window_.LayoutWindow();
        }
        state_.IdleTicks_ = 0;
        window_.GiveFocusToSSSheet();
    }
    window_.Timer10->SetEnabled(false);
}

// Tells whether the base can really be written, by saving one record unchanged. The cheap refusals
// come first: rights of "RO", then no recordset, the latter without a message. NoMessage silences
// the messages but does not alter the answer.
bool GroupWindowBase::CheckFullRights(bool NoMessage) {
    window_.ReinitTimer10();
    const QString warning = T("Vous ne pouvez modifier cette base car vous ne disposez pas des droits d'écriture "
                              "nécessaires ou parce qu'elle est actuellement verrouillée par un autre utilistateur.");
    const QString title = T("Modifications impossibles");
    if (BaseRights_ == QLatin1String("RO")) {
        if (!NoMessage)
            ui::MsgBox(warning, ui::vbExclamation, title);
        return false;
    }
    if (!state_.GroupRecordset)
        return false;
    db::Recordset& rs = *state_.GroupRecordset;
    // The group saved as it is: the save meets the locks and the connection's own refusal.
    const auto rewrite = [&rs] {
        // Edit needs a current record, and past either end there is none.
        if (rs.BOF() || rs.EOF_())
            rs.MoveFirst();
        rs.Edit();
        db::Field& first = rs.Fields(0);
        // The field receives its own value, so the record goes through a real save while its data
        // stay the same.
        first.SetValue(first.Value());
        rs.Update();
    };
    bool answer = true;
    try {
        // An empty base has no record to save, so the answer is true without a test.
        if (rs.BOF() && rs.EOF_())
            return true;
        rewrite();
    } catch (const basic::Error&) {
        // The first failure may come from the current record alone, for instance one deleted by
        // another user. The pending edit is dropped and the first record is tried; only a second
        // failure makes the answer false.
        try {
            if (rs.EditMode() != db::dbEditNone)
                rs.CancelUpdate();
            rs.MoveFirst();
            rewrite();
        } catch (const basic::Error& e) {
            answer = false;
            if (!NoMessage)
                ui::MsgBox(warning + kCrLf + kCrLf + e.Description(), ui::vbExclamation, title);
        }
    }
    // A failed save can leave an edit open, which would hold its lock and disturb the next move. A
    // failure to cancel it does not change the answer.
    try {
        if (rs.EditMode() != db::dbEditNone)
            rs.CancelUpdate();
    } catch (const basic::Error&) {
    }
    return answer;
}

// --- Closing ----------------------------------------------------------------------------------

void GroupWindowBase::CloseBaseQuietly() {
    // The recordsets are closed before the base they were opened from. An error in closing one is
    // ignored so that the others are still closed, and each pointer is emptied, which makes a
    // second call harmless.
    for (db::RecordsetPtr* rs :
         {&state_.ArticleRowsRecordset_, &state_.TheTreeRecordset, &state_.GroupRecordset}) {
        if (*rs) {
            try {
                (*rs)->Close();
            } catch (const basic::Error&) {
            }
            rs->reset();
        }
    }
    if (state_.GroupObject) {
        Temporary::CloseQuietly(state_.GroupObject);
        state_.GroupObject.reset();
    }
}
