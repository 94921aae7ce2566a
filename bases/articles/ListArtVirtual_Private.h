#pragma once
// What the files of the virtual-base area share.
#include "bases/articles/VirtualRefresh.h"

#include <QElapsedTimer>
#include <QStringList>

class ShowRecord;

// The refresh's questions asked with the window's message boxes, its progress in ShowRecord.
class WindowPrompts : public VirtualRefresh::Prompts {
public:
    ShowRecord* progress = nullptr;
    void Error(const QString& text, const QString& title) override;
    void Warning(const QString& text) override;
    bool AskUpdate(const QString& text, const QString& title) override;
    void Showing(const QStringList& keys, const QString& baseName, const QString& folder) override;
    // The article last given to Showing put in the window now: before a question about it.
    void ShowPending();

private:
    // The window follows the articles at the pace an eye reads them; laying out and painting its
    // labels for each of a hundred articles would cost more than refreshing them.
    static constexpr int kRefreshMs = 100;
    QElapsedTimer shown_;
    bool pending_ = false;
    QStringList keys_;
    QString baseName_, folder_;
};

// A problem of the refresh asked with Yes, No and Cancel: the message box's answer.
int AskProblem(const QString& problem);
