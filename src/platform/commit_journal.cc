#include "platform/commit_journal.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/file_handle.h"
#include "platform/output_files.h"
#include "platform/platform_files.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kHeader = "tarnwick-journal 1";
constexpr const char* kLockSuffix = ".lock";
constexpr const char* kJournalSuffix = ".journal";

bool exists(const std::string& name) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(name, ignored));
}

// The characters a name cannot hold as they are, and their codes after '%'.
constexpr struct {
  char plain;
  const char* code;
} kEscapes[] = {{'%', "25"}, {' ', "20"}, {'\n', "0A"}};

std::string escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto* const end = std::end(kEscapes);
    const auto* const found =
        std::find_if(std::begin(kEscapes), end, [c](const auto& e) { return e.plain == c; });
    if (found == end) {
      out += c;
    } else {
      out += '%';
      out += found->code;
    }
  }
  return out;
}

bool unescape(const std::string& text, std::string& out) {
  out.clear();
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '%') {
      out += text[k];
      continue;
    }
    const std::string code = text.substr(k + 1, 2);
    const auto* const end = std::end(kEscapes);
    const auto* const found =
        std::find_if(std::begin(kEscapes), end, [&code](const auto& e) { return code == e.code; });
    if (found == end) return false;
    out += found->plain;
    k += 2;
  }
  return true;
}

// One output as the records describe it.
struct Entry {
  std::string temporary;
  std::string target;
  std::string backup;
  bool moved = false;
};

struct Records {
  std::vector<Entry> entries;
  bool ready = false;
  bool rollback = false;
};

Entry& entryFor(Records& records, const std::string& target) {
  for (Entry& entry : records.entries) {
    if (entry.target == target) return entry;
  }
  records.entries.push_back({});
  records.entries.back().target = target;
  return records.entries.back();
}

// Reads every complete record; a name the journal's directory holds is found beside it.
Records parse(const std::string& text, const std::string& directory) {
  Records records;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::istringstream line(text.substr(start, end - start));
    std::string kind;
    line >> kind;
    std::vector<std::string> names;
    for (std::string field, name; line >> field;) {
      if (field.size() < 2 || (field[0] != 'L' && field[0] != 'P')) break;
      if (!unescape(field.substr(1), name)) break;
      names.push_back(field[0] == 'L' ? directory + name : name);
    }
    if (kind == "ready") {
      records.ready = true;
    } else if (kind == "rollback") {
      records.rollback = true;
    } else if (kind == "temporary" && names.size() == 2) {
      entryFor(records, names[1]).temporary = names[0];
    } else if ((kind == "aside" || kind == "moved") && names.size() == 2) {
      Entry& entry = entryFor(records, names[1]);
      entry.backup = names[0];
      entry.moved = kind == "moved";
    } else if (kind == "void" && names.size() == 1) {
      for (Entry& entry : records.entries) {
        if (entry.temporary == names[0]) entry.temporary.clear();
        if (entry.backup == names[0]) entry.backup.clear();
      }
    }
  }
  return records;
}

bool renameIfThere(const std::string& from, const std::string& to) {
  if (!exists(from)) return true;
  if (renameReplacing(from.c_str(), to.c_str())) return false;
  // Two names of one file: the rename leaves both.
  removeFile(from.c_str());
  return true;
}

// Idempotent, so that a run killed while recovering is recovered in turn.
bool settle(const Entry& entry, const Records& records) {
  const bool forward = records.ready && !records.rollback;
  // Every temporary has a name before `ready`: one missing since was renamed into place.
  const bool renamedIn = records.ready && !entry.temporary.empty() && !exists(entry.temporary);
  if (forward) {
    const bool placed = entry.temporary.empty() || renameIfThere(entry.temporary, entry.target);
    if (placed && !entry.backup.empty()) removeFile(entry.backup.c_str());
    return placed;
  }
  if (renamedIn) {
    if (entry.backup.empty()) {
      removeFile(entry.target.c_str());
      return true;
    }
    return renameIfThere(entry.backup, entry.target);
  }
  if (!entry.temporary.empty()) removeFile(entry.temporary.c_str());
  if (entry.backup.empty()) return true;
  // Until the move, the target is the old file and the backup our placeholder.
  if (entry.moved && !exists(entry.target)) return renameIfThere(entry.backup, entry.target);
  removeFile(entry.backup.c_str());
  return true;
}

}  // namespace

std::string journalFileName(const std::string& lockName) {
  const std::size_t suffix = lockName.size() - std::char_traits<char>::length(kLockSuffix);
  return lockName.substr(0, suffix) + kJournalSuffix;
}

std::error_code CommitJournal::open(const std::string& name) {
  close();
  errno = 0;
  file_ = openRecordFile(name.c_str());
  if (file_ == nullptr) return lastSystemError();
  directory_ = directoryPrefix(name);
  const std::error_code error = record(kHeader);
  if (error) {
    close();
    removeFile(name.c_str());
  }
  return error;
}

std::error_code CommitJournal::record(const std::string& text) {
  const std::string line = text + "\n";
  return writeToFile(file_, reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
}

std::string CommitJournal::encode(const std::string& name) const {
  if (directoryPrefix(name) == directory_) {
    return "L" + escape(name.substr(directory_.size()));
  }
  std::error_code error;
  const fs::path absolute = fs::absolute(name, error);
  return "P" + escape(error ? name : absolute.string());
}

std::error_code CommitJournal::temporary(const std::string& name, const std::string& target) {
  return record("temporary " + encode(name) + " " + encode(target));
}

std::error_code CommitJournal::aside(const std::string& name, const std::string& target,
                                     bool moved) {
  return record(std::string(moved ? "moved " : "aside ") + encode(name) + " " + encode(target));
}

std::error_code CommitJournal::voided(const std::string& name) {
  return record("void " + encode(name));
}

std::error_code CommitJournal::ready(const std::vector<std::string>& directories) {
  if (const std::error_code error = record("ready")) return error;
  if (const std::error_code error = syncFile(file_)) return error;
  syncDirectory(directory_);
  for (const std::string& directory : directories) syncDirectory(directory);
  return {};
}

void CommitJournal::close() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
}

int CommitJournal::descriptor() const {
  return file_ == nullptr ? -1 : descriptorOf(file_);
}

std::string recoverCommit(const std::string& name) {
  if (!exists(name)) return {};
  // A journal says which files to rename and remove: one planted by someone else is not obeyed.
  if (const std::string why = whyNotOwnFile(name.c_str()); !why.empty()) {
    return "the journal " + name + " is " + why;
  }
  const std::string unsettled = "the files of an interrupted earlier run, listed in " + name +
                                ", cannot be put back or in place";
  std::ifstream in(name, std::ios::binary);
  if (!in) return unsettled;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  in.close();
  const Records records = parse(text, directoryPrefix(name));
  bool settled = true;
  for (const Entry& entry : records.entries) settled = settle(entry, records) && settled;
  if (!settled) return unsettled;
  for (const Entry& entry : records.entries) syncDirectory(directoryPrefix(entry.target));
  removeFile(name.c_str());
  return {};
}
