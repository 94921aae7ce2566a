/*
 * Upgrades a quotation database step by step, each step taking the file's path and two flags that
 * the caller carries along. Before it changes the file, a step gets a backup through MakeBackup,
 * or leaves that to its form, and backupDone lets later steps skip it. One step copies the tables
 * into a new database and swaps the files, one hands the work to a modal form, and the others pass
 * a body to UpgradeInPlace, which opens the file, runs the body, raises the stored version and
 * closes. Layout changes compare a table with the current schema and rebuild it only when its
 * fields differ.
 */
#include "quotefile/ForMainOnly_UpgradeSteps.h"

#include "core/ForMainOnly.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_Fields.h"
#include "core/Wendrix_System.h"
#include "platform/db/DbError.h"
#include "platform/db/TableLayout.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/CommonCreateDev.h"
#include "quotefile/ForMainOnly_Options.h"
#include "quotefile/ForMainOnly_VersionCheck.h"
#include "quotefile/Log.h"
#include "quotefile/QuotationSchema.h"
#include "quotefile/UpgradeSupport.h"
#include "quotefile/forms/ConvertText.h"

#include <utility>
#include <vector>

namespace ForMainOnly {

namespace {

using Localize::KeepLiteral;
using Localize::TranslateText;
using namespace UpgradeSupport;

// Used for names of tables, fields, indexes and files, which must not change with the user's
// language; sentences for the user go through TranslateText instead.
QString L(const char* text) {
    return KeepLiteral(QString::fromUtf8(text));
}

// Timer1 stopped and the hourglass while a step works; both put back and the status cleared on
// every way out.
class StepScope {
public:
    // The cursor's state is read before the body sets the hourglass, so a step started under an
    // hourglass leaves it in place.
    StepScope() : wasBusy_(ui::IsBusyCursor()) {
        SetTimer1(false);
        ui::SetBusyCursor(true);
    }
    // The status is written last; it is the empty text, which clears the line, unless
    // RestoreOnExit gave another. Timer1 is started in every case, as only the cursor's earlier
    // state is remembered.
    ~StepScope() {
        ui::SetBusyCursor(wasBusy_);
        SetTimer1(true);
        SetStatus(restore_);
    }
    void RestoreOnExit(const QString& text) { restore_ = text; }

private:
    bool wasBusy_;
    QString restore_;
};

// Meant for error handling: the pointer is null when the opening itself failed, and a second error
// while closing is only logged, so that the first one is still the one shown to the user.
void CloseQuietly(const db::DatabasePtr& d) {
    if (!d)
        return;
    try {
        d->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "upgrade: closing" << d->Name() << "failed:" << e.what();
    }
}

// Takes the sentence untranslated and translates it before the error's own lines are added, since
// the joined text would not be found as a sentence to translate.
void StepFailed(const QString& sentence, const basic::Error& e) {
    ui::MsgBox(TranslateText(sentence) + ErrorLines(e), ui::vbOKOnly | ui::vbCritical, QString());
}

// Returns whether the step may go on. On success `failed` keeps the value it came with; backupDone
// is set only after a good backup, so a failed one can be tried again.
bool MakeBackup(const QString& path, bool& failed, bool& backupDone) {
    // The backup has to hold the file as it was before the first step; one taken by a later step
    // would already contain converted tables.
    if (backupDone)
        return true;
    bool backupFailed = false;
    BackupBeforeConversion(path, backupFailed);
    if (backupFailed) {
        failed = true;
        return false;
    }
    backupDone = true;
    return true;
}

// Seek works on a table-type recordset with its index chosen first, and NoMatch has to be read
// before the recordset is closed.
bool HasNumericOption(db::Database& d, const QString& label) {
    auto rs = d.OpenRecordset(L("OptionsTable"), db::dbOpenTable);
    rs->SetIndex(L("OptionIndex"));
    rs->Seek(QStringLiteral("="), label);
    const bool found = !rs->NoMatch();
    rs->Close();
    return found;
}

// Only raises the version: with 424 asked for, a file at 420 becomes 424 and a file at 603 stays
// at 603. The option is looked up first, so its value is read only when the row exists.
void RaiseVersionTo(db::Database& d, int version) {
    const QString label = L("VersionIdentifier");
    if (!HasNumericOption(d, label) || GetQuotationOptionIn(d, label) < version)
        SetQuotationOptionIn(d, label, version);
}

// The result of FindTable is used without a test, so the name must be that of a table in the
// schema.
const QuotationSchema::TableLayout& Layout(const char* table) {
    return *QuotationSchema::FindTable(L(table));
}

// Opens the quotation, runs `body` on it, stamps `version` and closes it. On an error the file is
// closed, the step marked failed and `failure` shown with the error.
void UpgradeInPlace(const QString& path, bool& failed, int version, const QString& failure,
                    const std::function<void(db::Database&)>& body) {
    // Declared outside the try so that the handler can close the file; it is still null there if
    // opening failed.
    db::DatabasePtr d;
    try {
        d = Workspace()->OpenDatabase(path, true);
        // No transaction is opened around the body: what it wrote before an error stays in the
        // file, and the state before the steps is in the backup.
        body(*d);
        // Reached only when the body returned normally, so a failed step leaves the stored version
        // as the body left it.
        RaiseVersionTo(*d, version);
        d->Close();
        // Cleared only after Close has succeeded, so an error while closing counts as a failed
        // step too.
        failed = false;
    } catch (const basic::Error& e) {
        // Closed before the message, so the file is not held open while the user reads it.
        CloseQuietly(d);
        failed = true;
        StepFailed(failure, e);
    }
}

// Whether the table has exactly the fields of the current layout: names, order, types, sizes.
bool MatchesLayout(db::Database& d, const QuotationSchema::TableLayout& layout) {
    // Looks at fields only: a table that differs in its indexes alone still counts as matching.
    const db::TableDefPtr def = d.TableDefs()[layout.name];
    const db::TableInfo& info = def->Info();
    if (info.fields.size() != layout.fields.size())
        return false;
    for (size_t k = 0; k < layout.fields.size(); ++k) {
        // Compared position by position, so the same fields in another order lead to a rebuild.
        const db::FieldInfo& f = info.fields[k];
        const QuotationSchema::FieldLayout& s = layout.fields[k];
        if (!db::SameName(f.name, s.name) || f.type != s.type)
            return false;
        // Sizes count for dbText fields only. A text field of 20 characters where the layout has
        // 50 gives false, which is how WidenReferenceField finds a table to rebuild.
        if (db::IsTextType(s.type) && s.type == db::dbText && db::StandardSize(f.type, f.size) != s.size)
            return false;
    }
    return true;
}

// Rebuilds a table in the current layout: the new table takes the rows, the fields both layouts
// share being matched by name; fields the current layout no longer has are left behind, fields
// the old table lacks take their defaults. The indexes are built once the rows are in.
void RebuildInLayout(db::Database& d, const QuotationSchema::TableLayout& layout) {
    // For the table Minute the working name is SecondMinute.
    const QString second = L("Second") + layout.name;
    // A table of this name can be left from a rebuild that broke off, and creating it again would
    // then fail.
    if (d.TableExists(second))
        d.TableDefs().Delete(second);
    QuotationSchema::TableLayout fieldsOnly = layout;
    fieldsOnly.indexes.clear();
    db::CreateTableFromLayout(d, fieldsOnly, second);
    db::CopyOptions options;
    options.skipUnknown = true;
    db::DBEngine().CopyRows(d, layout.name, d, second, options);
    // The old table goes only once the copy has returned without error, and it must go before the
    // renaming because two tables cannot share a name.
    d.TableDefs().Delete(layout.name);
    d.TableDefs()[second]->SetName(layout.name);
    db::AppendIndexesFromLayout(d, layout.name, layout);
}

// Copies one table between two open databases and shows the progress. nullKept and nullToDefault
// are handed on to the copy and settle what becomes of Null values.
void CopyTable(db::Database& from, db::Database& to, const QString& table, const QString& caption,
               const QStringList& nullKept = {}, bool nullToDefault = true) {
    // A table the old file lacks is no error: the new database keeps its own as it was created.
    if (!from.TableExists(table))
        return;
    const int32_t count = from.TableDefs()[table]->RecordCount();
    if (count == 0)
        return;
    // The rows are copied in a single call, so the count jumps, for example from 0/120 to 120/120.
    // DoEvents lets the first text be painted before the long call.
    SetStatus(caption + QStringLiteral("0/") + QString::number(count));
    ui::DoEvents();
    db::CopyOptions options;
    options.skipUnknown = true;
    options.nullToDefault = nullToDefault;
    options.nullKept = nullKept;
    const int64_t done = db::DBEngine().CopyRows(from, table, to, table, options);
    SetStatus(caption + QString::number(done) + QStringLiteral("/") + QString::number(count));
    ui::DoEvents();
}

// The index is read as eight pairs of characters, and this tells whether the pairs from `level` to
// the eighth are all 00. With 0102 followed by twelve zeros, level 3 gives true and level 2 gives
// false because of the 02. An index too short for eight pairs gives false, as the missing pair is
// not 00.
bool PairsZeroFrom(const QString& index, int level) {
    for (int l = level; l <= 8; ++l)
        if (index.mid((l - 1) * 2, 2) != QStringLiteral("00"))
            return false;
    return true;
}

// The seek gives both parts of the index, task then line, in the order the index has them.
bool LineExists(db::Database& d, const QString& task, int line) {
    auto rs = d.OpenRecordset(L("Minute"), db::dbOpenTable);
    rs->SetIndex(L("IndexOnTaskAndLine"));
    rs->Seek(QStringLiteral("="), task, line);
    const bool found = !rs->NoMatch();
    rs->Close();
    return found;
}

} // namespace

void ConvertTo420(const QString& path, bool& failed, bool& backupDone) {
    // Set before the backup is tried, so it is true even when the step then stops.
    ConversionDone = true;
    if (!MakeBackup(path, failed, backupDone))
        return;
    StepScope scope;
    SetStatus(TranslateText(QStringLiteral("Conversion en version 4.20...")));
    // Stays true through every early way out below and is cleared only once the new file has taken
    // the old one's place.
    failed = true;
    const QString folder = Wendrix::GetDirectoryOfPath(path);
    // Joined without a separator, so the folder must come with its trailing one. The new file is
    // built beside the quotation.
    const QString convert = folder + L("Convert.TMP");
    db::DatabasePtr old;
    db::DatabasePtr fresh;
    try {
        // Opened a first time only to read the engine version, which decides a flag for the new
        // database, and closed again before that database is created.
        old = Workspace()->OpenDatabase(path, true);
        const bool version2 = old->Version().startsWith(QLatin1Char('2'));
        old->Close();
        old.reset();

        // A copy left from a broken run would be in the way of the new database. This has its own
        // handler because its message names the file; the return leaves `failed` true, and nothing
        // is open at this point.
        if (fs::FileExists(convert)) {
            try {
                db::DBEngine().DeleteDatabaseFile(convert);
            } catch (const basic::Error&) {
                ui::MsgBox(
                    TranslateText(QStringLiteral("Le fichier ")) + folder + L("Convert.TMP") +
                        TranslateText(QStringLiteral(" ne peut être détruit, vérifiez vos droits d'accès.")),
                    ui::vbOKOnly | ui::vbCritical, QString());
                return;
            }
        }
        CommonCreateDev::CreateQuotationDatabase(convert, !version2, true, false);
        old = Workspace()->OpenDatabase(path, true);
        fresh = Workspace()->OpenDatabase(convert, true);

        // The three forced price fields are listed so that a Null in them stays Null instead of
        // becoming a default.
        CopyTable(*old, *fresh, L("WordProc"), TranslateText(QStringLiteral("Conversion du bordereau... ")),
                  {L("WPRForcedPricePerUnit"), L("WPRForcedTotalPrice"), L("WPRForcedCoeff")});
        CopyTable(*old, *fresh, L("Minute"), TranslateText(QStringLiteral("Conversion des minutes... ")));
        // The copy buffers of such a file are its build-up lines, already copied above.
        SetStatus(TranslateText(QStringLiteral("Conversion des tampons de copie... ")));
        CopyTable(*old, *fresh, L("CurrencyTable"),
                  TranslateText(QStringLiteral("Conversion des monnaies... ")));
        CopyTable(*old, *fresh, L("HoursRates"),
                  TranslateText(QStringLiteral("Conversion des taux horaires... ")));
        CopyTable(*old, *fresh, L("SupplyKind"),
                  TranslateText(QStringLiteral("Conversion des type de fourniture... ")));
        CopyTable(*old, *fresh, L("OptionsTextTable"),
                  TranslateText(QStringLiteral("Conversion des données communes textes... ")));
        // Null values are kept in this whole table, unlike in the others.
        CopyTable(*old, *fresh, L("EnvironTable"),
                  TranslateText(QStringLiteral("Conversion de l'environnement... ")), {}, false);
        CopyTable(*old, *fresh, L("OptionsTable"),
                  TranslateText(QStringLiteral("Conversion des données communes numériques... ")));
        // A copied version stays as it was: the next step raises it.
        if (!HasNumericOption(*fresh, L("VersionIdentifier")))
            SetQuotationOptionIn(*fresh, L("VersionIdentifier"), 420);
        // Both files must be closed before one replaces the other. The pointers are reset as well,
        // so if the replacement fails the handler does not close them a second time.
        fresh->Close();
        fresh.reset();
        old->Close();
        old.reset();
        // Until this call the quotation was only read from, so an error during the copying leaves
        // it as it was.
        db::DBEngine().ReplaceDatabaseFile(path, convert);
        failed = false;
    } catch (const basic::Error& e) {
        // Closed first, as a database still open could not be deleted.
        CloseQuietly(fresh);
        CloseQuietly(old);
        // A damaged file fails half-way: the half-made copy goes, it is nobody's file.
        DeleteScratch(convert);
        StepFailed(QStringLiteral("Une erreur s'est produite, la conversion est impossible."), e);
    }
}

void ConvertTo422(const QString& path, bool& failed, bool& backupDone) {
    ConversionDone = true;
    if (!MakeBackup(path, failed, backupDone))
        return;
    StepScope scope;
    SetStatus(TranslateText(QStringLiteral("Conversion en version 4.22...")));
    SetStatus(TranslateText(QStringLiteral("Mise à jour index des minutes... ")));
    failed = true;
    const QString failure =
        QStringLiteral("Une erreur s'est produite durant l'implantation des index 'Grande minute', la "
                       "conversion est impossible.");
    UpgradeInPlace(path, failed, 422, failure, [&](db::Database& d) {
        const QString wordProc = L("WordProc");
        // Every task starts as one with a build-up sheet; the containers found below are then set
        // back to false.
        d.Execute(QStringLiteral("UPDATE WordProc SET WPRIsAMinute = ?1"), {true});

        // A task that contains others carries no build-up sheet of its own.
        struct Row {
            QString index;
            QVariant position;
            bool parent = false;
        };
        // The rows are held in memory so that the updates run after the recordset is closed. Index
        // and position together pick the row to update.
        std::vector<Row> rows;
        {
            auto rs = d.OpenRecordset(wordProc, db::dbOpenTable);
            // The search for containers relies on this order, in which a container comes just
            // before the tasks it holds.
            rs->SetIndex(L("MasterIndex"));
            if (rs->RecordCount() > 0)
                rs->MoveFirst();
            while (!rs->EOF_()) {
                rows.push_back(
                    {rs->Fields(L("WPRIndex")).asText(), rs->Fields(L("WPRPosOnScreen")).Value(), false});
                rs->MoveNext();
            }
            rs->Close();
        }
        // Left in place, these closing rows would be taken for the contents of the last container.
        while (!rows.empty() && rows.back().index.startsWith(QStringLiteral("FF")))
            rows.pop_back();
        // At each level the latest row with zeros from that pair on is the open container, and a
        // following row without them makes it a parent. With 0100, 0101 and 0102, each padded with
        // zeros, level 2 marks 0100; at level 3 each of them opens a container of its own and none
        // is marked. Marks are only ever set, so the order of the levels does not matter.
        for (int level = 8; level >= 2; --level) {
            int container = -1;
            for (int k = 0; k < int(rows.size()); ++k) {
                if (PairsZeroFrom(rows[k].index, level))
                    container = k;
                else if (container >= 0)
                    rows[container].parent = true;
            }
        }
        for (const Row& r : rows)
            if (r.parent)
                d.Execute(QStringLiteral("UPDATE WordProc SET WPRIsAMinute = ?1 WHERE WPRIndex = ?2 AND "
                                         "WPRPosOnScreen = ?3"),
                          {false, r.index, r.position});

        auto rs = d.OpenRecordset(wordProc, db::dbOpenTable);
        // The tasks are now walked in screen order, since the numbers given below follow it.
        rs->SetIndex(L("ScreenIndex"));
        if (rs->RecordCount() > 0)
            rs->MoveFirst();
        int k = 1;
        QString firstTask;
        while (!rs->EOF_()) {
            const QString task = rs->Fields(L("WPRIndex")).asText();
            // The walk ends at the first such row; neither it nor the rows after it get a number.
            if (task.startsWith(QStringLiteral("FF")) || task.startsWith(QStringLiteral("ZZ")))
                break;
            if (k == 1)
                firstTask = task;
            SetStatus(TranslateText(QStringLiteral("Mise à jour index des minutes sur poste : ")) +
                      QString::number(k));
            // The third task gets 30000. Computed as a double because an int product would
            // overflow from task 214749 on.
            const double whole = double(k) * 10000;
            rs->Edit();
            rs->Fields(L("WPRWholeMinuteIndex")) = whole;
            rs->Update();

            const db::Field& labelField = rs->Fields(L("WPRLabel"));
            const QString label = labelField.IsNull() ? QString() : labelField.asText().trimmed();
            QString title = label;
            const db::Field& third = rs->Fields(L("WPRThirdLines"));
            if (!third.IsNull()) {
                QString text = third.asText();
                // A label of 40 characters leaves 6 for the text of the third lines; from 46 on
                // there is no room and only the dash is added.
                const int room = 46 - int(label.size());
                title += QStringLiteral(" - ") + (room > 0 ? CleanTaskText(text, room) : QString());
            }
            const db::Field& flag = rs->Fields(L("WPRIsAMinute"));
            // Tested against zero rather than one, as a true value may be stored as -1. Null
            // counts as false.
            const bool isAMinute = !flag.IsNull() && flag.asDouble() != 0;
            // A container loses its build-up lines but keeps the number it was just given. If the
            // deletion fails, the lines stay and the step goes on.
            if (!isAMinute) {
                try {
                    d.Execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?1"), {task});
                } catch (const basic::Error& e) {
                    qCWarning(lcQuotefile)
                        << "upgrade 4.22: build-up lines of" << task << "kept:" << e.what();
                }
                // The continue skips the end of the loop, so both the number and the row must move
                // on here too; otherwise the loop would stay on this row.
                ++k;
                rs->MoveNext();
                continue;
            }
            for (int line = 0; line <= 1; ++line) {
                if (LineExists(d, task, line))
                    continue;
                d.Execute(QStringLiteral(
                              "INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, "
                              "Supplier, Reference, Familly, UserDefinedField, DatabaseSource, FreeField, "
                              "IndexForWholeMinute) VALUES (?1, ?2, '', '', '', '', '', '', '', '', '', ?3)"),
                          {task, line, whole});
            }
            // Gives the number to the lines that existed before; those just inserted have it
            // already. Lines outside 0 to 10000 keep their own value.
            d.Execute(QStringLiteral("UPDATE Minute SET IndexForWholeMinute = ?1 WHERE TaskIndex = ?2 AND "
                                     "LineNumber >= 0 AND LineNumber <= 10000"),
                      {whole, task});
            auto line0 =
                d.OpenDynaset(L("Minute"), QStringLiteral("TaskIndex = ?1 AND LineNumber = 0"), {task});
            if (!line0->EOF_()) {
                const db::Field& desc = line0->Fields(L("Description"));
                // Read before the edit because the title replaces it. The first 20 characters of
                // the old description move to Familly, which becomes empty for a line inserted
                // just above.
                const QString old = desc.IsNull() ? QString() : desc.asText();
                line0->Edit();
                line0->Fields(L("Familly")) = old.left(20);
                line0->Fields(L("Description")) = Wendrix::QuotesToApostrophes(title);
                line0->Update();
            }
            line0->Close();
            ++k;
            rs->MoveNext();
        }
        // k is now one more than the number of tasks walked, so the deletion below needs at least
        // two tasks; a single one keeps its lines.
        rs->Close();
        // The first row is the quotation's total, which has no build-up sheet.
        if (k > 2)
            d.Execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?1"), {firstTask});
    });
}

// Takes the workbook in the first row of EnvironTable out to a scratch file and stores it again in
// the same field. Files whose engine version begins with 2, and rows with an empty field, are
// passed over.
void ConvertTo424(const QString& path, bool& failed, bool& backupDone) {
    ConversionDone = true;
    if (!MakeBackup(path, failed, backupDone))
        return;
    StepScope scope;
    SetStatus(TranslateText(QStringLiteral("Conversion en version 4.24...")));
    SetStatus(TranslateText(QStringLiteral("Adjonction du support de l'Euro... ")));
    const QString failure = QStringLiteral("Une erreur s'est produite, la conversion est impossible.");
    UpgradeInPlace(path, failed, 424, failure, [&](db::Database& d) {
        auto rs = d.OpenRecordset(L("EnvironTable"), db::dbOpenTable);
        if (rs->RecordCount() > 0 && !d.Version().startsWith(QLatin1Char('2'))) {
            rs->MoveFirst();
            db::Field& data = rs->Fields(L("DataString"));
            if (data.FieldSize() > 0) {
                // Without a TempFolder the scratch file goes beside the quotation. Either folder
                // must end with its separator.
                const QString file = (TempFolder.isEmpty() ? Wendrix::GetDirectoryOfPath(path) : TempFolder) +
                                     L("EUROSHEE.TMP");
                // Saving and loading report by a text, empty when all went well. Such a message is
                // shown but does not raise, so the step still goes on to stamp 424.
                QString message = Wendrix::SaveFieldToFile(data, file);
                if (!message.isEmpty())
                    ui::MsgBox(message, ui::vbOKOnly | ui::vbCritical, QString());
                else {
                    // The row must be in edit before the file is loaded into its field.
                    rs->Edit();
                    message = Wendrix::LoadFileIntoField(rs->Fields(L("DataString")), file);
                    if (!message.isEmpty()) {
                        // Drops the open edit, so the row keeps the workbook it had.
                        rs->CancelUpdate();
                        ui::MsgBox(message, ui::vbOKOnly | ui::vbCritical, QString());
                    } else
                        rs->Update();
                }
                // Handled on its own so that a scratch file that cannot be deleted does not fail
                // the upgrade.
                try {
                    if (fs::FileExists(file))
                        fs::Kill(file);
                } catch (const basic::Error& e) {
                    qCWarning(lcQuotefile) << "upgrade 4.24:" << file << "stays:" << e.what();
                }
            }
        }
        rs->Close();
    });
}

void AddBordereauFields(const QString& path, bool& failed, bool& backupDone) {
    ConversionDone = true;
    SetStatus(TranslateText(QStringLiteral("Conversion...")));
    if (!MakeBackup(path, failed, backupDone))
        return;
    StepScope scope;
    const QString failure =
        QStringLiteral("Une erreur s'est produite durant l'implantation des champs pour l'application "
                       "directe de coefficients, la conversion est impossible.");
    UpgradeInPlace(path, failed, 425, failure, [&](db::Database& d) {
        {
            // Moves to a row of the bill before anything is changed: an error here ends the step
            // with WordProc untouched. The recordset is closed before the rebuild, which deletes
            // the table.
            auto rs = d.OpenRecordset(L("WordProc"), db::dbOpenTable);
            rs->MoveFirst();
            rs->Close();
        }
        const auto& layout = Layout("WordProc");
        // A table already in the current layout is not rewritten; only the version is raised.
        if (!MatchesLayout(d, layout)) {
            const QString kept = Status();
            SetStatus(
                TranslateText(QStringLiteral("Ajout des champs destinés à la gestion du bordereau...")));
            RebuildInLayout(d, layout);
            SetStatus(kept);
        }
    });
}

// The form works on its own copies of the two flags, filled in before it opens and read back once
// it is closed.
void RunConvertText(const QString& path, bool& failed, bool& backupDone) {
    ConversionDone = true;
    ConvertText form;
    form.FilePath = path;
    form.ConvertTextFailed = failed;
    form.ConvertTextBackupDone = backupDone;
    // No backup is made before the form opens. It gets the function to call and reports through
    // its flag whether a backup exists.
    form.BackupBeforeConversion = [](const QString& p, bool& f) { BackupBeforeConversion(p, f); };
    ui::ShowModal(form);
    failed = form.ConvertTextFailed;
    backupDone = form.ConvertTextBackupDone;
}

void AddCustomColumnFields(const QString& path, bool& failed, bool& backupDone) {
    ConversionDone = true;
    SetStatus(TranslateText(QStringLiteral("Conversion...")));
    if (!MakeBackup(path, failed, backupDone))
        return;
    StepScope scope;
    const QString failure =
        QStringLiteral("Une erreur s'est produite durant l'implantation des champs personnalisés des "
                       "minutes, la conversion est impossible.");
    UpgradeInPlace(path, failed, 600, failure, [&](db::Database& d) {
        const QString kept = Status();
        // The status found at the start comes back when the scope ends, even after an error in the
        // rebuild. Without this call the scope would clear the line.
        scope.RestoreOnExit(kept);
        const auto& layout = Layout("Minute");
        if (!MatchesLayout(d, layout)) {
            // The obsolete fields are those the current layout does not name: the rebuild leaves
            // them behind.
            SetStatus(TranslateText(QStringLiteral("Effacement des champs de minutes obsolètes...")));
            SetStatus(TranslateText(QStringLiteral("Ajout des champs pour les colonnes personnalisées...")));
            RebuildInLayout(d, layout);
            SetStatus(kept);
        }
    });
}

void WidenReferenceField(const QString& path, bool& failed, bool& backupDone) {
    failed = true;
    if (!MakeBackup(path, failed, backupDone))
        return;
    StepScope scope;
    const QString failure =
        QStringLiteral("Une erreur s'est produite durant le passage de 20 à 50 caractères du champ "
                       "'Référence', la conversion est impossible.");
    UpgradeInPlace(path, failed, 603, failure, [&](db::Database& d) {
        const QString kept = Status();
        scope.RestoreOnExit(kept);
        const auto& layout = Layout("Minute");
        if (!MatchesLayout(d, layout)) {
            SetStatus(
                TranslateText(QStringLiteral("Extension du champ 'Référence' de 20 à 50 caractères...")));
            // The hook may be unset, hence the test. It is called before the rebuild, and only
            // when there is one.
            if (VersionCheckWindows.SetNeedToSave)
                VersionCheckWindows.SetNeedToSave();
            RebuildInLayout(d, layout);
            SetStatus(kept);
        }
        SetStatus(TranslateText(QStringLiteral("Suppression de l'index obsolète")));
        // A rebuilt Minute has only the layout's indexes, so this serves tables whose fields
        // already matched and were not rebuilt. A failure here is logged and does not stop the
        // step.
        try {
            if (d.IndexExists(L("Minute"), L("WholeMinuteIndex")))
                d.TableDefs()[L("Minute")]->Indexes().Delete(L("WholeMinuteIndex"));
        } catch (const basic::Error& e) {
            qCWarning(lcQuotefile) << "upgrade 6.03: the obsolete index stays:" << e.what();
        }
        // What later versions added outside the steps (the task owner and alternate quantities,
        // the management tables) comes in here, so an upgraded file has the layout of a new one.
        for (const auto& table : QuotationSchema::QuotationTables()) {
            // Missing tables are created with their indexes. Of those present, only WordProc is
            // compared here, as Minute was dealt with above; the others are left as they are.
            if (!d.TableExists(table.name)) {
                db::CreateTableFromLayout(d, table);
            } else if (table.name == L("WordProc") && !MatchesLayout(d, table)) {
                RebuildInLayout(d, table);
            }
        }
    });
}

} // namespace ForMainOnly
