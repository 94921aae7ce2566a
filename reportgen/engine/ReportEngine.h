#pragma once
#include <memory>

struct ReportGenState;
class ReportWindowLink;
class ReportBuild;
class ReportPages;
class ReportProfiles;
class ReportMinutes;
class ReportSnapshots;
class ReportEngine;

// What every area of the report engine starts from: the engine, through which it reaches the
// other areas, the state they share and the link to the window that shows the report (or none).
// An area lives as long as its engine and is never copied.
class ReportArea {
public:
    ReportArea(ReportEngine& engine, ReportGenState& state, ReportWindowLink& window)
        : engine_(engine), state_(state), window_(window) {}
    ReportArea(const ReportArea&) = delete;
    ReportArea& operator=(const ReportArea&) = delete;

protected:
    ~ReportArea() = default;

    ReportEngine& engine_;
    ReportGenState& state_;
    ReportWindowLink& window_;
};

// The report engine: the build, the pages and the profiles of one report, working on its state
// and reaching the window only through its link, so that a report is built and paged with a
// window or without one.
class ReportEngine {
public:
    ReportEngine(ReportGenState& state, ReportWindowLink& window);
    ~ReportEngine();
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    ReportGenState& State() { return state_; }
    ReportWindowLink& Window() { return window_; }
    ReportBuild& Build() { return *build_; }
    ReportPages& Pages() { return *pages_; }
    const ReportPages& Pages() const { return *pages_; }
    ReportProfiles& Profiles() { return *profiles_; }
    ReportMinutes& Minutes() { return *minutes_; }
    ReportSnapshots& Snapshots() { return *snapshots_; }

private:
    ReportGenState& state_;
    ReportWindowLink& window_;
    std::unique_ptr<ReportBuild> build_;
    std::unique_ptr<ReportPages> pages_;
    std::unique_ptr<ReportProfiles> profiles_;
    std::unique_ptr<ReportMinutes> minutes_;
    std::unique_ptr<ReportSnapshots> snapshots_;
};
