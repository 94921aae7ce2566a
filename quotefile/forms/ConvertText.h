#pragma once
#include "quotefile/TaskTextForm.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

class QLabel;
class QTimer;

namespace db {
class Database;
}

// The window that converts the rich-text task texts of an older quotation into the spreadsheet
// text form, once, from its timer, and closes itself. The caller fills the hand-over members,
// shows it modally and reads them back.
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

    // The lines of one task text: its plain text cut into lines of at most 255 characters (at a
    // line feed, which stays in its line, or after the last space of the line's last 100
    // characters), each with its paragraph's alignment and its characters' font; trailing blank
    // lines dropped, at least one line kept. Rich text that cannot be read raises 380; a text
    // that is not rich text is taken as plain text. Nothing is ever cut off.
    static std::vector<TaskTextForm::Line> LinesOfRichText(const QString& richText);
    // The stored value of one task text in the spreadsheet text form.
    static QString ConvertOne(const QString& storedRichText);
    // Converts every task row of WordProc in screen order; `progress` gets the task counter.
    static void ConvertAllTasks(db::Database& database, const std::function<void(int)>& progress);

    void Form_Load();
    void Timer1_Timer();

    QLabel* Label1;
    QLabel* Label2;
    QTimer* Timer1;
};
