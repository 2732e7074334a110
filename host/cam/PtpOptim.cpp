#include "cam/PtpOptim.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr std::size_t kMatrixLimit        = 2000; // 32 MB of distances
constexpr std::size_t kMultiStartLimit    = 256;
constexpr std::size_t kImprovedCandidates = 8;
constexpr std::size_t kExactLimit         = 12;
constexpr int         kMaxRounds          = 1000;
constexpr int         kNone               = -1;

// Distances between node indices, asked from the caller once per ordered pair where that fits.
class Distances
{
public:
  Distances(const std::vector<RING_node_s*>& nodes, PTP_distance_fn_t fn)
      : m_nodes(nodes), m_fn(fn), m_n(nodes.size())
  {
  }

  // Fills the table; false when the caller gave a negative or non-finite distance.
  bool Prepare()
  {
    if (m_n > kMatrixLimit)
    {
      m_symmetric = false;
      return true;
    }
    m_table.assign(m_n * m_n, 0.0);
    for (std::size_t i = 0; i < m_n; ++i)
      for (std::size_t j = 0; j < m_n; ++j)
        if (i != j)
        {
          const double d = m_fn(m_nodes[i], m_nodes[j]);
          if (!valid(d))
            return false;
          m_table[i * m_n + j] = d;
        }
    for (std::size_t i = 0; i < m_n && m_symmetric; ++i)
      for (std::size_t j = i + 1; j < m_n; ++j)
        if (m_table[i * m_n + j] != m_table[j * m_n + i])
        {
          m_symmetric = false;
          break;
        }
    return true;
  }

  // Distance from a to b; 0 when either is kNone (the open ends of the path).
  double operator()(int a, int b) const
  {
    if (a == kNone || b == kNone || a == b)
      return 0.0;
    if (!m_table.empty())
      return m_table[static_cast<std::size_t>(a) * m_n + static_cast<std::size_t>(b)];
    const double d =
        m_fn(m_nodes[static_cast<std::size_t>(a)], m_nodes[static_cast<std::size_t>(b)]);
    if (!valid(d))
      m_failed = true;
    return d;
  }

  bool Symmetric() const { return m_symmetric; }
  bool Failed() const { return m_failed; }

private:
  static bool valid(double d) { return std::isfinite(d) && d >= 0.0; }

  const std::vector<RING_node_s*>& m_nodes;
  PTP_distance_fn_t                m_fn;
  std::size_t                      m_n;
  std::vector<double>              m_table;
  bool                             m_symmetric = true;
  mutable bool                     m_failed    = false;
};

using Path = std::vector<int>;

double pathLength(const Path& path, const Distances& d)
{
  double total = 0.0;
  for (std::size_t i = 1; i < path.size(); ++i)
    total += d(path[i - 1], path[i]);
  return total;
}

// Positions of the path that may not move: the first when the start is fixed, the last when the
// end is.
struct Fixed
{
  bool start = false;
  bool end   = false;
};

Path nearestNeighbour(int first, int last, std::size_t n, const Distances& d)
{
  Path              path;
  std::vector<bool> used(n, false);
  path.reserve(n);
  path.push_back(first);
  used[static_cast<std::size_t>(first)] = true;
  if (last != kNone)
    used[static_cast<std::size_t>(last)] = true;
  const std::size_t open = n - (last != kNone && last != first ? 1 : 0);
  while (path.size() < open)
  {
    int    best     = kNone;
    double bestDist = std::numeric_limits<double>::infinity();
    for (std::size_t j = 0; j < n; ++j)
      if (!used[j])
      {
        const double dj = d(path.back(), static_cast<int>(j));
        if (dj < bestDist)
        {
          bestDist = dj;
          best     = static_cast<int>(j);
        }
      }
    used[static_cast<std::size_t>(best)] = true;
    path.push_back(best);
  }
  if (last != kNone && last != first)
    path.push_back(last);
  return path;
}

double slack(double length)
{
  return 1e-12 * (1.0 + std::fabs(length));
}

// Length of path[i..j] walked forward and walked backward.
void stretchLengths(const Path& path, std::size_t i, std::size_t j, const Distances& d,
                    double& forward, double& backward)
{
  forward = backward = 0.0;
  for (std::size_t k = i; k < j; ++k)
  {
    forward += d(path[k], path[k + 1]);
    backward += d(path[k + 1], path[k]);
  }
}

// One sweep of 2-opt: reverses the first stretch whose reversal shortens the path. True when it
// changed the path.
bool twoOpt(Path& path, Fixed fixed, const Distances& d, double& length)
{
  const std::size_t n        = path.size();
  const std::size_t first    = fixed.start ? 1 : 0;
  const std::size_t last     = fixed.end ? n - 2 : n - 1;
  bool              improved = false;
  for (std::size_t i = first; i + 1 <= last && i < n; ++i)
    for (std::size_t j = i + 1; j <= last; ++j)
    {
      const int before = i > 0 ? path[i - 1] : kNone;
      const int after  = j + 1 < n ? path[j + 1] : kNone;
      double    delta =
          d(before, path[j]) + d(path[i], after) - d(before, path[i]) - d(path[j], after);
      if (!d.Symmetric())
      {
        double forward, backward;
        stretchLengths(path, i, j, d, forward, backward);
        delta += backward - forward;
      }
      if (delta < -slack(length))
      {
        std::reverse(path.begin() + static_cast<std::ptrdiff_t>(i),
                     path.begin() + static_cast<std::ptrdiff_t>(j) + 1);
        length += delta;
        improved = true;
      }
    }
  return improved;
}

// One sweep of Or-opt: moves runs of one to three nodes to the place, and the way round, where
// they shorten the path most. True when it changed the path.
bool orOpt(Path& path, Fixed fixed, const Distances& d, double& length)
{
  const std::size_t n        = path.size();
  bool              improved = false;
  for (std::size_t runLength = 1; runLength <= 3 && runLength < n; ++runLength)
  {
    for (std::size_t i = fixed.start ? 1 : 0; i + runLength <= n; ++i)
    {
      const std::size_t j = i + runLength - 1; // last position of the run
      if (fixed.end && j == n - 1)
        break;
      const int head = path[i], tail = path[j];
      const int before = i > 0 ? path[i - 1] : kNone;
      const int after  = j + 1 < n ? path[j + 1] : kNone;
      double    forward, backward;
      stretchLengths(path, i, j, d, forward, backward);
      const double removed = d(before, head) + d(tail, after) - d(before, after);

      // Gaps of the path without the run: gap g lies before rest[g]; gap rest.size() is the end.
      Path rest;
      rest.reserve(n - runLength);
      rest.insert(rest.end(), path.begin(), path.begin() + static_cast<std::ptrdiff_t>(i));
      rest.insert(rest.end(), path.begin() + static_cast<std::ptrdiff_t>(j) + 1, path.end());
      const std::size_t firstGap     = fixed.start ? 1 : 0;
      const std::size_t lastGap      = fixed.end ? rest.size() - 1 : rest.size();
      double            bestDelta    = -slack(length);
      std::size_t       bestGap      = 0;
      bool              bestReversed = false, found = false;
      for (std::size_t g = firstGap; g <= lastGap; ++g)
      {
        if (g == i)
          continue; // the run's own place
        const int    u    = g > 0 ? rest[g - 1] : kNone;
        const int    v    = g < rest.size() ? rest[g] : kNone;
        const double base = d(u, v);
        const double keep = d(u, head) + d(tail, v) - base - removed;
        const double turn = d(u, tail) + d(head, v) - base - removed + (backward - forward);
        if (keep < bestDelta)
        {
          bestDelta    = keep;
          bestGap      = g;
          bestReversed = false;
          found        = true;
        }
        if (turn < bestDelta)
        {
          bestDelta    = turn;
          bestGap      = g;
          bestReversed = true;
          found        = true;
        }
      }
      if (!found)
        continue;
      Path run(path.begin() + static_cast<std::ptrdiff_t>(i),
               path.begin() + static_cast<std::ptrdiff_t>(j) + 1);
      if (bestReversed)
        std::reverse(run.begin(), run.end());
      rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(bestGap), run.begin(), run.end());
      path = std::move(rest);
      length += bestDelta;
      improved = true;
    }
  }
  return improved;
}

void improve(Path& path, Fixed fixed, const Distances& d)
{
  if (path.size() < 3)
    return;
  double length = pathLength(path, d);
  for (int round = 0; round < kMaxRounds && !d.Failed(); ++round)
  {
    while (twoOpt(path, fixed, d, length) && !d.Failed())
    {
    }
    if (!orOpt(path, fixed, d, length))
      break;
  }
}

// The shortest open path over all nodes by dynamic programming over subsets (Held-Karp): exact,
// and affordable up to kExactLimit nodes (2^n * n states, n^2 steps each).
Path exactPath(int first, int last, std::size_t n, const Distances& d)
{
  const std::size_t   states = std::size_t{1} << n;
  const double        inf    = std::numeric_limits<double>::infinity();
  std::vector<double> cost(states * n, inf);
  std::vector<int>    from(states * n, kNone);
  for (std::size_t s = 0; s < n; ++s)
    if (first == kNone ? static_cast<int>(s) != last || n == 1 : static_cast<int>(s) == first)
      cost[(std::size_t{1} << s) * n + s] = 0.0;
  for (std::size_t mask = 1; mask < states; ++mask)
    for (std::size_t at = 0; at < n; ++at)
    {
      const double here = cost[mask * n + at];
      if (!(mask & (std::size_t{1} << at)) || here == inf)
        continue;
      for (std::size_t next = 0; next < n; ++next)
      {
        if (mask & (std::size_t{1} << next))
          continue;
        const std::size_t grown = mask | (std::size_t{1} << next);
        // The fixed end is entered last only.
        if (static_cast<int>(next) == last && grown != states - 1)
          continue;
        const double via = here + d(static_cast<int>(at), static_cast<int>(next));
        if (via < cost[grown * n + next])
        {
          cost[grown * n + next] = via;
          from[grown * n + next] = static_cast<int>(at);
        }
      }
    }
  const std::size_t full = states - 1;
  int               end  = kNone;
  for (std::size_t at = 0; at < n; ++at)
    if ((last == kNone || static_cast<int>(at) == last) &&
        (end == kNone || cost[full * n + at] < cost[full * n + static_cast<std::size_t>(end)]))
      end = static_cast<int>(at);
  Path        path;
  std::size_t mask = full;
  for (int at = end; at != kNone;)
  {
    path.push_back(at);
    const int previous = from[mask * n + static_cast<std::size_t>(at)];
    mask &= ~(std::size_t{1} << at);
    at = previous;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

int indexOf(const std::vector<RING_node_s*>& nodes, const RING_node_s* node)
{
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i] == node)
      return static_cast<int>(i);
  return kNone;
}
} // namespace

int PtpOptim(RING_header_s* ring, int option, RING_node_s* start, RING_node_s* end,
             PTP_distance_fn_t distance)
{
  if (!ring || !distance)
    return 0;
  std::vector<RING_node_s*> nodes;
  nodes.reserve(static_cast<std::size_t>(std::max(ring->count, 0)));
  for (RING_node_s* node = ring->first; node; node = node->next)
    nodes.push_back(node);
  const std::size_t n     = nodes.size();
  const int         first = start ? indexOf(nodes, start) : kNone;
  const int         last  = end ? indexOf(nodes, end) : kNone;
  if ((start && first == kNone) || (end && last == kNone) || (n > 1 && start && start == end))
    return 0;
  if (n < 2)
    return 1;

  Distances d(nodes, distance);
  if (!d.Prepare())
    return 0;

  Path own(n);
  for (std::size_t i = 0; i < n; ++i)
    own[i] = static_cast<int>(i);
  const bool ownAdmissible =
      (first == kNone || own.front() == first) && (last == kNone || own.back() == last);
  Path   best;
  double bestLength = std::numeric_limits<double>::infinity();
  if (n <= kExactLimit)
  {
    best       = exactPath(first, last, n, d);
    bestLength = pathLength(best, d);
  }
  else
  {
    // Candidate starts: the fixed one, or every node that may start when the start is free.
    std::vector<int> starts;
    if (first != kNone)
      starts.push_back(first);
    else if (n <= kMultiStartLimit)
    {
      for (std::size_t i = 0; i < n; ++i)
        if (static_cast<int>(i) != last)
          starts.push_back(static_cast<int>(i));
    }
    else
      starts.push_back(last == 0 ? 1 : 0);

    // Nearest-neighbour paths from every candidate start; the shortest few are improved, and so is
    // the ring's own order when it meets the fixed ends.
    const Fixed                          fixed{first != kNone, last != kNone};
    std::vector<std::pair<double, Path>> candidates;
    for (int s : starts)
    {
      Path path = nearestNeighbour(s, last, n, d);
      candidates.emplace_back(pathLength(path, d), std::move(path));
    }
    if (d.Failed())
      return 0;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    if (candidates.size() > kImprovedCandidates)
      candidates.resize(kImprovedCandidates);
    // Above the table limit every distance is a call; improvement would cost too many of them.
    const bool improving = option && n <= kMatrixLimit;
    if (ownAdmissible && improving)
      candidates.emplace_back(0.0, own);

    for (auto& candidate : candidates)
    {
      Path& path = candidate.second;
      if (improving)
        improve(path, fixed, d);
      const double length = pathLength(path, d);
      if (d.Failed())
        return 0;
      if (length < bestLength)
      {
        bestLength = length;
        best       = path;
      }
    }
  }

  // Keep the ring's own order unless the new one is shorter.
  if (ownAdmissible)
  {
    const double ownLength = pathLength(own, d);
    if (d.Failed())
      return 0;
    if (!(bestLength < ownLength - slack(ownLength)))
      return 1;
  }

  // Relink the same node records in the new order.
  for (std::size_t k = 0; k < n; ++k)
  {
    RING_node_s* node = nodes[static_cast<std::size_t>(best[k])];
    node->prev        = k > 0 ? nodes[static_cast<std::size_t>(best[k - 1])] : nullptr;
    node->next        = k + 1 < n ? nodes[static_cast<std::size_t>(best[k + 1])] : nullptr;
  }
  ring->first = nodes[static_cast<std::size_t>(best.front())];
  ring->last  = nodes[static_cast<std::size_t>(best.back())];
  return 1;
}
