// The issue's texts: the four section indexes, the articles they name, the
// identity line and the closing text. Reviews, cheats and tips are written
// from a catalogue of invented games; the features are written out in full.
#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/demoissue/issue.h"

namespace demoissue {
namespace {

using Lines = std::vector<std::string>;

// Turns text lines into the bytes of a DOS file. Every line gets its own CR LF, the last one
// included, so an empty list gives an empty file and an empty string gives a blank line. MakeTexts
// passes all its output through here, which makes this the one place where line length is
// enforced.
std::vector<uint8_t> Dos(const Lines& lines) {
  std::vector<uint8_t> out;
  for (const std::string& l : lines) {
    // The limit counts the bytes of the line, with a leading "~" or "`" included and CR LF left
    // out. The texts are built into the program, so a long line is an error in this source: it
    // stops the build of the issue with the line quoted, rather than being cut.
    if (l.size() > 70) throw std::logic_error("line over 70 characters: " + l);
    out.insert(out.end(), l.begin(), l.end());
    out.push_back('\r');
    out.push_back('\n');
  }
  return out;
}

// Fills text into lines of at most `width` characters.
void Wrap(Lines& out, const std::string& text, size_t width = 58) {
  // Reading word by word collapses runs of spaces and drops leading ones, so lines that depend on
  // their spacing, such as tables, must not come through here. Empty text adds no line at all.
  std::istringstream in(text);
  std::string line;
  for (std::string word; in >> word;) {
    // The 1 is the space that would join the word to the line. With width 58, a line of 52
    // characters still takes a word of 5, since 52 + 1 + 5 is exactly 58, but a word of 6 starts a
    // new line. The test for an empty line lets a word longer than the width stand unbroken on its
    // own line instead of pushing out a blank one first.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  // The loop pushes a line when the next word does not fit, so the last line is still pending
  // here.
  if (!line.empty()) out.push_back(line);
}

// Appends one wrapped paragraph at the default width of 58, followed by the blank line that
// separates it from what comes next. Callers therefore add no blank of their own after a
// paragraph, and empty text still yields the blank line.
void Para(Lines& out, const std::string& text) {
  Wrap(out, text);
  out.push_back("");
}

// One row of the catalogue, from which Review, Cheats and Tips build their texts. The phrases are
// spliced into fixed sentences, so their grammar and punctuation must fit the places where they
// land.
struct Game {
  // Serves as the title in the indexes, as the source of the file names and as the key for each
  // hashed choice. Renaming a game thus changes its file names and may change its opening,
  // verdict, reviewer, codes and tips. Index accepts at most 29 characters.
  const char* name;
  const char* genre;
  const char* maker;
  const char* hook;      // what the game is about, one sentence ending in a full stop
  // Lands after "The first thing you notice is" and Review adds the full stop, so it starts in
  // lower case and carries no punctuation at its end.
  const char* strength;  // a noun phrase
  // Lands after "Our one real complaint is" and is followed by a comma and the rest of the
  // sentence, so it must not end the sentence itself.
  const char* weakness;  // a noun phrase
  // Marks out of ten. They must lie between 0 and 10: ScoreLine uses the value as a string length,
  // so a negative one would become a huge size and throw, and the percentage in Review assumes ten
  // as the maximum.
  int graphics, sound, play, lasting;
};

// The table is built on the first call and lives until the program ends, so the reference
// MakeTexts keeps stays valid. The order of the rows matters: MakeTexts decides from a game's
// position whether it gets cheats and tips, so inserting a row in the middle shifts that choice
// for the games after it.
const std::vector<Game>& Catalogue() {
  static const std::vector<Game> games = {
      {"Ashen Skies", "flight simulator", "Northlight Interactive",
       "You fly patrols over a volcanic archipelago where the ash clouds hide both enemy fighters and the runway home.",
       "the silky smooth cockpit view", "a manual thicker than a telephone directory", 8, 7, 8, 9},
      {"Brickfall", "puzzle game", "Pennywhistle Games",
       "Coloured bricks tumble into a well and you turn, slide and drop them so that rows of three vanish before the well fills.",
       "the one-more-go pull of its later levels", "music that loops rather too soon", 6, 5, 9, 9},
      {"Burrow Bunch", "platform game", "Tallow & Wick",
       "Five rabbits must be led home through forty warrens full of ferrets, floods and falling turnips.",
       "cheerful cartoon animation", "a jump that feels a touch floaty", 8, 7, 7, 6},
      {"Cobble Kart", "kart racer", "Glasswing Software",
       "Eight drivers in soapbox karts hurtle down the cobbled lanes of a hill town, bumping each other into hedges.",
       "split-screen racing for two", "only six tracks", 7, 6, 8, 6},
      {"Copperline", "railway simulator", "Halberd Software",
       "You build a railway across a Victorian county, laying track, buying engines and keeping the timetable.",
       "a wonderfully detailed map", "slow going in the first hour", 6, 6, 8, 9},
      {"Deephold", "role-playing game", "Tallow & Wick",
       "Four adventurers descend through twelve levels of a dwarven stronghold to find out why the miners fell silent.",
       "clever puzzles and a map that draws itself", "a rather abrupt ending", 8, 8, 9, 8},
      {"Dreadnought Bay", "naval strategy game", "Northlight Interactive",
       "Two admirals fight over a chain of harbours, turn by turn, with fleets built from the coal and steel they can hold.",
       "the tension of the night battles", "an interface with too many menus", 6, 7, 8, 8},
      {"Emberlight", "action adventure", "Glasswing Software",
       "A lamplighter's apprentice carries the last flame through a city where the streetlamps have been stolen.",
       "its moody lighting", "a few unfair leaps in the sewers", 9, 8, 7, 7},
      {"Frostmarch", "strategy game", "Halberd Software",
       "Three clans race to settle a frozen valley before the long winter, trading furs and fighting over the passes.",
       "a wise computer opponent", "drab colours", 5, 6, 8, 9},
      {"Gearworks", "puzzle game", "Pennywhistle Games",
       "Each level is a broken machine: you place cogs, belts and levers until the bell at the end rings.",
       "the delight of watching a machine run", "the last ten puzzles are fiendish", 7, 6, 9, 8},
      {"Glimmer Caves", "platform game", "Brightmoor",
       "A miner's lamp is all you have to find the way through caves of glowing crystals and hungry bats.",
       "a glorious parallax scroll", "a password system instead of saves", 9, 7, 7, 6},
      {"Harrow Hill", "graphic adventure", "Quillon Software",
       "A retired detective comes back to her home village when the church bell rings at midnight with nobody in the tower.",
       "witty writing", "a handful of illogical puzzles", 8, 7, 8, 6},
      {"Hollow Crown", "role-playing game", "Quillon Software",
       "A young squire has to gather the five lost jewels of a crown while the regent's spies follow every step.",
       "a huge world to explore", "long loading times from floppy", 7, 8, 8, 9},
      {"Ironvale Rally", "rally game", "Glasswing Software",
       "You drive a season of forest, snow and gravel stages against the clock, with a co-driver calling the bends.",
       "the best car handling this year", "thin sound effects", 8, 5, 9, 8},
      {"Jester's Court", "graphic adventure", "Brightmoor",
       "The king has lost his laugh and the court jester has three days to find it, or lose his head.",
       "genuinely funny dialogue", "a short running time", 8, 8, 7, 5},
      {"Kestrel Strike", "shoot-em-up", "Vantage Arts",
       "A lone fighter flies up a scrolling river valley against a robot armada, collecting pods for bigger guns.",
       "a storming soundtrack", "a steep difficulty curve", 8, 9, 8, 6},
      {"Lanternfish", "exploration game", "Brightmoor",
       "A small submarine maps the trenches of an alien ocean, finding wrecks, caves and creatures that glow in the dark.",
       "a calm and strange atmosphere", "very little to do once mapped", 9, 9, 6, 5},
      {"Marrowdeep", "horror adventure", "Quillon Software",
       "A surveyor is trapped overnight in a flooded mine and something in the lower galleries is awake.",
       "real scares on a modest budget", "fiddly inventory", 7, 9, 7, 6},
      {"Moonfall Racer", "racing game", "Glasswing Software",
       "Futuristic cars race along roads lit only by a huge falling moon, boosting over ramps between the craters.",
       "speed like nothing else on the PC", "a steep price", 9, 8, 9, 8},
      {"Nettle & Thorn", "real-time strategy game", "Vantage Arts",
       "Two rival hedgerow kingdoms of insects fight for the garden, gathering nectar and raising armies of ants.",
       "charming units with real personality", "path-finding that loses troops", 8, 7, 8, 8},
      {"Ninefold", "card strategy game", "Pennywhistle Games",
       "You play a travelling card sharp in nine towns, each with its own house rules and its own dangerous champion.",
       "depth hiding behind simple rules", "plain presentation", 5, 5, 9, 9},
      {"Orchard Tycoon", "management game", "Halberd Software",
       "You inherit a run-down fruit farm and must turn it into the finest cider maker in the county.",
       "lots of small decisions that matter", "a tiresome weather screen", 7, 6, 8, 8},
      {"Pewter Knights", "tactical wargame", "Northlight Interactive",
       "Miniature knights fight it out on a tabletop that you can turn, zoom and scatter with dice.",
       "the look of painted toy soldiers", "a weak campaign mode", 8, 6, 7, 7},
      {"Quill & Sword", "role-playing game", "Tallow & Wick",
       "A scribe who writes down the spells she hears becomes the most dangerous wizard in a kingdom at war.",
       "an inventive magic system", "clumsy combat", 7, 8, 8, 8},
      {"Riverbend FC", "football management game", "Halberd Software",
       "You take over a struggling village club and try to lead it up through the leagues.",
       "a match engine that feels fair", "dreadful kit colours", 5, 6, 9, 9},
      {"Saltmarsh", "graphic adventure", "Brightmoor",
       "A lighthouse keeper's daughter searches the marsh for her father after his lamp goes out one stormy night.",
       "beautiful painted backdrops", "a slow middle section", 9, 8, 7, 6},
      {"Starhold", "space strategy game", "Northlight Interactive",
       "You lead a small colony fleet out among a cluster of stars, settling planets and dealing with six alien races.",
       "alien races that truly differ", "a star map that can get crowded", 7, 7, 9, 9},
      {"Thunder Alley", "pinball game", "Vantage Arts",
       "Four tables themed on stormy nights, each with ramps, multiball and a lightning bonus.",
       "ball physics that feel right", "a cramped scoreboard", 8, 8, 8, 7},
      {"Tidewater", "sailing simulator", "Northlight Interactive",
       "You skipper a trading ketch along a rocky coast, reading the tides and the weather to deliver cargo on time.",
       "wind and waves that feel real", "a dull trading screen", 7, 8, 7, 8},
      {"Umber Wastes", "role-playing game", "Quillon Software",
       "A caravan guard crosses a desert of ruined cities, picking up companions and trouble in every oasis.",
       "companions with their own stories", "a dated look", 6, 7, 8, 9},
      {"Vexwing", "shoot-em-up", "Vantage Arts",
       "You pilot a wasp-shaped fighter through eight horizontally scrolling worlds of insects gone to war.",
       "enormous end-of-level guardians", "slowdown when the screen fills", 8, 8, 7, 6},
      {"Wicker Town", "city building game", "Halberd Software",
       "You grow a village of basket weavers into a market town, balancing willow beds, markets and the river.",
       "a soothing, gentle pace", "few surprises after the first town", 7, 7, 7, 8},
      {"Yarrow Farm", "farming simulator", "Pennywhistle Games",
       "A year on a hill farm: sowing, shearing, market days and the odd escaped goat.", "sheer charm", "a slow start",
       7, 7, 7, 7},
      {"Zephyr League", "sports game", "Vantage Arts",
       "A future sport played on hover boards over a floating pitch, in leagues of twelve teams.",
       "fast and fluid matches", "a baffling first tutorial", 8, 7, 8, 7},
  };
  return games;
}

// One article on its way to the disk. The title is what the index shows and what Sort orders by,
// the file is the name without its extension, and the text holds finished lines that only need Dos
// to become bytes.
struct Entry {
  std::string title, file;
  Lines text;
};

std::string Upper(std::string s) {
  // The inner cast is needed because toupper is undefined for negative values other than EOF,
  // which a plain char can hold for bytes above 127.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A DOS name of up to 8 letters and digits from a title, unique in the issue.
std::string FileName(const std::string& title, std::set<std::string>& used, const std::string& prefix) {
  // The prefix is taken as it stands and counts towards the eight characters, so "Brickfall" with
  // prefix "R" becomes RBRICKFA. Spaces and punctuation in the title are skipped, not replaced:
  // "Jester's Court" with "R" gives RJESTERS.
  std::string base = prefix;
  for (char c : Upper(title))
    if (std::isalnum(static_cast<unsigned char>(c)) && base.size() < 8) base += c;
  // A name already taken gets a number from 2 upwards, and the base is shortened just enough to
  // keep the total within eight. A second GEARWORK would become GEARWOR2, and a tenth would be
  // GEARWO10. A short base keeps all its letters, so a second ABC would be ABC2.
  std::string name = base;
  for (int n = 2; used.count(name); ++n) {
    std::string digits = std::to_string(n);
    name = base.substr(0, std::min(base.size(), 8 - digits.size())) + digits;
  }
  // Recording the name is what makes later calls avoid it, so the result depends on the order of
  // the calls: the first title to ask gets the plain name.
  used.insert(name);
  return name;
}

// A 32-bit FNV-1a hash cut down to 0 to 999. It stands in for random choice: the same string gives
// the same number on every run, which std::hash does not promise between libraries, so the issue
// comes out identical each time. For example "a" hashes to 3826002220 and returns 220.
int Hash(const std::string& s) {
  unsigned h = 2166136261u;
  // The arithmetic is unsigned so that overflow wraps instead of being undefined. The cast keeps
  // bytes above 127 from being sign-extended, which would make the result depend on whether char
  // is signed.
  for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  // The remainder is taken before the conversion, so the int is never negative. Callers add small
  // offsets to it and use the sum as an array index after another remainder.
  return static_cast<int>(h % 1000);
}

// Chooses one phrase from an array by the hash of the key. N is deduced from the array, so phrases
// can be added or removed without touching a count, though that changes which phrase existing keys
// get. A key hashing to 220 takes entry 1 of three, since 220 % 3 is 1.
template <size_t N>
const char* Pick(const char* const (&options)[N], const std::string& key) {
  return options[Hash(key) % N];
}

// Draws one row of the verdict box: label, ten-step bar and figure. A score of 8 gives
// "########..", two spaces and "8/10".
std::string ScoreLine(const char* label, int value) {
  std::string bar(static_cast<size_t>(value), '#');
  // This resize both pads a short bar with dots and cuts a longer one to ten, so the figure after
  // it keeps its column.
  bar.resize(10, '.');
  std::string l = std::string("`  ") + label;
  // The marker and its two spaces take 3 of the 16 characters, which leaves 13 for the label. A
  // longer label would be cut here without notice; "Playability", the longest in use, has 11.
  l.resize(16, ' ');
  return l + bar + "  " + std::to_string(value) + "/10";
}

// Builds a whole review from one catalogue row. The text is put together from stock phrases chosen
// by hashes of the name, so two calls with the same row and pictures give the same lines. The
// pictures come from MakeTexts, since the catalogue does not hold them.
Lines Review(const Game& g, const Lines& shots) {
  Lines t;
  t.push_back(std::string("~") + g.name);
  // The second line has two forms: a subtitle when there are no pictures, or a bare count followed
  // by that many picture names, one to a line. Starhold gets "2", "!STARMAP.PCX" and "PLASMA.PCX".
  // The count must agree with the names below it, so both come from the same list. Expand writes
  // the same layout.
  if (shots.empty()) {
    t.push_back(std::string("A ") + g.genre + " from " + g.maker);
  } else {
    t.push_back(std::to_string(shots.size()));
    t.insert(t.end(), shots.begin(), shots.end());
  }
  t.push_back("");
  static const char* const openings[] = {
      "Every so often a game arrives in the office and the whole team stops work to play it.",
      "We have been waiting for this one since the first screen shots appeared last spring.",
      "It is not often that a game sneaks up on us, but this one did.",
      "On paper it sounds like a dozen games we have seen before.",
      "The box promises a great deal, and for once the box is not far wrong.",
  };
  // A std::string rather than the char pointer in the row, so that the suffixes below can be
  // joined to it with a plus.
  std::string key = g.name;
  Para(t, std::string(Pick(openings, key)) + " " + g.name + " is a " + g.genre + " from " + g.maker + ". " + g.hook);
  Para(t, std::string("The first thing you notice is ") + g.strength +
              ". It sets the tone for everything that follows, and after an evening with it we were hooked. "
              "The controls are sensible and the options screen lets you set them up the way you like.");
  static const char* const middles[] = {
      "The difficulty rises gently, and there is always something new around the corner to keep you playing.",
      "It rewards patience: the more you learn about it, the more you find there is still to learn.",
      "Two players can share the fun, and arguments in the office over whose turn it was ran long into the night.",
      "The later stages are a real test, but the game never feels unfair for long.",
  };
  // The suffix "m" gives this choice a hash of its own, so the middle sentence does not simply
  // follow from the opening. The closing uses "c" for the same reason: it too has five options,
  // and with the bare key opening 0 would always meet closing 0.
  Para(t, std::string(Pick(middles, key + "m")) + " Our one real complaint is " + g.weakness +
              ", which takes a little of the shine off an otherwise fine game.");
  t.push_back("~Requirements");
  t.push_back("`  386 or better, 4 MB memory, VGA, 10 MB on the hard disk");
  t.push_back("`  Sound Blaster or compatible recommended");
  t.push_back("");
  t.push_back("~The Verdict");
  t.push_back("`  +----------------------------------+");
  t.push_back(ScoreLine("Graphics", g.graphics));
  t.push_back(ScoreLine("Sound", g.sound));
  t.push_back(ScoreLine("Playability", g.play));
  t.push_back(ScoreLine("Lasting", g.lasting));
  t.push_back("`  +----------------------------------+");
  // Playability and lasting appeal count double, so the best possible sum is 60. Multiplying
  // before dividing matters in integer arithmetic, as dividing first would give 0 for anything
  // below full marks. Ashen Skies has 8 + 7 + 16 + 18 = 49, and 4900 / 60 is cut to 81.
  int overall = (g.graphics + g.sound + 2 * g.play + 2 * g.lasting) * 100 / 60;
  t.push_back("`  Overall " + std::to_string(overall) + "%");
  t.push_back("");
  static const char* const closings[] = {
      "Warmly recommended.",
      "A fine addition to any collection.",
      "Worth every penny.",
      "Try the demo first, but you will probably buy it.",
      "One for the fans of the genre.",
  };
  static const char* const writers[] = {"Corin Halse", "Mo Trask", "Piers Ashdown"};
  // The writer is picked with the bare name, so a game keeps the same reviewer as long as its name
  // and the list of writers stay unchanged.
  Para(t, std::string(Pick(closings, key + "c")) + " Reviewed by " + Pick(writers, key) + ".");
  return t;
}

// Makes an invented cheat or level code that is the same on every run for the same seed and
// length. Hash yields at most 1000 different starting points, so two seeds can share a code; use
// the result as text to print, not as a unique key. A length of zero or less gives an empty
// string.
std::string Code(const std::string& seed, int letters) {
  // Twenty consonants and no vowels, so a code cannot spell an ordinary word with a vowel in it.
  // The 20 in the loop must match the number of letters: the array also holds a terminating null,
  // so its sizeof is 21.
  static const char alphabet[] = "BCDFGHJKLMNPQRSTVWXZ";
  std::string c;
  // The multiplication spreads neighbouring hash values far apart before the generator starts.
  // This and the steps in the loop rely on unsigned wrap-around.
  unsigned h = static_cast<unsigned>(Hash(seed)) * 2654435761u + 17u;
  for (int i = 0; i < letters; ++i) {
    h = h * 1103515245u + 12345u;
    // The letter is taken from the upper half of the state because the low bits of such a
    // generator, working modulo a power of two, repeat after very few steps.
    c += alphabet[(h >> 16) % 20];
  }
  return c;
}

// Builds the cheats article for one game: an introduction, a table of three to six invented codes
// and a fixed warning. The number of rows, the effects listed and the codes themselves all follow
// from the game's name.
Lines Cheats(const Game& g) {
  Lines t;
  t.push_back(std::string("~") + g.name + " - Cheats");
  t.push_back("");
  Para(t, std::string("Stuck in ") + g.name +
              "? Our cheats desk has been busy. These codes were sent in by readers "
              "and tested on the full version; they may not work on the demo.");
  t.push_back("~Codes");
  t.push_back("`  What it does                Type this");
  t.push_back("`  --------------------------  ----------");
  const char* effects[] = {"Infinite lives", "All weapons", "Skip to the last level", "Double speed",
                           "Invincibility",  "Full money",  "Show the whole map"};
  // The remainder adds 0 to 3, so the count lies between 3 and 6 and stays below the seven effects
  // available.
  int count = 3 + Hash(g.name) % 4;
  for (int i = 0; i < count; ++i) {
    // Steps of 3 through seven effects visit each one before any comes round again, because 3 and
    // 7 share no factor, so no table lists an effect twice. A hash of 220 gives a count of 3 and
    // the entries 3, 6 and 2. Changing the number of effects means checking the step again.
    std::string l = std::string("`  ") + effects[(Hash(g.name) + i * 3) % 7];
    // Padding to a fixed 32 characters makes the codes line up under one another. The longest
    // effect takes 25 with its marker, so nothing is cut.
    l.resize(32, ' ');
    // The row number is part of the seed, so each row starts from its own hash instead of
    // repeating one code down the table.
    t.push_back(l + Code(std::string(g.name) + std::to_string(i), 6));
  }
  t.push_back("");
  Para(t,
       "Type the codes on the title screen, or on the pause screen for the ones that change the level. A short "
       "beep tells you the code has been taken.");
  t.push_back("~Warning");
  Para(t,
       "Cheating can spoil a good game. Save your position before you use a code, and keep a clean save for "
       "when you want to play it properly.");
  return t;
}

// Builds the tips article for one game: a subtitle, four general tips and a reader's name. The
// tips mention no game, so any of them can go with any genre.
Lines Tips(const Game& g) {
  Lines t;
  t.push_back(std::string("~") + g.name + " - Tips");
  t.push_back(std::string("From the Veltmoor tips desk, for the ") + g.genre);
  t.push_back("");
  Para(t, std::string("Our readers have been playing ") + g.name +
              " for weeks, and here is the best of what they sent in.");
  static const char* const tips[] = {
      "Take your time on the early levels and learn how everything moves. It pays off later.",
      "Save often, and keep at least two saved games so that a bad save does not ruin your progress.",
      "Explore every corner: the best rewards are often hidden behind something that looks like scenery.",
      "When money is short, spend it on the things that earn more money first.",
      "Watch the patterns. Almost every enemy repeats itself, and once you see it you can slip past.",
      "Turn the music down and listen: many dangers make a sound before you can see them.",
      "Do not rush the last stage. It is long, and the game is kinder to the patient player.",
      "Try the keyboard controls if the joystick feels loose; many readers swear by them.",
  };
  for (int i = 0; i < 4; ++i) {
    t.push_back("~Tip " + std::to_string(i + 1));
    // The step of 5 shares no factor with the eight tips, so the four picks are always different.
    // A hash of 220 starts at 220 % 8 = 4 and then takes 1, 6 and 3. An even step could repeat a
    // tip within one article.
    Para(t, tips[(Hash(g.name) + i * 5) % 8]);
  }
  static const char* const readers[] = {"J. Pellow, Truro", "A. Okafor, Leeds", "K. Brandt, Hull", "S. Varga, Derby"};
  t.push_back("`  Sent in by: " + std::string(Pick(readers, g.name)));
  return t;
}

// The long list of level codes: more lines than the viewer keeps.
Lines LevelCodes() {
  // Takes no catalogue row, since the article exists for one game. MakeTexts adds it to the cheats
  // beside that game's ordinary cheats article.
  Lines t;
  t.push_back("~Brickfall: All 2100 Level Codes");
  t.push_back("");
  Para(t,
       "By popular demand, here is every level code for Brickfall, as worked out by our readers over the summer. "
       "The list is long: the viewer keeps the first 2000 lines, so print it if you need the very end.");
  t.push_back("`  Level   Code       Level   Code       Level   Code");
  // The level rises by three because each row prints three, so the last row starts at 6298 and
  // there are 2100 rows. These alone pass the 2000 lines the introduction speaks of; a much lower
  // bound would make that sentence untrue.
  for (int level = 1; level <= 6300; level += 3) {
    // A row is the marker plus three cells of 19 characters, 58 in all. The padding of the last
    // cell is trimmed before the row is stored, which leaves 53. Codes hold no spaces, so the
    // trimming cannot eat into one.
    std::string l = "`";
    for (int k = 0; k < 3; ++k) {
      char buf[32];
      // The level is right-aligned in four places, enough for 6300, so the codes keep their column
      // from one row to the next. A cell comes to 14 characters here, well inside the buffer.
      std::snprintf(buf, sizeof buf, "  %4d    %s", level + k, Code("brick" + std::to_string(level + k), 4).c_str());
      std::string cell = buf;
      // The width matches the spacing of the heading row above; change one and the other has to
      // follow.
      cell.resize(19, ' ');
      l += cell;
    }
    while (!l.empty() && l.back() == ' ') l.pop_back();
    t.push_back(l);
  }
  t.push_back("");
  t.push_back("~That is the lot. Happy stacking!");
  return t;
}

// An article written by hand, before layout. Expand turns it into finished lines, while MakeTexts
// uses the title for the index and the file name.
struct Feature {
  const char* title;
  // Picture names in the order they are listed in the article. They are copied out unchanged, with
  // a leading "!" where there is one.
  Lines shots;
  Lines body;  // lines as written: "~" and "`" markers, "" for blank; "P:" paragraphs get wrapped
};

// Turns a feature into finished lines: the marked title, the picture list or a blank line, then
// the body with its paragraphs wrapped. Unlike Review, it writes no subtitle when there are no
// pictures.
Lines Expand(const Feature& f) {
  Lines t;
  t.push_back(std::string("~") + f.title);
  if (f.shots.empty()) {
    t.push_back("");
  } else {
    t.push_back(std::to_string(f.shots.size()));
    t.insert(t.end(), f.shots.begin(), f.shots.end());
  }
  for (const std::string& l : f.body) {
    // A prefix test: searching backwards from position 0 can match at the very start and nowhere
    // else, so a "P:" later in a line has no effect.
    if (l.rfind("P:", 0) == 0) {
      // The two characters of "P:" are dropped before wrapping. Para adds the blank line, which is
      // why the bodies carry an explicit "" after tables but not after paragraphs.
      Para(t, l.substr(2));
    } else if (l.rfind('~', 0) == 0 && l.size() > 59) {  // a long highlighted line
      // The limit of 59 is the marker plus a full width of 58. The marker is removed, the rest
      // wrapped and the marker put back on each part, so that a continuation line is highlighted
      // too. The 75-character quotation about bass and drums breaks after "groove, the". No blank
      // line is added here.
      Lines parts;
      Wrap(parts, l.substr(1));
      for (const std::string& part : parts) t.push_back("~" + part);
    } else {
      // Table lines, short highlighted lines and blanks pass through untouched, which keeps their
      // columns. They are not wrapped either, so each must fit the 70 characters that Dos allows.
      t.push_back(l);
    }
  }
  return t;
}

std::vector<Feature> Features() {
  // The list is built afresh on each call and handed over by value. Some articles lean on the
  // catalogue: the competition asks for the number of alien races given in the Starhold row, and
  // the dungeon article repeats Deephold's twelve levels. Such facts have to be changed in both
  // places. Titles must fit the 29 characters of an index line.
  return {
      {"A Word from the Editor",
       {},
       {"P:Welcome to the winter issue of Veltmoor! The nights are drawing in, the heating is on in the office, "
        "and we have packed this disk with more reviews, cheats and tips than ever before.",
        "P:This issue we look at the best racing games of the year, take a trip down a dwarven mine in Deephold "
        "and ask a real composer how game music is made. There are three new tunes on the disk as well: use the "
        "music panel on the contents screen to skip between them.",
        "P:As always, write in and tell us what you think. The best letter of each issue wins a game of your choice.",
        "~Hanna Quellbrook, Editor"}},
      {"Behind the Scenes",
       {"MOONFALL.PCX"},
       {"P:We spent a day with the team at Glasswing Software, the small studio behind Moonfall Racer. Eleven "
        "people work in two rooms above a bakery, which explains the smell of fresh bread in every corner.",
        "P:The road engine was written in three months by one programmer, who tells us the secret is drawing the "
        "road from the horizon down, one strip at a time, and never drawing a pixel twice.",
        "~\"We wanted it to feel like you are falling,\" says the designer.",
        "P:Press the screen-shot button to see the title screen of the finished game."}},
      {"Building a Joystick",
       {},
       {"P:A good joystick is worth more than a faster processor. We took apart five popular sticks to see what "
        "makes them tick, and built one of our own from an old games port cable and a switch kit.",
        "~What you need", "`  1 x 15-pin D plug and hood", "`  4 x microswitches, 2 x fire buttons",
        "`  1 x 100k dual potentiometer (for analogue)", "`  Solder, wire, patience", "",
        "P:Wire the switches to the pins as shown in the table below. Pin 1 is the supply; the buttons pull pins 2 "
        "and 7 to ground.",
        "`  Pin  Use             Pin  Use", "`   1   +5 volts         9   +5 volts",
        "`   2   Button 1         3   X axis", "`   4   Ground           6   Y axis",
        "`   7   Button 2         8   Ground", "",
        "P:Take care with the soldering iron, and never plug anything into the port with the PC switched on."}},
      {"Competition Corner",
       {},
       {"P:This issue we have five copies of Starhold to give away, kindly donated by Northlight Interactive.",
        "~The question:",
        "P:How many alien races can you meet in Starhold? The answer is in our review in this very issue.",
        "P:Send your answer on a postcard to the usual address, marked Starhold Competition, to arrive by the last "
        "day of February. The first five correct answers drawn from the editor's woolly hat win.",
        "P:Last issue's winners were J. Pellow of Truro, A. Okafor of Leeds and S. Varga of Derby. Your prizes are "
        "in the post."}},
      {"Demo Scene Report",
       {"PLASMA.PCX", "MOORS.PCX"},
       {"P:The demo scene had a busy autumn. Four parties, dozens of releases and, for the first time, a 4K intro "
        "competition with more entries than the main demo competition.",
        "P:Our favourite release was a plasma effect so smooth that we had to check it was running on a 386. "
        "Press the screen-shot button to see a still of it, and a landscape from the graphics competition.",
        "~Results, Frostbyte Party", "`  Place  Demo                 Group", "`    1    Lumen                Hexfall",
        "`    2    Slow Glass           Nine Lives", "`    3    Under the Moor       Peat Bog Crew", "",
        "P:Next issue: how to write your own plasma in forty lines of assembler."}},
      {"Dungeon Design 101",
       {"!DUNGEON.PCX"},
       {"P:What makes a good dungeon? We asked the designers of Deephold to explain how they built the twelve levels "
        "of their dwarven stronghold.",
        "P:Every level starts on squared paper. The team draw the route they want the player to take, then hide "
        "shortcuts that only the curious will find. A level should always have somewhere to rest, somewhere to "
        "panic and somewhere to be surprised.",
        "~Three golden rules", "`  1. Never make the player walk back the long way twice.",
        "`  2. Show the treasure before the player can reach it.",
        "`  3. Every locked door needs a key the player has seen.", "",
        "P:The screen shot shows level three with the party at the top left and the treasure chest at the bottom "
        "right."}},
      {"Fixing Memory Woes",
       {},
       {"P:Half the letters we receive are about games that refuse to start because there is not enough memory. "
        "The answer is nearly always in two little files: CONFIG.SYS and AUTOEXEC.BAT.",
        "~A good CONFIG.SYS for games", "`DEVICE=C:\\DOS\\HIMEM.SYS", "`DEVICE=C:\\DOS\\EMM386.EXE NOEMS",
        "`DOS=HIGH,UMB", "`FILES=30", "`BUFFERS=20", "`DEVICEHIGH=C:\\CDROM\\CDDRV.SYS /D:MSCD001", "",
        "~And AUTOEXEC.BAT", "`@ECHO OFF", "`PROMPT $P$G", "`PATH C:\\DOS;C:\\UTILS", "`LH C:\\MOUSE\\MOUSE.COM",
        "`LH C:\\DOS\\MSCDEX.EXE /D:MSCD001", "`SET BLASTER=A220 I5 D1 T4", "",
        "P:Keep a boot disk with these files for games that need expanded memory: change NOEMS to RAM and reboot. "
        "Always keep a copy of the old files before you change anything!"}},
      {"Game Music Workshop",
       {},
       {"P:Ida Fenwick wrote the three tunes you can hear on this disk. We asked her how a module is made.",
        "P:A module is a bit like a piano roll. There are four channels, and each plays one note at a time. The "
        "song is cut into patterns of sixty-four rows, and a list says in which order the patterns are played.",
        "~\"Start with the bass and the drums. If they groove, the tune will follow.\"",
        "P:The instruments are short recordings called samples. Ida builds most of hers from simple waves: a square "
        "wave for the lead, a plucked saw wave for the bass, and a burst of noise for the hi-hat.",
        "`  Row  Lead   Bass   Drums  Chords", "`  00   E-2 01 C-1 02 C-2 03 C-2 06",
        "`  01   ...    ...    ...    ...", "`  02   ...    ...    C-3 05 E-2 06", "",
        "P:Try the music panel: the arrows step through the song's positions, and the yellow bars pick the sound "
        "quality."}},
      {"Hall of Fame",
       {},
       {"P:The highest scores sent in by our readers. Send a photo of your screen to prove it!",
        "`  Game             Score        Player", "`  Kestrel Strike   2,418,600    D. Moss",
        "`  Vexwing          1,990,250    T. Lindqvist", "`  Thunder Alley      884,000    R. Chaudhry",
        "`  Brickfall          301,775    E. Novak", "`  Moonfall Racer     1:42.18    B. Ferreira", "",
        "~New entry this issue: D. Moss takes the Kestrel Strike crown.", "",
        "P:Beat one of these and you could see your name here next issue."}},
      {"Interview: Ida Fenwick",
       {},
       {"P:Ida Fenwick has written music for eleven games and every issue of Veltmoor. She works from a spare "
        "bedroom with a second-hand keyboard and a very patient cat.",
        "~How did you start?",
        "P:\"My brother had a tracker program on a cover disk. I wrote a terrible tune about our dog and I was "
        "hooked from then on.\"",
        "~What makes a good game tune?",
        "P:\"It has to survive being heard two hundred times. A tune that is too clever gets annoying. Keep it "
        "simple, give it a hook, and leave space for the sound effects.\"",
        "~What are you working on now?",
        "P:\"A sea shanty for a sailing game, and something spooky for a mine. I can't say more!\""}},
      {"Jargon Buster",
       {},
       {"P:New to PC games? Here are the words you will meet in this and every issue.",
        "`  VGA        The graphics standard: 640x480 in 16 colours,", "`             or 320x200 in 256.",
        "`  Sound card An add-on card that plays music and speech.",
        "`  IRQ, DMA   Settings that tell a game where the card is.",
        "`  EMS, XMS   Two kinds of memory above the first 640K.",
        "`  Module     A music file with its own instruments.", "`  PCX        A picture file, like our screen shots.",
        "", "P:If a word is missing, write in and we will add it next time."}},
      {"Keyboard Shortcuts",
       {},
       {"P:You can read this magazine without a mouse. Here is how.", "`  Cursor keys      Move the pointer",
        "`  Space            Press the button under the pointer",
        "`  + and -          Make the pointer move faster or slower",
        "`  PgUp, PgDn       Turn the pages of an article", "`  Ctrl+PgUp/PgDn   Scroll an article line by line",
        "`  Esc              Close the window on top", "",
        "~Tip: the Play button in the viewer turns the pointer off, so you can read with Page Up and Page Down "
        "only."}},
      {"Letters to the Editor",
       {},
       {"P:Your letters, your views. Keep them coming!", "~Too many racing games?",
        "P:Dear Veltmoor, every other game this year is about cars. Where are the adventures? - K. Brandt, Hull",
        "P:We hear you. Turn to our reviews of Harrow Hill and Saltmarsh, two of the best adventures of the year.",
        "~The music is great",
        "P:Dear Veltmoor, I leave the magazine running just to hear the tunes. Please put more on the disk! "
        "- L. Moreau, Bath",
        "P:Ida says thank you, and there are three new ones this time.", "~Star letter",
        "P:Dear Veltmoor, my grandmother has beaten me at Ninefold every Sunday for a month. Are there any cheats? "
        "- P. Iyer, Cardiff",
        "P:Sorry, no cheats for Ninefold. Your grandmother is simply very good. A game of your choice is on its "
        "way."}},
      {"Modem Mania",
       {},
       {"P:More and more of you are going online. A modem lets your PC talk to bulletin boards all over the "
        "country, where you can swap messages, download demos and play games against other callers.",
        "~What to buy",
        "P:A 14,400 baud modem is the sensible choice this winter. The 28,800 models are coming down in price, but "
        "many boards cannot keep up with them yet.",
        "`  Speed     A 1 MB file takes about", "`   2,400    1 hour", "`   9,600    15 minutes",
        "`  14,400    10 minutes", "`  28,800    5 minutes", "",
        "P:Remember that calls cost money. Ask whoever pays the telephone bill first!"}},
      {"News Desk",
       {},
       {"P:All the news from the games world this season.", "~Starhold sequel confirmed",
        "P:Northlight Interactive tell us a second Starhold is in the works, with a bigger cluster and a campaign "
        "for two players over a modem.",
        "~Brightmoor moves house",
        "P:The makers of Saltmarsh and Glimmer Caves have moved to a converted chapel. They say the acoustics are "
        "perfect for recording sound effects.",
        "~CD-ROM prices fall",
        "P:Double-speed drives can now be had for under a hundred pounds, and more games are arriving on compact "
        "disc every month.",
        "~Show dates", "`  Northern Games Fair     Harrogate    March",
        "`  PC Leisure Show         Birmingham   April"}},
      {"Quick Start Guide",
       {},
       {"P:New to Veltmoor? Here is how to find your way around.",
        "P:The contents screen lists the articles of one section. Click a tab at the top to change the section, "
        "a letter button to jump through the list, and an entry to choose it. Then press View.",
        "P:In the viewer, use the arrows or the keyboard to scroll, Print to send the article to your printer, "
        "and Go Back to return to the contents. When an article has pictures, a button appears to show them.",
        "P:The music panel sits at the bottom of the screen: step back, play, stop, step forward and skip to the "
        "next tune, and choose one of three sound qualities."}},
      {"Readers' Art Gallery",
       {"MOORS.PCX", "!STARMAP.PCX"},
       {"P:Every issue we show the best pictures you send in. This time: a moorland at sunset drawn in 256 colours, "
        "and a star map for a game that one reader is writing himself.",
        "P:Send your pictures as PCX files on a disk to the usual address. Please include a stamped envelope if you "
        "would like the disk back.",
        "~Press the screen-shot button to see them."}},
      {"Staff Picks",
       {},
       {"P:What the team have been playing after hours.", "`  Hanna     Harrow Hill", "`  Tobias    Gearworks",
        "`  Ida       Lanternfish", "`  Piers     Saltmarsh", "`  Corin     Ironvale Rally", "`  Mo        Ninefold",
        "", "P:Tobias claims to have finished all of Gearworks without a single hint. Nobody believes him."}},
      {"The Boring Legal Bit",
       {},
       {"P:Veltmoor is published four times a year. Everything on this disk is copyright of its authors and may "
        "not be sold. You may copy the disk for your friends, as long as you copy all of it and charge nothing.",
        "P:All games, names and companies mentioned are the property of their owners. Reviews are the honest "
        "opinions of our writers. We test every cheat, but we cannot promise it will work on your copy of a game.",
        "P:We take care to check the disk for viruses before it leaves the office. Always check any disk you "
        "receive, including this one.",
        "~Veltmoor, 14 Mill Lane, Thornby, North Yorkshire"}},
      {"Upgrading Your PC",
       {},
       {"P:Thinking of a new PC for Christmas? Upgrading the one you have may be cheaper.", "~Our advice, in order",
        "`  1. More memory: 8 MB makes the biggest difference.", "`  2. A sound card, if you still have none.",
        "`  3. A faster video card with a local bus.", "`  4. A bigger hard disk: games are growing fast.",
        "`  5. A new processor, last of all.", "",
        "P:Take the cover off with the mains lead out, touch the case to discharge yourself, and keep the screws "
        "in a cup. Most upgrades take less than an hour."}},
      {"Viewing Screen Shots",
       {"!CHART.PCX"},
       {"P:Some articles have pictures. When they do, a button appears at the bottom of the viewer: press it and "
        "the pictures are shown one by one on the whole screen.",
        "P:Click the mouse or press a key to go to the next picture. After the last one you come back to the "
        "article just as you left it.",
        "P:Try it now: this article has one picture, our readers' top ten chart."}},
      {"Year in Review 1995",
       {},
       {"P:What a year. Here is our look back at the games, the hardware and the headlines of 1995.",
        "~Game of the year: Moonfall Racer",
        "P:Nothing else came close for sheer speed. Runners up were Deephold and Starhold.",
        "~Surprise of the year: Gearworks", "P:A puzzle game about cogs and levers should not be this much fun.",
        "~Hardware of the year: the 14,400 modem",
        "P:Cheaper, faster and the reason many of you found a bulletin board near you.", "P:Here is to 1996!"}},
  };
}

// Lays out a section index with one fixed-width line per article: the title padded to 30
// characters, then the file name without extension. The lines follow the order of the list, so it
// has to be sorted beforehand.
Lines Index(const std::vector<Entry>& entries) {
  Lines lines;
  for (const Entry& e : entries) {
    // With at most 29 characters a title is followed by at least one space, and the file name
    // starts at offset 30. A longer title would run into the name or be cut by the resize, so it
    // is refused with an exception instead.
    if (e.title.size() > 29 || e.file.size() > 8) throw std::logic_error("index entry too long: " + e.title);
    std::string l = e.title;
    l.resize(30, ' ');
    lines.push_back(l + e.file);
  }
  return lines;
}

void Sort(std::vector<Entry>& entries) {
  // Titles are compared byte by byte, so capitals come before small letters and a title comes
  // before a longer one that starts with it. Equal titles would end up in no particular order, but
  // none occur within one section.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.title < b.title; });
}

}  // namespace

// Builds all the text files of the issue in memory, keyed by file name. Articles are first
// collected in four lists, which also settles their file names; the lists are then sorted, and the
// indexes and texts are written from them. A line or title that is too long ends the whole call
// with an exception.
Files MakeTexts() {
  Files files;
  // Shared by all four sections because their texts end up side by side with the same extension; a
  // name used twice would let the later text replace the earlier one. NEXT.TXT is not entered
  // here, so no title may shorten to NEXT.
  std::set<std::string> used;
  std::vector<Entry> articles, reviews, cheats, tips;
  // The features are named first and without a prefix, so they have first claim on the plain
  // names.
  for (const Feature& f : Features()) articles.push_back({f.title, FileName(f.title, used, ""), Expand(f)});
  const auto& games = Catalogue();
  for (size_t i = 0; i < games.size(); ++i) {
    const Game& g = games[i];
    // Pictures are tied to games by exact name. If a game is renamed in the catalogue, its line
    // here must follow, or the review falls back to the form without pictures and nothing reports
    // it.
    Lines shots;
    std::string name = g.name;
    if (name == "Moonfall Racer") shots = {"MOONFALL.PCX"};
    if (name == "Deephold") shots = {"!DUNGEON.PCX"};
    if (name == "Starhold") shots = {"!STARMAP.PCX", "PLASMA.PCX"};
    if (name == "Saltmarsh") shots = {"MOORS.PCX"};
    // The one-letter prefix separates a game's articles in the three sections. Brickfall becomes
    // RBRICKFA, CBRICKFA and TBRICKFA.
    reviews.push_back({g.name, FileName(g.name, used, "R"), Review(g, shots)});
    // Every fourth game is left out here, and every third from the tips below, so the sections
    // differ in length. Counting from 0, Cobble Kart at 3 has no cheats, Burrow Bunch at 2 has no
    // tips, and Harrow Hill at 11 has neither.
    if (i % 4 != 3) cheats.push_back({g.name, FileName(g.name, used, "C"), Cheats(g)});
    if (i % 3 != 2) tips.push_back({g.name, FileName(g.name, used, "T"), Tips(g)});
  }
  // The file name comes from a different string than the title, giving BRICKCOD where the title
  // would give BRICKFAL. Sorting then places the entry straight after Brickfall's own cheats.
  cheats.push_back({"Brickfall: All Level Codes", FileName("Brickcodes", used, ""), LevelCodes()});
  // The loop goes over pointers so that the lists themselves are sorted, not copies. It has to
  // come before the indexes are made. File names are already fixed by now, so sorting cannot
  // change them.
  for (auto* list : {&articles, &reviews, &cheats, &tips}) Sort(*list);
  files["ARTICLES.VMX"] = Dos(Index(articles));
  files["REVIEWS.VMX"] = Dos(Index(reviews));
  files["CHEATS.VMX"] = Dos(Index(cheats));
  files["H&T.VMX"] = Dos(Index(tips));
  // Each text is stored under the name its index line shows, with the extension added here. Both
  // are read from the same entry, which keeps index and files in step.
  for (auto* list : {&articles, &reviews, &cheats, &tips})
    for (const Entry& e : *list) files[e.file + ".TXT"] = Dos(e.text);
  files["VELTMOOR.CFG"] = Dos({"Veltmoor Issue 7 - Winter 1995"});
  // These lines go to Dos as they stand, without wrapping, so the indents survive and each line
  // has to stay within 70 characters by hand.
  files["NEXT.TXT"] = Dos({
      "Thank you for reading Veltmoor Issue 7!",
      "",
      "Coming in Issue 8, Spring 1996:",
      "",
      "  * Reviewed: the Starhold sequel, Cobble Kart 2 and Quarry Quest",
      "  * Write your own plasma in forty lines of assembler",
      "  * Inside a sound card: what really happens when you hear a bang",
      "  * Three more tunes by Ida Fenwick",
      "  * The return of the readers' art gallery",
      "",
      "On sale at the end of March. Do not miss it!",
      "",
      "Veltmoor, 14 Mill Lane, Thornby, North Yorkshire",
  });
  return files;
}

}  // namespace demoissue
