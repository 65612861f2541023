// Expected grid lines built from a table of cells, shared by the tests of
// the database datasets.
#pragma once

#include <string>
#include <vector>

namespace calvane_test {

struct Cell {
    const char* Column;
    bool Right;  // numbers are right-aligned
    std::string Text;
};

inline std::string HeaderLine(const std::vector<Cell>& Cells) {
    std::string s = "<TR>";
    for (const Cell& c : Cells) s += std::string("<TH>") + c.Column + "</TH>";
    return s + "</TR>\r\n";
}

inline std::string RowLine(const std::vector<Cell>& Cells) {
    std::string s = "<TR>";
    for (const Cell& c : Cells) s += std::string(c.Right ? "<TD ALIGN=RIGHT>" : "<TD ALIGN=LEFT>") + c.Text + "</TD>";
    return s + "</TR>\r\n";
}

// The same cells with every text empty (a row of nulls).
inline std::vector<Cell> Emptied(std::vector<Cell> Cells) {
    for (Cell& c : Cells) c.Text.clear();
    return Cells;
}

}  // namespace calvane_test
