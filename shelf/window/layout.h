// Where the shelf window draws what (shared with its tests).
#pragma once

namespace shelf::window::layout {

// The main panel, at the programs' main-window place (Esc never closes it).
constexpr int kX1 = 14, kY1 = 33, kX2 = 625, kY2 = 465;
constexpr const char* kTitle = "The Shelf";

constexpr int kFieldX1 = 84, kFieldY1 = 38, kFieldX2 = 619;

// The lists: white boxes in a sunken frame, rows of the contents screen's pitch.
constexpr int kListX1 = 19, kListX2 = 620, kTextX = 23;
constexpr int kSetsLabelY = 62, kSetsY1 = 73, kSetRows = 10, kSetPitch = 10;
constexpr int kSetsY2 = kSetsY1 + kSetRows * kSetPitch + 2;
constexpr int kHitsLabelY = kSetsY2 + 10, kHitsY1 = kHitsLabelY + 11, kHitRows = 11, kHitPitch = 22;
constexpr int kHitsY2 = kHitsY1 + kHitRows * kHitPitch + 2;
constexpr int kStatusY = kHitsY2 + 7;
constexpr int kColumns = (kListX2 - kTextX - 2) / 8;  // 74

constexpr int kTitleX = 103, kEntriesColumns = 12;
constexpr int kEntriesX = kListX2 - 4 - 8 * kEntriesColumns;
constexpr int kChosenColour = 14, kListColour = 15, kMarkColour = 4;

constexpr int SetRowTop(int r) { return kSetsY1 + 1 + r * kSetPitch; }
constexpr int HitRowTop(int r) { return kHitsY1 + 1 + r * kHitPitch; }
// Text of a set row (kind at kTextX, title at kTitleX) and of a hit row
// (title, then the snippet one column in).
constexpr int SetTextY(int r) { return SetRowTop(r) + 1; }
constexpr int HitTitleY(int r) { return HitRowTop(r) + 2; }
constexpr int HitSnippetY(int r) { return HitRowTop(r) + 12; }
constexpr int kSnippetX = kTextX + 8;
constexpr int kFieldTextX = kFieldX1 + 4, kFieldTextY = kFieldY1 + 4;

}  // namespace shelf::window::layout
