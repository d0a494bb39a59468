// TFormHex: loading, the translation popup, the save rules and the print button.
#include "varnel/hex_form.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/dbf_table.h"
#include "gui/hex_print.h"
#include "varnel/hex_print_form.h"
#include "varnel/lang_text.h"
#include "varnel/user_message.h"

namespace {

// The hex window's bytes as printed pages.
class THexPageSource : public TPageSource {
 public:
  THexPageSource(const THexView& view, const QString& header) : view_(view) {
    settings_.header = header;
    settings_.font = view.font();
  }
  void Layout(const QPrinter& printer) override {
    layout_ = std::make_unique<THexPrintLayout>(
        view_.Data(), view_.CharMap(), [this](qint64 pos) { return view_.ByteChanged(pos); },
        settings_);
    layout_->SetPage(printer.pageLayout().fullRect(QPageLayout::Millimeter).size(),
                     printer.resolution());
  }
  int PageCount() const override { return layout_ ? layout_->PageCount() : 1; }
  void DrawPage(QPainter& painter, int page) override {
    if (layout_) layout_->DrawPage(painter, page);
  }
  bool HasFont() const override { return true; }
  QFont Font() const override { return settings_.font; }
  void SetFont(const QFont& font) override { settings_.font = font; }

 private:
  const THexView& view_;
  THexPrintSettings settings_;
  std::unique_ptr<THexPrintLayout> layout_;
};

}  // namespace

TFormHex::TFormHex(QWidget* parent)
    : QDialog(parent),
      editor_(new THexView(this)),
      popup_(new QMenu(this)),
      btn_print_(new QPushButton(this)),
      btn_save_(new QPushButton(this)),
      btn_cancel_(new QPushButton(this)) {
  ShowError = [this](const QString& caption, const QString& text) {
    QMessageBox::critical(this, caption, text);
  };
  RunPrintForm = [](TFormPrinthex& form) { form.exec(); };

  auto* group = new QActionGroup(this);
  for (const THexTranslation t : {THexTranslation::Win, THexTranslation::Dos, THexTranslation::Asc,
                                  THexTranslation::Mac, THexTranslation::Bcd}) {
    QAction* a = popup_->addAction(HexTranslationName(t));
    a->setCheckable(true);
    group->addAction(a);
    connect(a, &QAction::triggered, this, [this, t] { editor_->SetTranslation(t); });
    translation_actions_[static_cast<size_t>(t)] = a;
  }
  TranslationAction(THexTranslation::Win)->setChecked(true);
  connect(editor_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { popup_->popup(editor_->viewport()->mapToGlobal(pos)); });

  btn_print_->setIcon(QIcon::fromTheme("document-print", QIcon(":/icons/document-print.svg")));
  connect(btn_print_, &QPushButton::clicked, this, &TFormHex::PrintCommand);
  connect(btn_save_, &QPushButton::clicked, this, [this] {
    if (Save()) accept();
  });
  connect(btn_cancel_, &QPushButton::clicked, this, &QDialog::reject);
  btn_save_->setDefault(false);
  btn_save_->setAutoDefault(false);
  btn_cancel_->setAutoDefault(false);
  btn_print_->setAutoDefault(false);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(btn_print_);
  bottom->addStretch(1);
  bottom->addWidget(btn_save_);
  bottom->addWidget(btn_cancel_);
  auto* box = new QVBoxLayout(this);
  box->addWidget(editor_, 1);
  box->addLayout(bottom);
  resize(editor_->fontMetrics().horizontalAdvance(QString(84, '0')), 480);
  ApplyLanguage();
}

void TFormHex::ApplyLanguage() {
  setWindowTitle(QString::fromStdString(LangText(158, lang_)));
  btn_save_->setText(QString::fromStdString(LangText(159, lang_)));
  btn_cancel_->setText(QString::fromStdString(LangText(160, lang_)));
  btn_print_->setToolTip(QString::fromStdString(LangText(161, lang_)));
}

void TFormHex::showEvent(QShowEvent* event) {
  ApplyLanguage();
  QDialog::showEvent(event);
  editor_->setFocus();
}

void TFormHex::Prepare(TDbfTable& dataset, const std::string& field_name, bool viewer_dos,
                       int lang_id) {
  dataset_ = &dataset;
  field_name_ = field_name;
  lang_ = lang_id;
  ApplyLanguage();
  TField& field = *dataset.FieldByName(field_name);
  blob_ = field.IsBlob();
  QByteArray bytes;
  if (blob_) {
    const TValue value = field.Value();
    if (!value.IsNull())
      bytes = QByteArray(value.Bytes().data(), static_cast<qsizetype>(value.Bytes().size()));
  } else {
    const std::string text = field.AsString();
    bytes = QByteArray(text.data(), static_cast<qsizetype>(text.size()));
  }
  editor_->SetCodePages(dataset.CodePages);
  editor_->SetData(bytes);
  const QString name = QString::fromStdString(field.FieldName());
  if (viewer_dos) {
    // The dataset already shows DOS text in the Windows page: the bytes are shown as they
    // are, and no other translation is offered.
    editor_->setContextMenuPolicy(Qt::NoContextMenu);
    editor_->SetTranslation(THexTranslation::Win);
    TranslationAction(THexTranslation::Win)->setChecked(true);
    print_header_ = name + QStringLiteral("||(DOS)");
  } else {
    editor_->setContextMenuPolicy(Qt::CustomContextMenu);
    print_header_ = name + QStringLiteral("||(%<)");
  }
}

bool TFormHex::PopupOffered() const {
  return editor_->contextMenuPolicy() == Qt::CustomContextMenu;
}

bool TFormHex::Save() {
  // Unchanged bytes are not written back: a DOS table's text would not come back as stored.
  if (!dataset_ || !editor_->Modified()) return true;
  const QByteArray& bytes = editor_->Data();
  try {
    TField& field = *dataset_->FieldByName(field_name_);
    dataset_->Edit();
    if (blob_) {
      std::unique_ptr<TDBTStream> stream =
          dataset_->CreateBlobStream(field, TBlobStreamMode::bmWrite);
      stream->Data().assign(bytes.begin(), bytes.end());
      dataset_->SaveToDBT(*stream, field);
    } else if (!bytes.isEmpty()) {
      field.SetAsString(bytes.toStdString());
    } else {
      field.Clear();
    }
    dataset_->Post();
  } catch (const EAbort&) {
    // A post the table refused silently (a Visual FoxPro field that may not be empty).
  } catch (const std::exception& e) {
    try {
      dataset_->Cancel();
    } catch (const std::exception&) {
    }
    ShowError(QString::fromStdString(LangText(139, lang_)), UserMessage(e, lang_));
    return false;
  }
  if (dataset_->State() == TDataSetState::dsBrowse) return true;
  try {
    dataset_->Cancel();
  } catch (const std::exception& e) {
    ShowError(QString::fromStdString(LangText(139, lang_)), UserMessage(e, lang_));
  }
  return false;
}

void TFormHex::PrintCommand() {
  if (editor_->Size() < 1) return;
  // Made on first use: setting up a printer takes a moment the opening need not wait for.
  if (!print_form_) print_form_ = new TFormPrinthex(this);
  print_form_->Prepare(std::make_unique<THexPageSource>(*editor_, print_header_), lang_);
  RunPrintForm(*print_form_);
}
