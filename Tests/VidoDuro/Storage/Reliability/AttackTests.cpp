#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "VidoDuro/Storage/Reliability/ReliabilityScene.hpp"
#include "VidoDuro/Support/FaultInjectingSystemCalls.hpp"

namespace vidoduro::reliability {
namespace {

// What an attacker leaves at a name the storage is about to open or create.
enum class Plant { symbolicLink, hardLink, foreignMode, foreignOwner };
constexpr Plant allPlants[] = {Plant::symbolicLink, Plant::hardLink, Plant::foreignMode,
                               Plant::foreignOwner};
const char* nameOf(Plant plant) {
  switch (plant) {
    case Plant::symbolicLink:
      return "symbolic link to the canary";
    case Plant::hardLink:
      return "hard link of the canary";
    case Plant::foreignMode:
      return "file of mode 0644";
    case Plant::foreignOwner:
      return "file of another user";
  }
  return "";
}
constexpr uid_t otherUser = 65534;

// Plants at `path`; false when this run cannot (another owner needs root).
bool plant(const Scene& scene, const std::string& path, Plant kind, bool folder = false) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  switch (kind) {
    case Plant::symbolicLink:
      return ::symlink(folder ? scene.outside.c_str() : scene.canary.c_str(), path.c_str()) == 0;
    case Plant::hardLink:
      if (folder) return false;  // folders have no hard links
      return ::link(scene.canary.c_str(), path.c_str()) == 0;
    case Plant::foreignMode:
      if (folder) return ::mkdir(path.c_str(), 0755) == 0 && ::chmod(path.c_str(), 0755) == 0;
      Folder::write(path, "planted\n", 0644);
      return true;
    case Plant::foreignOwner:
      if (folder) {
        if (::mkdir(path.c_str(), 0700) != 0) return false;
      } else {
        Folder::write(path, "planted\n", 0600);
      }
      return ::chown(path.c_str(), otherUser, otherUser) == 0;
  }
  return false;
}

// One name the storage opens or creates: `prepare` brings the scene to the point just before the
// operation and answers the name to plant at; `operation` is what must refuse (or step around) it.
struct Site {
  const char* name;
  bool folder;  // the name is a folder's
  std::function<std::string(Scene&)> prepare;
  std::function<void(Scene&)> operation;
  // The plants the operation may step around (go on without using the name, or move it aside
  // whole); every other plant must make it fail.
  std::set<Plant> stepsAround;
};
const std::set<Plant> everyPlant(std::begin(allPlants), std::end(allPlants));

// The temporary names of a commit's checkpoint and of its new settings file, both with `uuid`.
std::string temporaryOf(const std::string& folder, const std::string& file, const Uuid& uuid) {
  return folder + "/." + file + "." + std::to_string(::getpid()) + "-" + uuid.text() + ".tmp";
}

const Uuid forcedUuid = *Uuid::parse("6A1B2C3D-4E5F-4A6B-8C7D-8E9F0A1B2C3D");

// A target the encoder widens (it lacks members the encoder writes), so a commit keeps a copy.
void writeNarrowTarget(const Scene& scene) {
  std::string document = settingstest::tabsDocument();
  document.replace(document.find("\"docks\":[]"), 10,
                   "\"docks\":[" + settingstest::dockJSON(1, "display-1") + "]");
  Folder::write(scene.target, document);
}

std::vector<Site> sites() {
  const std::string file(SettingsLocation::fileName);
  return {
      {"temporary name of the new file",
       false,
       [file](Scene& scene) {
         (void)scene.increment();  // the checkpoint exists, so the first temporary is the file's
         return temporaryOf(scene.app, file, forcedUuid);
       },
       [](Scene& scene) {
         FaultInjectingSystemCalls seam;
         seam.fixNextUuid(forcedUuid);
         ScopedSystemCalls installed(seam);
         (void)scene.increment(1);
       },
       {}},
      {"kept copy of the replaced document",
       false,
       [file](Scene& scene) {
         writeNarrowTarget(scene);
         return scene.target + ".before-tabs-v5-" + Sha256::hexDigest(scene.targetBytes()) +
                ".json";
       },
       [](Scene& scene) { (void)scene.increment(1); },
       {}},
      {"checkpoint copy", false,
       [](Scene& scene) {
         (void)scene.increment();
         std::filesystem::remove(scene.target + ".bak");
         return scene.target + ".bak";
       },
       // A checkpoint that is not this document's is moved aside under its digest.
       [](Scene& scene) { (void)scene.increment(1); }, everyPlant},
      {"corrupt copy of a damaged file",
       false,
       [](Scene& scene) {
         (void)scene.increment();  // a good checkpoint to recover from
         Folder::write(scene.target, "{\"schema\":\"pelmora-tabs\",\"schemaVersion\":5,");
         return scene.target + ".corrupt.bak";
       },
       [](Scene& scene) {
         const SettingsRead damaged = scene.read();
         const SettingsRead after = SettingsMigration::recover(damaged, scene.backups);
         if (!(after.outcome == SettingsRead::Outcome::ready())) {
           throw SettingsStore::StoreError::conflict();
         }
       },
       // A proper 0600 file of other bytes counts as an earlier recovery's copy: the damaged bytes
       // are kept under a name of their own beside it.
       {Plant::foreignOwner}},
      {"older settings file",
       false,
       [](Scene& scene) {
         std::filesystem::remove(scene.target);
         return scene.older;
       },
       [](Scene& scene) { (void)SettingsMigration::activate(scene.read(), 1); },
       {}},
      {"backup folder",
       true,
       [](Scene& scene) { return scene.backupFolder; },
       [](Scene& scene) { scene.capture(1); },
       {}},
      {"backup slot", false,
       [](Scene& scene) {
         scene.capture(1);
         return scene.backupFolder + "/backup-2.json";
       },
       // A slot name taken by something unlisted is not free: the next slot is used.
       [](Scene& scene) { scene.capture(2); }, everyPlant},
      {"export destination",
       false,
       [](Scene& scene) { return scene.app + "/export.json"; },
       [](Scene& scene) {
         (void)SettingsMigration::exportOriginal(scene.read(),
                                                 FileURL::fromPath(scene.app + "/export.json"));
       },
       {}},
  };
}

TEST(StorageAttacks, PlantedNamesAreRefusedAndTheCanaryKeepsContentModeAndTime) {
  const bool root = ::geteuid() == 0;
  for (const Site& site : sites()) {
    if (!site.operation) continue;
    for (const Plant kind : allPlants) {
      SCOPED_TRACE(std::string(site.name) + ": " + nameOf(kind));
      if (kind == Plant::foreignOwner && !root) continue;  // only root can give a file away
      if (site.folder && kind == Plant::hardLink) continue;
      Scene scene;
      const std::string path = site.prepare(scene);
      ASSERT_TRUE(plant(scene, path, kind, site.folder));
      const PathState planted = PathState::of(path);
      const std::string failure = documentedFailure([&] { site.operation(scene); });
      if (site.stepsAround.count(kind) == 0) EXPECT_FALSE(failure.empty());
      EXPECT_TRUE(scene.outsideUnchanged());
      // Whatever was planted is used for nothing: it is where it was as it was, or moved aside
      // whole under a name of its own.
      bool found = false;
      const std::string folder = std::filesystem::path(path).parent_path();
      for (const std::string& entry : Folder::entries(folder)) {
        found |= PathState::of(folder + "/" + entry) == planted;
      }
      EXPECT_TRUE(found);
      if (failure.empty()) EXPECT_TRUE(scene.copiesProve(false));
    }
  }
}

TEST(StorageAttacks, PlantedTemporaryNameOfTheCheckpointIsRefused) {
  for (const Plant kind : allPlants) {
    SCOPED_TRACE(nameOf(kind));
    if (kind == Plant::foreignOwner && ::geteuid() != 0) continue;
    Scene scene;
    const std::string path =
        temporaryOf(scene.app, std::string(SettingsLocation::fileName) + ".bak", forcedUuid);
    ASSERT_TRUE(plant(scene, path, kind));
    FaultInjectingSystemCalls seam;
    seam.fixNextUuid(forcedUuid);
    std::string failure;
    {
      ScopedSystemCalls installed(seam);
      failure = documentedFailure([&] { (void)scene.increment(1); });
    }
    EXPECT_FALSE(failure.empty());
    EXPECT_TRUE(scene.targetHoldsOneOf({0}));
    EXPECT_TRUE(scene.outsideUnchanged());
  }
}

TEST(StorageAttacks, MovedAsideNameTakenKeepsTheDamagedFileWhereItIs) {
  for (const Plant kind : allPlants) {
    SCOPED_TRACE(nameOf(kind));
    if (kind == Plant::foreignOwner && ::geteuid() != 0) continue;
    Scene scene;
    Folder::write(scene.target, "not settings at all");
    const std::string aside = scene.app + "/settings.corrupt-1000.json";
    ASSERT_TRUE(plant(scene, aside, kind));
    const PathState planted = PathState::of(aside);
    SettingsStore store(scene.location.effectiveURL, [] { return 1000.0; });
    const SettingsStore::LoadReport report = store.loadReporting();
    ASSERT_TRUE(report.result.is<SettingsStore::LoadResult::Corrupt>());
    EXPECT_FALSE(std::get<SettingsStore::LoadResult::Corrupt>(report.result.value).movedTo);
    EXPECT_EQ(scene.targetBytes(), "not settings at all");
    EXPECT_EQ(PathState::of(aside), planted);
    EXPECT_TRUE(scene.outsideUnchanged());
  }
}

// A symbolic link at the settings name is the user's way of keeping the file elsewhere and is
// followed on purpose; one that leads to something other than settings is refused. A hard link
// is a name like any other: the commit replaces the name and the other file keeps its bytes.
TEST(StorageAttacks, TargetPlantedAsALinkIsNeverWrittenThrough) {
  const struct {
    const char* name;
    bool hardLink;
  } cases[] = {{"symbolic link to the canary", false}, {"hard link of settings outside", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    const std::string elsewhere = scene.outside + "/elsewhere.json";
    ASSERT_EQ(::rename(scene.target.c_str(), elsewhere.c_str()), 0);
    const int linked = c.hardLink ? ::link(elsewhere.c_str(), scene.target.c_str())
                                  : ::symlink(scene.canary.c_str(), scene.target.c_str());
    ASSERT_EQ(linked, 0);
    const PathState before = PathState::of(elsewhere);
    const PathState canary = PathState::of(scene.canary);
    const std::string failure = documentedFailure([&] { (void)scene.increment(1); });
    if (c.hardLink) {
      EXPECT_EQ(failure, "");
      EXPECT_TRUE(scene.targetHoldsOneOf({1}));
    } else {
      EXPECT_NE(failure, "");
    }
    EXPECT_EQ(PathState::of(elsewhere), before);
    EXPECT_EQ(PathState::of(scene.canary), canary);
    EXPECT_EQ(Folder::entries(scene.outside),
              (std::vector<std::string>{"elsewhere.json", "keep.txt"}));
  }
}

TEST(StorageAttacks, SwappedSettingsFolderMakesTheCommitConflict) {
  const struct {
    const char* name;
    bool byLink;
  } cases[] = {{"replaced by a link to another folder", true},
               {"replaced by another folder with a copy of the file", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    const SettingsRead from = scene.read();
    ASSERT_TRUE(from.settings);
    const std::string moved = scene.root / "moved-away";
    ASSERT_EQ(::rename(scene.app.c_str(), moved.c_str()), 0);
    if (c.byLink) {
      Folder::write(scene.outside + "/settings.tabs-v4.json",
                    Folder::read(moved + "/settings.tabs-v4.json"));
      ASSERT_EQ(::symlink(scene.outside.c_str(), scene.app.c_str()), 0);
    } else {
      Folder::write(scene.target, Folder::read(moved + "/settings.tabs-v4.json"));
    }
    const PathState outsideFile = PathState::of(scene.outside + "/settings.tabs-v4.json");
    const PathState canary = PathState::of(scene.canary);
    const std::string failure = documentedFailure(
        [&] { (void)SettingsMigration::commit(withCounter(*from.settings, 7), from, 1); });
    EXPECT_EQ(failure.rfind("StoreError", 0), 0u) << failure;
    EXPECT_EQ(PathState::of(scene.canary), canary);
    EXPECT_EQ(PathState::of(scene.outside + "/settings.tabs-v4.json"), outsideFile);
    EXPECT_EQ(counterOfBytes(Folder::read(moved + "/settings.tabs-v4.json")), 0);
  }
}

}  // namespace
}  // namespace vidoduro::reliability
