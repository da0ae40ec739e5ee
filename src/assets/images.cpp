// The game's fixed pictures, kept as readable grids (one string per row, top
// row first; "." is colour 0, a hex digit that colour), and the fill pattern.
#include "assets/images.h"

#include <array>
#include <cstddef>

// ---- Building picture buffers ----
namespace {

// A picture buffer: width - 1 and height - 1 as little-endian words, then the
// colour numbers row by row, as PutImage takes it.
template <int W, int H>
using Picture = std::array<uint8_t, 4 + W * H>;

// Gives an all-black picture with its size header filled in, which FromGrid and BuildTitlePlate
// then paint over. For the 65 x 30 plate the header bytes are 64, 0, 29, 0 and the whole buffer is
// 4 + 65 * 30 = 1954 bytes.
template <int W, int H>
constexpr Picture<W, H> BlankPicture() {
  // The braces zero every byte, so a pixel that is not set later is colour 0.
  Picture<W, H> p{};
  // The header holds the last column and row, not the counts, so a picture 77 wide stores 76. The
  // high bytes stay 0 up to a size of 256 and are filled in all the same, since the format has two
  // bytes for each.
  p[0] = static_cast<uint8_t>((W - 1) & 0xFF);
  p[1] = static_cast<uint8_t>((W - 1) >> 8);
  p[2] = static_cast<uint8_t>((H - 1) & 0xFF);
  p[3] = static_cast<uint8_t>((H - 1) >> 8);
  return p;
}

// Takes upper-case digits only: 'A' gives 10 and 'F' gives 15, while 'a' or the title letters' '#'
// reaches the throw. "." and "0" both give colour 0. The throw can stop the build because the
// pictures are constexpr, and a constant expression may not reach one; a call made at run time
// would throw as usual.
constexpr uint8_t GridColour(char c) {
  if (c == '.') return 0;
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  throw "grid: not a colour";  // stops the build
}

// Counts characters up to the terminator in a form usable at compile time, which std::strlen is
// not guaranteed to be. Adjacent literals are joined before this sees them, so a cloud row written
// in two pieces counts as one row of 77.
constexpr std::size_t Length(const char* s) {
  std::size_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

// A picture from its grid; a row of the wrong length stops the build.
template <int W, int H>
constexpr Picture<W, H> FromGrid(const char* const (&rows)[H]) {
  Picture<W, H> p = BlankPicture<W, H>();
  // H is also the length of the array of rows, so an extra row does not compile. A row left out
  // leaves a null pointer at the end of the array, and reading that in Length is not allowed in a
  // constant expression either.
  for (int y = 0; y < H; ++y) {
    // Checked before the row is copied: a short row would otherwise be read past its end, and a
    // long one would lose its tail unnoticed.
    if (Length(rows[y]) != W) throw "grid: row of the wrong length";
    // Pixels start after the four header bytes and follow without padding between rows. The middle
    // of the mine, column 10 of row 9, lands at 4 + 9 * 21 + 10 = 203 and gets 'A', colour 10.
    for (int x = 0; x < W; ++x) p[4 + y * W + x] = GridColour(rows[y][x]);
  }
  return p;
}

// ---- The chaser, the mine and the smiley ----

constexpr const char* kChaserRows[11] = {
    ".....F.....",  //
    "..F..F..F..",  //
    "...F.F.F...",  //
    "FF.F.F.F.FF",  //
    "..F.FFF.F..",  //
    "FFFFFFFFFFF",  //
    "..F.FFF.F..",  //
    "FF.F.F.F.FF",  //
    "...F.F.F...",  //
    "..F..F..F..",  //
    ".....F.....",  //
};

// The grid mirrors left to right and top to bottom about column 10, row 9; an edit on one side
// needs its counterpart on the others to keep that.
constexpr const char* kMineRows[19] = {
    ".......A4AAA4A.......",  //
    ".....A4A44A44A4A.....",  //
    "...A4A44A4A4A44A4A...",  //
    "..4A44A4A4A4A4A44A4..",  //
    ".A44A4A4A4A4A4A4A44A.",  //
    ".AA4A4A4AAAAA4A4A4AA.",  //
    ".4A44AAAAAAAAAAA44A4.",  //
    "444AA44AAAAAAA44AA444",  //
    "A4444AAAAAAAAAAA4444A",  //
    "AAAAAAAAAAAAAAAAAAAAA",  //
    "A4444AAAAAAAAAAA4444A",  //
    "444AA44AAAAAAA44AA444",  //
    ".4A44AAAAAAAAAAA44A4.",  //
    ".AA4A4A4AAAAA4A4A4AA.",  //
    ".A44A4A4A4A4A4A4A44A.",  //
    "..4A44A4A4A4A4A44A4..",  //
    "...A4A44A4A4A44A4A...",  //
    ".....A4A44A44A4A.....",  //
    ".......A4AAA4A.......",  //
};

// Eyes, nose and mouth are colour 0, just like the corners outside the disc. The buffer has no
// separate mark for "transparent", so the two cannot be told apart when drawn.
constexpr const char* kSmileyRows[23] = {
    "........EEEEEEE........",  //
    "......EEEEEEEEEEE......",  //
    "....EEEEEEEEEEEEEEE....",  //
    "...EEEEEEEEEEEEEEEEE...",  //
    "..EEEEEEEEEEEEEEEEEEE..",  //
    "..EEEE.EEEEEEEEE.EEEE..",  //
    ".EEEE...EEEEEEE...EEEE.",  //
    ".EEEE...EEEEEEE...EEEE.",  //
    "EEEEEE.EEEEEEEEE.EEEEEE",  //
    "EEEEEEEEEEEEEEEEEEEEEEE",  //
    "EEEEEEEEEEE.EEEEEEEEEEE",  //
    "EEEEEEEEEEE.EEEEEEEEEEE",  //
    "EEEEEEEEEE...EEEEEEEEEE",  //
    "EEEEEEEEEEE.EEEEEEEEEEE",  //
    "EEEEEEEEEEEEEEEEEEEEEEE",  //
    ".EEEE.EEEEEEEEEEE.EEEE.",  //
    ".EEEEE.EEEEEEEEE.EEEEE.",  //
    "..EEEEE..EEEEE..EEEEE..",  //
    "..EEEEEEE.....EEEEEEE..",  //
    "...EEEEEEEEEEEEEEEEE...",  //
    "....EEEEEEEEEEEEEEE....",  //
    "......EEEEEEEEEEE......",  //
    "........EEEEEEE........",  //
};

// ---- The title plate ----
// A blue face (columns 4..59, rows 4..24) in a bevel: light grey on the left
// and top, dark grey on the right and bottom, the two meeting on diagonals at
// the top-right and bottom-left corners. On the face, TRAXEL in yellow block
// capitals on rows 7..22: the top four and bottom four rows of each letter
// are solid, the strokes between them one pixel wide. "#" marks yellow.

struct Letter {
  // Counted from the plate's outer edge, bevel included, so the face begins at 4.
  int left;              // first column on the plate
  // The width is not stored: BuildTitlePlate walks each string to its terminator. Anything but "#"
  // leaves the face as it is.
  const char* rows[16];  // all of one width
};

// The letters take columns 8..14, 17..23, 25..31, 34..40, 42..48 and 50..55, with gaps of one or
// two columns. Keep them within 4..59: beyond that they run over the bevel, and past column 64
// they would carry on at the left of the next row, because the buffer is one flat array.
constexpr Letter kTitleLetters[6] = {
    {8,
     {"#######", "#######", "#######", "#######", "...#...", "...#...",
      "...#...", "...#...", "...#...", "...#...", "...#...", "...#...",
      "..###..", "..###..", "..###..", "..###.."}},
    {17,
     {"#######", "#######", "#######", "#######", "#.....#", "#.....#",
      "#.....#", "#######", "#..#...", "#...#..", "#....#.", "#.....#",
      "###.###", "###.###", "###.###", "###.###"}},
    {25,
     {"#######", "#######", "#######", "#######", "#.....#", "#.....#",
      "#.....#", "#.....#", "#######", "#.....#", "#.....#", "#.....#",
      "##...##", "##...##", "##...##", "##...##"}},
    {34,
     {"##...##", "##...##", "##...##", "##...##", ".#...#.", "..#.#..",
      "..#.#..", "...#...", "...#...", "..#.#..", "..#.#..", ".#...#.",
      "##...##", "##...##", "##...##", "##...##"}},
    {42,
     {"#######", "#######", "#######", "#######", "#......", "#......",
      "#......", "#####..", "#......", "#......", "#......", "#......",
      "#######", "#######", "#######", "#######"}},
    {50,
     {"###...", "###...", "###...", "###...", "#.....", "#.....", "#.....",
      "#.....", "#.....", "#.....", "#.....", "#.....", "######", "######",
      "######", "######"}},
};

// Paints the bevel and face over the whole plate first, then the letters on top. The size 65 x 30
// is also built into the numbers below (the row stride, 63, 60, 25), so a change of size must
// reach all of them.
constexpr Picture<65, 30> BuildTitlePlate() {
  Picture<65, 30> p = BlankPicture<65, 30>();
  auto set = [&p](int x, int y, uint8_t c) { p[4 + y * 65 + x] = c; };
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 65; ++x) {
      uint8_t c = 1;  // the face
      // The top and bottom bands are tested before the sides because the corners belong to both;
      // with the sides first, the diagonals would be lost.
      if (y <= 3) {
        // Light grey ends at column 63 on row 0 and gives up one column per row, ending at 60 on
        // row 3. Dark grey then starts at 61, next to the right bevel that begins at 60 on row 4.
        c = (x <= 63 - y) ? 7 : 8;  // top bevel, diagonal at the right
      } else if (y >= 25) {
        // Light grey covers columns 0..3 on row 25 and only column 0 on row 28. On row 29 the
        // limit is -1, so that row is dark throughout.
        c = (x <= 3 - (y - 25)) ? 7 : 8;  // bottom bevel, diagonal at the left
      } else if (x <= 3) {
        c = 7;
      } else if (x >= 60) {
        c = 8;
      }
      set(x, y, c);
    }
  }
  // Has to follow the loop above, which sets every pixel and would wipe the letters out.
  for (const Letter& letter : kTitleLetters) {
    for (int r = 0; r < 16; ++r) {
      const char* row = letter.rows[r];
      for (int i = 0; row[i] != '\0'; ++i) {
        // Letter row 0 sits on plate row 7. The first letter's stem at i = 3, r = 4 becomes column
        // 8 + 3 = 11, row 11, which is byte 4 + 11 * 65 + 11 = 730.
        if (row[i] == '#') set(letter.left + i, 7 + r, 14);
      }
    }
  }
  return p;
}

// ---- The explosion cloud ----
// 1090 single dots inside (3, 2)-(73, 54), spread at random over an ellipse:
// 299 magenta, 264 red, 262 light green, 257 light cyan and 8 white.
// Generated once by tools/make_blast.py and kept here so every run shows the
// same cloud.
constexpr const char* kBlastRows[58] = {
    ".........................................................................."
    "...",
    ".........................................................................."
    "...",
    ".................................55.........4............................."
    "...",
    "...........................A.5.B....A..5BB.4.F............................"
    "...",
    ".......................4B4...5B.A....B5..A.B....AB.4......................"
    "...",
    ".....................4..4..........55B.5...54.....B......................."
    "...",
    ".....................544A..5.4.A.5.555..A.B........A.55BB................."
    "...",
    ".....................4.F...B.A...B..AB4...5.F5B.5.545.BB55.5.............."
    "...",
    "...............5......AB5.......B......B....4B.A..5.......A..............."
    "...",
    "...............4......54BAB.A....44..5.FA.5.4.4.........BA.5..5..........."
    "...",
    "................5......54A4.4.A4A....BB..A.....5.A4A4.55......5.B........."
    "...",
    "............AA...A.44ABB...A.5....4A.A........4.....5.4........A4........."
    "...",
    "...........4B..4.A...A.A.B.B..A45.5..45.....5....BB.4.B......B.A..B......."
    "...",
    "............5..5..A.4BA....45...4A..4.A...4..A...5AB44......A..B4........."
    "...",
    ".........AB..5.B..B..A..5.5.4.4.........A........4B............BA..4......"
    "...",
    "........A..5...A5.5...B4.A..B.4...BAB........44..45...4.B.5...AA.5.45....."
    "...",
    ".........555B..44..4...54.4....B...54....5.A.....5.54.5.......5...5.5....."
    "...",
    "......5.B.B....BA.4..4..BA..5A...B4.....4.4.5......A..B.4.........44.AB..."
    "...",
    "...........B5B.5.4...5..........5....B5...4A.B.B.AA5...44..A.....4A......."
    "...",
    "......4.5.5B4.A.4.A.......B555..4.4.55...B.B..B....AB4...4B.A.B.4BAB..5..."
    "...",
    "...........B.A......B4..4......4BB.AAA..55A4.A5A..A4......45.....B.A..4..."
    "...",
    "....AA..5..4B.5......B.4.......A....4.A..4..5.5.55...A......55..5..4..5F5."
    "...",
    "....5.4.4....A44B5..5.....BA...B......A...4.B..4A5..4.4..A..........5.A5.."
    "...",
    "....4AA.5..4....A5B..AB...45.....4..4....B.A5.5.5...55...B5..5..5B.5....5."
    "...",
    ".....A........5.A...A...B45..4B.....5...5.....4.A..4.4........5......5..B."
    "...",
    "....4.44AA5.............4..BAA.5.55......5BAA..FB4...A........B..B.44...."
    "B...",
    "...4A.....B.5...4.B...A....B....A..BA4...B...5.4...5.A.....B.55555A5BB...."
    "...",
    ".....4.4..4.B......B.5.....B.4.54.....4.54B...B...B...B...B.....4B.4.B.4.."
    "...",
    "...5...5......5B.............A........5.B.A.A5.5..4.4..A.4B..B.....5......"
    "...",
    "...5...A.....B4.........54B.544...5.55A.55.4......BB......B....5...A.."
    "5555...",
    "......54.......BB55.4.4....5AB4.....B..B44..55.4B.B4....A5.4.4.AB5....AB.."
    "...",
    "......A4A..5...5..B5.BA..4A4..B.454B..A..5.....5..B..A...4.4A.....A..A.."
    "A5...",
    "......B.54A...BAA.5B4B.......45.A..A..A........5.4.5B5B..5..B4.5..4.A.B..."
    "...",
    "......B.5..5A.4..4B4A5..B....4.5.B4.....4.A4..B.....A45......ABB44.A...45."
    "...",
    "....A..B..B...B.4B.5...B.B4..5...B...A..B.4..B.......A.4..45...A.4...B45.."
    "...",
    ".....5..AA5AB.B4B..AABB......4....AA....55BB.55..4A..B..F.....B....B44..4."
    "...",
    ".....AA.B...4.A55.A....55A..4.4..B.A..5..5B.AA.....5B........45.B........."
    "...",
    ".........5.55.5........A.5A5A55....BABA..AA.5.5B..F....5..4....B.........."
    "...",
    ".......AA..54......45..AAA.....4...54..................A..5.4...4B...A...."
    "...",
    "..........B.....54A5.B..4B5A5..A..A.......AB.4.4.A...A...5.B..5.A.5......."
    "...",
    "........5........5.4..45....B5.A4....A.5.5B.....B.4..A5.A4...5.....4.B...."
    "...",
    "........A..5..AA5...BB.B..BB...5.5.BB.B44A4......A.A.BAB..ABA..5..B4B....."
    "...",
    ".........4..5.A4B...4....5....45.4.AB.555..4...A55..A..A..A4A4B..BA......."
    "...",
    ".........A5.5A.A.......BA..4........AA...5.ABB4A.AA.B.B..A......BA5......."
    "...",
    "..............5.....B.4A...A.A.4.5.......5....A4A.5.BB.5AA5.B4..B........."
    "...",
    "..............4A....55...A.5.A.....4....B..4..5...4B.A......A4...A........"
    "...",
    ".............A...4B.....4.....5.B...BA...A4....5.B..4.....A.5.B..........."
    "...",
    "..............4.4....5...A4.5B.B4...B54.B5A5..5B....B.A..A....4..........."
    "...",
    "................B.4....A..B....5....4A4.4.AB.4.A....4.4..B4A.............."
    "...",
    ".................5....44......B.........5BB..5...5...5.A.4.A.............."
    "...",
    "....................5...A.5.B5....B....4...5.4..4.4.....5................."
    "...",
    ".....................A....A..BB..A.B..BBB.A4..5..5..A.A..................."
    "...",
    ".......................55.BA.B.4..A5.....5.A5A..B...A....................."
    "...",
    "......................................A5....4.B..........................."
    "...",
    "...................................4.5..B................................."
    "...",
    ".........................................................................."
    "...",
    ".........................................................................."
    "...",
    ".........................................................................."
    "...",
};

// Being constexpr, these are worked out during the build, which is what turns a bad grid into a
// build error. The width has to be written out because it cannot be deduced from the strings;
// FromGrid checks it against them.
constexpr Picture<11, 11> kChaser = FromGrid<11, 11>(kChaserRows);
constexpr Picture<21, 19> kMine = FromGrid<21, 19>(kMineRows);
constexpr Picture<23, 23> kSmiley = FromGrid<23, 23>(kSmileyRows);
constexpr Picture<65, 30> kTitlePlate = BuildTitlePlate();
// 4 + 77 * 58 = 4470 bytes, the largest of the five.
constexpr Picture<77, 58> kBlast = FromGrid<77, 58>(kBlastRows);

}  // namespace

// These point into static arrays, so they stay valid for the whole run and must not be freed. A
// bare pointer carries no length; a reader has to take the size from the four header bytes. They
// are set before any code runs, so other static initialisers can rely on them.
const uint8_t* const SmileyImage = kSmiley.data();
const uint8_t* const TitlePlateImage = kTitlePlate.data();
const uint8_t* const MineImage = kMine.data();
const uint8_t* const BlastImage = kBlast.data();
const uint8_t* const ChaserImage = kChaser.data();

// Rows 0, 2, 4, 6 of each 8 x 8 cell: pixels 1, 4, 5; rows 1, 3, 5, 7:
// pixels 2, 3, 6, 7 (bit 7 is the leftmost pixel).
const uint8_t BackgroundPattern[8] = {0x4C, 0x33, 0x4C, 0x33,
                                      0x4C, 0x33, 0x4C, 0x33};
