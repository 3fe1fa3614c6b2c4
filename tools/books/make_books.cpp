// Writes the demo books of demo/books: DOS text files (CR LF) in leafmere's
// book format. Everything here is our own writing; the output depends on
// nothing but this file.
//
//   make_books OUTPUT_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

constexpr size_t kWrap = 60;  // the page shows up to 65 characters; leave a margin

// Paragraph text to lines of at most kWrap characters.
Lines Wrap(const std::string& text) {
  // Words are split at white space, so leading spaces and runs of spaces in the text are lost.
  // Text whose layout matters has to go in through BookWriter::Raw. Empty or blank text gives no
  // lines at all, not one empty line.
  Lines out;
  std::istringstream words(text);
  std::string word, line;
  while (words >> word) {
    // The 1 is the space before the word: 54 characters plus a word of 5 make exactly 60 and stay
    // together, while a word of 6 starts a new line. The empty test stops an overlong first word
    // from pushing an empty line; a word of more than 60 characters is not cut but gets a line of
    // its own.
    if (!line.empty() && line.size() + 1 + word.size() > kWrap) {
      out.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  // The loop stores a line only when the next word does not fit, so the last one is still waiting
  // here.
  if (!line.empty()) out.push_back(line);
  return out;
}

// Collects a book in memory, line by line in the order of the calls, until Save writes it out. The
// title is the first line because the constructor stores it before anything else can be added.
// Nothing checks the order: lines may follow End, and a book may do without End.
class BookWriter {
 public:
  explicit BookWriter(std::string title) { lines_.push_back(std::move(title)); }
  // Neither wraps nor marks the line, so the caller can give it a marker of its own, such as "$",
  // or keep columns made of spaces.
  void Raw(const std::string& line) { lines_.push_back(line); }
  // The heading is not wrapped: a second line would lack the "@" and count as page text.
  void Chapter(const std::string& heading) { lines_.push_back("@" + heading); }
  void Paragraph(const std::string& text) {
    for (auto& l : Wrap(text)) lines_.push_back(l);
  }
  // Wrapping comes first and marking second, so that each line carries its own "~". A full line is
  // therefore 61 characters long in the file.
  void Highlight(const std::string& text) {
    for (auto& l : Wrap(text)) lines_.push_back("~" + l);
  }
  void Blank() { lines_.push_back(""); }
  void End() { lines_.push_back("$$END$$"); }
  bool Save(const std::filesystem::path& path, bool ctrlZ = false) const {
    // Binary mode keeps "\r\n" as two bytes; in text mode Windows would expand the "\n" and write
    // "\r\r\n".
    std::ofstream out(path, std::ios::binary);
    for (const auto& l : lines_) out << l << "\r\n";
    // Ctrl-Z, the end-of-file character of old DOS text files. It comes after the last CR LF and
    // has no line end of its own.
    if (ctrlZ) out << '\x1A';
    return static_cast<bool>(out);
  }

 private:
  Lines lines_;
};

// More than twenty chapters: the list scrolls.
BookWriter GardenAlmanac() {
  struct Month {
    const char* name;
    const char* sow;
    const char* tend;
    const char* note;  // highlighted
  };
  static const Month months[] = {
      {"January", "Sow nothing outdoors; sort the seed tin and mend the frames.",
       "Turn the compost once the frost lifts and knock snow from the hedges.", "Order seed potatoes early."},
      {"February", "Broad beans under cover, onions in modules on the sill.",
       "Prune the late-flowering shrubs and lime the brassica bed.", "Chit the first potatoes in egg boxes."},
      {"March", "Peas, parsnips and early carrots once the soil crumbles.",
       "Feed the fruit bushes and weed before the weeds seed.", "Watch for late frosts at night."},
      {"April", "Beetroot, chard and the first lettuce in short rows.",
       "Earth up potatoes as the shoots break the surface.", "Harden off the tomatoes by day."},
      {"May", "Runner beans and courgettes go out after the last frost.",
       "Thin the carrots on a still evening so the fly cannot smell them.", "Net the strawberries."},
      {"June", "Successional salads every fortnight; swede for winter.",
       "Water at the roots in the morning, never the leaves at noon.", "Pinch out tomato side shoots."},
      {"July", "Spring cabbage and the last French beans.", "Cut sweet peas daily so they keep flowering.",
       "Lift garlic when the leaves yellow."},
      {"August", "Winter salad leaves and a row of spinach.", "Dry the onions on a wire rack in the sun.",
       "Save seed from the best plants."},
      {"September", "Overwintering onion sets and hardy peas.",
       "Pick apples that part from the spur with a gentle twist.", "Store only sound fruit."},
      {"October", "Garlic cloves, pointed end up, a hand apart.", "Rake leaves into wire cages for leaf mould.",
       "Clean and oil the tools."},
      {"November", "Broad beans for an early crop next year.",
       "Plant bare-root fruit trees while the soil is workable.", "Check stored fruit each week."},
      {"December", "Nothing to sow: plan next year's beds on paper.",
       "Brush snow off the greenhouse roof before it bows.", "Rest. The garden does too."},
  };
  BookWriter b("A Garden Almanac");
  b.Raw("Twelve months of notes for a small kitchen garden.");
  b.Raw("$ Each month has two chapters: what to sow, and what to tend.");
  // Twelve months with two chapters each give 24 chapters. The note goes only into the second one.
  for (const Month& m : months) {
    // The std::string is needed because + cannot join two plain character pointers.
    b.Chapter(std::string(m.name) + ": Sowing");
    b.Paragraph(m.sow);
    b.Blank();
    b.Paragraph("Keep a note of the date and the weather: next year's " + std::string(m.name) +
                " will thank you for it.");
    b.Chapter(std::string(m.name) + ": Tending");
    b.Paragraph(m.tend);
    b.Blank();
    b.Highlight(m.note);
  }
  b.End();
  b.Raw("Notes after the end marker are never shown.");
  return b;
}

// Highlighted lines, blank lines, hidden "$" lines and the end marker.
BookWriter LighthouseKeeper() {
  BookWriter b("The Lighthouse Keeper");
  b.Raw("A short story in five chapters.");
  b.Chapter("The Rock");
  b.Paragraph(
      "Ada Tarrant had kept the light on Skerrow Rock for eleven years, and in all that time the "
      "supply boat had never once been late. So when the first Tuesday of March came and went with "
      "no sail on the grey water, she climbed the hundred and eight steps twice as often as she "
      "needed to, and looked south each time.");
  b.Blank();
  b.Paragraph(
      "The lamp itself asked little of her. Trim the wick, polish the brass, wind the clockwork "
      "that turned the great lens. It was the waiting that asked a great deal.");
  b.Blank();
  // At 65 characters this is too long for one line: Wrap breaks it after "no" (59 characters), and
  // "boat." follows on a second line with its own "~".
  b.Highlight("The keeper's log, 4th March: wind north-east, sea heavy, no boat.");
  b.Chapter("The Log");
  b.Paragraph(
      "She wrote in the log every evening, as the rules required: the wind, the sea, the ships "
      "seen, the oil burned. Below the lines she sometimes added a sentence that the rules did not "
      "require.");
  b.Blank();
  // Three calls, because a single Highlight would run the entries together into one wrapped
  // paragraph. Each entry is under 60 characters and so stays on one line.
  b.Highlight("5th March: no boat. Flour enough for nine days.");
  b.Highlight("6th March: no boat. Gulls quarrelling on the landing.");
  b.Highlight("7th March: a light to the south at dusk, then nothing.");
  b.Blank();
  b.Raw("$ editor: the three entries above are meant to read as a list.");
  b.Paragraph("On the eighth she stopped writing the sentences, and only wrote the wind.");
  b.Chapter("The Light to the South");
  b.Paragraph(
      "The light came again on the ninth, low on the water, flickering as no ship's lamp should. "
      "Ada watched it through the glass until her eye watered. It did not move towards the rock, "
      "nor away from it. It simply waited, as she did.");
  b.Blank();
  b.Paragraph(
      "At midnight she made up her mind, took the signal lamp from its hook and answered it: long, "
      "short, long. The light to the south went out at once.");
  b.Chapter("The Boat");
  b.Paragraph(
      "The boat came at first light, three days late and with a cracked mast lashed with rope. "
      "Young Emmet Rowe stood in the bow, grinning like a fool, and shouted up that they had "
      "sheltered in Garra Sound for four nights with a lantern on the cliff to keep their spirits "
      "up.");
  b.Blank();
  b.Highlight("\"We saw your answer,\" he said. \"We knew you were well.\"");
  b.Chapter("The Last Entry");
  b.Paragraph("That evening Ada wrote the wind, the sea and the oil burned, and below them one more line.");
  b.Blank();
  b.Highlight("9th March: answered.");
  b.Blank();
  // Raw keeps the leading spaces that centre the line; Paragraph would drop them.
  b.Raw("                                  - the end -");
  b.End();
  // Written with the same "@" that Chapter adds, so a reader that ran past the end marker would
  // show a sixth chapter.
  b.Raw("@This heading lies after the end marker and is never read");
  b.Raw("Nor is this line.");
  return b;
}

// A reference book: headings of every length, a page of exactly forty lines.
BookWriter KnotsGuide() {
  // This book makes no call to End. Its last line is followed only by the Ctrl-Z that its entry in
  // kOutputs asks for.
  BookWriter b("Pocket Guide to Knots");
  b.Chapter("Before You Start");
  b.Paragraph(
      "A knot is only as good as the hands that tie it. Practise each one until you can tie it "
      "with your eyes closed, then practise it in the dark and the wet.");
  b.Blank();
  b.Highlight("Always leave a tail at least twelve times the rope's width.");
  b.Chapter("Reef Knot");
  b.Paragraph(
      "Right over left and under, then left over right and under. The two loops should lie flat "
      "and sit snugly against each other.");
  b.Blank();
  b.Paragraph(
      "Use it to tie a bandage or to reef a sail. Never use it to join two ropes that will take a "
      "load: it can spill without warning.");
  b.Chapter("Bowline");
  b.Paragraph(
      "Make a small loop in the standing part. The rabbit comes up out of the hole, round the back "
      "of the tree and down the hole again.");
  b.Blank();
  b.Highlight("A fixed loop that will not slip and is easy to untie after a load.");
  b.Chapter("Clove Hitch");
  b.Paragraph("Two turns round the post, the second crossing the first, the end tucked under the crossing.");
  b.Chapter("Sheet Bend");
  b.Paragraph(
      "For joining two ropes, even of different thickness. Make a bight in the thicker rope and "
      "pass the thinner one up through it, round behind both parts and under itself.");
  b.Chapter("Knots at a Glance");
  static const char* table[][2] = {
      {"Reef knot", "binding, bandages"},    {"Bowline", "a fixed loop"},
      {"Clove hitch", "to a post, quickly"}, {"Sheet bend", "joining two ropes"},
      {"Round turn", "taking a load"},       {"Figure of eight", "a stopper"},
      {"Rolling hitch", "a sideways pull"},  {"Trucker's hitch", "tightening a load"},
      {"Timber hitch", "dragging a log"},    {"Sheepshank", "shortening a rope"},
  };
  // The whole table goes in through Raw, since Wrap would squeeze the spaces between the columns
  // to one.
  b.Raw("Knot                 Use");
  b.Raw("------------------   ----------------------------");
  for (auto& row : table) {
    std::string name = row[0];
    // Pads the name to 21 characters, the column where the uses start: "Reef knot" has 9 and gets
    // 12 spaces. resize would also cut a name longer than that; the longest here has 15.
    name.resize(21, ' ');
    b.Raw(name + row[1]);
  }
  // Pad the page to exactly forty lines: a full page loads without a warning.
  for (int k = 13; k <= 39; ++k) b.Blank();
  // Two heading lines and ten rows make 12 lines, the loop adds 27 blank ones (13 to 39), and this
  // is the fortieth. The "@" line is not counted. For each row added to the table, the loop has to
  // start one higher.
  b.Raw("~(This page is exactly forty lines long.)");
  b.Chapter("");  // "@" alone: the heading shows as small squares
  b.Paragraph("Every book needs a page for notes. This one is yours.");
  return b;
}

// The files make_books writes, in this order.
struct Output {
  const char* name;
  // A function rather than a finished book, so that the table can be constexpr and --list prints
  // the names without building any text.
  BookWriter (*make)();
  bool ctrlZ;
};
// An editor's backup: never listed by the reader.
BookWriter Backup() {
  BookWriter backup("Old Draft (backup)");
  backup.Chapter("Draft");
  backup.Paragraph("A backup copy that the book selection leaves out.");
  return backup;
}
// Both the listing and the writing walk this table, so a book added here shows up in both.
constexpr Output kOutputs[] = {
    {"BOOK.001", GardenAlmanac, false},
    {"BOOK.002", LighthouseKeeper, false},
    {"BOOK.003", KnotsGuide, true},
    {"BOOK.BAK", Backup, false},
};

}  // namespace

// make_books --list prints the names of the files it writes, one a line:
// the build installs and tests those files of demo/books and nothing else.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_books OUTPUT_DIR | make_books --list\n");
    return 2;
  }
  // Tested before the argument is taken as a path; a directory of that name has to be given as
  // "./--list".
  if (std::string(argv[1]) == "--list") {
    for (const Output& o : kOutputs) std::printf("%s\n", o.name);
    // Output to a pipe or file is buffered, so a failed write may show only at the flush. The exit
    // code then tells the build that the list may be incomplete.
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::filesystem::path dir = argv[1];
  std::error_code ec;
  // The error code form does not throw, and ec is not looked at: if the directory is missing, the
  // first Save cannot open its file and reports that. A directory that already exists is no error.
  std::filesystem::create_directories(dir, ec);
  bool ok = true;
  // Once ok is false, && skips the rest, so no further books are made or written after a failure.
  // Files written before it stay in place.
  for (const Output& o : kOutputs) ok = ok && o.make().Save(dir / o.name, o.ctrlZ);
  if (!ok) {
    std::fprintf(stderr, "make_books: cannot write to %s\n", dir.string().c_str());
    return 1;
  }
  return 0;
}
