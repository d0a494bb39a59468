// UserMessage: the three-language texts of conversion failures.
#include "varnel/user_message.h"

#include <array>

#include "platform/exception.h"
#include "varnel/lang_text.h"

namespace {

// English, Russian, Ukrainian; %1 the value, %2 the field, %3 the width.
using TTexts = std::array<const char*, 3>;

// Gives all three languages of one failure in the order LanguageIndex counts them, so a new
// language means a new entry in each list here and in the functions below. The array holds
// pointers to string literals, which stay valid after it is copied or returned. `with_field` picks
// the wording that names the field; without it a failure with no field name would show empty
// quotes.
TTexts TextsOf(EConvertError::TKind kind, bool with_field) {
  switch (kind) {
    case EConvertError::ckInteger:
      return with_field
                 ? TTexts{"'%1' is not a valid integer value for field '%2'",
                          "'%1' - недопустимое целое значение для поля '%2'",
                          "'%1' - неприпустиме ціле значення для поля '%2'"}
                 : TTexts{"'%1' is not a valid integer value", "'%1' - недопустимое целое значение",
                          "'%1' - неприпустиме ціле значення"};
    case EConvertError::ckFloat:
      return with_field ? TTexts{"'%1' is not a valid number for field '%2'",
                                 "'%1' - недопустимое число для поля '%2'",
                                 "'%1' - неприпустиме число для поля '%2'"}
                        : TTexts{"'%1' is not a valid number", "'%1' - недопустимое число",
                                 "'%1' - неприпустиме число"};
    case EConvertError::ckDate:
      return with_field ? TTexts{"'%1' is not a valid date for field '%2'",
                                 "'%1' - недопустимая дата для поля '%2'",
                                 "'%1' - неприпустима дата для поля '%2'"}
                        : TTexts{"'%1' is not a valid date", "'%1' - недопустимая дата",
                                 "'%1' - неприпустима дата"};
    case EConvertError::ckBoolean:
      return with_field ? TTexts{"'%1' is not a valid logical value for field '%2'",
                                 "'%1' - недопустимое логическое значение для поля '%2'",
                                 "'%1' - неприпустиме логічне значення для поля '%2'"}
                        : TTexts{"'%1' is not a valid logical value",
                                 "'%1' - недопустимое логическое значение",
                                 "'%1' - неприпустиме логічне значення"};
    // Leaves the switch for the shared return below, where a kind without a case of its own would
    // end up too.
    case EConvertError::ckDoesNotFit:
      break;
  }
  // The one text that uses %3, and the one that names the field whatever `with_field` says.
  return {"Value %1 does not fit field %2 (width %3)",
          "Значение %1 не помещается в поле %2 (ширина %3)",
          "Значення %1 не вміщується в поле %2 (ширина %3)"};
}

// The result indexes a TTexts, so it must stay within 0 to 2; an unknown language id falls back to
// English.
int LanguageIndex(int lang_id) {
  return lang_id == kLangRussian ? 1 : lang_id == kLangUkrainian ? 2 : 0;
}

}  // namespace

// The failure is recognised by its dynamic type, so it must arrive by reference as thrown: a copy
// sliced to std::exception would lose the value, field and width. Any other exception shows its
// own what() text, read as UTF-8.
QString UserMessage(const std::exception& e, int lang_id) {
  const auto* conversion = dynamic_cast<const EConvertError*>(&e);
  if (!conversion) return QString::fromStdString(e.what());
  const TTexts texts = TextsOf(conversion->Kind, !conversion->Field.empty());
  // One arg call with all the values replaces the markers in a single pass. A typed value such as
  // "%2" is therefore shown as it is; chained calls would put the field name into it.
  return QString::fromUtf8(texts[static_cast<size_t>(LanguageIndex(lang_id))])
      .arg(QString::fromStdString(conversion->Text), QString::fromStdString(conversion->Field),
           QString::number(conversion->Width));
}

// `error` goes in as given, so the caller has to pass it in the same language already, for example
// from UserMessage. With 12 changed records the English text begins "Stopped after 12 changed
// records: ".
QString ChangedBeforeFailure(int changed, const QString& error, int lang_id) {
  const TTexts texts = {"Stopped after %1 changed records: %2",
                        "Остановлено после изменения записей: %1. %2",
                        "Зупинено після зміни записів: %1. %2"};
  // Both values go in together, so a percent marker inside the quoted error text is not taken for
  // one of this message's own.
  return QString::fromUtf8(texts[static_cast<size_t>(LanguageIndex(lang_id))])
      .arg(QString::number(changed), error);
}

QString AppendToItselfText(int lang_id) {
  const TTexts texts = {"A table cannot be appended to itself.",
                        "Таблицу нельзя добавить в саму себя.",
                        "Таблицю не можна додати до самої себе."};
  // This text has no markers, so it is returned without an arg call.
  return QString::fromUtf8(texts[static_cast<size_t>(LanguageIndex(lang_id))]);
}

// Built like ChangedBeforeFailure: the number fills %1 and the finished error text %2. The number
// is the record's place in the source table, not in the table being appended to.
QString AppendFailedText(int source_recno, const QString& error, int lang_id) {
  const TTexts texts = {"Record %1 of the other table was not appended: %2",
                        "Запись %1 другой таблицы не добавлена: %2",
                        "Запис %1 іншої таблиці не додано: %2"};
  return QString::fromUtf8(texts[static_cast<size_t>(LanguageIndex(lang_id))])
      .arg(QString::number(source_recno), error);
}
