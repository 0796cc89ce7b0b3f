#pragma once

class QTableWidget;

namespace vireo {

// The discount column of a charge grid: the cell's editor takes digits, Backspace and Enter
// only, with the focus colour of every field.
void installDiscountColumn(QTableWidget *grid, int column);

} // namespace vireo
