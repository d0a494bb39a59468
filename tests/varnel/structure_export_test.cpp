// The structure editor's exports from its grid popup: the six files beside the named
// table, each read back by a real consumer (Python's csv, xmllint, sqlite3), the hidden
// columns left out, and a missing table name refused.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTableWidget>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "varnel/form_structure.h"
#include "varnel/lang_text.h"
#include "varnel/structure_export.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a program; its standard output, or "exit N: stderr" when it fails.
std::string RunProgram(const QString& program, const QStringList& args,
                       const QByteArray& input = {}) {
  QProcess p;
  p.start(program, args);
  p.write(input);
  p.closeWriteChannel();
  p.waitForFinished(60000);
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return "exit " + std::to_string(p.exitCode()) + ": " + p.readAllStandardError().toStdString();
  return p.readAllStandardOutput().toStdString();
}

class StructureExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "varnel_struct_export_XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    form_ = std::make_unique<TFormStructure>(kLangEnglish);
    form_->ShowWarning = [this](const QString&, const QString& text) {
      messages_ << "warning|" + text;
    };
    form_->ShowError = [this](const QString&, const QString& text) {
      messages_ << "error|" + text;
    };
    form_->ShowInfo = [this](const QString& caption, const QString& text) {
      messages_ << "info|" + caption + "|" + text;
    };
  }
  void TearDown() override {
    form_.reset();
    fs::remove_all(dir_);
  }

  // Rows typed into the grid as a user types them.
  void AddRows(const std::vector<std::vector<const char*>>& rows) {
    for (const auto& row : rows) {
      form_->InsertRow();
      const int r = form_->DBGrid()->rowCount() - 1;
      for (size_t c = 0; c < row.size(); ++c)
        form_->DBGrid()->item(r, static_cast<int>(c) + 1)->setText(row[c]);
    }
  }
  // The popup item for the format, triggered.
  void Trigger(int index) { form_->GridPopup()->actions().at(index)->trigger(); }

  std::string dir_;
  std::unique_ptr<TFormStructure> form_;
  QStringList messages_;
};

TEST(StructureExportNames, TargetBesideTheTable) {
  EXPECT_EQ(StructureExportTarget("/d/ORDERS.dbf", TExportFormat::Csv), "/d/ORDERS_.csv");
  EXPECT_EQ(StructureExportTarget("/d/ORDERS.DBF", TExportFormat::Html), "/d/ORDERS_.htm");
  EXPECT_EQ(StructureExportTarget("/d/orders", TExportFormat::Sql), "/d/orders_.sql");
  EXPECT_EQ(StructureExportTarget("/d.x/my.table.dbf", TExportFormat::Cds), "/d.x/my.table_.cds");
}

// A Visual FoxPro structure (the NULL column shown): every format written and read back.
TEST_F(StructureExportTest, EveryFormatReadsBackWithItsConsumer) {
  form_->CbFileType()->setCurrentIndex(6);
  form_->EdFilename()->setText(QString::fromStdString(dir_ + "/ORDERS.dbf"));
  AddRows({{"ID", "I", "", ""}, {"A\"<&'B", "C", "40", ""}, {"AMOUNT", "N", "12", "2"}});
  form_->DBGrid()->item(1, TFormStructure::colNull)->setCheckState(Qt::Checked);
  messages_.clear();

  const QStringList items = {"Export to csv", "Export to rtf", "Export to htm",
                             "Export to xml", "Export to cds", "Export to sql"};
  ASSERT_EQ(form_->GridPopup()->actions().size(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(form_->GridPopup()->actions().at(i)->text(), items[i]);
    Trigger(i);
  }
  EXPECT_EQ(messages_, QStringList(6, "info|Message|Export is complete!"));
  for (const char* ext : {"csv", "rtf", "htm", "xml", "cds", "sql"})
    EXPECT_TRUE(fs::exists(dir_ + "/ORDERS_." + ext)) << ext;
  EXPECT_FALSE(fs::exists(dir_ + "/ORDERS.dbf"));  // an export makes no table

  // CSV: the grid's titles, then the cells as shown (logicals T and F).
  EXPECT_EQ(RunProgram("/usr/bin/python3",
                       {"-c",
                        "import csv,sys,json; print(json.dumps(list(csv.reader(open(sys.argv[1], "
                        "newline='', encoding='utf-8'), delimiter=';'))))",
                        QString::fromStdString(dir_ + "/ORDERS_.csv")}),
            "[[\"N\", \"Field name\", \"Field type\", \"Size\", \"Precision\", \"Null\"], "
            "[\"1\", \"ID\", \"I\", \"\", \"\", \"F\"], "
            "[\"2\", \"A\\\"<&'B\", \"C\", \"40\", \"\", \"T\"], "
            "[\"3\", \"AMOUNT\", \"N\", \"12\", \"2\", \"F\"]]\n");

  // HTML and XML parse; the packet names the fields and keeps the awkward name whole.
  const QString htm = QString::fromStdString(dir_ + "/ORDERS_.htm");
  const QString xml = QString::fromStdString(dir_ + "/ORDERS_.xml");
  EXPECT_EQ(RunProgram("/usr/bin/xmllint", {"--noout", "--html", htm}), "");
  EXPECT_NE(ReadFile(dir_ + "/ORDERS_.htm").find("Field name"), std::string::npos);
  EXPECT_EQ(RunProgram("/usr/bin/xmllint", {"--noout", xml}), "");
  EXPECT_EQ(RunProgram("/usr/bin/xmllint", {"--xpath", "string(//ROW[@N=\"2\"]/@NAME)", xml}),
            "A\"<&'B\n");
  EXPECT_EQ(RunProgram("/usr/bin/xmllint",
                       {"--xpath", "count(//FIELD[@attrname=\"DATA\"]) + count(//FIELD)", xml}),
            "6\n");
  EXPECT_EQ(RunProgram("/usr/bin/xmllint", {"--xpath", "count(//ROW[@N=\"1\"]/@SIZE)", xml}),
            "0\n");

  const std::string rtf = ReadFile(dir_ + "/ORDERS_.rtf");
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(rtf.find("Field name"), std::string::npos);
  EXPECT_EQ(ReadFile(dir_ + "/ORDERS_.cds").substr(0, 9), std::string("VNDP\x01\x06\0\0\0", 9));

  // The script loads into SQLite beside a table of the structure's columns.
  const std::string sql = ReadFile(dir_ + "/ORDERS_.sql");
  EXPECT_EQ(sql,
            "INSERT INTO Structure (N, NAME, TYPE, SIZE, PRECISION, \"NULL\") VALUES "
            "(1,'ID','I',NULL,NULL,False);\r\n"
            "INSERT INTO Structure (N, NAME, TYPE, SIZE, PRECISION, \"NULL\") VALUES "
            "(2,'A\"<&''B','C',40,NULL,True);\r\n"
            "INSERT INTO Structure (N, NAME, TYPE, SIZE, PRECISION, \"NULL\") VALUES "
            "(3,'AMOUNT','N',12,2,False);\r\n");
  const QByteArray script =
      "CREATE TABLE Structure (N INTEGER, NAME TEXT, TYPE TEXT, SIZE INTEGER, PRECISION "
      "INTEGER, \"NULL\" BOOLEAN);\n" +
      QByteArray::fromStdString(sql) + "SELECT N, NAME, SIZE, \"NULL\" FROM Structure;\n";
  EXPECT_EQ(RunProgram("/usr/bin/sqlite3", {":memory:"}, script),
            "1|ID||0\n2|A\"<&'B|40|1\n3|AMOUNT|12|0\n");
}

// Change mode of a dBase III table: NULL hidden and DATA (never a grid column) stay out;
// the rows go in the grid's order, as edited.
TEST_F(StructureExportTest, HiddenColumnsStayOut) {
  form_->SetUpChange(dir_ + "/t.dbf", xBaseIII,
                     {{2, "QTY", "N", "5", "", false, 2}, {1, "NAME", "C", "10", "", false, 1}});
  Trigger(5);
  Trigger(0);
  EXPECT_EQ(ReadFile(dir_ + "/t_.sql"),
            "INSERT INTO Structure (N, NAME, TYPE, SIZE, PRECISION) VALUES "
            "(2,'QTY','N',5,NULL);\r\n"
            "INSERT INTO Structure (N, NAME, TYPE, SIZE, PRECISION) VALUES "
            "(1,'NAME','C',10,NULL);\r\n");
  EXPECT_EQ(ReadFile(dir_ + "/t_.csv"),
            "\"N\";\"Field name\";\"Field type\";\"Size\";\"Precision\"\r\n"
            "\"2\";\"QTY\";\"N\";\"5\";\"\"\r\n"
            "\"1\";\"NAME\";\"C\";\"10\";\"\"");
}

TEST_F(StructureExportTest, NoTableNameNoExport) {
  AddRows({{"ID", "N", "5", ""}});
  messages_.clear();
  Trigger(0);
  EXPECT_EQ(messages_, QStringList{"warning|Not all data are entered!"});
  EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
