#pragma once
#include <QDialog>
#include <QString>
#include <functional>

namespace sheet {
class Workbook;
}
namespace ui {
class CheckBox;
class ComboBox;
class CommandButton;
class Frame3D;
class SheetControl;
class TextBox;
} // namespace ui

// "Exporter vers système de commande": a protected copy of the nomenclature sheet of the current
// quotation, showing only the coloured lines with a quantity; the selected lines are written to
// the order file laid out by the format description file (management/OrderFormat), and the
// ordering program can be started over it. The four settings of the export are saved only when
// they changed.
class Commande : public QDialog {
    Q_OBJECT

public:
    // The nomenclature sheet the preview copies, and the quotation window's columns of the
    // build-up fields (GetTheColFromField) and fields of the columns (GetTheStoredColInt).
    struct Source {
        const sheet::Workbook* book = nullptr;
        int sheet = 0;
        std::function<int(int field)> colOfField;
        std::function<int(int column)> fieldOfCol;
    };
    explicit Commande(Source source, QWidget* parent = nullptr);
    ~Commande() override;

    ui::SheetControl* F1Book1 = nullptr;
    ui::Frame3D* SSFrame3 = nullptr;
    ui::ComboBox* Combo1 = nullptr;
    ui::Frame3D* SSFrame1 = nullptr;
    ui::ComboBox* Combo2 = nullptr;
    ui::Frame3D* SSFrame2 = nullptr;
    ui::TextBox* Text1 = nullptr;
    ui::Frame3D* SSFrame4 = nullptr;
    ui::TextBox* Text2 = nullptr;
    ui::Frame3D* SSFrame5 = nullptr;
    ui::CheckBox* SSCheck2 = nullptr;
    ui::CheckBox* SSCheck3 = nullptr;
    ui::CommandButton* Command1 = nullptr;
    ui::CommandButton* Command2 = nullptr;
    ui::CommandButton* Command3 = nullptr;

    bool OrderFileWritten = false;

    void FillExportSheet();
    void WriteOrderFile();
    void BrowseFormatFile();
    void BrowseOrderProgram();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void F1Book1_SelChange();

    // "..." and the last 37 characters of a path longer than 40.
    static QString ShortPath(const QString& path);

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct BrowseTexts {
        QString prompt, extension, filter, title, pattern;
    };
    void Browse(ui::ComboBox& combo, QString& setting, const BrowseTexts& texts);
    void StoreTexts();
    void SaveChangedSettings();
    bool StartOrderProgram();
    int RowCount() const;
    int ColCount() const;

    Source source_;
    QString openedFormat_, openedProgram_, openedArguments_, openedOutput_;
    bool selecting_ = false;
    bool closing_ = false;
};
