#pragma once
#include <QMainWindow>

// The report generator's window. Its sheets, toolbar and commands come with the report
// generator subsystems.
class ReportGen : public QMainWindow {
    Q_OBJECT
public:
    explicit ReportGen(QWidget* parent = nullptr);
};
