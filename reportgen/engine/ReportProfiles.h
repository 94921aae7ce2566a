#pragma once
#include "reportgen/engine/ReportEngine.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace sheet {
class Workbook;
}

// The report profiles: the template workbook with the layout work arrays, the report type and
// the settings saved as a .PFL file and read back (Generic.PFL at the first build, a personal
// profile on demand), and the list of the last personal profiles used.
class ReportProfiles : public ReportArea {
public:
    using ReportArea::ReportArea;

    // Generic.PFL into the template book (silently with LoadTheFile), and the template book kept
    // as Generic.PFL (GenrPro) with the report's column layout and the report-type flags.
    void LoadProfile(bool LoadTheFile);
    void RecordProfile(bool GenrPro);
    // Reads a profile into the template: the given path, Generic.PFL (LoadTheFile) or the
    // file dialog's; the path read comes back in XTernalProfilToLoad, ErrMet after a failure told.
    bool LoadProfile(bool LoadTheFile, bool& ErrMet, QString& XTernalProfilToLoad);
    // Back to the default template after a profile that could not be read.
    void AfterError();
    void ReadStoredMinuteLayout();
    void WriteProfileParameters();
    // The list of the last personal profiles, newest first; one routine writes it.
    static QString ProfileListPath();
    static QStringList ReadProfileList();
    static bool UsableProfileLine(const QString& line);
    static void AddToProfileList(const QString& path);
};
