#pragma once
#include <QDialog>
#include <QString>
#include <vector>

namespace ui {
class CommandButton;
class Label;
} // namespace ui

// The recap of a task, a branch or the whole quotation: its figures, one caption and value a line.
class Recaps : public QDialog {
    Q_OBJECT

public:
    struct Line {
        QString caption;
        QString value;
    };
    Recaps(const QString& title, const std::vector<Line>& lines, QWidget* parent = nullptr);

    std::vector<ui::Label*> Captions;
    std::vector<ui::Label*> Values;
    ui::CommandButton* Command1 = nullptr;
};
