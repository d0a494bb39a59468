// What a table window reads from (and patches in) a DBF header itself, beside the provider:
// the table and field type texts, the code page name, the memo flag and memo file, the
// deletion flags, and the two repairs offered at open (a CR LF tail, a memo flag without
// its memo file). Reads open the file shared and close it at once; a file that cannot be
// read gives the "unknown"/false answers. The repairs copy the file to ".bak" first.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <unordered_set>

using TDeletedList = std::unordered_set<uint32_t>;

QString TableTypeTextOf(uint8_t byte0);
QString TableTypeText(const QString& file);
// "Character(10,0)"; "<Unknown>(0,0)" for a field index the header does not hold.
QString FieldTypeText(const QString& file, int field);
// The 27 names of the code page list, its index order, and the byte of each.
const QStringList& CodePageNames();
uint8_t CodePageListByte(int index);  // 0x00 outside 0..25
QString CodePageName(const QString& file);
bool IsDBaseType(const QString& type_text);
bool HasMemoFlag(const QString& file);
// The memo file beside `file`: an existing one whose name matches regardless of letter case
// (".fpt", or ".dbt" for a dBase type), else the name in lower-case extension.
QString MemoFileName(const QString& file);
bool MemoFileExists(const QString& file);
// A CR LF after the data the header describes (and its end mark), so that cutting it
// never cuts a record.
bool IsTailDamaged(const QString& file);
// Both throw std::runtime_error when the ".bak" copy or the patch fails; the file is then
// unchanged.
void RepairTail(const QString& file);
void ClearMemoFlag(const QString& file);
// Physical numbers (from 1) of the records whose deletion flag is "*".
TDeletedList LoadDeletedList(const QString& file);
