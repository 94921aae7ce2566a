#pragma once
#include "management/GestionFormControls.h"
#include "management/ManagementRegister.h"
#include "management/ManagementRules.h"
#include "platform/db/DBEngine.h"

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>

class QWidget;

// What the management window knows of the current quotation and its register, shared by its
// topic files: the public values other windows read (the printout), then its own.
struct GestionFormState {
    // The open register, its path, the declaration state (0 nothing, 1 to 9998 the revision in
    // preparation, 9999 the result declared), the quotation's key in the register and the index of
    // the revision shown (0 "A").
    std::unique_ptr<ManagementRegister> Register;
    QString GestionDatabase;
    int16_t CurrentGestionState = 0;
    double GestionDevisNumber = 0;
    int16_t RevisionShown = 0;

    // The number of the last revision that can be shown.
    int16_t RevisionCount = 0;
    bool ReadOnlyManagement = false;
    double DefaultSellingPrice = 0;
    bool DelayedDateChanged = false;
    int16_t TabVisitCount = 0;
    // The quotation's own copy: its ManagementQuotationTable and ManagementVersionTable.
    db::RecordsetPtr LocalQuotationRecordset;
    db::RecordsetPtr LocalVersionRecordset;
};

// The management window of the current quotation ("Gestion des devis..."): the client and header
// of the opening, the revisions and the result, kept in the quotation's own management tables and
// declared into the firm's register. Shown modally by ForMainOnly::ShowManagementForm, it loads at
// once and initialises 500 ms later (Timer1); every closing saves the quotation's copy and puts it
// into the quotation's backup file. Its topics: the opening (GestionForm_Open.cpp), the data of the
// quotation and its revisions (_Data), the declarations (_Declare), the lookup lists (_Lookup) and
// the pickers (_Import).
class GestionForm : public QDialog, public GestionFormControls, public GestionFormState {
    Q_OBJECT

public:
    explicit GestionForm(QWidget* parent = nullptr);
    ~GestionForm() override;

    // --- The buttons and what other windows run of it (the printout steps through revisions).
    void Command1_Click(int index);
    void Command7_Click();
    void Command8_Click();
    void LockPageZero();
    // The tab shown, with the tab-change handling also when it is already shown.
    void SelectTab(int tab);

public slots:
    // Every way the window closes passes here: refused while the register is at work, it saves
    // the quotation's copy and its backup first.
    void done(int result) override;

private:
    friend class GestionFormBusy;
    // --- Shell (GestionForm.cpp)
    void BuildControls();
    void Form_Load();
    void SaveAndCopyToBackup();
    void CopyToBackup();
    void Timer1_Timer();
    void ShowPrintDialog();
    // The register's access failure, as every step that cannot reach it tells it.
    static QString AccessMessage(const QString& path);
    // Shows a text in a pick list, added first when the list lacks it; an empty text chooses none.
    static void ShowInList(ui::ComboBox* list, const QString& text);
    // The controls that write into the register stay off in read-only mode.
    void EnableDeclaring(QWidget* control, bool enabled);

    // --- Opening (GestionForm_Open.cpp)
    enum class Finish { Chosen, Known, Looked, ReadOnly };
    bool OpenLocalTables();
    void ChooseRegister();
    QString AskRegisterFile();
    bool OpenRegister(const QString& path);
    bool FillFromRegister();
    void RegisterMissing(bool withoutQuotation);
    void OpenReadOnly();
    void ChooseTabAndFinish(Finish finish);
    void CloseRegister();

    // --- The quotation's copy and its revisions (GestionForm_Data.cpp)
    void LoadLocalManagementData();
    void SaveLocalManagementData();
    void LoadVersionRow(int16_t n);
    void ShowRevision(int16_t n);
    void ShowRevisionLetter();
    void EnableRevisionFields(bool enabled);
    void Command9_Click();
    void Command10_Click();
    void SSTab1_Click();
    void Option1_Click();
    void FilterKeys(ui::TextBox* box, ManagementRules::KeyFilter filter);
    void WriteDelayedDate();
    QString Fingerprint();

    // --- Declarations (GestionForm_Declare.cpp): each answers the control that takes the focus.
    QWidget* Declare();
    bool ConfirmIrreversibleDeclare();
    QWidget* DeclareOpening();
    QWidget* CheckClientInRegister(bool& goOn);
    QWidget* DeclareRevision();
    QWidget* DeclareResult();
    ManagementRegister::Client TypedClient() const;
    void RegisterFailed();

    // --- Lookup lists (GestionForm_Lookup.cpp)
    void AddLookupEntry(ManagementRegister::Lookup list);

    // --- Pickers and imports (GestionForm_Import.cpp)
    void ImportClient();
    void ImportQuotationHeader();
    void FillClientFromNumber(int index);
    void FillClientFields();

    // The quotation's tables were opened by the initialisation: only then does a closing save.
    bool tablesOpen_ = false;
    bool closed_ = false;
    // A register step (its retries included) or a closing is running.
    bool busy_ = false;
    // The window's own assignments to the postponed date are no edit of the user's.
    bool assigning_ = false;
    // The postponed date was given up once this session: later saves do not try again.
    bool delayedDateGivenUp_ = false;
    QString loadedFingerprint_;
};

// While it lives, the window's register is at work: the tabs and the buttons below them are
// disabled (the user cannot start another step during the waits between retries) and the window
// refuses to close; every way out gives them back as they were.
class GestionFormBusy {
public:
    explicit GestionFormBusy(GestionForm& form);
    ~GestionFormBusy();
    GestionFormBusy(const GestionFormBusy&) = delete;
    GestionFormBusy& operator=(const GestionFormBusy&) = delete;

private:
    GestionForm& form_;
    std::vector<std::pair<QWidget*, bool>> states_;
    bool wasBusy_;
};
