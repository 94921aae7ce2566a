#pragma once
#include "bases/articles/ArticleSideWindow.h"
#include "bases/articles/ListArtMatrixArea.h"

#include <QString>

// The article window's side of its three side windows (the calculation sheet, the picture and the
// long text of the current article): the opening of each from its tool, the writing of each
// attachment from the record into its scratch file of the temporary folder, their unload with the
// window, the reload of those open for this window by the follow-up, and the upgrade of an old
// base that lacks the attachment fields. One routine opens and one reads for all three, driven by
// the table of the side windows in the source file.
class ListArtSideWindows : public ListArtMatrixArea {
public:
    using Kind = ArticleSideWindow::Kind;
    using ListArtMatrixArea::ListArtMatrixArea;

    // The opening family.
    void ShowArticleSide(Kind kind);
    void ShowArticleCalc() { ShowArticleSide(Kind::Calc); }
    void ShowArticleText() { ShowArticleSide(Kind::Text); }
    void ShowArticleGraphic() { ShowArticleSide(Kind::Picture); }

    // The reading family: the current article's attachment written to TempFolder + `ScratchFile`
    // (the calculation sheet's row and column counts handed over in DialogNumber4 and 5); Failed
    // -1 when the caller must not load the side window.
    void ReadArticleSide(Kind kind, int& Failed, const QString& ScratchFile);
    void ReadArticleCalc(int& Failed, const QString& ScratchFile) { ReadArticleSide(Kind::Calc, Failed, ScratchFile); }
    void ReadArticleText(int& Failed);
    void ReadArticleGraphic(int& Failed);

    // Unloads the side windows open for this window: calculation sheet, picture, long text.
    void UnloadArticleSheets();
    // The two-state tools ID_Calcul, ID_Text, ID_Graphic; false for any other tool.
    bool ToolClick(const QString& toolId);
    // The follow-up's reload of the side window of that kind, when it is open for this window:
    // reading routine, then its load; never a recording.
    void ReloadSide(Kind kind);
    // The side window of that kind when it is open for this window.
    ArticleSideWindow* OpenFor(Kind kind) const;

    // The attachment upgrade of an old base; true when the new base is in place (the window then
    // closes); on failure the window takes its base back.
    bool AddMissingFields();
    // The scratch file of a side window in the temporary folder.
    static QString ScratchFile(Kind kind);
    // Whether the base was upgraded by the last reading.
    bool JustUpgraded() const { return justUpgraded_; }

private:
    QString CaptionFor(Kind kind, const QString& editPrefix, const QString& consultationPrefix) const;
    bool justUpgraded_ = false;
};
