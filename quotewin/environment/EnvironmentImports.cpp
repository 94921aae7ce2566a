// The environment workbook of another quotation taken into the open one: the other file read
// without being changed (an older one converted on a private copy, a compressed one expanded into
// one), its workbook put in place of the working file, the previous workbook brought back when
// the new one does not read.
#include "quotewin/environment/EnvironmentImports.h"

#include "core/ForMainOnly.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "core/Wendrix_Fields.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/ForMainOnly_Options.h"
#include "quotefile/ForMainOnly_Repair.h"
#include "quotefile/ForMainOnly_StoredSheets.h"
#include "quotefile/ForMainOnly_VersionCheck.h"
#include "quotefile/MainMenuLink.h"
#include "quotefile/forms/ZipUnzip.h"
#include "quotewin/Log.h"
#include "quotewin/environment/EnvironGuards.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"

#include <QDir>
#include <QScopedValueRollback>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace {

using Localize::KeepLiteral;
using Localize::TranslateText;

QString T(const char* text) {
    return TranslateText(QString::fromUtf8(text));
}
QString L(const char* text) {
    return KeepLiteral(QString::fromLatin1(text));
}

const QString CR = QStringLiteral("\r");

void Quietly(const char* what, const std::function<void()>& step) {
    try {
        step();
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "environment import:" << what << e.what();
    }
}

void DeleteQuietly(const QString& path) {
    if (!path.isEmpty())
        Quietly("scratch file", [&] { ForMainOnly::DeleteFileIfExists(path); });
}

QString SlotDigits(int16_t slot) {
    return QStringLiteral("%1").arg(slot, 4, 10, QLatin1Char('0'));
}

// A name of the private temporary folder that no file has yet.
QString UniqueTempFile(const QString& stem, const QString& extension) {
    for (int n = 1;; ++n) {
        const QString path = TempFolder + stem + QStringLiteral("_%1").arg(n) + extension;
        if (!fs::FileExists(path))
            return path;
    }
}

// The current workbook set apart while another one takes its place: unless the new one is
// accepted, every way out puts the set-apart working file back and reads the grid from it again.
// The set-apart file is deleted at the end, whatever the outcome.
class EnvironBookSwap {
public:
    EnvironBookSwap(QString working, QString apart, std::function<void()> reread)
        : working_(std::move(working)), apart_(std::move(apart)), reread_(std::move(reread)) {}
    ~EnvironBookSwap() {
        if (placed_ && !accepted_)
            Restore();
        DeleteQuietly(apart_);
    }
    EnvironBookSwap(const EnvironBookSwap&) = delete;
    EnvironBookSwap& operator=(const EnvironBookSwap&) = delete;

    // The working file set apart and `incoming` renamed in its place; false, with nothing changed,
    // when either step failed.
    bool Place(const QString& incoming) {
        try {
            if (fs::FileExists(working_)) {
                ForMainOnly::DeleteFileIfExists(apart_);
                fs::Name(working_, apart_);
                setApart_ = true;
            }
            fs::Name(incoming, working_);
            placed_ = true;
            return true;
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "environment import: the workbook was not put in place:" << e.what();
            if (setApart_)
                Quietly("previous workbook", [&] {
                    fs::Name(apart_, working_);
                    setApart_ = false;
                });
            return false;
        }
    }
    void Accept() { accepted_ = true; }
    // The previous working file back, and the grid read from it.
    void Restore() {
        if (!placed_)
            return;
        placed_ = false;
        if (setApart_) {
            Quietly("previous workbook", [&] {
                ForMainOnly::DeleteFileIfExists(working_);
                fs::Name(apart_, working_);
            });
            setApart_ = false;
        }
        Quietly("previous workbook", reread_);
    }

private:
    QString working_;
    QString apart_;
    std::function<void()> reread_;
    bool setApart_ = false;
    bool placed_ = false;
    bool accepted_ = false;
};

// The private copies an import made of the other quotation, deleted on every way out; nothing in
// the cache folder is touched.
struct PrivateCopies {
    std::vector<QString> files;
    ~PrivateCopies() {
        ui::DoEvents();
        for (const QString& f : files)
            DeleteQuietly(f);
    }
};

// The options the import reads of the other quotation, sought in one recordset of its option
// table: its layout's version, its pricing mode and its two words of environment options.
struct OtherOptions {
    double version = 0;
    // Missing or unreadable: the reading of the mode is the one that fails, with its own error.
    std::optional<double> mode;
    double secondWord = 0;
    double thirdWord = 0;
};

// Every value read as the option readers read it: a missing row, an unreadable one or a table
// that cannot be opened gives 0.
OtherOptions ReadOtherOptions(db::Database& d) {
    OtherOptions o;
    db::RecordsetPtr rs;
    try {
        rs = d.OpenRecordset(L("OptionsTable"), db::dbOpenTable);
        rs->SetIndex(L("OptionIndex"));
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "environment import: the options were not read:" << e.what();
        return o;
    }
    const auto value = [&](const char* label) -> std::optional<double> {
        try {
            rs->Seek(QStringLiteral("="), L(label));
            if (rs->NoMatch())
                return std::nullopt;
            const db::Field& f = rs->Fields(L("OptionValue"));
            return f.IsNull() ? 0.0 : f.asDouble();
        } catch (const basic::Error& e) {
            qCDebug(lcQuotewin) << "environment import: option" << label << "not read:" << e.what();
            return std::nullopt;
        }
    };
    o.version = value("VersionIdentifier").value_or(0);
    o.mode = value("Envir_Mode");
    o.secondWord = value("SecondEnvir_Word").value_or(0);
    o.thirdWord = value("ThirdEnvir_Word").value_or(0);
    quotewin::CloseQuietly(rs);
    return o;
}

// Whether the quotation must go through the check of its layout and language first: an older or
// newer version, or a file saved in another language.
bool NeedsCheck(db::Database& d, const OtherOptions& options) {
    const int version = int(options.version);
    if (version < ForMainOnly::CurrentQuotationVersion || version >= ForMainOnly::FirstRefusedQuotationVersion)
        return true;
    try {
        return ForMainOnly::LanguageCodeOf(
                   ForMainOnly::GetQuotationTextOption(d, L("Last_Language_Used")).value_or(QString())) !=
               QStringLiteral("FR");
    } catch (const basic::Error&) {
        return false;
    }
}

void ShowUnreadable(const basic::Error& e) {
    ui::SetBusyCursor(false);
    ui::MsgBox(T("Le fichier demandé ne peut être lu. Il se peut que son format soit incompatible avec cette "
                 "version de Zexora !") +
                   CR + T("Employez les fonctions copier/coller de Windows pour récupèrer les données.") +
                   QStringLiteral("\r\r") + e.Description(),
               ui::vbCritical, T("Impossible de charger la feuille"));
}

QString ModeEnding(int mode) {
    switch (mode) {
    case 0:
        return T("Environnement seul' et essayez à nouveau.");
    case 1:
        return T("Environnement + coefficients' et essayez à nouveau.");
    case 2:
        return T("Coefficients seuls' et essayez à nouveau.");
    default:
        return QString();
    }
}

// The pricing mode, which must be there: a missing row fails as the engine's missing record, an
// unreadable one with its own error.
double RequiredMode(db::Database& d, const OtherOptions& options) {
    if (options.mode)
        return *options.mode;
    const db::RecordsetPtr rs = d.OpenRecordset(L("OptionsTable"), db::dbOpenTable);
    rs->SetIndex(L("OptionIndex"));
    rs->Seek(QStringLiteral("="), L("Envir_Mode"));
    if (rs->NoMatch())
        db::Raise(db::err::NoCurrentRecord);
    const double value = rs->Fields(L("OptionValue")).Value().toDouble();
    rs->Close();
    return value;
}

} // namespace

PosteEnvironment& EnvironmentImports::Env() {
    return window_.Environment();
}

void EnvironmentImports::ELoadFullSheetMnu_Click() {
    state_.Journal(QStringLiteral("ELoadFullSheetMnu_Click()"));
    // An imported workbook brings rate sheets of its own, whose rates would reach the rate tables
    // that the quotation keeps locked.
    const EnvironmentCommands::RateLocks locks = Env().Commands().Locks();
    if (locks.labour || locks.supply || locks.currency) {
        QString text = T("L'environnement d'un autre devis ne peut être importé : des tables de taux sont "
                         "verrouillées sur ce devis.");
        for (int sheetNumber : {3, 4, 8})
            if (const QString lock = EnvironmentCommands::RateLockText(sheetNumber, locks); !lock.isEmpty())
                text += CR + lock;
        ui::MsgBox(text, ui::vbCritical, T("Accès interdit"));
        return;
    }

    ui::CommonDialog dialog(core::MainWindow() ? core::MainWindow()->Window() : &window_);
    dialog.DefaultExt = L("DEV");
    dialog.Filter = T("Fichiers DEVIS (*.dev;*.dvz)") + L("|*.dev;*.dvz");
    dialog.DialogTitle = T("Importer feuille");
    dialog.FilterIndex = 1;
    dialog.Flags = ui::cdlOFNFileMustExist | ui::cdlOFNHideReadOnly;
    if (!QuotationFolder.isEmpty()) {
        dialog.InitDir = QuotationFolder;
        dialog.FileName = L("*.dev;*.dvz");
    } else if (!ForMainOnly::LastFileDialogPath.isEmpty()) {
        dialog.InitDir = Wendrix::GetDirectoryOfPath(ForMainOnly::LastFileDialogPath);
        dialog.FileName = Wendrix::GetFileNameOfPath(ForMainOnly::LastFileDialogPath);
    } else {
        dialog.InitDir = LastQuotationFolder;
        dialog.FileName = L("*.dev;*.dvz");
    }
    if (!dialog.ShowOpen())
        return;
    const QString chosen = dialog.FileName.trimmed();

    sheet::Workbook& book = Env().Book();
    const bool painting = book.RepaintOn();
    std::optional<EnvironGuards::ImportRunning> running(std::in_place, book, Env().EnvironImportRunning);
    ui::DoEvents();
    if (chosen.isEmpty())
        return;
    window_.NeedEnvirRefresh = true;
    window_.SetNeedEnvirRefresh(true);

    const int16_t slot = window_.QuotationIDValue;
    if (chosen.compare(ForMainOnly::GetQuotationPath(slot).trimmed(), Qt::CaseInsensitive) == 0) {
        ui::MsgBox(T("Le devis sélectionné est aussi") + CR + T("celui qui est actuellement chargé !"),
                   ui::vbExclamation, QString());
        return;
    }

    // --- The file to read: the chosen one when it is of the current layout, else a private copy.
    PrivateCopies copies;
    QString toRead = chosen;
    if (chosen.endsWith(L(".DVZ"), Qt::CaseInsensitive)) {
        const QString expanded = UniqueTempFile(L("ENVDVZ") + SlotDigits(slot), L(".DEV"));
        copies.files.push_back(expanded);
        DialogText5.clear();
        DialogText8.clear();
        DialogText6 = basic::ProperCase(chosen);
        DialogText7 = L("DEZIPINCACHE");
        ZipUnzip::Run(&window_, expanded);
        const bool failed = !DialogText5.isEmpty();
        DialogText5.clear();
        DialogText6.clear();
        DialogText7.clear();
        DialogText8.clear();
        if (failed)
            return;
        toRead = expanded;
    }
    // The other file opened once, exclusively and read-only; an older layout or another language
    // goes through the check first, an older layout on a private copy.
    // Opened to read three of its tables: only those are checked against its catalogue.
    db::DatabasePtr other;
    OtherOptions options;
    try {
        other = TheWorkspace->OpenDatabaseToRead(toRead, true);
        options = ReadOtherOptions(*other);
        if (NeedsCheck(*other, options)) {
            quotewin::CloseQuietly(other);
            if (toRead == chosen) {
                const QString copy = UniqueTempFile(L("ENVOLD") + SlotDigits(slot), L(".DEV"));
                copies.files.push_back(copy);
                fs::FileCopy(chosen, copy);
                toRead = copy;
            }
            bool refused = false;
            ForMainOnly::OpeningForImport = true;
            ForMainOnly::PickedFilePath = chosen;
            // Only a private copy is ever converted: no question, no copy of the chosen file.
            DialogText1 = L("DoNotCreateReplica");
            try {
                ForMainOnly::CheckAndConvertQuotation(toRead, refused, true);
            } catch (const basic::Error& e) {
                qCWarning(lcQuotewin) << "environment import: the file was not checked:" << e.what();
                refused = true;
            }
            DialogText1.clear();
            ForMainOnly::PickedFilePath.clear();
            ForMainOnly::OpeningForImport = false;
            if (refused)
                return;
            other = TheWorkspace->OpenDatabaseToRead(toRead, true);
            options = ReadOtherOptions(*other);
        }
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "environment import:" << toRead << "not opened:" << e.what();
        quotewin::CloseQuietly(other);
        ShowUnreadable(e);
        return;
    }

    // --- The other quotation's workbook and option words.
    const QString copy = TempFolder + L("DATACOPY") + SlotDigits(slot) + L(".TMP");
    DeleteQuietly(copy);
    int16_t otherSheet = Env().CurrentTabVCI;
    int16_t secondWord = 0, thirdWord = 0;
    bool read = false;
    {
        ui::BusyCursor hourglass;
        db::RecordsetPtr table;
        const auto refuse = [&](const QString& text, const QString& title) {
            ui::SetBusyCursor(false);
            quotewin::CloseQuietly(table);
            quotewin::CloseQuietly(other);
            ui::MsgBox(text, ui::vbExclamation, title);
            Env().SetEnvironBookOptions();
        };
        try {
            table = other->OpenRecordset(L("EnvironTable"), db::dbOpenTable);
            table->MoveFirst();
            otherSheet = int16_t(table->Fields(L("CurrentSheet")).Value().toInt());
            if (table->Fields(L("DataString")).FieldSize() <= 0) {
                refuse(T("Le devis demandé ne comporte") + CR + T("pas de feuille d'environnement") + CR +
                           T("paramétrée !"),
                       QString());
                return;
            }
            const int mode = int(RequiredMode(*other, options));
            secondWord = int16_t(options.secondWord);
            thirdWord = int16_t(options.thirdWord);
            if (mode != window_.PVMode) {
                refuse(T("Le devis sélectionné n'emploie pas le même mode d'évaluation des prix de vente que le devis "
                         "ouvert.") +
                           CR + T("Placez vous en mode '") + ModeEnding(mode),
                       T("Mode différent"));
                return;
            }
            const QString failure = Wendrix::SaveFieldToFile(table->Fields(L("DataString")), copy);
            if (!failure.isEmpty())
                ui::MsgBox(failure, ui::vbCritical, QString());
            else
                read = true;
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "environment import:" << toRead << "not read:" << e.what();
            ShowUnreadable(e);
        }
        quotewin::CloseQuietly(table);
        quotewin::CloseQuietly(other);
    }

    // --- The new workbook in place of the working file, the previous one back unless it reads.
    const QString apart = TempFolder + L("DATALOAD") + SlotDigits(slot) + L(".TMP");
    const int16_t previousSheet = Env().CurrentTabVCI;
    bool accepted = false;
    // The grid as it is, whatever the working file holds: what comes back is exactly it. It is
    // moved aside once the new file is in place, rather than copied, and moved back.
    std::shared_ptr<sheet::Workbook> previous;
    if (read) {
        previous = std::make_shared<sheet::Workbook>();
        bool setAside = false;
        const bool unloadWasOver = state_.UnloadIsOver;
        const int16_t previousSecondWord = window_.SecondEnvirWord;
        const int16_t previousThirdWord = window_.ThirdEnvirWord;
        EnvironBookSwap swap(Env().WorkingFile(), apart, [&] {
            Env().CurrentTabVCI = previousSheet;
            window_.SecondEnvirWord = previousSecondWord;
            window_.ThirdEnvirWord = previousThirdWord;
            if (setAside) {
                const QScopedValueRollback<bool> quiet(Env().loading_, true);
                book.RestoreFrom(std::move(*previous));
                setAside = false;
            }
            Env().DataSheetIsLoaded = true;
            state_.UnloadIsOver = unloadWasOver;
            Env().FillTheSheetBar();
        });
        if (swap.Place(copy)) {
            {
                const QScopedValueRollback<bool> quiet(Env().loading_, true);
                previous->RestoreFrom(std::move(book));
                setAside = true;
            }
            ui::BusyCursor hourglass;
            Env().DataSheetIsLoaded = false;
            Env().CurrentTabVCI = otherSheet;
            // The words say which sheets have a tab: the activation fills the tab bar with the
            // new workbook's tabs at once. The previous words come back with the previous workbook.
            window_.SecondEnvirWord = secondWord;
            window_.ThirdEnvirWord = thirdWord;
            DialogText1 = L("FROMELOAD");
            bool activated = false;
            Quietly("activation", [&] {
                Env().EnvironForm_Activate();
                activated = true;
            });
            DialogText1.clear();
            if (Env().EnvironBookDamaged) {
                ui::MsgBox(T("La feuille n'a pas pu être chargée car elle est endommagée ou dans un format non "
                             "reconnu."),
                           ui::vbCritical, QString());
                swap.Restore();
            } else {
                Quietly("variables", [&] { Env().LoadENVVar(); });
                // An activation cut short did not get to the tabs.
                if (!activated)
                    Env().FillTheSheetBar();
                swap.Accept();
                accepted = true;
            }
        }
    }
    DeleteQuietly(copy);
    // What the previous workbook held is freed once the new one is on the screen, not before.
    if (accepted)
        QTimer::singleShot(0, &window_, [doomed = std::move(previous)] {});

    Env().DataSheetIsLoaded = true;
    running.reset();
    book.SetRepaint(painting);
    Env().SetupEnvironView();
    Env().SetEnvironBookOptions();
    Quietly("names", [&] { Env().ShouldTranslateVariables(); });
    // The imported workbook is the quotation's now: it is stored at the next save.
    if (accepted)
        Env().MarkEnvironChanged(true);
    Quietly("coefficients", [&] { Env().SetCoeffsAreAutoSet(); });
    if (MainMenuLink* menus = MainMenus())
        menus->UpdateMenusForContext(false);
}
