#pragma once

// What runs killed outright (kill -9, a crash) left behind: their browsers' folders in the
// temporary folder, their drafts' half-written files in the state folder. Each is locked while
// its run lives (systeme/abandons.hpp), so a live run's are kept, whatever the pids became.
namespace ormelis::demarrage {

// Removes them; nothing else is touched. Every failure is silent.
void nettoyer_restes();

} // namespace ormelis::demarrage
