// TNTXIndex: the file a build writes. A build on disk never touches the index file it
// replaces: it writes a temporary file beside it (TFileRewrite) and renames it over the
// old file once complete, so a crash or failure leaves the old index or the new one.
#include <exception>
#include <memory>

#include "engine/file_rewrite.h"
#include "engine/ntx_index.h"
#include "engine/ntx_table.h"
#include "platform/exception.h"
#include "platform/files.h"

void TNTXIndex::OpenBuildFile() {
  if (build_file_ || stream_.StreamType != pstFile) return;
  auto rewrite = std::make_unique<TFileRewrite>(file_name_);
  DeleteStrayRewriteTemps(file_name_);
  const std::string temp = rewrite->TempFor(file_name_);
  stream_.Close();
  stream_.FileName = temp;
  // Held exclusively, so that another program's clean-up never takes it for a leftover.
  stream_.AccessMode = TAccessMode(TAccessMode::OpenReadWrite | TAccessMode::ShareExclusive);
  try {
    stream_.CreateProxyStream();
  } catch (const Exception&) {
    ReopenIndexFile();
    throw Exception("TNTXIndex.CreateIndex: Create error \"" + Name + "\"");
  }
  build_file_ = std::move(rewrite);
  build_over_open_file_ = open_;
}

std::exception_ptr TNTXIndex::FinishBuildFile(bool complete) {
  if (!build_file_) return nullptr;
  std::unique_ptr<TFileRewrite> rewrite = std::move(build_file_);
  std::exception_ptr failure;
  if (complete) {
    try {
      stream_.Flush();
      rewrite->Commit();
    } catch (const Exception&) {
      failure = std::current_exception();
      complete = false;
    }
  }
  stream_.Close();
  rewrite.reset();  // deletes the temporary file unless it was renamed
  if (!complete && !build_over_open_file_) {
    open_ = false;  // a new index that failed: nothing was open before, nothing is now
    stream_.FileName = file_name_;
    return failure;
  }
  ReopenIndexFile();
  if (!complete) {
    pages_.Clear();
    if (!open_) return failure;
    // The old file stays as it was: its header again.
    if (stream_.ReadAt(0, header_.raw, ntx::kHeaderSize) == ntx::kHeaderSize) header_.Load();
    pages_.SetFileEnd(stream_.Size());
  }
  return failure;
}

void TNTXIndex::ReopenIndexFile() {
  stream_.Close();
  stream_.FileName = file_name_;
  stream_.AccessMode = owner_.AccessMode;
  // A build of a new index that did not complete leaves no file: the index is closed.
  if (!FileExists(file_name_) || !stream_.Open()) open_ = false;
}
