#pragma once
// What the files of the virtual-base area share.
#include "bases/articles/VirtualRefresh.h"

class ShowRecord;

// The refresh's questions asked with the window's message boxes, its progress in ShowRecord.
class WindowPrompts : public VirtualRefresh::Prompts {
public:
    ShowRecord* progress = nullptr;
    void Error(const QString& text, const QString& title) override;
    void Warning(const QString& text) override;
    bool AskUpdate(const QString& text, const QString& title) override;
    void Showing(const QStringList& keys, const QString& baseName, const QString& folder) override;
};

// A problem of the refresh asked with Yes, No and Cancel: the message box's answer.
int AskProblem(const QString& problem);
