/*
 * Prints the version line and builds the exit status paragraph from the shared table, wrapped to
 * the line length.
 */
#include "cli/usage.h"

#include <cstdio>

#include "cli/exit_status.h"
#include "tarnwick_version.h"

namespace {

constexpr std::size_t kLineLength = 79;

std::string wrapped(const std::string& text) {
  std::string out;
  std::size_t lineStart = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    // The 1 is the blank before the word: after 70 characters a word of 8 still fits (79), one of
    // 9 starts a new line. A word too long for any line is put on its own, unsplit.
    if (out.size() > lineStart && out.size() - lineStart + 1 + word.size() > kLineLength) {
      out += '\n';
      lineStart = out.size();
    } else if (out.size() > lineStart) {
      out += ' ';
    }
    out += word;
    start = end + 1;
  }
  return out + "\n";
}

}  // namespace

void printVersion(const char* program) {
  std::printf("%s %s\n", program, kTarnwickVersion);
}

std::string exitStatusesText(const char* output) {
  std::string text = "Exit statuses:";
  for (const exit_status::Meaning& meaning : exit_status::kMeanings) {
    std::string words = meaning.text;
    // Meanings without the placeholder are used as they are.
    if (const std::size_t at = words.find("%s"); at != std::string::npos) {
      words.replace(at, 2, output);
    }
    text += (meaning.status == exit_status::kOk ? " " : ", ") + std::to_string(meaning.status) +
            " " + words;
  }
  return wrapped(text + ".");
}
