/*
 * Tests an article or group base before it is shown, and rebuilds article bases whose layout is
 * behind the current one. A test opens the file, reads a little of it and turns the first engine
 * error into a finding, which chooses the one message the user sees. An article base that opens
 * well but has narrow key columns goes on to the widening, whose failure flag is inverted to give
 * the answer of the test. Both rebuilds fill a ".TMP" file beside the base, compare row counts,
 * close both handles and only then swap the files. Until that swap the original is only read,
 * apart from a write test that saves one row unchanged.
 */
#include "bases/files/Wendrix_BaseChecks.h"

#include "bases/Log.h"
#include "bases/files/Temporary.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/db/DBEngine.h"
#include "platform/db/DbError.h"
#include "platform/db/Schema.h"
#include "platform/db/TableLayout.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/windows/WindowLock.h"

#include <QFileInfo>
#include <optional>

namespace Wendrix {

namespace {

using Localize::TranslateText;
using Temporary::CloseQuietly;
using Temporary::UserTables;

const QString kCR = QStringLiteral("\r");
const QString kArticles = QStringLiteral("Articles");
// Widths a rebuild gives the two key fields. The reference width also serves as the limit of the
// test, while descriptions are tested against the lower threshold below: one of 252 characters
// passes as it is, and one of 249 in a base with rows leads to a rebuild at 255.
constexpr int32_t kWideDescription = 255;
constexpr int32_t kWideReference = 50;
constexpr int32_t kDescriptionThreshold = 250;
constexpr int kProgressStep = 14;

QString T(const char* text) {
    return TranslateText(QString::fromUtf8(text));
}

// What the test of a base found, in the order their messages take precedence.
struct Findings {
    // A test stops at its first error and classifies it once, so at most one flag is set per run.
    bool inUse = false;
    bool readOnlyFolder = false;
    bool damaged = false;
    bool badFormat = false;
    bool Any() const { return inUse || readOnlyFolder || damaged || badFormat; }
};

// Damaged and foreign files are not "in use": only a holder elsewhere is.
void Classify(Findings& f, int32_t number) {
    // An error number not listed here counts as an unrecognised format, including the one raised
    // when `Articles` has fewer than two fields.
    switch (number) {
    case db::err::OpenedByOtherUser:
    case db::err::FileInUse:
        f.inUse = true;
        break;
    case db::err::CannotLock:
        f.readOnlyFolder = true;
        break;
    // A base of ours whose pages or catalogue are damaged: the repair command can salvage it.
    case db::err::Corrupt:
        f.damaged = true;
        break;
    default:
        f.badFormat = true;
        break;
    }
}

// Call this only when `Any()` holds: the last branch reports a bad format without testing the
// flag. `articles` selects the wording for an article base or a group base, and `path` appears
// only in the message for a group base in use.
void ShowFindings(const Findings& f, bool articles, const QString& path) {
    if (f.inUse) {
        if (articles)
            ui::MsgBox(
                T("La base d'articles sélectionnée est employée en écriture par un autre utilisateur."),
                ui::vbExclamation, T("Base ouverte en écriture"));
        else
            ui::MsgBox(T("La base de groupes : ") + path +
                           T(" est déjà employée en écriture par un autre utilisateur.") + kCR + kCR +
                           T("Réessayez plus tard SVP."),
                       ui::vbExclamation, T("Base employée en écriture"));
    } else if (f.readOnlyFolder) {
        ui::MsgBox((articles ? T("La base d'articles sélectionnée est placé sur un répertoire qui n'est "
                                 "accessible qu'en lecture.")
                             : T("La base de groupes sélectionnée est placé sur un répertoire qui n'est "
                                 "accessible qu'en lecture.")) +
                       kCR + T("Consultez votre administrateur réseau") + kCR +
                       T("pour obtenir des droits complets."),
                   ui::vbExclamation, T("Répertoire inaccessible en écriture"));
    } else if (f.damaged) {
        ui::MsgBox(T("La base est probablement endommagée. Essayez de la récupèrer avec la fonction 'Réparer "
                     "un devis ou une base'."),
                   ui::vbCritical, T("Base endommagée"));
    } else {
        ui::MsgBox(
            (articles ? T("Le format de la base d'articles sélectionnée n'est pas reconnu. Assurez vous "
                          "qu'il s'agit")
                      : T("Le format de la base de groupes sélectionnée n'est pas reconnu. Assurez vous "
                          "qu'il s'agit")) +
                kCR +
                (articles ? T("bien d'une base Zexora V3, 4, 5 ou 6 et tentez de la réparer à l'aide de Ms "
                              "Access")
                          : T("bien d'une base Zexora V3, 4, 5 ou 6 et tentez de la réparer à l'aide de Ms "
                              "Access.")),
            ui::vbExclamation, T("Format invalide"));
    }
    // Lets the windows behind the closed box repaint before the caller goes on.
    ui::DoEvents();
}

// The tables whose pages the test checks: the small ones the window reads at once. The articles
// and group lines are left out: their check would cost more than opening the window (a damaged
// page of theirs shows as the window reads it, with its own message).
QStringList BaseStructureTables() {
    // One list serves both tests, so it names tables of article bases and of group bases together.
    return {QStringLiteral("Header"), QStringLiteral("TreeTable"), QStringLiteral("Groups"),
            QStringLiteral("TreeGroupsTable")};
}

// Keeps the trailing backslash, so a file name can be appended directly: "C:\Bases\a.mdb" gives
// "C:\Bases\". A path without a backslash gives an empty folder, because the index -1 becomes a
// length of 0, and `FileOf` then returns the whole path.
QString FolderOf(const QString& path) {
    return path.left(path.lastIndexOf(QLatin1Char('\\')) + 1);
}

QString FileOf(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
}

// The base's path with its extension replaced.
QString WithExtension(const QString& path, const QString& extension) {
    // The dot is looked for in the file name alone, so one in a folder name is never taken for the
    // extension: "C:\v1.2\base" with ".TMP" becomes "C:\v1.2\base.TMP". The extension passed in
    // must bring its own dot.
    const QString file = FileOf(path);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    return FolderOf(path) + (dot < 0 ? file : file.left(dot)) + extension;
}

// The old table's own fields, in their order with their types, rules and defaults, the two keys
// at their current widths; the five indexes of the current layout.
db::TableLayout WidenedLayout(const db::TableInfo& old) {
    db::TableLayout layout{kArticles, {}, Temporary::ArticleIndexes()};
    for (const db::FieldInfo& f : old.fields) {
        // Fields are matched by name here, whatever their position, while the test in
        // `CheckArticleDatabase` reads the widths of the first two fields.
        db::FieldLayout fl{f.name, f.type, f.size, f.defaultValue, f.allowZeroLength, false};
        if (db::SameName(f.name, QStringLiteral("Description")))
            fl.size = kWideDescription;
        else if (db::SameName(f.name, QStringLiteral("Reference")))
            fl.size = kWideReference;
        layout.fields.push_back(std::move(fl));
    }
    return layout;
}

// Fills the new base `target` from `source`: `Articles` in `layout` with every row copied by
// field name, then every other table of the source as it is. Raises when the row counts differ.
void CopyInto(db::Database& source, db::Database& target, const db::TableLayout& layout) {
    // The table is first created from a copy of the layout without indexes. The full layout is
    // kept for the index step after the rows are in.
    db::TableLayout bare = layout;
    bare.indexes.clear();
    // Makes room when the target was created with an `Articles` of its own, so the one made from
    // `layout` is the only one.
    if (target.TableExists(kArticles))
        target.TableDefs().Delete(kArticles);
    db::CreateTableFromLayout(target, bare);
    // Taken from the source before the copy, as the figure that both the number of copied rows and
    // the final count of the target must equal.
    const int32_t rows = source.TableDefs()[kArticles]->RecordCount();
    db::CopyOptions by;
    by.skipUnknown = true;
    const int64_t copied = db::DBEngine().CopyRows(source, kArticles, target, kArticles, by);
    // Indexes built once over the rows rather than kept up row by row.
    db::AppendIndexesFromLayout(target, kArticles, layout);
    // A short copy is raised as an engine error so that it takes the caller's failure path, before
    // the original file has been touched.
    if (copied != rows || target.TableDefs()[kArticles]->RecordCount() != rows)
        db::Raise(db::err::DiskOrNetwork, kArticles);
    // `ArticlesBefore` is deliberately not carried over, and a table the target already has is
    // left alone.
    for (const QString& t : UserTables(source))
        if (!db::SameName(t, kArticles) && !db::SameName(t, QStringLiteral("ArticlesBefore")) &&
            !target.TableExists(t))
            db::DBEngine().CopyTableDef(source, t, target, true);
}

void WarnCannotWriteBase() {
    ui::MsgBox(T("Vous ne pouvez modifier cette base car") + kCR +
                   T("vous ne disposez pas des droits d'écriture") + kCR +
                   T("ou parce qu'elle est actuellement ouverte") + kCR + T("par un autre utilistateur."),
               ui::vbExclamation, QString());
}

QString Progress(int64_t done, int64_t total) {
    return QString::number(done) + QLatin1Char('/') + QString::number(total);
}

} // namespace

void DeleteQuietly(const QString& path) {
    try {
        // Errors stop here because this runs inside failure handling, where a second exception
        // would hide the first and skip the user's message. Close any handle on the file before
        // calling.
        if (fs::FileExists(path))
            db::DBEngine().DeleteDatabaseFile(path);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "rebuild: temporary file left:" << path << e.what();
    }
}

void WarnConversionImpossible(const QString& path, const basic::Error& e) {
    const QString crlf = QStringLiteral("\r\n");
    ui::MsgBox(T("Impossible de convertir le fichier ") + path + crlf + crlf +
                   T("Assurez vous que vous disposez bien des droits en écriture nécessaires.") + crlf +
                   crlf + e.Description(),
               ui::vbCritical, T("Conversion impossible"));
}

bool CheckArticleDatabase(const QString& path, db::DatabasePtr* checked) {
    Findings f;
    bool empty = true;
    int32_t description = 0, reference = 0;
    db::DatabasePtr d;
    auto ws = db::DBEngine().DefaultWorkspace();
    // The inner try covers only the choice of open mode. Any other error, from the open or from
    // the checks after it, reaches the outer catch and becomes a finding.
    try {
        try {
            d = ws->OpenDatabase(path, false, false);
        } catch (const basic::Error& e) {
            // A base that cannot be opened for writing is tried once more read-only, so that it
            // can still be examined. Every other open error is passed on.
            if (e.Number() != db::err::CannotOpenForWriting)
                throw;
            d = ws->OpenDatabase(path, false, true);
        }
        // Held in a variable because `info` below is a reference into this table's description and
        // must not outlive it.
        auto t = d->TableDefs()[kArticles];
        d->CheckStructure(BaseStructureTables());
        // Whether any article is there, not how many: the count would grow with the base.
        db::RecordsetPtr first =
            d->OpenRecordset(QStringLiteral("SELECT 1 FROM Articles LIMIT 1"), db::dbOpenSnapshot);
        // An empty table has no text that could be too long for its columns, so its widths are not
        // held against it later.
        empty = first->EOF_();
        first->Close();
        const db::TableInfo& info = t->Info();
        if (info.fields.size() < 2)
            db::Raise(db::err::ItemNotFound, kArticles);
        description = info.fields[0].size;
        reference = info.fields[1].size;
    } catch (const basic::Error& e) {
        Classify(f, e.Number());
    }
    // Passes without a rebuild when the table is empty or both widths suffice. With rows present,
    // widths 250 and 50 pass, while 255 and 20 do not, since both conditions must hold.
    const bool asItIs = !f.Any() && (empty || (description >= kDescriptionThreshold && reference >= kWideReference));
    // The open handle is given away only on this path. After a widening that succeeds the function
    // also answers true but leaves `*checked` as it was, so the caller must be ready to open the
    // base itself.
    if (asItIs && checked) {
        *checked = std::move(d);
        return true;
    }
    // The handle must be gone before the conversion, which opens the same file exclusively.
    CloseQuietly(d);
    if (f.Any()) {
        ShowFindings(f, true, path);
        return false;
    }
    if (asItIs)
        return true;
    // The conversion answers true on failure, hence the negation.
    return !ConvertArticleDatabase(path);
}

bool CheckGroupDatabase(const QString& path) {
    Findings f;
    {
        // The inner block ends the busy cursor and closes the base before a message box can
        // appear.
        ui::BusyCursor busy;
        db::DatabasePtr d;
        try {
            // The group window writes its base: a file that cannot be written is refused here
            // rather than when the window first saves.
            if (fs::FileExists(path) && (fs::GetAttr(path) & fs::vbReadOnly))
                db::Raise(db::err::CannotOpenForWriting, path);
            d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path, false, true);
            // Opening the table and closing it at once proves that `Groups` exists and can be
            // read; no row is used.
            d->OpenRecordset(QStringLiteral("Groups"))->Close();
            d->CheckStructure(BaseStructureTables());
        } catch (const basic::Error& e) {
            Classify(f, e.Number());
        }
        CloseQuietly(d);
    }
    if (f.Any()) {
        ShowFindings(f, false, path);
        return false;
    }
    return true;
}

bool ConvertArticleDatabase(const QString& path) {
    auto ws = db::DBEngine().DefaultWorkspace();
    db::DatabasePtr d;
    try {
        // Exclusive access keeps other users from changing rows between the copy and the swap.
        // When it is refused nothing has been created yet, so there is nothing to clean up.
        d = ws->OpenDatabase(path, true, false);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "widening: base not opened exclusively:" << path << e.what();
        WarnCannotResizeDescription();
        return true;
    }
    const QString version = d->Version();
    // Only the first character of the version is read: "2.0" counts as old, "3.0" does not, and an
    // empty version is treated as not old. The flag decides the announcement, the failure message
    // and whether a backup is kept.
    const bool old = !version.isEmpty() && version.at(0).isDigit() && version.at(0).digitValue() <= 2;
    if (old)
        ui::MsgBox(T("La base est en version ") + version + T(" seulement. Elle va être convertie."),
                   ui::vbExclamation, T("Version 16 bits"));
    else
        ui::MsgBox(T("La base sélectionnée ne supporte pas les descriptions longues (255 caractères) ou les "
                     "références longues (50 caractères) apparues dans la version 6. Elle va être convertie "
                     "dans le nouveau format !"),
                   ui::vbExclamation, QString());

    const QString aside = WithExtension(path, QStringLiteral(".TMP"));
    // Shared exit for both steps below: closes the source, removes the unfinished file, picks the
    // message and returns the failure flag, so callers can simply return its result.
    const auto fail = [&](const basic::Error& e) {
        qCWarning(lcBases) << "widening failed:" << path << e.what();
        CloseQuietly(d);
        DeleteQuietly(aside);
        if (old)
            WarnConversionImpossible(path, e);
        else
            WarnCannotResizeDescription();
        return true;
    };
    db::DatabasePtr n;
    try {
        // A file left by an interrupted run would occupy the name the new base needs.
        DeleteQuietly(aside);
        n = ws->CreateDatabase(aside, db::dbLangGeneral, db::dbVersion30);
        CopyInto(*d, *n, WidenedLayout(d->TableDefs()[kArticles]->Info()));
        // Both files must be closed before the swap, as an open handle would keep Windows from
        // replacing them.
        n->Close();
        d->Close();
    } catch (const basic::Error& e) {
        CloseQuietly(n);
        return fail(e);
    }
    try {
        if (old) {
            // The old file is kept only once its successor is complete.
            const QString backup = FolderOf(path) + T("Ancienne version de ") + FileOf(path);
            // An earlier backup of the same name is replaced, so only the latest old file is kept:
            // "C:\B\a.mdb" is saved as "C:\B\Ancienne version de a.mdb", with the prefix
            // translated.
            if (fs::FileExists(backup))
                db::DBEngine().DeleteDatabaseFile(backup);
            db::DBEngine().CopyDatabaseFile(path, backup);
        }
        db::DBEngine().ReplaceDatabaseFile(path, aside);
    } catch (const basic::Error& e) {
        return fail(e);
    }
    ui::DoEvents();
    return false;
}

// Works in order: write test, removal of a stale ".TMP", creation of an empty base of the same
// kind, copy, swap. Each step that fails shows its own message and returns false.
bool AddMissingArticleFields(db::DatabasePtr& base, const std::function<void(const QString&)>& progress) {
    // The handle knows its file by its native path; the messages and the file layer take the
    // program's own.
    const QString path = fs::ToWindows(base->Name());
    // `base` is the caller's own pointer, so resetting it leaves the caller without a handle on
    // every way out.
    const auto closeBase = [&] {
        CloseQuietly(base);
        base.reset();
    };
    // A write test on the base as the window holds it.
    try {
        if (!base->Updatable())
            db::Raise(db::err::ReadOnly, path);
        auto rs = base->OpenRecordset(kArticles);
        if (!rs->EOF_()) {
            // Saving the first row unchanged makes the engine take a real write lock, which
            // `Updatable` alone does not show. An empty table has no row to try, so there only the
            // flag is tested.
            rs->Edit();
            rs->Update();
        }
        rs->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "adding fields: base not writable:" << path << e.what();
        WarnCannotWriteBase();
        closeBase();
        return false;
    }

    // Optional so that the busy cursor can be ended before the closing message; the early returns
    // end it by leaving the scope.
    std::optional<ui::BusyCursor> busy;
    busy.emplace();
    progress(T("Création fichier..."));
    const QString aside = WithExtension(path, QStringLiteral(".TMP"));
    try {
        // Unlike `DeleteQuietly`, a failure here stops the rebuild, because the new base cannot be
        // created while the file exists.
        if (fs::FileExists(aside))
            db::DBEngine().DeleteDatabaseFile(aside);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "adding fields:" << e.what();
        ui::MsgBox(T("Impossible de supprimer le fichier ") + aside + QLatin1Char('.'), ui::vbExclamation,
                   QString());
        closeBase();
        return false;
    }

    // Copied by value, so the field list stays valid after the temporary table object is gone.
    const db::TableInfo old = base->TableDefs()[kArticles]->Info();
    Temporary::ArticleKind kind = Temporary::ArticleKind::Standard;
    // The first marker field found decides the kind, in this order, and a base with none of them
    // is standard. This keeps the special fields of the old base in the new layout.
    if (old.FieldIndex(QStringLiteral("DatabaseSourcePath")) >= 0)
        kind = Temporary::ArticleKind::Virtual;
    else if (old.FieldIndex(QStringLiteral("KordanexPrice")) >= 0)
        kind = Temporary::ArticleKind::PriceList;
    else if (old.FieldIndex(QStringLiteral("SellingPriceForced")) >= 0)
        kind = Temporary::ArticleKind::ForcedPrice;
    bool failed = false;
    // The engine format is preserved: a version beginning with "2" gives a 2.0 file, anything else
    // a 3.0 one.
    Temporary::CreateArticleBase(FolderOf(aside), FileOf(aside), failed, !base->Version().startsWith(u'2'),
                                 kind);
    if (failed) {
        ui::MsgBox(T("Impossible de créer une nouvelle base de données. Vérifiez la place sur le disque."),
                   ui::vbExclamation, QString());
        DeleteQuietly(aside);
        closeBase();
        return false;
    }

    auto ws = db::DBEngine().DefaultWorkspace();
    db::DatabasePtr n;
    try {
        n = ws->OpenDatabase(aside, true, false);
        auto target = n->OpenRecordset(kArticles);
        QStringList shared;
        // Only fields present on both sides are copied. A field unknown to the new layout is
        // logged and its values are not carried over, while fields new to the base receive nothing
        // from the old rows.
        for (const db::FieldInfo& f : old.fields)
            if (target->HasField(f.name))
                shared << f.name;
            else
                qCWarning(lcBases) << "adding fields: field without a place in the new layout:" << f.name;
        auto source = base->OpenRecordset(kArticles);
        const int32_t total = source->RecordCount();
        progress(Progress(0, total));
        int64_t done = 0;
        // All rows go in under one transaction, which avoids a commit per row and leaves no
        // half-filled table when one fails.
        ws->BeginTrans();
        try {
            if (!source->EOF_())
                source->MoveFirst();
            while (!source->EOF_()) {
                target->AddNew();
                for (const QString& name : shared)
                    target->Fields(name).SetValue(source->Fields(name).Value());
                target->Update();
                source->MoveNext();
                // With 30 rows the steps shown are 14/30 and 28/30. With 28 rows only 14/28
                // appears here, because the `done < total` test leaves the final figure to the
                // call after the loop.
                if (++done % kProgressStep == 0 && done < total) {
                    progress(Progress(done, total));
                    ui::DoEvents();
                }
            }
            ws->CommitTrans();
        } catch (...) {
            // Catches every exception type so the transaction never stays open, then passes it on
            // to the handler that informs the user.
            ws->Rollback();
            throw;
        }
        progress(Progress(done, total));
        source->Close();
        target->Close();
        for (const QString& t : UserTables(*base))
            if (!db::SameName(t, kArticles) && !n->TableExists(t))
                db::DBEngine().CopyTableDef(*base, t, *n, true);
        // Last check before the old file can be replaced: the saved table must hold as many rows
        // as the source reported at the start.
        if (n->TableDefs()[kArticles]->RecordCount() != total)
            db::Raise(db::err::DiskOrNetwork, kArticles);
        n->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "adding fields: copy failed:" << e.what();
        // Closed before the deletion, since an open file could not be removed.
        CloseQuietly(n);
        DeleteQuietly(aside);
        ui::MsgBox(T("Erreur durant le transfert des données. Vérifiez la place disponible sur le disque.") +
                       kCR + kCR + T("Erreur N°") +
                       QStringLiteral("%1").arg(e.Number(), 6, 10, QLatin1Char('0')) + kCR + e.Description(),
                   ui::vbCritical, QString());
        closeBase();
        return false;
    }

    // The old base stays open until the copy is complete, and must be closed now so that its file
    // can be replaced.
    closeBase();
    try {
        db::DBEngine().ReplaceDatabaseFile(path, aside);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "adding fields: new file not put in place:" << e.what();
        // The old file is still in place at this point, so only the new one is discarded.
        DeleteQuietly(aside);
        WarnCannotWriteBase();
        return false;
    }
    busy.reset();
    ui::MsgBox(
        T("L'adjonction de champs a été correctement réalisée. Ouvrez à nouveau la base de données pour les "
          "utiliser."),
        ui::vbInformation, QString());
    return true;
}

} // namespace Wendrix
