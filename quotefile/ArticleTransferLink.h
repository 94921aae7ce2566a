#pragma once
#include <QString>
#include <cstdint>

// What the article and group windows need of the current quotation window to insert the blocks of
// the transfer file into its open build-up sheet, without the bases depending on the window's
// library above them. The quotation window implements it.
class ArticleTransferLink {
public:
    virtual ~ArticleTransferLink() = default;

    // Commits the pending undo point; with closeAllTrans false in the build-up view, opens the
    // next one labelled "&Annuler " + the text.
    virtual void CommitAndBeginTrans(bool closeAllTrans, const QString& menuTextPassed) = 0;
    // Takes the build-up sheet back to the last undo point.
    virtual void RollBackTheTrans() = 0;
    // Reads the transfer file `fileHandlingData` of the temporary folder and inserts one build-up
    // line per block at the current line of the open build-up sheet (15-line blocks for groups,
    // 17 for a virtual base, else 16); `succeeded` true when lines were inserted, false without an
    // open sheet or without the file.
    virtual void MinuteInsertArticles(bool groupInserting, bool importWithNoPriceOff, const QString& fileOfBaseOne,
                                      const QString& firstBmk, int32_t& currentLine, bool replaceTheCurrentSelection,
                                      const QString& fileOfBase, const QString& fileHandlingData, bool thatWasAVDB,
                                      bool& succeeded) = 0;
    // Recalculates the open build-up sheet and shows it again.
    virtual void MinuteRecalcTask() = 0;
    // True while the open sheet's figures wait for a recalculation; an insertion that has just
    // recalculated the sheet leaves it false.
    virtual bool MinuteIsWrong() const = 0;
    // Bit set of the quotation's options (bit value 8: close the article window after a
    // successful insertion) and the option of insertions at net price.
    virtual int16_t EnvirWordValue() const = 0;
    virtual bool ImportWithNoPriceOffValue() const = 0;
};

// The window of the current slot, nullptr when it has none or it does not offer the link.
ArticleTransferLink* CurrentArticleTransferLink();
