/*
 * Logs each step failure with its reason as it comes, and keeps the step's name once, in order of
 * first failure, so that the closing warning box lists names without reasons.
 */
#include "quotewin/environment/EnvironSteps.h"

#include "core/Localize.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/Log.h"

void EnvironSteps::Failed(const QString& name, const char* why) {
    qCWarning(lcQuotewin) << "environment:" << name << "left out:" << why;
    if (!failed_.contains(name))
        failed_ << name;
}

void EnvironSteps::ShowSummary() const {
    if (failed_.isEmpty())
        return;
    QString text = Localize::TranslateText(
        QStringLiteral("Les opérations suivantes n'ont pas pu être effectuées dans l'environnement :"));
    for (const QString& name : failed_)
        text += QStringLiteral("\r- ") + name;
    ui::MsgBox(text, ui::vbExclamation, QString());
}
