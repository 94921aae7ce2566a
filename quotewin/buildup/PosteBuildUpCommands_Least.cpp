// The commands of the build-up view that come with the build-up's own screen and data commands:
// until then each records its call on the window, with its arguments.
#include "quotewin/buildup/PosteBuildUpCommands.h"

#include "quotewin/shell/PosteState.h"

void PosteBuildUpCommands::CallTheArticleBase() {
    state_.Journal(QStringLiteral("CallTheArticleBase()"));
}

void PosteBuildUpCommands::FindTheCurrentArticle() {
    state_.Journal(QStringLiteral("FindTheCurrentArticle()"));
}
