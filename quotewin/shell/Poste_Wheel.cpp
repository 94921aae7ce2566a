// The wheel over the sheet of the view in force moves its cursor three steps a notch, through the
// key handler where the view has one, so that three notches cost what three keys cost and the
// tools follow once, at the key up. Timer5 hides the bill's technical columns again after the user
// dragged its headings.
#include "quotewin/shell/Poste.h"

#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/MouseWheel.h"
#include "quotewin/Log.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/bill/PosteBillInput.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpInput.h"
#include "quotewin/environment/PosteEnvironment.h"

namespace {

// The hook off for the time of the handler, back on every way out.
class WheelPaused {
public:
    explicit WheelPaused(ui::MouseWheel* wheel) : wheel_(wheel) {
        if (wheel_)
            wheel_->SetEnabled(false);
    }
    ~WheelPaused() {
        if (wheel_)
            wheel_->SetEnabled(true);
    }
    WheelPaused(const WheelPaused&) = delete;
    WheelPaused& operator=(const WheelPaused&) = delete;

private:
    ui::MouseWheel* wheel_;
};

// The technical columns of the bill, and the heading sizes the bill is shown with.
constexpr int kTechnicalFrom = 10, kTechnicalTo = 26;
constexpr int kBillHeadingHeight = 255, kBillRowHeadingWidth = 1600;

} // namespace

void Poste::MWheel1_WheelScrolled(int direction) {
    if (WindowsLocked || state_.Quitting)
        return;
    WheelPaused paused(MWheel1);
    const QString& view = TheWhereAmIStringValue;
    try {
        if (view == QLatin1String("A") || view == QLatin1String("B"))
            bill_->Input().Wheel(direction);
        else if (view == QLatin1String("M") || view == QLatin1String("N"))
            buildUp_->Input().Wheel(direction);
        else if (view == QLatin1String("E"))
            environment_->WheelEnvironment(direction);
    } catch (const std::exception& e) {
        qCDebug(lcQuotewin) << "quotation window: a wheel notch stopped:" << e.what();
    }
}

void Poste::Timer5_Timer() {
    Timer5->SetEnabled(false);
    LogFailureOf("bill: the technical columns hidden again", [this] {
        sheet::Workbook& bill = *state_.BillBook;
        bill.Layout().SetColHidden(kTechnicalFrom, kTechnicalTo, true);
        bill.Display().SetHeadingSizes(kBillHeadingHeight, kBillRowHeadingWidth);
    });
}
