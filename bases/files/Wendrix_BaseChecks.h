#pragma once
#include "platform/basic/Error.h"
#include "platform/db/Database.h"

#include <QString>
#include <functional>

// The test of a base before a window shows it, and the upgrades that bring an old article base to
// the current layout. Every rebuild is made beside the base and takes its place in one rename
// once its rows are counted, so a failure leaves the base as it was.
namespace Wendrix {

// True when the article (or virtual) base at `path` may be opened: not in use by another user,
// in a folder that can be written, with a table `Articles`. A base whose `Description` or
// `Reference` is narrower than the current layout is widened first. Shows its own messages.
// With `checked`, a base that passes as it is comes back in it still open, so that the window
// opening it next shares the connection the test made instead of making another.
bool CheckArticleDatabase(const QString& path, db::DatabasePtr* checked = nullptr);
// True when the group base at `path` may be opened. Shows its own messages.
bool CheckGroupDatabase(const QString& path);
// Converts an article base of the engine's 2.0 format to 3.0, keeping the old file as
// "Ancienne version de <name>", and widens `Description` and `Reference` to 255 and 50. Answers
// the failure flag; on failure the base stays as it was.
bool ConvertArticleDatabase(const QString& path);
// The error box of an upgrade that could not be made ("Conversion impossible"): the file, the
// advice to check the write rights, the engine's error text.
void WarnConversionImpossible(const QString& path, const basic::Error& e);
// Deletes a database file left by a rebuild, when there is one; a failure is only logged.
void DeleteQuietly(const QString& path);

// Rebuilds the article base open in `base` in the current layout of its kind, every field it has
// kept by name, showing "rows/total" through `progress` every 14 rows. The base is closed on
// return whatever happens (the window reopens it). Answers true when the new file is in place.
bool AddMissingArticleFields(db::DatabasePtr& base, const std::function<void(const QString&)>& progress);

} // namespace Wendrix
