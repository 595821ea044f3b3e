/*
 * Checks atomic writes on real files in scratch folders: afterwards a test looks at the content,
 * mode, owner, inode or links of the target and at the names left in the folder. Steps that drop
 * privileges, lower limits or die of a signal cannot be undone, so they run in a forked child,
 * which mostly reports 0, an errno or a small code of its own as exit status; the parent decodes
 * that and inspects the folder. A target is written through a temporary beside it or in place, and
 * tests force the second way with a folder that takes no new file.
 */
#include "base/atomic_write.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The write-if-changed table relies on this text starting with "the" and being longer than 8
// bytes: it swaps the first 3 bytes for "THE" and cuts a prefix of 8.
const std::string kOld = "the previous, complete file\n";
using Names = std::vector<std::string>;

// The names in `folder`, sorted, so that a leftover temporary shows.
Names names_in(const fs::path& folder) {
  Names names;
  // Names with a leading dot are listed too, which matters because temporaries have one; the
  // iterator skips just "." and "..".
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Describes the entry itself, not what a link names, so a link replaced by a plain file shows. For
// a missing path the result stays all zero, since the failure of lstat is ignored.
struct stat lstat_of(const std::string& path) {
  struct stat info = {};
  lstat(path.c_str(), &info);
  return info;
}

// The folder holds the previous out.bin, unchanged, and nothing else.
void expect_only_previous(const TempDir& dir) {
  EXPECT_EQ(read_file(dir.path("out.bin")), kOld);
  EXPECT_EQ(names_in(dir.root()), Names{"out.bin"});
}

// Runs `body` in a child process, which exits with what it returns; gives its wait status.
int in_child(const std::function<int()>& body) {
  pid_t pid = fork();
  // _exit runs no destructors, exit handlers or stdio flush, so the child neither cleans up the
  // parent's test objects nor prints its buffered output again. The parent gets the low 8 bits of
  // the value, enough for the errno values compared here.
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// Permissions mean something only to an ordinary user: tests running as root do the write in
// a child that becomes nobody, after handing it the files.
constexpr uid_t kNobody = 65534;

// Without root there is nothing to hand over: the test user already owns the files it made and is
// the ordinary user itself.
bool hand_over(const std::string& path) {
  return geteuid() != 0 || chown(path.c_str(), kNobody, kNobody) == 0;
}

// The groups must go first: once setuid has given up root, setgroups and setgid are no longer
// permitted.
bool become_ordinary_user() {
  return geteuid() != 0 ||
         (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0);
}

// Writes `size` bytes to `path`, in one call or in small pieces whose results are ignored (as
// a caller that checks only the commit does); returns 0 or the errno of the failure.
int write_large(const std::string& path, size_t size, bool in_pieces) {
  const std::string bytes(size, 'n');
  if (!in_pieces) return atomic_write_bytes(path.c_str(), bytes.data(), size) ? 0 : errno;
  AtomicWrite w;
  if (!atomic_write_open(&w, path.c_str())) return errno;
  // Each piece is the same first 1000 bytes, which works because all of them are 'n'. The length
  // is rounded up to whole pieces: 65536 becomes 66 pieces, 66000 bytes. A size other than 0 must
  // therefore be at least 1000 here.
  for (size_t at = 0; at < size; at += 1000) std::fwrite(bytes.data(), 1, 1000, w.file);
  return atomic_write_commit(&w) ? 0 : errno;
}

// What write_large failed with is `error`; after pieces the commit may know only that one of
// them failed (EIO), since stdio keeps that as a flag.
void expect_write_error(int got, int error, bool in_pieces) {
  if (in_pieces && got == EIO) return;
  EXPECT_EQ(got, error) << std::strerror(got);
}

TEST(AtomicWriteTest, NewFileHasItsContentAndTheModeTheUmaskLeaves) {
  for (mode_t mask : {022, 027, 002, 077}) {
    SCOPED_TRACE(mask);
    TempDir dir;
    const std::string path = dir.path("out.bin");
    const mode_t saved = umask(mask);
    const bool written = atomic_write_bytes(path.c_str(), "new", 3);
    // The umask belongs to the whole process, so it is put back before a failing assertion can
    // leave the test. umask itself cannot fail, so errno still tells about the write.
    umask(saved);
    ASSERT_TRUE(written) << std::strerror(errno);
    EXPECT_EQ(read_file(path), "new");
    // The mode is what a plain create would give: 022 leaves 0644, 027 leaves 0640, 002 leaves
    // 0664 and 077 leaves 0600.
    EXPECT_EQ(lstat_of(path).st_mode & 07777, 0666 & ~mask);
    EXPECT_EQ(names_in(dir.root()), Names{"out.bin"});
  }
}

// Replaced by an ordinary user, whose writes clear the set-ID bits of the file written.
TEST(AtomicWriteTest, ReplacedFileKeepsItsModeAndHoldsTheNewContent) {
  for (mode_t mode : {0600, 0640, 0755, 04750, 02750}) {
    SCOPED_TRACE(mode);
    TempDir dir;
    const std::string path = dir.write("out.bin", kOld);
    // The folder is handed over as well, because the child must be able to create the temporary in
    // it.
    ASSERT_TRUE(hand_over(dir.root().string()) && hand_over(path));
    ASSERT_EQ(chmod(path.c_str(), mode), 0);  // after chown, which clears the set-ID bits
    const int status = in_child([&] {
      if (!become_ordinary_user()) return 100;
      return atomic_write_bytes(path.c_str(), "new", 3) ? 0 : errno;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The mask 07777 keeps the set-ID bits in the comparison, so a 04750 file that comes back as
    // 0750 fails.
    EXPECT_EQ(lstat_of(path).st_mode & 07777, mode);
    EXPECT_EQ(read_file(path), "new");
    EXPECT_EQ(names_in(dir.root()), Names{"out.bin"});
  }
}

TEST(AtomicWriteTest, TemporaryOfAPrivateFileIsPrivateWhileItIsWritten) {
  TempDir dir;
  const std::string path = dir.write("out.bin", kOld);
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  AtomicWrite w;
  ASSERT_TRUE(atomic_write_open(&w, path.c_str())) << std::strerror(errno);
  // This has to be checked while the write is open: a temporary readable by others would not show
  // after a commit that ends with the right mode.
  EXPECT_EQ(lstat_of(w.temporary).st_mode & 07777, 0600u);
  atomic_write_abandon(&w);
}

TEST(AtomicWriteTest, ReplacedFileKeepsItsOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  TempDir dir;
  const std::string path = dir.write("out.bin", kOld);
  ASSERT_EQ(chown(path.c_str(), 1234, 5678), 0);
  ASSERT_EQ(chmod(path.c_str(), 04750), 0);
  ASSERT_TRUE(atomic_write_bytes(path.c_str(), "new", 3)) << std::strerror(errno);
  const struct stat after = lstat_of(path);
  EXPECT_EQ(after.st_uid, 1234u);
  EXPECT_EQ(after.st_gid, 5678u);
  // On Linux a change of owner clears the set-ID bits of an executable file, so finding 04750 here
  // means that the mode was put on after the ids.
  EXPECT_EQ(after.st_mode & 07777, 04750u);
  EXPECT_EQ(read_file(path), "new");
}

// One arrangement of links in a folder that has out.bin and an empty sub. A relative name counts
// from the folder of its own link: in the chain a -> sub/b -> c -> /out.bin, the "c" means sub/c.
struct LinkCase {
  const char* name;
  // Each link and what it names; a name starting with "/" is absolute, within the folder.
  std::vector<std::pair<std::string, std::string>> links;
  std::string entry;  // the path written
  std::string file;   // the file that must get the new content
};

const LinkCase kLinkCases[] = {
    {"relative", {{"link", "out.bin"}}, "link", "out.bin"},
    {"absolute", {{"link", "/out.bin"}}, "link", "out.bin"},
    {"relative to the link's folder", {{"sub/link", "../out.bin"}}, "sub/link", "out.bin"},
    {"chain", {{"a", "sub/b"}, {"sub/b", "c"}, {"sub/c", "/out.bin"}}, "a", "out.bin"},
    {"dangling", {{"link", "sub/new.bin"}}, "link", "sub/new.bin"},
};

TEST(AtomicWriteTest, LinkIsFollowedAndStaysALink) {
  for (const LinkCase& c : kLinkCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.write("out.bin", kOld);
    fs::create_directory(dir.path("sub"));
    for (const auto& [link, named] : c.links) {
      // An absolute name gets the scratch folder in front, so "/out.bin" becomes the full path of
      // the test's own file.
      const std::string target = named[0] == '/' ? dir.root().string() + named : named;
      ASSERT_EQ(symlink(target.c_str(), dir.path(link).c_str()), 0);
    }
    ASSERT_TRUE(atomic_write_bytes(dir.path(c.entry).c_str(), "new", 3)) << std::strerror(errno);
    EXPECT_EQ(read_file(dir.path(c.file)), "new");
    for (const auto& [link, named] : c.links) {
      EXPECT_TRUE(S_ISLNK(lstat_of(dir.path(link)).st_mode)) << link;
    }
    for (const auto& entry : fs::recursive_directory_iterator(dir.root())) {
      // None of the names made here starts with a dot, so one that does is a leftover temporary.
      // The search goes into sub too, because the dangling link has its target there.
      EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
  }
}

// out.bin holds `old` (or is missing) and is dated long ago, so that any write shows in its
// modification time as well as in its inode.
struct IfChangedCase {
  const char* name;
  std::optional<std::string> old;
  bool through_link;
  std::string bytes;
  bool changed;
};

const std::string kLarge(40000, 'x');  // more than one read's worth

// The differing contents are chosen to defeat a shortcut. kLarge without its first byte plus "y"
// is still 40000 bytes, so only the last byte tells them apart. The 8-byte prefix and the text
// with "more" agree with the file as far as both go, so the lengths must count too.
const IfChangedCase kIfChangedCases[] = {
    {"the same bytes", kOld, false, kOld, false},
    {"the same bytes through a link", kOld, true, kOld, false},
    {"both empty", "", false, "", false},
    {"the same large file", kLarge, false, kLarge, false},
    {"a large file that differs in its last byte", kLarge, false, kLarge.substr(1) + "y", true},
    {"other bytes of the same length", kOld, false, "THE" + kOld.substr(3), true},
    {"a prefix of the file", kOld, false, kOld.substr(0, 8), true},
    {"the file and more", kOld, false, kOld + "more", true},
    {"nothing over a file", kOld, false, "", true},
    {"other bytes through a link", kOld, true, "new", true},
    {"a missing file", std::nullopt, false, "new", true},
};

TEST(AtomicWriteTest, WriteIfChangedLeavesAFileThatHoldsTheBytesAlone) {
  const struct timespec long_ago[2] = {{946684800, 0}, {946684800, 0}};
  for (const IfChangedCase& c : kIfChangedCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.path("out.bin");
    if (c.old) {
      dir.write("out.bin", *c.old);
      ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), long_ago, 0), 0);
    }
    // All zero for the missing file, which does no harm: it is compared only in the cases that
    // expect no change, and each of those has a file.
    const struct stat before = lstat_of(path);
    std::string entry = path;
    if (c.through_link) {
      entry = dir.path("link");
      ASSERT_EQ(symlink("out.bin", entry.c_str()), 0);
    }
    // Starts as the opposite of the expected answer, so that a call which never sets it fails the
    // check.
    bool changed = !c.changed;
    ASSERT_TRUE(atomic_write_if_changed(entry.c_str(), c.bytes.data(), c.bytes.size(), &changed))
        << std::strerror(errno);
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(read_file(path), c.bytes);
    const struct stat after = lstat_of(path);
    if (!c.changed) {
      EXPECT_EQ(after.st_ino, before.st_ino);
      // utimensat takes the access time first and the modification time second, hence index 1.
      // Reading the file above may move the access time, so that one is not compared.
      EXPECT_EQ(after.st_mtim.tv_sec, long_ago[1].tv_sec);
    }
    if (c.through_link) {
      EXPECT_TRUE(S_ISLNK(lstat_of(entry).st_mode));
    }
    EXPECT_EQ(names_in(dir.root()), c.through_link ? (Names{"link", "out.bin"}) : Names{"out.bin"});
  }
}

// A file that already holds the bytes needs no write, so one that may not be written is no
// failure; one that needs the write fails as atomic_write_bytes does.
TEST(AtomicWriteTest, WriteIfChangedToAReadOnlyFileFailsOnlyWhenItMustWrite) {
  for (const std::string& bytes : {kOld, std::string("new")}) {
    SCOPED_TRACE(bytes);
    TempDir dir;
    const std::string path = dir.write("out.bin", kOld);
    ASSERT_TRUE(hand_over(dir.root().string()) && hand_over(path));
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const int status = in_child([&] {
      if (!become_ordinary_user()) return 100;
      // Starts as true, so both good outcomes need the call to clear it: 101 means a failure that
      // still reports a change, 102 a success that claims to have written.
      bool changed = true;
      if (!atomic_write_if_changed(path.c_str(), bytes.data(), bytes.size(), &changed)) {
        return changed ? 101 : errno;
      }
      return changed ? 102 : 0;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), bytes == kOld ? 0 : EACCES);
    expect_only_previous(dir);
  }
}

// /dev/null reads as empty, but holds nothing: writing to a device is never skipped.
TEST(AtomicWriteTest, WriteIfChangedAlwaysWritesADevice) {
  bool changed = false;
  EXPECT_TRUE(atomic_write_if_changed("/dev/null", "", 0, &changed)) << std::strerror(errno);
  EXPECT_TRUE(changed);
}

TEST(AtomicWriteTest, LinkChainEndsAfterFortyLinks) {
  for (int links : {40, 41}) {
    SCOPED_TRACE(links);
    TempDir dir;
    dir.write("out.bin", kOld);
    // Builds link1 -> out.bin, link2 -> link1 and so on. next ends as the newest link, so writing
    // through it follows exactly `links` links. The limit of 40 is the one Linux has for resolving
    // a path.
    std::string next = "out.bin";
    for (int i = 1; i <= links; ++i) {
      const std::string name = "link" + std::to_string(i);
      ASSERT_EQ(symlink(next.c_str(), dir.path(name).c_str()), 0);
      next = name;
    }
    const bool written = atomic_write_bytes(dir.path(next).c_str(), "new", 3);
    if (links == 40) {
      EXPECT_TRUE(written) << std::strerror(errno);
    } else {
      EXPECT_FALSE(written);
      EXPECT_EQ(errno, ELOOP);
    }
    EXPECT_EQ(read_file(dir.path("out.bin")), written ? "new" : kOld);
  }
}

TEST(AtomicWriteTest, WriteOverTheFileSizeLimitLeavesThePreviousFile) {
  for (bool in_pieces : {false, true}) {
    SCOPED_TRACE(in_pieces ? "in pieces" : "in one write");
    TempDir dir;
    const std::string path = dir.write("out.bin", kOld);
    const int status = in_child([&] {
      // Writing past the limit raises SIGXFSZ, which by default ends the process. The test wants
      // the write to return EFBIG instead, so the handlers go in before the limit is set.
      atomic_write_install_signal_handlers();
      // Both the soft and the hard limit are lowered, which an ordinary process cannot take back;
      // the child keeps this away from the other tests.
      const rlimit limit = {16384, 16384};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
      return write_large(path, 65536, in_pieces);
    });
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    expect_write_error(WEXITSTATUS(status), EFBIG, in_pieces);
    expect_only_previous(dir);
  }
}

// A 64 KiB file system mounted on a scratch folder.
class FullFileSystemTest : public ::testing::Test {
 protected:
  // A skip in SetUp leaves out the test body, but TearDown still runs; `mounted` tells it whether
  // there is anything to unmount.
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    if (mount("tmpfs", dir.root().c_str(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
    }
    mounted = true;
  }
  void TearDown() override {
    // MNT_DETACH works even while something still uses the file system. It happens before `dir` is
    // destroyed, so the folder is an ordinary one again by then.
    if (mounted) umount2(dir.root().c_str(), MNT_DETACH);
  }
  TempDir dir;
  bool mounted = false;
};

TEST_F(FullFileSystemTest, WriteThatDoesNotFitLeavesThePreviousFile) {
  for (bool in_pieces : {false, true}) {
    SCOPED_TRACE(in_pieces ? "in pieces" : "in one write");
    // Both passes share one file system, so a temporary left by the first would also take room
    // from the second.
    const std::string path = dir.write("out.bin", kOld);
    // 128 KiB is twice what the file system holds, so the write cannot fit however little the
    // previous file takes.
    expect_write_error(write_large(path, 128 * 1024, in_pieces), ENOSPC, in_pieces);
    expect_only_previous(dir);
  }
}

// Writes `size` bytes over dir/out.bin (which the ordinary user may write) from a folder that
// takes no new file from that user, so that the file is written in place; `file_size_limit`
// (bytes) is set for the writer when 0 or more. Returns the wait status of the writer, which
// exits with 0 or the errno of the failure.
int write_in_place(const TempDir& dir, size_t size, bool in_pieces, long file_size_limit = -1) {
  const std::string path = dir.path("out.bin");
  // Only the file is handed over. With mode 0555 the folder refuses new names to its owner and to
  // nobody alike, so no temporary can be made. The -1 does not pass WIFEXITED, so a failed setup
  // stops the caller.
  if (!hand_over(path) || chmod(dir.root().c_str(), 0555) != 0) return -1;
  const int status = in_child([&] {
    atomic_write_install_signal_handlers();
    if (!become_ordinary_user()) return 100;
    // With the default of -1 this value is built but not used, as the next line shows; the writer
    // then keeps the limits it inherited.
    const rlimit limit = {rlim_t(file_size_limit), rlim_t(file_size_limit)};
    if (file_size_limit >= 0 && setrlimit(RLIMIT_FSIZE, &limit) != 0) return 101;
    return write_large(path, size, in_pieces);
  });
  // Gives write permission back, so that an ordinary test user can create and remove files in the
  // folder again.
  chmod(dir.root().c_str(), 0700);
  return status;
}

TEST_F(FullFileSystemTest, InPlaceWriteThatDoesNotFitLeavesThePreviousFile) {
  for (bool in_pieces : {false, true}) {
    SCOPED_TRACE(in_pieces ? "in pieces" : "in one write");
    dir.write("out.bin", kOld);
    const int status = write_in_place(dir, 128 * 1024, in_pieces);
    ASSERT_TRUE(WIFEXITED(status));
    expect_write_error(WEXITSTATUS(status), ENOSPC, in_pieces);
    // There is no temporary to throw away here, so this requires that a commit short of room fails
    // with the old bytes still in the file.
    expect_only_previous(dir);
  }
}

TEST(AtomicWriteTest, InPlaceWriteOverTheFileSizeLimitLeavesThePreviousFile) {
  for (bool in_pieces : {false, true}) {
    SCOPED_TRACE(in_pieces ? "in pieces" : "in one write");
    TempDir dir;
    dir.write("out.bin", kOld);
    // The limit of 16384 is the only obstacle to the 65536 bytes, unlike the full file system
    // above. It is set in the writer alone, so the parent's own files are not affected.
    const int status = write_in_place(dir, 65536, in_pieces, 16384);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    expect_write_error(WEXITSTATUS(status), EFBIG, in_pieces);
    expect_only_previous(dir);
  }
}

// Up to the limit is no failure, and a shorter file is cut to the new bytes.
TEST(AtomicWriteTest, InPlaceWriteUpToTheFileSizeLimitReplacesTheContent) {
  for (size_t size : {size_t(16384), size_t(10)}) {
    SCOPED_TRACE(size);
    TempDir dir;
    // The 20000 old bytes lie beyond the writer's limit of 16384, which is no obstacle: the limit
    // stops writing past it, not the existence of a longer file. Being longer than both sizes, the
    // file also shows any 'o' left behind the new bytes.
    dir.write("out.bin", std::string(20000, 'o'));
    const int status = write_in_place(dir, size, false, 16384);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << std::strerror(WEXITSTATUS(status));
    EXPECT_EQ(read_file(dir.path("out.bin")), std::string(size, 'n'));
  }
}

// Nothing reaches a file written in place before commit, so giving up leaves it whole.
TEST(AtomicWriteTest, AbandonedInPlaceWriteLeavesThePreviousFile) {
  TempDir dir;
  const std::string path = dir.write("out.bin", kOld);
  ASSERT_TRUE(hand_over(path) && chmod(dir.root().c_str(), 0555) == 0);
  const int status = in_child([&] {
    if (!become_ordinary_user()) return 100;
    AtomicWrite w;
    if (!atomic_write_open(&w, path.c_str())) return errno;
    // Makes sure that the write is an in-place one; going through a temporary would also leave the
    // old file whole and prove nothing here.
    if (!w.direct) return 101;
    std::fputs("new", w.file);
    // Pushes the bytes out of the stdio buffer, so that they would show in out.bin if the stream
    // led straight to it.
    std::fflush(w.file);
    atomic_write_abandon(&w);
    return 0;
  });
  chmod(dir.root().c_str(), 0700);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  expect_only_previous(dir);
}

struct PermissionCase {
  const char* name;
  mode_t folder;
  int file;   // the mode of the existing out.bin, or -1 for none
  int error;  // what the write fails with, or 0
};

// Renaming over a file asks for write permission on its folder, not on the file, so a plain
// temporary and rename would replace the 0444 file. The write must refuse with EACCES, as opening
// that file for writing would.
const PermissionCase kPermissionCases[] = {
    {"a writable file in a read-only folder is written in place", 0555, 0666, 0},
    {"a read-only file is never replaced", 0755, 0444, EACCES},
    {"a read-only folder takes no new file", 0555, -1, EACCES},
};

TEST(AtomicWriteTest, PermissionsAreThoseOfWritingTheFileItself) {
  for (const PermissionCase& c : kPermissionCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.path("out.bin");
    if (c.file >= 0) {
      dir.write("out.bin", kOld);
      ASSERT_TRUE(hand_over(path));
      ASSERT_EQ(chmod(path.c_str(), mode_t(c.file)), 0);
    }
    ASSERT_TRUE(hand_over(dir.root().string()));
    // The folder's mode comes last, because 0555 would keep an ordinary test user from creating
    // out.bin above.
    ASSERT_EQ(chmod(dir.root().c_str(), c.folder), 0);
    const ino_t before = lstat_of(path).st_ino;
    const int status = in_child([&] {
      if (!become_ordinary_user()) return 100;
      return atomic_write_bytes(path.c_str(), "new", 3) ? 0 : errno;
    });
    chmod(dir.root().c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.error);
    if (c.file >= 0) {
      EXPECT_EQ(read_file(path), c.error ? kOld : "new");
      // The inode stays for two different reasons: the writable file is written in place, and the
      // read-only one is not written at all.
      EXPECT_EQ(lstat_of(path).st_ino, before);
    }
    EXPECT_EQ(names_in(dir.root()), c.file >= 0 ? Names{"out.bin"} : Names{});
  }
}

TEST(AtomicWriteTest, DevicesAreWrittenInPlace) {
  const std::pair<const char*, int> cases[] = {{"/dev/null", 0}, {"/dev/full", ENOSPC}};
  for (const auto& [device, error] : cases) {
    SCOPED_TRACE(device);
    // Passes over a device that the system running the tests does not provide.
    if (!file_exists(device)) continue;
    const bool written = atomic_write_bytes(device, "new", 3);
    EXPECT_EQ(written, error == 0);
    if (!written) {
      EXPECT_EQ(errno, error);
    }
    // Under root, a temporary renamed over the device would succeed and leave a regular file
    // there; finding a character device rules that out.
    EXPECT_TRUE(S_ISCHR(lstat_of(device).st_mode));
  }
}

TEST(AtomicWriteTest, FifoIsWrittenInPlace) {
  TempDir dir;
  const std::string path = dir.path("pipe");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // The reader must be there first, since opening a FIFO for writing normally waits for one.
  // O_NONBLOCK lets this open return without a writer, in the same process.
  const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(atomic_write_bytes(path.c_str(), "new", 3)) << std::strerror(errno);
  // Filled with zeros, so the 3 bytes read are followed by a terminator and can be compared as a
  // string.
  char got[8] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 3);
  close(reader);
  EXPECT_STREQ(got, "new");
  EXPECT_EQ(names_in(dir.root()), Names{"pipe"});
}

// /dev/stdout is such a path: a link to /proc/self/fd/1.
TEST(AtomicWriteTest, PathsThroughProcAndDevFdAreWrittenThroughTheOpenFile) {
  TempDir dir;
  const std::string path = dir.write("out.bin", kOld);
  const int fd = open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  const std::string number = std::to_string(fd);
  ASSERT_EQ(symlink(("/dev/fd/" + number).c_str(), dir.path("link").c_str()), 0);
  const ino_t before = lstat_of(path).st_ino;
  for (const std::string& entry :
       {"/dev/fd/" + number, "/proc/self/fd/" + number, dir.path("link")}) {
    SCOPED_TRACE(entry);
    // Each pass writes its own path as the content, so the bytes left by the pass before cannot be
    // taken for success.
    EXPECT_TRUE(atomic_write_bytes(entry.c_str(), entry.data(), entry.size()))
        << std::strerror(errno);
    EXPECT_EQ(read_file(path), entry);
    // Such a path reads as a link to out.bin, so following it by name would find the file and
    // could replace it. The unchanged inode shows that the open file itself was written.
    EXPECT_EQ(lstat_of(path).st_ino, before);
    EXPECT_EQ(names_in(dir.root()), (Names{"link", "out.bin"}));
  }
  close(fd);
}

TEST(AtomicWriteTest, AbandonedWriteLeavesThePreviousFileAndErrno) {
  TempDir dir;
  const std::string path = dir.write("out.bin", kOld);
  AtomicWrite w;
  ASSERT_TRUE(atomic_write_open(&w, path.c_str()));
  std::fputs("new", w.file);
  // Stands for the error of a failed write. A caller cleans up first and reports errno afterwards,
  // so abandoning must not change it.
  errno = ENOSPC;
  atomic_write_abandon(&w);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(w.file, nullptr);
  expect_only_previous(dir);
}

TEST(AtomicWriteTest, TemporaryIsNamedAfterTheTargetWithinNameMax) {
  std::string accents;
  // Each letter takes two bytes, so 127 of them make 254, and 255 with the "a" in front. Both fit
  // Linux's NAME_MAX of 255 but leave no room for what a temporary's name adds.
  for (int i = 0; i < 127; ++i) accents += "\xc3\xa9";
  // Both parities of the room left for the name, so that one of them cuts inside a letter.
  for (const std::string& name :
       {std::string("hero.png"), std::string(NAME_MAX, 'a'), accents, "a" + accents}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::string path = dir.write(name, kOld);
    AtomicWrite w;
    ASSERT_TRUE(atomic_write_open(&w, path.c_str())) << std::strerror(errno);
    const fs::path temporary = w.temporary;
    EXPECT_TRUE(fs::exists(temporary));
    EXPECT_EQ(temporary.parent_path(), dir.root());
    const std::string base = temporary.filename().string();
    EXPECT_LE(base.size(), size_t(NAME_MAX));
    ASSERT_EQ(base[0], '.');
    // Takes out the part between the leading dot and the last ".tmp-". For hero.png that marker is
    // at index 9, so 8 characters from index 1 give the whole name back.
    const std::string kept = base.substr(1, base.rfind(".tmp-") - 1);
    EXPECT_TRUE(name.starts_with(kept)) << base;
    // Shortened only as far as needed, and never inside a letter.
    EXPECT_TRUE(kept == name || base.size() >= size_t(NAME_MAX) - 3) << base;
    // In UTF-8 the bytes after a letter's first have 10 as their top bits. The first byte cut off
    // must not be one of them, or half a letter would stay in the name.
    EXPECT_TRUE(kept == name || (name[kept.size()] & 0xC0) != 0x80) << base;
    std::fputs("new", w.file);
    ASSERT_TRUE(atomic_write_commit(&w)) << std::strerror(errno);
    EXPECT_EQ(read_file(path), "new");
    EXPECT_EQ(names_in(dir.root()), Names{name});
  }
}

TEST(AtomicWriteTest, TakenTemporaryNameIsPassedOver) {
  TempDir dir;
  const std::string path = dir.write("out.bin", kOld);
  AtomicWrite first;
  ASSERT_TRUE(atomic_write_open(&first, path.c_str()));
  const std::string used = first.temporary;
  atomic_write_abandon(&first);
  // The next name differs in its counter, the last number.
  const size_t dash = used.rfind('-');
  // Predicts the name that the next open tries first: one ending in "-7" is followed by one ending
  // in "-8". This holds because nothing else is opened between the abandoned write and the one
  // below.
  const std::string next =
      used.substr(0, dash + 1) + std::to_string(std::stoul(used.substr(dash + 1)) + 1);
  const std::string squatter = fs::path(next).filename().string();
  dir.write(squatter, "someone else's");
  ASSERT_TRUE(atomic_write_bytes(path.c_str(), "new", 3)) << std::strerror(errno);
  // The file in the way must keep its content: a write may neither reuse nor remove a name that it
  // did not create.
  EXPECT_EQ(read_file(next), "someone else's");
  EXPECT_EQ(read_file(path), "new");
  EXPECT_EQ(names_in(dir.root()), (Names{squatter, "out.bin"}));
}

TEST(AtomicWriteTest, OpenTemporariesAreLimitedToTheSignalTable) {
  TempDir dir;
  AtomicWrite writes[kAtomicWriteSlots + 1];
  for (int i = 0; i < kAtomicWriteSlots; ++i) {
    ASSERT_TRUE(atomic_write_open(&writes[i], dir.path(std::to_string(i)).c_str()));
  }
  AtomicWrite& extra = writes[kAtomicWriteSlots];
  // The refused open must leave `extra` fit for another try, which succeeds as soon as abandoning
  // a write frees a slot.
  EXPECT_FALSE(atomic_write_open(&extra, dir.path("extra").c_str()));
  EXPECT_EQ(errno, EMFILE);
  atomic_write_abandon(&writes[0]);
  EXPECT_TRUE(atomic_write_open(&extra, dir.path("extra").c_str()));
  // writes[0] was already abandoned above, so this also needs a second abandon of the same write
  // to be harmless.
  for (AtomicWrite& w : writes) atomic_write_abandon(&w);
  EXPECT_EQ(names_in(dir.root()), Names{});
}

// A signal, and whether the process starts out ignoring it, as a program started by nohup ignores
// SIGHUP.
struct SignalCase {
  int signal;
  bool inherited_ignored;
};

TEST(AtomicWriteTest, SignalRemovesTheOpenTemporaryAndEndsTheProcess) {
  for (SignalCase c : {SignalCase{SIGINT, false}, SignalCase{SIGTERM, false},
                       SignalCase{SIGHUP, false}, SignalCase{SIGHUP, true}}) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.inherited_ignored ? ", ignored" : ""));
    TempDir dir;
    const std::string path = dir.write("out.bin", kOld);
    const int status = in_child([&] {
      // Must come before the handlers are installed, since a signal found ignored has to stay
      // ignored. Setting SIG_DFL otherwise makes the case independent of what the test runner
      // passed on.
      std::signal(c.signal, c.inherited_ignored ? SIG_IGN : SIG_DFL);
      atomic_write_install_signal_handlers();
      AtomicWrite w;
      if (!atomic_write_open(&w, path.c_str())) return 1;
      std::fputs("new", w.file);
      std::fflush(w.file);
      // Without a temporary on disk at this point, its absence afterwards would prove nothing.
      if (access(w.temporary, F_OK) != 0) return 2;
      raise(c.signal);
      // Meant to be reached only when the signal is ignored; the write then goes on to its normal
      // end.
      return atomic_write_commit(&w) ? 0 : 3;
    });
    if (c.inherited_ignored) {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(read_file(path), "new");
      EXPECT_EQ(names_in(dir.root()), Names{"out.bin"});
    } else {
      // The process must die of the signal itself, not exit with a code, so that whoever waits for
      // it learns the real cause.
      ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), c.signal);
      expect_only_previous(dir);
    }
  }
}

TEST(AtomicWriteTest, ProcessKilledInTheMiddleOfAWriteLeavesThePreviousFile) {
  TempDir dir;
  const std::string path = dir.write("out.bin", kOld);
  int halfway[2];
  ASSERT_EQ(pipe(halfway), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    const std::string chunk(65536, 'n');
    AtomicWrite w;
    if (!atomic_write_open(&w, path.c_str())) _exit(1);
    // 64 chunks of 64 KiB make 4 MiB, far more than stdio buffers, so much of the new content is
    // already written out when the process dies.
    for (int i = 0; i < 64; ++i) {
      if (std::fwrite(chunk.data(), 1, chunk.size(), w.file) != chunk.size()) _exit(2);
    }
    std::fflush(w.file);
    if (write(halfway[1], "h", 1) != 1) _exit(3);
    // Waits here, with the write neither committed nor abandoned, until the parent kills it.
    pause();
    _exit(4);
  }
  // The parent gives up its writing end, so that the read below returns 0 if the child exits
  // early. With that end open it would wait forever.
  close(halfway[1]);
  char byte = 0;
  const ssize_t got = read(halfway[0], &byte, 1);
  kill(pid, SIGKILL);
  close(halfway[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // The assertions come after the child is reaped and the pipe closed, so a failure leaves neither
  // behind. A got of 1 means that the child had written everything and was killed before any
  // commit.
  ASSERT_EQ(got, 1);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  // Nothing can remove the temporary after SIGKILL; the target is what counts.
  EXPECT_EQ(read_file(path), kOld);
}

}  // namespace
