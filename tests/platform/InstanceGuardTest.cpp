/*
 * Exercises the one-instance-per-name guard by building several guards in one process: the first
 * to take a name owns it, and a later one finds it taken and asks the owner to raise. Ownership
 * lasts as long as the guard object, so scopes and declaration order decide each result.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/instance.h"
#include "support/ForeignNameHolder.h"
#include "support/ScopedEnv.h"

namespace {

// The process id keeps test runs that overlap on one machine from taking each other's names.
std::string UniqueName(const char* tag) {
    return std::string("trovika-test-") + tag + "." + std::to_string(getpid());
}

TEST(InstanceGuard, SecondInstanceAsksTheFirstToRaise) {
    std::mutex m;
    std::condition_variable cv;
    int raises = 0;
    const std::string name = UniqueName("raise");
    // The callback captures m, cv and raises by reference; they are declared before the guard and
    // so are destroyed after it.
    platform::InstanceGuard first(name, [&] {
        std::lock_guard<std::mutex> g(m);
        ++raises;
        cv.notify_all();
    });
    ASSERT_TRUE(first.IsFirst());
    {
        platform::InstanceGuard second(name, [] { FAIL() << "the second never listens"; });
        EXPECT_FALSE(second.IsFirst());
        EXPECT_TRUE(second.AskedToRaise());
    }
    // The raise may come before or after this point: the predicate catches an earlier one, and the
    // wait allows ten seconds for a later one.
    std::unique_lock<std::mutex> lock(m);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return raises == 1; }));
}

TEST(InstanceGuard, NameIsFreeAgainWhenTheFirstEnds) {
    const std::string name = UniqueName("again");
    { platform::InstanceGuard first(name, nullptr); }
    platform::InstanceGuard next(name, nullptr);
    EXPECT_TRUE(next.IsFirst());
    EXPECT_FALSE(next.AskedToRaise());
}

// Another user's process on our name (the abstract namespace is shared by all
// users) neither stops this user's first start nor gets asked to raise; the
// second start of this user still finds the first.
TEST(InstanceGuard, NameHeldByAnotherUserIsPassedOver) {
    const std::string name = UniqueName("foreign");
    ForeignNameHolder other(name);
    if (!other.Held()) GTEST_SKIP() << "needs root to run a process as another user";
    platform::InstanceGuard first(name, nullptr);
    EXPECT_TRUE(first.IsFirst());
    EXPECT_FALSE(first.AskedToRaise());
    // The first guard is still alive here, so the second must find it despite the foreign holder.
    platform::InstanceGuard second(name, nullptr);
    EXPECT_FALSE(second.IsFirst());
    EXPECT_TRUE(second.AskedToRaise());
}

TEST(InstanceGuard, NameCarriesTheProductAndTheUser) {
    ScopedEnv name("TROVIKA_INSTANCE_NAME", nullptr);
    EXPECT_EQ(platform::InstanceName("Trovika"), "Trovika." + std::to_string(getuid()));
}

}  // namespace
