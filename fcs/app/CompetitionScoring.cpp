#include "fcs/app/Competition.h"

// The main window's uses of the scoring-server link. Until the link is built
// into the application these do nothing, as with integration switched off.

void CCompetition::attachScoringServer(MatchClock::Services&) {}

void CCompetition::scoringMatchLoaded() {}

void CCompetition::scoringConfigurationAccepted() {}

ScoringServerHooks CCompetition::scoringHooksForConfiguration() { return {}; }

void CCompetition::scoringMatchLogWritten() {}

void CCompetition::scoringLogoApproval(int, bool) {}
