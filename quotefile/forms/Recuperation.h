#pragma once
#include <QDialog>

class QLabel;

// The small window shown while a stopped run's quotation is taken back from the cache. The
// opening shows it without waiting and closes it a second later.
class Recuperation : public QDialog {
    Q_OBJECT

public:
    explicit Recuperation(QWidget* parent = nullptr);
    QLabel* Label1 = nullptr;
};
