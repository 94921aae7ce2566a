#pragma once
#include "quotewin/options/OptionFormMachine.h"
#include "quotewin/options/OptionFormRounding.h"
#include "quotewin/options/OptionFormSecurity.h"

#include <QDialog>
#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRect;
class QRadioButton;
class QTabWidget;
class QToolButton;
struct QuotationParameters;
class Poste;

// The quotation options dialog ("Options"): its tabs in their order, opened on the tab that
// DialogNumber10 names. The tabs edit their controls only (but for what a tab applies at once, such
// as a colour); Ok walks its steps in one fixed order, each comparing the controls with what the
// quotation held at the opening, so that one Ok runs at most one recalculation of the bill and one
// reindex. Cancel and Escape change nothing more. Opened with "ROUNDEDONLY" in DialogText8 (the
// report generator asked for the rounding options) only "&Arrondis" and "Met&hode" are enabled,
// "&Arrondis" shown, and Ok answers "VALIDATED". Without a quotation only the machine tabs are
// enabled. Every call Ok makes of the quotation window is written in the window's journal.
class OptionForm : public QDialog {
    Q_OBJECT
    friend class OptionFormRounding;

public:
    explicit OptionForm(QWidget* parent = nullptr);

    QTabWidget* SSTab1 = nullptr;
    QPushButton* Command1 = nullptr; // Ok
    QPushButton* Command2 = nullptr; // Cancel

    // The tab index of each page (hidden tabs 8 and 10 included): its caption, "" when hidden.
    static QString TabCaption(int tab);
    static constexpr int TabCount = 12;
    static constexpr int RoundingTab = 3;
    static constexpr int MethodTab = 11;

    // --- "&Arrondis" and "Met&hode" (OptionFormRounding.cpp)
    OptionFormRounding& Rounding() { return rounding_; }
    bool RoundedOnly = false;

    // --- "&Calculs", "C&ouleurs" and "&Données" (OptionForm_Calculs.cpp)
    QCheckBox* SSCheck12 = nullptr; // coefficient management
    std::array<QRadioButton*, 2> Option5{};
    std::array<QRadioButton*, 2> Option6{};
    QLineEdit* TVA = nullptr;
    QCheckBox* SSCheck5 = nullptr; // compensation of forced prices
    std::array<QRadioButton*, 3> Option1{};
    QLabel* NonForcedBackColor = nullptr;
    QLabel* ForcedBackColor = nullptr;
    QLabel* HeaderBackColor = nullptr;
    QPushButton* BtnNonForcedBackColor = nullptr;
    QPushButton* BtnForcedBackColor = nullptr;
    QPushButton* BtnHeaderBackColor = nullptr;
    QCheckBox* CloseArticleManager = nullptr;
    QCheckBox* NetsPrices = nullptr;
    QCheckBox* GroupHeaderCheck = nullptr;
    QCheckBox* CloseGroupManager = nullptr;
    QCheckBox* InsertALine = nullptr;
    QCheckBox* SSCheck11 = nullptr;
    QCheckBox* SSCheck13 = nullptr;
    QCheckBox* SSCheck15 = nullptr;
    QCheckBox* MonoBaseSSCheck = nullptr;
    QLineEdit* BasePathText = nullptr;
    QLineEdit* BaseNameText = nullptr;
    std::array<QRadioButton*, 7> Option7{};
    QLabel* Label3 = nullptr;
    QLabel* Label29 = nullptr; // what shows while Ok applies

    // --- "Sé&curité" (OptionFormSecurity.cpp)
    OptionFormSecurity& Security() { return security_; }

    // --- "Ar&borescence" and "En&vironnement" (OptionForm_Tree.cpp)
    std::array<QRadioButton*, 4> SSOption1{};
    QCheckBox* SSCheck14 = nullptr; // structure lock
    QCheckBox* SSCheck1 = nullptr;  // quantities one in branches
    QLineEdit* Text6 = nullptr;     // label of a new task
    QLineEdit* Text7 = nullptr;     // extension of a new sub-task
    // Envir(0) to (8) stand for sheets 1 to 9, Envir(20) to (37) for sheets 20 to 37.
    std::array<QCheckBox*, 38> Envir{};
    QLineEdit* Text1 = nullptr;
    QLabel* Label12 = nullptr;
    QPushButton* Command3 = nullptr;
    static constexpr int TreeTab = 4;
    static constexpr int EnvironmentTab = 9;
    // The option word and bit of an Envir box; set when the box is clear if inverted.
    struct SheetTabBit {
        int box;
        int word; // 0 EnvirWord, 1 SecondEnvirWord, 2 ThirdEnvirWord
        int16_t bit;
        bool inverted;
    };
    static const std::vector<SheetTabBit>& SheetTabBits();
    static int SheetOfBox(int box) { return box < 9 ? box + 1 : box; }
    static bool SheetMayBeRenamed(int sheet) {
        return sheet == 1 || sheet == 2 || sheet == 7 || sheet == 9 || (sheet >= 20 && sheet <= 37);
    }
    static QString DesignedSheetCaption(int box);

    // --- "&Mises à jour" and "Répertoires" (OptionFormMachine.cpp)
    OptionFormMachine& Machine() { return machine_; }
    static constexpr int UpdateTab = 6;
    static constexpr int FoldersTab = 7;

    // A bit of Poste.EnvirWord and the box that sets it (set when the box is clear if inverted).
    struct EnvirBit {
        int16_t bit;
        QCheckBox* OptionForm::*box;
        bool inverted;
    };
    static const std::array<EnvirBit, 6> CalculsEnvirBits;
    // Poste.WriteThePVs of each choice of Option1 and the choice of each stored value.
    static int16_t WriteThePVsOfChoice(int choice);
    static int ChoiceOfWriteThePVs(int16_t stored);
    // The three boxes of GroupInsertOptions and their bits.
    static int16_t GroupOptionsOf(bool highlight, bool groupPrice, bool zeroArticles);
    // Whether Ok is applying its steps: closing the dialog is then refused.
    bool Applying() const { return ApplyingFlag; }

    void reject() override;

    // What Ok does when coefficient management is turned on: every task's forced mode cleared in
    // one statement (a failure told, nothing cleared), and the incidence column of the task rows
    // reset to NA().
    static void ClearForcedModes(Poste& window);
    static void ResetIncidenceColumn(Poste& window);

    // The page of a tab, inside the scroll area the tab holds.
    QWidget* Page(int tab) const;
    // Sizes the dialog to show its largest page whole, within `available` (a screen's available
    // geometry, room left for the window's frame); a page taller or wider than that scrolls.
    void FitToScreen(const QRect& available);

    void setVisible(bool visible) override;

private:
    void Ok();
    // The steps of Ok on the window of the current slot, in their order.
    void ApplyToQuotation(Poste& window);

    void BuildCalculsTabs();
    void LoadCalculsChoices(const QuotationParameters& p);
    void ConnectCalculsChoices();
    void CoefficientManagementClicked(bool ticked);
    void GroupHeaderChanged(bool ticked);
    void BuildTreeTabs();
    void EnvirFocused(int box);
    bool EnvirFocusEvent(QObject* watched, QEvent* event);
    void RenameClicked();
    void ApplyTreeChoices(Poste& window);
    void ApplySheetTabWords(QuotationParameters& p) const;
    // Step 22: the pending names given to their sheets; true when any was.
    bool ApplyPendingNames(Poste& window);
    void ApplyQuantityRule(Poste& window);
    void ColourClicked(int32_t QuotationParameters::*colour, QLabel* box);
    void QuickBaseClicked();
    // Ok's writes of these tabs, by step: 3, 4, 9, 11, 17, 23, 24 and 27.
    void ApplyImportChoices(QuotationParameters& p) const;
    void ApplyCalculsWord(QuotationParameters& p) const;
    void ApplyTaxRate(Poste& window) const;
    void ShowIncidenceHeadings(Poste& window) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // What the quotation held at the opening, for Ok to tell what changed.
    struct Opening {
        int16_t envirWord = 0, secondEnvirWord = 0, thirdEnvirWord = 0, arrondiWord = 0;
        int16_t qtyBill = 0, qtyMinute = 0, decQty = 0, decPrice = 0, alignQty = 0, alignPrices = 0;
        bool minuteOriented = false, compensation = false, coefficients = false, wholeQuotation = false;
    } Snapshot;
    std::array<QString, 38> PendingNames{};
    int FocusedBox = -1;
    QString FocusedCaption;
    bool QuantityOneAtOpening = false;
    bool TabBoxesLoaded = false;
    bool ApplyingFlag = false;
    bool ReindexNeeded = false;
    bool ResetIncidence = false;
    bool ColoursWarned = false;

    bool Fitted = false;
    bool EventsArmed = false;

    OptionFormRounding rounding_{*this};
    OptionFormSecurity security_{*this};
    OptionFormMachine machine_{*this};
};
