#pragma once
#include <array>

class QGroupBox;
class QLabel;
namespace ui {
class ComboBox;
class CommandButton;
class Label;
class MaskedEdit;
class OptionButton;
class OptionGroup;
class TabDialog;
class TextArea;
class TextBox;
class Timer;
} // namespace ui

// The controls of the management window, named as its code knows them. The window owns them as
// its children; here they are only pointers, null until the window builds them.
struct GestionFormControls {
    ui::TabDialog* SSTab1 = nullptr;

    // --- Tab 0 "Ouverture", frame "Client...": 0 company, 1 postal address, 2 contact, 3 telephone,
    // 4 fax, 5 e-mail, 6 client number, 7 postal code, 8 town; Label1(i) is the label of Client(i).
    std::array<ui::TextBox*, 9> Client{};
    std::array<ui::Label*, 9> Label1{};
    ui::ComboBox* Sex = nullptr;
    // Command2(1), Command3(1): "Importer..." of the client and of the quotation header.
    std::array<ui::CommandButton*, 2> Command2{};
    std::array<ui::CommandButton*, 2> Command3{};
    // Frame "Devis...": 0 title, 1 estimated budget, 2 quotation number; the comments are Devis(3).
    std::array<ui::TextBox*, 3> Devis{};
    ui::TextArea* Devis3 = nullptr;
    // 0 postponed time, 1 answer date, 2 postponed date, 3 answer time.
    std::array<ui::MaskedEdit*, 4> MaskEdBox{};
    // The labels of the quotation frame; 4 and 5 are those of the postponed date and time.
    std::array<ui::Label*, 9> Label2{};
    ui::ComboBox* ProjectKind = nullptr;
    ui::CommandButton* Command4 = nullptr;
    ui::Label* Currency1 = nullptr;

    // --- Tab 1 "Révisions"
    ui::Label* Label5 = nullptr; // the letter of the revision shown
    ui::TextBox* PrixVente = nullptr;
    std::array<ui::TextBox*, 4> Variante{}; // Variante1 to Variante4
    std::array<ui::TextBox*, 4> VarText{};  // VarText1 to VarText4
    ui::Label* Currency0 = nullptr;
    ui::ComboBox* WhoQuote = nullptr;
    ui::CommandButton* Command5 = nullptr;
    ui::MaskedEdit* DateEmission = nullptr;
    ui::MaskedEdit* TimeEmission = nullptr;
    ui::TextBox* Chrono = nullptr;
    ui::TextArea* Comments = nullptr;
    // Lab0 to Lab10: the labels of the revision fields (Lab7, the caption of the letter, stays on).
    std::array<ui::Label*, 11> Lab{};

    // --- Tab 2 "Résultat": 0 "En attente", 1 "Gagné au prix de", 2 "Perdu".
    std::array<ui::OptionButton*, 3> Option1{};
    ui::OptionGroup* Option1Group = nullptr;
    ui::TextBox* WinPrice = nullptr;
    ui::Label* Currency2 = nullptr;
    ui::Label* Label4 = nullptr;
    ui::MaskedEdit* AttribDate = nullptr;
    ui::Label* Label6 = nullptr;
    ui::ComboBox* WhoManage = nullptr;
    ui::CommandButton* Command6 = nullptr;
    ui::TextArea* LastComments = nullptr;

    // --- Below the tabs: Command1(3) print, Command1(0) declare, Command1(4) close (the cancel
    // button); 1 and 2 are not used.
    std::array<ui::CommandButton*, 5> Command1{};
    ui::CommandButton* Command7 = nullptr;  // "<<"
    ui::CommandButton* Command8 = nullptr;  // ">>"
    ui::CommandButton* Command9 = nullptr;  // the cover letter
    ui::CommandButton* Command10 = nullptr; // hidden, does nothing
    // The register's path, for the printout.
    QLabel* LabelX = nullptr;
    ui::Timer* Timer1 = nullptr;
};
