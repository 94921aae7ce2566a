#include "quotefile/forms/Sharing.h"

#include "core/ForMainOnly.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "quotefile/Compression.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotefile/ForMainOnly_VersionCheck.h"
#include "quotefile/Log.h"
#include "quotefile/QuotationFileWindow.h"
#include "quotefile/QuotationSettings.h"
#include "quotefile/forms/ZipUnzip.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString CR = QStringLiteral("\r");
constexpr int OwnerColumn = 41;
constexpr int MaxOwners = 101;

QString T(const QString& text) {
    return Localize::TranslateText(text);
}
QString L(const QString& text) {
    return Localize::KeepLiteral(text);
}

db::WorkspacePtr Workspace() {
    return TheWorkspace ? TheWorkspace : db::DBEngine().DefaultWorkspace();
}

QuotationWindowLink* CurrentWindowLink() {
    if (CurrentQuotationSlot < 0 || CurrentQuotationSlot >= ForMainOnly::QuotationSlotCount())
        return nullptr;
    return ForMainOnly::Slot(CurrentQuotationSlot).QuotationWindows;
}
QuotationSettingsLink* CurrentSettingsLink() {
    return dynamic_cast<QuotationSettingsLink*>(CurrentWindowLink());
}

QString ErrorText(const basic::Error& e) {
    return T(QStringLiteral("Erreur N°")) + QStringLiteral("%1").arg(e.Number(), 6, 10, QLatin1Char('0')) +
           CR + e.Description();
}

// One task of a tree, in screen order.
struct Task {
    QString index;
    QString owner;
    QString label;
    bool ownerIsNull = true;
};

std::vector<Task> TasksInScreenOrder(db::Database& d) {
    std::vector<Task> tasks;
    const db::RecordsetPtr r = d.OpenRecordset(L(QStringLiteral("WordProc")), db::dbOpenTable);
    r->SetIndex(L(QStringLiteral("ScreenIndex")));
    if (!r->EOF_())
        r->MoveFirst();
    for (; !r->EOF_(); r->MoveNext()) {
        Task t;
        t.index = r->Fields(L(QStringLiteral("WPRIndex"))).Value().toString();
        const QVariant owner = r->Fields(L(QStringLiteral("TheTaskOwner"))).Value();
        t.ownerIsNull = owner.isNull();
        t.owner = owner.toString();
        t.label = r->Fields(L(QStringLiteral("WPRLabel"))).Value().toString();
        tasks.push_back(t);
    }
    r->Close();
    return tasks;
}

QTreeWidgetItem* FindNode(QTreeWidgetItem* item, const QString& index) {
    if (item->data(0, Qt::UserRole).toString() == index)
        return item;
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem* found = FindNode(item->child(i), index))
            return found;
    return nullptr;
}

// A leaf of the window's tree; a task the tree does not show is a leaf when the next task in
// screen order is not below it.
bool IsLeaf(QWidget* catalog, const std::vector<Task>& tasks, size_t at) {
    if (auto* tree = qobject_cast<QTreeWidget*>(catalog)) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (QTreeWidgetItem* node = FindNode(tree->topLevelItem(i), tasks[at].index))
                return node->childCount() == 0;
    }
    return at + 1 >= tasks.size() ||
           Wendrix::GetIndexLevel(tasks[at + 1].index) <= Wendrix::GetIndexLevel(tasks[at].index);
}

// Replaces the build-up lines of one task by those of the copy, field by field by name.
void ReplaceLines(db::Database& current, db::Database& copy, const QString& taskIndex) {
    current.Execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ?"), {taskIndex});
    ui::DoEvents();
    const db::RecordsetPtr source = copy.OpenRecordset(
        QStringLiteral("SELECT * FROM Minute WHERE TaskIndex = ?"), db::dbOpenSnapshot, {taskIndex});
    const db::RecordsetPtr target = current.OpenRecordset(L(QStringLiteral("Minute")), db::dbOpenTable);
    QStringList names;
    for (int i = 0; i < target->FieldCount(); ++i)
        names << target->Fields(i).Name();
    for (; !source->EOF_(); source->MoveNext()) {
        target->AddNew();
        for (int i = 0; i < source->FieldCount(); ++i) {
            const QString name = source->Fields(i).Name();
            for (const QString& n : names)
                if (n.compare(name, Qt::CaseInsensitive) == 0) {
                    target->Fields(n) = source->Fields(i).Value();
                    break;
                }
        }
        target->Update();
    }
    target->Close();
    source->Close();
    ui::DoEvents();
}

} // namespace

namespace ForMainOnly {

QStringList SharingOwners() {
    QStringList owners;
    QuotationWindowLink* window = CurrentWindowLink();
    auto* bill = window ? qobject_cast<QTableWidget*>(window->F1Book1(0)) : nullptr;
    if (!bill)
        return owners;
    for (int row = 3; row <= bill->rowCount(); ++row) {
        const QTableWidgetItem* cell = bill->item(row - 1, OwnerColumn - 1);
        const QString name = cell ? basic::Trim(cell->text()).toUpper() : QString();
        if (name.isEmpty() || owners.contains(name))
            continue;
        owners << name;
        if (owners.size() >= MaxOwners)
            break;
    }
    return owners;
}

void ShowSharing() {
    {
        Sharing dialog(core::MainWindow() ? core::MainWindow()->Window() : nullptr);
        ui::ShowModal(dialog);
    }
    if (QuotationFileWindow* window = CurrentQuotationFileWindow())
        window->GiveFocusTOActiveControl();
}

} // namespace ForMainOnly

Sharing::Sharing(QWidget* parent)
    : QDialog(parent), UsersFrame(new QGroupBox(T(QStringLiteral("Utilisateurs référencés")), this)),
      List1(new QListWidget(UsersFrame)),
      FilesFrame(new QGroupBox(T(QStringLiteral("Gestion des fichiers")), this)),
      SSCheck1(
          new QCheckBox(T(QStringLiteral("Afficher les colonnes de partage (à doite du bordereau)")), this)),
      Command3(new QPushButton(T(QStringLiteral("&Fermer")), this)), SSFrame2(new QGroupBox(this)),
      Label1(new QLabel(SSFrame2)), Timer1(new QTimer(this)) {
    setObjectName(QStringLiteral("Sharing"));
    setWindowTitle(T(QStringLiteral("Partage des tâches")));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSortingEnabled(true);
    Command2[1] = new QPushButton(T(QStringLiteral("&Générer un fichier pour")), FilesFrame);
    Command2[0] = new QPushButton(T(QStringLiteral("&Fusionner avec le fichier de")), FilesFrame);
    Command2[1]->setObjectName(QStringLiteral("Command2_1"));
    Command2[0]->setObjectName(QStringLiteral("Command2_0"));
    SSCheck1->setObjectName(QStringLiteral("SSCheck1"));
    Command3->setObjectName(QStringLiteral("Command3"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);

    (new QVBoxLayout(UsersFrame))->addWidget(List1);
    auto* files = new QVBoxLayout(FilesFrame);
    files->addWidget(Command2[1]);
    files->addWidget(Command2[0]);
    (new QVBoxLayout(SSFrame2))->addWidget(Label1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(UsersFrame);
    layout->addWidget(FilesFrame);
    layout->addWidget(SSCheck1);
    layout->addWidget(SSFrame2);
    layout->addWidget(Command3);
    SSFrame2->hide();
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Timer1->setInterval(250);
    connect(Timer1, &QTimer::timeout, this, &Sharing::Timer1_Timer);
    connect(List1, &QListWidget::currentRowChanged, this, [this] { List1_Click(); });
    connect(SSCheck1, &QCheckBox::clicked, this, [this] { SSCheck1_Click(); });
    connect(Command2[1], &QPushButton::clicked, this, [this] { Command2_Click(1); });
    connect(Command2[0], &QPushButton::clicked, this, [this] { Command2_Click(0); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
}

void Sharing::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!loadDone_) {
        loadDone_ = true;
        Form_Load();
    }
}

void Sharing::Form_Load() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(Wendrix::GetCenteredLeft(0, area.width(), width()),
             Wendrix::GetCenteredTop(0, area.height(), height()));
    }
    ui::SetBusyCursor(true);
    Timer1->start();
    Command2[0]->setEnabled(false);
    Command2[1]->setEnabled(false);
    SSCheck1->setEnabled(false);
    Command3->setEnabled(false);
    List1->setEnabled(false);
    if (QuotationSettingsLink* settings = CurrentSettingsLink())
        SSCheck1->setChecked(settings->Parameters().TheShareColsAreShown);
    Loaded = true;
}

void Sharing::Timer1_Timer() {
    Timer1->stop();
    SSCheck1->setEnabled(true);
    Command3->setEnabled(true);
    List1->clear();
    const QStringList owners = ForMainOnly::SharingOwners();
    List1->addItems(owners);
    const bool any = !owners.isEmpty();
    Command2[0]->setEnabled(any);
    Command2[1]->setEnabled(any);
    List1->setEnabled(any);
    if (any) {
        List1->setCurrentRow(0);
        List1_Click();
        List1->setFocus(Qt::OtherFocusReason);
    } else {
        Command3->setFocus(Qt::OtherFocusReason);
    }
    ui::SetBusyCursor(false);
}

QString Sharing::ChosenOwner() const {
    const QListWidgetItem* item = List1->currentItem();
    return item ? item->text() : QString();
}

void Sharing::List1_Click() {
    const QString owner = ChosenOwner();
    if (owner.isEmpty())
        return;
    Command2[1]->setText(T(QStringLiteral("&Générer un fichier pour ")) + owner);
    Command2[0]->setText(T(QStringLiteral("&Fusionner avec le fichier de ")) + owner);
}

void Sharing::SSCheck1_Click() {
    if (!Loaded)
        return;
    if (QuotationSettingsLink* settings = CurrentSettingsLink())
        settings->Parameters().TheShareColsAreShown = SSCheck1->isChecked();
    if (ForMainOnly::ShowShareAndSimColumns)
        ForMainOnly::ShowShareAndSimColumns();
}

void Sharing::Command3_Click() {
    done(QDialog::Rejected);
}

void Sharing::closeEvent(QCloseEvent* event) {
    // An action is running while the close button is hidden.
    if (Command3->isHidden()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void Sharing::reject() {
    if (!Command3->isHidden())
        QDialog::reject();
}

QString Sharing::CopyPathFor(const QString& quotationPath, const QString& owner, bool properCase) {
    const QString path = quotationPath.left(std::max<qsizetype>(0, quotationPath.size() - 4)) +
                         QStringLiteral(" {") + owner + QStringLiteral("}") + L(QStringLiteral(".dvz"));
    return properCase ? basic::ProperCase(path) : path;
}

void Sharing::ShowProgress(bool shown) {
    UsersFrame->setVisible(!shown);
    FilesFrame->setVisible(!shown);
    SSCheck1->setVisible(!shown);
    Command3->setVisible(!shown);
    SSFrame2->setVisible(shown);
    if (shown) {
        SSFrame2->repaint();
    } else {
        Command3->setEnabled(true);
        Command3->setFocus(Qt::OtherFocusReason);
    }
}

// True when the quotation was saved here, or needed no save.
bool Sharing::SaveFirst(const QString& question, int buttons) {
    QuotationFileWindow* window = CurrentQuotationFileWindow();
    if (!window || window->NeedToSaveFlag() == 0 || SavedHere)
        return true;
    if (ui::MsgBox(question, buttons, T(QStringLiteral("Sauvegarder ?"))) != ui::vbYes)
        return false;
    if (ForMainOnly::SharingSaveCommand) {
        ForMainOnly::SharingSaveCommand();
    } else {
        int plain = 0;
        QString none;
        bool failed = true;
        ForMainOnly::SaveQuotation(plain, none, failed);
    }
    // A copy of a quotation whose save failed would not hold what the user sees.
    if (window->NeedToSaveFlag() != 0)
        return false;
    SavedHere = true;
    return true;
}

void Sharing::Command2_Click(int index) {
    if (ChosenOwner().isEmpty())
        return;
    if (index == 1)
        Generate();
    else
        Merge();
}

void Sharing::Generate() {
    QuotationSettingsLink* settings = CurrentSettingsLink();
    QuotationFileWindow* window = CurrentQuotationFileWindow();
    if (!settings || !window)
        return;
    const int16_t slot = CurrentQuotationSlot;
    if (!settings->Parameters().LockTheStructure) {
        settings->Parameters().LockTheStructure = true;
        settings->SetNeedToSave();
        SavedHere = false;
    }
    if (!SaveFirst(
            T(QStringLiteral("Votre devis n'a pas été sauvegardé. Il est impératif de le faire avant de "
                             "générer des fichiers pour les autres utilisateurs.")) +
                CR + CR + T(QStringLiteral("Désirez vous sauvegarder maitenant ?")),
            ui::vbYesNo | ui::vbQuestion))
        return;
    const QuotationSlot& s = ForMainOnly::Slot(slot);
    // Only an archive can be handed over: a quotation still in its .DEV form has not been saved.
    if (!s.QuotationIsCompressed) {
        qCWarning(lcQuotefile) << "sharing: the quotation is not compressed, no copy made";
        return;
    }
    const QString quotationPath = ForMainOnly::GetQuotationPath(slot);
    const QString copy = CopyPathFor(quotationPath, ChosenOwner(), true);

    ShowProgress(true);
    Label1->clear();
    window->ReleaseQuotationFileLock();
    bool failed = false;
    bool compressed = true;
    // The owner's copy must open as a fresh quotation, without our working copy's name.
    ForMainOnly::SetFullNameInCache(quotationPath, QString(), failed, compressed);

    bool write = true;
    if (fs::FileExists(copy))
        write = ui::MsgBox(T(QStringLiteral("Le fichier ")) + copy + T(QStringLiteral(" existe déjà.")) + CR +
                               CR + T(QStringLiteral("Désirez vous le remplacer ?")),
                           ui::vbYesNo | ui::vbQuestion, T(QStringLiteral("Remplacer ?"))) == ui::vbYes;
    if (write) {
        Label1->setText(T(QStringLiteral("Création de : ")) + copy);
        ui::DoEvents();
        const QString scratch = copy.left(copy.size() - 4) + L(QStringLiteral(".zxt"));
        try {
            // Beside the target first: a failed copy leaves an earlier copy whole.
            if (fs::FileExists(scratch))
                fs::Kill(scratch);
            fs::FileCopy(quotationPath, scratch);
            fs::ReplaceFile(scratch, copy);
        } catch (const basic::Error& e) {
            try {
                if (fs::FileExists(scratch))
                    fs::Kill(scratch);
            } catch (const basic::Error&) {
            }
            ui::MsgBox(T(QStringLiteral("Le fichier ")) + copy + T(QStringLiteral(" ne peut être créé.")) +
                           CR + CR + ErrorText(e),
                       ui::vbCritical);
        }
    }

    ForMainOnly::SetFullNameInCache(quotationPath, s.QuotationFilePaths, failed, compressed);
    if (failed)
        qCWarning(lcQuotefile) << "sharing: the working copy's name was not written back into" << quotationPath;
    try {
        window->TakeQuotationFileLock(quotationPath, true);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "sharing: the quotation file could not be locked again:" << e.what();
    }
    ShowProgress(false);
}

void Sharing::Merge() {
    QuotationSettingsLink* settings = CurrentSettingsLink();
    QuotationWindowLink* link = CurrentWindowLink();
    if (!settings || !link)
        return;
    const int16_t slot = CurrentQuotationSlot;
    if (!SaveFirst(
            T(QStringLiteral("Votre devis n'a pas été sauvegardé. Il est vivement conseillé de le faire "
                             "avant de réaliser une fusion car cette opération ne peut être annulée.")) +
                CR + CR + T(QStringLiteral("Désirez vous sauvegarder maitenant ?")),
            ui::vbYesNoCancel | ui::vbQuestion))
        return;

    const QString owner = ChosenOwner();
    const QString quotationPath = ForMainOnly::GetQuotationPath(slot);
    QString copy = CopyPathFor(quotationPath, owner, false);
    if (!fs::FileExists(copy)) {
        if (ui::MsgBox(
                T(QStringLiteral("Le fichier ")) + copy + T(QStringLiteral(" est introuvable.")) + CR + CR +
                    T(QStringLiteral("Désirez vous le rechercher dans un autre emplacement ou spécifier un "
                                     "autre fichier pour la fusion ?")),
                ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2,
                T(QStringLiteral("Fichier introuvable"))) != ui::vbYes)
            return;
        ui::CommonDialog dialog(this);
        dialog.DefaultExt = L(QStringLiteral("DVZ"));
        dialog.Filter = T(QStringLiteral("Fichiers devis compressés")) + L(QStringLiteral("|*.DVZ"));
        dialog.DialogTitle = T(QStringLiteral("Fusionner avec"));
        dialog.FilterIndex = 1;
        dialog.InitDir =
            basic::Trim(QuotationFolder).isEmpty() ? LastQuotationFolder : basic::Trim(QuotationFolder);
        dialog.FileName = L(QStringLiteral("*.dvz"));
        dialog.Flags = ui::cdlOFNFileMustExist | ui::cdlOFNPathMustExist | ui::cdlOFNHideReadOnly;
        if (!dialog.ShowOpen())
            return;
        copy = basic::Trim(dialog.FileName);
    }
    if (copy.isEmpty())
        return;
    if (basic::Trim(copy).compare(quotationPath, Qt::CaseInsensitive) == 0) {
        ui::MsgBox(T(QStringLiteral("Le fichier sélectionné est aussi le devis courant !")),
                   ui::vbExclamation);
        return;
    }

    DialogText5.clear();
    DialogText6 = basic::ProperCase(copy);
    DialogText7 = L(QStringLiteral("DEZIPINCACHE"));
    DialogText8.clear();
    ZipUnzip::Run(this);
    if (!DialogText5.isEmpty()) {
        Command3->setFocus(Qt::OtherFocusReason);
        DialogText5.clear();
        DialogText6.clear();
        DialogText7.clear();
        DialogText8.clear();
        return;
    }
    DialogText6.clear();
    DialogText7.clear();
    const QString name = Wendrix::GetFileNameOfPath(basic::ProperCase(copy));
    const QString path = CacheDrive + L(QStringLiteral(":\\CacheZXV\\")) + name.left(name.size() - 4) +
                         L(QStringLiteral(".DEV"));

    bool success = false;
    bool refused = false;
    ForMainOnly::OpeningForImport = true;
    DialogText1 = L(QStringLiteral("DoNotCreateReplica"));
    try {
        ForMainOnly::CheckAndConvertQuotation(path, refused, true);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "sharing: the copy could not be checked:" << e.what();
        refused = true;
    }
    DialogText1.clear();
    ForMainOnly::OpeningForImport = false;

    db::DatabasePtr copyDb;
    if (!refused) {
        std::vector<Task> ours;
        std::vector<Task> theirs;
        bool opened = false;
        try {
            copyDb = Workspace()->OpenDatabase(path, true, false);
            theirs = TasksInScreenOrder(*copyDb);
            opened = true;
        } catch (const basic::Error& e) {
            ui::MsgBox(
                T(QStringLiteral("Le fichier ")) + copy +
                    T(QStringLiteral(" ne peut être ouvert. Assurez vous qu'il est bien au format Zexora ou "
                                     "essayez de le réparer à l'aide de Ms Access !")) +
                    CR + CR + ErrorText(e),
                ui::vbCritical);
        }
        const db::DatabasePtr current = settings->MinuteObject();
        if (opened && current) {
            ShowProgress(true);
            Label1->setText(T(QStringLiteral("Traitement...")));
            SSFrame2->repaint();
            // The whole tree is compared before anything changes: a copy of another tree leaves
            // the quotation as it was.
            bool same = false;
            try {
                ours = TasksInScreenOrder(*current);
                same = ours.size() == theirs.size() &&
                       std::equal(ours.begin(), ours.end(), theirs.begin(),
                                  [](const Task& a, const Task& b) { return a.index == b.index; });
            } catch (const basic::Error& e) {
                qCWarning(lcQuotefile) << "sharing: the task trees could not be read:" << e.what();
            }
            if (!same) {
                ui::MsgBox(
                    T(QStringLiteral("L'arborescence du fichier ")) + copy +
                        T(QStringLiteral(" n'est pas strictement conforme à celle du fichier courant !")),
                    ui::vbExclamation, T(QStringLiteral("Fusion impossible")));
            } else {
                settings->SetNeedToSave();
                const QString wanted = basic::Trim(owner).toUpper();
                const db::WorkspacePtr ws = Workspace();
                try {
                    ws->BeginTrans();
                    for (size_t i = 0; i < ours.size(); ++i) {
                        const Task& t = ours[i];
                        if (t.ownerIsNull || basic::Trim(t.owner).toUpper() != wanted ||
                            !IsLeaf(link->Catalog(), ours, i))
                            continue;
                        Label1->setText(T(QStringLiteral("Traitement du poste : ")) + t.label);
                        ui::DoEvents();
                        ReplaceLines(*current, *copyDb, t.index);
                    }
                    ws->CommitTrans();
                    success = true;
                } catch (const basic::Error& e) {
                    try {
                        ws->Rollback();
                    } catch (const basic::Error&) {
                    }
                    ui::MsgBox(
                        T(QStringLiteral("Le fichier ")) + copy +
                            T(QStringLiteral(" ne peut être ouvert. Assurez vous qu'il est bien au format "
                                             "Zexora ou essayez de le réparer à l'aide de Ms Access !")) +
                            CR + CR + ErrorText(e),
                        ui::vbCritical);
                }
            }
        }
    }

    Wendrix::WaitSeconds(1);
    try {
        if (copyDb)
            copyDb->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "sharing: closing the copy:" << e.what();
    }
    copyDb.reset();
    ui::DoEvents();
    try {
        if (fs::FileExists(path))
            fs::Kill(path);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "sharing: the unpacked copy stays:" << e.what();
    }
    DialogText5.clear();
    DialogText8.clear();
    ShowProgress(false);
    if (success)
        ui::MsgBox(T(QStringLiteral("Traitement correct !")), ui::vbInformation);
    Command3->setFocus(Qt::OtherFocusReason);
}
