/*
 * Runs SQL statements from an editor over the DBF files of a folder, shows the rows in a grid and
 * exports them. RegisterTables creates a table object per file and hands it to SqlQuery1; Run
 * gives the query the editor's text and binds a result to model_, which the grid and FitWidths
 * read, while Export walks the query itself. The model depends on the query and the query on the
 * tables, so ReleaseTables takes them down in that order, on closing, on destruction and before
 * new tables are registered. Messages and the file name question go through callable members set
 * in the constructor.
 */
#include "varnel/form_sql.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTableView>
#include <QVBoxLayout>
#include <cstring>
#include <filesystem>

#include "engine/ntx_table.h"
#include "export/export_writers.h"
#include "gui/text_codec.h"
#include "platform/exception.h"
#include "sql/statement_route.h"
#include "varnel/lang_text.h"
#include "varnel/long_work.h"
#include "varnel/query_model.h"
#include "varnel/sql_dbf_export.h"
#include "varnel/sql_editor.h"
#include "varnel/user_message.h"

// Turns "label|pattern" pairs into Qt's filter form: "A|*.a|B|*.b" becomes "A (*.a);;B (*.b)". A
// label that already has a parenthesis, such as "HTML (*.htm)", is kept and its pattern dropped. A
// last part without a partner is ignored.
QString DialogFilter(const QString& pairs) {
  const QStringList parts = pairs.split('|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    filters << (parts[i].contains('(') ? parts[i] : parts[i] + " (" + parts[i + 1] + ')');
  return filters.join(";;");
}

TFormSQL::TFormSQL(QWidget* parent)
    : QDialog(parent),
      editor_(new TSqlEditor(this)),
      editor_box_(new QGroupBox("SQL", this)),
      grid_(new QTableView(this)),
      model_(new TQueryModel(this)),
      grid_popup_(new QMenu(this)) {
  setWindowTitle("SQL");
  resize(696, 483);
  setMinimumSize(545, 300);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  grid_->setModel(model_);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setFrameShape(QFrame::NoFrame);
  grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 4);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  // Lets eventFilter see the grid's key presses before the grid acts on them.
  grid_->installEventFilter(this);
  layout->addWidget(grid_, 1);
  editor_box_->setFixedHeight(133);
  auto* box_layout = new QVBoxLayout(editor_box_);
  box_layout->setContentsMargins(4, 4, 4, 4);
  box_layout->addWidget(editor_);
  layout->addWidget(editor_box_);

  run_ = grid_popup_->addAction(QString());
  for (auto& a : exports_) a = grid_popup_->addAction(QString());
  connect(run_, &QAction::triggered, this, &TFormSQL::Run);
  for (int k = 0; k < ekCount; ++k)
    connect(exports_[static_cast<size_t>(k)], &QAction::triggered, this,
            [this, k] { Export(static_cast<TExportKind>(k)); });
  connect(grid_popup_, &QMenu::aboutToShow, this, &TFormSQL::PrepareGridPopup);
  connect(grid_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { grid_popup_->exec(grid_->viewport()->mapToGlobal(pos)); });
  connect(editor_, &TSqlEditor::RunRequested, this, &TFormSQL::Run);
  connect(editor_, &TSqlEditor::HelpRequested, this,
          [this] { ShowInfo(windowTitle(), Text(110)); });
  editor_->FieldNames = [this](const QString& alias) { return FieldNamesOf(alias); };

  ShowError = [this](const QString& caption, const QString& text) {
    QMessageBox::critical(this, caption, text);
  };
  ShowInfo = [this](const QString& caption, const QString& text) {
    QMessageBox::information(this, caption, text);
  };
  // Cancelling gives an empty string, on which Export stops without writing.
  AskSaveFile = [this](const QString& suffix, const QString& filter) {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    dialog.setNameFilter(filter);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().front()
               : QString();
  };

  AttachProgramFunctions(SqlQuery1, functions_);
  SqlQuery1.OnSyntaxError = [this](TCustomSqlQuery&, const TSqlSyntaxError& e) { SyntaxError(e); };
  SetLanguage(0);
}

// The model and the editor used by ReleaseTables are child objects, deleted only later by the base
// class destructor, so they still exist here.
TFormSQL::~TFormSQL() {
  ReleaseTables();
}

QString TFormSQL::Text(int key) const {
  return QString::fromStdString(LangText(key, lang_));
}

void TFormSQL::SetLanguage(int lang_id) {
  lang_ = lang_id;
  run_->setText(Text(131));
  // The keys follow the order of TExportKind, as do exports_ and the tables in Export; a new kind
  // needs its entry at the same index in each.
  const int keys[ekCount] = {108, 60, 61, 62, 173, 174, 175};
  for (int k = 0; k < ekCount; ++k) exports_[static_cast<size_t>(k)]->setText(Text(keys[k]));
  editor_->setToolTip(Text(109));
}

void TFormSQL::RegisterTables(const QString& folder, const QStringList& names, bool oem,
                              int codepage) {
  // The old tables go first, while codepage_ still has the value they were registered with.
  ReleaseTables();
  codepage_ = codepage;
  QStringList aliases;
  for (const QString& name : names) {
    if (!name.endsWith(".dbf", Qt::CaseInsensitive)) continue;
    auto t = std::make_unique<TNtxTable>();
    t->DBFFileName = QFile::encodeName(folder + '/' + name).toStdString();
    // The mode only takes effect when a table is opened, which does not happen here.
    t->AccessMode.SetAccessModeValue(TAccessMode::OpenReadWrite | TAccessMode::ShareExclusive);
    t->SetSetDeleted(true);
    t->TrimCType = true;
    t->SetOEM(oem);
    // The alias is the file name without its four-character extension: "ORDERS.DBF" gives
    // "ORDERS".
    const QString alias = name.left(name.size() - 4);
    // The name is stored in the same code page into which Run converts the statement, so that both
    // spell a non-ASCII name with the same bytes.
    t->Name = QStringToBytes(alias, codepage_);
    // The query gets a plain pointer while tables_ owns the object. Moving the unique_ptr leaves
    // the object where it is, so the pointer holds until ReleaseTables.
    SqlQuery1.AddDataSet(t.get(), t->Name);
    aliases << alias;
    tables_.push_back(std::move(t));
  }
  editor_->SetTableNames(aliases);
}

void TFormSQL::ReleaseTables() {
  // The model lets go of the query before it closes, and the query forgets the tables before they
  // are destroyed; in another order one of them could reach a closed or deleted object.
  model_->SetDataSet(nullptr, codepage_);
  SqlQuery1.Close();
  SqlQuery1.ClearDatasets();
  for (auto& t : tables_) {
    // Each table has its own try block, so a failure to close one is shown and the rest are still
    // closed.
    try {
      t->Close();
    } catch (const std::exception& e) {
      ShowFailure(e);
    }
  }
  tables_.clear();
  editor_->SetTableNames({});
}

QStringList TFormSQL::FieldNamesOf(const QString& alias) const {
  const std::string name = QStringToBytes(alias, codepage_);
  for (const auto& t : tables_) {
    // The names are compared byte by byte, so case counts here; an unknown alias gives an empty
    // list.
    if (t->Name != name) continue;
    QStringList names;
    const auto add = [&](const TDbfTable& table) {
      for (const TDBFFieldDef& def : table.DBFFieldDefs)
        if (!def.IsNullFlagsField()) names << BytesToQString(def.Name, codepage_);
    };
    // An open table already has its field definitions, and its exclusive share mode could refuse a
    // second opening of the file.
    if (t->Active()) {
      add(*t);
      return names;
    }
    // Only the header is read; the table stays closed for the statements.
    try {
      TDbfTable header;
      header.DBFFileName = t->DBFFileName;
      header.AccessMode.SetAccessModeValue(TAccessMode::OpenRead | TAccessMode::ShareDenyNone);
      header.Open();
      add(header);
      header.Close();
    } catch (const std::exception&) {
      // A file that cannot be read offers no list; running a statement says why.
    }
    return names;
  }
  return {};
}

// QDialog sends accept, reject and the window's close button through here, so the files do not
// stay open after closing. RegisterTables has to run again before the next use.
void TFormSQL::done(int result) {
  ReleaseTables();
  QDialog::done(result);
}

void TFormSQL::ShowFailure(const std::exception& e) {
  // Failures to open a table are recognised only by this word in the exception's text and get a
  // general message; others are worded by UserMessage.
  if (std::strstr(e.what(), "InternalOpen")) {
    ShowError(windowTitle(), Text(145));
    return;
  }
  ShowError(windowTitle(), UserMessage(e, lang_));
}

void TFormSQL::SyntaxError(const TSqlSyntaxError& e) {
  // A conversion error is shown with its own message alone, and the selection in the editor stays
  // as it is.
  if (e.IsConversionError) {
    ShowError(windowTitle(), BytesToQString(e.ErrorMsg, codepage_));
    return;
  }
  QString text = Text(130);
  text.replace(text.indexOf("%s"), 2, BytesToQString(e.OffendingText, codepage_));
  text.replace(text.indexOf("%d"), 2, QString::number(e.LineNum));
  text.replace(text.indexOf("%d"), 2, QString::number(e.ColNum));
  ShowError(windowTitle(), text);
  editor_->SelectAt(e.LineNum, e.ColNum, static_cast<int>(e.OffendingText.size()));
}

void TFormSQL::ShowResult() {
  // Texts are shown in the code page of the first table the statement opened.
  int codepage = codepage_;
  // tables_ is in the order of registration, so with several open tables the earliest registered
  // one decides, wherever the statement names it. With none open, codepage_ is used.
  for (const auto& t : tables_)
    if (t->Active()) {
      codepage = t->CodePages.ansi;
      break;
    }
  // Kept for Export, so that the file's texts are read in the same code page as the grid's.
  result_codepage_ = codepage;
  model_->SetDataSet(&SqlQuery1, codepage);
  grid_->resizeColumnsToContents();
}

void TFormSQL::Run() {
  const std::string statement = QStringToBytes(editor_->text(), codepage_);
  // The grid is detached before the old result is closed. It therefore stays empty after a failure
  // or a statement that gives no rows.
  model_->SetDataSet(nullptr, codepage_);
  bool cancelled = false;
  try {
    SqlQuery1.Close();
    SqlQuery1.SetSQL(statement);
    TLongWork work(this, Text(131), Text(160));
    SqlQuery1.OnProgress = [&](TCustomSqlQuery&, TxProgressStatus, int min, int max, int pos) {
      try {
        // A range of zero length has no total to report and is skipped. With min 100, max 300 and
        // pos 150 the step is 50 of 200.
        if (max > min)
          work.Step(static_cast<uint64_t>(pos - min), static_cast<uint64_t>(max - min));
      } catch (const EAbort&) {
        // The cancellation is not thrown through the running query; the flag is remembered and
        // OnCancelQuery passes it on when the query asks.
        cancelled = true;
      }
    };
    SqlQuery1.OnCancelQuery = [&](TCustomSqlQuery&, bool& cancel) { cancel = cancelled; };
    if (StatementGivesRows(statement)) {
      SqlQuery1.Open();
      ShowResult();
    } else {
      SqlQuery1.ExecSQL();
    }
  } catch (const EQueryAborted&) {
    // the syntax error was shown by SyntaxError
  } catch (const std::exception& e) {
    ShowFailure(e);
  }
  // Both callbacks refer to local variables of this call, so they must be removed before it
  // returns, after a caught failure as well.
  SqlQuery1.OnProgress = nullptr;
  SqlQuery1.OnCancelQuery = nullptr;
}

void TFormSQL::PrepareGridPopup() {
  run_->setVisible(!editor_->text().trimmed().isEmpty());
  // Active is tested first, so a closed query is not asked for its record count.
  const bool rows = SqlQuery1.Active() && SqlQuery1.RecordCount() > 0;
  for (QAction* a : exports_) a->setVisible(rows);
}

void TFormSQL::Export(TExportKind kind) {
  if (!SqlQuery1.Active() || SqlQuery1.RecordCount() == 0) return;
  static const char* const kSuffix[ekCount] = {"dbf", "csv", "rtf", "htm", "xml", "cds", "sql"};
  QString filter;
  switch (kind) {
    case ekDbf:
      // Two texts are joined by the bar here. For csv and rtf a single text must itself hold label
      // and pattern, since DialogFilter drops a part without a partner.
      filter = Text(148) + '|' + Text(138);
      break;
    case ekCsv:
      filter = Text(149);
      break;
    case ekRtf:
      filter = Text(147);
      break;
    case ekHtm:
      filter = "HTML (*.htm)|*.htm";
      break;
    case ekXml:
      filter = "XML (*.xml)|*.xml";
      break;
    case ekCds:
      filter = "CDS (*.cds)|*.cds";
      break;
    default:
      filter = "SQL (*.sql)|*.sql";
      break;
  }
  const QString file = AskSaveFile(kSuffix[kind], DialogFilter(filter));
  if (file.isEmpty()) return;
  const std::string path = QFile::encodeName(file).toStdString();
  // Taken before the rows are walked, so that the query can return to its current record once the
  // file is written.
  const TBookmark mark = SqlQuery1.GetBookmark();
  try {
    if (kind == ekDbf) {
      ExportResultToDbf(SqlQuery1, path);
    } else {
      TExportSource source;
      source.table_name = "Table";
      source.columns = AllColumns(SqlQuery1);
      source.codepage = result_codepage_;
      source.walk = WalkDataSet(SqlQuery1);
      source.expected_rows = static_cast<size_t>(SqlQuery1.RecordCount());
      // Only the csv, rtf and htm entries are read, because the other kinds have their own
      // branches; the rest keep the index equal to the kind.
      static const TExportFormat kFormat[ekCount] = {
          TExportFormat::Csv, TExportFormat::Csv, TExportFormat::Rtf, TExportFormat::Html,
          TExportFormat::Xml, TExportFormat::Cds, TExportFormat::Sql};
      if (kind == ekXml || kind == ekCds)
        ExportToXmlCds(source, path, kind == ekXml ? TXmlCdsForm::Xml : TXmlCdsForm::Binary);
      else if (kind == ekSql)
        MemTableToSql(source, path);
      else
        ExportRows(source, kFormat[kind], path);
    }
    SqlQuery1.GotoBookmark(mark);
    ShowInfo(Text(139), Text(141));
  } catch (const std::exception& e) {
    ShowFailure(e);
  }
}

// Each column gets the width of its title or of its widest cell text, whichever is larger, plus 4
// pixels. Every row is measured, so a long result shows progress and can be cancelled.
void TFormSQL::FitWidths() {
  if (!SqlQuery1.Active()) return;
  const QFontMetrics title_fm(grid_->horizontalHeader()->font());
  const QFontMetrics fm(grid_->font());
  const int columns = model_->columnCount();
  std::vector<int> widths(static_cast<size_t>(columns));
  for (int c = 0; c < columns; ++c)
    widths[static_cast<size_t>(c)] =
        title_fm.horizontalAdvance(
            model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) +
        4;
  const int rows = model_->rowCount();
  TLongWork work(this, Text(43), Text(160));
  try {
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        const int w = fm.horizontalAdvance(model_->CellText(r, c)) + 4;
        int& have = widths[static_cast<size_t>(c)];
        // Cells of 256 pixels or more are ignored, not cut down: with a title of 64 and cells of
        // 104 and 304 the column becomes 104. The limit does not apply to the title.
        if (w > have && w < 256) have = w;
      }
      // Progress is reported at rows 0, 1024, 2048 and so on, and only there can a cancellation
      // stop the loop.
      if ((r & 1023) == 0) work.Step(static_cast<uint64_t>(r), static_cast<uint64_t>(rows));
    }
  } catch (const EAbort&) {
    return;  // cancelled: the widths stay as they were
  } catch (const std::exception& e) {
    ShowFailure(e);
    return;
  }
  // Widths are set only after all cells are measured, so a stopped run leaves no column half done.
  for (int c = 0; c < columns; ++c) grid_->setColumnWidth(c, widths[static_cast<size_t>(c)]);
}

bool TFormSQL::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Alt may be combined with other modifiers. Returning true keeps the key from the grid, which
    // would otherwise also handle the arrow.
    if (key->key() == Qt::Key_Right && (key->modifiers() & Qt::AltModifier)) {
      FitWidths();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
