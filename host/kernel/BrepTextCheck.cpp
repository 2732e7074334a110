#include "kernel/BrepTextCheck.h"

#include "kernel/Registry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace Vorn::Kernel
{
namespace
{
// Open CASCADE reads words into fixed buffers of 255 characters; no word it writes comes near 64.
constexpr std::size_t kLongestWord = 64;
// The longest line its face reader takes, and the longest header line.
constexpr std::size_t kLongestFaceLine = 250;
constexpr std::size_t kLongestHeader   = 99;
// Trimmed and offset geometry nest their basis; real models nest two or three deep.
constexpr int kDeepestNesting = 8;
// The highest degree Open CASCADE's B-spline and Bezier geometry allow.
constexpr long long kHighestDegree = 25;
// A composed location raises its parts to a power; models use -1 and 1.
constexpr long long kHighestPower = 64;
// Every number in the text is at least one character and a separator.
constexpr std::size_t kNumberBytes = 2;

const char* const kHeaders[] = {
    "CASCADE Topology V1, (c) Matra-Datavision",
    "CASCADE Topology V2, (c) Matra-Datavision",
    "CASCADE Topology V3, (c) Open Cascade",
};

bool isBlank(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c)
{
  return c >= '0' && c <= '9';
}

class Reader
{
public:
  explicit Reader(std::string_view text) : m_text(text) {}

  [[noreturn]] void Bad(const std::string& what) const
  {
    Fail(QB_ERROR_bad_text, "shape text damaged at byte " + std::to_string(m_pos) + ": " + what);
  }

  std::size_t Left() const { return m_text.size() - m_pos; }

  bool AtEnd()
  {
    skipBlanks();
    return m_pos == m_text.size();
  }

  std::string_view Word(const char* what)
  {
    skipBlanks();
    const std::size_t start = m_pos;
    while (m_pos < m_text.size() && !isBlank(m_text[m_pos]))
      ++m_pos;
    if (m_pos == start)
      Bad(std::string(what) + " missing (the text is cut short)");
    if (m_pos - start > kLongestWord)
      Bad(std::string(what) + " is overlong");
    return m_text.substr(start, m_pos - start);
  }

  void Expect(const char* word)
  {
    if (Word(word) != word)
      Bad(std::string("\"") + word + "\" expected");
  }

  // A whole number as a stream reads one: a sign and digits, ending at the first other character,
  // which must be a blank unless the writer glues a word to the number.
  long long Integer(long long lowest, long long highest, const char* what, bool glued = false)
  {
    skipBlanks();
    std::size_t p        = m_pos;
    const bool  negative = p < m_text.size() && m_text[p] == '-';
    if (p < m_text.size() && (m_text[p] == '-' || m_text[p] == '+'))
      ++p;
    const std::size_t first = p;
    long long         value = 0;
    while (p < m_text.size() && isDigit(m_text[p]))
    {
      if (value > LLONG_MAX / 100)
        Bad(std::string(what) + " is out of range");
      value = value * 10 + (m_text[p] - '0');
      ++p;
    }
    if (p == first)
      Bad(std::string(what) +
          (p >= m_text.size() ? " missing (the text is cut short)" : " is not a whole number"));
    if (!glued && p < m_text.size() && !isBlank(m_text[p]))
      Bad(std::string(what) + " is not a whole number");
    m_pos = p;
    value = negative ? -value : value;
    if (value < lowest || value > highest)
      Bad(std::string(what) + " " + std::to_string(value) + " is outside " +
          std::to_string(lowest) + ".." + std::to_string(highest));
    return value;
  }

  int Index(int count, const char* what, int lowest = 1)
  {
    return static_cast<int>(Integer(lowest, count, what));
  }

  // A count of entries that take at least entryBytes of the text each: the rest of the text must
  // be able to hold them.
  int Count(std::size_t entryBytes, const char* what, long long lowest = 0)
  {
    const long long most =
        static_cast<long long>(std::min<std::size_t>(Left() / entryBytes, INT_MAX));
    return static_cast<int>(Integer(lowest, most, what));
  }

  // Room for entries * numbers more numbers, checked before they are walked.
  void Room(unsigned long long entries, unsigned long long numbers, const char* what)
  {
    if (entries > Left() || numbers > Left() || entries * numbers > Left() / kNumberBytes)
      Bad(std::string("the text cannot hold ") + std::to_string(entries) + " " + what);
  }

  double Real(const char* what)
  {
    const std::string word(Word(what));
    char*             end   = nullptr;
    const double      value = std::strtod(word.c_str(), &end);
    if (end != word.c_str() + word.size() || !std::isfinite(value))
      Bad(std::string(what) + " \"" + word + "\" is not a finite number");
    return value;
  }

  void Reals(unsigned long long n, const char* what)
  {
    Room(n, 1, what);
    for (unsigned long long i = 0; i < n; ++i)
      Real(what);
  }

  bool Flag(const char* what)
  {
    const std::string_view word = Word(what);
    if (word != "0" && word != "1")
      Bad(std::string(what) + " is neither 0 nor 1");
    return word == "1";
  }

  // The rest of the current line, which must be blank, with its line end.
  void EndOfLine(const char* what)
  {
    while (m_pos < m_text.size() && m_text[m_pos] != '\n')
      if (!isBlank(m_text[m_pos++]))
        Bad(std::string("unexpected text after the ") + what);
    if (m_pos < m_text.size())
      ++m_pos;
  }

  // One line without its line end.
  std::string_view Line(std::size_t longest, const char* what)
  {
    const std::size_t start = m_pos;
    while (m_pos < m_text.size() && m_text[m_pos] != '\n')
      ++m_pos;
    std::string_view line = m_text.substr(start, m_pos - start);
    if (m_pos < m_text.size())
      ++m_pos;
    else if (line.empty())
      Bad(std::string(what) + " missing (the text is cut short)");
    while (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (line.size() > longest)
      Bad(std::string(what) + " is overlong");
    return line;
  }

private:
  void skipBlanks()
  {
    while (m_pos < m_text.size() && isBlank(m_text[m_pos]))
      ++m_pos;
  }

  std::string_view m_text;
  std::size_t      m_pos = 0;
};

struct Tables
{
  int                    version    = 0;
  int                    locations  = 0;
  int                    curves2d   = 0;
  int                    curves     = 0;
  int                    polygons3d = 0;
  int                    surfaces   = 0;
  std::vector<long long> polygonHighestNode; // per polygon on triangulation
  std::vector<long long> triangulationNodes; // node count per triangulation
  int                    shapes = 0;
};

void nesting(Reader& r, int depth)
{
  if (depth > kDeepestNesting)
    r.Bad("geometry nested too deeply");
}

// Knots with their multiplicities.
void knots(Reader& r, int count)
{
  for (int i = 0; i < count; ++i)
  {
    r.Real("knot");
    r.Integer(1, kHighestDegree + 1, "knot multiplicity");
  }
}

// A Bezier or B-spline curve of dimension 2 or 3, after its type.
void polynomialCurve(Reader& r, int dimension, bool bspline)
{
  const bool rational = r.Flag("rational flag");
  if (bspline)
    r.Flag("periodic flag");
  const long long degree  = r.Integer(1, kHighestDegree, "degree");
  const int       perPole = dimension + (rational ? 1 : 0);
  long long       poles   = degree + 1;
  int             nbKnots = 0;
  if (bspline)
  {
    poles   = r.Count(kNumberBytes * static_cast<std::size_t>(perPole), "pole count", 2);
    nbKnots = r.Count(2 * kNumberBytes, "knot count", 2);
  }
  r.Reals(static_cast<unsigned long long>(poles) * static_cast<unsigned long long>(perPole),
          "pole coordinate");
  knots(r, nbKnots);
}

void curve2d(Reader& r, int depth)
{
  nesting(r, depth);
  switch (r.Integer(1, 9, "2D curve type"))
  {
  case 1: // line: origin, direction
    r.Reals(4, "line value");
    break;
  case 2: // circle: centre, axes, radius
  case 4: // parabola: apex, axes, focal length
    r.Reals(7, "conic value");
    break;
  case 3: // ellipse and hyperbola: centre, axes, two radii
  case 5:
    r.Reals(8, "conic value");
    break;
  case 6:
    polynomialCurve(r, 2, false);
    break;
  case 7:
    polynomialCurve(r, 2, true);
    break;
  case 8: // trimmed: range, basis
    r.Reals(2, "trim parameter");
    curve2d(r, depth + 1);
    break;
  case 9: // offset: distance, basis
    r.Reals(1, "offset");
    curve2d(r, depth + 1);
    break;
  }
}

void curve3d(Reader& r, int depth)
{
  nesting(r, depth);
  switch (r.Integer(1, 9, "curve type"))
  {
  case 1: // line: origin, direction
    r.Reals(6, "line value");
    break;
  case 2: // circle and parabola: frame of four triples, one length
  case 4:
    r.Reals(13, "conic value");
    break;
  case 3: // ellipse and hyperbola: frame, two radii
  case 5:
    r.Reals(14, "conic value");
    break;
  case 6:
    polynomialCurve(r, 3, false);
    break;
  case 7:
    polynomialCurve(r, 3, true);
    break;
  case 8: // trimmed: range, basis
    r.Reals(2, "trim parameter");
    curve3d(r, depth + 1);
    break;
  case 9: // offset: distance, direction, basis
    r.Reals(4, "offset value");
    curve3d(r, depth + 1);
    break;
  }
}

void surface(Reader& r, int depth)
{
  nesting(r, depth);
  switch (r.Integer(1, 11, "surface type"))
  {
  case 1: // plane: frame
    r.Reals(12, "plane value");
    break;
  case 2: // cylinder and sphere: frame, radius
  case 4:
    r.Reals(13, "surface value");
    break;
  case 3: // cone: frame, radius, half angle; torus: frame, two radii
  case 5:
    r.Reals(14, "surface value");
    break;
  case 6: // extrusion: direction, profile
    r.Reals(3, "extrusion direction");
    curve3d(r, depth + 1);
    break;
  case 7: // revolution: axis point and direction, profile
    r.Reals(6, "revolution axis");
    curve3d(r, depth + 1);
    break;
  case 8: // Bezier surface
  {
    const bool      uRational = r.Flag("u rational flag");
    const bool      rational  = r.Flag("v rational flag") || uRational;
    const long long uDegree   = r.Integer(1, kHighestDegree, "u degree");
    const long long vDegree   = r.Integer(1, kHighestDegree, "v degree");
    r.Reals(static_cast<unsigned long long>((uDegree + 1) * (vDegree + 1) * (rational ? 4 : 3)),
            "pole coordinate");
    break;
  }
  case 9: // B-spline surface
  {
    const bool uRational = r.Flag("u rational flag");
    const bool rational  = r.Flag("v rational flag") || uRational;
    r.Flag("u periodic flag");
    r.Flag("v periodic flag");
    r.Integer(1, kHighestDegree, "u degree");
    r.Integer(1, kHighestDegree, "v degree");
    const int perPole = rational ? 4 : 3;
    const int uPoles  = r.Count(kNumberBytes * perPole, "u pole count", 2);
    const int vPoles  = r.Count(kNumberBytes * perPole, "v pole count", 2);
    const int uKnots  = r.Count(2 * kNumberBytes, "u knot count", 2);
    const int vKnots  = r.Count(2 * kNumberBytes, "v knot count", 2);
    r.Room(static_cast<unsigned long long>(uPoles) * static_cast<unsigned long long>(vPoles),
           static_cast<unsigned long long>(perPole), "poles");
    r.Reals(static_cast<unsigned long long>(uPoles) * static_cast<unsigned long long>(vPoles) *
                static_cast<unsigned long long>(perPole),
            "pole coordinate");
    knots(r, uKnots);
    knots(r, vKnots);
    break;
  }
  case 10: // trimmed: u and v ranges, basis
    r.Reals(4, "trim parameter");
    surface(r, depth + 1);
    break;
  case 11: // offset: distance, basis
    r.Reals(1, "offset");
    surface(r, depth + 1);
    break;
  }
}

// Lines before the header are skipped, as Open CASCADE does (files saved by its test harness start
// with a line of their own).
void header(Reader& r, Tables& t)
{
  while (t.version == 0)
  {
    const std::string_view line = r.Line(kLongestHeader, "shape text header");
    for (int v = 0; v < 3; ++v)
      if (line == kHeaders[v])
        t.version = v + 1;
  }
}

// Open CASCADE keeps only locations that are not the identity: a composed location that comes out
// as the identity takes no place in its table, and every later index then names another entry. A
// composed location is taken only in the form the writer gives it, a product of distinct
// elementary locations with powers other than 0, which can never come out as the identity; the
// empty product is the identity and takes no place.
void locations(Reader& r, Tables& t)
{
  r.Expect("Locations");
  const int         count = r.Count(2 * kNumberBytes, "location count");
  std::vector<char> elementary(1, 0); // by index in Open CASCADE's table
  for (int i = 1; i <= count; ++i)
  {
    if (r.Integer(1, 2, "location kind") == 1)
    {
      r.Reals(12, "location matrix value");
      elementary.push_back(1);
      continue;
    }
    std::vector<int> parts;
    for (int part;
         (part = r.Index(static_cast<int>(elementary.size()) - 1, "location part", 0)) != 0;)
    {
      if (!elementary[static_cast<std::size_t>(part)] ||
          std::find(parts.begin(), parts.end(), part) != parts.end())
        r.Bad("composed location of other than distinct elementary locations");
      if (r.Integer(-kHighestPower, kHighestPower, "location power") == 0)
        r.Bad("composed location with a power of 0");
      parts.push_back(part);
    }
    if (!parts.empty())
      elementary.push_back(0);
  }
  t.locations = static_cast<int>(elementary.size()) - 1;
}

void geometry(Reader& r, Tables& t)
{
  r.Expect("Curve2ds");
  t.curves2d = r.Count(5 * kNumberBytes, "2D curve count");
  for (int i = 0; i < t.curves2d; ++i)
    curve2d(r, 0);

  r.Expect("Curves");
  t.curves = r.Count(7 * kNumberBytes, "curve count");
  for (int i = 0; i < t.curves; ++i)
    curve3d(r, 0);

  r.Expect("Polygon3D");
  t.polygons3d = r.Count(6 * kNumberBytes, "3D polygon count");
  for (int i = 0; i < t.polygons3d; ++i)
  {
    const int  nodes      = r.Count(3 * kNumberBytes, "3D polygon node count", 1);
    const bool parameters = r.Integer(0, 1, "3D polygon parameter flag") == 1;
    r.Real("deflection");
    r.Reals(static_cast<unsigned long long>(nodes) * (parameters ? 4 : 3), "3D polygon value");
  }

  r.Expect("PolygonOnTriangulations");
  const int onTriangulations = r.Count(5 * kNumberBytes, "polygon on triangulation count");
  t.polygonHighestNode.assign(static_cast<std::size_t>(onTriangulations), 0);
  for (long long& highest : t.polygonHighestNode)
  {
    const int nodes = r.Count(kNumberBytes, "polygon node count", 1);
    for (int j = 0; j < nodes; ++j)
      highest = std::max(highest, r.Integer(1, INT_MAX, "polygon node"));
    r.Expect("p");
    r.Real("deflection");
    if (r.Integer(0, 1, "polygon parameter flag") == 1)
      r.Reals(static_cast<unsigned long long>(nodes), "polygon parameter");
  }

  r.Expect("Surfaces");
  t.surfaces = r.Count(11 * kNumberBytes, "surface count");
  for (int i = 0; i < t.surfaces; ++i)
    surface(r, 0);

  r.Expect("Triangulations");
  const int triangulations = r.Count(4 * kNumberBytes, "triangulation count");
  t.triangulationNodes.assign(static_cast<std::size_t>(triangulations), 0);
  for (long long& nodeCount : t.triangulationNodes)
  {
    const int  nodes     = r.Count(3 * kNumberBytes, "triangulation node count");
    const int  triangles = r.Count(3 * kNumberBytes, "triangle count");
    const bool uv        = r.Flag("UV flag");
    const bool normals   = t.version >= 3 && r.Flag("normal flag");
    r.Real("deflection");
    const unsigned long long perNode = 3 + (uv ? 2 : 0) + (normals ? 3 : 0);
    r.Room(static_cast<unsigned long long>(nodes) * perNode +
               static_cast<unsigned long long>(triangles) * 3,
           1, "triangulation values");
    r.Reals(static_cast<unsigned long long>(nodes) * (uv ? 5 : 3), "node coordinate");
    for (long long j = 0; j < 3LL * triangles; ++j)
      r.Integer(1, nodes, "triangle node");
    if (normals)
      r.Reals(static_cast<unsigned long long>(nodes) * 3, "normal coordinate");
    nodeCount = nodes;
  }
}

void regularity(Reader& r)
{
  const std::string_view word = r.Word("regularity");
  for (const char* known : {"C0", "C1", "C2", "C3", "CN", "G1", "G2"})
    if (word == known)
      return;
  r.Bad("unknown regularity");
}

void polygonOnTriangulation(Reader& r, const Tables& t, int polygon, int triangulation)
{
  if (t.polygonHighestNode[static_cast<std::size_t>(polygon - 1)] >
      t.triangulationNodes[static_cast<std::size_t>(triangulation - 1)])
    r.Bad("polygon names a node its triangulation lacks");
}

void vertex(Reader& r, const Tables& t)
{
  r.Real("tolerance");
  r.Reals(3, "point coordinate");
  for (;;)
  {
    r.Real("parameter");
    const long long kind = r.Integer(0, 3, "point representation");
    if (kind == 0)
      return;
    if (kind == 1)
      r.Index(t.curves, "curve index");
    else if (kind == 2)
    {
      r.Index(t.curves2d, "2D curve index");
      r.Index(t.surfaces, "surface index");
    }
    else
    {
      r.Real("parameter");
      r.Index(t.surfaces, "surface index");
    }
    r.Index(t.locations, "location index", 0);
  }
}

void edge(Reader& r, const Tables& t)
{
  r.Real("tolerance");
  r.Integer(0, 1, "same parameter flag");
  r.Integer(0, 1, "same range flag");
  r.Integer(0, 1, "degenerated flag");
  const int polygons = static_cast<int>(t.polygonHighestNode.size());
  const int meshes   = static_cast<int>(t.triangulationNodes.size());
  for (;;)
  {
    const long long kind = r.Integer(0, 7, "curve representation");
    switch (kind)
    {
    case 0:
      return;
    case 1: // curve, location, range
      r.Index(t.curves, "curve index");
      r.Index(t.locations, "location index", 0);
      r.Reals(2, "range");
      break;
    case 2: // curve on a surface; on a closed surface two curves and their regularity
    case 3:
      r.Index(t.curves2d, "2D curve index");
      if (kind == 3)
      {
        r.Integer(1, t.curves2d, "2D curve index", true);
        regularity(r);
      }
      r.Index(t.surfaces, "surface index");
      r.Index(t.locations, "location index", 0);
      r.Reals(2, "range");
      if (t.version == 2)
        r.Reals(4, "UV point");
      break;
    case 4: // regularity between two surfaces
      regularity(r);
      r.Index(t.surfaces, "surface index");
      r.Index(t.locations, "location index", 0);
      r.Index(t.surfaces, "surface index");
      r.Index(t.locations, "location index", 0);
      break;
    case 5: // 3D polygon
      r.Index(t.polygons3d, "3D polygon index");
      r.Index(t.locations, "location index", 0);
      break;
    case 6: // polygon on a triangulation; on a closed one two polygons
    case 7:
    {
      const int first  = r.Index(polygons, "polygon index");
      const int second = kind == 7 ? r.Index(polygons, "polygon index") : first;
      const int mesh   = r.Index(meshes, "triangulation index");
      r.Index(t.locations, "location index", 0);
      polygonOnTriangulation(r, t, first, mesh);
      polygonOnTriangulation(r, t, second, mesh);
      break;
    }
    }
  }
}

void face(Reader& r, const Tables& t)
{
  const int meshes = static_cast<int>(t.triangulationNodes.size());
  if (r.Integer(0, 2, "face kind") == 2)
  {
    r.Index(meshes, "triangulation index");
    return;
  }
  r.Real("tolerance");
  r.Index(t.surfaces, "surface index", 0); // 0: a face without surface
  r.Index(t.locations, "location index", 0);
  r.EndOfLine("face surface");
  // The next line names the face's triangulation or is blank.
  const std::string_view line = r.Line(kLongestFaceLine, "face triangulation line");
  if (!line.empty() && line.front() == '2')
  {
    Reader mesh(line.substr(1));
    mesh.Index(meshes, "triangulation index");
    if (!mesh.AtEnd())
      r.Bad("unexpected text after the face triangulation");
  }
  else if (line.find_first_not_of(" \t") != std::string_view::npos)
    r.Bad("unexpected text after the face surface");
}

// A reference to an earlier shape: orientation and relative number in one word, then a location.
void shapeReference(Reader& r, const Tables& t, std::string_view word, int earlier)
{
  if (std::string_view("+-ie").find(word.front()) == std::string_view::npos || word.size() < 2)
    r.Bad("bad sub-shape reference");
  long long number = 0;
  for (char c : word.substr(1))
  {
    if (!isDigit(c) || number > INT_MAX)
      r.Bad("bad sub-shape reference");
    number = number * 10 + (c - '0');
  }
  const long long index = t.shapes - number + 1;
  if (index < 1 || index > earlier)
    r.Bad("sub-shape reference to a shape not read before");
  r.Index(t.locations, "location index", 0);
}

void shapes(Reader& r, Tables& t)
{
  r.Expect("TShapes");
  t.shapes = r.Count(6 * kNumberBytes, "shape count");
  for (int i = 1; i <= t.shapes; ++i)
  {
    const std::string_view type = r.Word("shape type");
    if (type == "Ve")
      vertex(r, t);
    else if (type == "Ed")
      edge(r, t);
    else if (type == "Fa")
      face(r, t);
    else if (type != "Wi" && type != "Sh" && type != "So" && type != "CS" && type != "Co")
      r.Bad("unknown shape type");
    const std::string_view flags = r.Word("shape flags");
    if (flags.size() != 7 || flags.find_first_not_of("01") != std::string_view::npos)
      r.Bad("bad shape flags");
    for (std::string_view word = r.Word("sub-shape"); word != "*"; word = r.Word("sub-shape"))
      shapeReference(r, t, word, i - 1);
  }
  const std::string_view top = r.Word("shape");
  if (top == "*")
    r.Bad("the text holds no shape");
  shapeReference(r, t, top, t.shapes);
  if (!r.AtEnd())
    r.Bad("unexpected text after the shape");
}
} // namespace

void CheckBrepText(std::string_view text)
{
  Reader r(text);
  Tables t;
  header(r, t);
  locations(r, t);
  geometry(r, t);
  shapes(r, t);
}
} // namespace Vorn::Kernel
