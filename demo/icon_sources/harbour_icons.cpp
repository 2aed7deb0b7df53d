// The icons of the harbour: the town, its piers, its people and boats.

#include "demo/icon_sources/icons.hpp"

namespace marrowick_icons {

namespace {

// --- Turfs: whole tiles ---

Draw planks(Rgba wood) {
  // The colour is captured by value because the drawing runs after this function has returned; a
  // reference to the parameter would dangle. The other drawings with parameters do the same.
  return [=](Canvas& c, Facing) {
    c.fill(wood);
    // Seams fall at y = 7, 15, 23 and 31, the last row of each 8-pixel board, so boards stay
    // evenly spaced when tiles are stacked.
    for (int y = 7; y < 32; y += 8) c.rect(0, y, 32, y + 1, shade(wood, 70));
    // One butt joint per board, stepped by 11 and wrapped at 32 so that neighbouring boards do not
    // break in line: x = 5, 16, 27, then 38 % 32 = 6.
    for (int row = 0; row < 4; ++row)
      c.rect((row * 11 + 5) % 32, row * 8, (row * 11 + 5) % 32 + 1, row * 8 + 7, shade(wood, 75));
  };
}

Draw cobbles(Rgba stone) {
  return [=](Canvas& c, Facing) {
    c.fill(shade(stone, 70));
    for (int row = 0; row < 4; ++row) {
      // Odd rows start at x = -4, so their first stone shows only columns 0 to 2 and their last,
      // at x = 28, columns 29 to 31. On adjoining tiles the two pieces make one 6-pixel stone.
      const int shift = row % 2 == 0 ? 0 : 4;
      for (int x = -shift; x < 32; x += 8)
        c.rect(x + 1, row * 8 + 1, x + 7, row * 8 + 7, shade(stone, 95 + (x + row * 3) % 10));
    }
  };
}

Draw sand(Rgba grain) {
  return [=](Canvas& c, Facing) {
    c.fill(grain);
    // Both multipliers are odd, so with i below 32 no column or row repeats and the 24 grains stay
    // scattered: (3, 5), (16, 12), (29, 19), (10, 26) and so on.
    for (int i = 0; i < 24; ++i) c.set((i * 13 + 3) % 32, (i * 7 + 5) % 32, shade(grain, 80));
  };
}

Draw wall(Rgba stone) {
  return [=](Canvas& c, Facing) {
    c.fill(stone);
    c.rect(0, 0, 32, 3, shade(stone, 140));
    c.rect(0, 29, 32, 32, shade(stone, 60));
    // Course lines at y = 3, 10, 17 and 24, between the light top edge and the dark foot.
    for (int row = 0; row < 4; ++row) c.rect(0, 3 + row * 7, 32, 4 + row * 7, shade(stone, 75));
  };
}

Draw bricks(Rgba clay) {
  return [=](Canvas& c, Facing) {
    c.fill(shade(clay, 55));
    for (int row = 0; row < 5; ++row) {
      const int shift = row % 2 == 0 ? 0 : 6;
      // Bricks are 10 by 6 with mortar 2 wide and 1 high. Row 0 starts at y = -2, so only its
      // lower 4 pixel rows show, and row 4 ends exactly at y = 32.
      for (int x = -shift; x < 32; x += 12) c.rect(x + 1, row * 7 - 2, x + 11, row * 7 + 4, clay);
    }
  };
}

Draw water(Rgba sea) {
  return [=](Canvas& c, Facing) {
    c.fill(sea);
    for (int row = 0; row < 4; ++row) {
      // Ripples start at x = 0, 9, 2 and 11. The remainder keeps the start below 16, so the far
      // end, 12 pixels on, stays inside the tile.
      const int x0 = (row * 9) % 16;
      c.line(x0, row * 8 + 4, x0 + 6, row * 8 + 2, 1, shade(sea, 115));
      c.line(x0 + 6, row * 8 + 2, x0 + 12, row * 8 + 4, 1, shade(sea, 115));
    }
  };
}

// --- Objects ---

Draw crate(Rgba wood, Rgba label) {
  return [=](Canvas& c, Facing) {
    c.rect(4, 6, 28, 30, shade(wood, 70));
    c.rect(6, 8, 26, 28, wood);
    // A line includes its end point while a rectangle stops before its far edge, so the braces end
    // at (25, 27) for a face that ends at (26, 28). The label comes later, to cover their
    // crossing.
    c.line(6, 8, 25, 27, 1, shade(wood, 60));
    c.line(25, 8, 6, 27, 1, shade(wood, 60));
    c.rect(12, 14, 20, 22, label);
  };
}

Draw barrel(Rgba wood) {
  return [=](Canvas& c, Facing) {
    c.ellipse(8, 6, 24, 30, shade(wood, 80));
    c.ellipse(10, 8, 22, 28, wood);
    // The hoops run the full 16 pixels of the barrel's box, so their ends stand slightly proud of
    // the curved sides at these heights.
    c.rect(8, 12, 24, 13, shade(wood, 50));
    c.rect(8, 23, 24, 24, shade(wood, 50));
  };
}

Draw disc(int size, Rgba colour, Rgba rim) {
  return [=](Canvas& c, Facing) {
    // Taking `hi` from `lo` keeps the full width when an odd size is halved downward. Size 10
    // gives 11 to 21 across and, with the shift of 4, 15 to 25 down.
    const int lo = 16 - size / 2, hi = lo + size;
    c.ellipse(lo, lo + 4, hi, hi + 4, rim);
    c.ellipse(lo + 1, lo + 5, hi - 1, hi + 3, colour);
  };
}

Draw lantern(bool lit) {
  return [=](Canvas& c, Facing) {
    // The glow goes first so that the body is drawn over it.
    if (lit) c.ellipse(4, 6, 28, 30, Rgba{255, 220, 120, 90});
    c.rect(13, 12, 19, 24, Rgba{120, 90, 40});
    c.rect(14, 14, 18, 22, lit ? Rgba{255, 230, 140} : Rgba{90, 80, 60});
    c.rect(15, 10, 17, 12, Rgba{60, 50, 30});
  };
}

// Tall: a pole from the foot of the tile to a lamp head over the tile to the north.
Draw lamp_post() {
  // The coordinates are fixed for a frame 32 wide and 64 high, with y growing downward: the halo
  // and head fill the upper tile and the foot ends at y = 64.
  return [](Canvas& c, Facing) {
    c.ellipse(0, 0, 32, 30, Rgba{255, 214, 110, 70});
    c.rect(15, 8, 17, 62, Rgba{40, 40, 46});
    c.rect(11, 60, 21, 64, Rgba{40, 40, 46});
    c.rect(11, 4, 21, 12, Rgba{40, 40, 46});
    c.rect(12, 5, 20, 11, Rgba{255, 226, 140});
  };
}

Draw puddle() {
  return [](Canvas& c, Facing) {
    c.ellipse(5, 14, 27, 26, Rgba{70, 100, 130, 200});
    c.ellipse(9, 16, 19, 21, Rgba{150, 180, 210, 200});
  };
}

Draw landmark() {
  return [](Canvas& c, Facing) {
    c.line(6, 6, 25, 25, 2, Rgba{220, 30, 30});
    c.line(25, 6, 6, 25, 2, Rgba{220, 30, 30});
  };
}

// --- Mobs and boats: a body that faces its direction ---

Draw gull() {
  return [](Canvas& c, Facing f) {
    c.ellipse(8, 12, 24, 26, Rgba{245, 245, 240});
    c.line(2, 16, 9, 19, 2, Rgba{150, 150, 160});
    c.line(23, 19, 29, 16, 2, Rgba{150, 150, 160});
    c.ellipse(13, 10, 19, 16, Rgba{250, 250, 250});
    // Only this mark changes with the facing; the body is the same in all eight frames. It takes
    // orange instead of `MARK`.
    c.mark(f, Rgba{240, 170, 40});
  };
}

Draw boat(Rgba hull, bool sail) {
  return [=](Canvas& c, Facing f) {
    // East and west lay the hull lengthwise across the frame; any other facing gets the upright
    // hull, which suits the north and south frames of a four-direction state.
    const bool across = f == Facing::East || f == Facing::West;
    if (across) {
      c.ellipse(2, 10, 30, 26, shade(hull, 70));
      c.ellipse(4, 12, 28, 24, hull);
    } else {
      c.ellipse(8, 2, 24, 30, shade(hull, 70));
      c.ellipse(10, 4, 22, 28, hull);
    }
    if (sail) c.rect(14, 6, 18, 20, Rgba{240, 236, 220});
    c.mark(f, MARK);
  };
}

Draw stall(Rgba stripe) {
  return [=](Canvas& c, Facing) {
    c.rect(3, 14, 29, 30, Rgba{130, 95, 60});
    c.rect(5, 16, 27, 22, Rgba{200, 170, 120});
    // Five pairs of 3-pixel stripes cover x = 1 to 31, overhanging the counter by 2 pixels on each
    // side.
    for (int x = 1; x < 31; x += 6) {
      c.rect(x, 4, x + 3, 13, stripe);
      c.rect(x + 3, 4, x + 6, 13, Rgba{245, 240, 230});
    }
  };
}

}  // namespace

// --- Areas: a faint wash with a dotted edge, as a map editor shows them ---

Draw area_wash(Rgba tint) {
  return [=](Canvas& c, Facing) {
    c.fill(Rgba{tint.r, tint.g, tint.b, 48});
    // Dots go on the top and left edges only: on adjoining tiles the next tile's dots close the
    // other two sides. The step of 4 divides 32, so the spacing carries across tiles.
    for (int i = 0; i < 32; i += 4) {
      c.set(i, 0, tint);
      c.set(0, i, tint);
    }
  };
}

Draw person(Rgba coat, Rgba hat) {
  return [=](Canvas& c, Facing f) {
    c.ellipse(9, 14, 23, 31, coat);
    c.ellipse(11, 4, 21, 14, Rgba{236, 200, 170});
    // Drawn after the head, whose box starts at y = 4, so the hat covers its top two rows and
    // rises one above it.
    c.rect(11, 3, 21, 6, hat);
    c.mark(f, MARK);
  };
}

std::vector<IconSpec> harbour_icons() {
  // Nothing is drawn here: each state holds a function to be called later for its frames. The
  // sizes must suit the fixed coordinates in those functions, which is why the lamp alone is 64
  // high. `form` is left out and stays `Form::Dmi`.
  return {
      {"areas.dmi",
       32,
       32,
       {{"town", Dirs::One, area_wash(Rgba{220, 180, 60})},
        {"streets", Dirs::One, area_wash(Rgba{180, 180, 180})},
        {"harbour", Dirs::One, area_wash(Rgba{40, 120, 220})},
        {"market", Dirs::One, area_wash(Rgba{220, 90, 60})},
        {"lighthouse", Dirs::One, area_wash(Rgba{250, 250, 250})}}},
      {"turfs.dmi",
       32,
       32,
       {{"planks", Dirs::One, planks(Rgba{158, 112, 66})},
        {"cobble", Dirs::One, cobbles(Rgba{150, 148, 140})},
        {"sand", Dirs::One, sand(Rgba{226, 206, 150})},
        {"wall", Dirs::One, wall(Rgba{100, 100, 108})},
        {"brick", Dirs::One, bricks(Rgba{250, 230, 220})},
        // Pale, because the game tints its water with its harbour blue.
        {"water", Dirs::One, water(Rgba{190, 220, 250})},
        {"deep", Dirs::One, water(Rgba{130, 160, 210})}}},
      {"objects.dmi",
       32,
       32,
       {{"crate", Dirs::One, crate(Rgba{176, 130, 80}, Rgba{230, 225, 210})},
        {"crate_fish", Dirs::One, crate(Rgba{176, 130, 80}, Rgba{70, 130, 200})},
        {"barrel", Dirs::One, barrel(Rgba{150, 100, 56})},
        {"bollard", Dirs::One, disc(10, Rgba{60, 60, 66}, Rgba{30, 30, 34})},
        {"lantern", Dirs::One, lantern(false)},
        {"lantern_lit", Dirs::One, lantern(true)},
        {"coin", Dirs::One, disc(8, Rgba{230, 190, 60}, Rgba{160, 120, 30})}}},
      {"lamp.dmi", 32, 64, {{"lamp", Dirs::One, lamp_post()}}},
      {"effects.dmi", 32, 32, {{"puddle", Dirs::One, puddle()}, {"x", Dirs::One, landmark()}}},
      {"mobs.dmi",
       32,
       32,
       {{"villager", Dirs::Four, person(Rgba{90, 110, 160}, Rgba{60, 50, 40})},
        {"fishmonger", Dirs::Four, person(Rgba{60, 140, 120}, Rgba{220, 220, 220})},
        {"keeper", Dirs::Four, person(Rgba{40, 50, 80}, Rgba{200, 40, 40})},
        {"gull", Dirs::Eight, gull()}}},
      {"boats.dmi",
       32,
       32,
       {{"rowboat", Dirs::Four, boat(Rgba{140, 80, 40}, false)},
        {"skiff", Dirs::Four, boat(Rgba{200, 200, 190}, true)}}},
      {"market.dmi",
       32,
       32,
       {{"stall", Dirs::One, stall(Rgba{200, 50, 50})}, {"stall_fish", Dirs::One, stall(Rgba{50, 90, 200})}}},
  };
}

}  // namespace marrowick_icons
