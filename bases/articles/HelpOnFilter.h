#pragma once
#include <QDialog>
#include <QString>
#include <utility>
#include <vector>

class QPushButton;
class QTableWidget;

// The help on the wildcards of the article filter, shown over the article window.
class HelpOnFilter : public QDialog {
    Q_OBJECT
public:
    explicit HelpOnFilter(QWidget* parent = nullptr);

    // The patterns and what each stands for, in the order shown.
    static const std::vector<std::pair<QString, QString>>& Table();

    QTableWidget* Grid = nullptr;
    QPushButton* Command1 = nullptr;
};
