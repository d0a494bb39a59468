/*
 * Draws the cells of a table grid and takes edited values back into the model. For each cell the
 * view calls initStyleOption, which swaps in special text for memos and empty dates, then sets the
 * colours that Background picks from the row's record number. When an editor commits, setModelData
 * catches dates with nothing left but separators. The painter refers to the model without owning
 * it, so the model must outlive it.
 */
#include "tabulon/table_cells.h"

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QLocale>
#include <QPalette>

#include "dataset/field.h"
#include "engine/dbf_field_def.h"
#include "gui/table_model.h"

namespace {

bool IsDateColumn(const TTableModel& model, int column) {
  const TField* field = model.FieldOfColumn(column);
  return field &&
         (field->DataType() == TFieldType::ftDate || field->DataType() == TFieldType::ftDateTime);
}

bool IsMemoColumn(const TTableModel& model, int column) {
  const TField* field = model.FieldOfColumn(column);
  return field &&
         (field->DataType() == TFieldType::ftMemo || field->DataType() == TFieldType::ftFmtMemo);
}

// A blank date reads as no value; it is the empty date unless the field can hold NULL.
bool IsEmptyDate(const TTableModel& model, int column, const QString& text) {
  if (text.trimmed().isEmpty()) return true;
  const TField* field = model.FieldOfColumn(column);
  const auto* def = field ? static_cast<const TDBFFieldDef*>(field->Tag) : nullptr;
  return text == QLatin1String(TTableModel::kNullText) && def && !def->CanStoreNull();
}

// Empty text counts too, since the loop finds nothing to reject: "  .  .    " gives true, "1 .  .
// " gives false.
bool OnlySeparators(const QString& text) {
  for (QChar c : text)
    if (c.isLetterOrNumber()) return false;
  return true;
}

}  // namespace

QString EmptyDateMask(const QDate& date, const QString& format) {
  QString text = QLocale().toString(date, format);
  // Letters go as well as digits, so a month name in the format is blanked too.
  for (QChar& c : text)
    if (c.isLetterOrNumber()) c = u' ';
  return text;
}

QString MemoCellText(QString memo) {
  // The pair goes first; replacing lone line feeds first would leave a stray carriage return
  // before the mark.
  memo.replace(QStringLiteral("\r\n"), QStringLiteral("\u00B6"));
  memo.replace(u'\n', QChar(0x00B6));
  return memo;
}

TTableCellPainter::TTableCellPainter(const TTableModel& model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

QColor TTableCellPainter::Background(int row) const {
  const QColor window = QApplication::palette().color(QPalette::Base);
  const uint32_t recno = model_.RecNoOfRow(row);
  // Record 3 takes odd_color and record 4 even_color, whatever row they show on. Each later test
  // overrides the one before, so a deleted record stays red even under the cursor.
  QColor c = (recno % 2 == 1) ? odd_color : even_color;
  if (!c.isValid()) c = window;
  if (CurrentRow && CurrentRow() == row && cursor_color.isValid()) c = cursor_color;
  if (IsDeleted && recno > 0 && IsDeleted(recno)) c = DeletedColour();
  return c;
}

void TTableCellPainter::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  if (IsMemoColumn(model_, index.column())) {
    const QVariant memo = index.data(TTableModel::MemoTextRole);
    if (memo.isValid()) option->text = MemoCellText(memo.toString());
  } else if (IsDateColumn(model_, index.column()) &&
             IsEmptyDate(model_, index.column(), option->text)) {
    option->text = EmptyDateMask(QDate::currentDate(), QLocale().dateFormat(QLocale::ShortFormat));
  }
  if (option->state & QStyle::State_Selected) return;  // the style's highlight colours
  option->backgroundBrush = Background(index.row());
  option->palette.setColor(QPalette::Text, QApplication::palette().color(QPalette::WindowText));
}

void TTableCellPainter::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const {
  // A date cleared down to its separators is stored as the empty date.
  auto* edit = qobject_cast<QLineEdit*>(editor);
  if (edit && IsDateColumn(model_, index.column()) && OnlySeparators(edit->text())) {
    model->setData(index, QString(), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}
