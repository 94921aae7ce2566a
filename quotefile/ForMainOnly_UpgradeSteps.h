#pragma once
#include <QString>

// The upgrade steps that bring an older quotation file to the current layout, one format version
// each. The version check (ForMainOnly_VersionCheck.h) runs them in turn on its scratch copy.
namespace ForMainOnly {

// The steps, in chain order. Each works on `path`, shares `backupDone` with the other steps
// of a run and reports `failed`; each records its version only when it succeeded.
void ConvertTo420(const QString& path, bool& failed, bool& backupDone);
// Also the reindex command: task flags, whole-minute order and header lines rebuilt.
void ConvertTo422(const QString& path, bool& failed, bool& backupDone);
void ConvertTo424(const QString& path, bool& failed, bool& backupDone);
void AddBordereauFields(const QString& path, bool& failed, bool& backupDone);
void RunConvertText(const QString& path, bool& failed, bool& backupDone);
void AddCustomColumnFields(const QString& path, bool& failed, bool& backupDone);
void WidenReferenceField(const QString& path, bool& failed, bool& backupDone);

} // namespace ForMainOnly
