#pragma once
#include <QDialog>
#include <QString>

namespace ui {
class CheckBox;
class CommandButton;
class Label;
class TextBox;
} // namespace ui

// A small dialog centred on the screen it opens on.
void CentreOnScreen(QWidget& dialog);

// The choice of the lines under the bill's grand total: the tax lines, the franc and euro lines,
// and a comment zone of a number of lines. It edits the quotation's ten-character flag string:
// characters 1 to 3 "1" or "0", five spaces, the line count on two digits.
class TVAEuro : public QDialog {
    Q_OBJECT

public:
    // `flags` is the quotation's string, written on "&Ok" only.
    explicit TVAEuro(QString& flags, QWidget* parent = nullptr);

    ui::CheckBox* SSCheck1 = nullptr;
    ui::CheckBox* SSCheck2 = nullptr;
    ui::CheckBox* SSCheck3 = nullptr;
    ui::TextBox* Text1 = nullptr;
    ui::Label* Label1 = nullptr;
    ui::CommandButton* Command1 = nullptr;
    ui::CommandButton* Command2 = nullptr;

    void Command1_Click();
    void Command2_Click();
    void SSCheck3_Click();
    // The string of three choices and a line count: a count that is no number, or outside 1 to
    // 99, is "00".
    static QString FlagsOf(bool tax, bool euro, bool comments, const QString& count);

private:
    void Form_Load();
    QString& flags_;
};
