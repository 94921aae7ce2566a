/*
 * Builds the areas of one report over the same state and window link.
 */
#include "reportgen/engine/ReportEngine.h"

#include "reportgen/engine/ReportBuild.h"
#include "reportgen/engine/ReportPages.h"
#include "reportgen/engine/ReportProfiles.h"
#include "reportgen/engine/minutes/ReportMinutes.h"
#include "reportgen/engine/ReportSnapshots.h"

// The areas are created in member order, so a constructor must not use a later area.
ReportEngine::ReportEngine(ReportGenState& state, ReportWindowLink& window)
    : state_(state),
      window_(window),
      build_(std::make_unique<ReportBuild>(*this, state, window)),
      pages_(std::make_unique<ReportPages>(*this, state, window)),
      profiles_(std::make_unique<ReportProfiles>(*this, state, window)),
      minutes_(std::make_unique<ReportMinutes>(*this, state, window)),
      snapshots_(std::make_unique<ReportSnapshots>(*this, state, window)) {}

// Defined here because unique_ptr needs the complete area types.
ReportEngine::~ReportEngine() = default;
