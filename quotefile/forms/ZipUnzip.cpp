#include "quotefile/forms/ZipUnzip.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/zip/Archive.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QScreen>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcZipUnzip, "zx6.quotefile.zip")

using Localize::KeepLiteral;
using Localize::TranslateText;

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString T(const char* text) {
    return TranslateText(QString::fromUtf8(text));
}

QString Base(const QString& path) {
    return basic::Left(path, std::max(0, basic::Len(path) - 4));
}

bool EndsWith(const QString& path, const char* extension) {
    return path.endsWith(KeepLiteral(QString::fromLatin1(extension)), Qt::CaseInsensitive);
}

QString FileNameOf(const QString& path) {
    const int slash = basic::InStrRev(path, QStringLiteral("\\"));
    return slash > 0 ? basic::Mid(path, slash + 1) : path;
}

// Deletes a file where the job says "ignoring failure": the failure is only logged.
void KillQuietly(const QString& path) {
    try {
        if (fs::FileExists(path))
            fs::Kill(path);
    } catch (const basic::Error& e) {
        qCWarning(lcZipUnzip) << "cannot delete" << path << e.Number() << e.Description();
    }
}

bool TryKill(const QString& path) {
    try {
        fs::Kill(path);
        return true;
    } catch (const basic::Error& e) {
        qCWarning(lcZipUnzip) << "cannot delete" << path << e.Number() << e.Description();
        return false;
    }
}

void RemoveNative(const QString& nativePath) {
    if (!nativePath.isEmpty() && QFileInfo::exists(nativePath) && !QFile::remove(nativePath))
        qCWarning(lcZipUnzip) << "cannot remove the temporary archive" << nativePath;
}

// A hidden name beside the target, for an archive that takes the target's place once checked.
QString SiblingTemporary(const QString& targetNative) {
    const QFileInfo info(targetNative);
    return info.absolutePath() + QLatin1Char('/') + QLatin1Char('.') + info.fileName() +
           QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

} // namespace

ZipUnzip::ZipUnzip(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ZipUnzip"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(T("Compression de devis"));

    auto* layout = new QVBoxLayout(this);
    OldFormCaption = new QLabel(this);
    QFont bold = OldFormCaption->font();
    bold.setBold(true);
    OldFormCaption->setFont(bold);
    Label1 = new QLabel(this);
    Label2 = new QLabel(this);
    Label5 = new QLabel(T("Vers :"), this);
    Label3 = new QLabel(this);
    Label4 = new QLabel(this);
    MajorStatusCTRL = new ui::ProgressBar(this);
    Command1 = new ui::CommandButton(T("&Stopper la compression"), this);
    for (QWidget* w : std::initializer_list<QWidget*>{OldFormCaption, Label1, Label2, Label5, Label3, Label4,
                                                      MajorStatusCTRL, Command1})
        layout->addWidget(w);
    Timer1 = new ui::Timer(QStringLiteral("Timer1"), 250, true, this);
    connect(Timer1, &ui::Timer::Tick, this, &ZipUnzip::Timer1_Timer);
    connect(Command1, &ui::CommandButton::Click, this, &ZipUnzip::Command1_Click);
    initZIPCmdStruct();
    UnzipCommand = ZipCommandSettings{};
    Form_Load();
}

ZipUnzip::~ZipUnzip() {
    // A window closed in the middle of a job still gives the pointer back.
    ui::SetBusyCursor(false);
}

void ZipUnzip::Form_Load() {
    const bool extended = DialogText8 == KeepLiteral(QStringLiteral("EXTENDED"));
    Command1->setVisible(extended);
    Command1->setEnabled(extended);
    const int heightTwips = extended ? 2175 : 1695;
    const int widthTwips = 6000;
    resize(ui::ToPixels(widthTwips), ui::ToPixels(heightTwips));
    stop_ = false;

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        try {
            const int top =
                Wendrix::GetCenteredTop(0, ui::ToTwips(area.height()), heightTwips) - 1000;
            const int left =
                Wendrix::GetCenteredLeft(0, ui::ToTwips(area.width()), widthTwips) - 1000;
            move(area.left() + ui::ToPixels(std::max(0, left)),
                 area.top() + ui::ToPixels(std::max(0, top)));
        } catch (const basic::Error&) {
            // A screen beyond the twips range keeps the window where the system puts it.
        }
    }
    ui::SetBusyCursor(true);

    mode_ = DialogText7;
    if (!DialogText5.isEmpty() && EndsWith(DialogText5, ".DEV"))
        job_ = Job::Compress;
    else if (!DialogText6.isEmpty() && EndsWith(DialogText6, ".DVZ"))
        job_ = Job::Expand;
    else
        job_ = Job::None;

    switch (job_) {
    case Job::Compress:
        OldFormCaption->setText(mode_ == KeepLiteral(QStringLiteral("ZIPCURRENTFILE"))
                                    ? T("Compression du cache vers l'emplacement d'origine...")
                                    : T("Compression au même emplacement..."));
        Label1->setText(T("Compression de :"));
        break;
    case Job::Expand:
        OldFormCaption->setText(mode_ == KeepLiteral(QStringLiteral("DEZIPINCACHE"))
                                    ? T("Décompression de l'emplacement d'origine vers le cache...")
                                    : T("Décompression au même emplacement..."));
        Label1->setText(T("Décompression :"));
        break;
    case Job::None:
        OldFormCaption->setText(T("Erreur"));
        break;
    }
}

void ZipUnzip::initZIPCmdStruct() {
    ZipCommand = ZipCommandSettings{};
    ZipCommand.compressionLevel = 5;
}

void ZipUnzip::Timer1_Timer() {
    Timer1->SetEnabled(false);
    source_ = DialogText5;
    archive_ = DialogText6;
    DialogText5.clear();
    DialogText6.clear();
    try {
        switch (job_) {
        case Job::Compress:
            RunCompression();
            break;
        case Job::Expand:
            RunExpansion();
            break;
        case Job::None:
            // Nothing was asked: the caller must not take this for a finished job.
            DialogText5 = KeepLiteral(QStringLiteral("ERROR"));
            break;
        }
    } catch (const basic::Error& e) {
        // A failure outside the steps that report their own (a malformed path...).
        ui::SetBusyCursor(false);
        ui::MsgBox(T("Erreur de compression !") + CRLF + CRLF + e.Description(), ui::vbCritical);
        DialogText5 = KeepLiteral(QStringLiteral("ERROR"));
    }
    ui::SetBusyCursor(false);
    Unload();
}

void ZipUnzip::Unload() {
    unloading_ = true;
    done(QDialog::Accepted);
}

void ZipUnzip::reject() {
    if (unloading_) {
        QDialog::reject();
        return;
    }
    ui::Beep();
}

void ZipUnzip::closeEvent(QCloseEvent* event) {
    if (unloading_) {
        event->accept();
        return;
    }
    ui::Beep();
    event->ignore();
}

void ZipUnzip::Command1_Click() {
    Command1->setEnabled(false);
    Command1->SetCaption(T("Un instant SVP..."));
    stop_ = true;
    ui::DoEvents();
}

bool ZipUnzip::OnProgress(const QString& status, int percent) {
    if (status != Label4->text())
        Label4->setText(status);
    percent = std::clamp(percent, MajorStatusCTRL->Min(), MajorStatusCTRL->Max());
    if (percent != MajorStatusCTRL->Value())
        MajorStatusCTRL->SetValue(percent);
    // The stop button must stay usable while the archive layer works; it never breaks the job off.
    ui::DoEvents();
    return true;
}

bool ZipUnzip::OpenByAQuotation(const QString& path) const {
    const QString wanted = basic::Trim(path);
    for (int16_t slot = 0; slot < ForMainOnly::QuotationSlotCount(); ++slot) {
        const QuotationSlot& s = ForMainOnly::Slot(slot);
        if (!s.QuotationSlotInUse)
            continue;
        for (const QString& p : {s.QuotationFilePaths, s.QuotationOriginalPaths})
            if (!basic::Trim(p).isEmpty() && basic::Trim(p).compare(wanted, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

// --- Zip and unzip of one item

QString ZipUnzip::ZipFile(const QString& path, const QString& storedName) {
    initZIPCmdStruct();
    ZipCommand.compressionLevel = 5;
    ZipCommand.statusText = T("Compression en cours...");
    ZipCommand.itemList = QLatin1Char('"') + path + QLatin1Char('"');
    ZipCommand.archive = writing_;
    ZipCommand.progressEvents = true;
    ZipCommand.action = 4;
    MajorStatusCTRL->SetValue(0);
    Label4->setText(ZipCommand.statusText);
    try {
        const QString native = fs::ToNative(path);
        zip::AddFilesNative(
            writing_, {zip::Source{native, storedName}},
            [this](const QString& status, int percent) { return OnProgress(status, percent); });
        return {};
    } catch (const basic::Error& e) {
        qCWarning(lcZipUnzip) << "zip of" << path << "failed:" << e.Number() << e.Description();
        return ZipResultText(ZipCodeOf(e));
    }
}

QString ZipUnzip::UnzipFile(const QString& archive, int item, bool test) {
    UnzipCommand = ZipCommandSettings{};
    UnzipCommand.archive = QLatin1Char('"') + archive + QLatin1Char('"');
    UnzipCommand.filePattern = QStringLiteral("*.*");
    UnzipCommand.itemIndex = item;
    UnzipCommand.outputName = test ? Base(source_) + KeepLiteral(QStringLiteral(".CHK")) : unzipTarget_;
    UnzipCommand.testMode = test;
    UnzipCommand.action = 8;
    MajorStatusCTRL->SetValue(0);
    Label4->clear();
    const auto progress = [this](const QString& status, int percent) { return OnProgress(status, percent); };
    try {
        if (test) {
            zip::Test(archive, item, progress);
        } else {
            const auto items = zip::List(archive);
            if (item < 0 || item >= static_cast<int>(items.size()))
                return UnzipResultText(static_cast<int>(zip::UnzipResult::NoSuchItem));
            zip::Extract(archive, item, unzipTarget_, progress);
            // The layer checks the data against its checksum; the size read back is the last check
            // that the file on disk is the whole item.
            if (fs::FileLen(unzipTarget_) != items[static_cast<size_t>(item)].size) {
                KillQuietly(unzipTarget_);
                return UnzipResultText(static_cast<int>(zip::UnzipResult::UnexpectedEnd));
            }
        }
        return {};
    } catch (const basic::Error& e) {
        qCWarning(lcZipUnzip) << "unzip of item" << item << "of" << archive << "failed:" << e.Number()
                              << e.Description();
        return UnzipResultText(UnzipCodeOf(e));
    }
}

// --- Expansion

void ZipUnzip::RunExpansion() {
    const QString archive = archive_;
    const QString base = Base(archive);
    const QString name = basic::ProperCase(Base(FileNameOf(archive)));
    const QString ERROR = KeepLiteral(QStringLiteral("ERROR"));
    const bool inCache = mode_ == KeepLiteral(QStringLiteral("DEZIPINCACHE"));
    const bool killArchive = mode_ == KeepLiteral(QStringLiteral("KILLARCHIVE"));
    auto fail = [&](const QString& message) {
        ui::SetBusyCursor(false);
        ui::MsgBox(message, ui::vbCritical);
        DialogText5 = ERROR;
    };

    if (!fs::FileExists(archive)) {
        ui::SetBusyCursor(false);
        if (fs::FileExists(base + KeepLiteral(QStringLiteral(".DEV"))))
            ui::MsgBox(T("Le fichier ") + archive +
                           T(" est introuvable mais le fichier .DEV correspondant existe. Ouvrez le en "
                             "employant le menu 'Ouvrir devis'"),
                       ui::vbExclamation);
        else
            ui::MsgBox(T("Le fichier ") + archive + T(" est introuvable !"), ui::vbCritical);
        DialogText5 = KeepLiteral(QStringLiteral("Error"));
        return;
    }

    QString target = base + KeepLiteral(QStringLiteral(".DEV"));
    if (inCache) {
        target = CacheDrive + KeepLiteral(QStringLiteral(":\\CacheZXV\\")) + name +
                 KeepLiteral(QStringLiteral(".DEV"));
        // An earlier unpacked copy gives way, unless an open quotation works on it.
        if (!OpenByAQuotation(target))
            KillQuietly(target);
    }
    if (fs::FileExists(target)) {
        fail(T("Le fichier ") + name + T(".DEV existe déjà !") + CRLF +
             T("Ouvrez le directement plutôt que d'ouvrir sa version compressée."));
        return;
    }

    Label2->setText(name + KeepLiteral(QStringLiteral(".DVZ")));
    Label3->setText(name + KeepLiteral(QStringLiteral(".DEV")));
    ui::DoEvents();

    int items = 0;
    try {
        items = static_cast<int>(zip::List(archive).size());
    } catch (const basic::Error& e) {
        fail(T("Erreur de décompression !") + CRLF + CRLF + UnzipResultText(UnzipCodeOf(e)));
        return;
    }

    unzipTarget_ = target;
    const QString message = UnzipFile(archive, 0, false);
    bool failed = false;
    if (!message.isEmpty()) {
        ui::SetBusyCursor(false);
        ui::MsgBox(T("Erreur de décompression !") + CRLF + CRLF + message, ui::vbCritical);
        // The target did not exist before the job: whatever lies there now is a partial item.
        KillQuietly(target);
        DialogText5 = ERROR;
        return;
    }

    if (!inCache) {
        const QString bak = base + KeepLiteral(QStringLiteral(".BAK"));
        Label3->setText(name + KeepLiteral(QStringLiteral(".BAK")));
        ui::DoEvents();
        QString bakMessage;
        if (fs::FileExists(bak) && items < 2) {
            // A backup that the archive does not replace would not belong to the expanded file.
            if (!TryKill(bak)) {
                ui::SetBusyCursor(false);
                ui::MsgBox(T("Le fichier ") + name + T(".BAK ne peut être détruit !") + CRLF +
                               T("Assurez vous qu'il n'est pas employé par ailleurs"),
                           ui::vbCritical);
                KillQuietly(target);
                DialogText5 = ERROR;
                return;
            }
        } else if (items >= 2) {
            // The extracted item replaces an existing backup in one step, so a failure leaves the
            // old one in place.
            if (fs::FileExists(bak) && fs::IsInUse(bak)) {
                ui::SetBusyCursor(false);
                ui::MsgBox(T("Le fichier ") + name + T(".BAK ne peut être détruit !") + CRLF +
                               T("Assurez vous qu'il n'est pas employé par ailleurs"),
                           ui::vbCritical);
                KillQuietly(target);
                DialogText5 = ERROR;
                return;
            }
            unzipTarget_ = bak;
            bakMessage = UnzipFile(archive, 1, false);
        }
        if (!bakMessage.isEmpty()) {
            // Kept beside the archive the backup is still in the archive; an archive about to be
            // deleted must not take it along.
            qCWarning(lcZipUnzip) << "item 1 of" << archive << "not extracted:" << bakMessage;
            if (killArchive) {
                ui::SetBusyCursor(false);
                ui::MsgBox(T("Erreur de décompression !") + CRLF + CRLF + bakMessage, ui::vbCritical);
                failed = true;
            }
        }
    }

    if (killArchive) {
        if (!failed && !TryKill(archive)) {
            ui::SetBusyCursor(false);
            ui::MsgBox(T("Le fichier ") + name + T(".DVZ ne peut être détruit !"), ui::vbCritical);
            failed = true;
        }
        if (failed)
            DialogText5 = ERROR;
    }
}

// --- Compression

void ZipUnzip::RunCompression() {
    const QString source = source_;
    const bool current = mode_ == KeepLiteral(QStringLiteral("ZIPCURRENTFILE"));
    const bool inPlace = mode_.isEmpty();
    const QString ERROR = KeepLiteral(QStringLiteral("ERROR"));
    auto fail = [&](const QString& message) {
        ui::SetBusyCursor(false);
        ui::MsgBox(message, ui::vbCritical);
        DialogText5 = ERROR;
    };

    if (!current && OpenByAQuotation(source)) {
        fail(T("Le fichier ") + source + T(" est ouvert !") + CRLF + CRLF +
             T("Fermez le avant de le compresser SVP."));
        return;
    }
    if (!fs::FileExists(source)) {
        fail(T("Le fichier ") + source + T(" est introuvable !"));
        return;
    }

    QString archive;
    QString name;
    if (current) {
        archive = archive_;
        name = basic::ProperCase(Base(FileNameOf(archive)));
        Label2->setText(basic::ProperCase(FileNameOf(source)));
        Label3->setText(name + KeepLiteral(QStringLiteral(".dvz")));
    } else {
        archive = Base(source) + KeepLiteral(QStringLiteral(".DVZ"));
        name = basic::ProperCase(Base(FileNameOf(source)));
        if (fs::FileExists(archive)) {
            ui::SetBusyCursor(false);
            const int answer = ui::MsgBox(T("Le fichier ") + name + T(".DVZ existe déjà !") + CRLF + CRLF +
                                              T("Désirez vous l'écraser et le remplacer ?"),
                                          ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2);
            if (answer != ui::vbYes) {
                DialogText5 = ERROR;
                return;
            }
            ui::SetBusyCursor(true);
            // The old archive stays until the new one is complete and checked; here it is only
            // made sure that it can give way then.
            if (fs::IsInUse(archive) || (fs::GetAttr(archive) & fs::vbReadOnly)) {
                fail(T("Le fichier ") + name + T(".DVZ ne peut être détruit et remplacé.") + CRLF +
                     T("Assurez vous qu'il ne soit pas accédé par une autre application SVP."));
                return;
            }
        }
        Label2->setText(name + KeepLiteral(QStringLiteral(".DEV")));
        Label3->setText(name + KeepLiteral(QStringLiteral(".DVZ")));
    }
    ui::DoEvents();

    const QString archiveNative = fs::ToNative(archive);
    writing_ = SiblingTemporary(archiveNative);
    struct Cleanup {
        QString& path;
        ~Cleanup() {
            RemoveNative(path);
            path.clear();
        }
    } cleanup{writing_};

    const QString storedName = name + KeepLiteral(QStringLiteral(".DEV"));
    QString message = ZipFile(source, storedName);
    if (!message.isEmpty()) {
        fail(T("Erreur de compression !") + CRLF + CRLF + message);
        return;
    }
    const QString bak = Base(source) + KeepLiteral(QStringLiteral(".BAK"));
    const bool withBak = inPlace && fs::FileExists(bak);
    if (withBak) {
        Label2->setText(name + KeepLiteral(QStringLiteral(".BAK")));
        ui::DoEvents();
        message = ZipFile(bak, name + KeepLiteral(QStringLiteral(".BAK")));
        if (!message.isEmpty()) {
            fail(T("Erreur de compression !") + CRLF + CRLF + message);
            return;
        }
    }

    Label1->setText(T("Vérification de :"));
    Label5->clear();
    Label2->setText(current ? basic::ProperCase(FileNameOf(archive))
                            : name + KeepLiteral(QStringLiteral(".DVZ")));
    Label3->clear();
    Label4->setText(T("Vérification du fichier compressé..."));
    MajorStatusCTRL->SetValue(0);
    ui::DoEvents();
    message = UnzipFile(fs::ToWindows(writing_), 0, true);
    if (message.isEmpty()) {
        // The archive must hold the whole source, not merely a readable item.
        try {
            const auto items = zip::ListNative(writing_);
            if (items.empty() || items.front().size != fs::FileLen(source))
                message = UnzipResultText(static_cast<int>(zip::UnzipResult::UnexpectedEnd));
        } catch (const basic::Error& e) {
            message = UnzipResultText(UnzipCodeOf(e));
        }
    }
    if (!message.isEmpty()) {
        fail(T("Erreur à la vérification !") + CRLF + CRLF + message);
        return;
    }

    try {
        fs::ReplaceFileNative(writing_, archiveNative);
        writing_.clear();
    } catch (const basic::Error& e) {
        qCWarning(lcZipUnzip) << "cannot put the archive in place" << archive << e.Number()
                              << e.Description();
        if (current)
            fail(T("Erreur de compression !") + CRLF + CRLF +
                 ZipResultText(static_cast<int>(zip::ZipResult::WriteError)));
        else
            fail(T("Le fichier ") + name + T(".DVZ ne peut être détruit et remplacé.") + CRLF +
                 T("Assurez vous qu'il ne soit pas accédé par une autre application SVP."));
        return;
    }

    if (current) {
        DialogText5.clear();
        return;
    }
    DialogText5 = stop_ ? KeepLiteral(QStringLiteral("CANCELED")) : QString();
    if (!TryKill(source)) {
        ui::SetBusyCursor(false);
        ui::MsgBox(T("Le fichier ") + name + T(".DEV ne peut être détruit !") + CRLF +
                       T("Le fichier compressé a tout de même été généré."),
                   ui::vbCritical);
    }
    if (withBak && !TryKill(bak)) {
        ui::SetBusyCursor(false);
        ui::MsgBox(T("Le fichier ") + name + T(".BAK ne peut être détruit !") + CRLF +
                       T("Le fichier compressé a tout de même été généré."),
                   ui::vbCritical);
    }
}

// --- Result codes

QString ZipUnzip::ZipResultText(int code) {
    switch (code) {
    case 1:
        return T(
            "Busy, can 't enter now - You tried to initiate another zip action within the same thread of "
            "execution before the last operation completes.  This could happen if your program tries to zip "
            "from within one of the event handlers.");
    case 2:
        return T(
            "Unexpected end of ZIP file - When you add to an existing ZIP file, the original ZIP file "
            "contents "
            "are tested and intersecting item entries are removed so they can be replaced with new data. If "
            "the existing Zip file is corrupted, then the process of copying existing entries could fail as "
            "the zip library tries to extract more data than was found for the specified item in the ZIP file.");
    case 3:
        return T("ZIP file structure invalid - The internal organization of the existing ZIP file has been "
                 "damaged. Try fixing the ZIP file.  Be sure to make a backup copy first.");
    case 4:
        return T("Pas assez de mémoire. Fermez des applications et recommencez");
    case 5:
        return T("Erreur interne");
    case 6:
        return T("La taille des données à compresser est trop importante. Compression impossible");
    case 7:
        return T("La dimension du commentaire spécifié est trop importante. Compression impossible");
    case 8:
        return T("Mémoire insuffisante pour compresser le fichier");
    case 9:
        return T("L'application a stoppé le processus");
    case 10:
        return T("Impossible de créer un fichier temporaire");
    case 11:
        return T(
            "Impossible de lire le fichier à compresser. Le fichier est peut être verrouillé par une autre "
            "application ou un autre utilisateur");
    case 12:
        return T("Rien à faire : Vous n'avez pas spécifié de fichiers à compresser");
    case 13:
        return T("Vous n'avez pas spécifié de nom pour l'archive");
    case 14:
        return T(
            "Erreur d'écriture. Le disque est probablement plein ou une autre application a verrouillé le "
            "fichier compressé");
    case 15:
        return T("Impossible de générer le fichier compressé. Assurez vous que vous avez les droits "
                 "d'écriture sur "
                 "le répertoire");
    case 16:
        return T("Combinaison de paramètres invalide");
    case 17:
        return T("Impossible de terminer l'opération. Echec à un point critique");
    case 18:
        return T("Fichier non trouvé ou permission de lecture refusée");
    case 19:
        return T("Erreur de support, disque non prêt ou erreur matériel");
    case 20:
        return T("Combinaison invalide de paramètres dans le cadre d'une archive multi-volumes");
    case 21:
        return T("Utilisation incorrecte d'une archive multi volume");
    default:
        return T("Erreur N°") + QString::number(code) + T(" Non définie. Véfifiez la place sur le disque");
    }
}

QString ZipUnzip::UnzipResultText(int code) {
    switch (code) {
    case 2:
        return T(
            "Fin de fichier rencontrée - Le fichier compressé est probablement endommagé, vous avez essayé "
            "d'extraire plus de données que ce qu'il y a de disponible dans le fichier compressé.");
    case 3:
        return T(
            "Structure du fichier compressée invalide. L'organisation interne du fichier compressée a été "
            "endommagée. Essayez de réparer avec PKZIP. Prenez soin de faire une copie de sauvegarde "
            "auparavant");
    case 4:
    case 5:
        return T("Pas assez de mémoire. Essayez de fermer des applications et réessayez");
    case 9:
        return T(
            "Fichier non trouvé. Vérifiez vos droits de lecture et d'écriture sur les répertoires spécifiés");
    case 11:
        return T("Aucun fichier à prendre en compte. Le nom du fichier passé n'est pas conforme, vérifiez "
                 "qu'il ne "
                 "contient pas de caractères interdits.");
    case 12:
        return T(
            "This error occurs when you specify a Destination that is the same as the drive on which the ZIP "
            "file is located.  Since you may be removing the media, you can't extract to the same volume.  "
            "This may also be caused when you set the current directory to the same drive as the one "
            "containing the ZIP file and you try to extract to a UNC based path which has no corresponding "
            "drive letter.");
    case 25:
        return T("L'index spécifié ne correspond pas à un fichier dans le fichier compressé");
    case 28:
        return T("Erreur de création du fichier - Il est impératif que l'application puisse accèder en "
                 "lecture et "
                 "en écriture aux fichiers. ") +
               CRLF +
               T("Vérifiez les droits et la place disque. Vérifiez que le fichier à générer n'est pas "
                 "employé par "
                 "une autre application ou un autre utilisateur");
    case 29:
        return T(
            "Impossible d'ouvrir le fichier compressé. Vérifiez qu'il n'est pas actuellement employé par un "
            "autre utilisateur.");
    case 39:
        return T(
            "Erreur de CRC - Le fichier compressé est endommagé. Essayez de le réparer avec PKZIP en prenant "
            "soin de faire au préalable une copie de sauvagarde.");
    case 40:
        return T("Le processus a été interrompu par l'utilisateur.");
    case 41:
        return T("Le fichier a été ignoré car il est encrypté - Le mot de passe est incorrect");
    case 42:
        return T("Le fichier a été ignoré car sa méthode de compression n'a pas été reconnue.");
    case 44:
        return T("Le code de décryption fourni n'est pas correct. Impossible de décompresser");
    case 45:
        return T(
            "Process occupé. Impossible de décompresser un fichier alors qu'une décompression est déjà en "
            "cours.");
    case 46:
        return T("Impossible d'extraire un volume. Il est nécessaire de fournir un nom de fichier");
    case 47:
        return T("La commande de décompression passée est incorrecte");
    case 48:
        return T("Opération abandonnée par l'utilisateur");
    case 49:
        return T("Opération interompue - Le mot de passe spécifié est incorrect");
    case 50:
        return T("Disque plein - Impossible de décompresser");
    default:
        return T("Erreur N°") + QString::number(code) + T(" Non définie. Véfifiez la place sur le disque");
    }
}

int ZipUnzip::ZipCodeOf(const basic::Error& error) {
    if (const auto code = zip::ZipResultOf(error))
        return static_cast<int>(*code);
    using namespace basic::err;
    switch (error.Number()) {
    case FileNotFound:
    case PathNotFound:
        return static_cast<int>(zip::ZipResult::SourceNotFound);
    case PermissionDenied:
        return static_cast<int>(zip::ZipResult::CannotReadSource);
    case DiskFull:
        return static_cast<int>(zip::ZipResult::WriteError);
    case PathFileAccessError:
        return static_cast<int>(zip::ZipResult::CannotCreateArchive);
    case DeviceIOError:
    case DeviceUnavailable:
    case DiskNotReady:
        return static_cast<int>(zip::ZipResult::MediaError);
    case OutOfMemory:
        return static_cast<int>(zip::ZipResult::NoMemory);
    default:
        return static_cast<int>(zip::ZipResult::CriticalFailure);
    }
}

int ZipUnzip::UnzipCodeOf(const basic::Error& error) {
    if (const auto code = zip::UnzipResultOf(error))
        return static_cast<int>(*code);
    using namespace basic::err;
    switch (error.Number()) {
    case FileNotFound:
    case PathNotFound:
        return static_cast<int>(zip::UnzipResult::NotFound);
    case PermissionDenied:
    case PathFileAccessError:
        return static_cast<int>(zip::UnzipResult::CannotCreateFile);
    case DiskFull:
        return static_cast<int>(zip::UnzipResult::DiskFull);
    case OutOfMemory:
        return static_cast<int>(zip::UnzipResult::NoMemory);
    case BadFileNameOrNumber:
        return static_cast<int>(zip::UnzipResult::NoMatchingFile);
    default:
        return static_cast<int>(zip::UnzipResult::CannotOpenArchive);
    }
}

QString ZipUnzip::Run(QWidget* owner) {
    ZipUnzip window(owner);
    ui::ShowModal(window);
    return DialogText5;
}
