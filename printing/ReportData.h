#pragma once
#include <QDialog>
#include <array>
#include <functional>
#include <optional>

class QTimer;
namespace ui {
class CheckBox;
class CommandButton;
class Frame3D;
class Label;
} // namespace ui

// What the user asked of one carry-over: the recognition fields, the case rule and the fields
// carried, by the indexes of the dialog's boxes.
struct CarryOverChoice {
    // le libellé, la référence, le fabricant, la famille, le champ utilisateur.
    std::array<bool, 5> keys{};
    bool matchCase = false;
    // The seventeen carry boxes, "Le libellé" to "Les colonnes personnalisées".
    std::array<bool, 17> carried{};
};

// What the carry-over dialog needs of the quotation window: whether its build-up sheets show
// user-defined computed columns, how many build-up lines it has, and the carry itself.
class ReportDataLink {
public:
    virtual ~ReportDataLink() = default;
    virtual bool HasUserColumns() const = 0;
    virtual int LineCount() = 0;
    // The lines matching the source line (the source line itself counted), all of them changed
    // and their tasks marked; nothing when the file refused a step (the window told the user and
    // took every change back).
    virtual std::optional<int> CarryOver(const CarryOverChoice& choice) = 0;
};

// Carries chosen fields of one build-up line over to every build-up line of the quotation that
// shows the same article, recognised by up to five fields.
class ReportData : public QDialog {
    Q_OBJECT

public:
    explicit ReportData(ReportDataLink& link, QWidget* parent = nullptr);

    std::array<ui::CheckBox*, 17> SSCheck1{};
    std::array<ui::CheckBox*, 6> SSCheck{};
    std::array<ui::Frame3D*, 2> SSFrame1{};
    ui::CommandButton* Command1 = nullptr;
    ui::CommandButton* Command2 = nullptr;
    ui::Label* Label1 = nullptr;
    ui::Label* Label2 = nullptr;
    ui::Label* Label3 = nullptr;

    // The carry box that a recognition box ticks with itself.
    static int PairedCarryBox(int key);
    void SSCheck_Click(int index);
    void Command1_Click();
    bool Busy() const { return busy_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void ShowRun(bool running);
    ReportDataLink& link_;
    bool busy_ = false;
    // Set while the code itself ticks a box back, so that its click does not warn again.
    bool settingBack_ = false;
};
