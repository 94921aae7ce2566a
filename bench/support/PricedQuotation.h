#pragma once
// A quotation priced as the contractor prices it before he prints, by the main window's global
// recalculation, so that its bill holds the selling prices a report spells and totals rather than
// the marks of tasks still to price.
#include "mainwin/MDIZX.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "printing/Recalcul.h"
#include "core/Globals.h"
#include "tests/support/ProgramUnderTest.h"

#include <QString>

namespace benchsupport {

// The progress windows of a global recalculation left to run to their end, and whatever the run
// asks answered.
inline void AnswerTheRecalculation() {
    ui::TestScript::Reset();
    for (int k = 0; k < 4; ++k)
        ui::TestScript::AnswerFormAs<Recalcul>([](Recalcul& window) {
            for (int waited = 0; window.isVisible() && waited < 600000; waited += 5)
                ui::LetTimePass(5);
        });
}

// The quotation open in `window` priced by the main window's global recalculation, as the
// contractor prices before he prints; false when the run did not reach its end.
inline bool PriceGlobally(testsupport::ProgramUnderTest& program) {
    AnswerTheRecalculation();
    program.Main().CalculGlobal();
    const bool ran = DialogNumber6 == -1;
    ui::TestScript::Reset();
    return ran;
}

} // namespace benchsupport
