// The lumber room's odd things, for the faults map: a sprite two tiles tall, a picture with no
// Description, a sheet in indexed colour, and states of eight and of four directions for things
// that face the diagonals.

#include "demo/icon_sources/icons.hpp"

namespace marrowick_icons {

namespace {

Draw water_tower() {
  return [](Canvas& c, Facing) {
    const Rgba wood{130, 90, 56}, iron{70, 74, 84};
    c.rect(6, 4, 26, 30, wood);
    for (int y = 8; y < 30; y += 7) c.rect(6, y, 26, y + 2, iron);
    c.line(8, 30, 4, 63, 2, iron);
    c.line(23, 30, 27, 63, 2, iron);
    c.line(6, 40, 26, 54, 1, iron);
    c.line(26, 40, 6, 54, 1, iron);
    c.mark(Facing::South, MARK);
  };
}

Draw painting() {
  return [](Canvas& c, Facing) {
    c.rect(2, 2, 30, 30, Rgba{170, 130, 50});
    c.rect(5, 5, 27, 27, Rgba{90, 140, 200});
    c.rect(5, 20, 27, 27, Rgba{40, 80, 140});
    c.rect(14, 9, 18, 22, Rgba{240, 240, 230});
    c.rect(13, 7, 19, 10, Rgba{220, 60, 40});
    c.line(19, 8, 26, 5, 1, Rgba{255, 240, 150});
  };
}

// Few colours, so that the sheet fits a palette.
Draw stained_glass(Rgba a, Rgba b) {
  return [=](Canvas& c, Facing) {
    const Rgba lead{30, 30, 34};
    c.rect(4, 2, 28, 30, lead);
    c.rect(6, 4, 16, 15, a);
    c.rect(17, 4, 26, 15, b);
    c.rect(6, 16, 16, 28, b);
    c.rect(17, 16, 26, 28, with_alpha(a, 160));
  };
}

// A weathervane's arrow, pointing the way it faces.
Draw vane() {
  return [](Canvas& c, Facing f) {
    c.ellipse(13, 13, 19, 19, Rgba{60, 60, 66});
    const int dx = f == Facing::East || f == Facing::Northeast || f == Facing::Southeast   ? 1
                   : f == Facing::West || f == Facing::Northwest || f == Facing::Southwest ? -1
                                                                                           : 0;
    const int dy = f == Facing::South || f == Facing::Southeast || f == Facing::Southwest   ? 1
                   : f == Facing::North || f == Facing::Northeast || f == Facing::Northwest ? -1
                                                                                            : 0;
    c.line(15 - dx * 12, 15 - dy * 12, 15 + dx * 12, 15 + dy * 12, 2, Rgba{40, 40, 44});
    c.rect(14 + dx * 11, 14 + dy * 11, 18 + dx * 11, 18 + dy * 11, Rgba{220, 60, 40});
    c.mark(f, MARK);
  };
}

}  // namespace

std::vector<IconSpec> oddity_icons() {
  return {
      {"oddities/tall.dmi", 32, 64, {{"tower", Dirs::One, water_tower()}}},
      {"oddities/painting.dmi", 32, 32, {{"painting", Dirs::One, painting()}}, Form::NoDescription},
      {"oddities/stained_glass.dmi",
       32,
       32,
       {{"pane", Dirs::One, stained_glass(Rgba{200, 40, 50}, Rgba{40, 90, 200})},
        {"pane_gold", Dirs::One, stained_glass(Rgba{230, 190, 50}, Rgba{40, 150, 80})}},
       Form::Palette},
      {"oddities/vanes.dmi", 32, 32, {{"rose", Dirs::Eight, vane()}, {"arrow", Dirs::Four, vane()}}},
  };
}

}  // namespace marrowick_icons
