// The completion lists of the SQL editor: a list under the caret that keeps the keyboard
// with the editor. Each line may show a part in bold (the function list shows the name of
// each function so); the editor moves the selection, narrows the list to the word being
// typed and inserts the chosen item's text.
#pragma once

#include <QListWidget>
#include <QString>
#include <vector>

struct TCompletionItem {
  QString line;  // what the list shows
  int bold_from = 0;
  int bold_length = 0;  // characters of `line` shown bold
  QString insert;       // put in place of the word being typed
  QString key;          // matched against that word (its start, any letter case)
};

class TSqlCompletionList : public QListWidget {
  Q_OBJECT

 public:
  // Item data roles: the bold range of the line.
  static constexpr int kBoldFromRole = Qt::UserRole + 1;
  static constexpr int kBoldLengthRole = Qt::UserRole + 2;
  static constexpr int kVisibleRows = 10;

  explicit TSqlCompletionList(QWidget* editor);

  // Shows the items matching `typed` (all of them when none does) at `at` (global).
  void Open(int id, std::vector<TCompletionItem> items, const QString& typed, const QPoint& at);
  // Keeps the items whose key starts with `typed`; hides the list when none does.
  void Narrow(const QString& typed);
  int Id() const { return id_; }
  // The selected item (nullptr when the list is empty).
  const TCompletionItem* Current() const;
  // Up, Down, Page Up, Page Down, Home, End: moves the selection; false for other keys.
  bool MoveBy(int key);

 signals:
  void Chosen();  // an item double-clicked

 protected:
  bool event(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Fill(const QString& typed, bool all_when_none);

  int id_ = 0;
  std::vector<TCompletionItem> items_;
  std::vector<size_t> shown_;  // indexes into items_, in list order
};
