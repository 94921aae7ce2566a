#pragma once
#include "quotewin/buildup/PosteBuildUpPart.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// The view of the build-up sheet, owned by the build-up: the sheet, its bars and the header panel
// laid out, the task of the sheet just opened shown with its totals, the panel's check box and
// the font tools following the line under the cursor (PosteBuildUp_View.cpp).
class PosteBuildUpView : public PosteBuildUpPart {
public:
    using PosteBuildUpPart::PosteBuildUpPart;

    // The sheet and its panel laid out for the view.
    void ReEvaluateMinuteSize();
    // The view's layout in twips from the panel's size, the header's height, the check box and the
    // view: the sheet, the two bars at its right, the check box at its corner, the header under it.
    struct MinuteViewLayout {
        int frameTop = 0, frameWidth = 0;
        int descriptionWidth = 0;
        // The width of the reference, kind, line number and mode fields; none on a narrow frame.
        std::optional<int> narrowWidth;
        bool frameShown = true, barsShown = true;
        int sheetWidth = 0, sheetHeight = 0;
        int barLeft = 0, barTop = 0, barWidth = 0, bar1Height = 0, bar2Top = 0;
        int checkLeft = 0, checkTop = 0;
    };
    static MinuteViewLayout LayMinuteView(int panelHeight, int panelWidth, int frameHeight, bool ticked,
                                          bool nomenclature);
    // The task of the sheet just opened shown in the task tree and the view's header.
    void EmulateMinuteForm_Activate();
    // What the activation kept of the task: its display position, forced mode, cost total from
    // its sheet and error state.
    int32_t SharedRelativeBoxPosition = 0;
    bool TaskForcedMode = false;
    double PROldAmountOfMinute = 0;
    bool PROldWPRWrongData = false;
    // The totals of the open sheet in the view's header, "Recalcul requis !" when invalid. The
    // amounts are formatted again only when their figures differ by value from those the last
    // showing formatted, or the separators of numbers changed since.
    void ShowMinuteTotals();
    // The figures behind formatted texts of the header, kept with the texts they gave, compared
    // bit for bit (a negative zero formats apart from zero), with the separators the formatting
    // put in: all a text depends on. Units are appended to the texts at each showing.
    template <size_t N>
    struct FormattedFigures {
        std::array<double, N> figures{};
        std::array<QString, N> texts;
        QChar decimal, thousands;
        bool kept = false;
        bool Holds(const std::array<double, N>& now) const;
        void Keep(const std::array<double, N>& now);
    };
    // The task's quantities as the header last showed them.
    FormattedFigures<2> TaskQuantitiesShown;
    // The header panel's check box: the panel shown or hidden, and the debugging display of all
    // lines asked for with the right button.
    void SSCheck1_Click(int value);
    void SSCheck1_MouseDown(int button);
    // Timer1: the three font tools follow the attributes of the line under the cursor.
    void Timer1_Timer();

private:
    // The totals as the header last showed them (the recalculation asked for keeps none).
    FormattedFigures<4> totalsShown_;
};
