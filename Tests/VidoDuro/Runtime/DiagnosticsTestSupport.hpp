/*
 * Shared helpers for the journal tests: a temporary folder with the journal's paths, a ready-made
 * event, and functions that turn a thrown failure or a file's text into values a test can compare.
 */
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "VidoDuro/Runtime/DiagnosticsEvent.hpp"
#include "VidoDuro/Runtime/DockDiagnosticsJournal.hpp"
#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/StorageTestFolder.hpp"

namespace diagnosticstest {

using vidoduro::DockDiagnosticsJournal;
using Failure = DockDiagnosticsJournal::Failure;
namespace dd = vidoduro::diagnostics;

// A temporary folder holding the journal folder "journal" (created by the journal itself).
struct JournalFolder : storagetest::Folder {
  std::string journal() const { return *this / "journal"; }
  std::string file(const std::string& name) const { return journal() + "/" + name; }
  vidoduro::URL url() const { return vidoduro::FileURL::fromPath(journal(), true); }
  std::vector<std::string> journalEntries() const { return entries(journal()); }
};

// Everything but time, dock and display is fixed, so tests can compare a written line byte for
// byte.
inline dd::Event event(double time, std::int64_t dock = 1, std::int64_t display = 2) {
  return dd::Event{time,
                   42,
                   *vidoduro::Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"),
                   dd::Kind::panelVisibility,
                   dd::State::hidden,
                   dd::State::visible,
                   dd::Reason::reveal,
                   dock,
                   display};
}

// The failure an expression throws as a journal Error, or nothing.
template <class F>
std::optional<Failure> failureOf(F&& f) {
  try {
    // Just the journal's own Error becomes a value; another exception, such as a DecodingError,
    // passes through to the test.
    f();
  } catch (const DockDiagnosticsJournal::Error& error) {
    return error.failure;
  }
  return std::nullopt;
}

// The lines of a file, without their line feeds.
inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t feed = text.find('\n', start);
    // A last line without a line feed is still returned: "a\nb" gives "a" and "b". "a\n" gives "a"
    // alone, since the loop ends once start reaches the size.
    if (feed == std::string::npos) {
      out.push_back(text.substr(start));
      break;
    }
    out.push_back(text.substr(start, feed - start));
    start = feed + 1;
  }
  return out;
}

}  // namespace diagnosticstest
