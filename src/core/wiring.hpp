#pragma once

namespace varnix {

// Connects the spine's seams to the subsystems that exist.
void wireSubsystems();

}  // namespace varnix
