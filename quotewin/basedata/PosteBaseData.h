#pragma once
#include "quotewin/buildup/PosteBuildUpPart.h"

#include "quotewin/basedata/BaseDataLines.h"

#include <QString>
#include <cstdint>
#include <vector>
#include <functional>
#include <map>
#include <memory>

class ShowRecord;

// The build-up view's commands that move data between the lines of the open task and the bases,
// owned by the build-up's commands: the data menu (the update of the selected lines from their
// bases, their recording as articles or as a group, their writing back into their own bases, the
// two launchers), the refresh of the base windows that show a base written into, and the roads
// from a line to its base (its article or group shown, the chooser on its base, a reference typed
// behind a base prefix).
class PosteBaseData : public PosteBuildUpPart {
public:
    using PosteBuildUpPart::PosteBuildUpPart;
    ~PosteBaseData();

    // --- The data menu (PosteBaseData_Frame.cpp): 3 the lines recorded as articles, 4 written
    // back into their own bases, 5 updated from them, 10 recorded as a group, 12 the base
    // converter started, 13 lines inserted from a spreadsheet file; any other index only runs the
    // frame. Every road out unlocks the windows.
    void MMnuDataItem_Click(int index);
    // The article or group windows that show any edition of the base refreshed (ForAdding for the
    // article windows).
    void RefreshSourceBaseWindows(const QString& BaseFileName, int32_t PathNumber, bool ForAdding);
    // The insertion of spreadsheet lines, which comes with the spreadsheet import: until then the
    // call is journaled and, when a caller sets it, answered by this hook.
    static inline std::function<void()> ImportExcelLines;

    // --- From a line to its base (PosteBaseData_Source.cpp)
    // The cursor line's article or group shown in its base window, the base opened when none shows it.
    void FindTheCurrentArticle();
    // The chooser opened on the cursor line's base with its keys, else the generic opening.
    void CallTheArticleBase();
    // An article window on the base, positioned on the reference.
    void PositionOnDatabaseFromUpdate(int16_t ThePathNum, const QString& TheFullFileName,
                                      const QString& TheReferenceToGet);
    // Each selected row's cell "PPPreference" replaced by the article of the prefix's base.
    void ReplaceMyReference();

    // The frame of one data command: what it remembered of the sheet, its progress window, and the
    // numbered user fields that stand for the lines shown in columns.
    struct Frame;

private:
    // The commands themselves, inside the frame.
    void UpdateSelectedLines(Frame& frame);
    void RecordArticles(Frame& frame);      // PosteBaseData_RecordArticles.cpp
    void WriteBack(Frame& frame);           // PosteBaseData_WriteBack.cpp
    void RecordGroup(Frame& frame);         // PosteBaseData_RecordGroup.cpp
    // Lines shown in columns: the selection stretched over the folded rows of its last carrier,
    // and each line of a carrier numbered for the command.
    void PrepareCarriedLines(Frame& frame);
    // The sheet laid again where the command found it.
    void RestoreSheet(Frame& frame);
    // The progress window of a recording, shown with its title; a line shown in it with the base
    // it goes to.
    ShowRecord& ShowProgress(Frame& frame, const QString& title);
    void ShowLineInProgress(Frame& frame, const BaseData::LineValues& line, const QString& base, const QString& folder);
    // A line written into a base dated now, and pointed to that base when `source` is given; a
    // failure leaves the line as it was (the base holds the article all the same).
    void StampLine(int32_t line, double now, const QString& source = {});
    // The lines first to last of the open task in line order, their user field numbered when
    // they are shown in columns.
    std::vector<BaseData::LineValues> ReadLines(const Frame& frame, int32_t first, int32_t last);
    // The lines' keys for the commands 3, 4 and 10: the user field of a line shown in columns is
    // its number for the command.
    QString UserFieldOf(const Frame& frame, int32_t line, const QString& stored) const;
};
