/*
 * Tests for GLibSource, an owning handle to a GSource attached to the default main context.
 * Sources come from an idle source whose callback returns G_SOURCE_CONTINUE, so a live one fires
 * on every iteration. A fire count that stays flat shows that letting go, moving over or reset()
 * removed it from the context.
 */
#include "platform/runloop/GLibSource.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <utility>

namespace {

using platform::GLibSource;

gboolean countFire(gpointer data)
{
    ++*static_cast<int*>(data);
    return G_SOURCE_CONTINUE;
}

GLibSource readySource(int& fires)
{
    GLibSource source(g_idle_source_new());
    g_source_set_callback(source.get(), &countFire, &fires, nullptr);
    source.attach();
    return source;
}

// This loop ends only when an iteration dispatches nothing, so it would never return while a
// counting idle source stayed attached.
void iterate()
{
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

TEST(GLibSourceTest, FiresWhileHeldAndNeverAfterItsOwnerLetsGo)
{
    int fires = 0;
    {
        GLibSource source = readySource(fires);
        EXPECT_TRUE(source.isActive());
        g_main_context_iteration(nullptr, FALSE);
        EXPECT_EQ(fires, 1);
    }
    iterate();
    EXPECT_EQ(fires, 1);
}

TEST(GLibSourceTest, MovingKeepsOneSourceAndAssigningDropsTheOldOne)
{
    int firstFires = 0;
    int secondFires = 0;
    GLibSource first = readySource(firstFires);
    GLibSource moved(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_TRUE(moved.isActive());
    // Assigning over the moved-to handle must detach the first source, which is why firstFires
    // stays 0.
    moved = readySource(secondFires);
    g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(firstFires, 0);
    EXPECT_EQ(secondFires, 1);
    moved.reset();
    EXPECT_FALSE(moved.isActive());
    iterate();
    EXPECT_EQ(secondFires, 1);
}

} // namespace
