// The desktop shell's start-up: key, services, context on its own thread,
// window "main" with its web view, event loop.
#pragma once

namespace qv::coquille {

// Runs the program; returns its exit status once the window has closed.
// A failed start ends the process at once with a French line on stderr.
int lancerCoquille(int argc, char** argv);

}  // namespace qv::coquille
