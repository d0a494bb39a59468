// Printing the grid (the grid printer of the print button): a title, the column titles and
// every row the grid shows, with the grid's text and background colours, the visible
// columns stretched to the page width.
#pragma once

#include <QString>

class QPrinter;
class QTableView;

// Prints all rows of the grid's model onto `printer`; returns the number of pages.
int PrintGrid(QPrinter& printer, const QTableView& grid, const QString& title);
