// The drive table is read again only when a mount or a device may have changed.
#include <gtest/gtest.h>

#include "machine/linux/mount_watch.h"

namespace orb {
namespace {

TEST(MountWatch, TheFirstLookSaysChangedAndAQuietTableDoesNot) {
    MountWatch watch;
    EXPECT_TRUE(watch.changed());
    // Nothing is mounted or unmounted in between (the unmount of a shown drive is followed
    // end to end, in a private mount namespace, by the live figures test).
    EXPECT_FALSE(watch.changed());
    EXPECT_FALSE(watch.changed());
}

} // namespace
} // namespace orb
