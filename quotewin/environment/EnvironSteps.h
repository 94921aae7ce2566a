#pragma once
#include <QString>
#include <QStringList>
#include <exception>

// The steps of a long environment operation (a refresh, a change of pricing mode): a step that
// fails is skipped so that the others still run, and the steps left out are named to the user in
// one message at the end instead of being lost.
class EnvironSteps {
public:
    // Runs `step`; a failure is logged and the step's name kept for the summary. True when it ran.
    template <class Step> bool Run(const QString& name, Step&& step) {
        try {
            step();
            return true;
        } catch (const std::exception& e) {
            Failed(name, e.what());
            return false;
        }
    }
    // Notes a step left out for a reason found by the caller (a sheet the workbook lacks).
    void Failed(const QString& name, const char* why);
    const QStringList& FailedSteps() const { return failed_; }
    // The message naming the steps left out; nothing when every step ran.
    void ShowSummary() const;

private:
    QStringList failed_;
};
