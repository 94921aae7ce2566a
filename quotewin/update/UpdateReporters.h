#pragma once
// The two ways the problems of a line update reach the user: the lines of the report file of a
// whole update (engine mode), and the questions of the build-up sheet (sheet mode).
#include "quotewin/update/LineUpdate.h"

#include <QElapsedTimer>
#include <QString>
#include <optional>

namespace fs {
class File;
}
class ShowRecord;

// The report's lines of one task: its heading before the first of them, "Erreur en ligne 0000"
// and the problem's text. A report that can no longer be written ends the call.
class ReportLines : public UpdateReporter {
public:
    ReportLines(fs::File& report, const QString& heading) : report_(report), heading_(heading) {}
    bool Problem(const UpdateProblemInfo& problem) override;
    void CurrencyMissing(int line, const QString& code) override;
    bool ZeroDiscount(int line, const QString& reason) override;

    // An error line was written (a zero-discount notice is not one).
    bool ErrorsWritten() const { return errors_; }
    // The report could not be written.
    bool WriteFailed() const { return failed_; }

    // The texts after the line number.
    static QString ProblemText(const UpdateProblemInfo& problem);

private:
    bool Write(int line, const QString& text);
    fs::File& report_;
    QString heading_;
    bool headingWritten_ = false;
    bool errors_ = false;
    bool failed_ = false;
};

// The questions of the build-up sheet: Yes (or OK) goes on with the next line, No ends the call.
class SheetQuestions : public UpdateReporter {
public:
    SheetQuestions(bool oneLine, bool quietSingleMiss, ShowRecord* shown)
        : oneLine_(oneLine), quiet_(quietSingleMiss), shown_(shown) {}
    bool Problem(const UpdateProblemInfo& problem) override;
    void CurrencyMissing(int line, const QString& code) override;
    bool ZeroDiscount(int line, const QString& reason) override;
    void Found() override { found_ = true; }
    void Showing(const std::array<QString, 5>& values, int line, const QString& name, const QString& folder,
                 int pathNumber, bool web) override;

    bool ArticleFound() const { return found_; }
    void BeforeQuestion() override;

private:
    // The line shown, put into the window's labels only when the window can paint: before
    // pending events run and before a question.
    struct ShownLine {
        std::array<QString, 5> values;
        int line = 0;
        QString name, folder;
        int pathNumber = 0;
        bool web = false;
    };
    void Present();
    std::optional<ShownLine> pending_;
    bool oneLine_;
    bool quiet_;
    ShowRecord* shown_;
    bool currencyWarned_ = false;
    bool found_ = false;
    QElapsedTimer sinceEvents_;
};
