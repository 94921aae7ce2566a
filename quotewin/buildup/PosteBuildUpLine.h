#pragma once
#include "quotewin/buildup/PosteBuildUpPart.h"

#include <QString>
#include <array>
#include <cstdint>

// The edit of one build-up line, owned by the build-up: the line as it was before the edit (kept
// so that the pricing can tell what changed and a refused edit can put it back), the laying of a
// line into its row, and the typed numbers and field writes of the edited line.
class PosteBuildUpLine : public PosteBuildUpPart {
public:
    using PosteBuildUpPart::PosteBuildUpPart;

    // --- The line buffer (PosteBuildUpLine_Buffer.cpp)
    // Before a cell is changed: the edit's row, column, task, line and text recorded, the table
    // cursor on that line, the undo point "la saisie" opened and the buffer read. False, after
    // telling the user, when the line cannot be found.
    bool PrepareMinuteEdit();
    // The buffer from the record under the table cursor, with the task's and the line's totals.
    void ReadMinuteLineValues();
    // The buffer back into the record, the task's totals and the row; LineWasRestored is set.
    void SaveMinuteLineRecord();
    // The record under the table cursor laid into the row as the sheet shows a line.
    void WriteLineToMinuteRow(int32_t row);
    QString EditedTaskIndex;
    int32_t EditedLineNumber = 0;
    int32_t EditedRow = 0;
    int16_t EditedColumn = 0;
    QString TextBeforeEdit;
    int16_t EditedFieldCode = -1;
    QString LineRecordBookmark;
    std::array<double, 4> SavedTaskTotals{};
    std::array<double, 4> LineOldTotals{};
    bool LineWasRestored = false;
    bool RecalcingNomenclatureLine = false;

    // --- Typed numbers and field writes (PosteBuildUpLine_Typed.cpp)
    // 0 refused (the user was told), 2 a formula evaluated, -1 a number or an empty entry; on
    // acceptance the text holds the number to store, written with the local separator.
    int16_t EvaluateCellFormula(QString& text);
    // The text into the field of the edited line's record: a typed number for a number field, the
    // text with its double quotes as apostrophes for a text field. False, after telling the user,
    // when the record was not found or refused the value: the caller gives the cell its text back.
    bool WriteMinuteFieldValue(int16_t field, QString& text);
    static void NormalizeDecimalSeparator(QString& text);
};
