#pragma once
#include "core/ForMainOnly_Slots.h"
#include "platform/db/DBEngine.h"

#include <QMainWindow>
#include <QVariant>
#include <array>
#include <cstdint>
#include <memory>

namespace sheet {
class Workbook;
}
class QAction;

// The report generator's window: its four workbooks (0 the export copy, 1 the report sheet, 2 the
// template, 3 the bill of the hand-over), the connection to the quotation's working copy, and its
// own copy of the build-up layout. Its load reads the hand-over and opens the working copy; its
// unload keeps the template as the generic profile and lets go of the lock. The report's build,
// toolbar and pagination come with the report window's own subsystems.
class ReportGen : public QMainWindow {
    Q_OBJECT
public:
    explicit ReportGen(QWidget* parent = nullptr);
    ~ReportGen() override;

    // 0 export, 1 report, 2 template, 3 bill.
    std::array<std::unique_ptr<sheet::Workbook>, 4> Book;
    db::DatabasePtr QuotationDatabase;
    db::RecordsetPtr WPRRecordset;
    std::array<db::RecordsetPtr, 2> MinuteRecordsets;

    // The load: false when the generator has to end (its message has been shown).
    bool Form_Load();
    // The unload: the generic profile unless a build error occurred or it was saved already by
    // the exit with requests, then the lock released.
    void Form_Unload();
    // Set by a build error of this run: the unload then keeps no generic profile.
    bool BuildErrorOccurred = false;
    // Set once the generic profile of this run has been written.
    bool GenericProfileSaved = false;

    // --- The layout work arrays (copied from the hand-over, changed by the layout dialogs).
    std::array<ColumnDefinition, 96> ColumnDefinerWorkArray;
    // [item 0..2][row 0..9], and [column 0..3][row 0..9].
    std::array<std::array<int16_t, 10>, 3> DisplayInRowsWorkArray = {};
    std::array<std::array<int32_t, 10>, 4> DisplayInRowsBackWorkArray = {};
    std::array<std::array<int16_t, 10>, 4> DisplayInRowsWidthWorkArray = {};
    std::array<std::array<QString, 10>, 4> DisplayInRowsFormatWorkArray;
    int32_t MinuteExtendColorWork = 0;
    QString MinuteFontNameWork;
    int16_t MinuteFontSizeWork = 0;
    void LoadMinuteFontDefaults();
    // Position out of range gives an empty value (RETURN) or changes nothing (ASSIGN), as an
    // unknown attribute name does.
    QVariant RETURNColumnDefinerWorkArray(int32_t Pos1, const QString& What) const;
    void ASSIGNColumnDefinerWorkArray(int32_t Pos1, const QString& What, const QVariant& PassedValue);
    int16_t RETURNDisplayInRowsWorkArray(int32_t Pos1, int32_t Pos2) const;
    void ASSIGNDisplayInRowsWorkArray(int32_t Pos1, int32_t Pos2, int16_t PassedValue);
    int32_t RETURNDisplayInRowsBackWorkArray(int32_t Pos1, int32_t Pos2) const;
    void ASSIGNDisplayInRowsBackWorkArray(int32_t Pos1, int32_t Pos2, int32_t PassedValue);
    int16_t RETURNDisplayInRowsWidthWorkArray(int32_t Pos1, int32_t Pos2) const;
    void ASSIGNDisplayInRowsWidthWorkArray(int32_t Pos1, int32_t Pos2, int16_t PassedValue);
    QString RETURNDisplayInRowsFormatWorkArray(int32_t Pos1, int32_t Pos2) const;
    void ASSIGNDisplayInRowsFormatWorkArray(int32_t Pos1, int32_t Pos2, const QString& PassedValue);

    // Report columns of the minutes-only report: the column of each build-up field (0 when the
    // layout does not show it) and the column of the description.
    std::array<int32_t, 96> MinuteFieldColumns = {};
    int32_t MinuteDescriptionColumn = 0;

    // Marks of the report sheet.
    QString PageSep;
    QString OptionsHeaderTitle;
    bool KeepFoldState = false;
    bool SheetEventsMuted = false;

    // The tools that end the generator with a request; disabled by LockMainBar.
    QAction* ID_CalcPV = nullptr;
    void LockMainBar();
    void UnlockMainBar();

protected:
    void closeEvent(QCloseEvent* e) override;
};
