#pragma once
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <QKeySequence>
#include <functional>

class ListArtMatrix;
class QAction;
class QLabel;
class QMenu;

// Whether each side window is loaded: from the start of its opening until it unloads.
inline bool ArticleSheetWindowOpen = false;
inline bool ArticleTextWindowOpen = false;
inline bool ArticleGraphicWindowOpen = false;

// What the three side windows of an article window have in common: the calculation sheet, the
// picture and the long text of the current article each exist once in the program, belong to one
// article window at a time (IdentifiedID, that window's MyID), show its current article, float
// above the main window, press their tool on the article window while loaded and release it when
// they unload. A side window reaches its article window only through Owner(), which answers
// nullptr once that window has gone or its slot serves another; the side window then unloads.
class ArticleSideWindow : public QWidget {
    Q_OBJECT
public:
    // In the order in which the article window unloads them.
    enum class Kind { Calc = 0, Picture = 1, Text = 2 };

    ~ArticleSideWindow() override;

    // The side window of that kind while one is loaded, nullptr otherwise.
    static ArticleSideWindow* Loaded(Kind kind);
    // The scratch files of the side windows have fixed names in the user's temporary folder: one
    // instance of the program holds them at a time, from the opening of its first side window to
    // the unload of its last. True when this instance holds them (taking them now when needed);
    // false, after telling the user, while another one does.
    static bool HoldScratchFiles();
    // The lock file that stands for them.
    static QString ScratchLockFile();
    Kind WindowKind() const { return kind_; }

    int IdentifiedID = -1;
    // "Données non disponibles", shown while the article has no attachment.
    QLabel* Label1 = nullptr;

    // Loads the current article of the article window from the scratch file that its reading
    // routine has just written.
    virtual void EmulateWKSLoading() = 0;
    // The follow-up's reload: the content hidden and "Chargement..." shown while the scratch file
    // is written, then the label back to its text.
    virtual void BeginReload();
    virtual void EndReload();

    ListArtMatrix* Owner() const;
    // The unload: the window's own steps, its tool released, its flag down. The window is
    // deleted once control returns to the event loop.
    void Unload();
    bool Unloaded() const { return unloaded_; }

    // The window's place and size on the screen, in twips.
    QRect WindowTwips() const;
    void SetWindowTwips(int left, int top, int width, int height);
    // Neither minimised nor maximised.
    bool NormalState() const;
    void SetNormalState();

    // Between the window's activation and its deactivation.
    bool Active() const { return active_; }
    // Runs the activation or the deactivation now, when the window is not already so; the window
    // system tells the same later, which then changes nothing.
    void ActivateNow();
    void DeactivateNow();

    // The bookmark of the article shown, "" when none.
    const QString& ShownBookmark() const { return shownBookmark_; }

protected:
    // The load's common steps: the id of DialogNumber10, the owner, the tool pressed.
    ArticleSideWindow(Kind kind, ListArtMatrix& owner, const QString& name);

    virtual void Form_Activate() {}
    virtual void Form_Deactivate() {}
    // The window's own steps of the unload, before its tool is released.
    virtual void Form_Unload() {}
    virtual void Form_Resize() {}

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // The owner's edit layout (1); the other two are consultation.
    bool EditMode() const;
    // The previous (0) or next (1) article, through the owner's grid as its Up and Down keys move
    // it: the window records what it has pending first, as the grid taking the focus would make
    // it, and takes the focus back, on `back`, afterwards.
    void MoveArticle(int direction, QWidget* back);
    // A menu entry named for the tests, its keys working while the window is active.
    QAction* AddMenuEntry(QMenu* menu, const char* name, const char* caption, const QKeySequence& keys,
                          std::function<void()> run);
    // Places the owner's recordset on the owner's current article; the shown bookmark follows.
    // False when there is no current article (nothing changes then).
    bool TakeCurrentArticle();

    QString shownBookmark_;

private:
    void PressTool(bool pressed);

    Kind kind_;
    QPointer<ListArtMatrix> owner_;
    bool active_ = false;
    bool unloaded_ = false;
    bool resizing_ = false;
    // The place asked for, kept exact while the window stands where it was put.
    QRect twips_;
};
