#pragma once
#include <QString>
#include <vector>

class ReportGen;
struct ReportGenState;

// The report options of the toolbar that the profile keeps in its parameter cells (sheet 2,
// column 1 of the template book: 0 off, -1 on), the price validity the report requires, and the
// reset to a blank report. Each option is one row of a table read by one toggle routine; the
// options that ask before they change carry their question in that row.
class ReportOptions {
public:
    explicit ReportOptions(ReportGen& window);
    ReportOptions(const ReportOptions&) = delete;
    ReportOptions& operator=(const ReportOptions&) = delete;

    // What an option's question decides when the user answers Yes.
    enum class OnYes {
        Toggle,          // the option switched and the report rebuilt
        MinuteModeRecalc // the option off, then the generator ends asking for the minute mode
    };
    // When the question is asked (otherwise the option switches at once).
    enum class AskWhen { Never, Always, SwitchingOn, SwitchingOff };
    struct Option {
        const char* tool;
        bool ReportGenState::*flag;
        int cell;
        AskWhen ask;
        QString question; // CR and CRLF as the user sees them
        QString title;
        int buttons; // ui::MsgBox flags
        OnYes onYes;
    };
    // The five options in the order of the toolbar's help.
    static const std::vector<Option>& Table();
    static const Option* Find(const QString& tool);

    // A click on one of the option tools, the two price-validity tools or ID_Reinit.
    void Command(const QString& tool);
    // The tools pressed as the flags read by the last build say.
    void ShowOptionStates();

private:
    // The question is skipped by the quotation's or the report's kind.
    bool QuestionWaived(const Option& o, bool switchingOn) const;
    void Set(const Option& o, bool on);
    void ShowState(const Option& o);
    void Toggle(const Option& o);
    void PriceValidity(bool costOnly);
    void Reinit();

    ReportGen& w_;
};
