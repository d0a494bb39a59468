// The table model over a table dataset: rows mapped to records without reading the table
// whole, decoded cells, NULL and deleted records, editing through post, and the viewer
// code page changing how the same bytes read.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QBrush>
#include <QBuffer>
#include <QImage>
#include <QPersistentModelIndex>
#include <QStringList>
#include <filesystem>
#include <memory>

#include "engine/ntx_table.h"
#include "gui/table_model.h"
#include "gui/text_codec.h"
#include "tests/engine/dbf_builder.h"

namespace {

class TableModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "gui_test_XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    ds_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  // 200 records: ID = recno (NULL in record 7), NAME = "N<recno>", record 3 deleted.
  // Header code page 0x65 (866 Russian MS-DOS): the pair is 1251/866.
  std::string MakeTable() {
    TDbfBuilder b(xBaseIII);
    b.CodePage(0x65).Field("ID", 'N', 5).Field("NAME", 'C', 10).Field("BORN", 'D', 8);
    for (int i = 1; i <= 200; ++i)
      b.Values({i == 7 ? "" : std::to_string(i), "N" + std::to_string(i), "20240131"}, i == 3);
    return b.WriteTo(dir_ + "/t.dbf");
  }
  void Open(const std::string& path) {
    ds_ = std::make_unique<TNtxTable>();
    ds_->DBFFileName = path;
    ds_->AccessMode = TAccessMode(18);
    ds_->Open();
    model_.SetDataSet(ds_.get());
  }
  QString Text(int row, int col) { return model_.data(model_.index(row, col)).toString(); }

  std::string dir_;
  std::unique_ptr<TNtxTable> ds_;
  TTableModel model_;
};

TEST_F(TableModelTest, PhysicalOrderServesAnyRowAndLeavesTheCursorAlone) {
  Open(MakeTable());
  ASSERT_EQ(model_.rowCount(), 200);
  ASSERT_EQ(model_.columnCount(), 3);
  EXPECT_EQ(model_.headerData(1, Qt::Horizontal).toString(), "NAME");
  ds_->SetRecNo(50);
  EXPECT_EQ(Text(0, 0), "1");
  EXPECT_EQ(Text(199, 1).trimmed(), "N200");
  EXPECT_EQ(Text(130, 1).trimmed(), "N131");  // a block in the middle
  EXPECT_EQ(Text(63, 1).trimmed(), "N64");    // last row of a block
  EXPECT_EQ(Text(64, 1).trimmed(), "N65");    // first row of the next
  EXPECT_EQ(ds_->RecNo(), 50);
  EXPECT_EQ(model_.headerData(199, Qt::Vertical).toULongLong(), 200u);
  EXPECT_EQ(model_.RecNoOfRow(41), 42u);
  EXPECT_EQ(model_.RowOfRecNo(42), 41);
  EXPECT_EQ(model_.RowOfRecNo(201), -1);
  EXPECT_FALSE(model_.data(model_.index(200, 0)).isValid());
}

TEST_F(TableModelTest, FollowsTheDatasetOpeningClosingAndGoingAway) {
  Open(MakeTable());
  ds_->Close();  // the field objects are freed: the model must let go of them
  EXPECT_EQ(model_.rowCount(), 0);
  EXPECT_EQ(model_.columnCount(), 0);
  ds_->Open();
  EXPECT_EQ(model_.rowCount(), 200);
  EXPECT_EQ(Text(1, 1).trimmed(), "N2");
  ds_.reset();
  EXPECT_EQ(model_.DataSet(), nullptr);
  EXPECT_EQ(model_.rowCount(), 0);
}

TEST_F(TableModelTest, NullAndDeletedAreShownDistinctly) {
  Open(MakeTable());
  EXPECT_EQ(Text(6, 0), TTableModel::kNullText);
  EXPECT_EQ(model_.data(model_.index(6, 0), Qt::EditRole).toString(), "");
  EXPECT_NE(model_.data(model_.index(6, 0), Qt::ForegroundRole),
            model_.data(model_.index(5, 0), Qt::ForegroundRole));
  const QVariant deleted = model_.data(model_.index(2, 1), Qt::BackgroundRole);
  ASSERT_TRUE(deleted.isValid());
  EXPECT_EQ(deleted.value<QBrush>().color(), QColor(255, 206, 206));
  EXPECT_FALSE(model_.data(model_.index(3, 1), Qt::BackgroundRole).isValid());
}

TEST_F(TableModelTest, FilterMapsRowsToRecordNumbers) {
  Open(MakeTable());
  ds_->SetFilterText("ID>195");
  ds_->SetFiltered(true);
  model_.Reload();
  ASSERT_EQ(model_.rowCount(), 5);
  EXPECT_EQ(model_.headerData(0, Qt::Vertical).toULongLong(), 196u);
  EXPECT_EQ(Text(4, 1).trimmed(), "N200");
  EXPECT_EQ(model_.RowOfRecNo(198), 2);
  EXPECT_EQ(model_.RowOfRecNo(10), -1);
  ds_->SetFiltered(false);
  model_.Reload();
  EXPECT_EQ(model_.rowCount(), 200);
}

TEST_F(TableModelTest, EditPostsToTheFileAndAFailedPostIsCancelledAndReported) {
  const std::string path = MakeTable();
  Open(path);
  QStringList failures;
  QObject::connect(&model_, &TTableModel::EditFailed,
                   [&](const QString& message) { failures << message; });
  ASSERT_TRUE(model_.setData(model_.index(99, 1), QString("Changed")));
  ASSERT_TRUE(model_.setData(model_.index(99, 0), QString("-42")));
  EXPECT_EQ(Text(99, 1).trimmed(), "Changed");
  EXPECT_EQ(Text(99, 0), "-42");
  EXPECT_EQ(failures.count(), 0);

  EXPECT_FALSE(model_.setData(model_.index(10, 0), QString("abc")));
  ASSERT_EQ(failures.count(), 1);
  EXPECT_FALSE(failures.at(0).isEmpty());
  EXPECT_EQ(ds_->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Text(10, 0), "11");

  ds_->Close();
  TDbfBuilder expected_layout(xBaseIII);
  expected_layout.Field("ID", 'N', 5).Field("NAME", 'C', 10).Field("BORN", 'D', 8);
  const std::string file = ReadFile(path);
  const size_t rec = static_cast<size_t>(expected_layout.HeaderLength()) +
                     99 * static_cast<size_t>(expected_layout.RecordLength());
  EXPECT_EQ(file.substr(rec, 16), std::string(" "
                                              "  -42"
                                              "Changed   "));  // flag, ID, NAME
  const size_t rec11 = static_cast<size_t>(expected_layout.HeaderLength()) +
                       10 * static_cast<size_t>(expected_layout.RecordLength());
  EXPECT_EQ(file.substr(rec11 + 1, 5), std::string("   11"));
}

TEST_F(TableModelTest, ViewerCodePageChangesHowTheSameBytesRead) {
  TDbfBuilder b(xBaseIII);
  b.CodePage(0x65).Field("NAME", 'C', 6);
  b.Raw("\x8F\xE0\xA8\xA2\xA5\xE2");  // "Привет" in code page 866
  const std::string path = b.WriteTo(dir_ + "/cp.dbf");
  Open(path);
  const QString as_win = Text(0, 0);
  EXPECT_EQ(as_win, BytesToQString("\x8F\xE0\xA8\xA2\xA5\xE2", 1251));
  ds_->SetOEM(true);
  model_.InvalidateCache();
  EXPECT_EQ(Text(0, 0), QString::fromUtf8("Привет"));
  // Typed under DOS, the text is stored in 866.
  ASSERT_TRUE(model_.setData(model_.index(0, 0), QString::fromUtf8("Мир")));
  ds_->Close();
  const std::string file = ReadFile(path);
  EXPECT_EQ(file.substr(static_cast<size_t>(b.HeaderLength()) + 1, 6),
            std::string("\x8C\xA8\xE0   "));
}

// An order source (an index read page by page) gives the rows; a filter then keeps the
// visible records in that order; the record numbers can be limited to the current row.
TEST_F(TableModelTest, OrderSourceAndFilterTogether) {
  Open(MakeTable());
  std::vector<uint32_t> reversed;
  for (uint32_t r = 200; r >= 1; --r) reversed.push_back(r);
  bool sorted = true;
  model_.SetOrderSource([&]() -> std::optional<std::vector<uint32_t>> {
    if (!sorted) return std::nullopt;
    return reversed;
  });
  std::vector<uint64_t> progress;
  model_.SetProgress([&](uint64_t done, uint64_t total) {
    EXPECT_EQ(total, 200u);
    progress.push_back(done);
  });
  model_.Reload();
  ASSERT_EQ(model_.rowCount(), 200);
  EXPECT_EQ(model_.RecNoOfRow(0), 200u);
  EXPECT_EQ(Text(199, 1).trimmed(), "N1");
  EXPECT_TRUE(progress.empty());  // no pass over the table without a filter
  ds_->SetFilterText("ID>195 .OR. ID<3");
  ds_->SetFiltered(true);
  model_.Reload();
  std::vector<uint32_t> rows;
  for (int r = 0; r < model_.rowCount(); ++r) rows.push_back(model_.RecNoOfRow(r));
  // Record 7, whose ID is NULL, passes ID<3 (hence the guards the main window adds).
  EXPECT_EQ(rows, (std::vector<uint32_t>{200, 199, 198, 197, 196, 7, 2, 1}));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 200u);
  model_.SetOnlyRecNoRow(1);
  EXPECT_FALSE(model_.headerData(0, Qt::Vertical).isValid());
  EXPECT_EQ(model_.headerData(1, Qt::Vertical).toULongLong(), 199u);
  model_.SetOnlyRecNoRow(-1);
  EXPECT_EQ(model_.headerData(0, Qt::Vertical).toULongLong(), 200u);
  // Detached: rows read as empty and the cursor stays.
  ds_->SetRecNo(1);
  model_.InvalidateCache();
  model_.SetSuspended(true);
  EXPECT_FALSE(model_.data(model_.index(3, 1)).isValid());
  model_.SetSuspended(false);
  EXPECT_EQ(Text(3, 1).trimmed(), "N197");
  EXPECT_EQ(ds_->RecNo(), 1);
  sorted = false;
  ds_->SetFiltered(false);
  model_.Reload();
  EXPECT_EQ(model_.RecNoOfRow(0), 1u);
}

TEST_F(TableModelTest, MemoCellsShowTheirTextOnOneLineAndAreEditedElsewhere) {
  TNtxTable t;
  t.DBFFileName = dir_ + "/m.dbf";
  t.SetDbfVersion(xBaseIII);
  TDBFFieldDef& name = t.DBFFieldDefs.Add();
  name.Name = "NAME";
  name.field_type = 'C';
  name.len = 8;
  TDBFFieldDef& note = t.DBFFieldDefs.Add();
  note.Name = "NOTE";
  note.field_type = 'M';
  note.len = 10;
  t.CreateTable();
  Open(dir_ + "/m.dbf");
  ds_->Append();
  ds_->FieldByName("NAME")->SetAsString("a");
  ds_->FieldByName("NOTE")->SetAsString("first line\r\nsecond");
  ds_->Post();
  ds_->Append();
  ds_->FieldByName("NAME")->SetAsString("b");
  ds_->Post();
  model_.Reload();
  ASSERT_EQ(model_.rowCount(), 2);
  EXPECT_EQ(Text(0, 1), "first line  second");
  EXPECT_EQ(Text(1, 1), "");  // an empty memo is an empty cell, not NULL
  // The drawing of memo cells gets the text with its line breaks; an empty memo has none.
  EXPECT_EQ(model_.data(model_.index(0, 1), TTableModel::MemoTextRole).toString(),
            "first line\r\nsecond");
  EXPECT_FALSE(model_.data(model_.index(1, 1), TTableModel::MemoTextRole).isValid());
  EXPECT_FALSE(model_.flags(model_.index(0, 1)) & Qt::ItemIsEditable);
  EXPECT_TRUE(model_.flags(model_.index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_FALSE(model_.setData(model_.index(0, 1), QString("x")));
}

// A memo value that cannot be read marks its own cell; the row's other cells, the other
// rows and the rows after it show as usual.
TEST_F(TableModelTest, AnUnreadableMemoValueMarksItsCellOnly) {
  for (const char* name : {"db4_pointer_past_end", "db4_pointer_negative"}) {
    SCOPED_TRACE(name);
    const std::string src = std::string(VARNEL_FIXTURES) + "/bad_memo/" + name;
    std::filesystem::copy_file(src + ".dbf", dir_ + "/d.dbf",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(src + ".dbt", dir_ + "/d.dbt",
                               std::filesystem::copy_options::overwrite_existing);
    Open(dir_ + "/d.dbf");
    ASSERT_EQ(model_.rowCount(), 2);
    EXPECT_EQ(Text(0, 0), kUnreadableValueText);
    EXPECT_EQ(Text(1, 0), "sound");
    EXPECT_EQ(model_.data(model_.index(0, 0), Qt::EditRole).toString(), "")
        << "the marker is never edited back into the file";
    EXPECT_EQ(model_.data(model_.index(0, 0), Qt::ForegroundRole).value<QBrush>().color(),
              QColor(Qt::red));
    model_.SetDataSet(nullptr);
    ds_.reset();
  }
}

// Blob and graphic cells: a Windows bitmap (at 0, or after an 8-byte prefix) or a JPEG
// image is decoded for drawing; other bytes give no picture.
TEST_F(TableModelTest, PictureCellsDecodeBitmapsAndJpegsOnly) {
  TNtxTable t;
  t.DBFFileName = dir_ + "/p.dbf";
  t.SetDbfVersion(xFoxPro);
  TDBFFieldDef& pic = t.DBFFieldDefs.Add();
  pic.Name = "PIC";
  pic.field_type = 'G';
  pic.len = 10;
  t.CreateTable();
  Open(dir_ + "/p.dbf");
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  const auto encoded = [&](const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
  };
  const std::string bmp = encoded("BMP");
  const std::string values[] = {bmp, std::string(8, '\0') + bmp, encoded("JPG"), "not a picture",
                                "BMxx"};
  for (const std::string& v : values) {
    ds_->Append();
    ds_->FieldByName("PIC")->SetValue(TValue::FromBlob(v));
    ds_->Post();
  }
  model_.Reload();
  ASSERT_EQ(model_.rowCount(), 5);
  for (int row = 0; row < 5; ++row) {
    const QVariant p = model_.data(model_.index(row, 0), TTableModel::PictureRole);
    EXPECT_EQ(p.isValid(), row < 3) << row;
    if (row < 3) {
      EXPECT_EQ(p.value<QImage>().size(), QSize(3, 2)) << row;
    }
  }
}

// A post or a delete places the one record again without a pass over the table: the
// filter is tested on that record only, the order read again from its source; a
// persistent index (a view's current cell) stays on its record.
TEST_F(TableModelTest, APostedOrDeletedRecordIsPlacedAgainAlone) {
  Open(MakeTable());
  ds_->SetSetDeleted(true);
  ds_->SetFilterText("ID>195 .OR. ID<3");
  ds_->SetFiltered(true);
  std::vector<uint32_t> order;  // stands for an index on ID, descending
  for (uint32_t r = 200; r >= 1; --r) order.push_back(r);
  bool ordered = false;
  model_.SetOrderSource([&]() -> std::optional<std::vector<uint32_t>> {
    if (!ordered) return std::nullopt;
    return order;
  });
  int passes = 0;
  model_.SetProgress([&](uint64_t, uint64_t) { ++passes; });
  model_.Reload();
  const auto rows = [&] {
    std::vector<uint32_t> v;
    for (int r = 0; r < model_.rowCount(); ++r) v.push_back(model_.RecNoOfRow(r));
    return v;
  };
  // Physical order: record 7 (NULL ID) passes ID<3, record 3 is deleted.
  ASSERT_EQ(rows(), (std::vector<uint32_t>{1, 2, 7, 196, 197, 198, 199, 200}));
  passes = 0;
  const QPersistentModelIndex current = model_.index(3, 1);  // record 196
  ASSERT_TRUE(model_.setData(model_.index(0, 0), "150"));    // record 1 leaves
  ASSERT_TRUE(model_.setData(model_.index(1, 0), "1"));      // record 7 stays
  EXPECT_EQ(rows(), (std::vector<uint32_t>{2, 7, 196, 197, 198, 199, 200}));
  ASSERT_TRUE(model_.setData(model_.index(0, 0), "199"));  // record 2 stays
  ds_->SetRecNo(198);
  ds_->Delete();
  model_.FollowRecord(198);
  EXPECT_EQ(rows(), (std::vector<uint32_t>{2, 7, 196, 197, 199, 200}));
  EXPECT_EQ(model_.RecNoOfRow(current.row()), 196u);
  EXPECT_EQ(passes, 0);

  // In order: a record whose key moved in the index moves its row; the filter is not
  // evaluated again on the other records.
  ordered = true;
  model_.Reload();
  ASSERT_EQ(rows(), (std::vector<uint32_t>{200, 199, 197, 196, 7, 2}));
  passes = 0;
  const QPersistentModelIndex in_order = model_.index(3, 1);  // record 196 again
  std::erase(order, 2u);
  order.insert(order.begin() + 1, 2u);  // record 2's key now sorts second
  ASSERT_TRUE(model_.setData(model_.index(5, 1), "moved"));
  EXPECT_EQ(rows(), (std::vector<uint32_t>{200, 2, 199, 197, 196, 7}));
  EXPECT_EQ(Text(1, 1).trimmed(), "moved");
  EXPECT_EQ(model_.RecNoOfRow(in_order.row()), 196u);
  ds_->Insert();
  ds_->FieldByName("ID")->SetAsString("1");
  order.push_back(201);  // the new record's key sorts last
  ds_->Post();
  EXPECT_EQ(rows(), (std::vector<uint32_t>{200, 2, 199, 197, 196, 7, 201}));
  EXPECT_EQ(model_.rowCount(), 7);
  order.erase(order.end() - 1);
  order.insert(order.begin(), 202);  // this one sorts first
  ds_->Insert();
  ds_->FieldByName("ID")->SetAsString("300");
  ds_->Post();
  EXPECT_EQ(rows(), (std::vector<uint32_t>{202, 200, 2, 199, 197, 196, 7, 201}));
  EXPECT_EQ(passes, 0);
}

}  // namespace
