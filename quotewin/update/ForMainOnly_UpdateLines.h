#pragma once
#include "quotewin/update/UpdateChoices.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace fs {
class File;
}
class Poste;
class KeptBases;

namespace ForMainOnly {

// The choices and the bases the update dialog left in Update.TMP.
struct UpdateRequest {
    UpdateChoices choices;
    QStringList bases;
};
// Update.TMP of the temporary folder; nullopt when it is missing, shorter than its choices or
// holds anything but "Y" and "N" in them: such a file chooses no base.
std::optional<UpdateRequest> ReadUpdateRequest();

// The update of the lines firstLine to lastLine of a task of the current quotation from their
// article bases. Engine mode (fromSheet 0) walks the whole task, touches only the lines of the
// chosen bases and writes its findings into the open report; linesReported comes back -1 once it
// wrote an error line. Sheet mode (fromSheet -1) asks about each problem instead and sets
// linesReported -1 once a line's article was found; with forcedBase and forcedReference every line
// is sought by that reference in that base, and forcedBaseMissed comes back -1 when the last
// line's base or article was missing. Every write of the call is inside the quotation's
// transaction: a failure of the file takes the call back with a message.
void UpdateLinesFromDatabases(int16_t& firstLine, int16_t& lastLine, QString& taskIndex, int16_t& fromSheet,
                              int16_t& linesReported, fs::File* report, QStringList& chosenBases,
                              QString& taskHeading, std::array<QString, 17>& choices, QString& forcedBase,
                              QString& forcedReference, int16_t& quietSingleMiss, int16_t& forcedBaseMissed);

// While one lives, the engine's calls keep the bases they open for the next tasks of the run.
class KeepBasesForRun {
public:
    KeepBasesForRun();
    ~KeepBasesForRun();
    KeepBasesForRun(const KeepBasesForRun&) = delete;
    KeepBasesForRun& operator=(const KeepBasesForRun&) = delete;

private:
    std::unique_ptr<KeptBases> bases_;
};

} // namespace ForMainOnly
