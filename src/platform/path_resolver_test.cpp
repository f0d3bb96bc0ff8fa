#include "platform/path_resolver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <map>
#include <vector>
#include <string>

#include "platform/dos_codes.h"
#include "support/temp_dir.h"

namespace vnt {
namespace {

using test::TempDir;
using test::WriteFile;

EnvLookup FixedEnvironment(std::map<std::string, std::string> vars) {
  return [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// A drive map and the memo its resolutions share, as the host file system keeps them.
struct Resolver {
  explicit Resolver(EnvLookup env) : drives(std::move(env)) {}
  int Resolve(const std::string& dos, FoundName& found, int flags = 0) {
    return vnt::Resolve(drives, memo, dos, found, flags);
  }
  void OnUnmappedDrive(std::function<void(char)> notice) { drives.OnUnmappedDrive(std::move(notice)); }
  DriveMap drives;
  DirectoryMemo memo;
};

// The host path a DOS name resolves to; empty when it is not found.
std::string HostPathOf(Resolver& resolver, const std::string& dos, int flags = 0) {
  FoundName found;
  if (resolver.Resolve(dos, found, flags) != 0) return "";
  return found.HostPath();
}

// A directory last changed long ago, so that what was read of it is trusted.
void SetLongAgo(const std::filesystem::path& dir) {
  const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), past, 0), 0);
}

// One name in another letter case, and one in two spellings.
void WriteLetterCaseNames(const TempDir& dir) {
  WriteFile(dir / "c/PCB/dir1", "");
  WriteFile(dir / "c/PCB/Both", "");
  WriteFile(dir / "c/PCB/BOTH", "");
}

TEST(PathResolverTest, DrivesSeparatorsAndLetterCase) {
  TempDir dir;
  const std::string root = dir.path().string();
  WriteLetterCaseNames(dir);
  WriteFile(dir / "d/files/Game.Zip", "");
  Resolver resolver(FixedEnvironment({{"VNT_DRIVE_C", root + "/c"}, {"VNT_DRIVE_D", root + "/d/"}}));
  const std::string parent = dir.path().parent_path().string();
  const struct {
    std::string dos;
    int code;
    std::string host;
    bool exists;
  } cases[] = {
      {"C:\\PCB\\DIR1", 0, root + "/c/PCB/dir1", true},
      {"c:\\pcb\\Dir1", 0, root + "/c/PCB/dir1", true},
      {"C:/PCB/DIR1", 0, root + "/c/PCB/dir1", true},
      {"\\PCB\\DIR1", 0, root + "/c/PCB/dir1", true},     // the current drive is C:
      {"C:PCB\\DIR1", 0, root + "/c/PCB/dir1", true},
      {"C:\\PCB\\Both", 0, root + "/c/PCB/Both", true},   // an exact match wins
      {"C:\\PCB\\BOTH", 0, root + "/c/PCB/BOTH", true},
      {"C:\\PCB\\DIR1.$$$", 0, root + "/c/PCB/DIR1.$$$", false},  // created as spelled
      {"C:\\pcb\\NEW\\X", 3, "", false},                   // its directory is missing
      {"C:\\PCB\\DIR1\\X", 3, "", false},                  // a file is no directory
      {"D:\\FILES\\GAME.ZIP", 0, root + "/d/files/Game.Zip", true},
      {"d:\\files\\", 0, root + "/d/files", true},
      {"C:\\", 0, root + "/c", true},
      {"E:\\FILES\\GAME.ZIP", 3, "", false},
      {root + "/C/pcb/DIR1", 0, root + "/c/PCB/dir1", true},  // a host path, letter case still found
      {"C:\\PCB\\DIR1.", 0, root + "/c/PCB/dir1", true},  // one ending dot is no part of a name
      {"C:\\PCB\\NEW.", 0, root + "/c/PCB/NEW.", false},
      {"C:\\PCB\\DIR1..", 0, root + "/c/PCB/DIR1..", false},
      {"C:\\PCB\\...", 0, root + "/c/PCB/...", false},
      // ".." takes a component off and stays at the drive's root, as on DOS.
      {"C:\\..\\PCB\\DIR1", 0, root + "/c/PCB/dir1", true},
      {"C:\\PCB\\..\\..\\..\\PCB\\DIR1", 0, root + "/c/PCB/dir1", true},
      {"C:\\NEW\\..\\PCB\\DIR1", 0, root + "/c/PCB/dir1", true},
      {"\\..\\PCB", 0, root + "/c/PCB", true},
      {"C:..\\PCB", 0, root + "/c/PCB", true},
      {std::string("C:\\PCB\\DIR1\0.$$$", 16), 3, "", false},  // a NUL would end the name early
  };
  for (const auto& c : cases) {
    FoundName found;
    EXPECT_EQ(resolver.Resolve(c.dos, found), c.code) << c.dos;
    if (c.code == 0) {
      EXPECT_EQ(found.HostPath(), c.host) << c.dos;
      EXPECT_EQ(found.exists, c.exists) << c.dos;
    }
  }
}

// A link that stays beneath the drive's directory is followed; one that leads out of it
// makes the name "path not found" of its own kind, whether it stands for a directory on the way or, when
// asked to be followed, for the last component.
TEST(PathResolverTest, LinksAreFollowedOnlyBeneathTheDrive) {
  TempDir dir;
  const std::string root = dir.path().string();
  WriteFile(dir / "c/FILES/UTILS/ZIP.ZIP", "");
  WriteFile(dir / "outside/ZIP.ZIP", "");
  namespace fs = std::filesystem;
  fs::create_directory_symlink("UTILS", dir / "c/FILES/TOOLS");                 // relative, inside
  fs::create_directory_symlink(root + "/c/FILES/UTILS", dir / "c/FILES/ABS");   // absolute, inside
  fs::create_directory_symlink(root + "/outside", dir / "c/FILES/OUT");         // absolute, out
  fs::create_directory_symlink("../../outside", dir / "c/FILES/UP");            // relative, out
  fs::create_directory_symlink("../FILES/UTILS", dir / "c/FILES/BACK");         // ".." inside
  fs::create_symlink("UTILS/ZIP.ZIP", dir / "c/FILES/LINKED.ZIP");
  fs::create_symlink(root + "/outside/ZIP.ZIP", dir / "c/FILES/ESCAPE.ZIP");
  fs::create_symlink("LOOP", dir / "c/FILES/LOOP");
  Resolver resolver(FixedEnvironment({{"VNT_DRIVE_C", root + "/c"}}));
  const std::string zip = root + "/c/FILES/UTILS/ZIP.ZIP";
  const struct {
    std::string dos;
    int flags;
    int code;
    std::string host;
  } cases[] = {
      {"C:\\FILES\\TOOLS\\ZIP.ZIP", 0, 0, root + "/c/FILES/TOOLS/ZIP.ZIP"},
      {"C:\\FILES\\ABS\\zip.zip", 0, 0, root + "/c/FILES/UTILS/ZIP.ZIP"},
      {"C:\\FILES\\BACK\\ZIP.ZIP", 0, 0, root + "/c/FILES/BACK/ZIP.ZIP"},
      {"C:\\FILES\\OUT\\ZIP.ZIP", 0, kPathLeadsOut, ""},
      {"C:\\FILES\\UP\\ZIP.ZIP", 0, kPathLeadsOut, ""},
      {"C:\\FILES\\OUT", 0, 0, root + "/c/FILES/OUT"},  // the link itself is beneath
      {"C:\\FILES\\OUT", kFollowLink, kPathLeadsOut, ""},
      {"C:\\FILES\\LINKED.ZIP", 0, 0, root + "/c/FILES/LINKED.ZIP"},
      {"C:\\FILES\\LINKED.ZIP", kFollowLink, 0, zip},
      {"C:\\FILES\\ESCAPE.ZIP", kFollowLink, kPathLeadsOut, ""},
      {"C:\\FILES\\LOOP", kFollowLink, kPathLeadsOut, ""},
      {"C:\\FILES\\LOOP\\X", 0, kPathLeadsOut, ""},
  };
  for (const auto& c : cases) {
    FoundName found;
    EXPECT_EQ(resolver.Resolve(c.dos, found, c.flags), c.code) << c.dos << " " << c.flags;
    if (c.code == 0) {
      EXPECT_EQ(found.HostPath(), c.host) << c.dos;
      EXPECT_TRUE(found.exists) << c.dos;
    }
  }
}

// A name that differs from others only in letter case is counted with them, whichever
// spelling it is given in.
TEST(PathResolverTest, CountsTheSpellingsOfAName) {
  TempDir dir;
  WriteFile(dir / "c/FILES/FOO.ZIP", "");
  WriteFile(dir / "c/FILES/foo.zip", "");
  WriteFile(dir / "c/FILES/Bar.zip", "");
  WriteFile(dir / "c/FILES/bar.ZIP", "");
  WriteFile(dir / "c/FILES/ONE.ZIP", "");
  Resolver resolver(FixedEnvironment({{"VNT_DRIVE_C", (dir / "c").string()}}));
  for (const auto& [dos, count] : std::vector<std::pair<std::string, uint32_t>>{
           {"C:\\FILES\\FOO.ZIP", 2}, {"C:\\FILES\\foo.zip", 2}, {"C:\\FILES\\BAR.ZIP", 2},
           {"C:\\FILES\\ONE.ZIP", 1}, {"C:\\FILES\\one.zip", 1}}) {
    FoundName found;
    ASSERT_EQ(resolver.Resolve(dos, found, kCountSpellings), 0) << dos;
    EXPECT_TRUE(found.exists) << dos;
    EXPECT_EQ(found.spellings, count) << dos;
  }
}

TEST(PathResolverTest, EachUnmappedDriveIsNoticedAtItsFirstName) {
  Resolver resolver(FixedEnvironment({{"VNT_DRIVE_C", "/tmp"}, {"VNT_DRIVE_E", ""}}));
  std::string noticed;
  resolver.OnUnmappedDrive([&](char drive) { noticed += drive; });
  for (const char* name : {"C:\\A", "d:\\X", "D:\\Y", "\\B", "E:FILE", "REL", "e:\\", "C:\\Z"}) {
    FoundName found;
    resolver.Resolve(name, found);
  }
  EXPECT_EQ(noticed, "DE");  // an empty value maps nothing either
}

TEST(PathResolverTest, WithoutDriveCTheRootIsTheHostRoot) {
  Resolver resolver(FixedEnvironment({}));
  std::string noticed;
  resolver.OnUnmappedDrive([&](char drive) { noticed += drive; });
  FoundName found;
  EXPECT_EQ(HostPathOf(resolver, "\\TMP"), "/tmp");
  EXPECT_EQ(noticed, "") << "a name without a drive needs none";
  EXPECT_EQ(resolver.Resolve("C:\\TMP", found), 3);
  EXPECT_EQ(HostPathOf(resolver, "/TMP"), "/tmp");
  EXPECT_EQ(noticed, "C");
}

TEST(PathResolverTest, NamesWithoutADriveAreRelativeToTheWorkingDirectory) {
  TempDir dir;
  WriteFile(dir / "Conf/dir1", "");
  WriteFile(dir / "B", "");
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir((dir / "Conf").c_str()), 0);
  Resolver resolver(FixedEnvironment({}));
  EXPECT_EQ(HostPathOf(resolver, "DIR1"), "./dir1");
  EXPECT_EQ(HostPathOf(resolver, "NEWFILE"), "./NEWFILE");
  EXPECT_EQ(HostPathOf(resolver, ""), ".");
  // A name that climbs above the working directory is the host's from there.
  EXPECT_EQ(HostPathOf(resolver, "..\\A\\..\\b"), dir.path().string() + "/B");
  ASSERT_EQ(chdir(saved), 0);
}

// What is kept of a directory may find a name, but never says alone that one is
// missing: a name put there since, even where the directory's time did not move (file
// systems with coarse or cached stamps), is found.
TEST(PathResolverTest, AMissIsCheckedAgainstTheDirectoryAsItStands) {
  TempDir dir;
  const std::string root = dir.path().string();
  WriteFile(dir / "files/old.zip", "");
  WriteFile(dir / "files/gone.zip", "");
  SetLongAgo(dir / "files");
  Resolver resolver(FixedEnvironment({{"VNT_DRIVE_C", root}}));
  const auto resolve = [&](const std::string& dos) { return HostPathOf(resolver, dos); };
  FoundName found;
  ASSERT_EQ(resolver.Resolve("C:\\FILES\\NEW.ZIP", found), 0);
  EXPECT_FALSE(found.exists);

  WriteFile(dir / "files/new.zip", "");
  SetLongAgo(dir / "files");
  ASSERT_EQ(resolver.Resolve("C:\\FILES\\NEW.ZIP", found), 0);
  EXPECT_TRUE(found.exists);
  EXPECT_EQ(found.HostPath(), root + "/files/new.zip");

  std::filesystem::remove(dir / "files/gone.zip");
  SetLongAgo(dir / "files");
  ASSERT_EQ(resolver.Resolve("C:\\FILES\\GONE.ZIP", found), 0);
  EXPECT_FALSE(found.exists);
  EXPECT_EQ(resolve("C:\\FILES\\OLD.ZIP"), root + "/files/old.zip");
}

// A name another program respelled after the directory was read is found in its new
// spelling, and its old spelling is no longer taken for it.
TEST(PathResolverTest, ANameRespelledSinceTheDirectoryWasReadIsFound) {
  TempDir dir;
  const std::string root = dir.path().string();
  WriteFile(dir / "files/Game.Zip", "");
  SetLongAgo(dir / "files");
  Resolver resolver(FixedEnvironment({{"VNT_DRIVE_C", root}}));
  EXPECT_EQ(HostPathOf(resolver, "C:\\FILES\\GAME.ZIP"), root + "/files/Game.Zip");

  std::filesystem::rename(dir / "files/Game.Zip", dir / "files/gAME.zIP");
  SetLongAgo(dir / "files");
  FoundName found;
  ASSERT_EQ(resolver.Resolve("C:\\FILES\\GAME.ZIP", found, kCountSpellings), 0);
  EXPECT_TRUE(found.exists);
  EXPECT_EQ(found.HostPath(), root + "/files/gAME.zIP");
  EXPECT_EQ(found.spellings, 1u);
}

// A directory put in the place of one found before is found: a name missing from the
// one kept is looked for again through a fresh walk.
TEST(PathResolverTest, ADirectoryPutInThePlaceOfOneKeptIsFound) {
  TempDir dir;
  const std::string root = dir.path().string();
  WriteFile(dir / "files/old.zip", "");
  Resolver resolver(FixedEnvironment({{"VNT_DRIVE_C", root}}));
  EXPECT_EQ(HostPathOf(resolver, "C:\\FILES\\OLD.ZIP"), root + "/files/old.zip");

  std::filesystem::rename(dir / "files", dir / "files.old");
  WriteFile(dir / "files/other.zip", "");
  FoundName found;
  ASSERT_EQ(resolver.Resolve("C:\\FILES\\OTHER.ZIP", found), 0);
  EXPECT_TRUE(found.exists);
  EXPECT_EQ(found.HostPath(), root + "/files/other.zip");
  ASSERT_EQ(resolver.Resolve("C:\\FILES\\OLD.ZIP", found), 0);
  EXPECT_FALSE(found.exists);

  // A directory taken away altogether: its names are "path not found".
  std::filesystem::remove_all(dir / "files");
  EXPECT_EQ(resolver.Resolve("C:\\FILES\\OTHER.ZIP", found), 3);
}

}  // namespace
}  // namespace vnt
