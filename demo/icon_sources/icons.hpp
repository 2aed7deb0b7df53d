#pragma once

// The icon files of Marrowick, by part of the town, and the drawings they share.

#include <vector>

#include "demo/icon_sources/canvas.hpp"

namespace marrowick_icons {

/// The harbour: town, piers, people and boats.
std::vector<IconSpec> harbour_icons();
/// The lighthouse works, the power station, the tube post and the Tidewatch annexe.
std::vector<IconSpec> works_icons();
/// The lumber room's odd things, each drawn or written in an odd way, for the faults map.
std::vector<IconSpec> oddity_icons();

/// An area as a map editor shows it: a faint wash with a dotted edge.
Draw area_wash(Rgba tint);
/// Someone in a coat and hat, facing their direction.
Draw person(Rgba coat, Rgba hat);

}  // namespace marrowick_icons
