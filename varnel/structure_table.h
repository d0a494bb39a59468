// The structure table: an in-memory table named "Structure" with one row per field of
// the open table (N, NAME, TYPE, SIZE, PRECISION, NULL, DATA). The main window fills it
// after every open; the structure editor edits it.
#pragma once

#include <string>

#include "dataset/mem_table.h"

class TDbfTable;

// Field definitions of the structure table, in order; the table is left open and empty.
void SetUpStructureTable(TMemTable& table);
// Empties the structure table and keeps it open ("SQLMemTableClear").
void SQLMemTableClear(TMemTable& table);
// Empties the table and adds one row per field of the open dataset (the hidden null-flags
// field excepted); NULL is filled for Visual FoxPro tables only, DATA stays empty. The
// cursor ends on the first row.
void FillStructureTable(TMemTable& table, const TDbfTable& dataset);
// Appends the row a user adds: N = largest N + 1 (1 when empty), NAME "F" + N, TYPE "C",
// SIZE 10. The row is posted and current.
void AppendNewStructureRow(TMemTable& table);
// "N(10,2)", "C(20)": type letter, "(", length, and for N and F "," and decimals, ")".
std::string StructureTypeText(const std::string& type, int size, int precision);
