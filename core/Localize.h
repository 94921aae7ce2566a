#pragma once
#include "platform/db/DBEngine.h"

#include <QString>

// The database workspace of every quotation, base and buffer the program opens; set once at
// start-up by Localize::InitWorkspace.
inline db::WorkspacePtr TheWorkspace;

// The one place through which the system's words pass.
namespace Localize {

// Every text shown to a user; the interface is French, so the text comes back as it is. The
// interface's language never changes while the program runs: a text made of translations may be
// made once and shown again.
QString TranslateText(const QString& text);
// Every technical literal that must never be translated (SQL, file, table and field names, keys,
// keywords of the dialog exchange); it comes back as it is.
QString KeepLiteral(const QString& text);
// A French keyword of the environment, the report templates and the defined names in the language
// of `code`: "FR" keeps it, "EN" converts it by the table; anything else shows "Bad parameter
// passed in CVMULTILANG !" and keeps it.
QString CvMultiLang(const QString& keyword, const QString& code);

// TheWorkspace = the database engine's default workspace.
void InitWorkspace();

} // namespace Localize
