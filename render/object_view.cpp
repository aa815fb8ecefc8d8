// Objects as the camera sees them: the visibility test on their bounding
// spheres, their transform to view space and the light on their vertices.
#include "render/object_view.h"

#include "render/light.h"
#include "runtime/floating_point.h"

#include <cmath>

namespace {

// Objects must reach beyond this view depth to be drawn.
constexpr double kNearLimit = 1.0;

using Matrix = float[3][3];

// Component k of Cᵀ · (p − e): the world offset p − e seen along column k
// of the orientation C, in double.
double frameComponent(const Matrix& c, int k, const Vec3& p, const Vec3& e)
{
    double dx = static_cast<double>(p.x) - e.x;
    double dy = static_cast<double>(p.y) - e.y;
    double dz = static_cast<double>(p.z) - e.z;
    return dx * c[0][k] + dy * c[1][k] + dz * c[2][k];
}

// The same seen along the camera's orientation and rounded to a float, as
// view-space positions are stored.
float viewComponent(const Matrix& c, int k, const Vec3& p, const Vec3& e)
{
    return roundToFloat(frameComponent(c, k, p, e));
}

Vec3 toView(const SceneObject& camera, const Vec3& p)
{
    return {viewComponent(camera.orientation, 0, p, camera.position),
            viewComponent(camera.orientation, 1, p, camera.position),
            viewComponent(camera.orientation, 2, p, camera.position)};
}

// Light for a vertex at local position l with unit normal n, the light at
// lambda in the same frame: the cosine of the angle between the normal and
// the direction to the light, times full light. Negative when the vertex faces
// away; a light exactly on the vertex lights it fully.
float shadeVertex(const Vertex& vertex, const Point& lambda)
{
    double dx = lambda.x - vertex.x;
    double dy = lambda.y - vertex.y;
    double dz = lambda.z - vertex.z;
    double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(length > 0.0))
        return static_cast<float>(kFullLight);
    double facing = vertex.normal.x * dx + vertex.normal.y * dy + vertex.normal.z * dz;
    return roundToFloat(facing / length * kFullLight);
}

} // namespace

bool isVisible(const SceneObject& object, const SceneObject& camera, double w, double h, Vec3& centre)
{
    const Vec3 c = centre = toView(camera, object.position);
    double r = object.radius;
    if (!(c.z > kNearLimit - r))
        return false;
    float k = roundToFloat(w / (r + c.z));
    if ((std::fabs(c.x) - r) * k >= w * 0.5)
        return false;
    if ((std::fabs(c.y) - r) * k >= h * 0.5)
        return false;
    return true;
}

ObjectView viewOf(const SceneObject& object, const SceneObject& camera, const Vec3& light, const Vec3& centre)
{
    const Matrix& r = object.orientation;
    const Matrix& c = camera.orientation;
    ObjectView v;
    v.lambda = {frameComponent(r, 0, light, object.position), frameComponent(r, 1, light, object.position),
                frameComponent(r, 2, light, object.position)};
    const float s[3] = {object.scale.x, object.scale.y, object.scale.z};
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j)
            v.m[k][j] = roundToFloat((static_cast<double>(c[0][k]) * r[0][j] + static_cast<double>(c[1][k]) * r[1][j] +
                                      static_cast<double>(c[2][k]) * r[2][j]) *
                                     s[j]);
    v.t = centre;
    return v;
}

void transformVertices(const ObjectView& view, Vertex* vertices)
{
    const auto& m = view.m;
    const Vec3 t = view.t;
    for (Vertex* v = vertices; v; v = v->next) {
        double x = v->x, y = v->y, z = v->z;
        v->view.x = roundToFloat(m[0][0] * x + m[0][1] * y + m[0][2] * z + t.x);
        v->view.y = roundToFloat(m[1][0] * x + m[1][1] * y + m[1][2] * z + t.y);
        v->view.z = roundToFloat(m[2][0] * x + m[2][1] * y + m[2][2] * z + t.z);
        v->shade = shadeVertex(*v, view.lambda);
    }
}
