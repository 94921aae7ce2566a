#pragma once
#include "quotewin/shell/PosteArea.h"

#include "platform/db/DBEngine.h"

#include <QString>
#include <cstdint>

// The undo point, the save and the close of the window, owned by the window: the open undo
// point of the build-up view and where it was set, the save and the save-as through the window
// with the trimming of the backup folders, the close through the save prompt, the window's unload
// and what the close of the quotation resets. The undo tool's commands, the file menu, the close
// box and its timer stay on the window, which the link interfaces and the widgets reach.
class PosteSaveClose : public PosteArea {
    // The window sets and rolls back the point; its connections settle it before they close.
    friend class Poste;
    friend class PosteFileWindowLink;

public:
    using PosteArea::PosteArea;

    // How a close through the save prompt ended. The quit pass decides from it, never from which
    // slot happens to be current afterwards.
    enum class CloseResult {
        Closed,    // saved or discarded: the slot is free and the window goes
        Cancelled, // the user kept the quotation open
        Failed,    // the save or the close failed: the quotation stays open
        Refused,   // another close or a long operation was running: nothing was done
    };
    // The close of the file menu (index 3), or of the way out (33), with its result.
    CloseResult CloseQuotationWindow(bool onTheWayOut);
    // The save (saveAs 0) or the save as (-1, to path) with the message of its failure, then the
    // backup folders trimmed; false when it failed.
    bool SaveAndTrim(int saveAs, QString path, const QString& failure);
    void SaveAsThroughTheWindow();
    // The save-as dialog: the chosen path, "" when cancelled; versionSelected is left alone.
    void SaveAs(QString& dialogFileName, int& versionSelected);
    // Where the save-as dialog starts: the quotation folder of the settings when it is set, else
    // the folder of the last quotation, else the folder of the quotation last opened or saved.
    static QString SaveAsStartFolder();
    // The open build-up's figures written into its task and its sheet released; a failure is only
    // logged, the window's close or save goes on.
    void CloseOpenBuildUp();
    // The window goes: the lock on the quotation's file and the window's own workspace go with it.
    void Form_Unload();
    void CloseWPRForQuit();
    void ResetPosteAsUnload();

    // --- The undo point (PosteSaveClose_Undo.cpp)
    // Where the build-up sheet stood when the undo point was set; the undo reopens it there.
    struct UndoPlace {
        int32_t Row = -1;
        int32_t Column = -1;
        int32_t TopRow = -1;
        int32_t SelStartRow = 0;
        int32_t SelEndRow = 0;
        // The selection ran over whole rows (columns 1 to 256).
        bool WholeRows = false;
        QString TaskKey;
    };
    UndoPlace UndoPosition;
    // Commits the open undo point; false, after telling the user, when the file refused it (the
    // point then stays open and the quotation modified). Without `showTool` the undo tool keeps
    // its caption: the caller sets a new point or clears the tool itself.
    bool CommitUndoPoint(bool showTool = true);
    // Clears the undo point, and on the undo tool unless `showTool` is false.
    void ForgetUndoPoint(bool showTool = true);
    // The undo tool as it reads with no undo point, or naming the command it undoes. Its clicks
    // are not taken while it changes.
    static void ShowUndoTool(bool enabled, const QString& label);

private:
    // The open undo point: its workspace and its level, what is committed or rolled back and no
    // more. A window that goes with its point still open (the program's end) commits it.
    struct UndoPoint {
        db::WorkspacePtr workspace;
        int level = 0;
        UndoPoint() = default;
        UndoPoint(const UndoPoint&) = delete;
        UndoPoint& operator=(const UndoPoint&) = delete;
        ~UndoPoint() { Settle(); }
        // Commits what the point holds without asking anyone, and holds nothing after.
        void Settle();
    };
    UndoPoint undoPoint_;

    // What a failed save leaves: no transaction of its own.
    void LeaveNothingHalfWritten();
    void ReachWorkingCopy();
};
