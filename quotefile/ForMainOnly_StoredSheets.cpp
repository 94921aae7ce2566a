#include "quotefile/ForMainOnly_StoredSheets.h"

#include "core/ForMainOnly.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix_Fields.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/DBEngine.h"
#include "platform/db/DbError.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/WorkbookFile.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/ForMainOnly_Options.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/Log.h"
#include "quotefile/QuotationFileLink.h"

#include <QFile>
#include <algorithm>
#include <functional>
#include <optional>
#include <sqlite3.h>

namespace ForMainOnly {

namespace {

using Localize::KeepLiteral;
using Localize::TranslateText;

const QString CR = QStringLiteral("\r");

QString EnvironTableName() {
    return KeepLiteral(QStringLiteral("EnvironTable"));
}
QString DataStringField() {
    return KeepLiteral(QStringLiteral("DataString"));
}
QString CurrentSheetField() {
    return KeepLiteral(QStringLiteral("CurrentSheet"));
}

// The hourglass for the whole routine, whatever way it is left.
class BusyPointer {
public:
    BusyPointer() : was_(ui::IsBusyCursor()) { ui::SetBusyCursor(true); }
    ~BusyPointer() { ui::SetBusyCursor(was_); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    bool was_;
};

// A progress text in the main window's first panel while a workbook is copied; the main window's
// Timer1 would clear it, so it is stopped meanwhile. Both are put back afterwards.
class CopyProgress {
public:
    explicit CopyProgress(const QString& text) : main_(core::MainWindow()) {
        if (!main_)
            return;
        previous_ = main_->StatusText(1);
        main_->SetTimer1Enabled(false);
        main_->SetStatusText(1, TranslateText(text));
        ui::DoEvents();
    }
    ~CopyProgress() {
        if (!main_)
            return;
        main_->SetStatusText(1, previous_);
        main_->SetTimer1Enabled(true);
        ui::DoEvents();
    }
    CopyProgress(const CopyProgress&) = delete;
    CopyProgress& operator=(const CopyProgress&) = delete;

private:
    core::MainWindowLink* main_;
    QString previous_;
};

void ShowError(const QString& text) {
    ui::MsgBox(text, ui::vbOKOnly | ui::vbCritical);
}

void CloseQuietly(const db::RecordsetPtr& rs) {
    try {
        if (rs)
            rs->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "stored sheets: closing the table failed:" << e.what();
    }
}

QuotationFileLink& CurrentLink() {
    QuotationFileLink* link = CurrentQuotationFile();
    if (!link)
        basic::Raise(91, TranslateText(QStringLiteral("Aucun devis n'est ouvert.")));
    return *link;
}

db::DatabasePtr OpenMinuteObject(QuotationFileLink& link) {
    db::DatabasePtr d = link.MinuteObject();
    if (!d || !d->IsOpen())
        basic::Raise(91, TranslateText(QStringLiteral("Le devis n'a pas de connexion ouverte.")));
    return d;
}

// Deletes the file when it is there; false when it stays.
bool DeleteIfPresent(const QString& path) {
    if (!fs::FileExists(path))
        return true;
    try {
        fs::Kill(path);
        return true;
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "stored sheets: cannot delete" << path << e.what();
        return false;
    }
}

// The bill workbook in the engine's own file type, written to the scratch file that is its copy
// outside the quotation; the bytes written, or nothing when either step failed. The scratch copy
// is not what the save keeps: the bytes go into the quotation's table, and a crash leaves a copy
// that the next start deletes. So it is written without waiting for the disk, which for a large
// bill took longer than writing it.
std::optional<QByteArray> WriteWorkbook(const sheet::Workbook& book, const QString& path, bool& diskFull) {
    try {
        QByteArray bytes = book.ToBytes();
        const QString native = fs::ToNative(path);
        QFile file(native);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
            !file.flush() || file.error() != QFileDevice::NoError) {
            qCWarning(lcQuotefile) << "stored sheets: cannot write the bill workbook to" << native;
            file.close();
            QFile::remove(native);
            diskFull = DiskOfPathIsFull(path, bytes.size());
            return std::nullopt;
        }
        return bytes;
    } catch (const std::exception& e) {
        qCWarning(lcQuotefile) << "stored sheets: writing the bill workbook to" << path << "failed:" << e.what();
        return std::nullopt;
    }
}

// The value a pragma reads; -1 when it cannot be read.
int64_t PragmaValue(sqlite3* raw, const char* pragma) {
    sqlite3_stmt* st = nullptr;
    int64_t value = -1;
    if (sqlite3_prepare_v2(raw, pragma, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return value;
}

// The connection's settings while a large workbook goes into its field, put back afterwards.
// The engine may be built to overwrite every page it frees with zeros: replacing a bill of tens of
// megabytes then wrote and journaled each page of the old one once more, only for the new bill to
// take the same pages a moment later. Freed overflow pages are left as they are; the pages of the
// table itself are still cleared. The new bill's pages stay in memory until the commit rather than
// being written out, each time after a sync of the journal, in mid-transaction.
class LargeFieldWrite {
public:
    LargeFieldWrite(db::Database& d, qsizetype bytes) : d_(d) {
        sqlite3* raw = d.Conn() ? d.Conn()->Handle() : nullptr;
        if (!raw)
            return;
        secureDelete_ = int(PragmaValue(raw, "PRAGMA secure_delete"));
        if (secureDelete_ == 1 &&
            sqlite3_exec(raw, "PRAGMA secure_delete=FAST", nullptr, nullptr, nullptr) != SQLITE_OK)
            secureDelete_ = -1;
        // A negative size counts KiB, a positive one pages; the cache only ever grows here.
        const int cache = int(PragmaValue(raw, "PRAGMA cache_size"));
        const qsizetype wanted = std::min<qsizetype>(bytes / 1024 * 5 / 4 + 4096, 1 << 20);
        if (cache != -1 && wanted > (cache < 0 ? -qsizetype(cache) : qsizetype(cache) * 4)) {
            try {
                cacheKib_ = d.SetCacheSize(int(wanted));
            } catch (const basic::Error& e) {
                qCWarning(lcQuotefile) << "stored sheets: the cache was not enlarged:" << e.what();
            }
        }
    }
    ~LargeFieldWrite() {
        if (!d_.IsOpen())
            return;
        if (cacheKib_ > 0) {
            try {
                d_.SetCacheSize(cacheKib_);
            } catch (const basic::Error& e) {
                qCWarning(lcQuotefile) << "stored sheets: the cache was not put back:" << e.what();
            }
        }
        if (secureDelete_ == 1 && sqlite3_exec(d_.Conn()->Handle(), "PRAGMA secure_delete=1", nullptr,
                                               nullptr, nullptr) != SQLITE_OK)
            qCWarning(lcQuotefile) << "stored sheets: clearing freed pages was not put back";
    }
    LargeFieldWrite(const LargeFieldWrite&) = delete;
    LargeFieldWrite& operator=(const LargeFieldWrite&) = delete;

private:
    db::Database& d_;
    int secureDelete_ = -1;
    int cacheKib_ = 0;
};

bool SetMapSize(sqlite3* raw, int64_t bytes) {
    const QByteArray sql = "PRAGMA mmap_size=" + QByteArray::number(qlonglong(bytes));
    return sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

MappedLargeReads::MappedLargeReads(db::Database& d) : d_(d) {
    sqlite3* raw = d.Conn() ? d.Conn()->Handle() : nullptr;
    if (!raw)
        return;
    // The engine caps the size at what it was built to allow.
    constexpr int64_t kWanted = int64_t(1) << 30;
    const int64_t current = PragmaValue(raw, "PRAGMA mmap_size");
    if (current >= 0 && current < kWanted && SetMapSize(raw, kWanted))
        previous_ = current;
}

MappedLargeReads::~MappedLargeReads() {
    if (previous_ < 0 || !d_.IsOpen() || !d_.Conn())
        return;
    if (!SetMapSize(d_.Conn()->Handle(), previous_))
        qCWarning(lcQuotefile) << "stored sheets: the connection's memory map was not put back";
}

QString EnvironmentSheetFile(int16_t slot) {
    return TempFolder + KeepLiteral(QStringLiteral("DATS")) +
           QStringLiteral("%1").arg(int(slot), 4, 10, QLatin1Char('0')) + KeepLiteral(QStringLiteral(".TMP"));
}

QString BordereauSheetFile() {
    return TempFolder + KeepLiteral(QStringLiteral("MASTERSH.TMP"));
}

QString BordereauSecondSheetFile() {
    return TempFolder + KeepLiteral(QStringLiteral("XASTERSH.TMP"));
}

void LoadEnvironmentSheet() {
    BusyPointer busy;
    QuotationFileLink& link = CurrentLink();
    const QString dats = EnvironmentSheetFile(CurrentQuotationSlot);
    DeleteFileIfExists(dats);
    db::DatabasePtr d = OpenMinuteObject(link);
    auto rs = d->OpenRecordset(EnvironTableName(), db::dbOpenTable);
    try {
        rs->MoveFirst();
        const db::Field& sheetNumber = rs->Fields(CurrentSheetField());
        link.SetCurrentTabVCI(sheetNumber.IsNull() ? int16_t(0) : int16_t(sheetNumber.asInt()));
        const db::Field& data = rs->Fields(DataStringField());
        if (data.FieldSize() > 0) {
            CopyProgress progress(QStringLiteral("Lecture de l'environnement..."));
            const QString failure = Wendrix::SaveFieldToFile(data, dats);
            if (!failure.isEmpty())
                ShowError(failure);
        }
    } catch (...) {
        CloseQuietly(rs);
        throw;
    }
    rs->Close();
}

void LoadBordereauSheet(bool& mustRebuild) {
    BusyPointer busy;
    mustRebuild = false;
    QuotationFileLink& link = CurrentLink();
    sheet::Workbook& book = link.BillWorkbook();
    {
        db::WorkspacePtr ws = link.MyWorkspace();
        if (!ws)
            ws = db::DBEngine().DefaultWorkspace();
        db::DatabasePtr d = ws->OpenDatabase(Slot(CurrentQuotationSlot).QuotationFilePaths);
        link.SetMinuteObject(d);
        std::optional<MappedLargeReads> mapped(std::in_place, *d);
        auto rs = d->OpenRecordset(EnvironTableName(), db::dbOpenTable);
        bool stored = false;
        try {
            rs->MoveFirst();
            if (!rs->EOF_())
                rs->MoveNext();
            stored = !rs->EOF_() && rs->Fields(DataStringField()).FieldSize() > 0;
        } catch (const basic::Error& e) {
            if (e.Number() != db::err::NoCurrentRecord) {
                CloseQuietly(rs);
                throw;
            }
        }
        if (!stored) {
            mustRebuild = true;
            rs->Close();
            return;
        }
        if (GetQuotationOption(KeepLiteral(QStringLiteral("Dont_Load_Bord"))) != 0) {
            ui::MsgBox(TranslateText(QStringLiteral("Au dernier enregistrement, le bordereau a été mal "
                                                    "enregistré. Il va être reconstruit !")) +
                           CR + CR +
                           TranslateText(QStringLiteral(
                               "Les éventuelles définitions de colonnes spécifiques vont être perdues.")),
                       ui::vbOKOnly | ui::vbInformation, QStringLiteral("\""));
            mustRebuild = true;
            rs->Close();
            return;
        }
        QByteArray bytes;
        {
            CopyProgress progress(QStringLiteral("Lecture de la feuille de bordereau..."));
            try {
                bytes = Wendrix::FieldBytes(rs->Fields(DataStringField()));
            } catch (const basic::Error& e) {
                ShowError(e.Description());
            }
        }
        rs->Close();
        mapped.reset();
        d->Close();

        // Every step that fails counts as damage: the workbook is emptied, one message per load.
        bool damageShown = false;
        auto step = [&](const std::function<void()>& action) {
            try {
                action();
            } catch (const std::exception& e) {
                qCWarning(lcQuotefile) << "stored bill sheet unusable:" << e.what();
                if (!damageShown) {
                    damageShown = true;
                    ShowError(TranslateText(QStringLiteral("La feuille de bordereau stockée dans le fichier "
                                                           "est endommagée. Zexora va la reconstruire.")));
                } else {
                    ui::DoEvents();
                }
                book.ClearWorkbook();
                mustRebuild = true;
            }
        };
        step([&] {
            // Only the engine's own type is a stored sheet; anything else would be read as text.
            if (!sheet::WorkbookFile::Recognise(bytes))
                basic::Raise(sheet::err::DamagedFile);
            book.FromBytes(bytes);
        });
        step([&] { book.SetSheet(2); });
        step([&] { book.SetSheet(1); });
        step([&] { link.SetSI(0); });
    }

    try {
        book.SetSheet(1);
        book.Selections().SetSelection(3, 2, 3, 2);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "bill sheet: cannot select its first cell:" << e.what();
    }
    link.ShowBordereauAfterLoad();
}

void SaveEnvironmentSheets() {
    BusyPointer busy;
    QuotationFileLink& link = CurrentLink();
    db::DatabasePtr d = OpenMinuteObject(link);
    auto rs = d->OpenRecordset(EnvironTableName(), db::dbOpenTable);

    const QString dats = EnvironmentSheetFile(CurrentQuotationSlot);
    if (link.GetRecordEnvironSheet() && fs::FileExists(dats)) {
        CopyProgress progress(QStringLiteral("Sauvegarde de l'environnement..."));
        // --- environment workbook: a store that fails keeps the last good copy, untouched, and
        // the save fails; the next opening shows that copy and says so.
        rs->MoveFirst();
        rs->Edit();
        const QString failure = Wendrix::LoadFileIntoField(rs->Fields(DataStringField()), dats);
        if (!failure.isEmpty()) {
            rs->CancelUpdate();
            CloseQuietly(rs);
            try {
                SetQuotationOption(KeepLiteral(QStringLiteral("Dont_Load_Env")), -1);
            } catch (const basic::Error& e) {
                qCWarning(lcQuotefile) << "environment: the mark of a failed store was not set:" << e.what();
            }
            // A full disk is named as such by the save's message.
            basic::Raise(
                DiskOfPathIsFull(Slot(CurrentQuotationSlot).QuotationFilePaths) ? basic::err::DiskFull : 75,
                TranslateText(QStringLiteral("Erreur en sauvegardant les feuilles d'environnement")) +
                    failure);
        }
        link.SetRecordEnvironSheet(false);
        rs->Fields(CurrentSheetField()) = link.GetCurrentTabVCI();
        rs->Update();
        SetQuotationOption(KeepLiteral(QStringLiteral("Dont_Load_Env")), 0);
    }

    std::optional<CopyProgress> progress;
    if (!(core::MainWindow() && core::MainWindow()->StatusText(1) ==
                                    TranslateText(QStringLiteral("L'enregistrement n'est pas nécessaire !"))))
        progress.emplace(QStringLiteral("Sauvegarde de la feuille de bordereau..."));

    sheet::Workbook& book = link.BillWorkbook();
    try {
        link.RemoveBottomLinesRightCols(0);
    } catch (const std::exception& e) {
        qCWarning(lcQuotefile) << "bill sheet: trimming before the save failed:" << e.what();
    }
    QString scratch = BordereauSheetFile();
    DeleteIfPresent(scratch);
    bool diskFull = false;
    std::optional<QByteArray> bytes = WriteWorkbook(book, scratch, diskFull);
    if (!bytes) {
        try {
            book.Calc().Recalc();
        } catch (const std::exception& e) {
            qCWarning(lcQuotefile) << "bill sheet: recalculation before the second write failed:" << e.what();
        }
        scratch = BordereauSecondSheetFile();
        DeleteIfPresent(scratch);
        bytes = WriteWorkbook(book, scratch, diskFull);
        if (!bytes) {
            CloseQuietly(rs);
            DeleteIfPresent(BordereauSheetFile());
            DeleteIfPresent(scratch);
            // The stored bill is still the one of the last save: the save fails, and the
            // quotation stays open and changed, so that nothing of it is lost.
            basic::Raise(diskFull ? basic::err::DiskFull : 75,
                         TranslateText(QStringLiteral("Anomalie rencontrée à la sauvegarde de la feuille de "
                                                      "bordereau.")));
        }
    }
    SetQuotationOption(KeepLiteral(QStringLiteral("Dont_Load_Bord")), 0);

    LargeFieldWrite largeWrite(*d, bytes->size());
    if (rs->RecordCount() > 1) {
        rs->MoveFirst();
        rs->MoveNext();
        rs->Edit();
    } else {
        rs->AddNew();
    }
    rs->Fields(DataStringField()) = QByteArray();
    rs->Update();
    // The emptied field is committed before the new bill is written: the pages the old bill leaves
    // are then free ones, which the new bill takes without their former content going to the
    // journal first. Until the new bill is in, the working copy holds an empty bill, which its
    // next opening rebuilds.
    d->Conn()->CommitImplicit();
    rs->MoveFirst();
    rs->MoveNext();
    rs->Edit();
    try {
        Wendrix::LoadBytesIntoField(rs->Fields(DataStringField()), *bytes);
    } catch (const basic::Error& e) {
        ShowError(e.Description());
    }
    rs->Fields(CurrentSheetField()) = 0;
    rs->Update();
    CloseQuietly(rs);
}

} // namespace ForMainOnly
