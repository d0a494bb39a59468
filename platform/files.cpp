// File-system helpers: temporary and sibling names, case-insensitive companion lookup,
// copy, rename and delete. Every failure throws Exception naming the file.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <vector>

#include "platform/exception.h"
#include "platform/file_change_hook.h"
#include "platform/file_stream.h"

namespace {

// Where the folder part of a path ends: the position after its last '/', 0 when none.
size_t NameStart(const std::string& path) {
  // "a/b.dbf" gives 2 and "b.dbf" gives 0, so substr(0, result) is the folder with its slash, or
  // empty.
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// Position of the extension's dot in the file name, npos when it has none (a leading dot
// as in ".profile" starts no extension).
size_t ExtensionDot(const std::string& path) {
  size_t start = NameStart(path);
  size_t dot = path.rfind('.');
  // A dot before the name belongs to a folder: in "a.b/name" the dot is at 1 and the name starts
  // at 4, so there is no extension.
  return dot == std::string::npos || dot <= start ? std::string::npos : dot;
}

// An empty folder must add no slash, or a relative name would turn into one in the root folder.
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Only A to Z change, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// through intact.
char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The sizes are compared first because std::equal reads as many characters from b as a has.
bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

// Exists and is not a folder (a companion must be a file).
bool IsFileEntry(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// lstat does not follow links, so a symbolic link whose target is gone still counts as a taken
// name.
bool EntryExists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

// errno must still be that of the failed call; SyncFolderOf saves it around close for this reason.
[[noreturn]] void ThrowFileError(const std::string& what, const std::string& path) {
  throw Exception(what + " \"" + path + "\": " + LastSystemErrorMessage());
}

}  // namespace

// The file exists, empty and closed, when its path is returned; removing it is up to the caller.
std::string MakeTempFile(const std::string& folder, const std::string& prefix,
                         const std::string& suffix) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  // The upper bound is inclusive: 62 letters and digits plus the terminating zero make sizeof 63,
  // so the last index is 61.
  std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string random_part(8, ' ');
    for (char& c : random_part) c = kLetters[pick(random)];
    std::string path = JoinPath(folder, prefix + random_part + suffix);
    BeforeFileChange();
    // O_EXCL makes the check for a free name and the creation one step, so two processes cannot
    // both get the same file.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      close(fd);
      return path;
    }
    // A taken name or a signal uses up one attempt; another name would not cure other errors, such
    // as a missing folder.
    if (errno != EEXIST && errno != EINTR) ThrowFileError("Can not create temporary file", path);
  }
  errno = EEXIST;
  ThrowFileError("Can not create temporary file in", folder);
}

// For "t.dbf" and ".bak" it tries "t.dbf.bak", "t.dbf.bak1", "t.dbf.bak2" and so on. The name is
// only found, not created.
std::string FreeSiblingName(const std::string& path, const std::string& suffix) {
  std::string candidate = path + suffix;
  for (unsigned n = 1; EntryExists(candidate); ++n) {
    candidate = path + suffix + std::to_string(n);
  }
  return candidate;
}

std::optional<std::string> FindCompanionFile(const std::string& table_path,
                                             const std::string& extension) {
  std::string exact = CompanionPath(table_path, extension);
  // An exact match wins over other spellings and spares reading the folder.
  if (IsFileEntry(exact)) return exact;

  size_t name_start = NameStart(exact);
  std::string folder = exact.substr(0, name_start);
  std::string wanted = exact.substr(name_start);
  // An empty folder part is opened as "." but stays empty in the result, so the companion's path
  // is relative in the same way as the table's.
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> matches;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (EqualIgnoringAsciiCase(name, wanted) && IsFileEntry(folder + name)) {
      matches.push_back(name);
    }
  }
  closedir(dir);
  if (matches.empty()) return std::nullopt;
  // Directory order is arbitrary; the smallest name makes the choice repeatable.
  return folder + *std::min_element(matches.begin(), matches.end());
}

// The new extension follows the case of the old one: "A.DBF" with "dbt" gives "A.DBT". A
// mixed-case old extension, or one without letters, leaves the new one as passed.
std::string ReplaceExtension(const std::string& path, const std::string& extension) {
  std::string ext = extension;
  if (!ext.empty() && ext.front() != '.') ext.insert(ext.begin(), '.');
  size_t dot = ExtensionDot(path);
  if (dot == std::string::npos) return path + ext;

  std::string old_ext = path.substr(dot + 1);
  bool has_upper =
      std::any_of(old_ext.begin(), old_ext.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  bool has_lower =
      std::any_of(old_ext.begin(), old_ext.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  if (has_upper && !has_lower) {
    std::transform(ext.begin(), ext.end(), ext.begin(), AsciiUpper);
  } else if (has_lower && !has_upper) {
    std::transform(ext.begin(), ext.end(), ext.begin(), AsciiLower);
  }
  return path.substr(0, dot) + ext;
}

// Whatever follows "dbf" in the table's extension is carried over: "t.dbf7" with "dbt" gives
// "t.dbt7", while "t.dbf" gives plain "t.dbt".
std::string CompanionPath(const std::string& table_path, const std::string& extension) {
  const std::string replaced = ReplaceExtension(table_path, extension);
  const size_t dot = ExtensionDot(table_path);
  if (dot == std::string::npos) return replaced;
  const std::string old_ext = table_path.substr(dot + 1);
  if (old_ext.size() <= 3 || !EqualIgnoringAsciiCase(old_ext.substr(0, 3), "dbf")) return replaced;
  return replaced + old_ext.substr(3);
}

// Unlike EntryExists this follows links, so a dangling link counts as missing; a folder counts as
// existing.
bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

void CopyFileOver(const std::string& from, const std::string& to) {
  // Throws on every call, so descriptors must be closed before it runs.
  auto fail = [&](const std::string& why) {
    throw Exception("Can not copy file \"" + from + "\" to \"" + to + "\": " + why);
  };
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) fail(LastSystemErrorMessage());
  struct stat src {};
  if (fstat(in, &src) != 0) {
    const std::string why = LastSystemErrorMessage();
    close(in);
    fail(why);
  }
  BeforeFileChange();
  // Opened without truncation first: copying a file onto itself must not empty it.
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, src.st_mode & 0777);
  struct stat dst {};
  if (out < 0 || fstat(out, &dst) != 0) {
    const std::string why = LastSystemErrorMessage();
    close(in);
    if (out >= 0) close(out);
    fail(why);
  }
  // Closes both descriptors and throws unless the text is empty, so the loops below do not go on
  // after an error; the empty text at the end marks success.
  auto finish = [&](const std::string& why) {
    close(in);
    close(out);
    if (!why.empty()) fail(why);
  };
  // Device and inode together identify a file, which also catches hard links and symbolic links to
  // the source.
  if (src.st_dev == dst.st_dev && src.st_ino == dst.st_ino) finish("it is the same file");
  if (ftruncate(out, 0) != 0) finish(LastSystemErrorMessage());
  // The kernel copies (or shares extents) without passing the bytes through user space;
  // file systems that cannot do it fall back to plain reads and writes.
  uint64_t copied = 0;
  bool plain = false;
  while (!plain) {
    // Null offsets make the call use and advance both descriptors' own positions, so each round
    // continues where the last one stopped.
    const ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n > 0) {
      copied += static_cast<uint64_t>(n);
      continue;
    }
    if (n == 0) break;
    if (errno == EINTR) continue;
    // The fallback is taken only while nothing is copied, when both positions are still at the
    // start; later the same errors end the copy.
    if (copied == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                        errno == EOPNOTSUPP || errno == EPERM)) {
      plain = true;
    } else {
      finish(LastSystemErrorMessage());
    }
  }
  if (plain) {
    std::vector<char> buffer(1 << 20);
    for (;;) {
      const ssize_t n = read(in, buffer.data(), buffer.size());
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        finish(LastSystemErrorMessage());
      }
      // write may take only part of the buffer, so the rest is offered again from done.
      for (ssize_t done = 0; done < n;) {
        const ssize_t w = write(out, buffer.data() + done, static_cast<size_t>(n - done));
        if (w < 0) {
          if (errno == EINTR) continue;
          finish(LastSystemErrorMessage());
        }
        done += w;
      }
    }
  }
  finish("");
}

// A source that cannot be examined is skipped silently. The mask 07777 also carries the
// set-user-ID, set-group-ID and sticky bits, which CopyFileOver leaves out.
void CopyPermissions(const std::string& from, const std::string& to) {
  struct stat st {};
  if (stat(from.c_str(), &st) != 0) return;
  if (chmod(to.c_str(), st.st_mode & 07777) != 0)
    ThrowFileError("Can not set the permissions of", to);
}

// rename replaces an existing target in one step, so other programs see either the old file or the
// new one; both paths must be on the same file system.
void RenameOver(const std::string& from, const std::string& to) {
  BeforeFileChange();
  if (rename(from.c_str(), to.c_str()) != 0) {
    throw Exception("Can not rename file \"" + from + "\" to \"" + to +
                    "\": " + LastSystemErrorMessage());
  }
}

// A file that is already missing is no error and gives false, but the hook has run by then.
bool DeleteFileIfExists(const std::string& path) {
  BeforeFileChange();
  if (unlink(path.c_str()) == 0) return true;
  if (errno == ENOENT) return false;
  ThrowFileError("Can not delete file", path);
}

// Syncing a file does not by itself make its folder entry durable, so this belongs after a create,
// rename or delete that must survive a power loss. "data/t.dbf" syncs "data/", and "t.dbf" syncs
// ".".
void SyncFolderOf(const std::string& path) {
  size_t name_start = NameStart(path);
  std::string folder = name_start == 0 ? "." : path.substr(0, name_start);
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) ThrowFileError("Can not open folder", folder);
  int rc;
  do {
    rc = fsync(fd);
  } while (rc != 0 && errno == EINTR);
  // Some file systems cannot sync a folder; there is nothing more to do on them.
  if (rc != 0 && errno != EINVAL && errno != EROFS) {
    int saved = errno;
    close(fd);
    errno = saved;
    ThrowFileError("Can not sync folder", folder);
  }
  close(fd);
}
