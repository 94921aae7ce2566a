#pragma once
#include <QHash>
#include <QString>
#include <optional>

// The base a build-up line came from, as its DatabaseSource keeps it ("NN - name.ext"), and the
// rules by which a base window is found for such a base. One reading serves every command that
// moves data between lines and bases, so that they agree on which lines come from a valid base.
namespace BaseData {

struct SourceBase {
    int pathNumber = 0;
    QString fileName; // bare, as stored
};

// How a blank or non-numeric path number is read: the recording commands take folder 1, the
// go-to commands take no folder at all.
enum class BlankPath { AsFolderOne, AsNone };

// The path number from the first two characters, the name trimmed from the fifth on. Nothing for
// an empty reference, a path number outside 1 to 10, or a name that is not a bare name of its data
// folder (a folder, "..", a separator): such a line comes from no valid base.
std::optional<SourceBase> ReadSourceBase(const QString& databaseSource, BlankPath blank);
// The same reading over the lines of one command: the lines of one base share their source text,
// whose file is then looked up in its folder once.
class SourceBaseReader {
public:
    explicit SourceBaseReader(BlankPath blank) : blank_(blank) {}
    const std::optional<SourceBase>& Read(const QString& databaseSource);

private:
    BlankPath blank_;
    QHash<QString, std::optional<SourceBase>> read_;
};
// "NN - name": what lines recorded into a base carry and what the base windows are opened with.
QString SourceBaseText(int pathNumber, const QString& fileName);
// DataPaths(n) followed by the name.
QString SourceBasePath(const SourceBase& source);

// A name holding "[" whose first "]" stands five characters after it: an edition of a web base.
bool IsWebBaseName(const QString& name);
// The web question's test on a base text: "[" tenth and "]" fifth from the end.
bool EndsWithEditionCode(const QString& text);

// The refresh after a write: the name a window's base must start with (for an article base in
// an edition, the name up to its "["), nothing for names of four characters or fewer, paths out
// of 1 to 10 and bases that are neither article nor group bases.
struct RefreshKey {
    QString prefix; // upper case
    bool groupBase = false;
};
std::optional<RefreshKey> RefreshKeyOf(const QString& fileName, int pathNumber);
bool RefreshMatches(const RefreshKey& key, int pathNumber, const QString& windowFullName, int windowPath);

// The go-to: a window's full base name begins with the full path cut after its first "[".
bool GoToMatches(const QString& fullPath, const QString& windowFullName);

} // namespace BaseData
