#include "cam/PtpOptim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

namespace
{
struct Site
{
  double x, y;
};

double siteDistance(RING_node_s* a, RING_node_s* b)
{
  const Site* p = static_cast<const Site*>(a->data);
  const Site* q = static_cast<const Site*>(b->data);
  return std::hypot(p->x - q->x, p->y - q->y);
}

// Sites on a 100 x 100 sheet from a fixed linear congruential sequence, so the instances are the
// same on every machine and library.
std::vector<Site> makeInstance(std::uint32_t seed, int count)
{
  std::vector<Site> sites;
  std::uint32_t     state = seed;
  auto              next  = [&state]()
  {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / static_cast<double>(1u << 24) * 100.0;
  };
  for (int i = 0; i < count; ++i)
  {
    const double x = next();
    sites.push_back({x, next()});
  }
  return sites;
}

double euclid(const Site& a, const Site& b)
{
  return std::hypot(a.x - b.x, a.y - b.y);
}

// Shortest open path that starts at site 0 and visits every site, by dynamic programming over the
// subsets of the other sites (Held-Karp).
double exactOpenPath(const std::vector<Site>& sites)
{
  const int           m    = static_cast<int>(sites.size()) - 1;
  const int           full = 1 << m;
  const double        inf  = std::numeric_limits<double>::infinity();
  std::vector<double> best(static_cast<std::size_t>(full) * m, inf);
  for (int j = 0; j < m; ++j)
    best[(1u << j) * m + j] = euclid(sites[0], sites[j + 1]);
  for (int set = 1; set < full; ++set)
    for (int j = 0; j < m; ++j)
    {
      const double here = best[static_cast<std::size_t>(set) * m + j];
      if (!(set & (1 << j)) || here == inf)
        continue;
      for (int k = 0; k < m; ++k)
        if (!(set & (1 << k)))
        {
          double& there = best[static_cast<std::size_t>(set | (1 << k)) * m + k];
          there         = std::min(there, here + euclid(sites[j + 1], sites[k + 1]));
        }
    }
  double answer = inf;
  for (int j = 0; j < m; ++j)
    answer = std::min(answer, best[static_cast<std::size_t>(full - 1) * m + j]);
  return answer;
}

struct RingOfSites
{
  explicit RingOfSites(std::vector<Site>& sites)
      : ring(RING_create_private(nullptr, 0, __FILE__, __LINE__))
  {
    for (Site& s : sites)
      nodes.push_back(RING_insert_after(ring, nullptr, &s));
  }
  ~RingOfSites() { RING_delete(ring); }

  // The data of the nodes in ring order, checked against the ring's own links and count.
  std::vector<const Site*> Order() const
  {
    std::vector<const Site*> order;
    const RING_node_s*       prev = nullptr;
    for (const RING_node_s* n = ring->first; n; prev = n, n = n->next)
    {
      EXPECT_EQ(n->prev, prev);
      order.push_back(static_cast<const Site*>(n->data));
    }
    EXPECT_EQ(ring->last, prev);
    EXPECT_EQ(static_cast<int>(order.size()), ring->count);
    return order;
  }

  static double Length(const std::vector<const Site*>& order)
  {
    double total = 0.0;
    for (std::size_t i = 1; i < order.size(); ++i)
      total += euclid(*order[i - 1], *order[i]);
    return total;
  }

  RING_header_s*            ring;
  std::vector<RING_node_s*> nodes;
};

// Every site appears exactly once: nothing lost, nothing repeated.
void expectPermutation(const std::vector<const Site*>& order, const std::vector<Site>& sites)
{
  ASSERT_EQ(order.size(), sites.size());
  std::set<const Site*> seen(order.begin(), order.end());
  EXPECT_EQ(seen.size(), sites.size());
  for (const Site& s : sites)
    EXPECT_TRUE(seen.count(&s)) << "site lost";
}
} // namespace

TEST(PtpOptim, TwelvePointPathsStayNearTheExactOptimum)
{
  double sumOfRatios = 0.0;
  for (std::uint32_t seed = 1; seed <= 10; ++seed)
  {
    SCOPED_TRACE(::testing::Message() << "instance " << seed);
    std::vector<Site> sites = makeInstance(seed, 12);
    RingOfSites       r(sites);
    const double      input = RingOfSites::Length(r.Order());

    ASSERT_EQ(PtpOptim(r.ring, 1, r.nodes.front(), nullptr, siteDistance), 1);

    const std::vector<const Site*> order = r.Order();
    expectPermutation(order, sites);
    EXPECT_EQ(order.front(), &sites.front()) << "fixed start moved";
    const double found = RingOfSites::Length(order);
    const double exact = exactOpenPath(sites);
    EXPECT_LE(found, input + 1e-9);
    EXPECT_GE(found, exact - 1e-9);
    sumOfRatios += found / exact;
  }
  EXPECT_LE(sumOfRatios / 10.0, 1.02);
}

TEST(PtpOptim, NeverLongerThanTheInputOrder)
{
  // Sites already in their best order along a line: the ring must stay exactly as it was, with
  // and without the improvement pass, and with a free start.
  std::vector<Site> sites;
  for (int i = 0; i < 8; ++i)
    sites.push_back({i * 10.0, 0.0});
  for (int option : {0, 1})
    for (bool fixedStart : {true, false})
    {
      SCOPED_TRACE(::testing::Message() << "option " << option << " fixed " << fixedStart);
      RingOfSites r(sites);
      ASSERT_EQ(
          PtpOptim(r.ring, option, fixedStart ? r.nodes.front() : nullptr, nullptr, siteDistance),
          1);
      const std::vector<const Site*> order = r.Order();
      for (std::size_t i = 0; i < sites.size(); ++i)
        EXPECT_EQ(order[i], &sites[i]);
    }
}

TEST(PtpOptim, FreeStartAndFixedEnd)
{
  std::vector<Site> sites = makeInstance(77, 12);
  {
    RingOfSites  r(sites);
    const double input = RingOfSites::Length(r.Order());
    ASSERT_EQ(PtpOptim(r.ring, 1, nullptr, nullptr, siteDistance), 1);
    const std::vector<const Site*> order = r.Order();
    expectPermutation(order, sites);
    EXPECT_LT(RingOfSites::Length(order), input);
  }
  {
    RingOfSites  r(sites);
    RING_node_s* start = r.nodes[3];
    RING_node_s* end   = r.nodes[7];
    ASSERT_EQ(PtpOptim(r.ring, 1, start, end, siteDistance), 1);
    const std::vector<const Site*> order = r.Order();
    expectPermutation(order, sites);
    EXPECT_EQ(order.front(), &sites[3]);
    EXPECT_EQ(order.back(), &sites[7]);
  }
}

TEST(PtpOptim, RefusesBadCallsAndLeavesTheRingAlone)
{
  std::vector<Site> sites = makeInstance(5, 6);
  RingOfSites       r(sites);
  RingOfSites       other(sites);
  const auto        before = r.Order();

  EXPECT_EQ(PtpOptim(nullptr, 1, nullptr, nullptr, siteDistance), 0);
  EXPECT_EQ(PtpOptim(r.ring, 1, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(PtpOptim(r.ring, 1, other.nodes[0], nullptr, siteDistance), 0) << "foreign start";
  EXPECT_EQ(PtpOptim(r.ring, 1, nullptr, other.nodes[0], siteDistance), 0) << "foreign end";
  EXPECT_EQ(PtpOptim(r.ring, 1, r.nodes[2], r.nodes[2], siteDistance), 0) << "start is end";
  auto nanDistance = [](RING_node_s*, RING_node_s*) { return std::nan(""); };
  EXPECT_EQ(PtpOptim(r.ring, 1, nullptr, nullptr, nanDistance), 0);
  auto negative = [](RING_node_s*, RING_node_s*) { return -1.0; };
  EXPECT_EQ(PtpOptim(r.ring, 1, nullptr, nullptr, negative), 0);
  EXPECT_EQ(r.Order(), before);
}

TEST(PtpOptim, AsymmetricDistancesAreRespected)
{
  // Going up a ramp costs three times as much as going down it; from the top of the ramp the
  // cheap way is downhill in order.
  std::vector<Site> sites;
  for (int i = 0; i < 6; ++i)
    sites.push_back({static_cast<double>(i), 0.0});
  std::vector<Site> shuffled = {sites[5], sites[1], sites[3], sites[0], sites[4], sites[2]};
  RingOfSites       r(shuffled);
  auto              uphill = [](RING_node_s* a, RING_node_s* b)
  {
    const double dx = static_cast<const Site*>(b->data)->x - static_cast<const Site*>(a->data)->x;
    return dx > 0 ? 3.0 * dx : -dx;
  };
  ASSERT_EQ(PtpOptim(r.ring, 1, r.nodes[0], nullptr, uphill), 1);
  std::vector<double> xs;
  for (const Site* s : r.Order())
    xs.push_back(s->x);
  EXPECT_EQ(xs, (std::vector<double>{5, 4, 3, 2, 1, 0}));
}

TEST(PtpOptim, LargeRingsKeepEveryNode)
{
  // Beyond the distance-table limit only the nearest-neighbour path is made, from distances asked
  // as needed; it must still be a permutation and never longer than the input.
  std::vector<Site> sites;
  for (int i = 0; i < 2100; ++i)
    sites.push_back({static_cast<double>((i * 7919) % 2100), 0.0});
  RingOfSites  r(sites);
  const double input = RingOfSites::Length(r.Order());
  ASSERT_EQ(PtpOptim(r.ring, 1, r.nodes.front(), nullptr, siteDistance), 1);
  const std::vector<const Site*> order = r.Order();
  expectPermutation(order, sites);
  EXPECT_LT(RingOfSites::Length(order), input);
}

// Up to twelve nodes the path is the shortest one, with or without improvement asked, from a
// fixed start or to a fixed end (distances are symmetric, so the shortest path ending at a site
// is the shortest one starting there).
TEST(PtpOptim, UpToTwelveNodesThePathIsTheShortestOneWhateverTheOption)
{
  for (std::uint32_t seed = 1; seed <= 4; ++seed)
    for (const int option : {0, 1})
      for (const bool fixedEnd : {false, true})
      {
        SCOPED_TRACE(::testing::Message() << "instance " << seed << " option " << option
                                          << (fixedEnd ? " fixed end" : " fixed start"));
        std::vector<Site> sites = makeInstance(seed + 20, 11);
        RingOfSites       r(sites);
        ASSERT_EQ(PtpOptim(r.ring, option, fixedEnd ? nullptr : r.nodes.front(),
                           fixedEnd ? r.nodes.front() : nullptr, siteDistance),
                  1);
        const std::vector<const Site*> order = r.Order();
        expectPermutation(order, sites);
        EXPECT_EQ(fixedEnd ? order.back() : order.front(), &sites.front());
        EXPECT_NEAR(RingOfSites::Length(order), exactOpenPath(sites), 1e-9);
      }
}
