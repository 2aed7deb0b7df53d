// The icons of the lighthouse works, the power station, the tube post and the Tidewatch annexe.
//
// Overlays are drawn to be read apart from what they lie on: a light sits where no other light
// does, a door covers the locker's opening, a screen fills the console's frame, so that a missing
// or misplaced overlay shows as a gap or a doubled piece.

#include <string>

#include "demo/icon_sources/icons.hpp"
#include "demo/icon_sources/junctions.hpp"

namespace marrowick_icons {

namespace {

constexpr Rgba CLEAR{0, 0, 0, 0};
constexpr Rgba STEEL{150, 156, 166};
constexpr Rgba DARK_STEEL{70, 74, 84};
// The fourth number is the alpha, so this colour is see-through; WINDOW takes it as its body, and
// a change here changes the pane under its rims and bars.
constexpr Rgba GLASS{170, 220, 240, 140};

// Pads 0 to 9 with a zero, so 7 gives "07" and 12 stays "12"; 100 would come out as three digits.
// The same text serves for the "plant-07" state names and for the label drawn on the pot, which
// keeps the two in step.
std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// --- Ground ---

Draw starfield(Rgba sky, int stars) {
  // The values are captured by copy because the returned Draw is kept in a StateSpec and run later
  // by draw_states, long after these parameters are gone. The other drawings with parameters do
  // the same.
  return [=](Canvas& c, Facing) {
    c.fill(sky);
    for (int i = 0; i < stars; ++i) {
      // Fixed steps scatter the stars the same way on every run: star 0 lands at 5,3, star 1 at
      // 16,22 and star 2 at 27,9. Both steps are odd, so no column or row repeats within the first
      // 32 stars.
      const int x = (i * 11 + 5) % 32, y = (i * 19 + 3) % 32;
      c.set(x, y, Rgba{230, 230, 255});
      // Stars 0, 3, 6 and so on get a dimmer companion on their right. That pixel would leave a
      // 32-pixel tile if x were 31, which first happens at star 14; the calls ask for 9 and 6
      // stars.
      if (i % 3 == 0) c.set(x + 1, y, Rgba{150, 150, 200});
    }
  };
}

// Left as the map around it has it: a dashed outline with a question mark.
Draw template_noop() {
  return [](Canvas& c, Facing) {
    // Dashes of two pixels with gaps of two. The step of 4 divides 32 and opposite edges use the
    // same offsets, so the outlines of adjoining tiles stay in phase.
    for (int i = 0; i < 32; i += 4) {
      c.rect(i, 0, i + 2, 1, Rgba{220, 60, 200});
      c.rect(i, 31, i + 2, 32, Rgba{220, 60, 200});
      c.rect(0, i, 1, i + 2, Rgba{220, 60, 200});
      c.rect(31, i, 32, i + 2, Rgba{220, 60, 200});
    }
    c.text(10, 8, "?", 4, Rgba{220, 60, 200});
  };
}

Draw gallery_glass() {
  return [](Canvas& c, Facing) {
    // A Draw can be run at once on the canvas in hand, which is how one picture builds on another.
    // This has to come first, because starfield begins by filling the whole canvas and would wipe
    // out the glazing.
    starfield(Rgba{30, 40, 70}, 6)(c, Facing::None);
    c.rect(0, 0, 32, 32, Rgba{140, 190, 230, 110});
    // The two bars are two pixels wide and straddle the tile's middle, columns and rows 15 and 16,
    // making four panes.
    c.rect(0, 15, 32, 17, Rgba{200, 180, 90});
    c.rect(15, 0, 17, 32, Rgba{200, 180, 90});
  };
}

Draw tiles(Rgba tile) {
  return [=](Canvas& c, Facing) {
    c.fill(tile);
    // Two passes, i = 0 and i = 16, give four floor tiles of 16 pixels. Each has its 75 shade on
    // the left and top and its 115 shade on the right and bottom, at 15 and 31. The later
    // rectangles win where lines cross, so the pixel at 0,15 takes the 115 shade.
    for (int i = 0; i < 32; i += 16) {
      c.rect(i, 0, i + 1, 32, shade(tile, 75));
      c.rect(0, i, 32, i + 1, shade(tile, 75));
      c.rect(i + 15, 0, i + 16, 32, shade(tile, 115));
      c.rect(0, i + 15, 32, i + 16, shade(tile, 115));
    }
  };
}

Draw plating() {
  return [](Canvas& c, Facing) {
    const Rgba base{96, 100, 106};
    c.fill(base);
    c.rect(0, 0, 32, 1, shade(base, 70));
    c.rect(0, 0, 1, 32, shade(base, 70));
    // The dots sit at 3, 11, 19 and 27 both ways, 16 in all. The spacing of 8 carries over the
    // tile's edge, since 27 + 8 is 3 on the next tile, so a floor of these shows an even grid.
    for (int y = 3; y < 32; y += 8)
      for (int x = 3; x < 32; x += 8) c.set(x, y, shade(base, 140));
  };
}

Draw speckled(Rgba ground, int spots) {
  return [=](Canvas& c, Facing) {
    c.fill(ground);
    for (int i = 0; i < spots; ++i) {
      // Position depends on i modulo 32, so from spot 32 on the places repeat: with the 40 spots
      // of "shingle", the last 8 fall on the first 8. Asking for more spots thickens the pattern
      // but finds no new places.
      const int x = (i * 13 + 3) % 32, y = (i * 7 + 5) % 32;
      // The size and shade cycle at different rates: width 1 or 2, height 1, 1, 2 (i % 3 is taken
      // first, then halved), shade 70, 82, 94, 106. Spot 5, for example, lies at 4,8, is 2 by 2
      // and has shade 82.
      c.rect(x, y, x + 1 + i % 2, y + 1 + i % 3 / 2, shade(ground, 70 + i % 4 * 12));
    }
  };
}

Draw waves(Rgba sea) {
  return [=](Canvas& c, Facing) {
    c.fill(sea);
    for (int row = 0; row < 4; ++row) {
      // The rows start at 0, 9, 2 and 11, so crests don't stack in columns. A crest is 12 pixels
      // long, which puts the furthest end at 23, well inside the tile.
      const int x0 = (row * 9) % 16;
      c.line(x0, row * 8 + 4, x0 + 6, row * 8 + 2, 1, shade(sea, 125));
      c.line(x0 + 6, row * 8 + 2, x0 + 12, row * 8 + 4, 1, shade(sea, 125));
    }
  };
}

Draw rock(Rgba stone) {
  return [=](Canvas& c, Facing) {
    // The darker ground shows wherever the three overlapping boulders leave it bare; each later
    // boulder covers part of the ones before. The coordinates suit a 32-pixel tile, although the
    // joined rock pieces are drawn on sheets of 40. The callers pass ROCK.body and OLD_ROCK.body,
    // so that the loose picture and the joined pieces share a colour.
    c.fill(shade(stone, 80));
    c.ellipse(2, 3, 18, 17, stone);
    c.ellipse(14, 1, 30, 15, shade(stone, 110));
    c.ellipse(5, 15, 27, 31, shade(stone, 95));
  };
}

Draw torn_carpet(Rgba cloth) {
  return [=](Canvas& c, Facing) {
    // The bare floor goes down first because plating fills the canvas; drawn later it would hide
    // the cloth.
    plating()(c, Facing::None);
    c.rect(0, 0, 32, 20, cloth);
    // The cloth already covers rows 0 to 19, so these three strokes show only where they dip below
    // that: a ragged point that hangs to about row 24 near column 18. The last line, a darker
    // crease, is drawn over the cloth and so shows in full.
    c.line(0, 20, 8, 14, 2, cloth);
    c.line(8, 14, 18, 24, 3, cloth);
    c.line(18, 24, 31, 16, 2, cloth);
    c.line(4, 8, 28, 8, 1, shade(cloth, 70));
  };
}

Draw fake_glass() {
  return [](Canvas& c, Facing) {
    c.rect(0, 0, 32, 32, Rgba{150, 210, 240, 90});
    c.frame(0, 0, 32, 32, Rgba{60, 70, 90});
    // A second frame, set in by one pixel, thickens the rim; the delivery mark and the engine's
    // housing are edged in the same way.
    c.frame(1, 1, 31, 31, Rgba{60, 70, 90});
    c.line(6, 24, 24, 6, 1, Rgba{235, 250, 255, 200});
    c.line(12, 26, 26, 12, 1, Rgba{235, 250, 255, 160});
  };
}

// --- Walls and other joining families ---

const JoinStyle ANNEXE_WALL{
    .body = {112, 120, 132}, .rim = {176, 184, 196}, .bar = {60, 66, 80}, .texture = Texture::Rivets};
// This is the one style here whose states are asked for with diagonal forms, so its sheet holds
// the 12 "-d" pieces besides the 47 whole ones.
const JoinStyle HULL{.body = {84, 98, 118}, .rim = {44, 52, 66}, .bar = {210, 176, 60}, .texture = Texture::Rivets};
const JoinStyle SEAWALL{
    .body = {178, 162, 132}, .rim = {112, 100, 80}, .bar = {50, 70, 120}, .texture = Texture::Stone};
// The broken carpet is drawn from this body colour too, so that a recoloured carpet and its torn
// state still match.
const JoinStyle CARPET{.body = {150, 40, 52}, .rim = {224, 186, 86}, .bar = {60, 8, 16}, .texture = Texture::Weave};
// Rock joins in masses: its bars are faint, so that the mass reads as rock and a wrong join still shows.
const JoinStyle ROCK{.body = {124, 98, 74},
                     .rim = {82, 62, 46},
                     .bar = {100, 78, 58},
                     .texture = Texture::Rock,
                     .rim_width = 4,
                     .bar_width = 2};
// Widths left out keep the defaults of JoinStyle, a rim of 3 and a bar of 4. The fields that are
// named must stay in the order JoinStyle declares them, as C++ demands of designated initialisers.
const JoinStyle WINDOW{.body = GLASS, .rim = {60, 84, 108}, .bar = {235, 250, 255, 210}, .texture = Texture::Glass};
const JoinStyle TABLE{.body = {152, 112, 72}, .rim = {98, 68, 40}, .bar = {78, 52, 28}, .texture = Texture::Boards};
// With no texture named, this family is drawn as Texture::Plain.
const JoinStyle FLOAT{.body = {236, 104, 44}, .rim = {255, 232, 204}, .bar = {120, 40, 20}};
// This style and SEAWALL get the diagonal corner states as well as the 20 corner states; the other
// corner families here have just the 20.
const JoinStyle OLD_WALL{
    .body = {154, 122, 100}, .rim = {100, 80, 66}, .bar = {62, 50, 40}, .texture = Texture::Bricks};
const JoinStyle OLD_RWALL{
    .body = {122, 112, 112}, .rim = {72, 64, 64}, .bar = {196, 60, 56}, .texture = Texture::Bricks};
const JoinStyle OLD_WINDOW{
    .body = {200, 232, 200, 150}, .rim = {82, 102, 72}, .bar = {240, 255, 240, 210}, .texture = Texture::Glass};
const JoinStyle OLD_TABLE{.body = {124, 92, 62}, .rim = {82, 60, 40}, .bar = {58, 40, 22}, .texture = Texture::Boards};
// The wide rim and thin bars repeat those of ROCK, but this family is drawn as corner states where
// ROCK is drawn as bitmask states.
const JoinStyle OLD_ROCK{.body = {144, 134, 114},
                         .rim = {96, 88, 72},
                         .bar = {118, 110, 92},
                         .texture = Texture::Rock,
                         .rim_width = 4,
                         .bar_width = 2};

// The map editor's picture of a joining thing: its piece with nothing joined.
Draw lone(const JoinStyle& style) { return bitmask_piece(style, 0); }

// Joins two state lists in order, first before more. Both come by value, so the states can be
// moved out and a temporary list costs no extra copy. Calls are nested to join three or more
// lists. Names are not compared, so a state name given in both lists would stand twice in the
// result.
std::vector<StateSpec> with(std::vector<StateSpec> first, std::vector<StateSpec> more) {
  for (StateSpec& s : more) first.push_back(std::move(s));
  return first;
}

// --- Power ---

// The controller's box; its lights are overlays, each in a place of its own.
Draw apc() {
  // The two panels are the berths for the lights. The upper one, columns 8 to 23 and rows 10 to
  // 14, takes the lights placed at 9,11 and 21,11; the lower one, rows 17 to 21, takes those at
  // 10,18, 15,18 and 20,18. Move a panel and the light positions in the "obj/power.dmi" entry must
  // move too.
  return [](Canvas& c, Facing f) {
    c.rect(6, 8, 26, 24, Rgba{196, 196, 180});
    c.frame(6, 8, 26, 24, Rgba{90, 90, 84});
    c.rect(8, 10, 24, 15, Rgba{40, 44, 50});
    c.rect(8, 17, 24, 22, Rgba{120, 120, 112});
    c.mark(f, MARK);
  };
}

// x and y are the top left pixel of the 2 by 2 lamp, not of the whole: the dark surround starts
// one pixel before and is 4 by 4. Lamps side by side therefore need at least 4 pixels between
// their x values to keep apart, as 10, 15 and 20 do on the controller.
Draw light(int x, int y, Rgba colour) {
  return [=](Canvas& c, Facing) {
    c.rect(x - 1, y - 1, x + 3, y + 3, Rgba{30, 30, 30});
    c.rect(x, y, x + 2, y + 2, colour);
  };
}

// A plate wired from the side it faces.
Draw terminal() {
  return [](Canvas& c, Facing f) {
    const Rgba wire{220, 180, 40};
    // The wire is drawn before the plate so that the plate covers its inner end, and it reads as
    // running in from the side rather than lying on top.
    c.side_bar(f, 4, 16, wire);
    c.rect(10, 10, 22, 22, Rgba{80, 80, 88});
    c.frame(10, 10, 22, 22, Rgba{30, 30, 34});
    c.rect(13, 13, 19, 19, wire);
  };
}

Draw smes() {
  return [](Canvas& c, Facing) {
    c.rect(2, 2, 30, 30, Rgba{170, 170, 160});
    c.frame(2, 2, 30, 30, Rgba{70, 70, 66});
    // Five charge bars, two rows high, start at rows 6, 10, 14, 18 and 22; the upper three are lit
    // and the lower two dark.
    for (int i = 0; i < 5; ++i) c.rect(6, 6 + i * 4, 20, 8 + i * 4, i < 3 ? Rgba{60, 200, 80} : Rgba{40, 60, 44});
    c.rect(22, 6, 26, 26, Rgba{60, 60, 70});
  };
}

Draw cable_bridge() {
  return [](Canvas& c, Facing) {
    c.rect(6, 6, 26, 26, Rgba{110, 110, 118, 220});
    c.frame(6, 6, 26, 26, Rgba{40, 40, 46});
    c.line(8, 24, 24, 8, 2, Rgba{200, 200, 210});
  };
}

// --- Consoles, doors, alarms ---

Draw console() {
  // The overlays depend on these numbers: screen fills columns 7 to 24 and rows 6 to 17, which
  // leaves one dark pixel of the frame all round, and keyboard keeps its keys inside the lower
  // panel.
  return [](Canvas& c, Facing) {
    c.rect(3, 2, 29, 30, Rgba{150, 154, 160});
    c.frame(3, 2, 29, 30, Rgba{60, 62, 70});
    c.rect(6, 5, 26, 19, Rgba{20, 24, 28});  // the screen's frame, dark without a screen
    c.rect(6, 22, 26, 28, Rgba{90, 94, 100});
  };
}

Draw screen(Rgba glow, Rgba lines) {
  return [=](Canvas& c, Facing) {
    c.rect(7, 6, 25, 18, glow);
    // Lines start at rows 8, 11 and 14. The odd row's line ends one pixel lower, so the middle one
    // slopes slightly and the three don't read as plain stripes.
    for (int y = 8; y < 17; y += 3) c.line(8, y, 23, y + (y % 2), 1, lines);
  };
}

Draw keyboard(Rgba keys) {
  return [=](Canvas& c, Facing) {
    // Six keys to a row, at 7, 10, 13, 16, 19 and 22, with the lower row shifted right by one. The
    // last lower key ends at column 24, inside the console's panel, which runs to column 25.
    for (int x = 7; x < 25; x += 3) {
      c.rect(x, 23, x + 2, 25, keys);
      c.rect(x + 1, 26, x + 3, 27, keys);
    }
  };
}

// The frame of an airlock; its panel is an overlay.
Draw airlock_frame() {
  return [](Canvas& c, Facing) {
    c.rect(0, 0, 32, 32, Rgba{80, 84, 92});
    c.rect(4, 3, 28, 32, CLEAR);
    c.rect(0, 0, 32, 3, Rgba{200, 170, 50});
  };
}

// The rectangle has the same corners as the opening in airlock_frame, so the two must be changed
// together or a gap or an overlap appears. The solid and the glass panel both come from here and
// differ just in colour and alpha.
Draw airlock_panel(Rgba panel) {
  return [=](Canvas& c, Facing) {
    c.rect(4, 3, 28, 32, panel);
    // The darker seam down the middle splits the panel into two leaves.
    c.rect(15, 3, 17, 32, shade(panel, 70));
  };
}

Draw fire_alarm() {
  return [](Canvas& c, Facing) {
    c.rect(9, 6, 23, 22, Rgba{200, 40, 40});
    c.frame(9, 6, 23, 22, Rgba{110, 20, 20});
  };
}

// --- Lockers ---

// The locker's body with its opening dark; the door, the weld and the lock are overlays.
Draw locker(Rgba body) {
  // The body takes up columns 6 to 25 and the opening columns 8 to 23, rows 5 to 28. locker_door
  // and board_door use exactly those bounds for the opening, so a change of size here has to be
  // made in all three.
  return [=](Canvas& c, Facing) {
    c.rect(6, 2, 26, 31, body);
    c.frame(6, 2, 26, 31, shade(body, 55));
    c.rect(8, 5, 24, 29, Rgba{30, 26, 24});
  };
}

Draw locker_door(Rgba door) {
  return [=](Canvas& c, Facing) {
    c.rect(8, 5, 24, 29, door);
    c.rect(8, 16, 24, 17, shade(door, 70));
    // The handle is drawn after the groove across the door and lies over it. It ends at row 18,
    // above the lock light, whose surround starts at row 20.
    c.rect(21, 14, 23, 19, shade(door, 50));
  };
}

// The swung door begins at column 24, just where the opening ends, so the dark inside stays in
// view. It covers the body's right edge and reaches four columns beyond it.
Draw locker_open(Rgba door) {
  return [=](Canvas& c, Facing) {
    c.rect(24, 4, 30, 30, door);
    c.frame(24, 4, 30, 30, shade(door, 55));
  };
}

Draw board_door() {
  return [](Canvas& c, Facing) {
    const Rgba wood{150, 110, 66};
    c.rect(8, 5, 24, 29, wood);
    // Grooves at columns 11, 15, 19 and 23 divide the door into boards; the last one is the door's
    // own right edge.
    for (int x = 11; x < 24; x += 4) c.rect(x, 5, x + 1, 29, shade(wood, 70));
  };
}

Draw weld() {
  return [](Canvas& c, Facing) {
    // Both beads run from column 7 to 11, across the opening's left edge at column 8, so they
    // bridge the body and a shut door. They also keep clear of the handle and the lock light on
    // the right.
    c.line(7, 10, 11, 14, 2, Rgba{255, 150, 40});
    c.line(7, 20, 11, 24, 2, Rgba{255, 150, 40});
  };
}

Draw shelves() {
  return [](Canvas& c, Facing) {
    const Rgba wood{140, 100, 60};
    c.rect(4, 2, 28, 31, shade(wood, 60));
    for (int y = 2; y < 31; y += 7) c.rect(4, y, 28, y + 2, wood);
    // The two goods end where a shelf begins, at rows 9 and 16, so that they stand on the boards
    // instead of floating.
    c.rect(7, 5, 11, 9, Rgba{200, 60, 60});
    c.rect(16, 12, 22, 16, Rgba{60, 120, 200});
  };
}

// --- Furniture and stores ---

Draw bookcase(bool books) {
  // The empty and the full case share this drawing, and the full one is a whole picture, not just
  // the books. The boards at rows 10, 19 and 28 set the spacing of 9 that the books rely on.
  return [=](Canvas& c, Facing) {
    const Rgba wood{120, 80, 44};
    c.rect(3, 1, 29, 31, wood);
    c.rect(5, 3, 27, 29, shade(wood, 45));
    for (int y = 10; y < 29; y += 9) c.rect(5, y, 27, y + 2, wood);
    // An empty case is finished here; what follows draws only the books.
    if (!books) return;
    const Rgba spines[] = {{180, 40, 40}, {40, 110, 180}, {220, 190, 60}, {60, 150, 80}, {230, 230, 220}};
    // Seven books to a shelf, 2 wide and 3 apart, with every second one a pixel shorter. Adding
    // the shelf to the colour index shifts the colours from row to row. On shelf 1, book 3 spans
    // columns 15 and 16 and rows 13 to 18, and takes colour 4, the pale one.
    for (int shelf = 0; shelf < 3; ++shelf)
      for (int i = 0; i < 7; ++i)
        c.rect(6 + i * 3, 3 + shelf * 9 + i % 2, 8 + i * 3, 10 + shelf * 9, spines[(shelf + i) % 5]);
  };
}

Draw box(Rgba card) {
  return [=](Canvas& c, Facing) {
    c.rect(6, 10, 26, 28, card);
    c.frame(6, 10, 26, 28, shade(card, 60));
    // Drawn after the frame on purpose of order: this lighter flap replaces the frame's top edge,
    // while the sides and bottom below it keep their outline.
    c.rect(6, 10, 26, 13, shade(card, 85));
  };
}

Draw illustration(int kind) {
  return [=](Canvas& c, Facing) {
    // All three pictures keep to columns 9 to 23 and rows 14 to 25, which lie within the face of
    // the box and within the paper bag, so they fit on either. A kind other than 0 or 1 gives the
    // tide curve.
    switch (kind) {
      case 0:  // writing
        for (int y = 16; y < 26; y += 3) c.rect(9, y, 23, y + 1, Rgba{40, 40, 40});
        break;
      case 1:  // a lamp mantle
        c.ellipse(12, 14, 20, 22, Rgba{255, 230, 120});
        c.rect(14, 22, 18, 25, Rgba{120, 120, 120});
        break;
      default:  // a tide curve
        c.line(9, 20, 13, 16, 1, Rgba{40, 80, 200});
        c.line(13, 16, 18, 24, 1, Rgba{40, 80, 200});
        c.line(18, 24, 23, 17, 1, Rgba{40, 80, 200});
        break;
    }
  };
}

Draw paper_sack() {
  return [](Canvas& c, Facing) {
    const Rgba paper{200, 170, 120};
    c.rect(9, 8, 23, 28, paper);
    c.line(9, 8, 13, 5, 1, shade(paper, 70));
    c.line(23, 8, 19, 5, 1, shade(paper, 70));
    c.rect(9, 8, 23, 9, shade(paper, 70));
  };
}

Draw tank_rack() {
  return [](Canvas& c, Facing) {
    // The divider at columns 15 and 16 parts the two stocks: tanks puts the left ones from column
    // 4 and the right ones from column 18.
    c.rect(2, 4, 30, 30, Rgba{90, 96, 104});
    c.frame(2, 4, 30, 30, Rgba{40, 44, 50});
    c.rect(15, 4, 17, 30, Rgba{40, 44, 50});
  };
}

// n tanks side by side on one half of the rack.
Draw tanks(int n, bool right, Rgba colour) {
  return [=](Canvas& c, Facing) {
    const int x0 = right ? 18 : 4;
    for (int i = 0; i < n; ++i) {
      // The first three tanks are two pixels wide and touch; from the fourth on the left edge
      // moves in by one, leaving single columns with gaps. Five on the right thus fill 18 to 23,
      // then 25 and 27, still inside the rack. The one-pixel caps drawn next mark where each tank
      // starts, so that touching tanks can still be counted.
      c.rect(x0 + i * 2 + (i > 2 ? 1 : 0), 10, x0 + i * 2 + 2, 28, colour);
      c.rect(x0 + i * 2, 8, x0 + i * 2 + 1, 10, shade(colour, 60));
    }
    // The count is written above the tanks as well, so a state can be told by reading it and
    // checked against the tanks below.
    c.text(right ? 24 : 10, 5, std::to_string(n), 1, Rgba{255, 255, 255});
  };
}

Draw vending(Rgba body, Rgba front, bool mystery) {
  return [=](Canvas& c, Facing) {
    c.rect(4, 1, 28, 31, body);
    c.frame(4, 1, 28, 31, shade(body, 50));
    c.rect(7, 4, 21, 24, Rgba{40, 50, 60});
    // Four rows of three goods, at rows 6, 11, 16 and 21 and columns 8, 12 and 16. The lowest row
    // ends at row 23, the last one of the window. The question mark comes last so that it lies
    // over them.
    for (int y = 6; y < 23; y += 5)
      for (int x = 8; x < 20; x += 4) c.rect(x, y, x + 3, y + 3, front);
    c.rect(23, 6, 26, 12, Rgba{230, 230, 230});
    c.rect(8, 26, 20, 29, Rgba{20, 20, 20});
    if (mystery) c.text(10, 7, "?", 3, Rgba{255, 255, 255});
  };
}

Draw bed() {
  return [](Canvas& c, Facing) {
    // Mattress and pillow are laid out for the sheets: a sheet starts at row 12 with the
    // mattress's width, so the pillow, which ends at row 10, stays uncovered.
    c.rect(4, 3, 28, 30, Rgba{110, 80, 50});
    c.rect(6, 5, 26, 28, Rgba{200, 200, 190});
    c.rect(8, 6, 24, 11, Rgba{240, 240, 235});
  };
}

Draw sheet(Rgba cloth, bool mystery) {
  return [=](Canvas& c, Facing) {
    c.rect(6, 12, 26, 28, cloth);
    c.rect(6, 12, 26, 14, shade(cloth, 85));
    if (mystery) c.text(13, 15, "?", 2, shade(cloth, 50));
  };
}

Draw rug() {
  return [](Canvas& c, Facing) {
    c.rect(2, 6, 30, 26, Rgba{140, 60, 40});
    c.frame(3, 7, 29, 25, Rgba{230, 190, 90});
    c.ellipse(10, 11, 22, 21, Rgba{60, 90, 140});
  };
}

Draw grille() {
  return [](Canvas& c, Facing) {
    const Rgba bar{110, 114, 122};
    // Five bars each way, at 2, 8, 14, 20 and 26, and each runs the full length of the tile so
    // that it meets the bar of the tile beside it.
    for (int i = 2; i < 32; i += 6) {
      c.rect(i, 0, i + 2, 32, bar);
      c.rect(0, i, 32, i + 2, bar);
    }
  };
}

Draw lattice(bool catwalk) {
  return [=](Canvas& c, Facing) {
    const Rgba bar{130, 130, 140};
    // The plate goes under the crossed bars, so that a catwalk still shows the lattice it is built
    // on.
    if (catwalk) c.rect(2, 2, 30, 30, Rgba{90, 92, 100});
    c.line(0, 0, 30, 30, 2, bar);
    c.line(30, 0, 0, 30, 2, bar);
    c.frame(0, 0, 32, 32, bar);
  };
}

// --- The ballast engine: one picture of 3 x 3 tiles, cut into its parts ---

// Column and row of each part's tile in the picture (row 0 at the top), by part number 1 to 9.
struct Cell {
  int column, row;
};
// Indexed directly by part number, so entry 0 is a filler that the numbering from 1 never reaches.
// The parts run from right to left and then down: part 1 is the top right tile, 3 the top left, 5
// the centre and 9 the bottom left.
constexpr Cell ENGINE_CELLS[10] = {{0, 0}, {2, 0}, {1, 0}, {0, 0}, {2, 1}, {1, 1}, {0, 1}, {2, 2}, {1, 2}, {0, 2}};

void engine_picture(Canvas& big) {
  const Rgba housing{120, 126, 140}, edge{50, 54, 64};
  big.rect(4, 6, 92, 96, housing);
  big.frame(4, 6, 92, 96, edge);
  big.frame(5, 7, 91, 95, edge);
  big.ellipse(20, 22, 76, 78, edge);
  // The smaller ellipse, set in by 4 pixels, turns the dark one beneath it into a ring. The cuts
  // at 32 and 64 pass through that ring, so a misplaced part shows as a broken circle.
  big.ellipse(24, 26, 72, 74, Rgba{90, 96, 110});
  big.rect(38, 78, 58, 96, Rgba{70, 74, 86});
  big.rect(10, 84, 30, 90, Rgba{200, 170, 50});
  big.rect(66, 84, 86, 90, Rgba{200, 170, 50});
}

Draw engine_part(int part) {
  return [=](Canvas& c, Facing) {
    // Each part paints the whole engine on a canvas of its own and keeps one tile of it. That
    // repeats the work nine times but guarantees that the edges of adjoining parts agree, since
    // they come from the same picture.
    Canvas big(96, 96);
    engine_picture(big);
    // The index is not checked: part must be 1 to 9, the range engine_states passes.
    const Cell cell = ENGINE_CELLS[part];
    // Copies a 32 by 32 window pixel by pixel. Part 4 is column 2, row 1, so its pixel 0,0 comes
    // from 64,32 and its last from 95,63.
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) c.set(x, y, big.get(cell.column * 32 + x, cell.row * 32 + y));
    // Each part wears its number, so that a part in the wrong place reads at once.
    c.rect(1, 1, 8, 9, Rgba{20, 20, 24});
    c.text(2, 2, std::to_string(part), 1, Rgba{255, 255, 255});
  };
}

Draw engine_core() {
  return [](Canvas& c, Facing) {
    c.ellipse(6, 6, 26, 26, Rgba{120, 220, 255, 150});
    c.ellipse(11, 11, 21, 21, Rgba{230, 250, 255});
  };
}

// --- Atmospherics, drains, beacons, paint ---

// A pale pipe, for the pipe's colour to tint: along the axis it faces.
Draw pipe(int width) {
  return [=](Canvas& c, Facing f) {
    // Only the axis counts, so north and south give the same picture, as do east and west. A
    // facing that is neither north nor south is drawn lying across the tile.
    const bool vertical = f == Facing::North || f == Facing::South;
    // Subtracting half the width and adding the whole keeps odd widths exact. Width 4 gives 14 to
    // 18 and width 8 gives 12 to 20, where the end is one past the last pixel.
    const int lo = 16 - width / 2, hi = lo + width;
    if (vertical) {
      // The dark band is one pixel wider on both sides and drawn first, so that what remains of it
      // outlines the pale pipe. The ends have no outline, which lets pipes on adjoining tiles run
      // into one another.
      c.rect(lo - 1, 0, hi + 1, 32, Rgba{60, 60, 60});
      c.rect(lo, 0, hi, 32, Rgba{235, 235, 235});
    } else {
      c.rect(0, lo - 1, 32, hi + 1, Rgba{60, 60, 60});
      c.rect(0, lo, 32, hi, Rgba{235, 235, 235});
    }
  };
}

Draw trunk() {
  return [](Canvas& c, Facing f) {
    // The facing is passed on here, since the pipe must lie along the trunk's axis. The mark at
    // the end is what tells opposite facings apart, because the pipe looks alike for both.
    pipe(8)(c, f);
    c.rect(8, 8, 24, 24, Rgba{90, 90, 96});
    c.frame(8, 8, 24, 24, Rgba{40, 40, 46});
    c.mark(f, MARK);
  };
}

// A vent's map picture: the grille and the stub of pipe it sits on, toward the side it faces.
Draw vent_map(Rgba tint, int layer_digit) {
  return [=](Canvas& c, Facing f) {
    // The stub comes before the grille, which hides its inner end. The digit drawn below is a
    // separate argument from the state's name, so in the table the two have to be kept equal by
    // hand, as in "vent_map_on-2" with 2.
    c.side_bar(f, 4, 16, tint);
    c.rect(8, 8, 24, 24, Rgba{70, 74, 80});
    c.frame(8, 8, 24, 24, tint);
    c.text(14, 13, std::to_string(layer_digit), 1, Rgba{255, 255, 255});
  };
}

// A vent or scrubber seen above the floor: its grille, with arrows for the way the air goes.
Draw vent_top(Rgba grille, int flow) {
  return [=](Canvas& c, Facing f) {
    c.rect(7, 7, 25, 25, grille);
    for (int y = 10; y < 23; y += 3) c.rect(9, y, 23, y + 1, shade(grille, 55));
    const Rgba arrow{255, 255, 255};
    // Only the sign of flow matters. Above zero draws lines from the middle out past two corners
    // of the grille, below zero a square at the centre, and zero leaves the bare grille of the
    // "off" states.
    if (flow > 0) {  // out
      c.line(16, 16, 4, 4, 1, arrow);
      c.line(16, 16, 28, 28, 1, arrow);
    } else if (flow < 0) {  // in
      c.rect(14, 14, 18, 18, arrow);
    }
    c.mark(f, MARK);
  };
}

Draw navbeacon() {
  return [](Canvas& c, Facing) {
    c.rect(10, 10, 22, 22, Rgba{70, 70, 78});
    c.ellipse(12, 12, 20, 20, Rgba{80, 200, 255});
  };
}

Draw warning_line() {
  return [](Canvas& c, Facing f) {
    // Four passes of 4 yellow and 4 dark pixels fill the edge exactly, so the stripes go on
    // unbroken from one tile to the next.
    for (int i = 0; i < 32; i += 8) {
      switch (f) {
        case Facing::North:
          c.rect(i, 0, i + 4, 4, Rgba{230, 200, 40}), c.rect(i + 4, 0, i + 8, 4, Rgba{30, 30, 30});
          break;
        case Facing::East:
          c.rect(28, i, 32, i + 4, Rgba{230, 200, 40}), c.rect(28, i + 4, 32, i + 8, Rgba{30, 30, 30});
          break;
        case Facing::West:
          c.rect(0, i, 4, i + 4, Rgba{230, 200, 40}), c.rect(0, i + 4, 4, i + 8, Rgba{30, 30, 30});
          break;
        // South is drawn here, and so would be a facing that has no case of its own.
        default: c.rect(i, 28, i + 4, 32, Rgba{230, 200, 40}), c.rect(i + 4, 28, i + 8, 32, Rgba{30, 30, 30}); break;
      }
    }
  };
}

// A pale corner of paint, for the decal's colour to tint, in the corner clockwise of its facing.
Draw tile_corner() {
  return [](Canvas& c, Facing f) {
    // South takes the last branch. The four facings map to four different corners, so decals of
    // all four facings on one tile would paint every corner once.
    const Facing corner = f == Facing::North  ? Facing::Northeast
                          : f == Facing::East ? Facing::Southeast
                          : f == Facing::West ? Facing::Northwest
                                              : Facing::Southwest;
    c.corner_triangle(corner, 16, Rgba{240, 240, 240, 200});
  };
}

Draw delivery() {
  return [](Canvas& c, Facing) {
    c.frame(2, 2, 30, 30, Rgba{230, 200, 40});
    c.frame(3, 3, 29, 29, Rgba{230, 200, 40});
    c.line(4, 4, 27, 27, 1, Rgba{230, 200, 40});
  };
}

// --- Signs, posters, plants and small things ---

// The n-th colour of a wheel of twelve.
Rgba wheel(int n) {
  static constexpr Rgba COLOURS[12] = {{220, 60, 60},  {230, 130, 40}, {230, 200, 50}, {150, 200, 60},
                                       {60, 170, 80},  {50, 180, 160}, {60, 150, 220}, {70, 90, 210},
                                       {130, 70, 200}, {190, 70, 180}, {220, 90, 130}, {150, 110, 80}};
  // The remainder repeats the wheel, so 13 gives the colour of 1. n must not be negative: the
  // remainder would be negative too, and the cast would turn it into a huge index. The callers
  // here pass sums of numbers from 1 up.
  return COLOURS[static_cast<std::size_t>(n % 12)];
}

Draw poster(int n, bool legit) {
  return [=](Canvas& c, Facing) {
    // The blue and red of these borders are used again for the cards "random_official" and
    // "random_contraband", so that a random poster's card shows which series it stands for.
    const Rgba border = legit ? Rgba{40, 70, 160} : Rgba{150, 30, 30};
    c.rect(8, 3, 24, 27, border);
    // The shift by 5 gives the two series different grounds for the same number. Within a series
    // the grounds repeat every twelve posters, so it is the printed number that identifies one.
    c.rect(10, 5, 22, 25, wheel(n + (legit ? 5 : 0)));
    const std::string digits = std::to_string(n);
    // The white card starts one pixel before the digits and widens with them. For digits 7 pixels
    // wide the halved width is 3: the text starts at 13 and the card covers columns 12 to 20.
    // Halving rounds down, so an even width leaves one more pixel on the right.
    c.rect(15 - text_width(digits, 1) / 2, 13, 17 + text_width(digits, 1) / 2 + 1, 21, Rgba{255, 255, 255});
    c.text(16 - text_width(digits, 1) / 2, 14, digits, 1, Rgba{0, 0, 0});
  };
}

// The picture of a random thing before the works choose it: a grey card with a question mark.
Draw mystery(Rgba card) {
  return [=](Canvas& c, Facing) {
    c.rect(8, 4, 24, 28, card);
    c.frame(8, 4, 24, 28, shade(card, 55));
    c.text(10, 8, "?", 3, Rgba{255, 255, 255});
  };
}

Draw plant(int n) {
  return [=](Canvas& c, Facing) {
    c.rect(11, 21, 21, 30, Rgba{170, 90, 50});
    c.rect(10, 20, 22, 22, Rgba{140, 70, 40});
    // Number 0 is the apple bush, always green; the others take wheel colours, which repeat every
    // twelve. The leaves' height depends on n % 3, which repeats along with them, so plants 1 and
    // 13 differ only in their label.
    const Rgba leaf = n == 0 ? Rgba{50, 140, 50} : wheel(n + 3);
    c.ellipse(6, 4 + n % 3, 26, 21, shade(leaf, 80));
    c.ellipse(9, 6 + n % 3, 23, 19, leaf);
    if (n == 0) {
      // Four apples in a zigzag, at 10,8, 14,13, 18,8 and 22,13. The bush then returns without a
      // number on its pot.
      for (int i = 0; i < 4; ++i) c.rect(10 + i * 4, 8 + i % 2 * 5, 12 + i * 4, 10 + i % 2 * 5, Rgba{220, 40, 40});
      return;
    }
    c.rect(12, 23, 20, 29, Rgba{250, 240, 220});
    c.text(13, 24, two_digits(n), 1, Rgba{0, 0, 0});
  };
}

Draw gadget(int n) {
  return [=](Canvas& c, Facing) {
    c.rect(8, 10, 24, 26, Rgba{130, 130, 140});
    c.frame(8, 10, 24, 26, Rgba{60, 60, 70});
    // The two lamps never match, since one index is even, the other odd, and the wheel has an even
    // length. The pairs repeat after six: gadgets 1 and 7 both get colours 2 and 7, and the number
    // tells them apart.
    c.rect(10, 12, 15, 17, wheel(n * 2));
    c.rect(17, 12, 22, 17, wheel(n * 2 + 5));
    c.text(14, 18, std::to_string(n), 1, Rgba{255, 255, 255});
  };
}

Draw relic() {
  return [](Canvas& c, Facing) {
    c.ellipse(8, 8, 24, 26, Rgba{90, 70, 130});
    c.text(13, 11, "?", 2, Rgba{240, 220, 120});
  };
}

Draw lipstick(bool mystery) {
  return [=](Canvas& c, Facing) {
    c.rect(13, 14, 19, 28, Rgba{40, 40, 44});
    c.rect(14, 7, 18, 14, Rgba{210, 30, 70});
    if (mystery) c.text(21, 8, "?", 2, Rgba{210, 30, 70});
  };
}

Draw tape(Rgba colour, bool mystery) {
  return [=](Canvas& c, Facing) {
    c.ellipse(7, 9, 25, 27, colour);
    c.ellipse(12, 14, 20, 22, Rgba{0, 0, 0, 0});
    c.ellipse(13, 15, 19, 21, Rgba{60, 60, 60});
    if (mystery) c.text(25, 4, "?", 1, Rgba{20, 20, 20});
  };
}

Draw balloon(Rgba colour) {
  return [=](Canvas& c, Facing) {
    c.line(16, 20, 14, 31, 1, Rgba{80, 80, 80});
    c.ellipse(8, 2, 24, 21, colour);
    c.ellipse(11, 5, 15, 9, Rgba{255, 255, 255, 160});
  };
}

Draw kite() {
  return [](Canvas& c, Facing) {
    // The four sides go round in one loop, each starting where the one before ended; the right
    // half is blue and the left half yellow. The last stroke is the string.
    c.line(16, 2, 27, 14, 2, Rgba{40, 120, 200});
    c.line(27, 14, 16, 26, 2, Rgba{40, 120, 200});
    c.line(16, 26, 5, 14, 2, Rgba{230, 200, 40});
    c.line(5, 14, 16, 2, 2, Rgba{230, 200, 40});
    c.line(16, 26, 20, 31, 1, Rgba{80, 80, 80});
  };
}

// A sign board over the top half of the tile, with the mess's emblem.
Draw barsign(int emblem) {
  return [=](Canvas& c, Facing) {
    c.rect(1, 2, 31, 18, Rgba{90, 60, 36});
    c.frame(1, 2, 31, 18, Rgba{200, 170, 90});
    // The numbers here must agree with those in the "obj/barsigns.dmi" entry. The state "empty"
    // passes 0, which has no case, so that it shows the bare board.
    switch (emblem) {
      case 1:  // the drowned gull
        c.ellipse(10, 6, 22, 14, Rgba{240, 240, 240});
        c.rect(6, 14, 26, 16, Rgba{60, 110, 200});
        break;
      case 2:  // the keeper's cup
        c.rect(12, 6, 20, 13, Rgba{230, 190, 60});
        c.rect(15, 13, 17, 16, Rgba{230, 190, 60});
        break;
      case 3:  // the saltbox
        c.rect(11, 6, 21, 15, Rgba{240, 240, 230});
        break;
      case 4:  // the lantern
        c.rect(13, 5, 19, 15, Rgba{255, 220, 100});
        c.frame(13, 5, 19, 15, Rgba{40, 30, 20});
        break;
      default: break;  // not painted yet
    }
  };
}

Draw spawner_mark(Rgba colour) {
  return [=](Canvas& c, Facing) {
    c.frame(2, 2, 30, 30, colour);
    // The diagonals stop at 29, the last column and row inside a frame whose bounds end at 30.
    c.line(2, 2, 29, 29, 1, colour);
    c.line(29, 2, 2, 29, 1, colour);
  };
}

Draw window_spawner(Rgba colour) {
  return [=](Canvas& c, Facing) {
    // The wash is thinned to alpha 110, while the frame and the cross bars keep the colour as
    // given.
    c.rect(4, 4, 28, 28, with_alpha(colour, 110));
    c.frame(4, 4, 28, 28, colour);
    c.rect(15, 4, 17, 28, colour);
    c.rect(4, 15, 28, 17, colour);
  };
}

Draw midwinter_tree() {
  return [](Canvas& c, Facing) {
    // Each tier is 4 pixels wider and 7 lower than the one above, while being 10 high, so they
    // overlap by three rows: 4 to 13, 11 to 20 and 18 to 27. The trunk is drawn afterwards and
    // covers the middle of the lowest rows.
    for (int i = 0; i < 3; ++i) c.ellipse(8 - i * 2, 4 + i * 7, 24 + i * 2, 14 + i * 7, Rgba{40, 110, 60});
    c.rect(14, 26, 18, 31, Rgba{110, 70, 40});
    c.rect(15, 1, 17, 4, Rgba{240, 210, 60});
  };
}

Draw loot(Rgba sack) {
  return [=](Canvas& c, Facing) {
    c.ellipse(8, 10, 24, 28, sack);
    c.rect(13, 7, 19, 11, shade(sack, 70));
    c.text(14, 14, "?", 1, Rgba{255, 255, 255});
  };
}

Draw helper(Rgba colour, int shape) {
  return [=](Canvas& c, Facing) {
    c.frame(1, 1, 31, 31, colour);
    // Shape 3 has no case of its own and falls to the disc, as would a number beyond it. Where one
    // state needs two strokes, the comma joins them so that both belong to the case.
    switch (shape) {
      case 0: c.rect(12, 12, 20, 20, colour); break;
      case 1: c.rect(10, 14, 22, 24, colour), c.frame(12, 8, 20, 16, colour); break;  // a padlock
      case 2: c.line(6, 26, 16, 6, 2, colour), c.line(16, 6, 26, 26, 2, colour); break;
      default: c.ellipse(8, 8, 24, 24, colour); break;
    }
  };
}

// The numbered states of a family: NAME(n) for n in [first, last].
std::vector<StateSpec> numbered(int first, int last, const std::function<std::string(int)>& name,
                                const std::function<Draw(int)>& draw) {
  // Both ends are included, and a last below first gives an empty list. The states are made in
  // rising order, and each number goes to both name and draw, so a label and its picture cannot
  // drift apart.
  std::vector<StateSpec> out;
  for (int n = first; n <= last; ++n) out.push_back({name(n), Dirs::One, draw(n)});
  return out;
}

// Counts start at 1, so an empty side has no state here. The two gases go to different halves of
// the rack, which lets one overlay of each lie on it together.
std::vector<StateSpec> tank_states() {
  return with(numbered(
                  1, 4, [](int n) { return "oxygen-" + std::to_string(n); },
                  [](int n) {
                    return tanks(n, false, Rgba{70, 130, 230});
                  }),
              numbered(
                  1, 5, [](int n) { return "plasma-" + std::to_string(n); },
                  [](int n) {
                    return tanks(n, true, Rgba{230, 120, 40});
                  }));
}

std::vector<StateSpec> engine_states() {
  // engine_part already has the shape numbered asks for, one number in and a Draw out, so it is
  // passed as it is.
  return with(numbered(
                  1, 9, [](int n) { return "on_" + std::to_string(n); }, engine_part),
              {{"activated", Dirs::One, engine_core()}});
}

std::vector<StateSpec> poster_states() {
  // poster takes two arguments and numbered supplies one, so small lambdas fix the series. This
  // makes 44 and 35 states, 79 in all.
  return with(
      numbered(
          1, 44, [](int n) { return "poster" + std::to_string(n); }, [](int n) { return poster(n, false); }),
      numbered(
          1, 35, [](int n) { return "poster" + std::to_string(n) + "_legit"; }, [](int n) { return poster(n, true); }));
}

std::vector<StateSpec> relic_states() {
  // Static, so that the lambda below can use the array without capturing it.
  static constexpr const char* RELICS[] = {"shock_kit",      "armor-igniter-analyzer", "infra-igniter0",
                                           "infra-igniter1", "radio-multitool",        "prox-radio1",
                                           "radio-radio",    "timer-multitool0",       "radio-igniter-tank"};
  // Numbers start at 1 and the array at 0, hence n - 1: "shock_kit" is gadget 1. The upper bound
  // must not exceed the nine names, because the array is read without a check.
  return numbered(
      1, 9, [](int n) { return std::string(RELICS[n - 1]); }, gadget);
}

}  // namespace

// Builds the table of files, each with its path below the output directory, tile size and states;
// nothing is painted until draw_states runs the Draw of each state. A state name needs to be
// distinct within its file, not across files: "tides" is both a screen and a box picture.
// check_all compares pixels and texts, so after an edit that changes either, the check fails until
// the icons are written again.
std::vector<IconSpec> works_icons() {
  return {
      {"area/works.dmi",
       32,
       32,
       {{"station", Dirs::One, area_wash(Rgba{90, 200, 220})},
        {"power", Dirs::One, area_wash(Rgba{240, 210, 60})},
        {"control", Dirs::One, area_wash(Rgba{80, 120, 240})},
        {"stores", Dirs::One, area_wash(Rgba{200, 140, 80})},
        {"hall", Dirs::One, area_wash(Rgba{200, 200, 200})},
        {"gravity", Dirs::One, area_wash(Rgba{160, 90, 220})},
        {"atmos", Dirs::One, area_wash(Rgba{80, 200, 240})},
        {"mess", Dirs::One, area_wash(Rgba{230, 110, 150})},
        {"yard", Dirs::One, area_wash(Rgba{150, 200, 90})},
        {"quay", Dirs::One, area_wash(Rgba{40, 120, 220})},
        {"old_works", Dirs::One, area_wash(Rgba{190, 150, 110})},
        {"tube_post", Dirs::One, area_wash(Rgba{60, 220, 180})},
        {"sky", Dirs::One, area_wash(Rgba{30, 40, 120})}}},
      {"turf/space.dmi",
       32,
       32,
       {{"space", Dirs::One, starfield(Rgba{10, 12, 32}, 9)},
        {"template_noop", Dirs::One, template_noop()},
        {"gallery_glass", Dirs::One, gallery_glass()}}},
      {"turf/floors.dmi",
       32,
       32,
       {{"floor", Dirs::One, tiles(Rgba{150, 154, 160})},
        {"dark", Dirs::One, tiles(Rgba{74, 78, 88})},
        {"plating", Dirs::One, plating()},
        {"sand", Dirs::One, speckled(Rgba{222, 202, 150}, 24)},
        {"shingle", Dirs::One, speckled(Rgba{150, 146, 136}, 40)},
        {"water", Dirs::One, waves(Rgba{56, 108, 170})}}},
      {"turf/floors/carpet.dmi", 32, 32,
       with(bitmask_states("carpet", CARPET, false), {{"carpet-broken", Dirs::One, torn_carpet(CARPET.body)}})},
      {"turf/walls/wall.dmi", 32, 32, bitmask_states("wall", ANNEXE_WALL, false)},
      {"turf/walls/hull.dmi", 32, 32, bitmask_states("hull", HULL, true)},
      {"turf/walls/seawall.dmi", 32, 32,
       with({{"seawall", Dirs::One, lone(SEAWALL)}}, with(corner_states(SEAWALL), diagonal_corner_states(SEAWALL)))},
      {"turf/walls/fakeglass.dmi", 32, 32, {{"fakeglass", Dirs::One, fake_glass()}}},
      {"turf/mining.dmi", 32, 32, {{"rock", Dirs::One, rock(ROCK.body)}, {"old_rock", Dirs::One, rock(OLD_ROCK.body)}}},
      {"turf/smoothrocks.dmi", 40, 40, bitmask_states("rock", ROCK, false)},
      {"turf/old_smoothrocks.dmi", 40, 40, corner_states(OLD_ROCK)},
      {"turf/walls/old_wall.dmi", 32, 32,
       with({{"old", Dirs::One, lone(OLD_WALL)}}, with(corner_states(OLD_WALL), diagonal_corner_states(OLD_WALL)))},
      {"turf/walls/old_rwall.dmi", 32, 32, with({{"old_r", Dirs::One, lone(OLD_RWALL)}}, corner_states(OLD_RWALL))},
      {"turf/decals.dmi",
       32,
       32,
       {{"warningline", Dirs::Four, warning_line()},
        {"tile_corner", Dirs::Four, tile_corner()},
        {"delivery", Dirs::One, delivery()}}},
      {"obj/smooth_structures/window.dmi", 32, 32, with({{"window", Dirs::One, lone(WINDOW)}}, corner_states(WINDOW))},
      {"obj/smooth_structures/old_window.dmi", 32, 32,
       with({{"old_window", Dirs::One, lone(OLD_WINDOW)}}, corner_states(OLD_WINDOW))},
      {"obj/smooth_structures/table.dmi", 32, 32, with({{"table", Dirs::One, lone(TABLE)}}, corner_states(TABLE))},
      {"obj/smooth_structures/old_table.dmi", 32, 32,
       with({{"old_table", Dirs::One, lone(OLD_TABLE)}}, corner_states(OLD_TABLE))},
      {"obj/smooth_structures/mooring_float.dmi", 32, 32,
       with({{"float", Dirs::One, lone(FLOAT)}}, corner_states(FLOAT))},
      {"obj/smooth_structures/lattice.dmi",
       32,
       32,
       {{"lattice", Dirs::One, lattice(false)}, {"catwalk", Dirs::One, lattice(true)}}},
      {"obj/structures.dmi",
       32,
       32,
       {{"grille", Dirs::One, grille()}, {"rug", Dirs::One, rug()}, {"bed", Dirs::One, bed()}}},
      {"obj/power.dmi",
       32,
       32,
       {{"apc0", Dirs::Four, apc()},
        {"apcox-1", Dirs::One, light(9, 11, Rgba{60, 220, 80})},
        {"apco3-2", Dirs::One, light(21, 11, Rgba{240, 160, 40})},
        {"apco0-3", Dirs::One, light(10, 18, Rgba{80, 160, 255})},
        {"apco1-3", Dirs::One, light(15, 18, Rgba{80, 160, 255})},
        {"apco2-3", Dirs::One, light(20, 18, Rgba{80, 160, 255})},
        {"term", Dirs::Four, terminal()},
        {"smes", Dirs::One, smes()}}},
      {"obj/power_cond/cables.dmi", 32, 32,
       with(with(cable_states({"l1", Rgba{220, 60, 50}, -6}), cable_states({"l2", Rgba{240, 200, 40}, 0})),
            with(cable_states({"l3", Rgba{60, 130, 240}, 6}), {{"cable_bridge", Dirs::One, cable_bridge()}}))},
      {"obj/computer.dmi",
       32,
       32,
       {{"computer", Dirs::One, console()},
        {"generic", Dirs::One, screen(Rgba{40, 160, 80}, Rgba{160, 250, 180})},
        {"tides", Dirs::One, screen(Rgba{30, 70, 160}, Rgba{140, 200, 255})},
        {"lamp", Dirs::One, screen(Rgba{170, 130, 30}, Rgba{255, 230, 140})},
        {"solar", Dirs::One, screen(Rgba{190, 90, 30}, Rgba{255, 200, 120})},
        {"generic_key", Dirs::One, keyboard(Rgba{220, 220, 220})},
        {"tech_key", Dirs::One, keyboard(Rgba{120, 220, 255})},
        {"power_key", Dirs::One, keyboard(Rgba{255, 210, 60})}}},
      {"obj/doors/airlock.dmi",
       32,
       32,
       {{"closed", Dirs::One, airlock_frame()}, {"fill_closed", Dirs::One, airlock_panel(Rgba{140, 146, 156})}}},
      {"obj/doors/airlock_overlays.dmi",
       32,
       32,
       {{"glass_closed", Dirs::One, airlock_panel(Rgba{150, 210, 240, 150})}}},
      {"obj/monitors.dmi",
       32,
       32,
       {{"firealarm", Dirs::One, fire_alarm()},
        {"fire_overlay", Dirs::One,
         [](Canvas& c, Facing) {
           // A pale glow at alpha 120 over the upper part of the alarm. It ends at row 12, above
           // the two lamps, whose surrounds start at row 15, so the overlays can be shown together
           // without covering one another.
           c.rect(11, 8, 21, 13, Rgba{255, 255, 255, 120});
         }},
        {"fire_0", Dirs::One, light(12, 16, Rgba{60, 220, 80})},
        {"fire_off", Dirs::One, light(18, 16, Rgba{120, 120, 120})}}},
      {"obj/closet.dmi",
       32,
       32,
       {{"closet", Dirs::One, locker(Rgba{110, 130, 110})},
        {"closet_door", Dirs::One, locker_door(Rgba{130, 154, 130})},
        {"closet_open", Dirs::One, locker_open(Rgba{130, 154, 130})},
        {"emergency", Dirs::One, locker(Rgba{70, 110, 180})},
        {"emerg_door", Dirs::One, locker_door(Rgba{90, 140, 210})},
        {"emerg_open", Dirs::One, locker_open(Rgba{90, 140, 210})},
        {"secure", Dirs::One, locker(Rgba{120, 100, 140})},
        {"secure_door", Dirs::One, locker_door(Rgba{150, 124, 172})},
        {"secure_open", Dirs::One, locker_open(Rgba{150, 124, 172})},
        {"wardrobe", Dirs::One, locker(Rgba{140, 100, 60})},
        {"_door", Dirs::One, board_door()},
        {"shelves", Dirs::One, shelves()},
        {"welded", Dirs::One, weld()},
        {"locked", Dirs::One, light(20, 21, Rgba{230, 40, 40})},
        {"unlocked", Dirs::One, light(20, 21, Rgba{60, 220, 80})}}},
      {"obj/library.dmi", 32, 32, {{"bookcase", Dirs::One, bookcase(false)}, {"book-0", Dirs::One, bookcase(true)}}},
      {"obj/storage.dmi",
       32,
       32,
       {{"box", Dirs::One, box(Rgba{190, 160, 110})},
        {"paperbag", Dirs::One, paper_sack()},
        {"writing", Dirs::One, illustration(0)},
        {"light", Dirs::One, illustration(1)},
        {"tides", Dirs::One, illustration(2)}}},
      {"obj/vending.dmi",
       32,
       32,
       {{"generic", Dirs::One, vending(Rgba{150, 150, 160}, Rgba{200, 200, 200}, false)},
        {"snack", Dirs::One, vending(Rgba{120, 130, 150}, Rgba{230, 190, 90}, false)},
        {"snack_blue", Dirs::One, vending(Rgba{50, 90, 190}, Rgba{230, 190, 90}, false)},
        {"snack_orange", Dirs::One, vending(Rgba{230, 120, 40}, Rgba{230, 190, 90}, false)},
        {"random_snack", Dirs::One, vending(Rgba{120, 130, 150}, Rgba{230, 190, 90}, true)},
        {"cola", Dirs::One, vending(Rgba{150, 120, 110}, Rgba{120, 60, 40}, false)},
        {"cola_red", Dirs::One, vending(Rgba{200, 40, 40}, Rgba{120, 60, 40}, false)},
        {"random_cola", Dirs::One, vending(Rgba{150, 120, 110}, Rgba{120, 60, 40}, true)}}},
      {"obj/bedsheets.dmi",
       32,
       32,
       {{"sheetwhite", Dirs::One, sheet(Rgba{240, 240, 235}, false)},
        {"sheetblue", Dirs::One, sheet(Rgba{70, 110, 210}, false)},
        {"random_sheet", Dirs::One, sheet(Rgba{180, 180, 180}, true)}}},
      {"obj/tank_dispenser.dmi", 32, 32, with({{"dispenser", Dirs::One, tank_rack()}}, tank_states())},
      {"obj/machines/gravity_generator.dmi", 32, 32, engine_states()},
      {"obj/atmospherics/pipes/simple.dmi", 32, 32, {{"pipe", Dirs::Four, pipe(4)}}},
      {"obj/atmospherics/components/unary_devices.dmi",
       32,
       32,
       {{"vent_map-1", Dirs::Four, vent_map(Rgba{60, 90, 230}, 1)},
        {"vent_map_on-2", Dirs::Four, vent_map(Rgba{60, 90, 230}, 2)},
        {"vent_map_siphon_on-4", Dirs::Four, vent_map(Rgba{60, 90, 230}, 4)},
        {"vent_map_on-5", Dirs::Four, vent_map(Rgba{60, 90, 230}, 5)},
        {"scrub_map_on-3", Dirs::Four, vent_map(Rgba{220, 50, 50}, 3)},
        {"scrub_map-3", Dirs::Four, vent_map(Rgba{220, 50, 50}, 3)},
        {"vent_off", Dirs::Four, vent_top(Rgba{150, 156, 166}, 0)},
        {"vent_out", Dirs::Four, vent_top(Rgba{90, 200, 110}, 1)},
        {"vent_in", Dirs::Four, vent_top(Rgba{90, 150, 230}, -1)},
        {"scrub_off", Dirs::Four, vent_top(Rgba{170, 140, 140}, 0)},
        {"scrub_on", Dirs::Four, vent_top(Rgba{220, 110, 110}, -1)}}},
      {"obj/pipes/disposal.dmi", 32, 32, {{"pipe", Dirs::Four, pipe(8)}, {"trunk", Dirs::Four, trunk()}}},
      {"obj/machines/navbeacon.dmi", 32, 32, {{"navbeacon0-f", Dirs::One, navbeacon()}}},
      {"obj/atmospherics/pipes/transit_tube.dmi", 32, 32, transit_tube_states()},
      {"obj/contraband.dmi", 32, 32,
       with({{"random_contraband", Dirs::One, mystery(Rgba{150, 30, 30})},
             {"random_official", Dirs::One, mystery(Rgba{40, 70, 160})},
             {"random_poster", Dirs::One, mystery(Rgba{110, 60, 110})}},
            poster_states())},
      {"obj/barsigns.dmi",
       32,
       32,
       {{"empty", Dirs::One, barsign(0)},
        {"drownedgull", Dirs::One, barsign(1)},
        {"keeperscup", Dirs::One, barsign(2)},
        {"saltbox", Dirs::One, barsign(3)},
        {"lanternrest", Dirs::One, barsign(4)}}},
      {"obj/flora/plants.dmi", 32, 32,
       with({{"applebush", Dirs::One, plant(0)}}, numbered(
                                                      1, 25, [](int n) { return "plant-" + two_digits(n); }, plant))},
      {"obj/assemblies.dmi", 32, 32, with({{"relic", Dirs::One, relic()}}, relic_states())},
      {"obj/cosmetics.dmi",
       32,
       32,
       {{"lipstick", Dirs::One, lipstick(false)}, {"lipstick_random", Dirs::One, lipstick(true)}}},
      {"obj/tapes.dmi",
       32,
       32,
       {{"tape_white", Dirs::One, tape(Rgba{240, 240, 240}, false)},
        {"tape_blue", Dirs::One, tape(Rgba{60, 110, 220}, false)},
        {"tape_red", Dirs::One, tape(Rgba{220, 50, 50}, false)},
        {"tape_yellow", Dirs::One, tape(Rgba{240, 210, 50}, false)},
        {"tape_purple", Dirs::One, tape(Rgba{150, 70, 200}, false)},
        {"tape_random", Dirs::One, tape(Rgba{160, 160, 160}, true)}}},
      {"obj/items_and_weapons.dmi",
       32,
       32,
       {{"syndballoon", Dirs::One, balloon(Rgba{220, 40, 40})}, {"kite", Dirs::One, kite()}}},
      {"obj/spawners.dmi",
       32,
       32,
       {{"spawner", Dirs::One, spawner_mark(Rgba{220, 60, 200})},
        {"window_spawner", Dirs::One, window_spawner(Rgba{220, 60, 200})},
        {"window_marker", Dirs::One, window_spawner(Rgba{60, 200, 120})},
        {"window_marker_reinforced", Dirs::One, window_spawner(Rgba{40, 140, 90})},
        {"xmastree", Dirs::One, midwinter_tree()},
        {"lootdrop", Dirs::One, loot(Rgba{140, 100, 60})},
        {"lootdrop_purse", Dirs::One, loot(Rgba{120, 60, 120})},
        {"random_plant", Dirs::One, mystery(Rgba{60, 140, 60})}}},
      {"effects/mapping_helpers.dmi",
       32,
       32,
       {{"helper", Dirs::One, helper(Rgba{220, 60, 200}, 0)},
        {"airlock_locked", Dirs::One, helper(Rgba{230, 60, 60}, 1)},
        {"dock_marker", Dirs::One, helper(Rgba{60, 160, 230}, 2)},
        {"landmark", Dirs::One, helper(Rgba{230, 160, 40}, 3)},
        {"beam_anchor", Dirs::One, helper(Rgba{255, 240, 120}, 3)},
        {"glimmer", Dirs::One, helper(Rgba{200, 240, 255}, 0)}}},
      {"mob/works.dmi",
       32,
       32,
       {{"engineer", Dirs::Four, person(Rgba{220, 150, 40}, Rgba{240, 220, 60})},
        {"engineer_night", Dirs::Four, person(Rgba{50, 60, 110}, Rgba{240, 220, 60})}}},
  };
}

}  // namespace marrowick_icons
