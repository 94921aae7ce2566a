/*
 * Lets the user gather quotation files from the disk and starts one bill of materials over all of
 * them. The choice runs from Drive1 to Dir1 to File1, Command1 copies the selected files as full
 * paths into List1, and Command4 checks that list against the open quotations before it opens
 * OrderData modally. The line selection travels beside the list through the global DialogText8.
 * Focus decides which buttons are usable: entering File1 or List1 clears the selection of the
 * other and enables the button that belongs to it.
 */
#include "management/MultiNomenclatures.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "management/Log.h"
#include "management/OrderData.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/dialogs/FileControls.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/windows/WindowKinds.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QScopeGuard>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}
QString K(const char* text) {
    return Localize::KeepLiteral(QString::fromUtf8(text));
}

} // namespace

QString MultiNomenclatures::EmptyListMessage() {
    return T("Ajoutez des fichiers à la boite de sélection avant d'appeler cette fonction !");
}

QString MultiNomenclatures::AlreadyOpenMessage(const QString& entry) {
    return T("Le devis ") + entry + T(" est déjà ouvert.") + QStringLiteral("\r") +
           T("Il ne peut être pris en compte dans une nomenclature multiple.");
}

MultiNomenclatures::MultiNomenclatures(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MultiNomenclatures"));
    setWindowTitle(T("Nomenclatures sur devis multiples"));
    ui::ApplyBorderStyle(*this, ui::BorderStyle::FixedDialog, false, false);
    setFixedSize(ui::ToPixels(QSize(9420, 5400)));

    Drive1 = new ui::DriveListBox(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setGeometry(ui::ToPixels(QRect(120, 120, 3000, 315)));
    Dir1 = new ui::DirListBox(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setGeometry(ui::ToPixels(QRect(120, 480, 3000, 2000)));
    File1 = new ui::FileListBox(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    File1->setGeometry(ui::ToPixels(QRect(120, 2540, 3000, 2000)));
    List1 = new ui::ListBox(this);
    List1->setObjectName(QStringLiteral("List1"));
    // Sorted, so Entries returns the files in sort order, not in the order they were added.
    List1->SetSorted(true);
    List1->SetMultiSelect(ui::vbMultiSelectExtended);
    List1->setGeometry(ui::ToPixels(QRect(5160, 120, 4140, 3120)));
    Text1 = new ui::TextBox(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->SetLocked(true);
    Text1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Text1->setGeometry(ui::ToPixels(QRect(120, 4620, 9180, 315)));

    auto* options = new QGroupBox(this);
    options->setGeometry(ui::ToPixels(QRect(5160, 3300, 4140, 1200)));
    Option1 = new ui::OptionGroup(this);
    const char* captions[3] = {"Toutes lignes chiffrées (forcées ou non)", "Tous PV forcés (aticles et groupes)",
                               "Groupes à PV forcés seulement"};
    // The index given to Add is the number RequestText switches on; the options stand 340 twips
    // apart, at 120, 460 and 800.
    for (int i = 0; i < 3; ++i) {
        auto* option = new ui::OptionButton(T(captions[i]), options);
        option->setObjectName(QStringLiteral("Option1_%1").arg(i));
        option->setGeometry(ui::ToPixels(QRect(120, 120 + 340 * i, 3900, 300)));
        Option1->Add(option, i);
    }
    Option1->SetValue(0, true);

    const auto button = [this](const char* name, const char* caption, int top) {
        auto* b = new ui::CommandButton(T(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(ui::ToPixels(QRect(3240, top, 1800, 400)));
        return b;
    };
    Command1 = button("Command1", "&Ajouter Sélection...", 1200);
    Command2 = button("Command2", "&Supprimer sélection", 1700);
    Command4 = button("Command4", "&Nomenclatures...", 3300);
    Command3 = button("Command3", "&Fermer", 3800);
    // Usable only once their list has the focus: File1 enables Command1, List1 enables Command2.
    Command1->setEnabled(false);
    Command2->setEnabled(false);

    connect(Drive1, &ui::DriveListBox::Change, this, &MultiNomenclatures::Drive1_Change);
    connect(Dir1, &ui::DirListBox::Change, this, &MultiNomenclatures::Dir1_Change);
    connect(Dir1, &ui::DirListBox::Click, this, &MultiNomenclatures::Dir1_Change);
    connect(File1, &ui::FileListBox::GotFocus, this, &MultiNomenclatures::File1_GotFocus);
    connect(File1, &ui::FileListBox::Click, this, [this] { Text1->SetText(File1->FileName()); });
    connect(List1, &ui::ListBox::GotFocus, this, &MultiNomenclatures::List1_GotFocus);
    connect(List1, &ui::ListBox::LostFocus, this, [this] {
        // The removal button takes the focus from the list when it is pressed: it must stay usable.
        if (QApplication::focusWidget() != Command2)
            Command2->setEnabled(false);
    });
    connect(List1, &ui::ListBox::Click, this, [this] {
        if (List1->ListIndex() >= 0)
            Text1->SetText(List1->List(List1->ListIndex()));
    });
    connect(Command1, &ui::CommandButton::Click, this, &MultiNomenclatures::Command1_Click);
    // Tied to the focus, not to the click: the handler sends the focus back to List1, so the next
    // press is a new arrival of the focus and removes again.
    connect(Command2, &ui::CommandButton::GotFocus, this, &MultiNomenclatures::Command2_Click);
    connect(Command3, &ui::CommandButton::Click, this, &MultiNomenclatures::Command3_Click);
    connect(Command4, &ui::CommandButton::Click, this, &MultiNomenclatures::Command4_Click);
    // These two lists have no focus handler connected above; eventFilter sees the focus reach
    // them.
    Drive1->installEventFilter(this);
    Dir1->installEventFilter(this);

    // Load.
    ui::CenterOnScreen(*this);
    File1->SetPattern(K("*.DEV;*.DVZ"));
    const QString folder = basic::Trim(LastQuotationFolder);
    // The drive comes before the folder, because Drive1_Change moves Dir1 to the current folder of
    // the drive and would undo a folder set earlier. Each step has its own try, so a drive or
    // folder that is gone is logged and the following steps still run.
    try {
        if (!folder.isEmpty())
            Drive1->SetDrive(folder.left(1).toUpper());
    } catch (const basic::Error& e) {
        qCInfo(lcManagement) << "chooser: drive of" << folder << "not shown:" << e.what();
    }
    try {
        if (!folder.isEmpty())
            Dir1->SetPath(folder);
    } catch (const basic::Error& e) {
        qCInfo(lcManagement) << "chooser: folder" << folder << "not shown:" << e.what();
    }
    try {
        File1->SetPath(Dir1->Path());
    } catch (const basic::Error& e) {
        qCInfo(lcManagement) << "chooser: files of" << Dir1->Path() << "not shown:" << e.what();
    }
}

MultiNomenclatures::~MultiNomenclatures() = default;

bool MultiNomenclatures::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && (watched == Drive1 || watched == Dir1))
        UpdateButtons();
    return QDialog::eventFilter(watched, event);
}

// Brings the chooser back to no selection, so nothing can be added until File1 gets the focus
// again. Command2 is left alone here; List1_GotFocus enables it right after this call.
void MultiNomenclatures::UpdateButtons() {
    File1->clearSelection();
    for (int i = 0; i < List1->count(); ++i)
        List1->SetSelected(i, false);
    Command1->setEnabled(false);
}

void MultiNomenclatures::Drive1_Change() {
    // The fallback below changes the drive itself, which can raise Change again; the flag ends
    // that inner call at once. The scope guard lowers it on every way out.
    static bool changing = false;
    if (changing)
        return;
    changing = true;
    const auto done = qScopeGuard([] { changing = false; });
    Command1->setEnabled(false);
    try {
        Dir1->SetPath(fs::CurDir(Drive1->Drive().left(1)));
    } catch (const basic::Error& e) {
        qCInfo(lcManagement) << "chooser: drive" << Drive1->Drive() << "unreadable:" << e.what();
        ui::MsgBox(T("Chemin non disponible !"), ui::vbCritical, QString());
        // The second entry of the drive list serves as the fallback, when there is one. If it
        // cannot be read either, that is only logged, without a second message.
        if (Drive1->count() > 1)
            Drive1->setCurrentIndex(1);
        try {
            Dir1->SetPath(fs::CurDir(Drive1->Drive().left(1)));
        } catch (const basic::Error& again) {
            qCInfo(lcManagement) << "chooser: drive" << Drive1->Drive() << "unreadable too:" << again.what();
        }
        Command1->setEnabled(false);
    }
}

void MultiNomenclatures::Dir1_Change() {
    try {
        File1->SetPath(Dir1->Path());
    } catch (const basic::Error& e) {
        qCInfo(lcManagement) << "chooser: files of" << Dir1->Path() << "not listed:" << e.what();
    }
    // Files selected in the previous folder no longer count, so adding waits until File1 takes the
    // focus.
    Command1->setEnabled(false);
}

void MultiNomenclatures::File1_GotFocus() {
    Command1->setEnabled(true);
    for (int i = 0; i < List1->count(); ++i)
        List1->SetSelected(i, false);
}

void MultiNomenclatures::List1_GotFocus() {
    UpdateButtons();
    Command2->setEnabled(true);
}

QStringList MultiNomenclatures::Entries() const {
    QStringList entries;
    for (int i = 0; i < List1->count(); ++i)
        entries << List1->List(i);
    return entries;
}

QString MultiNomenclatures::RequestText() const {
    switch (Option1->Selected()) {
    case 1:
        return K("ALL-FORCED");
    case 2:
        return K("FORCED-GROUPS");
    default:
        return {};
    }
}

void MultiNomenclatures::Command1_Click() {
    QString folder = File1->Path();
    // A drive root already ends with the backslash; other folders need one before the file name.
    if (!folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    // This is the list as it was before the loop; the second test below covers the paths the loop
    // itself has added.
    const QStringList present = Entries();
    for (int i = 0; i < File1->count(); ++i) {
        if (!File1->item(i)->isSelected())
            continue;
        const QString path = folder + File1->List(i);
        if (!present.contains(path) && !Entries().contains(path))
            List1->AddItem(path);
    }
    UpdateButtons();
}

void MultiNomenclatures::Command2_Click() {
    if (removing_)
        return;
    removing_ = true;
    // Backwards, because each removal moves the later entries down by one: counting up, the entry
    // after a removed one would be skipped.
    for (int i = List1->count() - 1; i >= 0; --i)
        if (List1->Selected(i))
            List1->RemoveItem(i);
    const int current = List1->ListIndex();
    Text1->SetText(current >= 0 && current < List1->count() ? List1->List(current) : QString());
    // The focus goes back while removing_ is still set, so a focus change that comes round to this
    // handler ends at its first test.
    List1->setFocus(Qt::OtherFocusReason);
    removing_ = false;
}

void MultiNomenclatures::Command3_Click() {
    done(QDialog::Accepted);
}

void MultiNomenclatures::Command4_Click() {
    UpdateButtons();
    // Disabled so that a second build cannot be started while this one is on the screen.
    Command4->setEnabled(false);
    Command3->setEnabled(true);
    // Whatever the build did, the chooser comes back usable and the request is forgotten.
    const auto restore = qScopeGuard([this] {
        Command4->setEnabled(true);
        Command3->setEnabled(true);
        DialogText9.clear();
        DialogText8.clear();
    });
    const QStringList entries = Entries();
    if (entries.isEmpty()) {
        ui::MsgBox(EmptyListMessage(), ui::vbCritical, QString());
        return;
    }
    // One open quotation stops the whole request, not just its own entry. Paths are compared
    // trimmed and in upper case, as Windows file names ignore case: c:\d\a.dev and C:\D\A.DEV are
    // the same file.
    for (const QString& entry : entries) {
        const QString wanted = basic::Trim(entry).toUpper();
        for (int16_t slot = 0; slot < ForMainOnly::QuotationSlotCount(); ++slot) {
            if (!ForMainOnly::Slot(slot).QuotationSlotInUse)
                continue;
            QString open;
            try {
                // A slot whose path cannot be had is passed over, as there is nothing to compare
                // the entry with.
                open = ForMainOnly::GetQuotationPath(slot);
            } catch (const basic::Error& e) {
                qCInfo(lcManagement) << "chooser: no path for slot" << slot << e.what();
                continue;
            }
            if (basic::Trim(open).toUpper() == wanted) {
                ui::MsgBox(AlreadyOpenMessage(entry), ui::vbInformation, T("Information"));
                return;
            }
        }
    }
    // Set before the window opens, because OrderData reads DialogText8 when its timer starts the
    // build. The window is modal and is destroyed before the scope guard runs, so the request
    // stays in place as long as the window exists.
    DialogText9 = K("MULTIPLE-ORDERING");
    DialogText8 = RequestText();
    OrderData window(entries, this);
    ui::ShowModal(window);
}
