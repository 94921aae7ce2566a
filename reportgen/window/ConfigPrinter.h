#pragma once
#include <QColor>
#include <QDialog>
#include <QString>
#include <array>

class ReportGen;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QGroupBox;
namespace sheet {
class Workbook;
}
namespace ui {
class ToolBarsControl;
class Tool;
}

// "Configurer l'impression": the printed header and footer of the report with their fonts,
// alignment and field codes, their distances from the page edges, the margins, the orientation,
// the centring and black and white. It reads the profile's parameter cells and the report book's
// print settings, and on "&Ok" writes the texts, fonts and distances into the profile and leaves
// the margins, orientation and flags in the window's state for AfterConfigPrinter. DialogText1
// reads "CANCELED" unless "&Ok" closed it.
class ConfigPrinter : public QDialog {
    Q_OBJECT
public:
    explicit ConfigPrinter(ReportGen& owner);
    ~ConfigPrinter() override;

    // The font a text box and a template cell exchange.
    struct WorkFont {
        QString name = QStringLiteral("Arial");
        int size = 10;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool strikeout = false;
        QColor color = Qt::black;
    };
    // The header or footer string the print puts on the pages: the alignment code ("&L", "&C",
    // "&R"), the font, its size limited to 4 to 24 points in two digits, the style codes, the text.
    static QString HeaderString(const QString& alignCode, const WorkFont& font, const QString& text);
    // The distance of the header (cell 9) or footer (cell 10) from the page edge: 10 to 50 mm.
    static int ClampedDistance(double mm) { return mm < 1 ? 10 : mm > 50 ? 50 : int(mm); }

    QGroupBox* SSFrame1 = nullptr;
    QGroupBox* SSFrame2 = nullptr;
    QGroupBox* SSFrame3 = nullptr;
    QGroupBox* SSFrame6 = nullptr;
    QGroupBox* SSFrame7 = nullptr;
    QTextEdit* Text2 = nullptr;
    QLineEdit* Text1 = nullptr;
    QTextEdit* Text4 = nullptr;
    QLineEdit* Text3 = nullptr;
    std::array<QLineEdit*, 4> Text002{};
    std::array<QRadioButton*, 2> Option001{};
    QCheckBox* Horiz = nullptr;
    QCheckBox* Vertic = nullptr;
    QCheckBox* BlackWhite = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command003 = nullptr;
    ui::ToolBarsControl* SSActiveToolBars1 = nullptr;

    // The header box, not the footer box, receives the toolbar's codes, font and alignment: the
    // last of the two to have had the focus.
    bool HeaderBoxTargeted = true;
    // The report book's settings were shown once: the orientation is no longer reset from it.
    bool PrinterSettingsShown = false;
    // Alignment of each box: 1 left, 3 centred, 4 right (the cells' horizontal codes).
    int HeaderAlignment = 2;
    int FooterAlignment = 2;

    void Command1_Click();
    void Command2_Click();
    void Command003_Click();
    void SSActiveToolBars1_ToolClick(ui::Tool& tool);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildControls();
    void LoadFromProfile();
    void ShowReportSettings();
    QTextEdit* Target() const { return HeaderBoxTargeted ? Text2 : Text4; }
    int& TargetAlignment() { return HeaderBoxTargeted ? HeaderAlignment : FooterAlignment; }
    static void SetBoxAlignment(QTextEdit& box, int code);
    static WorkFont FontOfBox(const QTextEdit& box);
    static void SetBoxFont(QTextEdit& box, const WorkFont& font);
    // The font of a parameter cell, its defaults resolved, size in whole points.
    static WorkFont FontOfCell(const sheet::Workbook& templ, int cell);
    // Cell 4 (header) or 5 (footer) with its box's text, font and alignment, and the printed
    // string into cell 7 or 8.
    void StoreBox(const QTextEdit& box, int alignment, int cell);

    ReportGen& owner_;
};
