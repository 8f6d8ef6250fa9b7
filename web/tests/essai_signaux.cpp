// The tests' processes set what the program sets at start-up (main.cpp): a write to the pipe of
// a browser that died fails with EPIPE instead of ending the tests.
#include "systeme/signaux_arret.hpp"

namespace {

const bool sigpipe_ignore = (ormelis::systeme::ignorer_sigpipe(), true);

} // namespace
