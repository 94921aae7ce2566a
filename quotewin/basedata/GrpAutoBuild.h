#pragma once
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class Poste;
namespace GrpAutoBuildParts {
// A build-up line of the task as the recording reads it, and the two bases the recordings hold
// open.
struct TaskLine;
struct OpenBases;
// Deletes the bases held open where their type is known, so that any source of the dialog may make
// or destroy one.
struct OpenBasesRelease {
    void operator()(OpenBases* bases) const;
};
} // namespace GrpAutoBuildParts
namespace ui {
class CheckBox;
class ComboBox;
class CommandButton;
class Frame3D;
class OptionButton;
class OptionGroup;
class TextArea;
class TextBox;
class Timer;
} // namespace ui

// "Construire base de groupe à partir du devis": the leaf tasks of the quotation shown in its
// window, proposed one by one in screen order as groups of a group base, their kept build-up lines
// becoming the group's lines and, where the chosen article base lacks them, its articles. The walk
// moves when the window's timer starts it and when an answer is given; between answers nothing
// runs. Modal over the quotation window it reads.
class GrpAutoBuild : public QDialog {
    Q_OBJECT
public:
    explicit GrpAutoBuild(Poste& quotation, QWidget* parent = nullptr);
    ~GrpAutoBuild() override;

    ui::Frame3D* SSFrame1 = nullptr; // "Groupe en cours"
    ui::TextArea* GroupNameText = nullptr;
    ui::TextBox* Text1 = nullptr;     // reference
    ui::CheckBox* SSCheck1 = nullptr; // automatic references
    ui::TextBox* Text2 = nullptr;     // unit
    ui::TextBox* Text3 = nullptr;     // price
    ui::Frame3D* SSFrame2 = nullptr;  // the group base
    ui::ComboBox* Combo1 = nullptr;
    ui::CommandButton* Command1 = nullptr;
    ui::Frame3D* SSFrame3 = nullptr; // the article base
    ui::ComboBox* Combo2 = nullptr;
    ui::CommandButton* Command2 = nullptr;
    ui::OptionGroup* Option1 = nullptr;
    ui::CheckBox* SSCheck3 = nullptr; // costed lines only
    ui::CheckBox* SSCheck2 = nullptr; // lines pointed to the article base
    // "&Enregistrer ce groupe", "&Passer au groupe suivant", "&Toujours enregistrer", "&Annuler".
    std::array<ui::CommandButton*, 4> Command3{};
    ui::Timer* Timer1 = nullptr;

    void Command3_Click(int index);
    // The chooser on group bases (true) or article bases, its answer kept.
    void ListBaseFiles(bool groups);
    // A new group base (Command1) or article base (Command2).
    void Command1_Click();
    void Command2_Click();
    void SSCheck1_Click();
    // 0 when the proposal was written, or skipped as a name already there; -1 when refused.
    int BuildGroupFromTask();

    // What the walk has come to, for the caller and the tests.
    bool StopRequested() const { return stopRequested_; }
    bool AlwaysRecord() const { return alwaysRecord_; }
    const QString& GroupBaseFile() const { return groupBaseFile_; }
    const QString& ArticleBaseFile() const { return articleBaseFile_; }
    const QDateTime& OpeningTime() const { return openingTime_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // The task under the walk, as read when it was proposed.
    struct Task {
        QString index;
        QString label;
        double quantity = 0;
        bool byTotal = false;
    };
    void Build();
    void SetOpeningTime(const QDateTime& when);
    // --- The walk: from the task cursor's row on, to the next leaf task proposed (and recorded at
    // once under "Toujours enregistrer"), or to the end, which closes the window.
    void StartWalk();
    void Walk();
    void Propose();
    void MoveToNextTask();
    void EndWalk();
    // The answers that record: refused without both bases; the total-mode question.
    void Record(bool always);
    // --- The price box and the unit box.
    void Text3_GotFocus();
    void Text3_KeyPress(int& keyAscii);
    void Text3_LostFocus();
    void StopOnEnterOrEscape(int& keyAscii);
    // A chosen or created base: the rights and the article base's name checked, then kept.
    bool KeepGroupBase(const QString& folder, const QString& fileName);
    bool KeepArticleBase(const QString& folder, const QString& fileName, int pathNumber);
    void ShowBase(ui::ComboBox& combo, const QString& path);
    // The build-up lines of a task pointed to the article base once its group is committed; the
    // quotation modified.
    void PointLinesToArticleBase(const QString& task, const std::vector<int32_t>& lines);
    // --- The recordings in one transaction of both bases (GrpAutoBuild_Record.cpp). The groups
    // that "Toujours enregistrer" records one after the other share it for up to a second, so that
    // the bases are not opened, committed and closed again for every group; any other recording
    // is committed at once. Whenever the walk waits for an answer or ends, nothing is pending.
    int RecordProposal();
    // Both bases opened, checked and a transaction begun, the proposal under way noted as the
    // batch's first; false, with the Part's refusal shown, when a base cannot take the groups.
    bool OpenBatch();
    // The batch committed, the article base before the group base, then its lines pointed and the
    // bases closed. On a failure the group base keeps nothing of the batch (its articles may stay,
    // pointed to by no group), the walk is back at the batch's first proposal with "Toujours
    // enregistrer" off, the Part's message is shown, and false.
    bool CommitBatch();
    // Both bases rolled back and closed, the walk back at the batch's first proposal.
    void LoseBatch();
    // CommitBatch unless a group is under way (its own level open); true when nothing is pending
    // any more or a group is under way.
    bool CommitBetweenGroups();
    bool BatchDue() const;
    // The line's article added to the article base when it holds none equal.
    void AddArticleUnlessHeld(GrpAutoBuildParts::OpenBases& bases, const GrpAutoBuildParts::TaskLine& line);
    void Refuse(const QString& text, int icon, QWidget* focus = nullptr);

    // The proposal as it stood when a batch began: where the walk goes back to if it is lost.
    struct BatchStart {
        QString bookmark;
        Task task;
        int64_t referenceCounter = 0;
        QString automaticReference;
        std::array<QString, 4> boxes; // name, reference, unit, price
    };

    Poste& quotation_;
    Task task_;
    std::unique_ptr<GrpAutoBuildParts::OpenBases, GrpAutoBuildParts::OpenBasesRelease> batch_;
    BatchStart batchStart_;
    // The lines of each recorded task of the batch to point to the article base once committed.
    std::vector<std::pair<QString, std::vector<int32_t>>> pendingPoints_;
    int batchGroups_ = 0;
    // The machine's time since the batch began: what a failure may have to take up again.
    QElapsedTimer batchClock_;
    // The recording under way is one of "Toujours enregistrer" and may stay in the batch.
    bool batching_ = false;
    // The walk is moving: the answers other than "&Annuler" wait until it stops.
    bool inWalk_ = false;
    bool walking_ = false;
    bool ended_ = false;
    bool stopRequested_ = false;
    bool nextRequested_ = false;
    bool alwaysRecord_ = false;
    bool alwaysIgnoreTotalMode_ = false;
    bool alwaysAdjustTotalMode_ = false;
    bool ignoreDuplicateNames_ = false;
    bool priceCoefficientsAsked_ = false;
    bool applyPriceCoefficients_ = false;
    bool timeCoefficientsAsked_ = false;
    bool applyTimeCoefficients_ = false;
    bool negativePriceWarned_ = false;
    // "RWEP" on the article base: the user agreed to add its articles without their prices.
    bool articlesWithoutPrices_ = false;
    QString groupBaseFile_;
    QString articleBaseFile_;
    int articleBasePathNumber_ = 0;
    QString articleBaseName_;
    QDateTime openingTime_;
    QString referenceStamp_;
    int64_t referenceCounter_ = 0;
    QString automaticReference_;
};
