// Starting a verified installer: written to a new private folder (0700,
// created exclusively), made executable for its owner only, and started
// detached (its own session, no shell, no inherited descriptors) with the
// given arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv::coquille {

// The installer's path; throws std::runtime_error with the reason.
std::string ecrireInstallateur(std::string_view octets, const std::string& dossierTemporaire);

// Starts `programme` with `arguments` detached from this process, its
// standard output and errors appended to the file `journal` (created 0600
// with its folder; /dev/null when empty or impossible to open); throws
// std::runtime_error with the reason.
void lancerDetache(const std::string& programme, const std::vector<std::string>& arguments,
                   const std::string& journal = {});

}  // namespace qv::coquille
