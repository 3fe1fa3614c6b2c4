// The shelf window: the sets on the shelf, the search field, the hits with
// their snippets; Enter or a double click opens a set or a hit. Drawn with
// the toolkit on the emulated PC like the programs' screens; its only ways
// out of the machine are the index it was given and the Launch function.
#include <algorithm>
#include <exception>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/graph.h"
#include "platform/input.h"
#include "shelf/window/layout.h"
#include "shelf/window/shelf_window.h"
#include "toolkit/press.h"
#include "toolkit/textfield.h"
#include "toolkit/toolkit.h"

namespace shelf::window {

namespace gr = platform::graph;
namespace keys = platform::keys;
using toolkit::HidePointer;
using toolkit::ShowPointer;
using toolkit::Text;

using namespace layout;

namespace {

constexpr size_t kMostHits = 100;
// Two clicks on one row this close (emulated ms) open it.
constexpr uint64_t kDoubleClickMs = 400;

enum class List { None, Sets, Hits };

Text Fit(Text t, size_t columns) {
  if (t.size() > columns) t = t.substr(0, columns > 3 ? columns - 3 : 0) + "...";
  return t;
}

struct Segment {
  Text text;
  bool marked;
};

// A snippet's runs between the marks, on the screen's code page.
std::vector<Segment> SnippetSegments(const std::string& snippet) {
  std::vector<Segment> out;
  bool marked = false;
  std::string run;
  auto flush = [&] {
    if (!run.empty()) out.push_back({ScreenText(run), marked});
    run.clear();
  };
  for (char c : snippet) {
    if (c == kMarkOpen || c == kMarkClose) {
      flush();
      marked = c == kMarkOpen;
    } else {
      run.push_back(c);
    }
  }
  flush();
  return out;
}

class ShelfWindow {
 public:
  ShelfWindow(ShelfSource& source, const Launch& launch) : source_(source), launch_(launch) {}

  void Run() {
    status_ = Ask([&] { sets_ = source_.Sets(); });
    DrawAll();
    toolkit::FocusTextField(field_, true);
    // Without a mouse the cursor keys also reach the lists (the field has
    // every character, so these only stand for the keys' scan codes).
    const char moves[] = {static_cast<char>(keys::Up), static_cast<char>(keys::Down), static_cast<char>(keys::PgUp),
                          static_cast<char>(keys::PgDn), 0};
    toolkit::KeepKeys(moves);
    auto& tk = toolkit::S();
    for (;;) {
      toolkit::CheckCloseBox(kX1, kY1);
      if (tk.ButtonClicked) break;
      if (toolkit::CheckTextField(field_) == toolkit::FieldEvent::Entered) Enter();
      CheckList(List::Sets);
      CheckList(List::Hits);
      if (toolkit::TakeKey(keys::Up)) Step(-1);
      if (toolkit::TakeKey(keys::Down)) Step(1);
      if (toolkit::TakeKey(keys::PgUp)) Step(-Rows(Active()));
      if (toolkit::TakeKey(keys::PgDn)) Step(Rows(Active()));
      if (tk.EscPressed) {
        // Esc empties the field; the window stays (the close box ends it).
        tk.EscPressed = false;
        if (!field_.text.empty()) {
          field_.text.clear();
          toolkit::DrawTextField(field_);
        }
      }
    }
    toolkit::FocusTextField(field_, false);
  }

 private:
  // The index is a host file that may fail to answer (gone, damaged,
  // locked): that is a line on the status line, and the window goes on.
  template <class Question>
  static Text Ask(Question&& question) {
    try {
      question();
      return {};
    } catch (const std::exception& e) {
      return "The index cannot answer: " + ScreenText(e.what());
    }
  }

  // --- Drawing ---------------------------------------------------------------------

  void DrawAll() {
    auto& tk = toolkit::S();
    HidePointer();
    tk.WithCloseBox = true;
    toolkit::DrawPanel(kX1, kY1, kX2, kY2, kTitle);
    tk.WithCloseBox = false;
    HidePointer();
    gr::SetTextStyle(gr::DefaultFont, gr::Horizontal, 1);
    gr::SetColour(0);
    gr::OutTextXY(kTextX - 2, kFieldY1 + 4, "Search:");
    field_.x1 = kFieldX1;
    field_.y1 = kFieldY1;
    field_.x2 = kFieldX2;
    toolkit::DrawTextField(field_);
    HidePointer();
    toolkit::SunkenBevel(kListX1 - 1, kSetsY1 - 1, kListX2 + 1, kSetsY2 + 1);
    toolkit::SunkenBevel(kListX1 - 1, kHitsY1 - 1, kListX2 + 1, kHitsY2 + 1);
    DrawSetsLabel();
    DrawHitsLabel();
    DrawSets();
    DrawHits();
    DrawStatus();
    ShowPointer();
  }

  static void Label(int y, const Text& text) {
    HidePointer();
    gr::SetFillColour(7);
    gr::Bar(kTextX - 2, y, kListX2, y + 8);
    gr::SetTextStyle(gr::DefaultFont, gr::Horizontal, 1);
    gr::SetColour(0);
    gr::OutTextXY(kTextX - 2, y, Fit(text, kColumns));
    ShowPointer();
  }

  void DrawSetsLabel() const {
    Label(kSetsLabelY, sets_.empty() ? Text("The shelf is empty: orvane-shelf --add PATH puts sources on it.")
                                     : "Sets on the shelf: " + std::to_string(sets_.size()));
  }

  void DrawHitsLabel() const {
    Text t;
    if (!searched_)
      t = "Type words to find and press Enter.";
    else if (hits_.empty())
      t = "No hits for \"" + query_ + "\".";
    else
      t = (hits_.size() == 1 ? Text("1 hit") : std::to_string(hits_.size()) + " hits") + " for \"" + query_ + "\"" +
          (hits_.size() >= kMostHits ? " (the best shown)" : "");
    Label(kHitsLabelY, t);
  }

  void DrawStatus() const { Label(kStatusY, status_); }

  void DrawSetRow(int r) const {
    const int y = SetRowTop(r);
    const int i = setsTop_ + r;
    HidePointer();
    const bool chosen = chosenList_ == List::Sets && chosen_ == i;
    gr::SetFillColour(chosen ? kChosenColour : kListColour);
    gr::Bar(kListX1, y, kListX2, y + kSetPitch - 1);
    if (i < static_cast<int>(sets_.size())) {
      const ShelfSet& set = sets_[static_cast<size_t>(i)];
      const bool books = set.kind == "books";
      gr::SetTextStyle(gr::DefaultFont, gr::Horizontal, 1);
      gr::SetColour(8);
      gr::OutTextXY(kTextX, SetTextY(r), books ? "Books" : "Magazine");
      gr::SetColour(0);
      gr::OutTextXY(kTitleX, SetTextY(r), Fit(ScreenText(set.title), (kEntriesX - kTitleX) / 8 - 1));
      Text entries = std::to_string(set.entries) + (books ? " chapters" : " articles");
      if (set.entries == 1) entries.pop_back();
      gr::SetColour(8);
      gr::OutTextXY(kListX2 - 4 - gr::TextWidth(entries), SetTextY(r), entries);
    }
    gr::SetFillColour(7);
    ShowPointer();
  }

  void DrawSets() const {
    for (int r = 0; r < kSetRows; ++r) DrawSetRow(r);
  }

  void DrawHitRow(int r) const {
    const int y = HitRowTop(r);
    const int i = hitsTop_ + r;
    HidePointer();
    const bool chosen = chosenList_ == List::Hits && chosen_ == i;
    gr::SetFillColour(chosen ? kChosenColour : kListColour);
    gr::Bar(kListX1, y, kListX2, y + kHitPitch - 1);
    if (i < static_cast<int>(hits_.size())) {
      const ShelfHit& hit = hits_[static_cast<size_t>(i)];
      gr::SetTextStyle(gr::DefaultFont, gr::Horizontal, 1);
      // Where it is, at the right; the title takes what is left.
      Text where = hit.entry + " - " + (hit.program == "leafmere" ? "Leafmere" : "Veltmoor");
      where = Fit(ScreenText(where), 30);
      const int whereX = kListX2 - 4 - gr::TextWidth(where);
      gr::SetColour(8);
      gr::OutTextXY(whereX, HitTitleY(r), where);
      gr::SetColour(0);
      gr::OutTextXY(kTextX, HitTitleY(r), Fit(ScreenText(hit.title), static_cast<size_t>((whereX - kTextX) / 8 - 1)));
      int x = kSnippetX;
      size_t left = kColumns - 1;
      for (const Segment& seg : SnippetSegments(hit.snippet)) {
        if (left == 0) break;
        Text t = seg.text.substr(0, left);
        gr::SetColour(seg.marked ? kMarkColour : 8);
        gr::OutTextXY(x, HitSnippetY(r), t);
        x += 8 * static_cast<int>(t.size());
        left -= t.size();
      }
    }
    gr::SetFillColour(7);
    ShowPointer();
  }

  void DrawHits() const {
    for (int r = 0; r < kHitRows; ++r) DrawHitRow(r);
  }

  void DrawRowOf(List list, int i) const {
    if (list == List::Sets && i >= setsTop_ && i < setsTop_ + kSetRows) DrawSetRow(i - setsTop_);
    if (list == List::Hits && i >= hitsTop_ && i < hitsTop_ + kHitRows) DrawHitRow(i - hitsTop_);
  }

  // --- Choosing and opening --------------------------------------------------------

  int Count(List list) const {
    return static_cast<int>(list == List::Sets ? sets_.size() : list == List::Hits ? hits_.size() : 0);
  }

  // Makes row i of a list the chosen one, scrolled into view.
  void Choose(List list, int i) {
    const List oldList = chosenList_;
    const int old = chosen_;
    chosenList_ = list;
    chosen_ = i;
    int& top = list == List::Sets ? setsTop_ : hitsTop_;
    const int rows = list == List::Sets ? kSetRows : kHitRows;
    const int before = top;
    if (i < top) top = i;
    if (i >= top + rows) top = i - rows + 1;
    if (top != before) {
      list == List::Sets ? DrawSets() : DrawHits();
    } else {
      DrawRowOf(list, i);
    }
    if (oldList != List::None && (oldList != list || old != i)) DrawRowOf(oldList, old);
    // Where the chosen one is, its end kept when the line is too short.
    const auto at = static_cast<size_t>(i);
    Text where = ScreenText(list == List::Sets ? sets_[at].location : hits_[at].location);
    if (where.size() > kColumns) where = "..." + where.substr(where.size() - (kColumns - 3));
    status_ = where;
    DrawStatus();
  }

  static int Rows(List list) { return list == List::Sets ? kSetRows : kHitRows; }

  // The list the keys move in: the chosen row's, else the hits when there are any.
  List Active() const {
    if (chosenList_ != List::None) return chosenList_;
    return hits_.empty() ? List::Sets : List::Hits;
  }

  // Scrolls a list by rows (the wheel), the choice left where it is.
  void Scroll(List list, int by) {
    int& top = list == List::Sets ? setsTop_ : hitsTop_;
    const int most = std::max(0, Count(list) - Rows(list));
    const int to = std::clamp(top + by, 0, most);
    if (to == top) return;
    top = to;
    list == List::Sets ? DrawSets() : DrawHits();
  }

  void Step(int by) {
    const List list = Active();
    const int n = Count(list);
    if (n == 0) return;
    // From no choice a step starts before the first row (or after the last).
    const int from = chosenList_ != List::None ? chosen_ : by > 0 ? -1 : n;
    const int at = std::clamp(from + by, 0, n - 1);
    Choose(list, at);
  }

  void Search() {
    query_ = field_.text;
    searched_ = !query_.empty();
    hits_.clear();
    if (searched_) {
      status_ = Ask([&] { hits_ = source_.Search(platform::Cp437GlyphsToUtf8(query_), kMostHits); });
      DrawStatus();
    }
    hitsTop_ = 0;
    // A search chooses anew: its first hit, or nothing.
    const List was = chosenList_;
    chosenList_ = List::None;
    if (was == List::Sets) DrawRowOf(List::Sets, chosen_);
    chosen_ = -1;
    DrawHitsLabel();
    DrawHits();
    if (!hits_.empty()) Choose(List::Hits, 0);
  }

  // Enter: new words are searched (the first hit chosen); the same words
  // again open what is chosen.
  void Enter() {
    if (field_.text != query_ || chosenList_ == List::None)
      Search();
    else
      Open(chosenList_, chosen_);
  }

  void Open(List list, int i) {
    if (i < 0 || i >= Count(list)) return;
    Command command;
    std::string what;
    if (list == List::Sets) {
      const ShelfSet& set = sets_[static_cast<size_t>(i)];
      command = CommandFor(set);
      what = set.title;
    } else {
      const ShelfHit& hit = hits_[static_cast<size_t>(i)];
      command = CommandFor(hit);
      what = hit.title + " (" + hit.entry + ")";
    }
    toolkit::WaitPointer();
    const std::string why = launch_(command);
    toolkit::ArrowPointer();
    const std::string name = command.program == "leafmere" ? "Leafmere" : "Veltmoor";
    status_ = why.empty() ? Text("Opened in ") + name + ": " + ScreenText(what)
                          : Text("Cannot start ") + command.program + ": " + ScreenText(why);
    DrawStatus();
  }

  // One list's clicks: the row under the pointer takes a press; a second
  // click on the same row soon after opens it.
  void CheckList(List list) {
    auto& tk = toolkit::S();
    toolkit::PollInput();
    const int y1 = list == List::Sets ? kSetsY1 + 1 : kHitsY1 + 1;
    const int pitch = list == List::Sets ? kSetPitch : kHitPitch;
    const int rows = list == List::Sets ? kSetRows : kHitRows;
    if (tk.PointerX < kListX1 || tk.PointerX > kListX2 || tk.PointerY < y1 || tk.PointerY >= y1 + rows * pitch) return;
    // Each wheel notch over a list scrolls it three rows.
    while (toolkit::detail::WheelStep(toolkit::Scroll::Down, 3)) Scroll(list, 1);
    while (toolkit::detail::WheelStep(toolkit::Scroll::Up, 3)) Scroll(list, -1);
    const int r = (tk.PointerY - y1) / pitch;
    const int i = (list == List::Sets ? setsTop_ : hitsTop_) + r;
    if (i >= Count(list)) return;
    const int ry = y1 + r * pitch;
    if (!toolkit::Press(toolkit::PressArea{kListX1, ry, kListX2, ry + pitch - 1, true}, toolkit::kPressTab,
                        [](bool) {}))
      return;
    const uint64_t now = platform::con::Millis();
    const bool again = lastClickList_ == list && lastClickIndex_ == i && now - lastClickMs_ <= kDoubleClickMs;
    Choose(list, i);
    if (again) {
      lastClickList_ = List::None;
      Open(list, i);
      return;
    }
    lastClickList_ = list;
    lastClickIndex_ = i;
    lastClickMs_ = now;
  }

  ShelfSource& source_;
  const Launch& launch_;
  std::vector<ShelfSet> sets_;
  std::vector<ShelfHit> hits_;
  toolkit::TextField field_;
  Text query_;  // the words last searched, as typed
  bool searched_ = false;
  Text status_;
  List chosenList_ = List::None;
  int chosen_ = -1;
  int setsTop_ = 0, hitsTop_ = 0;
  List lastClickList_ = List::None;
  int lastClickIndex_ = -1;
  uint64_t lastClickMs_ = 0;
};

}  // namespace

toolkit::Text ScreenText(const std::string& utf8) {
  Text out;
  for (char32_t c : platform::DecodeUtf8(utf8, true)) {
    if (c < 32 || c == 127) {
      out.push_back(' ');
      continue;
    }
    // The index's snippets are cut with an ellipsis the code page lacks.
    if (c == U'\u2026') {
      out += "...";
      continue;
    }
    const uint8_t b = c < 128 ? static_cast<uint8_t>(c) : platform::UnicodeToCp437(c);
    out.push_back(b == 0 ? '?' : static_cast<char>(b));
  }
  return out;
}

void Main(ShelfSource& source, const Launch& launch) {
  toolkit::StartDesktop();
  toolkit::S().ClockOn = false;  // as in both programs: the title bar is the panel's
  ShelfWindow(source, launch).Run();
  toolkit::ShutdownDesktop();
}

}  // namespace shelf::window
