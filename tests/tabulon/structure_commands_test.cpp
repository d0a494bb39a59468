// The structure editor's command texts: the clamping rules, the name filter and checks,
// the quoting of file and field names, the ALTER forms, the width adjustment when a
// command runs and the removal of repeats; the texts run through the command layer.
#include <gtest/gtest.h>

#include <QFile>

#include "provider/fox_executor.h"
#include "tabulon/structure_commands.h"
#include "tests/tabulon/tabulon_test_support.h"

namespace {

// The defaults describe a field that takes nulls and has no counter, so a case names just what it
// is about. Null as false is what brings NOT NULL into the clause.
TStructRow Row(const char* name, const char* type, int width = 0, int decimals = 0,
               bool null = true, qint64 next = 0, int step = 0) {
  TStructRow r;
  r.name = QString::fromLatin1(name);
  r.type = QString::fromLatin1(type);
  r.width = width;
  r.decimals = decimals;
  r.null = null;
  r.next_value = next;
  r.step = step;
  return r;
}

TEST(StructureCommands, FieldClausesFollowTheTypeRules) {
  // Values out of range are pulled in, not refused. Character widths end at 1 and 254, Numeric at
  // 20, and decimals stay one below the width: N(4,5) gives N(4,3). Double writes its decimals
  // alone, up to 18. Types of fixed size ignore the given width, so Integer 9 gives I(4,0). An
  // autoinc field is NOT NULL even when the row allows nulls; its next value is held to 0 to
  // 2147483647 and its step to 1 to 255.
  const struct {
    TStructRow row;
    const char* clause;
  } cases[] = {
      {Row("NAME", "Character", 30), "[NAME] C(30,0)"},
      {Row("NAME", "Character", 300), "[NAME] C(254,0)"},
      {Row("NAME", "Character", 0), "[NAME] C(1,0)"},
      {Row("PRICE", "Numeric", 10, 2, false), "[PRICE] N(10,2) NOT NULL"},
      {Row("P", "Numeric", 4, 5), "[P] N(4,3)"},
      {Row("P", "Numeric", 25, 1), "[P] N(20,1)"},
      {Row("F", "Float", 6, 9), "[F] F(6,5)"},
      {Row("D", "Double", 3, 2), "[D] B(2)"},
      {Row("D", "Double", 8, 40), "[D] B(18)"},
      {Row("C", "Currency", 3, 2), "[C] Y(8,0)"},
      {Row("W", "DateTime", 1), "[W] T(8,0)"},
      {Row("DT", "Date"), "[DT] D(8,0)"},
      {Row("G", "General"), "[G] G(4,0)"},
      {Row("I", "Integer", 9), "[I] I(4,0)"},
      {Row("OK", "Logical", 5, 1, false), "[OK] L(1,0) NOT NULL"},
      {Row("M", "Memo", 10), "[M] M(4,0)"},
      {Row("ID", "Integer autoinc", 4, 0, true, 1, 1),
       "[ID] I AUTOINC NEXTVALUE 1 STEP 1 NOT NULL"},
      {Row("ID", "Integer autoinc", 4, 0, true, 5000000000LL, 900),
       "[ID] I AUTOINC NEXTVALUE 2147483647 STEP 255 NOT NULL"},
      {Row("ID", "Integer autoinc", 4, 0, true, -7, 0),
       "[ID] I AUTOINC NEXTVALUE 0 STEP 1 NOT NULL"},
      {Row("A B", "Character", 2), "[AB] C(2,0)"},
      {Row("ORDER", "Character", 2), "[ORDER] C(2,0)"},
  };
  for (const auto& c : cases) EXPECT_EQ(FieldClause(c.row), QLatin1String(c.clause)) << c.clause;
  // A type name not in the list is refused, whatever the letter would be.
  EXPECT_THROW(FieldClause(Row("X", "Varchar(binary)", 10)), EStructureError);
  // The type text must match a listed name, so command syntax inside it cannot reach the clause.
  EXPECT_THROW(FieldClause(Row("X", "C) DROP (Y", 10)), EStructureError);
  // Each of the 12 types has a row in the cases above; a new type needs one there and a new count
  // here.
  EXPECT_EQ(StructTypeNames().size(), 12);
  // Integer and Integer autoinc share the letter I, so the letter alone does not tell them apart.
  EXPECT_EQ(StructTypeLetter(QStringLiteral("Integer autoinc")), 'I');
  // The lookup minds upper and lower case, and an unknown name gives the zero character.
  EXPECT_EQ(StructTypeLetter(QStringLiteral("character")), '\0');
}

TEST(StructureCommands, NamesAreFilteredAndChecked) {
  EXPECT_EQ(FilterFieldName(QStringLiteral("ABC-1")), QStringLiteral("ABC1"));
  // The filter drops the umlaut although it is a letter; the underscore and the digit stay.
  EXPECT_EQ(FilterFieldName(QStringLiteral("a b]\"'ä_9")), QStringLiteral("ab_9"));
  EXPECT_EQ(FilterFieldName(QStringLiteral("ABCDEFGHIJKL")), QStringLiteral("ABCDEFGHIJ"));
  // The check judges a name as it stands and does not filter it first, so "A-B" is refused here.
  // "123" also starts with a digit but gets the number message, so that test has to come before
  // the first-letter one.
  const struct {
    const char* name;
    const char* problem;  // nullptr: accepted
  } cases[] = {
      {"", "Empty field name is not allowed"},
      {"123", "Number as field name is not allowed"},
      {"1ABC", "Field name must begins with letter or underscore"},
      {"_ABC", nullptr},
      {"Name1", nullptr},
      {"A-B", "A field name holds letters, digits and \"_\" only (at most 10)"},
  };
  for (const auto& c : cases) {
    const char* problem = FieldNameProblem(QString::fromLatin1(c.name));
    if (c.problem)
      EXPECT_STREQ(problem, c.problem) << c.name;
    else
      EXPECT_EQ(problem, nullptr) << c.name;
  }
}

TEST(StructureCommands, FileNamesTakeADelimiterTheyDoNotHold) {
  EXPECT_EQ(QuotedFileName(QStringLiteral("/d/a b.dbf")), QStringLiteral("\"/d/a b.dbf\""));
  EXPECT_EQ(QuotedFileName(QStringLiteral("/d/say \"hi\".dbf")),
            QStringLiteral("'/d/say \"hi\".dbf'"));
  // The delimiters are tried in turn: double quotes, single quotes, then brackets. This name holds
  // both kinds of quote, which leaves the brackets.
  EXPECT_EQ(QuotedFileName(QStringLiteral("/d/it's \"x\".dbf")),
            QStringLiteral("[/d/it's \"x\".dbf]"));
  // With both quotes and a closing bracket in the name no delimiter is left, and a line break is
  // refused under any of them.
  EXPECT_THROW(QuotedFileName(QStringLiteral("/d/'\"[x].dbf")), EStructureError);
  EXPECT_THROW(QuotedFileName(QStringLiteral("/d/a\nb.dbf")), EStructureError);
  // Field names prefer brackets and fall back to double quotes when they hold brackets themselves.
  EXPECT_EQ(BracketedName(QStringLiteral("A[1]")), QStringLiteral("\"A[1]\""));
}

TEST(StructureCommands, CommandTexts) {
  const QString f = QStringLiteral("/d/t.dbf");
  const std::vector<TStructRow> rows = {Row("ID", "Integer autoinc", 4, 0, true, 1, 1),
                                        Row("NAME", "Character", 30, 0, true),
                                        Row("PRICE", "Numeric", 10, 2, false)};
  // The WHERE of the reorder text is true for deleted and undeleted records alike, so it copies
  // both. Its field names carry the alias S and no brackets. The autoinc text leaves out the NOT
  // NULL that the field clause for the same row has.
  const struct {
    QString text, expected;
  } cases[] = {
      {CreateTableText(f, rows),
       "CREATE TABLE \"/d/t.dbf\" ([ID] I AUTOINC NEXTVALUE 1 STEP 1 NOT NULL,"
       "[NAME] C(30,0),[PRICE] N(10,2) NOT NULL)"},
      {AlterColumnText(f, Row("PRICE", "Numeric", 12, 2)),
       "ALTER TABLE \"/d/t.dbf\" ALTER [PRICE] N(12,2)"},
      {AddColumnText(f, Row("QTY", "Integer")), "ALTER TABLE \"/d/t.dbf\" ADD [QTY] I(4,0)"},
      {RenameColumnText(f, QStringLiteral("NAME"), QStringLiteral("WHO")),
       "ALTER TABLE \"/d/t.dbf\" RENAME COLUMN [NAME] TO [WHO]"},
      {DropColumnText(f, QStringLiteral("NAME")), "ALTER TABLE \"/d/t.dbf\" DROP [NAME]"},
      {AutoIncText(f, rows[0]), "ALTER TABLE \"/d/t.dbf\" ALTER [ID] I AUTOINC NEXTVALUE 1 STEP 1"},
      {ReorderText(f, {QStringLiteral("NAME"), QStringLiteral("ORDER")},
                   QStringLiteral("/d/u.dbf")),
       "SELECT S.NAME, S.ORDER FROM \"/d/t.dbf\" S WHERE DELETED() OR NOT DELETED() INTO "
       "TABLE \"/d/u.dbf\""},
      {PackText(QStringLiteral("/w/Struct_T.dbf")), "PACK \"/w/Struct_T.dbf\""},
      {AddColumnText(QStringLiteral("/d/\"q\".dbf"), Row("A", "Logical")),
       "ALTER TABLE '/d/\"q\".dbf' ADD [A] L(1,0)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
  // Since the names go into the SELECT without brackets, one that fails the name check must throw.
  EXPECT_THROW(ReorderText(f, {QStringLiteral("1X")}, f), EStructureError);
}

TEST(StructureCommands, AlterColumnWidthsAdjustedWhenTheyRun) {
  // Numeric and Float lose 2 from the width when there are decimals and 1 when there are none:
  // 12,2 runs as 10,2, 5,1 as 3,1 and 12,0 as 11,0. File names holding ALTER show that the search
  // has to start behind the quoted name.
  const struct {
    const char* written;
    const char* runs;
  } cases[] = {
      {"ALTER TABLE \"/d/t.dbf\" ALTER [P] N(12,2)", "ALTER TABLE \"/d/t.dbf\" ALTER [P] N(10,2)"},
      {"ALTER TABLE \"/d/t.dbf\" ALTER [P] N(12,0) NOT NULL",
       "ALTER TABLE \"/d/t.dbf\" ALTER [P] N(11,0) NOT NULL"},
      {"ALTER TABLE \"/d/t.dbf\" ALTER [P] F(1,0)", "ALTER TABLE \"/d/t.dbf\" ALTER [P] F(0,0)"},
      {"ALTER TABLE [/d/ ALTER x.dbf] ALTER [P] F(5,1)",
       "ALTER TABLE [/d/ ALTER x.dbf] ALTER [P] F(3,1)"},
      // Other types and the other forms are left alone.
      {"ALTER TABLE \"/d/t.dbf\" ALTER [P] C(12,0)", "ALTER TABLE \"/d/t.dbf\" ALTER [P] C(12,0)"},
      {"ALTER TABLE \"/d/t.dbf\" ADD [P] N(12,2)", "ALTER TABLE \"/d/t.dbf\" ADD [P] N(12,2)"},
      {"ALTER TABLE \"/d/ ALTER [P] N(9,2)\" DROP [P]",
       "ALTER TABLE \"/d/ ALTER [P] N(9,2)\" DROP [P]"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AdjustPendingCommand(QLatin1String(c.written)), QLatin1String(c.runs)) << c.written;
}

TEST(StructureCommands, OnlyImmediateRepeatsGo) {
  // Plain letters will do, as the texts are compared whole and never parsed.
  const QString a = QStringLiteral("A"), b = QStringLiteral("B");
  EXPECT_EQ(WithoutRepeats({a, a, b, b, b}), (QStringList{a, b}));
  // A change undone in between stays: the last text decides the result.
  EXPECT_EQ(WithoutRepeats({a, b, a}), (QStringList{a, b, a}));
}

// The texts as the command layer reads them: the new table of the example rows, then an
// adjusted ALTER that leaves the width the user wrote.
TEST(StructureCommands, TextsRunThroughTheCommandLayer) {
  TTablesDir dir;
  // The space and both kinds of quote force the bracket form, so the command layer has to read
  // that one too.
  const QString f = dir.Path(QStringLiteral("new table's \"x\".dbf"));
  RunFoxCommand(
      CreateTableText(
          f, {Row("ID", "Integer autoinc", 4, 0, true, 1, 1), Row("NAME", "Character", 30, 0, true),
              Row("PRICE", "Numeric", 10, 2, false), Row("ORDER", "Double", 8, 3)})
          .toStdString(),
      dir.Folder().toStdString());
  // N(12,2) runs as N(10,2), and the file must then show 12 again, as checked below.
  RunFoxCommand(
      AdjustPendingCommand(AlterColumnText(f, Row("PRICE", "Numeric", 12, 2, false))).toStdString(),
      dir.Folder().toStdString());
  QFile file(f);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray h = file.readAll();
  // PRICE is the third field, so its descriptor starts at 32 + 2 * 32; the name comes first in it,
  // the type letter is at byte 11, the width at 16 and the decimals at 17.
  EXPECT_EQ(h.mid(32 + 64, 5), QByteArray("PRICE"));
  EXPECT_EQ(static_cast<uint8_t>(h[32 + 64 + 16]), 12);
  EXPECT_EQ(static_cast<uint8_t>(h[32 + 64 + 17]), 2);
  EXPECT_EQ(h[32 + 96 + 11], 'B');
  EXPECT_EQ(static_cast<uint8_t>(h[32 + 96 + 17]), 3);
  EXPECT_EQ(static_cast<uint8_t>(h[32 + 18]), 0x0C);  // the counter
}

}  // namespace
