// The roads from a build-up line to the base it came from: its article or group shown in a base
// window, the chooser proposed on its base, an article window on a reference after an update, and a
// reference typed behind a base prefix replaced by the article of that base.
#include "quotewin/basedata/PosteBaseData.h"

#include "bases/articles/ForMainOnly_SearchPrefixes.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/files/ForMainOnly_DatabaseWindows.h"
#include "bases/files/ForMainOnly_DatedBases.h"
#include "bases/groups/GroupWindowList.h"
#include "bases/groups/ListGroupMatrix.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix.h"
#include "platform/db/Recordset.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotewin/Log.h"
#include "quotewin/basedata/SourceBase.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpCursor.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteState.h"
#include "quotewin/update/ForMainOnly_UpdateLines.h"
#include "quotewin/update/UpdateChoices.h"

using BuildUpFields::T;
namespace F = BuildUpFields;

namespace {

// Marker held in DialogText10 while a shown window is matched or a base is opened directly; the
// methods that set it clear it through a scope guard, so it does not outlive the call.
const QString kRetrieving = QStringLiteral("FORRETRIEVING");

QWidget* MainWidget() {
    core::MainWindowLink* main = core::MainWindow();
    return main ? main->Window() : nullptr;
}

// Looks at the first selected range only and compares its rows, so several columns of one row
// still count as one line, and an empty selection gives false.
bool MoreThanOneRowSelected(const sheet::Workbook& book) {
    if (book.Selections().Selection().empty())
        return false;
    const sheet::Range& r = book.Selections().Selection().front();
    return r.row1 != r.row2;
}

// The line's base resolved on disk: a dated base stands for its newest issue in its folder.
struct FoundBase {
    BaseData::SourceBase source;
    QString fullPath;     // as the line names it
    QString shownPattern; // the name the "introuvable" message gives
    bool exists = false;
};

// Keeps the line's own path in fullPath and swaps the file name in source for the newest issue
// when the base is dated. The caller must test exists before using the result.
FoundBase Resolve(const BaseData::SourceBase& source) {
    FoundBase found{source, BaseData::SourceBasePath(source), QString(), false};
    found.shownPattern = found.fullPath;
    const QString upper = found.fullPath.toUpper();
    if (upper.contains(QLatin1String("].ZXB"))) {
        const qsizetype close = upper.lastIndexOf(QLatin1String("].ZXB"));
        if (close >= 4)
            found.shownPattern = found.fullPath.left(close - 4) + QStringLiteral("????") + found.fullPath.mid(close);
        const QString newest = ForMainOnly::FindLatestDatedBase(found.fullPath, source.fileName);
        found.source.fileName = newest;
    }
    // The newest issue is the one tested, so a line that names an issue no longer on disk still
    // resolves when a later one is there.
    found.exists = fs::FileExists(BaseData::SourceBasePath(found.source));
    return found;
}

// The keys go, trimmed, into shared globals and stay there after the caller returns. The numbering
// is fixed: 4 description, 5 reference, 6 family, 7 user field, 8 supplier;
// PositionOnDatabaseFromUpdate relies on it too.
void FillSoughtKeys(db::Recordset& line) {
    DialogText4 = F::TextOf(line.Fields(F::Description)).trimmed();
    DialogText5 = F::TextOf(line.Fields(F::Reference)).trimmed();
    DialogText6 = F::TextOf(line.Fields(F::Familly)).trimmed();
    DialogText7 = F::TextOf(line.Fields(F::UserDefinedField)).trimmed();
    DialogText8 = F::TextOf(line.Fields(F::Supplier)).trimmed();
}

// Returns the first window in use whose base matches, or null. The cast drops a slot holding
// another type of widget, and GoToMatches ignores the issue in brackets, so a window on another
// issue of a dated base is accepted.
ListArtMatrix* ArticleWindowOn(const QString& fullPath) {
    for (const ArticleBaseSlot& s : ArticleBaseSlots)
        if (s.ArticleWindowInUse)
            if (auto* w = qobject_cast<ListArtMatrix*>(s.ArticleBaseWindows); w && BaseData::GoToMatches(fullPath, w->ZeFullBaseName))
                return w;
    return nullptr;
}

ListGroupMatrix* GroupWindowOn(const QString& fullPath) {
    for (const GroupBaseSlot& s : GroupBaseSlots)
        if (s.GroupWindowInUse)
            if (auto* w = qobject_cast<ListGroupMatrix*>(s.GroupBaseWindows);
                w && BaseData::GoToMatches(fullPath, w->State().ZeFullBaseName))
                return w;
    return nullptr;
}

void BringToFront(QWidget* w) {
    w->show();
    w->raise();
    w->activateWindow();
}

void OpenBase(const QString& designation, bool direct) {
    bool openDirectly = direct;
    ForMainOnly::OpenDatabaseWindow(designation, openDirectly, MainWidget());
}

void GenericOpening() {
    BaseKindFilter = QStringLiteral("ANY");
    OpenBase(QString(), false);
}

} // namespace

// Refuses line zero, several rows, a line without a valid base and a base not found. Then a window
// already on the base is matched and raised; failing that, the base is opened directly with the
// keys waiting in the DialogText globals.
void PosteBaseData::FindTheCurrentArticle() {
    state_.Journal(QStringLiteral("FindTheCurrentArticle()"));
    ForMainOnly::ClearSoughtKeys();
    PosteBuildUpCursor& cursor = buildUp_.Cursor();
    if (cursor.OnLineZero()) {
        window_.GiveFocusTOActiveControl();
        return;
    }
    if (MoreThanOneRowSelected(buildUp_.Book())) {
        ui::MsgBox(T("Pour cette fonction, vous ne devez sélectionner qu'une ligne et une seule !"), ui::vbExclamation,
                   T("Sélection trop grande"));
        window_.GiveFocusTOActiveControl();
        return;
    }
    if (!cursor.SetTheMinuteRecordset())
        return;
    db::Recordset& line = *buildUp_.MRecordset;
    // AsNone makes a designation without a folder number no source at all, where the write-back
    // takes it as folder 1.
    const auto source = BaseData::ReadSourceBase(F::TextOf(line.Fields(F::DatabaseSource)), BaseData::BlankPath::AsNone);
    if (!source) {
        ui::MsgBox(T("La ligne sélectionnée ne provient pas d'une base de données valide !"), ui::vbExclamation,
                   T("Ligne non référencé en base"));
        window_.GiveFocusTOActiveControl();
        return;
    }
    const FoundBase base = Resolve(*source);
    if (!base.exists) {
        ui::MsgBox(T("La base ") + base.shownPattern + T(" est introuvable."), ui::vbExclamation, T("Base introuvable"));
        window_.GiveFocusTOActiveControl();
        return;
    }
    FillSoughtKeys(line);
    // The designation carries the resolved file name, so a direct opening gets the newest issue
    // and not the one written in the line.
    const QString text = BaseData::SourceBaseText(base.source.pathNumber, base.source.fileName);
    const QString kind = base.fullPath.trimmed().toUpper().right(4);
    const auto cleared = qScopeGuard([] { DialogText10.clear(); });
    if (kind == QLatin1String(".GRP")) {
        if (ListGroupMatrix* shown = GroupWindowOn(base.fullPath)) {
            shown->List().MatchTheGroup(DialogText4, DialogText5);
            BringToFront(shown);
            return;
        }
    } else if (kind == QLatin1String(".ZXB")) {
        DialogText10 = kRetrieving;
        if (ListArtMatrix* shown = ArticleWindowOn(base.fullPath)) {
            shown->Grid().MatchTheArticle(text, base.source.pathNumber);
            BringToFront(shown);
            return;
        }
    } else {
        ui::MsgBox(T("La ligne sélectionnée ne provient ni d'une base d'articles, ni d'une base de groupes !"),
                   ui::vbExclamation, T("Ligne non référencé en base"));
        window_.GiveFocusTOActiveControl();
        return;
    }
    // Reached only when no window shows the base. The marker, set here for the group case too, and
    // the filter must both be in place before OpenBase.
    DialogText10 = kRetrieving;
    BaseKindFilter = kind == QLatin1String(".GRP") ? QStringLiteral("GRP") : QStringLiteral("ZXB");
    OpenBase(text, true);
}

// Opens the chooser without a proposal where FindTheCurrentArticle would refuse with a message; a
// line whose base exists gets its keys filled and that base proposed.
void PosteBaseData::CallTheArticleBase() {
    state_.Journal(QStringLiteral("CallTheArticleBase()"));
    ForMainOnly::ClearSoughtKeys();
    const QuotationParameters& options = window_.Parameters();
    const int single = options.PathOneDataBase;
    const QString singleName = options.NameOneDataBase.trimmed();
    // The order of the tests matters: the folder number is held to 1 to 10 before it indexes
    // DataPaths. When the single base is set and exists, the line is not read and no keys are
    // filled.
    if ((options.EnvirWord & 32) != 0 && !singleName.isEmpty() && single >= 1 && single <= 10 &&
        ForMainOnly::IsBaseFileNameInFolder(singleName, single) &&
        fs::FileExists(DataPaths[size_t(single)].trimmed() + singleName)) {
        GenericOpening();
        return;
    }
    PosteBuildUpCursor& cursor = buildUp_.Cursor();
    const auto generic = [&] {
        GenericOpening();
        window_.GiveFocusTOActiveControl();
    };
    if (cursor.OnLineZeroNoMessage() || MoreThanOneRowSelected(buildUp_.Book())) {
        generic();
        return;
    }
    if (!cursor.SetTheMinuteRecordset()) {
        GenericOpening();
        return;
    }
    db::Recordset& line = *buildUp_.MRecordset;
    const auto source = BaseData::ReadSourceBase(F::TextOf(line.Fields(F::DatabaseSource)), BaseData::BlankPath::AsNone);
    if (!source) {
        generic();
        return;
    }
    const FoundBase base = Resolve(*source);
    if (!base.exists) {
        generic();
        return;
    }
    FillSoughtKeys(line);
    BaseKindFilter = QStringLiteral("ANY");
    OpenBase(BaseData::SourceBaseText(base.source.pathNumber, base.source.fileName), false);
}

// Takes the path as given, without looking for a newer issue: this exact file must exist. The
// article is then sought by reference alone, in a window already on the base or by opening it.
void PosteBaseData::PositionOnDatabaseFromUpdate(int16_t ThePathNum, const QString& TheFullFileName,
                                                 const QString& TheReferenceToGet) {
    state_.Journal(QStringLiteral("PositionOnDatabaseFromUpdate(%1, %2, %3)")
                       .arg(ThePathNum)
                       .arg(TheFullFileName, TheReferenceToGet));
    if (!fs::FileExists(TheFullFileName)) {
        ui::MsgBox(T("La base ") + TheFullFileName + T(" est introuvable."), ui::vbExclamation, T("Base introuvable"));
        window_.GiveFocusTOActiveControl();
        return;
    }
    const QString text = BaseData::SourceBaseText(ThePathNum, Wendrix::GetFileNameOfPath(TheFullFileName));
    DialogText4.clear();
    DialogText6.clear();
    DialogText7.clear();
    DialogText8.clear();
    DialogText5 = TheReferenceToGet.trimmed().toUpper();
    {
        // The block bounds the lock to the matching or opening. cleared is declared after lock, so
        // it runs first on leaving: the marker is gone before the lock is released.
        ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {}, false);
        const auto cleared = qScopeGuard([] { DialogText10.clear(); });
        DialogText10 = kRetrieving;
        if (ListArtMatrix* shown = ArticleWindowOn(TheFullFileName)) {
            shown->Grid().MatchTheArticle(text, ThePathNum);
            BringToFront(shown);
        } else {
            BaseKindFilter = QStringLiteral("ZXB");
            OpenBase(text, true);
        }
    }
}

// Splits the cell in the cursor's column of each selected row into prefix and reference, finds the
// base of the prefix and has the line updated from it. A bad cell ends the loop, but rows already
// replaced are kept and still go through the recalculation at the end.
void PosteBaseData::ReplaceMyReference() {
    state_.Journal(QStringLiteral("ReplaceMyReference()"));
    PosteBuildUpCursor& cursor = buildUp_.Cursor();
    if (cursor.OnLineZero()) {
        window_.GiveFocusTOActiveControl();
        return;
    }
    sheet::Workbook& book = buildUp_.Book();
    const int activeRow = book.Row();
    const int activeCol = book.Col();
    const int topRow = book.Display().View().topRow;
    int firstRow = activeRow, lastRow = activeRow;
    if (const auto& selection = book.Selections().Selection(); !selection.empty()) {
        // The two rows may come in either order: rows 7 and 4 give firstRow 4 and lastRow 7. With
        // no selection the cursor's row stands alone.
        firstRow = std::min(selection.front().row1, selection.front().row2);
        lastRow = std::max(selection.front().row1, selection.front().row2);
    }
    const bool several = lastRow > firstRow;
    bool changed = false;
    // Runs on each way out, including the return without change, because the loop turns the timer
    // and the painting off and does not turn them on again itself.
    const auto ends = qScopeGuard([&] {
        if (window_.Timer1)
            window_.Timer1->SetEnabled(true);
        window_.GiveFocusTOActiveControl();
        book.SetRepaint(true);
    });
    static constexpr F::Field kTextFields[] = {F::Description, F::Supplier, F::Reference, F::Familly,
                                               F::UserDefinedField};
    for (int row = firstRow; row <= lastRow; ++row) {
        bool keyColumn = false;
        // Only the cursor's column counts, the same for all rows, so a wrong column is told on the
        // first row and ends the loop. Column 0 is excluded whatever the lookup answers.
        for (F::Field f : kTextFields)
            keyColumn = keyColumn || (activeCol > 0 && buildUp_.GetTheColFromField(f) == activeCol);
        if (!keyColumn) {
            ui::MsgBox(T("Pour employer cette fonction, le curseur doit être positionné sur la référence à rechercher "
                         "précédée du préfixe 'Fabricant'. Ces données peuvent être entrées indiféremment dans les "
                         "champs 'Libellé', 'Famille', 'Référence', 'Fabricant' ou 'Champ Utilisateur'"),
                       ui::vbExclamation, T("Mauvais positionnement du curseur"));
            break;
        }
        const QString typed = book.TextRC(row, activeCol).trimmed().toUpper();
        // Four characters are the least, three of prefix and one of reference: ABC is refused,
        // while ABC 12-4 gives prefix ABC and reference 12-4.
        if (typed.size() <= 3) {
            ui::MsgBox(T("La référence se trouvant sous le curseur doit être composé du code base à trois caractères "
                         "ou chiffres suivi de la référence dans la base !"),
                       ui::vbExclamation, T("Mauvaise référence"));
            break;
        }
        const QString prefix = typed.left(3);
        const QString reference = typed.mid(3, 50).trimmed();
        const auto known = std::find_if(ForMainOnly::ReferencePrefixes.begin(), ForMainOnly::ReferencePrefixes.end(),
                                        [&](const ForMainOnly::ReferencePrefix& p) {
                                            return !p.prefix.isEmpty() && p.prefix.compare(prefix, Qt::CaseInsensitive) == 0;
                                        });
        if (known == ForMainOnly::ReferencePrefixes.end()) {
            const int answer = ui::MsgBox(T("Le préfixe ") + prefix + T(" n'a pas été défini !") + QStringLiteral("\r\r") +
                                              T("Souhaitez vous définir maintenant de nouveaux préfixes ?"),
                                          ui::vbYesNoCancel | ui::vbQuestion | ui::vbDefaultButton2,
                                          T("Préfixe non défini"));
            // Yes opens the prefixes and ends the loop, so the command has to be called again for
            // the remaining rows; Cancel ends it too, and No, the default button, skips to the
            // next row.
            if (answer == ui::vbYes) {
                ForMainOnly::EditSearchPrefixes();
                break;
            }
            if (answer == ui::vbCancel)
                break;
            continue;
        }
        book.SetRepaint(false);
        if (window_.Timer1)
            window_.Timer1->SetEnabled(false);
        // first and last are the same line: the update is called once per row, because each row
        // may have its own prefix and base.
        int16_t line = int16_t(book.NumberRC(row, PosteBuildUp::LineColumn));
        int16_t first = line, last = line;
        QuotationSlot* slot = window_.OwnSlot();
        const QString savedTask = slot ? slot->CurrentTaskKeys : QString();
        QString task = book.TextRC(row, PosteBuildUp::TaskKeyColumn).left(16);
        if (task.trimmed().isEmpty())
            task = buildUp_.OpenTaskKey();
        int16_t fromSheet = -1, found = 0, missed = 0;
        int16_t single = several ? 0 : -1;
        QStringList bases;
        QString heading, base = known->base, wanted = reference;
        std::array<QString, 17> choices = UpdateChoices::ByReferenceWritingAll().AsTexts();
        ForMainOnly::UpdateLinesFromDatabases(first, last, task, fromSheet, found, nullptr, bases, heading, choices,
                                              base, wanted, single, missed);
        if (slot)
            slot->CurrentTaskKeys = savedTask;
        // The update answers through found, which starts at 0; -1 is the value taken here as a
        // changed line.
        if (found == -1)
            changed = true;
        // Tested after changed is set, so a cancel during this row keeps its result and that of
        // the rows before.
        if (state_.GlobalCancel)
            break;
    }
    if (!changed)
        return;
    window_.SetNeedToSave();
    window_.SetNeedEnvirRefresh(true);
    LogFailureOf("prefixed reference: the current line saved", [&] {
        if (db::Recordset* rs = buildUp_.MRecordset.get(); rs && rs->EditMode() != 0)
            rs->Update();
    });
    buildUp_.MinuteRecalcTask();
    window_.GiveFocusTOActiveControl();
    if (window_.Timer1)
        window_.Timer1->SetEnabled(true);
    // When the first recalculation leaves the error flag set, it is run a second time and the
    // sheet is not reloaded; otherwise the sheet is laid again with the cursor, selection and top
    // row noted at the start.
    if (buildUp_.MinuteInErrorCalc)
        buildUp_.MinuteRecalcTask();
    else
        LogFailureOf("prefixed reference: the sheet laid again", [&] {
            ForMainOnly::ReloadMinuteGrid(window_, activeRow, activeCol, several, firstRow, lastRow, QString(), topRow);
        });
}
