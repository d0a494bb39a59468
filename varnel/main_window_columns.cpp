// TForm1: the "Column" menu. Replace values (arithmetic over field tags, "1+" numbering)
// and replace characters change the current column in every presented record without the
// deletion mark; the aggregates and the filled share read it. The records are collected
// first, in the order shown, so a change that moves a record (out of the filter, within
// the sort order) never makes the walk skip or repeat one.
#include <QInputDialog>
#include <QMessageBox>
#include <QTableView>
#include <cmath>
#include <cstdio>
#include <optional>

#include "dataset/date_time.h"
#include "engine/ntx_table.h"
#include "gui/table_model.h"
#include "gui/text_codec.h"
#include "varnel/column_text.h"
#include "varnel/lang_text.h"
#include "varnel/long_work.h"
#include "varnel/main_window.h"
#include "varnel/memo_panel.h"
#include "varnel/record_reader.h"
#include "varnel/user_message.h"

namespace {

char TypeLetter(const TField& field) {
  const auto* def = static_cast<const TDBFFieldDef*>(field.Tag);
  return def ? def->field_type : 'C';
}

bool IsNumericColumn(char t, xBaseVersion dialect) {
  return t == 'N' || t == 'F' || t == 'I' || t == 'O' || t == 'Y' ||
         (t == 'B' && dialect == xVisualFoxPro);
}

bool IsDateColumn(char t) {
  return t == 'D' || t == '@' || t == 'T';
}

// A date-time as the message shows it: the date alone without a time part, the time
// alone below 1 (a time of day), else both.
std::string DateTimeText(double serial) {
  int y, mo, d, h, mi, s, ms;
  DecodeDate(serial, y, mo, d);
  DecodeTime(serial, h, mi, s, ms);
  char date[32], time[32];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", y, mo, d);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", h, mi, s);
  if (serial >= 0 && serial < 1) return time;
  if (h == 0 && mi == 0 && s == 0 && ms == 0) return date;
  return std::string(date) + " " + time;
}

}  // namespace

TField* TForm1::CurrentColumnField() const {
  if (!dataset_->Active()) return nullptr;
  const QModelIndex cur = grid_->currentIndex();
  const int column = cur.isValid() ? cur.column() : remembered_column_ - 1;
  return column >= 0 ? model_->FieldOfColumn(column) : nullptr;
}

std::vector<uint32_t> TForm1::PresentedRecords() const {
  std::vector<uint32_t> recnos;
  recnos.reserve(static_cast<size_t>(model_->rowCount()));
  for (int row = 0; row < model_->rowCount(); ++row) recnos.push_back(model_->RecNoOfRow(row));
  return recnos;
}

int TForm1::WalkPresented(const QString& label, bool with_marked,
                          const std::function<bool(bool marked)>& action) {
  memo_->Commit();
  dataset_->CheckBrowseMode();
  const std::vector<uint32_t> recnos = PresentedRecords();
  const int bookmark = dataset_->RecNo();
  int changed = 0;
  std::optional<std::string> failure;
  dataset_->DisableControls();
  // Posts skip re-reading the read window: every record is changed once, so the window
  // never serves a record after its change (a step that lands elsewhere jumps and reads
  // the record itself); the dataset is refreshed at the end.
  const bool fast_post = dataset_->FastPostRecord;
  dataset_->FastPostRecord = true;
  {
    TFrozenView frozen(*grid_->viewport());
    TLongWork work(this, label, Text(160));
    // The changed records go to the file in large writes; all of them are written when
    // the walk ends, cancelled or not.
    dataset_->BeginBulkUpdate();
    try {
      for (size_t i = 0; i < recnos.size(); ++i) {
        if ((i & 0x3FF) == 0) work.Step(i, recnos.size());
        // Stepping reads through the dataset's read window; a jump re-reads it.
        const int recno = static_cast<int>(recnos[i]);
        if (i == 0 || (dataset_->Next(), dataset_->Eof() || dataset_->RecNo() != recno))
          dataset_->SetRecNo(recno);
        const bool marked = dataset_->GetDeleted();
        if (marked && !with_marked) continue;
        if (action(marked)) ++changed;
      }
    } catch (const EAbort&) {
      // Cancelled (or a post refused silently): the records before keep their values.
    } catch (const std::exception& e) {
      failure = UserMessage(e, lang_).toStdString();
    }
    try {
      dataset_->EndBulkUpdate();
    } catch (const std::exception& e) {
      if (!failure) failure = UserMessage(e, lang_).toStdString();
    }
    dataset_->FastPostRecord = fast_post;
    try {
      if (dataset_->State() != TDataSetState::dsBrowse) dataset_->Cancel();
      dataset_->Refresh();
      if (bookmark > 0 && bookmark <= dataset_->RecordCount()) dataset_->SetRecNo(bookmark);
    } catch (const std::exception& e) {
      HandleException(e);
    }
  }
  dataset_->EnableControls();
  try {
    grid_tools_->ReloadRows(label);
  } catch (const std::exception& e) {
    HandleException(e);
  }
  FillCounterPanels();
  RestoreColumn();
  if (failure)
    ShowError(Text(139), ChangedBeforeFailure(changed, QString::fromStdString(*failure), lang_));
  return changed;
}

int TForm1::ChangeColumn(TField& field, const std::function<void(TField&, int&)>& change) {
  int counter = 1;
  return WalkPresented(Text(16), false, [&](bool) {
    dataset_->Edit();
    change(field, counter);
    dataset_->Post();
    return true;
  });
}

void TForm1::ReplaceValuesCommand() {
  TField* field = CurrentColumnField();
  if (!field || field->IsBlob()) return;
  QString typed;
  if (!AskText(Text(122), QString::fromStdString(field->FieldName()), typed)) return;
  const bool numeric = IsNumericColumn(TypeLetter(*field), dataset_->DbfVersion());
  const std::string value = QStringToBytes(typed, model_->TextCodePage());
  ReplaceValues(*field, value, numeric);
}

int TForm1::ReplaceValues(TField& field, const std::string& value, bool numeric) {
  // Only the fields whose tags the value holds are read for each record.
  const std::string upper_value = UpperAscii(value);
  std::vector<TField*> tagged;
  for (int i = 0; i < dataset_->FieldCount(); ++i) {
    TField* other = dataset_->Fields(i);
    const std::string tag = UpperAscii("[" + other->FieldName() + "]");
    if (!other->IsBlob() && upper_value.find(tag) != std::string::npos) tagged.push_back(other);
  }
  try {
    return ChangeColumn(field, [&](TField& f, int& counter) {
      if (numeric && value == "1+") {
        f.SetAsInteger(counter++);
        return;
      }
      std::vector<TFieldText> tags;
      for (TField* other : tagged)
        tags.push_back({other->FieldName(), other->IsNull() ? std::string() : other->AsString()});
      const std::string text = SubstituteFieldTags(value, tags);
      if (numeric)
        f.SetAsString(EvaluateArithmetic(text));
      else if (IsStringType(f.DataType()))
        f.SetValue(TValue::FromString(text));
      else
        f.SetAsString(text);
    });
  } catch (const std::exception& e) {
    HandleException(e);
    return 0;
  }
}

void TForm1::ReplaceCharsCommand() {
  TField* field = CurrentColumnField();
  if (!field || field->IsBlob()) return;
  QString what, by;
  const QString name = QString::fromStdString(field->FieldName());
  if (!AskText(Text(123), name, what) || !AskText(Text(113), name, by)) return;
  const int cp = model_->TextCodePage();
  ReplaceChars(*field, QStringToBytes(what, cp), QStringToBytes(by, cp));
}

int TForm1::ReplaceChars(TField& field, const std::string& what, const std::string& by) {
  if (what.empty()) return 0;  // nothing to look for
  try {
    return ChangeColumn(field, [&](TField& f, int&) {
      if (f.IsNull()) return;
      std::string text = f.AsString();
      std::string out;
      for (size_t at = 0;;) {
        const size_t hit = text.find(what, at);
        if (hit == std::string::npos) {
          out += text.substr(at);
          break;
        }
        out += text.substr(at, hit - at) + by;
        at = hit + what.size();
      }
      if (out == text) return;
      if (IsStringType(f.DataType()))
        f.SetValue(TValue::FromString(out));
      else
        f.SetAsString(out);
    });
  } catch (const std::exception& e) {
    HandleException(e);
    return 0;
  }
}

QString TForm1::ColumnAggregate(TColumnAggregate kind) {
  TField* field = CurrentColumnField();
  if (!field || dataset_->RecordCount() < 1 || deleted_count_ >= dataset_->RecordCount())
    return QString();
  const char letter = TypeLetter(*field);
  const bool numeric = IsNumericColumn(letter, dataset_->DbfVersion());
  const bool date = IsDateColumn(letter);
  if (kind != caFilled && !numeric && !date) return QString();
  std::optional<double> max, min;
  double sum = 0;
  uint64_t summed = 0, total = 0, filled = 0;
  {
    const std::vector<uint32_t> recnos = PresentedRecords();
    TLongWork work(this, Text(19), Text(160));
    TRecordReader reader(*dataset_,
                         !recnos.empty() && recnos.front() == 1 && recnos.back() == recnos.size());
    TNtxTable::TKeyScope scope(*dataset_);
    try {
      for (size_t i = 0; i < recnos.size(); ++i) {
        if ((i & 0xFFFF) == 0) work.Step(i, recnos.size());
        const uint8_t* rec = reader.Get(recnos[i]);
        if (!rec || rec[0] == '*') continue;
        scope.Load(rec, recnos[i]);
        const TValue v = field->Value();
        if (kind == caFilled) {
          ++total;
          if (v.IsNull()) continue;
          const std::string text = v.AsString();
          if (text.find_first_not_of(" \t\r\n") != std::string::npos) ++filled;
          continue;
        }
        // An empty number counts as 0; an empty date is no date.
        if (v.IsNull() && date) continue;
        const double x = v.IsNull() ? 0.0 : v.AsFloat();
        if (!max || x > *max) max = x;
        if (!min || x < *min) min = x;
        sum += x;
        ++summed;
      }
    } catch (const EAbort&) {
      return QString();
    } catch (const std::exception& e) {
      HandleException(e);
      return QString();
    }
  }
  RestoreColumn();
  if (kind == caFilled)
    return total > 0 ? QString::fromStdString(
                           RoundToString(8, static_cast<double>(filled) * 100.0 / total) + "%")
                     : QString("0%");
  if (summed == 0) return QString();  // nothing to show, no division by zero
  if (date) {
    if (kind != caMaximum && kind != caMinimum) return QString();
    return QString::fromStdString(DateTimeText(kind == caMaximum ? *max : *min));
  }
  const double value = kind == caMaximum   ? *max
                       : kind == caMinimum ? *min
                       : kind == caSum     ? sum
                                           : sum / static_cast<double>(summed);
  return QString::fromStdString(EvaluateArithmetic(RoundToString(8, value)));
}

void TForm1::ColumnAggregateCommand(TColumnAggregate kind) {
  const QString text = ColumnAggregate(kind);
  if (!text.isEmpty()) ShowInfo(Text(139), text);
}
