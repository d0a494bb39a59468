// The navigation panel (PanelNav): a clickable splitter strip and the list of table files
// of one folder. Clicking the strip switches the panel between collapsed (the strip's
// width plus 1 pixel) and 118 pixels wide. The list shows files only, sorted, matched by
// the mask without regard to case; ".zip" files are left out unless the open table is one;
// key presses in it are discarded; a double click asks to open the file.
#pragma once

#include <QWidget>
#include <string>

class QFileSystemModel;
class QListView;
class QSortFilterProxyModel;
class QToolButton;

class TNavPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSplitterWidth = 8;
  static constexpr int kExpandedWidth = 118;

  explicit TNavPanel(QWidget* parent = nullptr);

  void SetRoot(const QString& folder);
  QString Root() const { return root_; }
  // "*.dbf" at start; "*" + the open table's extension after an open.
  void SetMask(const QString& mask);
  QString Mask() const { return mask_; }
  // The open table's path decides whether ".zip" files are listed.
  void SetCurrentTablePath(const std::string& path);

  bool Expanded() const { return expanded_; }
  void SetExpanded(bool on);
  void Toggle() { SetExpanded(!expanded_); }

  // The file names listed (in display order), for the tests.
  QStringList Names() const;
  // Opens the item at `row` as a double click does.
  void ActivateRow(int row);
  QListView* List() const { return list_; }
  QToolButton* Splitter() const { return splitter_; }
  QFileSystemModel* FileModel() const { return files_; }

 signals:
  void OpenRequested(const QString& path);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refresh();

  QToolButton* splitter_;
  QListView* list_;
  QFileSystemModel* files_;
  QSortFilterProxyModel* proxy_;
  QString root_;
  QString mask_ = "*.dbf";
  bool expanded_ = false;
};
