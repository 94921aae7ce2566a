#pragma once
#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QTimer;

// The window that converts the rich-text task texts of an older quotation into the spreadsheet
// text form (TaskTextConversion), once, from its timer, and closes itself. The caller fills the hand-over
// members, shows it modally and reads them back.
class ConvertText : public QDialog {
    Q_OBJECT

public:
    explicit ConvertText(QWidget* parent = nullptr);

    // --- Hand-over with the upgrade chain.
    QString FilePath;
    bool ConvertTextFailed = false;
    bool ConvertTextBackupDone = false;
    // Makes the backup copy of the file before anything changes; sets the failed flag when it
    // could not. Given by the upgrade chain.
    std::function<void(const QString& path, bool& failed)> BackupBeforeConversion;

    void Form_Load();
    void Timer1_Timer();

    QLabel* Label1;
    QLabel* Label2;
    QTimer* Timer1;
};
