/*
 * Rewrites an article or group base without its free space and puts the result under the base's
 * own name. Compact drives the run and hands back a Result; VerifyCopy stands between the engine's
 * work and the first rename, so a copy that fails the comparison never replaces anything. Up to
 * that rename a failure needs no repair, after it the way back is the reverse rename. The caller
 * closes the base first, then reads the outcome and, on success, passes the same Result to
 * AskToKeepOldFile. The step hook is the one piece of state that outlives a call.
 */
#include "bases/files/CompactBase.h"

#include "bases/Log.h"
#include "bases/files/Temporary.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Clock.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/db/Schema.h"
#include "platform/db/TableDef.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/windows/WindowLock.h"

#include <QDateTime>

namespace CompactBase {

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

const QString kCr = QStringLiteral("\r");

// A static inside the function is built on first use, so the hook does not depend on the
// initialisation order of other files. An empty function means that no hook is set.
StepHook& Hook() {
    static StepHook hook;
    return hook;
}

void RunHook(Step step, const QString& from, const QString& to) {
    if (Hook())
        Hook()(step, from, to);
}

void Rename(const QString& from, const QString& to) {
    // The hook runs before the engine call: an error raised there leaves the file under its old
    // name and reaches the same handler as a failed rename.
    RunHook(Step::Rename, from, to);
    db::DBEngine().RenameDatabaseFile(from, to);
}

int64_t Count(db::Database& d, const QString& table) {
    // COUNT without GROUP BY gives a single row, whose first column is the total.
    int64_t n = 0;
    d.ReadRows(QStringLiteral("SELECT COUNT(*) FROM ") + table, {},
               [&n](const db::RowView& row) { n = int64_t(row.Number(0)); });
    return n;
}

// Raises unless the copy opens and holds every table of the base with its indexes and its rows.
void VerifyCopy(const QString& basePath, const QString& copyPath, const Expected& expected) {
    const db::WorkspacePtr ws = db::DBEngine().DefaultWorkspace();
    // Opened outside the try, because there is nothing to close yet if this raises. From the next
    // step on, a failure has to release both connections.
    db::DatabasePtr base = ws->OpenDatabase(basePath, false, true);
    db::DatabasePtr copy;
    try {
        copy = ws->OpenDatabase(copyPath, false, true);
        // The base is the reference: its tables are walked and each must be found in the copy,
        // with as many fields, the same index names and as many rows.
        for (const QString& table : Temporary::UserTables(*base)) {
            if (!copy->TableExists(table))
                db::Raise(db::err::NoSuchTable, table);
            const db::TableInfo& was = base->TableDefs()[table]->Info();
            const db::TableInfo& is = copy->TableDefs()[table]->Info();
            if (is.fields.size() != was.fields.size())
                db::Raise(db::err::DiskOrNetwork, table);
            for (const db::IndexInfo& index : was.indexes)
                if (is.IndexIndex(index.name) < 0)
                    db::Raise(db::err::NotAnIndex, index.name);
            if (Count(*copy, table) != Count(*base, table))
                db::Raise(db::err::DiskOrNetwork, table);
        }
        // This can fail although copy and base agree: with 119 rows in both and 120 expected, the
        // loop above passes and the copy is refused here.
        if (!expected.table.isEmpty() && Count(*copy, expected.table) != expected.rows)
            db::Raise(db::err::DiskOrNetwork, expected.table);
    } catch (...) {
        // The copy may still be null, when its own opening raised. Compact deletes the copy after
        // catching the error, so no connection to it may outlive this function.
        Temporary::CloseQuietly(copy);
        Temporary::CloseQuietly(base);
        throw;
    }
    // Both must be closed on success too, since Compact renames the two files next.
    copy->Close();
    base->Close();
}

void DeleteQuietly(const QString& path) {
    try {
        if (fs::FileExists(path))
            db::DBEngine().DeleteDatabaseFile(path);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "compaction: the file stays:" << path << e.what();
    }
}

} // namespace

QString CopyPath(const QString& basePath, bool groupBase) {
    return Wendrix::GetDirectoryOfPath(basePath) +
           Localize::KeepLiteral(groupBase ? QStringLiteral("Last compacted.grp")
                                           : QStringLiteral("Last compacted.zxb"));
}

// The time is written with dots because Windows file names cannot hold a colon. The old extension
// appears twice: "Plomberie.ZXB" stays whole in the middle, and its last three characters end the
// name again.
QString DatedName(const QString& fileName, bool groupBase) {
    const QDateTime now = basic::Clock::Current().Now();
    return T("Ancienne version de ") + fileName + T(" avant optimisation du ") +
           now.toString(QStringLiteral("dd.MM.yyyy HH.mm.ss")) + QLatin1Char('.') +
           (groupBase ? QStringLiteral("grp") : fileName.right(3));
}

int64_t FileSize(const QString& path) {
    try {
        return fs::FileLen(path);
    } catch (const basic::Error&) {
        return 0;
    }
}

// The cast comes before the division, which would otherwise cut the fraction off. From 1000 to 750
// bytes gives 25.0; a file that grew from 1000 to 1200 gives -20.0.
double Reduction(int64_t oldSize, int64_t newSize) {
    return oldSize > 0 ? double(oldSize - newSize) / double(oldSize) * 100.0 : 0.0;
}

QString ExclusiveOpenMessage() {
    return T("Impossible d'ouvrir le fichier en mode exclusif. Assurez-vous qu'il ne soit pas employé par un "
             "autre utilisateur.");
}

QString FailedMessage() {
    return T("Le processus d'optimisation a échoué !");
}

void ShowErrorForm(const QString& message, const basic::Error& error) {
    ui::MsgBox(message + kCr + kCr + T("Erreur N°: ") +
                   QStringLiteral("%1").arg(error.Number(), 6, 10, QLatin1Char('0')) + kCr +
                   error.Description(),
               ui::vbCritical, QString());
}

void RefuseWhenInUse(const QString& path) {
    // Either layer's report is enough to refuse; the function returns quietly only when both find
    // the file free.
    if (!db::DBEngine().IsInUse(path) && !fs::IsInUse(path))
        return;
    // Another program's hold is named as the engine names it; anything else is this program's.
    QString native;
    // If the path cannot be converted, native stays empty and the error becomes FileInUse. The
    // refusal itself stands.
    try {
        native = fs::ToNative(path);
    } catch (const basic::Error&) {
    }
    db::Raise(!native.isEmpty() && !db::DBEngine().LockHoldersNative(native).empty()
                  ? db::err::OpenedByOtherUser
                  : db::err::FileInUse,
              path);
}

Result Compact(const QString& basePath, bool groupBase, const Expected& expected) {
    // Starts as Unchanged, so the early returns below report an intact base without setting
    // anything.
    Result result;
    const QString copy = CopyPath(basePath, groupBase);
    // The name depends only on the folder and the kind of base, so a copy from an earlier run can
    // be in the way. If it cannot go, the run ends before the base is touched.
    try {
        if (fs::FileExists(copy))
            db::DBEngine().DeleteDatabaseFile(copy);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "compaction: the left-over copy cannot be deleted:" << copy << e.what();
        ui::MsgBox(T("Impossible de détruire le fichier temporaire : ") + copy + T(" !"), ui::vbCritical,
                   T("Optimisation impossible"));
        return result;
    }

    try {
        // The cursor and the progress callback are destroyed before the handler below runs, so the
        // error form is shown without them.
        ui::BusyCursor busy;
        // The windows repaint while the engine rewrites the file; the user's input waits.
        db::ProgressScope progress([] {
            ui::DoEventsExceptUserInput();
            return false;
        });
        // Nothing may hold the base whose name is about to change hands.
        RefuseWhenInUse(basePath);
        db::DBEngine().CompactDatabase(basePath, copy, {}, db::dbVersion30);
        RunHook(Step::CopyWritten, basePath, copy);
        VerifyCopy(basePath, copy, expected);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "compaction of" << basePath << "failed:" << e.what();
        // The copy may be absent, partial or refused by VerifyCopy; the base still has its own
        // name.
        DeleteQuietly(copy);
        ShowErrorForm(FailedMessage(), e);
        return result;
    }

    // Built once and used for both the path and the result: a second call would read a later time
    // and name another file.
    const QString dated = DatedName(Wendrix::GetFileNameOfPath(basePath), groupBase);
    const QString datedPath = Wendrix::GetDirectoryOfPath(basePath) + dated;
    try {
        Rename(basePath, datedPath);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "compaction: the base keeps its name:" << basePath << e.what();
        ShowErrorForm(T("Impossible de renommer le fichier optimisé !"), e);
        return result;
    }
    // Between the two renames no file bears the base's name, so a failure here must first put the
    // old file back.
    try {
        Rename(copy, basePath);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "compaction: the copy does not take the base's name:" << basePath << e.what();
        try {
            Rename(datedPath, basePath);
        } catch (const basic::Error& undo) {
            qCWarning(lcBases) << "compaction: the base stays under its dated name:" << datedPath
                               << undo.what();
            ShowErrorForm(
                T("Impossible de restaurer le fichier. Récupérez la sauvegarde automatique de la base !"),
                undo);
            // The dated name goes into the result here too, since that is where the old base now
            // sits.
            result.outcome = Outcome::BaseLost;
            result.datedName = dated;
            return result;
        }
        ShowErrorForm(T("Impossible de renommer le fichier optimisé !"), e);
        return result;
    }
    result.outcome = Outcome::Compacted;
    result.datedName = dated;
    // Measured after the swap, so this is the compacted file. An unreadable size gives 0 and does
    // not change the outcome.
    result.newSize = FileSize(basePath);
    return result;
}

// Call this only for Outcome::Compacted. Under BaseLost the dated file is the old base itself, and
// without a dated name the path would be the bare folder.
void AskToKeepOldFile(const QString& basePath, const QString& firstLine, const Result& result) {
    const QString text = firstLine + kCr + kCr + T("Votre ancien fichier s'appelle maintenant ") +
                         result.datedName + kCr + kCr + T("Désirez-vous le conserver ?");
    // Only Yes keeps the file, and No is the default button.
    if (ui::MsgBox(text, ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2,
                   T("Conserver la sauvegarde ?")) != ui::vbYes)
        DeleteQuietly(Wendrix::GetDirectoryOfPath(basePath) + result.datedName);
}

void SetStepHook(StepHook hook) {
    Hook() = std::move(hook);
}

} // namespace CompactBase
