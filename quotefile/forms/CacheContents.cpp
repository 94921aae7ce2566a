#include "quotefile/forms/CacheContents.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/basic/Strings.h"
#include "platform/db/LockFile.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TabDialog.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "quotefile/CacheFolders.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QVBoxLayout>
#include <algorithm>

Q_LOGGING_CATEGORY(lcCacheContents, "zx6.quotefile.cachewindow")

using Localize::KeepLiteral;
using Localize::TranslateText;

namespace {

const QString CR = QStringLiteral("\r");
const QString CRLF = QStringLiteral("\r\n");
// What a stopped copy's entry carries after its file name, before the date and the time.
const QString StoppedMark = QString::fromUtf8("(fermé sur anomalie - dernière ouverture le ");
constexpr int MaxCacheEntries = 250;

QString T(const char* text) {
    return TranslateText(QString::fromUtf8(text));
}

QString FileNameOf(const QString& path) {
    const QString trimmed = basic::Trim(path);
    const int slash = basic::InStrRev(trimmed, QStringLiteral("\\"));
    return slash > 0 ? basic::Mid(trimmed, slash + 1) : trimmed;
}

// The files of a folder, in the order the listing gives them.
QStringList FilesOf(const QString& folder) {
    QStringList names;
    try {
        for (QString name = fs::Dir(folder + KeepLiteral(QStringLiteral("*.*"))); !name.isEmpty();
             name = fs::Dir())
            names << name;
    } catch (const basic::Error& e) {
        qCWarning(lcCacheContents) << "cannot list" << folder << e.Number() << e.Description();
    }
    return names;
}

bool IsLockFile(const QString& name) {
    return name.endsWith(KeepLiteral(QStringLiteral(".LDB")), Qt::CaseInsensitive);
}

// Deletes one file of a cache folder; a file in use or that an open quotation owns stays.
void EraseQuietly(const QString& path) {
    if (ForMainOnly::IsOpenQuotationFile(path))
        return;
    try {
        fs::Kill(path);
    } catch (const basic::Error& e) {
        qCInfo(lcCacheContents) << "kept" << path << e.Number() << e.Description();
    }
}

void SortAlphabetically(QStringList& names) {
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

void ShowCopyFailure(const basic::Error& e) {
    ui::MsgBox(T("Impossible de copier le fichier !") + CR + CR + T("Erreur N°") +
                   basic::Format(QVariant(e.Number()), QStringLiteral("000000")) + CR + e.Description(),
               ui::vbCritical);
}

} // namespace

CacheContents::CacheContents(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("CacheContents"));
    setWindowTitle(T("Récupérer un devis"));

    auto* layout = new QVBoxLayout(this);
    SSTab1 = new ui::TabDialog(this);
    layout->addWidget(SSTab1);
    const QString captions[3] = {T("Derniers fichiers utilisés et fichiers stockés avant optimisation"),
                                 T("Derniers fichiers avant récupération"),
                                 T("Derniers fichiers enregistrés")};
    QLabel** labels[3] = {&Label1, &Label2, &Label3};
    ui::ListBox** lists[3] = {&List1, &List2, &List3};
    for (int tab = 0; tab < 3; ++tab) {
        auto* page = new QWidget(SSTab1);
        auto* pageLayout = new QVBoxLayout(page);
        *labels[tab] = new QLabel(page);
        (*labels[tab])->setWordWrap(true);
        *lists[tab] = new ui::ListBox(page);
        pageLayout->addWidget(*labels[tab]);
        pageLayout->addWidget(*lists[tab]);
        SSTab1->AddTab(captions[tab], page);
    }
    Label1->setText(T("Contenu du cache local : ") + CacheDrive +
                    KeepLiteral(QStringLiteral(":\\CacheZXV\\")) +
                    T(" (fichiers triés par date, du plus récent au plus ancien)"));
    Label2->setText(T("Contenu du répertoire local : ") + CacheDrive +
                    KeepLiteral(QStringLiteral(":\\RecoverZXV\\")) +
                    T(" (fichiers triés par ordre alphabétique)"));
    Label3->setText(T("Contenu du répertoire local : ") + CacheDrive +
                    KeepLiteral(QStringLiteral(":\\LastSaveZXV\\")) +
                    T(" (fichiers triés par ordre alphabétique)"));

    auto* buttons = new QHBoxLayout;
    Command1 = new ui::CommandButton(T("&Effacer le fichier"), this);
    Command2 = new ui::CommandButton(T("&Restaurer le fichier"), this);
    Command3 = new ui::CommandButton(T("E&ffacer tous les fichiers"), this);
    Command4 = new ui::CommandButton(T("&Annuler"), this);
    Command4->SetCancel(true);
    for (auto* b : {Command1, Command2, Command3, Command4})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(Command1, &ui::CommandButton::Click, this, &CacheContents::Command1_Click);
    connect(Command2, &ui::CommandButton::Click, this, &CacheContents::Command2_Click);
    connect(Command3, &ui::CommandButton::Click, this, &CacheContents::Command3_Click);
    connect(Command4, &ui::CommandButton::Click, this, &CacheContents::Command4_Click);
    // The first two lists share the restore and erase buttons: only one of them has a selection.
    connect(List1, &ui::ListBox::GotFocus, this, [this] { List2->clearSelection(); });
    connect(List2, &ui::ListBox::GotFocus, this, [this] { List1->clearSelection(); });

    EnableAll(false);
    Timer1 = new ui::Timer(QStringLiteral("Timer1"), 250, true, this);
    connect(Timer1, &ui::Timer::Tick, this, &CacheContents::Timer1_Timer);
}

CacheContents::~CacheContents() = default;

ui::ListBox* CacheContents::ListOfTab(int tab) const {
    switch (tab) {
    case 0:
        return List1;
    case 1:
        return List2;
    case 2:
        return List3;
    default:
        return nullptr;
    }
}

void CacheContents::EnableAll(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{SSTab1, Label1, Label2, Label3, Command1, Command2,
                                                      Command3, Command4})
        w->setEnabled(enabled);
    // An empty list stays disabled.
    for (ui::ListBox* list : {List1, List2, List3})
        list->setEnabled(enabled && list->ListCount() > 0);
}

void CacheContents::CloseWindow() {
    closing_ = true;
    Timer1->SetEnabled(false);
    done(QDialog::Rejected);
}

void CacheContents::Timer1_Timer() {
    Timer1->SetEnabled(false);
    FillLists();
}

QString CacheContents::FileNameOfEntry(const QString& entry) {
    const int length = basic::Len(entry);
    if (length >= 70 && basic::Mid(entry, length - 67, 44) == StoppedMark)
        return basic::Left(entry, length - 69);
    return entry;
}

QString CacheContents::ProposedRestoreName(const QString& fileName) {
    const QString upper = basic::UCase(fileName);
    QString proposal = fileName;
    int at = basic::InStr(upper, KeepLiteral(QStringLiteral(".DEV (")));
    if (at == 0)
        at = basic::InStr(upper, KeepLiteral(QStringLiteral(".DVZ (")));
    if (at > 0)
        proposal = basic::Left(fileName, at - 1) + KeepLiteral(QStringLiteral(".DEV"));
    const int length = basic::Len(proposal);
    if (length > 10 && basic::Mid(proposal, length - 9, 1) == QStringLiteral("~"))
        proposal = basic::Left(proposal, length - 10) + KeepLiteral(QStringLiteral(".DEV"));
    return proposal;
}

void CacheContents::FillLists() {
    EnableAll(false);
    const int erased = lastErased_;
    lastErased_ = -1;

    // 1. The working copies, newest first.
    const QString cache = ForMainOnly::CacheFolderPath(ForMainOnly::CacheFolderCache);
    if (!fs::FolderExists(cache)) {
        ui::Beep();
        ui::MsgBox(T("Créez un répertoire cache !"), ui::vbCritical);
        CloseWindow();
        return;
    }
    QStringList openCopies;
    for (int16_t slot = 0; slot < ForMainOnly::QuotationSlotCount(); ++slot) {
        const QuotationSlot& s = ForMainOnly::Slot(slot);
        if (s.QuotationSlotInUse && !basic::Trim(s.QuotationFilePaths).isEmpty())
            openCopies << FileNameOf(s.QuotationFilePaths);
    }
    struct Entry {
        QString text;
        double changed = 0;
    };
    std::vector<Entry> entries;
    for (const QString& name : FilesOf(cache)) {
        if (static_cast<int>(entries.size()) >= MaxCacheEntries)
            break;
        if (basic::Len(name) < 5 || IsLockFile(name) || openCopies.contains(name, Qt::CaseInsensitive))
            continue;
        double changed = 0;
        try {
            changed = fs::FileDateTime(cache + name);
        } catch (const basic::Error&) {
            continue;
        }
        QString text = name;
        if (ForMainOnly::IsStoppedCopy(name))
            text += T(" (fermé sur anomalie - dernière ouverture Le ") +
                    basic::Format(QVariant(changed), KeepLiteral(QStringLiteral("dd-mm-yy"))) + T(" a ") +
                    basic::Format(QVariant(changed), KeepLiteral(QStringLiteral("hh-nn-ss"))) +
                    KeepLiteral(QStringLiteral(").DEV"));
        entries.push_back({basic::LCase(text), changed});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.changed > b.changed; });
    List1->Clear();
    for (const Entry& e : entries)
        List1->AddItem(e.text);

    // 2 and 3. The recovered files and the dated archives, in alphabetical order.
    const struct {
        int16_t folder;
        ui::ListBox* list;
        const char* missing;
    } others[2] = {{ForMainOnly::CacheFolderRecover, List2, "Créez un répertoire 'Recover' !"},
                   {ForMainOnly::CacheFolderLastSave, List3, "Créez un répertoire 'LastSave' !"}};
    for (const auto& other : others) {
        const QString folder = ForMainOnly::CacheFolderPath(other.folder);
        if (!fs::FolderExists(folder)) {
            ui::Beep();
            ui::MsgBox(T(other.missing), ui::vbCritical);
            CloseWindow();
            return;
        }
        QStringList names = FilesOf(folder);
        SortAlphabetically(names);
        other.list->Clear();
        other.list->AddItems(names);
    }

    if (List1->ListCount() == 0 && List2->ListCount() == 0 && List3->ListCount() == 0) {
        ui::MsgBox(T("Aucun fichier à récupérer n'est disponible !"), ui::vbCritical);
        CloseWindow();
        return;
    }

    EnableAll(true);
    if (List1->ListCount() > 0)
        List1->SetListIndex(erased >= 0 ? std::min(erased, List1->ListCount() - 1) : 0);
    for (int tab = 0; tab < 3; ++tab) {
        ui::ListBox* list = ListOfTab(tab);
        if (list->ListCount() > 0) {
            SSTab1->SetTab(tab);
            list->setFocus();
            break;
        }
    }
}

void CacheContents::Command1_Click() {
    const int tab = SSTab1->Tab();
    ui::ListBox* list = ListOfTab(tab);
    if (!list || list->ListIndex() < 0)
        return;
    const int index = list->ListIndex();
    const QString entry = list->List(index);
    if (basic::Trim(entry).isEmpty())
        return;
    if (ui::MsgBox(T("Etes-vous sûr de vouloir détruire le fichier ") + entry + T(" ?"),
                   ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, QString()) != ui::vbYes)
        return;
    const QString name = tab == 0 ? FileNameOfEntry(entry) : entry;
    EraseQuietly(ForMainOnly::CacheFolderPath(static_cast<int16_t>(tab)) + name);
    if (tab == 0)
        lastErased_ = index;
    FillLists();
}

void CacheContents::Command3_Click() {
    const int tab = SSTab1->Tab();
    static const char* const questions[3] = {
        "Etes-vous sûr de vouloir détruire tous les fichiers présents dans le cache disque ?",
        "Etes-vous sûr de vouloir détruire tous les fichiers présents dans le répertoire 'RecoverZXV' ?",
        "Etes-vous sûr de vouloir détruire tous les fichiers présents dans le répertoire 'LastSaveZXV' ?"};
    if (tab < 0 || tab > 2)
        return;
    if (ui::MsgBox(T(questions[tab]), ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, QString()) ==
        ui::vbYes) {
        const QString folder = ForMainOnly::CacheFolderPath(static_cast<int16_t>(tab));
        // The database engine's lock files go only when nobody holds them: deleting a live one
        // would let a second opener in.
        for (const QString& name : FilesOf(folder))
            if (!IsLockFile(name))
                EraseQuietly(folder + name);
        try {
            db::detail::RemoveStaleLockFiles(fs::ToNative(folder));
        } catch (const basic::Error& e) {
            qCWarning(lcCacheContents) << "lock files of" << folder << e.Number() << e.Description();
        }
    }
    FillLists();
}

void CacheContents::Command4_Click() {
    CloseWindow();
}

void CacheContents::Command2_Click() {
    EnableAll(false);
    struct Reenable {
        CacheContents* self;
        ~Reenable() {
            if (!self->closing_)
                self->EnableAll(true);
        }
    } reenable{this};

    const int tab = SSTab1->Tab();
    ui::ListBox* list = ListOfTab(tab);
    if (!list || list->ListIndex() < 0)
        return;
    const QString entry = basic::Trim(list->List(list->ListIndex()));
    if (entry.isEmpty())
        return;

    ui::CommonDialog dialog(this);
    dialog.DefaultExt = KeepLiteral(QStringLiteral("DEV"));
    dialog.Filter = T("Fichiers devis (*.dev;*.dvz)|*.dev;*.dvz");
    dialog.DialogTitle = T("Restaurer le devis");
    dialog.FilterIndex = 1;
    dialog.InitDir =
        !basic::Trim(QuotationFolder).isEmpty() ? basic::Trim(QuotationFolder) : LastQuotationFolder;
    dialog.Flags = ui::cdlOFNOverwritePrompt | ui::cdlOFNCreatePrompt | ui::cdlOFNNoReadOnlyReturn |
                   ui::cdlOFNHideReadOnly;
    dialog.CancelError = true;
    const QString folder = ForMainOnly::CacheFolderPath(static_cast<int16_t>(tab));

    if (tab != 0) {
        dialog.FileName = entry;
        if (!dialog.ShowSave())
            return;
        const QString path = basic::Trim(dialog.FileName);
        if (basic::Len(path) < 5)
            return;
        try {
            fs::FileCopy(folder + entry, path);
        } catch (const basic::Error& e) {
            ShowCopyFailure(e);
            return;
        }
        ui::MsgBox(T("Le fichier ") + path + T(" a été restauré."), ui::vbInformation);
        FillLists();
        return;
    }

    const QString fileName = basic::Len(entry) > 69 ? FileNameOfEntry(entry) : entry;
    const QString proposal = ProposedRestoreName(fileName);
    dialog.FileName = proposal.isEmpty() ? KeepLiteral(QStringLiteral("*.dev;*.dvz")) : proposal;
    if (!dialog.ShowSave())
        return;
    QString path = basic::Trim(dialog.FileName);
    if (basic::Len(path) < 5)
        return;
    if (path.endsWith(KeepLiteral(QStringLiteral(".DVZ")), Qt::CaseInsensitive))
        path = basic::Left(path, basic::Len(path) - 4);
    if (!Wendrix::ValidateFilePath(path, KeepLiteral(QStringLiteral(".DEV"))))
        return;
    const QString stem = basic::Left(path, basic::Len(path) - 3);
    for (const QString& taken :
         {stem + KeepLiteral(QStringLiteral("DVZ")), stem + KeepLiteral(QStringLiteral("DEV"))}) {
        if (fs::FileExists(taken)) {
            ui::MsgBox(T("Un fichier ") + taken + T(" existe déjà.") + CRLF + CRLF +
                           T("Donnez un autre nom au fichier restauré SVP !"),
                       ui::vbExclamation, QString());
            return;
        }
    }
    try {
        fs::FileCopy(folder + fileName, path);
    } catch (const basic::Error& e) {
        ShowCopyFailure(e);
        return;
    }
    ui::MsgBox(T("Le fichier ") + path + T(" a été récupéré."), ui::vbInformation);
    FillLists();
}
