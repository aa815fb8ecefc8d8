// Objects as the camera sees them: the visibility test on their bounding
// spheres, their transform to view space and the light on their vertices.
#pragma once

#include "scene/scene.h"

// A point held in double: the light in an object's frame, which is not
// stored and so is never rounded to a float.
struct Point {
    double x, y, z;
};

// How a visible object's vertices reach view space and their light: M =
// Cᵀ · R · diag(scale) and t = Cᵀ · (P − E) take a local point to view
// space, and lambda is the light in the object's own frame, Rᵀ · (L − P),
// in unscaled units, kept in double until the shades are computed.
struct ObjectView {
    float m[3][3];
    Vec3 t;
    Point lambda;
};

// Whether any of the object's bounding sphere can show on a screen of w x h
// pixels: part of it lies beyond the near limit, and it does not lie wholly
// beyond a screen edge, measured with the screen scale at the sphere's far
// side. Gives the centre's position in view space.
bool isVisible(const SceneObject& object, const SceneObject& camera, double w, double h, Vec3& centre);

// The view of an object whose centre lies at `centre` in view space, lit
// from `light`.
ObjectView viewOf(const SceneObject& object, const SceneObject& camera, const Vec3& light, const Vec3& centre);

// Gives every vertex of the list its view position and its light.
void transformVertices(const ObjectView& view, Vertex* vertices);
