/*
 * Builds the three-page management window of a quotation, saves its data on closing and copies two
 * tables to the backup file. BuildControls creates and connects the controls, then Form_Load sets
 * the starting state and reads the default selling price. Closings meet in done(), which saves a
 * single time and refuses while a GestionFormBusy is alive. The save has to come before the copy,
 * because the copy reads the working file through another connection, and CloseRegister comes
 * last.
 */
#include "management/GestionForm.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "management/Log.h"
#include "management/PrintGestion.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Values.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/MaskedEdit.h"
#include "platform/ui/controls/TabDialog.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/windows/WindowKinds.h"
#include "quotefile/QuotationFileLink.h"
#include "quotefile/QuotationFileWindow.h"
#include "quotefile/QuotationSettings.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}
QString L(const char* text) {
    return Localize::KeepLiteral(QString::fromUtf8(text));
}

using ManagementRules::KeyFilter;

ui::TextBox* Box(QWidget* parent, const QString& name, int maxLength) {
    auto* box = new ui::TextBox(parent);
    box->setObjectName(name);
    box->SetMaxLength(maxLength);
    return box;
}

ui::TextArea* Area(QWidget* parent, const QString& name, int maxLength) {
    auto* area = new ui::TextArea(parent);
    area->setObjectName(name);
    area->SetMaxLength(maxLength);
    return area;
}

// A true date gives the mask of two, two and four digits with dots, a false one that of a time
// such as 14:30. The masks go through L, so no translation can alter them.
ui::MaskedEdit* Masked(QWidget* parent, const QString& name, bool date) {
    auto* box = new ui::MaskedEdit(parent);
    box->setObjectName(name);
    box->SetPromptChar(u' ');
    box->SetMask(date ? L("99.99.9999") : L("99:99"));
    return box;
}

// The entries are sorted, so an index says nothing about the order of adding. Code that wants a
// given entry has to look it up by its text.
ui::ComboBox* PickList(QWidget* parent, const QString& name) {
    auto* combo = new ui::ComboBox(ui::vbComboDropdownList, parent);
    combo->setObjectName(name);
    combo->SetSorted(true);
    return combo;
}

ui::Label* Caption(QWidget* parent, const QString& name, const QString& caption) {
    auto* label = new ui::Label(caption, parent);
    label->setObjectName(name);
    return label;
}

ui::CommandButton* Button(QWidget* parent, const QString& name, const QString& caption) {
    auto* button = new ui::CommandButton(caption, parent);
    button->setObjectName(name);
    return button;
}

// Joins a name and an index with an underscore: Devis and 3 give Devis_3.
QString Indexed(const char* name, int index) {
    return QString::fromLatin1(name) + QStringLiteral("_%1").arg(index);
}

} // namespace

// The controls have to be built first, since Form_Load goes through the pages of the tab control.
GestionForm::GestionForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GestionForm"));
    setWindowTitle(T("Gestion des devis..."));
    // A fixed dialog border without minimise and maximise boxes.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    BuildControls();
    Form_Load();
}

GestionForm::~GestionForm() {
    // A window destroyed without closing (its owner went) still lets go of the register.
    CloseRegister();
}

// The controls get Qt parents or are placed in layouts, so the window's object tree deletes them
// and the members are plain pointers to them. Starting values are set before the signals are
// connected.
void GestionForm::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    SSTab1 = new ui::TabDialog(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    layout->addWidget(SSTab1);

    // --- Tab 0 "Ouverture"
    auto* opening = new QWidget;
    auto* openingLayout = new QHBoxLayout(opening);
    auto* clientFrame = new QGroupBox(T("Client..."), opening);
    auto* clientGrid = new QGridLayout(clientFrame);
    const char* clientLabels[] = {"Entreprise", "Adresse postale", "Personne à contacter", "Tél.", "Fax",
                                  "Email",      "N° de client",    "Code postal",          "Ville"};
    // Runs parallel to the labels above: index 1, the postal address, takes 150 characters and
    // index 7, the postcode, takes 10. An entry moved in one array has to move in the other.
    const int clientLengths[] = {50, 150, 55, 20, 20, 40, 15, 10, 80};
    for (int i = 0; i < 9; ++i) {
        Client[size_t(i)] = Box(clientFrame, Indexed("Client", i), clientLengths[i]);
        Label1[size_t(i)] = Caption(clientFrame, Indexed("Label1", i), T(clientLabels[i]));
    }
    Sex = PickList(clientFrame, QStringLiteral("Sex"));
    for (const QString& title : ManagementRules::ContactTitles())
        Sex->AddItem(title);
    // The list is sorted and translated, so the default title is found by its translated text
    // rather than by a fixed index.
    Sex->SetListIndex(Sex->FindItem(T("Monsieur")));
    Command2[1] = Button(clientFrame, Indexed("Command2", 1), T("Importer..."));
    // Gives the order on screen, while the indexes keep their meaning for the rest of the class.
    // The first row shows field 6, the client number, and the second field 0, the company.
    const int clientOrder[] = {6, 0, 2, 1, 7, 8, 3, 4, 5};
    int row = 0;
    for (int i : clientOrder) {
        clientGrid->addWidget(Label1[size_t(i)], row, 0);
        // The contact's name shares its row with the title list, so the two are put in a layout of
        // their own.
        if (i == 2) {
            auto* contact = new QHBoxLayout;
            contact->addWidget(Sex);
            contact->addWidget(Client[2], 1);
            clientGrid->addLayout(contact, row, 1);
        } else {
            clientGrid->addWidget(Client[size_t(i)], row, 1);
        }
        ++row;
    }
    // After the loop row is 9, the first free row below the nine fields.
    clientGrid->addWidget(Command2[1], row, 1, Qt::AlignRight);
    openingLayout->addWidget(clientFrame);

    auto* quotationFrame = new QGroupBox(T("Devis..."), opening);
    auto* quotationGrid = new QGridLayout(quotationFrame);
    const char* quotationLabels[] = {"N° de devis", "Intitulé",       "Budget estimé",
                                     "Réponse le ", "Reportée au",    "à",
                                     "à",           "Type de projet", "Commentaires"};
    for (int i = 0; i < 9; ++i)
        Label2[size_t(i)] = Caption(quotationFrame, Indexed("Label2", i), T(quotationLabels[i]));
    Devis[0] = Box(quotationFrame, Indexed("Devis", 0), 150);
    Devis[1] = Box(quotationFrame, Indexed("Devis", 1), 15);
    Devis[2] = Box(quotationFrame, Indexed("Devis", 2), 25);
    // This box has several lines and is of another type than the Devis array, hence a member of
    // its own, though its object name continues the numbering.
    Devis3 = Area(quotationFrame, Indexed("Devis", 3), 1500);
    MaskEdBox[0] = Masked(quotationFrame, Indexed("MaskEdBox", 0), false);
    MaskEdBox[1] = Masked(quotationFrame, Indexed("MaskEdBox", 1), true);
    MaskEdBox[2] = Masked(quotationFrame, Indexed("MaskEdBox", 2), true);
    MaskEdBox[3] = Masked(quotationFrame, Indexed("MaskEdBox", 3), false);
    Currency1 = Caption(quotationFrame, QStringLiteral("Currency1"), QString());
    ProjectKind = PickList(quotationFrame, QStringLiteral("ProjectKind"));
    Command4 = Button(quotationFrame, QStringLiteral("Command4"), T("&Nouveau type"));
    Command3[1] = Button(quotationFrame, Indexed("Command3", 1), T("Importer..."));
    // Labels and boxes do not share their indexes here: label 0 belongs to Devis[2], label 1 to
    // Devis[0] and label 2 to Devis[1].
    quotationGrid->addWidget(Label2[0], 0, 0);
    quotationGrid->addWidget(Devis[2], 0, 1, 1, 3);
    quotationGrid->addWidget(Label2[1], 1, 0);
    quotationGrid->addWidget(Devis[0], 1, 1, 1, 3);
    quotationGrid->addWidget(Label2[2], 2, 0);
    quotationGrid->addWidget(Devis[1], 2, 1);
    quotationGrid->addWidget(Currency1, 2, 2);
    // The masked boxes are numbered differently from their places too. Boxes 1 and 3 hold the date
    // and time of the answer, boxes 2 and 0 those of the postponement.
    quotationGrid->addWidget(Label2[3], 3, 0);
    quotationGrid->addWidget(MaskEdBox[1], 3, 1);
    quotationGrid->addWidget(Label2[6], 3, 2);
    quotationGrid->addWidget(MaskEdBox[3], 3, 3);
    quotationGrid->addWidget(Label2[4], 4, 0);
    quotationGrid->addWidget(MaskEdBox[2], 4, 1);
    quotationGrid->addWidget(Label2[5], 4, 2);
    quotationGrid->addWidget(MaskEdBox[0], 4, 3);
    quotationGrid->addWidget(Label2[7], 5, 0);
    quotationGrid->addWidget(ProjectKind, 5, 1, 1, 2);
    quotationGrid->addWidget(Command4, 5, 3);
    quotationGrid->addWidget(Label2[8], 6, 0);
    quotationGrid->addWidget(Devis3, 6, 1, 1, 3);
    quotationGrid->addWidget(Command3[1], 7, 3, Qt::AlignRight);
    openingLayout->addWidget(quotationFrame);
    SSTab1->AddTab(T("Ouverture"), opening);

    // --- Tab 1 "Révisions"
    auto* revisions = new QWidget;
    auto* revisionsLayout = new QGridLayout(revisions);
    auto* letterRow = new QHBoxLayout;
    Lab[7] = Caption(revisions, Indexed("Lab", 7), T("Révision"));
    Label5 = Caption(revisions, QStringLiteral("Label5"), QStringLiteral("A"));
    letterRow->addWidget(Lab[7]);
    letterRow->addWidget(Label5);
    letterRow->addStretch(1);
    revisionsLayout->addLayout(letterRow, 0, 0, 1, 2);
    auto* amounts = new QGroupBox(T("Montants... (prix de vente)"), revisions);
    auto* amountsGrid = new QGridLayout(amounts);
    Lab[0] = Caption(amounts, Indexed("Lab", 0), T("Solution de base"));
    PrixVente = Box(amounts, QStringLiteral("PrixVente"), 15);
    Currency0 = Caption(amounts, QStringLiteral("Currency0"), QString());
    Lab[5] = Caption(amounts, Indexed("Lab", 5), T("Description"));
    amountsGrid->addWidget(Lab[0], 0, 0);
    amountsGrid->addWidget(PrixVente, 0, 1);
    amountsGrid->addWidget(Currency0, 0, 2);
    amountsGrid->addWidget(Lab[5], 0, 3);
    // The labels are one ahead of the boxes because Lab[0] is the base solution. For i = 0 the row
    // uses Lab[1], Variante[0] and VarText[0], whose object names end in 1.
    for (int i = 0; i < 4; ++i) {
        Lab[size_t(i + 1)] =
            Caption(amounts, Indexed("Lab", i + 1), T("Variante / Option N°") + QString::number(i + 1));
        Variante[size_t(i)] = Box(amounts, QStringLiteral("Variante%1").arg(i + 1), 15);
        VarText[size_t(i)] = Box(amounts, QStringLiteral("VarText%1").arg(i + 1), 70);
        amountsGrid->addWidget(Lab[size_t(i + 1)], i + 1, 0);
        amountsGrid->addWidget(Variante[size_t(i)], i + 1, 1);
        amountsGrid->addWidget(VarText[size_t(i)], i + 1, 3);
    }
    revisionsLayout->addWidget(amounts, 1, 0, 1, 2);
    auto* estimator = new QGroupBox(T("Chiffreur..."), revisions);
    auto* estimatorGrid = new QGridLayout(estimator);
    Lab[6] = Caption(estimator, Indexed("Lab", 6), T("Nom"));
    WhoQuote = PickList(estimator, QStringLiteral("WhoQuote"));
    Command5 = Button(estimator, QStringLiteral("Command5"), T("&Nouveau chiffreur"));
    Lab[8] = Caption(estimator, Indexed("Lab", 8), T("Emis le"));
    DateEmission = Masked(estimator, QStringLiteral("DateEmission"), true);
    Lab[9] = Caption(estimator, Indexed("Lab", 9), T("à"));
    TimeEmission = Masked(estimator, QStringLiteral("TimeEmission"), false);
    estimatorGrid->addWidget(Lab[6], 0, 0);
    estimatorGrid->addWidget(WhoQuote, 0, 1, 1, 3);
    estimatorGrid->addWidget(Command5, 1, 3);
    estimatorGrid->addWidget(Lab[8], 2, 0);
    estimatorGrid->addWidget(DateEmission, 2, 1);
    estimatorGrid->addWidget(Lab[9], 2, 2);
    estimatorGrid->addWidget(TimeEmission, 2, 3);
    revisionsLayout->addWidget(estimator, 2, 0);
    auto* quality = new QGroupBox(T("Qualité..."), revisions);
    auto* qualityGrid = new QGridLayout(quality);
    Lab[10] = Caption(quality, Indexed("Lab", 10), T("N° de document"));
    Chrono = Box(quality, QStringLiteral("Chrono"), 10);
    qualityGrid->addWidget(Lab[10], 0, 0);
    qualityGrid->addWidget(Chrono, 0, 1);
    revisionsLayout->addWidget(quality, 2, 1);
    auto* revisionComments = new QGroupBox(T("Commentaires..."), revisions);
    auto* revisionCommentsLayout = new QVBoxLayout(revisionComments);
    Comments = Area(revisionComments, QStringLiteral("Comments"), 0);
    revisionCommentsLayout->addWidget(Comments);
    revisionsLayout->addWidget(revisionComments, 3, 0, 1, 2);
    SSTab1->AddTab(T("Révisions"), revisions);

    // --- Tab 2 "Résultat"
    auto* result = new QWidget;
    auto* resultLayout = new QGridLayout(result);
    auto* outcome = new QGroupBox(T("Résultat..."), result);
    auto* outcomeGrid = new QGridLayout(outcome);
    Option1Group = new ui::OptionGroup(this);
    const char* options[] = {"En attente", "Gagné au prix de", "Perdu"};
    for (int i = 0; i < 3; ++i) {
        Option1[size_t(i)] = new ui::OptionButton(T(options[i]), outcome);
        Option1[size_t(i)]->setObjectName(Indexed("Option1", i));
        // The group gets the array index as the button's number, so 0 is waiting, 1 won and 2
        // lost.
        Option1Group->Add(Option1[size_t(i)], i);
    }
    WinPrice = Box(outcome, QStringLiteral("WinPrice"), 15);
    Currency2 = Caption(outcome, QStringLiteral("Currency2"), QString());
    Label4 = Caption(outcome, QStringLiteral("Label4"), T("En date du"));
    AttribDate = Masked(outcome, QStringLiteral("AttribDate"), true);
    outcomeGrid->addWidget(Option1[0], 0, 0);
    outcomeGrid->addWidget(Option1[1], 1, 0);
    outcomeGrid->addWidget(WinPrice, 1, 1);
    outcomeGrid->addWidget(Currency2, 1, 2);
    outcomeGrid->addWidget(Label4, 2, 0, Qt::AlignRight);
    outcomeGrid->addWidget(AttribDate, 2, 1);
    outcomeGrid->addWidget(Option1[2], 3, 0);
    resultLayout->addWidget(outcome, 0, 0);
    auto* manager = new QGroupBox(T("Chargé d'affaires..."), result);
    auto* managerGrid = new QGridLayout(manager);
    Label6 = Caption(manager, QStringLiteral("Label6"), T("Nom"));
    WhoManage = PickList(manager, QStringLiteral("WhoManage"));
    Command6 = Button(manager, QStringLiteral("Command6"), T("&Nouveau chargé d'affaires"));
    managerGrid->addWidget(Label6, 0, 0);
    managerGrid->addWidget(WhoManage, 0, 1);
    managerGrid->addWidget(Command6, 1, 1);
    resultLayout->addWidget(manager, 0, 1);
    auto* lastComments = new QGroupBox(T("Commentaires..."), result);
    auto* lastCommentsLayout = new QVBoxLayout(lastComments);
    LastComments = Area(lastComments, QStringLiteral("LastComments"), 0);
    lastCommentsLayout->addWidget(LastComments);
    resultLayout->addWidget(lastComments, 1, 0, 1, 2);
    SSTab1->AddTab(T("Résultat"), result);

    // --- Below the tabs, left to right.
    auto* buttons = new QHBoxLayout;
    // Command1 is filled here at 0, 3 and 4 only, so code that goes through these buttons names
    // the indexes instead of running over the array.
    Command1[3] = Button(this, Indexed("Command1", 3), T("&Imprimer"));
    Command7 = Button(this, QStringLiteral("Command7"), QStringLiteral("<<"));
    Command1[0] = Button(this, Indexed("Command1", 0), T("&Verrouiller et déclarer en base centrale"));
    Command10 = Button(this, QStringLiteral("Command10"), T("&Détruire révision..."));
    Command9 = Button(this, QStringLiteral("Command9"), T("&Lettre d'accompagnement"));
    Command8 = Button(this, QStringLiteral("Command8"), QStringLiteral(">>"));
    Command1[4] = Button(this, Indexed("Command1", 4), T("&Retour"));
    // Makes this the button that Escape presses, which leads to close() through Command1_Click.
    Command1[4]->SetCancel(true);
    for (QWidget* b : {static_cast<QWidget*>(Command1[3]), static_cast<QWidget*>(Command7),
                       static_cast<QWidget*>(Command1[0]), static_cast<QWidget*>(Command10),
                       static_cast<QWidget*>(Command9), static_cast<QWidget*>(Command8),
                       static_cast<QWidget*>(Command1[4])})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    LabelX = new QLabel(this);
    LabelX->setObjectName(QStringLiteral("LabelX"));
    LabelX->hide();

    // Design states: only "<<" and ">>" start enabled below the tabs; the revision and result
    // fields wait for the initialisation.
    for (ui::CommandButton* b : {Command1[0], Command1[3], Command1[4], Command9, Command10})
        b->setEnabled(false);
    Command10->hide();
    Command5->setEnabled(false);
    Command6->setEnabled(false);
    for (QWidget* w :
         {static_cast<QWidget*>(WhoManage), static_cast<QWidget*>(Label6), static_cast<QWidget*>(WinPrice),
          static_cast<QWidget*>(Currency2), static_cast<QWidget*>(Label4), static_cast<QWidget*>(AttribDate)})
        w->setEnabled(false);
    for (ui::OptionButton* o : Option1)
        o->setEnabled(false);
    // Checked before the group's Click is connected below, so the starting choice does not run
    // Option1_Click.
    Option1[0]->setChecked(true);
    LastComments->SetLocked(true);

    // --- Events
    for (int i : {0, 3, 4})
        connect(Command1[size_t(i)], &ui::CommandButton::Click, this, [this, i] { Command1_Click(i); });
    connect(Command2[1], &ui::CommandButton::Click, this, [this] { ImportClient(); });
    connect(Command3[1], &ui::CommandButton::Click, this, [this] { ImportQuotationHeader(); });
    connect(Command4, &ui::CommandButton::Click, this,
            [this] { AddLookupEntry(ManagementRegister::Lookup::ProjectKind); });
    connect(Command5, &ui::CommandButton::Click, this,
            [this] { AddLookupEntry(ManagementRegister::Lookup::WhoQuote); });
    connect(Command6, &ui::CommandButton::Click, this,
            [this] { AddLookupEntry(ManagementRegister::Lookup::WhoManage); });
    connect(Command7, &ui::CommandButton::Click, this, [this] { Command7_Click(); });
    connect(Command8, &ui::CommandButton::Click, this, [this] { Command8_Click(); });
    connect(Command9, &ui::CommandButton::Click, this, [this] { Command9_Click(); });
    connect(Command10, &ui::CommandButton::Click, this, [this] { Command10_Click(); });
    connect(SSTab1, &ui::TabDialog::Click, this, [this](int) { SSTab1_Click(); });
    connect(Option1Group, &ui::OptionGroup::Click, this, [this](int) { Option1_Click(); });
    for (int i = 0; i < 9; ++i)
        connect(Client[size_t(i)], &ui::TextBox::Change, this, [this, i] { FillClientFromNumber(i); });
    // These are the time and date of the postponement. QLineEdit sends textEdited for the user's
    // editing and not for setText, and assigning_ also shuts out changes made while the form fills
    // its own fields.
    for (int i : {0, 2})
        connect(MaskEdBox[size_t(i)], &QLineEdit::textEdited, this, [this] {
            if (!assigning_)
                DelayedDateChanged = true;
        });
    FilterKeys(Chrono, KeyFilter::Digits);
    // Telephone, fax and client number share one key filter; the other client fields have none set
    // here.
    for (int i : {3, 4, 6})
        FilterKeys(Client[size_t(i)], KeyFilter::Codes);
    FilterKeys(Devis[2], KeyFilter::QuotationNumber);
    for (ui::TextBox* box :
         {Devis[1], PrixVente, Variante[0], Variante[1], Variante[2], Variante[3], WinPrice})
        FilterKeys(box, KeyFilter::Numeric);

    Timer1 = new ui::Timer(QStringLiteral("Timer1"), 500, true, this);
    connect(Timer1, &ui::Timer::Tick, this, [this] { Timer1_Timer(); });
}

void GestionForm::Form_Load() {
    // Every page is made ready to show now, while the window waits for its initialisation, rather
    // than when the initialisation selects it.
    for (int i = 0; i < SSTab1->Tabs(); ++i)
        SSTab1->Page(i)->ensurePolished();
    adjustSize();
    ui::CenterOnScreen(*this);
    CurrentGestionState = 0;
    GestionDevisNumber = 0;
    TabVisitCount = 0;
    RevisionCount = 0;
    DefaultSellingPrice = 0;
    QuotationSettingsLink* settings = CurrentQuotationSettings();
    QuotationFileLink* file = CurrentQuotationFile();
    // Without settings or a file, or with a total marked as wrong, the default price stays at the
    // 0 set above. The same holds below for a closed database, an empty table and a Null total.
    if (!settings || !file || settings->Parameters().GlobalPVIsWrong)
        return;
    // The quotation total is the first task in the order of the screen.
    try {
        const db::DatabasePtr d = file->MinuteObject();
        if (!d || !d->IsOpen())
            return;
        const db::RecordsetPtr tasks = d->OpenRecordset(L("WordProc"), db::dbOpenTable);
        // An index can be chosen on a table-type recordset, which is why it was opened with
        // dbOpenTable. Without the index MoveFirst would not be bound to the order of the screen.
        tasks->SetIndex(L("ScreenIndex"));
        if (!tasks->EOF_()) {
            tasks->MoveFirst();
            const QVariant total = tasks->Fields(L("WPRForcedSellingTotalPrice")).Value();
            // Null is tested first, so that it counts as 0 and never reaches the conversion.
            DefaultSellingPrice = db::IsNull(total) ? 0 : basic::CDbl(total);
        }
        tasks->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcManagement) << "management window: the forced selling total is unreadable:" << e.what();
    }
}

void GestionForm::Command1_Click(int index) {
    switch (index) {
    case 0: {
        // Declare answers with the control that should get the focus, or null. A disabled control
        // is passed over, as it could not take the focus.
        QWidget* focus = Declare();
        if (focus && focus->isEnabled())
            focus->setFocus();
        break;
    }
    case 3:
        ShowPrintDialog();
        break;
    case 4:
        close();
        break;
    default:
        break;
    }
}

// The inner block destroys the print dialog before DoEvents runs, so the pending events are
// handled with the dialog gone. The form is passed twice, as the data to print from and as the
// parent.
void GestionForm::ShowPrintDialog() {
    {
        PrintGestion dialog(*this, this);
        dialog.adjustSize();
        ui::CenterOnScreen(dialog);
        ui::ShowModal(dialog);
    }
    ui::DoEvents();
    // The declare button is the tab handling's, which the printout has run again on its way back.
    Command1[3]->setEnabled(true);
    Command1[4]->setEnabled(true);
}

// QDialog leads close() and Escape here through reject(), so this is the place that can refuse a
// closing. While busy_ is set the call returns and the window stays open.
void GestionForm::done(int result) {
    if (busy_)
        return;
    if (!closed_) {
        // Set before the save, so that a second call arriving during it goes straight to the base
        // class and does not save again.
        closed_ = true;
        // The timer stops before the save, so that no tick runs while the tables are being written
        // and closed.
        Timer1->SetEnabled(false);
        SaveAndCopyToBackup();
    }
    QDialog::done(result);
}

// The buttons are disabled and not enabled again, because the window is about to close. If the
// tables were never opened there is nothing to save or copy, and only CloseRegister runs.
void GestionForm::SaveAndCopyToBackup() {
    ui::SetBusyCursor(true);
    for (QWidget* w :
         {static_cast<QWidget*>(Command1[0]), static_cast<QWidget*>(Command1[3]),
          static_cast<QWidget*>(Command2[1]), static_cast<QWidget*>(Command3[1]),
          static_cast<QWidget*>(Command4), static_cast<QWidget*>(Command5), static_cast<QWidget*>(Command6),
          static_cast<QWidget*>(Command7), static_cast<QWidget*>(Command8)})
        w->setEnabled(false);
    if (tablesOpen_) {
        SaveLocalManagementData();
        // A declaration that changed is the quotation's: its next close asks to save it.
        if (Fingerprint() != loadedFingerprint_)
            if (QuotationFileWindow* window = CurrentQuotationFileWindow())
                window->MarkNeedToSave();
        CopyToBackup();
    }
    CloseRegister();
    ui::SetBusyCursor(false);
}

namespace {

// The fields that a table of the backup and the same table of the working copy both have, in the
// backup's order: a backup of an older layout takes what it can hold.
QStringList CommonFields(db::Database& backup, db::Database& working, const QString& table) {
    QStringList fields;
    const db::TableDefPtr target = backup.TableDefs()[table];
    for (int i = 0; i < target->Fields().Count(); ++i) {
        const QString name = target->Fields()[i].Name();
        // A field that the working copy lacks is left out and takes its default on insertion. With
        // A, B and C in the backup and A, C and D in the working copy, the result is "A" and "C",
        // already quoted for SQL.
        if (working.FieldExists(table, name))
            fields << u'"' + name + u'"';
    }
    return fields;
}

} // namespace

// Replaces the contents of two tables in the backup with those of the working file. It returns
// silently if no quotation slot is current or no backup exists, and it never creates one. A
// database failure is reported but not passed on, so the window can still close.
void GestionForm::CopyToBackup() {
    if (CurrentQuotationSlot < 0 || CurrentQuotationSlot >= ForMainOnly::QuotationSlotCount())
        return;
    const QString working = ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths;
    if (working.size() < 3)
        return;
    // Swaps the last three characters for Bak, so offer.abc gives offer.Bak. The length test above
    // keeps the count passed to Left from going below 0.
    const QString backup = basic::Left(working, working.size() - 3) + L("Bak");
    if (!fs::FileExists(backup))
        return;
    // What the save has just written must be in the file before another connection reads it.
    db::DBEngine().FlushAll();
    auto ws = db::DBEngine().CreateWorkspace(QStringLiteral("ManagementBackup"));
    // Declared before the copy so that, on a failure, the transaction is rolled back first and the
    // working file let go after.
    db::DatabasePtr bak;
    db::AttachmentPtr attached;
    try {
        bak = ws->OpenDatabase(backup, true, false);
        const db::DatabasePtr source = ws->OpenDatabase(working, false, true);
        const QStringList tables = {L("ManagementQuotationTable"), L("ManagementVersionTable")};
        std::vector<QStringList> fields;
        for (const QString& table : tables)
            fields.push_back(CommonFields(*bak, *source, table));
        // This connection only served to compare the fields. It is closed before the same file is
        // attached to the backup.
        source->Close();
        attached = bak->Attach(working, QStringLiteral("working"));
        // One transaction spans both tables. If the second insert fails, the rows deleted from the
        // first table come back as well, and the backup never holds one new and one old table.
        ws->BeginTrans();
        for (qsizetype i = 0; i < tables.size(); ++i) {
            const QString table = u'"' + tables[i] + u'"';
            const QString columns = fields[size_t(i)].join(QStringLiteral(", "));
            bak->Execute(QStringLiteral("DELETE FROM ") + table);
            // The column list is named on both sides because the two files may order their fields
            // differently. For table "X" with A and C this reads INSERT INTO "X" ("A", "C") SELECT
            // "A", "C" FROM working."X".
            bak->Execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM working.%1").arg(table, columns));
        }
        ws->CommitTrans();
        // The working file is let go only after the commit, since the statements of the
        // transaction read from it.
        attached->Detach();
        bak->Close();
        ws->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcManagement) << "management window: the backup" << backup
                                << "was not updated:" << e.what();
        try {
            // The failure may have come before BeginTrans, for instance while opening a file, and
            // then there is nothing to roll back. After the rollback the attachment goes before
            // the database it belongs to.
            if (ws->InTransaction())
                ws->Rollback();
            attached.reset();
            bak.reset();
            ws->Close();
        } catch (const basic::Error& closing) {
            qCWarning(lcManagement) << "management window: the backup was not let go:" << closing.what();
        }
        ui::MsgBox(T("La gestion n'a pas pu être recopiée dans la sauvegarde ") + backup +
                       QStringLiteral(".") + QStringLiteral("\r\r") + e.Description(),
                   ui::vbCritical, QString());
    }
    // Reached after success and after failure alike. ws still holds the workspace here, so the
    // pointer handed over is valid.
    db::DBEngine().Forget(ws.get());
}

// Can be called more than once: each pointer is reset after closing, so the call from the
// destructor finds nothing left after a normal close.
void GestionForm::CloseRegister() {
    if (Register) {
        Register->Close();
        Register.reset();
    }
    for (db::RecordsetPtr* r : {&LocalQuotationRecordset, &LocalVersionRecordset}) {
        if (!*r)
            continue;
        // An error in closing one table is only logged, so that the other is still closed and the
        // destructor is not left by this exception.
        try {
            (*r)->Close();
        } catch (const basic::Error& e) {
            qCDebug(lcManagement) << "management window: table not closed:" << e.what();
        }
        r->reset();
    }
}

// Makes sure the page's handler runs even when the page is already shown. A change of tab leaves
// that to the Click signal, while an unchanged tab calls SSTab1_Click directly.
void GestionForm::SelectTab(int tab) {
    if (SSTab1->Tab() != tab)
        SSTab1->SetTab(tab);
    else
        SSTab1_Click();
}

// Holds the form busy for the lifetime of this object, during which done() refuses to close it.
// The earlier flag is kept so that guards can be nested: an inner one finds busy_ true and leaves
// it true when it ends.
GestionFormBusy::GestionFormBusy(GestionForm& form) : form_(form), wasBusy_(form.busy_) {
    form.busy_ = true;
    for (QWidget* w : {static_cast<QWidget*>(form.SSTab1), static_cast<QWidget*>(form.Command1[0]),
                       static_cast<QWidget*>(form.Command1[3]), static_cast<QWidget*>(form.Command1[4]),
                       static_cast<QWidget*>(form.Command7), static_cast<QWidget*>(form.Command8),
                       static_cast<QWidget*>(form.Command9)}) {
        // The state is noted before the control is disabled, or the destructor would find every
        // control recorded as disabled.
        states_.emplace_back(w, w->isEnabled());
        w->setEnabled(false);
    }
}

// Puts back the recorded states, overwriting whatever was set on these controls in the meantime.
// Code that wants another state for them has to set it after the guard is gone. The form must
// outlive the guard, which keeps a reference to it and plain pointers to its controls.
GestionFormBusy::~GestionFormBusy() {
    for (auto& [w, enabled] : states_)
        w->setEnabled(enabled);
    form_.busy_ = wasBusy_;
}
