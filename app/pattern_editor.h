// The pattern editor: the patterns of a file as grids on the 640 x 480 screen, edited
// cell by cell from the keyboard and saved in the Run's format.
#pragma once

#include <string>
#include <vector>

#include "app/pattern_files.h"

// What the editor holds and every edit, apart from the screen. There is always at least
// one pattern; the cursor stays inside the current one.
class PatternEditing {
 public:
  static constexpr int kPerPage = 8;

  explicit PatternEditing(PatternList patterns);

  const PatternList& patterns() const { return patterns_; }
  int current() const { return current_; }
  int row() const { return row_; }
  int column() const { return column_; }
  int page() const { return current_ / kPerPage; }
  int pageCount() const { return (static_cast<int>(patterns_.size()) + kPerPage - 1) / kPerPage; }
  bool changed() const { return changed_; }
  void saved() { changed_ = false; }

  // One cell up, down, left or right; past a grid's edge into the previous or next
  // pattern, at its far edge (nothing happens past the first or the last pattern).
  void move(int rows, int columns);
  void page(int pages);  // the same place in the pattern a page earlier or later
  void toggle();
  void insertEmpty();    // N: a new empty pattern after the current one
  void insertCopy();     // C: a copy of the current one after it
  void remove();         // D: the last pattern left is cleared instead
  void shift(int by);    // < and >: the current pattern one place earlier or later
  void invert();
  void clear();
  void undo();           // the state before the last edit (moves and pages are no edits)

 private:
  struct Snapshot {
    PatternList patterns;
    int current, row, column;
    bool changed;
  };
  void remember();  // before an edit

  PatternList patterns_;
  int current_ = 0, row_ = 0, column_ = 0;
  bool changed_ = false;
  std::vector<Snapshot> undo_;
};

// Whether FILE can be edited: false with the reason for a folder, checked before the
// screen opens.
bool editablePatternFile(const std::string& file, std::string& reason);
// --edit-patterns FILE: the editor on the graphics screen until Escape; does not return.
// A file that does not exist starts with one empty pattern. A save that fails says why on
// the status line and keeps the drawing, to be saved again or left.
[[noreturn]] void runPatternEditor(const std::string& file);
