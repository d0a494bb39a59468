// Replacing whole files through temporary names and a journal (see file_rewrite.h).
#include "engine/file_rewrite.h"

#include <dirent.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/exception.h"
#include "platform/file_stream.h"
#include "platform/files.h"

namespace {

constexpr char kTempMark[] = ".~rw";
constexpr char kTempSuffix[] = ".tmp";
constexpr size_t kRandomLength = 8;

std::string FolderOf(const std::string& path) {
  const std::filesystem::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

std::string NameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// A file nobody holds open under an exclusive share lock can go: its writer is gone. The
// writers keep their temporary files and journal open that way while they work.
bool HeldByAnother(const std::string& path) {
  return FileExists(path) && !FileStream::Open(path, false, TFileShare::Exclusive);
}

}  // namespace

TFileRewrite::TFileRewrite(std::string table) : table_(std::move(table)) {}

TFileRewrite::~TFileRewrite() {
  if (committed_) return;
  for (const TItem& item : items_) {
    try {
      DeleteFileIfExists(item.temp);
    } catch (const Exception&) {
      // Left for the next open for writing, which deletes it by its name.
    }
  }
}

std::string TFileRewrite::TempFor(const std::string& target) {
  // Named after the table whatever it replaces, so that the table's next open finds it.
  items_.push_back(
      {MakeTempFile(FolderOf(target), NameOf(table_) + kTempMark, kTempSuffix), target});
  return items_.back().temp;
}

void TFileRewrite::Commit() {
  // The new files take the permissions of those they replace.
  for (const TItem& item : items_) CopyPermissions(item.target, item.temp);
  const std::string journal = RewriteJournalPath(table_);
  std::unique_ptr<FileStream> journal_file;  // held while the renames run
  if (items_.size() > 1) {
    std::string text;
    for (const TItem& item : items_)
      if (item.target == table_) text = item.temp;
    text += "\n";
    for (const TItem& item : items_)
      if (item.target != table_) text += item.temp + "\n" + item.target + "\n";
    text += "end\n";
    try {
      journal_file = FileStream::Create(journal);
      journal_file->WriteAt(0, text.data(), text.size());
      journal_file->Flush();
      SyncFolderOf(journal);
    } catch (const Exception& e) {
      journal_file.reset();
      try {
        DeleteFileIfExists(journal);
      } catch (const Exception&) {
      }
      throw Exception("Can not write \"" + journal + "\": " + e.Message());
    }
  }
  // From here on the journal finishes what a crash interrupts.
  committed_ = true;
  for (const TItem& item : items_)
    if (item.target != table_) RenameOver(item.temp, item.target);
  for (const TItem& item : items_)
    if (item.target == table_) RenameOver(item.temp, item.target);
  SyncFolderOf(table_);
  if (journal_file) {
    DeleteFileIfExists(journal);
    journal_file.reset();
  }
}

std::string RewriteJournalPath(const std::string& table) {
  return table + ".pack-journal";
}

bool IsRewriteTempName(const std::string& name, const std::string& owner_name) {
  const std::string prefix = owner_name + kTempMark;
  const size_t suffix = sizeof kTempSuffix - 1;
  if (name.size() != prefix.size() + kRandomLength + suffix) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  if (name.compare(name.size() - suffix, suffix, kTempSuffix) != 0) return false;
  for (size_t i = prefix.size(); i < prefix.size() + kRandomLength; ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

void RecoverFileRewrites(const std::string& table) {
  const std::string journal = RewriteJournalPath(table);
  if (FileExists(journal)) {
    if (HeldByAnother(journal)) return;  // another process is moving the files right now
    std::ifstream in(journal);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    in.close();
    // The journal is written only once every temporary file is complete, and the renames
    // start only once it is complete: a journal without its end line moved nothing. Its
    // files live beside the table, whatever folder the rewrite was run from.
    const std::filesystem::path folder = std::filesystem::path(table).parent_path();
    auto beside = [&folder](const std::string& name) {
      return (folder / std::filesystem::path(name).filename()).string();
    };
    const bool complete = lines.size() >= 2 && lines.size() % 2 == 0 && lines.back() == "end";
    if (complete) {
      for (size_t i = 1; i + 1 < lines.size(); i += 2)
        if (!lines[i].empty() && !lines[i + 1].empty() && FileExists(beside(lines[i])))
          RenameOver(beside(lines[i]), beside(lines[i + 1]));
      if (!lines[0].empty() && FileExists(beside(lines[0]))) RenameOver(beside(lines[0]), table);
    }
    SyncFolderOf(table);
    DeleteFileIfExists(journal);
  }
  DeleteStrayRewriteTemps(table);
}

void DeleteStrayRewriteTemps(const std::string& path) {
  const std::string folder = FolderOf(path), owner = NameOf(path);
  std::vector<std::string> stray;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir))
      if (IsRewriteTempName(entry->d_name, owner)) stray.push_back(entry->d_name);
    closedir(dir);
  }
  for (const std::string& name : stray) {
    const std::string file = (std::filesystem::path(folder) / name).string();
    try {
      if (!HeldByAnother(file)) DeleteFileIfExists(file);
    } catch (const Exception&) {
      // Not ours to delete after all (no right to): the table is usable without that.
    }
  }
}
