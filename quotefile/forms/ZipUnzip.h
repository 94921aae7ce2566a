#pragma once
#include "platform/basic/Error.h"

#include <QDialog>
#include <QString>

class QLabel;

namespace ui {
class CommandButton;
class ProgressBar;
class Timer;
} // namespace ui

// The settings of one zip or unzip job, as the window hands them to the archive layer. A reset
// puts every field back to the value below.
struct ZipCommandSettings {
    int action = 0; // 0 none, 4 add, 8 extract
    QString itemList;
    QString archive;
    QString comment;
    bool commentSwitch = false;
    bool progressEvents = false;
    QString statusText;
    int compressionLevel = 5;
    int itemIndex = 0;
    QString filePattern;
    QString outputName;
    bool testMode = false;
};

// The compression window. The caller fills the request (DialogText5 the .DEV to compress,
// DialogText6 the .DVZ to expand or to write, DialogText7 the mode, DialogText8 "EXTENDED" for the
// stop button) and shows it modally; 250 ms later the window runs the job once and closes itself.
// DialogText5 then holds the result: empty when done, "ERROR" (or "Error" for a missing archive)
// when it failed, "CANCELED" when the user asked to stop an in-place compression.
//
// Modes: "DEZIPINCACHE" expands item 0 into the cache folder; "KILLARCHIVE" expands beside the
// archive and deletes it; "ZIPCURRENTFILE" writes the .DEV into the archive of DialogText6 and
// keeps the .DEV; empty compresses in place (the .DEV and .BAK give way to the .DVZ) or expands
// beside the archive and keeps it. A request that names no job answers "ERROR".
//
// Nothing the user holds is lost on a failure: a new archive is written and checked under a
// temporary name and only then takes the target's name; an archive is deleted only after every
// item it holds was extracted and checked; sources are deleted only after a good check.
class ZipUnzip : public QDialog {
    Q_OBJECT

public:
    explicit ZipUnzip(QWidget* parent = nullptr);
    ~ZipUnzip() override;

    // Puts every setting of the zip component back to its default.
    void initZIPCmdStruct();
    // Adds the file to the archive being written (item 0, then item 1); "" or the zip failure's
    // message. The item is stored under `storedName` (its own file name when empty).
    QString ZipFile(const QString& path, const QString& storedName = {});
    // Extracts item 0 or 1 of the archive to the target named by the window, or only reads it
    // through against its checksum when `test`; "" or the unzip failure's message.
    QString UnzipFile(const QString& archive, int item, bool test);

    // The message shown for a result code of the zip side (creating) and of the unzip side.
    static QString ZipResultText(int code);
    static QString UnzipResultText(int code);
    // The code of a failure as the tables know it, for any failure (an error of the file layer
    // is mapped onto the same conditions).
    static int ZipCodeOf(const basic::Error& error);
    static int UnzipCodeOf(const basic::Error& error);

    // Shows the window for the request in the dialog strings and returns DialogText5.
    static QString Run(QWidget* owner = nullptr);

    ZipCommandSettings ZipCommand;
    ZipCommandSettings UnzipCommand;

    QLabel* OldFormCaption = nullptr;
    QLabel* Label1 = nullptr; // "Compression de :" / "Décompression :" / "Vérification de :"
    QLabel* Label2 = nullptr; // source file name
    QLabel* Label5 = nullptr; // "Vers :"
    QLabel* Label3 = nullptr; // target file name
    QLabel* Label4 = nullptr; // status line
    ui::ProgressBar* MajorStatusCTRL = nullptr;
    ui::CommandButton* Command1 = nullptr;
    ui::Timer* Timer1 = nullptr;

    bool StopRequested() const { return stop_; }

    void Timer1_Timer();
    void Command1_Click();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Job { None, Compress, Expand };
    void Form_Load();
    void RunExpansion();
    void RunCompression();
    void Unload();
    bool OnProgress(const QString& status, int percent);
    bool OpenByAQuotation(const QString& path) const;

    Job job_ = Job::None;
    QString mode_;
    QString source_;
    QString archive_;
    // Native path of the archive being written (a temporary beside the target).
    QString writing_;
    // Target of the item being extracted (a Windows path).
    QString unzipTarget_;
    bool stop_ = false;
    bool unloading_ = false;
};
