// The cores tarnwick-fold takes as its default -j: the CPU affinity, and the
// control groups' quota read from /proc and the group files, laid out here as
// a fixture folder for each kind of system.
#include "cpu_quota.h"
#include "system.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(CpuQuotaTest, ReadsTheQuotaFiles) {
    struct Case {
        const char* text;
        unsigned cores;
    };
    const Case cpuMax[] = {
        {"max 100000\n", 0},     {"200000 100000\n", 2}, {"150000 100000\n", 2},
        {"100000 100000", 1},    {"1 100000\n", 1},      {"50000 100000\n", 1},
        {"1500000 100000\n", 15}, {"", 0},               {"max\n", 0},
        {"100000\n", 0},         {"-1 100000\n", 0},     {"100000 0\n", 0},
        {"12ab 100000\n", 0},    {"100000 100000 7\n", 0},
    };
    for (const Case& c : cpuMax) EXPECT_EQ(CoresOfCpuMax(c.text), c.cores) << '"' << c.text << '"';

    EXPECT_EQ(CoresOfCfsQuota("-1\n", "100000\n"), 0u);
    EXPECT_EQ(CoresOfCfsQuota("250000\n", "100000\n"), 3u);
    EXPECT_EQ(CoresOfCfsQuota("100000\n", "100000\n"), 1u);
    EXPECT_EQ(CoresOfCfsQuota("100000\n", "0\n"), 0u);
    EXPECT_EQ(CoresOfCfsQuota("many\n", "100000\n"), 0u);
}

class CgroupTest : public testing::Test {
protected:
    std::string root;

    void SetUp() override {
        char pattern[] = "/tmp/fold-cgroup-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    void Write(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(root + path).parent_path());
        std::ofstream(root + path) << text;
    }
    // A mountinfo line for a control group file system at `mountPoint` (as
    // mountinfo writes it) showing the hierarchy from `mountRoot`.
    static std::string Mount(const std::string& mountRoot, const std::string& mountPoint,
                             const std::string& type, const std::string& options) {
        return "35 24 0:30 " + mountRoot + " " + mountPoint +
               " rw,nosuid,nodev,noexec,relatime shared:9 - " + type + " " + type + " " + options +
               "\n";
    }
    static std::string OtherMounts() {
        return "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
               "23 22 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n";
    }
};

// A systemd unit's quota above the process's own group: the least over the
// group and its parents counts.
TEST_F(CgroupTest, UnifiedHierarchyTakesTheLeastLimitAbove) {
    Write("/proc/self/cgroup", "0::/user.slice/user-0.slice/session-3.scope\n");
    Write("/proc/self/mountinfo",
          OtherMounts() + Mount("/", "/sys/fs/cgroup", "cgroup2", "rw,nsdelegate"));
    Write("/sys/fs/cgroup/user.slice/user-0.slice/session-3.scope/cpu.max", "max 100000\n");
    Write("/sys/fs/cgroup/user.slice/user-0.slice/cpu.max", "600000 100000\n");
    Write("/sys/fs/cgroup/user.slice/cpu.max", "250000 100000\n");
    EXPECT_EQ(CgroupCoreLimit(root), 3u);
}

TEST_F(CgroupTest, AContainersOwnGroup) {
    struct Case {
        const char* name;
        const char* groupPath; // in /proc/self/cgroup
        const char* mountRoot; // the hierarchy's folder the mount shows
    };
    // With a cgroup namespace the process's group is the mount's top; without
    // one the mount shows the container's group by its full path.
    const Case cases[] = {
        {"namespaced", "/", "/"},
        {"not namespaced", "/system.slice/docker-1f2e.scope", "/system.slice/docker-1f2e.scope"},
        {"hidden above the mount", "/../../other", "/system.slice/docker-1f2e.scope"},
    };
    for (const Case& c : cases) {
        Write("/proc/self/cgroup", std::string("0::") + c.groupPath + "\n");
        Write("/proc/self/mountinfo",
              OtherMounts() + Mount(c.mountRoot, "/sys/fs/cgroup", "cgroup2", "rw"));
        Write("/sys/fs/cgroup/cpu.max", "200000 100000\n");
        EXPECT_EQ(CgroupCoreLimit(root), 2u) << c.name;
    }
}

TEST_F(CgroupTest, VersionOneCpuHierarchy) {
    Write("/proc/self/cgroup",
          "12:memory:/kubepods/pod7\n"
          "4:cpu,cpuacct:/kubepods/pod7/c1\n"
          "1:name=systemd:/kubepods/pod7/c1\n");
    Write("/proc/self/mountinfo",
          OtherMounts() +
              Mount("/", "/sys/fs/cgroup/memory", "cgroup", "rw,memory") +
              Mount("/", "/sys/fs/cgroup/cpu,cpuacct", "cgroup", "rw,cpu,cpuacct"));
    const std::string cpu = "/sys/fs/cgroup/cpu,cpuacct";
    Write(cpu + "/kubepods/pod7/c1/cpu.cfs_quota_us", "-1\n");
    Write(cpu + "/kubepods/pod7/c1/cpu.cfs_period_us", "100000\n");
    Write(cpu + "/kubepods/pod7/cpu.cfs_quota_us", "150000\n");
    Write(cpu + "/kubepods/pod7/cpu.cfs_period_us", "100000\n");
    Write(cpu + "/cpu.cfs_quota_us", "-1\n");
    Write(cpu + "/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(CgroupCoreLimit(root), 2u);
}

// Both hierarchies at once (a hybrid system): the smaller limit counts. A
// mount point with a space is written \040 in mountinfo.
TEST_F(CgroupTest, HybridTakesTheSmallerAndReadsEscapedMountPoints) {
    Write("/proc/self/cgroup", "3:cpu:/batch\n0::/batch\n");
    Write("/proc/self/mountinfo",
          OtherMounts() + Mount("/", "/sys/fs/cgroup/unified\\040tree", "cgroup2", "rw") +
              Mount("/", "/sys/fs/cgroup/cpu", "cgroup", "rw,cpu"));
    Write("/sys/fs/cgroup/unified tree/batch/cpu.max", "400000 100000\n");
    Write("/sys/fs/cgroup/cpu/batch/cpu.cfs_quota_us", "700000\n");
    Write("/sys/fs/cgroup/cpu/batch/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(CgroupCoreLimit(root), 4u);
    Write("/sys/fs/cgroup/cpu/batch/cpu.cfs_quota_us", "100000\n");
    EXPECT_EQ(CgroupCoreLimit(root), 1u);
}

TEST_F(CgroupTest, NoLimitOrNothingToRead) {
    EXPECT_EQ(CgroupCoreLimit(root), 0u); // no /proc at all
    Write("/proc/self/cgroup", "0::/init.scope\n");
    EXPECT_EQ(CgroupCoreLimit(root), 0u); // no mountinfo
    Write("/proc/self/mountinfo", OtherMounts());
    EXPECT_EQ(CgroupCoreLimit(root), 0u); // the hierarchy is not mounted
    Write("/proc/self/mountinfo", OtherMounts() + Mount("/", "/sys/fs/cgroup", "cgroup2", "rw"));
    EXPECT_EQ(CgroupCoreLimit(root), 0u); // no cpu.max (the root group has none)
    Write("/sys/fs/cgroup/init.scope/cpu.max", "max 100000\n");
    EXPECT_EQ(CgroupCoreLimit(root), 0u);
    Write("/proc/self/cgroup", "garbage\n\n::\n");
    EXPECT_EQ(CgroupCoreLimit(root), 0u);
}

// The CPUs this thread may run on, in order.
std::vector<int> AllowedCpus() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    std::vector<int> cpus;
    if (::sched_getaffinity(0, sizeof mask, &mask) != 0) return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &mask)) cpus.push_back(cpu);
    return cpus;
}

// Under an affinity of one or two CPUs (as `taskset -c 0,1` gives) the count
// follows the affinity, not the machine; the quota can only lower it.
TEST(UsableCoresTest, FollowsTheAffinity) {
    const std::vector<int> allowed = AllowedCpus();
    ASSERT_FALSE(allowed.empty());
    const unsigned limit = CgroupCoreLimit();
    const auto expected = [&](unsigned cpus) { return limit ? std::min(cpus, limit) : cpus; };
    EXPECT_EQ(UsableCores(), expected(static_cast<unsigned>(allowed.size())));
    for (const std::size_t count : {std::size_t(1), std::size_t(2)}) {
        if (count > allowed.size()) continue;
        // On a thread of its own, so that the test's thread keeps its affinity.
        unsigned seen = 0;
        std::thread([&] {
            cpu_set_t mask;
            CPU_ZERO(&mask);
            for (std::size_t i = 0; i < count; ++i) CPU_SET(allowed[i], &mask);
            ASSERT_EQ(::sched_setaffinity(0, sizeof mask, &mask), 0);
            seen = UsableCores();
        }).join();
        EXPECT_EQ(seen, expected(static_cast<unsigned>(count))) << count << " CPUs";
    }
}

} // namespace
