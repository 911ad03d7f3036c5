/*
 * Supplies the wording of the setup alerts, either from a language folder on disk or from two
 * built-in tables. preferred() first tries load() on the bundle's resources and turns to a
 * built-in table when that yields nothing. load() overwrites a copy of the English table through
 * field(), so no text it returns is blank. The tables, the pointer list in field() and the
 * header's `keys` are matched by position alone, so a new text has to go in at the same place in
 * each.
 */
#include "Quaymate/Setup/HelperText.hpp"

#include <algorithm>
#include <system_error>
#include <vector>

#include "Platform/Bundle/Localization.hpp"
#include "Platform/Bundle/StringsFile.hpp"

namespace quaymate {
namespace fs = std::filesystem;

const HelperText& HelperText::english() {
  // The strings fill the fields in declaration order. Neighbouring literals without a comma join
  // into one text, so a dropped comma would merge two texts and move all later ones up by one
  // field.
  static const HelperText text{
      "Pelmora Helper",
      "The helper adds system functions that an app from the Mac App Store can\u2019t perform "
      "itself, such as window "
      "previews and hiding the macOS Dock, to Pelmora. It only runs while Pelmora needs it and "
      "asks for permissions "
      "only when you turn on a function that needs them.",
      "Ready. You can close this window.",
      "macOS still needs your approval: allow \u201cPelmora Helper\u201d in Login Items.",
      "The helper couldn\u2019t be set up. Move it to the Applications folder and open it again.",
      "Done",
      "Remove Helper\u2026",
      "Open Login Items",
      "Remove Pelmora Helper?",
      "Pelmora keeps working, but without the functions that need the helper. The macOS Dock is "
      "shown again.",
      "Cancel",
      "Remove",
      "The helper couldn\u2019t be removed completely. Move \u201cPelmora Helper\u201d to the "
      "Trash in the Finder.",
      "Check for Updates\u2026",
  };
  return text;
}

const HelperText& HelperText::german() {
  // Used only as a complete set. Gaps in a loaded folder are filled from english(), so a German
  // folder without "helper.cancel" shows "Cancel" among German texts.
  static const HelperText text{
      "Pelmora Helper",
      "Der Helper erg\u00e4nzt Pelmora um Systemfunktionen, die eine App aus dem Mac App Store "
      "nicht selbst ausf\u00fchren "
      "darf, etwa Fenstervorschau und das Ausblenden des macOS-Docks. Er l\u00e4uft nur, solange "
      "Pelmora ihn braucht, "
      "und fragt erst nach Freigaben, wenn du eine Funktion einschaltest, die sie braucht.",
      "Bereit. Du kannst dieses Fenster schlie\u00dfen.",
      "macOS braucht noch deine Zustimmung: Erlaube \u201ePelmora Helper\u201c in den "
      "Anmeldeobjekten.",
      "Der Helper lie\u00df sich nicht einrichten. Lege ihn in den Ordner \u201eProgramme\u201c "
      "und \u00f6ffne ihn erneut.",
      "Fertig",
      "Helper entfernen \u2026",
      "Anmeldeobjekte \u00f6ffnen",
      "Pelmora Helper entfernen?",
      "Pelmora l\u00e4uft weiter, aber ohne die Funktionen, die den Helper brauchen. Das "
      "macOS-Dock wird wieder "
      "eingeblendet.",
      "Abbrechen",
      "Entfernen",
      "Der Helper lie\u00df sich nicht vollst\u00e4ndig entfernen. Lege \u201ePelmora Helper\u201c "
      "im Finder in den "
      "Papierkorb.",
      "Nach Updates suchen \u2026",
  };
  return text;
}

std::string* HelperText::field(std::string_view key) {
  // Runs parallel to `keys`: index 6, for example, is both "helper.remove" and &remove. The
  // pointers lead into this object, so callers can write through them, but only while it lives.
  std::string* fields[] = {&title,  &purpose,       &statusReady,  &statusApproval, &statusFailed,
                           &done,   &remove,        &loginItems,   &confirmTitle,   &confirmText,
                           &cancel, &confirmRemove, &removeFailed, &checkForUpdates};
  for (std::size_t index = 0; index < keys.size(); ++index) {
    if (keys[index] == key) return fields[index];
  }
  return nullptr;
}

HelperText HelperText::preferred(std::span<const std::string> languages,
                                 const platform::Bundle& bundle) {
  if (std::optional<fs::path> resources = bundle.resourcesFolder()) {
    if (std::optional<HelperText> loaded = load(*resources, languages)) return *loaded;
  }
  // Only the first language counts here: "fr" followed by "de" gives English. The empty check must
  // come first, because front() needs an element.
  if (!languages.empty() &&
      platform::Localization::normalizedTag(languages.front()).starts_with("de")) {
    return german();
  }
  return english();
}

std::optional<HelperText> HelperText::load(const fs::path& resources,
                                           std::span<const std::string> languages) {
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator entries(resources, error);
  if (error) return std::nullopt;
  // Stepped by hand: a listing that fails part way answers nothing rather than throwing.
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    constexpr std::string_view suffix = ".lproj";
    // The size test skips an entry named just ".lproj", which would yield an empty language name;
    // "de.lproj" yields "de".
    if (name.size() > suffix.size() && name.ends_with(suffix))
      names.push_back(name.substr(0, name.size() - suffix.size()));
  }
  if (error) return std::nullopt;
  if (names.empty()) return std::nullopt;
  // Listing order is the file system's; sorting makes the fallback to the first name stable.
  std::sort(names.begin(), names.end());
  std::string pick;
  // Three steps: a match for the user's languages, then "en", then the first sorted name. With
  // only "fr" and "it" and no match, "fr" is taken.
  if (std::vector<std::string> chosen =
          platform::Localization::preferredLocalizations(names, languages);
      !chosen.empty()) {
    pick = chosen.front();
  } else if (std::find(names.begin(), names.end(), "en") != names.end()) {
    pick = "en";
  } else {
    pick = names.front();
  }
  const std::optional<platform::StringsFile::Table> table =
      platform::StringsFile::read(resources / (pick + ".lproj") / "Localizable.strings");
  // No second folder is tried when the chosen one has no usable table; preferred() then uses the
  // built-ins.
  if (!table || table->empty()) return std::nullopt;
  HelperText text = english();
  for (std::string_view key : keys) {
    const auto found = table->find(std::string(key));
    // field() is dereferenced unchecked because the key comes from `keys` itself. Table entries
    // under other keys are ignored.
    if (found != table->end() && !found->second.empty()) *text.field(key) = found->second;
  }
  return text;
}

}  // namespace quaymate
