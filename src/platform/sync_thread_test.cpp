/*
 * Follows real descriptors through SyncThread, from the request to the result that Finish hands
 * out and forgets.
 */
#include "platform/sync_thread.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "support/temp_dir.h"

namespace vnt {
namespace {

TEST(SyncThread, StartedSyncsGiveTheirResultsOnceAndUnstartedOnesAreMadeOnFinish) {
  test::TempDir dir;
  const int a = open((dir / "a").c_str(), O_RDWR | O_CREAT, 0644);
  const int b = open((dir / "b").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  SyncThread thread;
  thread.Start(a);
  thread.Start(a);  // asked once
  thread.Start(b);
  EXPECT_TRUE(thread.Started(a));
  // Taken out of order: the result of a stays stored until its own Finish.
  EXPECT_EQ(thread.Finish(b), 0);
  EXPECT_EQ(thread.Finish(a), 0);
  EXPECT_FALSE(thread.Started(a));
  EXPECT_EQ(thread.Finish(a), 0) << "a new sync, made now";
  close(a);
  close(b);
  // The earlier result is gone, so this is a new fsync, on a closed descriptor, and its errno
  // comes back.
  EXPECT_EQ(thread.Finish(a), EBADF);
  thread.Start(b);  // still asked when the thread ends: it is made before
}

}  // namespace
}  // namespace vnt
